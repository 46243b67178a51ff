#include "call_summary.h"

#include <string>

#include "../kez-report/error_bit_names.h"

namespace {

// KEZULONG is unsigned long on Windows, unsigned int elsewhere; printf wants one type.
unsigned U(KEZULONG value) {
    return static_cast<unsigned>(value);
}

// One byte of a packed word; byte 0 is bits 31-24.
unsigned ByteOf(KEZULONG word, int index) {
    return static_cast<unsigned>(word >> (24 - 8 * index)) & 0xFF;
}

// A percentage word: four class shares in percent, the first class in the top byte.
void PrintShares(std::FILE* out, const char* label, KEZULONG word, const char* const (&names)[4]) {
    std::fprintf(out, "  %-28s", label);
    for (int i = 0; i < 4; ++i) {
        std::fprintf(out, "%s%s: %u%%", i == 0 ? "" : ", ", names[i], ByteOf(word, i));
    }
    std::fprintf(out, "\n");
}

// Histogram words: bucket shares at scale 255, four buckets to a word. Buckets with no share
// are left out; the share is shown in percent, rounded.
template <size_t N>
void PrintHistogram(std::FILE* out, const char* label, const KEZULONG* words, const char* const (&names)[N]) {
    std::fprintf(out, "  %-28s", label);
    bool any = false;
    for (size_t i = 0; i < N; ++i) {
        const unsigned share = ByteOf(words[i / 4], static_cast<int>(i % 4));
        if (share != 0) {
            std::fprintf(out, "%s%s: %u%%", any ? ", " : "", names[i], (share * 100 + 127) / 255);
            any = true;
        }
    }
    std::fprintf(out, "%s\n", any ? "" : "(no samples)");
}

template <size_t N>
std::string ErrorNames(KEZULONG bits, const kezreport::ErrorBitName (&names)[N]) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        const KEZULONG mask = 1u << bit;
        if ((bits & mask) != 0) {
            if (!text.empty()) {
                text += ", ";
            }
            const char* name = nullptr;
            for (const kezreport::ErrorBitName& b : names) {
                if (b.mask == mask) name = b.name;
            }
            text += name != nullptr ? name : "bit 0x" + std::to_string(mask);
        }
    }
    if ((bits & ~0xFFu) != 0) {
        char higher[32];
        std::snprintf(higher, sizeof(higher), "%shigher bits 0x%X", text.empty() ? "" : ", ", U(bits & ~0xFFu));
        text += higher;
    }
    return text.empty() ? "none" : text;
}

const char* const kAudioLoss[4] = {"0-3%", "4-10%", "11-30%", ">30%"};
const char* const kJitter[4] = {"0-30 ms", "31-50 ms", "51-100 ms", ">100 ms"};
const char* const kDelay[4] = {"0-150 ms", "151-400 ms", "401-600 ms", ">600 ms"};
const char* const kCpu[4] = {"0-14%", "15-29%", "30-49%", "50% and up"};
const char* const kIFramePackets[4] = {"0-2", "3-4", "5-6", "7 and up"};
const char* const kSendLevel[4] = {"0-2", "3", "4-5", "6 and up"};
const char* const kFrameRate[4] = {"0-5 fps", "5.1-10 fps", "10.1-15 fps", "over 15 fps"};
const char* const kBitRate[4] = {"0-100 kbps", "101-200 kbps", "201-300 kbps", "over 300 kbps"};
const char* const kRecvLossLow[4] = {"0-3%", "4-10%", "11-20%", "21-30%"};
const char* const kRecvLossHigh[4] = {"31-40%", "41-55%", "56-70%", ">70%"};
const char* const kVideoSendLoss[4] = {"0-3%", "4-10%", "11-20%", ">20%"};
const char* const kLossLevel[4] = {"0-3", "4-10", "11-20", "over 20"};
const char* const kFrameGaps[4] = {"under 300 ms", "300-799 ms", "800-1499 ms", "1500 ms and up"};

const char* const kBitRateBuckets[16] = {"0",       "1-40",     "41-60",     "61-80",     "81-100",   "101-150",
                                         "151-200", "201-250",  "251-300",   "301-400",   "401-500",  "501-800",
                                         "801-1200", "1201-2000", "2001-4000", "over 4000"};
const char* const kFrameRateBuckets[12] = {"0",       "0.1-2",    "2.1-3",     "3.1-4",   "4.1-5",   "5.1-7",
                                           "7.1-10",  "10.1-12",  "12.1-15",   "15.1-20", "20.1-25", "over 25"};
const char* const kLossBuckets[8] = {"0%", "1-3%", "4-5%", "6-7%", "8-10%", "11-15%", "16-20%", "over 20%"};
const char* const kJitterBuckets[8] = {"0 ms",      "1-10 ms",    "11-20 ms",   "21-50 ms",
                                       "51-100 ms", "101-150 ms", "151-250 ms", "over 250 ms"};


}  // namespace

void PrintCallSummary(std::FILE* out, const _NewGrossReportStruct& r, const CallFacts& facts) {
    const KEZULONG gapWord = r.ulActualVideoSendBRSamples;
    std::fprintf(out, "Call report: %u s simulated, %u loss bursts; record written to call-report.bin\n",
                 facts.simulatedMs / 1000, facts.lossBursts);

    std::fprintf(out, "Set-up\n");
    std::fprintf(out, "  %-28s%u ms\n", "audio connected after", U(r.ulAudioConnectTime));
    std::fprintf(out, "  %-28s%u ms\n", "first remote packet after", U(r.ulOpPktOkTime));
    std::fprintf(out, "  %-28s%u ms\n", "first remote frame after", U(r.ulOpVideoOkTime));
    std::fprintf(out, "  %-28s%u ms\n", "own first frame after", U(r.ulOwnVideoOkTime));
    std::fprintf(out, "  %-28s%u x %u, display type %u\n", "video size", U(r.ulWidth), U(r.ulHeight),
                 static_cast<unsigned>(r.ulDisplayType));
    std::fprintf(out, "  %-28s%u.%u GHz, brand %u, hardware ability %u\n", "processor", r.ucCPUFreq / 10u,
                 r.ucCPUFreq % 10u, static_cast<unsigned>(r.ucCPUBrandInfo), static_cast<unsigned>(r.ucHardwareAbility));
    std::fprintf(out, "  %-28s%u\n", "media error code", U(r.MediaErrorCode));

    std::fprintf(out, "Audio\n");
    std::fprintf(out, "  %-28s%u / %u\n", "bytes sent / received", U(r.ulAudioBytesSend), U(r.ulAudioBytesRecv));
    std::fprintf(out, "  %-28s%u / %u B/s\n", "byte rate sent / received", U(r.ulAudioByteRateAvgSend),
                 U(r.ulAudioByteRateAvgRecv));
    std::fprintf(out, "  %-28s%u / %u\n", "packets sent / received", U(r.ulAudioPacketsSend), U(r.ulAudioPacketsRecv));
    std::fprintf(out, "  %-28s%u kbps\n", "bit rate average", static_cast<unsigned>(r.ucAudioBRAvg));
    std::fprintf(out, "  %-28s%u%% of the seconds\n", "error correction on", static_cast<unsigned>(r.ucFECStatus));
    PrintShares(out, "send loss", r.ulAudioPacketLossRateSend, kAudioLoss);
    PrintShares(out, "send jitter", r.ulAudioJitterSend, kJitter);
    PrintShares(out, "send delay", r.ulAudioTimeDelay, kDelay);
    std::fprintf(out, "  %-28s%u%%\n", "voice active", static_cast<unsigned>(r.ucVoiceTimeRate));

    std::fprintf(out, "Video\n");
    std::fprintf(out, "  %-28s%u / %u\n", "bytes sent / received", U(r.ulVideoBytesSend), U(r.ulVideoBytesRecv));
    std::fprintf(out, "  %-28s%u / %u\n", "packets sent / received", U(r.ulVideoPacketsSend), U(r.ulVideoPacketsRecv));
    std::fprintf(out, "  %-28s%u / %u kbps\n", "send bit rate inside/actual", U(r.ulInsideVideoSendBRAvg),
                 U(r.ulActualVideoSendBRAvg));
    std::fprintf(out, "  %-28s%u / %u kbps\n", "recv bit rate inside/actual", U(r.ulInsideVideoRecvBRAvg),
                 U(r.ulActualVideoRecvBRAvg));
    PrintShares(out, "send bit rate (inside)", r.ulInsideVideoSendBRDetail, kBitRate);
    PrintShares(out, "send bit rate (actual)", r.ulActualVideoSendBRDetail, kBitRate);
    PrintShares(out, "recv bit rate (inside)", r.ulInsideVideoRecvBRDetail, kBitRate);
    PrintShares(out, "recv bit rate (actual)", r.ulActualVideoRecvBRDetail, kBitRate);
    PrintShares(out, "send frame rate", r.ulVideoSendFrameRateDetail, kFrameRate);
    PrintShares(out, "recv frame rate", r.ulVideoRecvFrameRateDetail, kFrameRate);
    PrintShares(out, "send loss", r.ulVideoPktLossRateSendDetail, kVideoSendLoss);
    PrintShares(out, "recv loss", r.ulVideoPktLossRateRecvDetail, kRecvLossLow);
    PrintShares(out, "recv loss (heavy)", r.ulVideoSendLevelSamples, kRecvLossHigh);
    std::fprintf(out, "  %-28s%u%% / %u%%\n", "loss average send / recv", static_cast<unsigned>(r.ucVideoPktLossRateSendAvg),
                 static_cast<unsigned>(r.ucVideoPktLossRateRecvAvg));
    PrintShares(out, "loss after resending", r.ulInsideVideoRecvBRSamples, kLossLevel);
    std::fprintf(out, "  %-28s%u%% of the seconds\n", "resend requests", static_cast<unsigned>(r.ucResendUsage));
    PrintShares(out, "send jitter", r.ulVideoJitterSendDetail, kJitter);
    PrintShares(out, "recv jitter", r.ulVideoJitterRecvDetail, kJitter);
    PrintShares(out, "delay", r.ulVideoTimeDelay, kDelay);
    PrintShares(out, "gaps between frames", r.ulVideoRecvFrameRateSamples, kFrameGaps);
    std::fprintf(out, "  %-28s%u ms\n", "longest gap", U(r.ulInsideVideoSendBRSamples));
    PrintShares(out, "key frame packets", r.ulIFramePktsTotalDetail, kIFramePackets);
    PrintShares(out, "send level", r.ulVideoSendLevelDetail, kSendLevel);
    PrintShares(out, "CPU usage", r.ulCPUUsageDetail, kCpu);
    std::fprintf(out, "  %-28s%u%%\n", "CPU usage average", U(gapWord & 0xFFu));
    std::fprintf(out, "  %-28s%u\n", "frames sent", U(r.ulVideoSendFrameRateSamples & 0x0FFFFFFFu));

    std::fprintf(out, "Video histograms\n");
    PrintHistogram(out, "inside send kbps", r.ulInsideVideoSendBRHist, kBitRateBuckets);
    PrintHistogram(out, "actual send kbps", r.ulActualVideoSendBRHist, kBitRateBuckets);
    PrintHistogram(out, "inside recv kbps", r.ulInsideVideoRecvBRHist, kBitRateBuckets);
    PrintHistogram(out, "actual recv kbps", r.ulActualVideoRecvBRHist, kBitRateBuckets);
    PrintHistogram(out, "send fps", r.ulVideoSendFrameRateHist, kFrameRateBuckets);
    PrintHistogram(out, "recv fps", r.ulVideoRecvFrameRateHist, kFrameRateBuckets);
    PrintHistogram(out, "shown fps", r.ulVideoFrameRateHist3, kFrameRateBuckets);
    PrintHistogram(out, "send loss", r.ulVideoPktLossRateSendHist, kLossBuckets);
    PrintHistogram(out, "recv loss", r.ulVideoPktLossRateRecvHist, kLossBuckets);
    PrintHistogram(out, "send jitter", r.ulVideoJitterSendHist, kJitterBuckets);
    PrintHistogram(out, "recv jitter", r.ulVideoJitterRecvHist, kJitterBuckets);

    std::fprintf(out, "Errors\n");
    std::fprintf(out, "  %-28s%s\n", "audio", ErrorNames(r.AudioErr, kezreport::kAudioErrorBits).c_str());
    std::fprintf(out, "  %-28s%s\n", "video", ErrorNames(r.VideoErr, kezreport::kVideoErrorBits).c_str());
}
