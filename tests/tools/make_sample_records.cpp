// Writes gross report records made by the library itself, for the command-line tests of
// kez-report: record 1 from a simulated call with every kind of member filled, record 2
// from a report that saw no sample at all.
#include <cstdio>
#include <utility>
#include <vector>

#include "report/report.h"

namespace {

// Makes a binary file of two report records, using the library's own report class to fill them.
// FeedCall replays a fixed list of samples through WriteGrossReport in list order; main then
// retrieves the report, works out the audio figures again for a fixed length and copies the
// struct. A second report is retrieved without having been given a sample. Both structs are
// written back to back as they lie in memory, so the file has the byte order of the host.
void FeedCall(CKezReport& r) {
    // A list of pairs keeps the order and lets a type come up several times, which is what spreads
    // its shares over more than one class. The value 0xD000001E packs 3, 1 and 30 into bits 31-30,
    // 29-28 and 27-0.
    const std::vector<std::pair<_ReportSoloType, KEZULONG>> samples = {
        {RST_CallStart, 0},
        {RST_HardwareAbility, 3},
        {RST_ProcessCPUUsage, 37},
        {RST_CPUFreq, 28},
        {RST_CPUBrandInfo, 2},
        {RST_AudioConnect, 0},
        {RST_AudioChannelDetailInfo, 7},
        // Audio send loss 1, 2 | 5 | - | 40: shares 50, 25, 0, 25.
        {RST_AudioSendLoss, 1},
        {RST_AudioSendLoss, 2},
        {RST_AudioSendLoss, 5},
        {RST_AudioSendLoss, 40},
        {RST_AudioSendJitter, 10},
        {RST_AudioSendJitter, 60},
        {RST_AudioSendDelay, 700},
        {RST_AudioFECState, 1},
        {RST_AudioFECState, 1},
        {RST_AudioFECState, 1},
        {RST_AudioFECState, 0},
        {RST_AudioBitRate, 32000},
        {RST_AudioBitRate, 32000},
        {RST_AudioBytesRecv, 5000},
        {RST_AudioBytesSend, 2500},
        {RST_CPUUsage, 14},
        {RST_CPUUsage, 15},
        {RST_CPUUsage, 49},
        {RST_CPUUsage, 50},
        {RST_VideoSendFrameRateSamples, 0xD000001Eu},
        {RST_ActualVideoSendBRMid, 0x1FF},
        {RST_ActualVideoSendBRHigh, 0x10002},
        {RST_DisplayType, 0x1FF},
        {RST_VideoWidth, 640},
        {RST_VideoHeight, 480},
        {RST_OpVideoOk, 0},
        {RST_OwnVideoOkTime, 1200},
        {RST_MediaErrorCode, 0x80004005u},
        {RST_VideoErr, 0x1C3},
        {RST_AudioErr, 0x21},
        {RST_IFramePktsTotal, 2},
        {RST_IFramePktsTotal, 3},
        {RST_IFramePktsTotal, 6},
        {RST_IFramePktsTotal, 7},
        {RST_VideoSendLevel, 3},
        {RST_VideoSendLevel, 4},
        {RST_VideoSendFPS, 150},
        {RST_VideoSendFPS, 300},
        // Inside send bit rate 0, 120, 120: buckets "0" and "101-150" at 85 and 170 of 255.
        {RST_InsideVideoSendBitRate, 0},
        {RST_InsideVideoSendBitRate, 120},
        {RST_InsideVideoSendBitRate, 120},
        {RST_ActualVideoSendBitRate, 350},
        {RST_ActualVideoSendBitRate, 90},
        {RST_VideoRecvFPS, 250},
        {RST_InsideVideoRecvBitRate, 500},
        {RST_ActualVideoRecvBitRate, 4001},
        {RST_VideoReSend, 1},
        {RST_VideoReSend, 0},
        {RST_VideoReSend, 0},
        {RST_VideoReSend, 0},
        {RST_VideoRecvLoss, 1},
        {RST_VideoRecvLoss, 71},
        {RST_VideoSendLoss, 30},
        {RST_VideoSendLoss, 2},
        {RST_VideoRecvJitter, 5},
        {RST_VideoRecvJitter, 60},
        {RST_VideoSendJitter, 200},
        {RST_VideoTimeDelay, 100},
        {RST_VideoTimeDelay, 450},
        {RST_VoiceTimeRate, 88},
        {RST_VideoPacketsRecv, 100},
        {RST_VideoPacketsSend, 90},
        {RST_VideoBytesRecv, 100000},
        {RST_VideoBytesSend, 90000},
        {RST_VideoGapStamp, 1000},
        {RST_VideoGapStamp, 1250},
        {RST_VideoGapStamp, 1900},
        {RST_VideoGapStamp, 3000},
        {RST_VideoGapStamp, 2000},
        {RST_VideoGapStamp, 60000},
        {RST_VideoLossLevel, 2},
        {RST_VideoLossLevel, 15},
        {RST_VideoExtraLevel, 5},
        {RST_VideoFrameRate3, 25},
        {RST_VideoExtra2, 2},
        {RST_VideoExtra3, 3},
        {RST_VideoExtra4, 4},
        {RST_VideoExtra5, 5},
    };
    for (const auto& s : samples) r.WriteGrossReport(s.first, s.second);
}

}  // namespace

int main(int argc, char** argv) {
    // Every failure ends with status 2: a wrong argument count, a file that cannot be opened, and
    // a write or close that fails.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_records OUTPUT\n");
        return 2;
    }
    CKezReport call, idle;
    FeedCall(call);
    _NewGrossReportStruct records[2];
    call.GetGrossReport(&records[0]);
    // Retrieval measures the audio phase by the clock; a fixed length keeps the rates steady.
    call.CalculateFinalReportAudio(10000);
    // The copy taken at retrieval holds rates measured by the clock, so it is replaced by the
    // struct as it stands after the fixed-length calculation.
    records[0] = call.m_oGrossReportStruct;
    idle.GetGrossReport(&records[1]);
    // Binary mode keeps line-end translation away from the record bytes. An existing file loses
    // its old content here.
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 2;
    // Both records go out as one item, so a result of 1 means that all their bytes were accepted.
    bool ok = std::fwrite(records, sizeof records, 1, f) == 1;
    // fclose runs before ok is looked at, so the file is closed even after a failed write. Its
    // result counts too, since buffered bytes may fail to reach the file only at this point.
    return std::fclose(f) == 0 && ok ? 0 : 2;
}
