// A call's report from the first sample to the record: the calls in the order a host makes
// them, one minute of samples at the rates a media engine sends them, then the 384-byte
// record, written to call-report.bin for kez-report.
#include <KezTrace2/report/report.h>
#include <KezTrace2/trace/trace_log.h>

#include <cstdio>
#include <memory>

namespace {

// The 203-line dump that GetGrossReport writes at level 2 goes to the trace log; this host
// keeps the console for its own lines.
struct QuietListener : IKezLogCallback {
    void OnLog(unsigned int, const wchar_t*) override {}
};

}  // namespace

int main() {
    QuietListener quiet;
    Log_AddListener(&quiet);

    // The object is 2.6 KB and serialises nothing itself: one thread feeds and reads it.
    auto report = std::make_unique<CKezReport>();
    report->InitGrossReport();   // an empty record
    report->InitNeedTempData();  // empty accumulators, start times now
    report->SetReport(1);        // intake on (any other value turns it off)
    report->WriteGrossReport(RST_CallStart, 0);
    report->WriteGrossReport(RST_AudioConnect, 0);  // connect times are measured from RST_CallStart
    report->WriteGrossReport(RST_OpVideoOk, 0);

    const unsigned seconds = 60;
    unsigned long audioPacketsSent = 0;
    for (unsigned s = 0; s < seconds; ++s) {
        // Audio: 50 packets a second, 160 bytes each. The traffic form counts packets: its
        // value is how many, whatever their size.
        report->WriteGrossReport(KEZ_TRAFFIC_RTP_SEND, 50);
        report->WriteGrossReport(KEZ_TRAFFIC_RTP_RECV, 50);
        audioPacketsSent += 50;
        report->WriteGrossReport(RST_AudioBytesSend, 50 * 160);
        report->WriteGrossReport(RST_AudioBytesRecv, 50 * 160);
        report->WriteGrossReport(RST_AudioBitRate, 64000);                 // bits per second
        report->WriteGrossReport(RST_AudioSendLoss, s % 20 == 0 ? 8 : 1);  // percent
        report->WriteGrossReport(RST_AudioSendJitter, 20);                 // ms
        report->WriteGrossReport(RST_AudioSendDelay, 120);                 // ms
        // Video: frame rates in tenths of a frame per second, bit rates in kbps.
        report->WriteGrossReport(RST_VideoSendFPS, 150);
        report->WriteGrossReport(RST_VideoRecvFPS, 148);
        report->WriteGrossReport(RST_ActualVideoSendBitRate, 480);
        report->WriteGrossReport(RST_ActualVideoRecvBitRate, 470);
        report->WriteGrossReport(RST_VideoSendLoss, 1);
        report->WriteGrossReport(RST_VideoRecvLoss, 2);
        report->WriteGrossReport(RST_VideoPacketsSend, 45);
        report->WriteGrossReport(RST_VideoPacketsRecv, 44);
        report->WriteGrossReport(RST_VideoBytesSend, 60000);
        report->WriteGrossReport(RST_VideoBytesRecv, 58750);
        report->WriteGrossReport(RST_CPUUsage, 23);  // percent
    }

    // The final calculations, then the record. GetGrossReport reruns the audio one itself,
    // over the real time since RST_AudioConnect, whenever audio bytes were counted; the
    // byte rates of this example, whose minute passes at once, depend on that time.
    report->CalculateFinalReportAudio(seconds * 1000);
    report->CalculateFinalReportVideo();
    _NewGrossReportStruct record;
    report->GetGrossReport(&record);
    Log_DelListener(&quiet);

    std::printf("audio packets sent: %lu counted, %lu in the record\n", audioPacketsSent,
                static_cast<unsigned long>(record.ulAudioPacketsSend));
    std::printf("audio send loss word: 0x%08lx\n", static_cast<unsigned long>(record.ulAudioPacketLossRateSend));

    // The record as hosts send it: 384 bytes, back to back. (A call file of the host kit, once
    // there, takes the record here instead.)
    std::FILE* out = std::fopen("call-report.bin", "wb");
    if (!out || std::fwrite(&record, sizeof record, 1, out) != 1 || std::fclose(out) != 0) {
        std::perror("call-report.bin");
        return 1;
    }
    std::printf("wrote call-report.bin: kez-report call-report.bin decodes it\n");
    return 0;
}
