/*
 * Turns a filled call report record into lines of text, grouped as set-up, audio, video, video
 * histograms and errors. PrintCallSummary walks the record in a fixed order, prints plain members
 * directly and hands packed ones to helpers: PrintShares for the four class percentages in a word,
 * PrintHistogram for bucket bytes spread over several words, ErrorNames for error bits. Names and
 * positions of classes and buckets come from the same series table entry, which keeps a label and
 * its value together. The record is only read, and nothing is kept between calls.
 */
#include "call_summary.h"

#include <string>

#include "report/class_series.h"

namespace {

// KEZULONG is unsigned long on Windows, unsigned int elsewhere; printf wants one type.
unsigned U(KEZULONG value) { return static_cast<unsigned>(value); }

// One byte of a packed word; byte 0 is bits 31-24.
unsigned ByteOf(KEZULONG word, int index) { return static_cast<unsigned>(word >> (24 - 8 * index)) & 0xFF; }

// The shares of one word of a class series, with the series table's class names.
void PrintShares(std::FILE* out, const char* label, const _NewGrossReportStruct& r, const ClassSeries& series,
                 int word = 0) {
    std::fprintf(out, "  %-28s", label);
    // `word` picks both the packed word and its group of four names: word 1 pairs its bytes 0 to 3
    // with classNames[4] to classNames[7]. The bytes are printed as percentages without scaling,
    // so 0x3C190F00 gives 60%, 25%, 15% and 0%.
    for (int i = 0; i < 4; ++i) {
        std::fprintf(out, "%s%s: %u%%", i == 0 ? "" : ", ", series.classNames[4 * word + i],
                     ByteOf(r.*series.words[word], i));
    }
    std::fprintf(out, "\n");
}

// Histogram words: bucket shares at scale 255, four buckets to a word. Buckets with no share
// are left out; the share is shown in percent, rounded.
void PrintHistogram(std::FILE* out, const char* label, const _NewGrossReportStruct& r, const HistogramSeries& hist) {
    // wordsOffset counts bytes from the start of the record, so it is added to a byte pointer;
    // added to a KEZULONG pointer it would land four times too far. The offset has to point at a
    // KEZULONG followed by enough words for the whole bucket list.
    const KEZULONG* words =
        reinterpret_cast<const KEZULONG*>(reinterpret_cast<const unsigned char*>(&r) + hist.wordsOffset);
    std::fprintf(out, "  %-28s", label);
    bool any = false;
    for (KEZULONG i = 0; i < hist.list->count; ++i) {
        // Bucket 5, for example, is byte 1 of word 1, which is bits 23-16.
        const unsigned share = ByteOf(words[i / 4], static_cast<int>(i % 4));
        if (share != 0) {
            // Adding 127, about half of 255, before the division rounds to the nearest percent:
            // 128 gives 12927 / 255 = 50. A share of 1 gives 227 / 255 = 0, so a very small bucket
            // is still listed, as 0%.
            std::fprintf(out, "%s%s: %u%%", any ? ", " : "", hist.list->bucketNames[i], (share * 100 + 127) / 255);
            any = true;
        }
    }
    // `any` also separates a histogram whose buckets are all zero from one with entries, so the
    // label is never left without text.
    std::fprintf(out, "%s\n", any ? "" : "(no samples)");
}

// Builds a comma-separated list from the low eight bits, highest first, then adds everything above
// them as one hexadecimal number. A word of 0x101 gives the name for mask 0x01 followed by "higher
// bits 0x100"; "none" comes back only when the whole word is zero. The table is taken by reference
// to an array so that N is deduced and tables of different lengths fit.
template <size_t N>
std::string ErrorNames(KEZULONG bits, const KezErrorBitName (&names)[N]) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        const KEZULONG mask = 1u << bit;
        if ((bits & mask) != 0) {
            if (!text.empty()) {
                text += ", ";
            }
            const char* name = nullptr;
            for (const KezErrorBitName& b : names) {
                if (b.ulMask == mask) name = b.pszName;
            }
            text += name != nullptr ? name : "bit 0x" + std::to_string(mask);
        }
    }
    if ((bits & ~0xFFu) != 0) {
        // The longest text is ", higher bits 0x" with eight digits, 24 characters and the
        // terminator, so 32 bytes hold it.
        char higher[32];
        std::snprintf(higher, sizeof(higher), "%shigher bits 0x%X", text.empty() ? "" : ", ", U(bits & ~0xFFu));
        text += higher;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

// The headline takes the length and the loss bursts from `facts`; all figures below it come from
// the record, which must already be filled. Labels are padded to 28 columns here and in the
// helpers, so a new line needs the same width to stay aligned.
void PrintCallSummary(std::FILE* out, const _NewGrossReportStruct& r, const CallFacts& facts) {
    // Only the low byte of this word is used below, as the average CPU usage. The upper bits carry
    // other data and have to be masked off before printing.
    const KEZULONG gapWord = r.ulActualVideoSendBRSamples;
    // The whole-number division drops a started second: 59999 ms is shown as 59 s.
    std::fprintf(out, "Call report: %u s simulated, %u loss bursts; record written to call-report.bin\n",
                 facts.simulatedMs / 1000, facts.lossBursts);

    std::fprintf(out, "Set-up\n");
    std::fprintf(out, "  %-28s%u ms\n", "audio connected after", U(r.ulAudioConnectTime));
    std::fprintf(out, "  %-28s%u ms\n", "first remote packet after", U(r.ulOpPktOkTime));
    std::fprintf(out, "  %-28s%u ms\n", "first remote frame after", U(r.ulOpVideoOkTime));
    std::fprintf(out, "  %-28s%u ms\n", "own first frame after", U(r.ulOwnVideoOkTime));
    std::fprintf(out, "  %-28s%u x %u, display type %u\n", "video size", U(r.ulWidth), U(r.ulHeight),
                 static_cast<unsigned>(r.ulDisplayType));
    // ucCPUFreq counts tenths of a gigahertz: 28 prints as 2.8. The divisor 10u makes the results
    // unsigned, as %u expects.
    std::fprintf(out, "  %-28s%u.%u GHz, brand %u, hardware ability %u\n", "processor", r.ucCPUFreq / 10u,
                 r.ucCPUFreq % 10u, static_cast<unsigned>(r.ucCPUBrandInfo),
                 static_cast<unsigned>(r.ucHardwareAbility));
    std::fprintf(out, "  %-28s%u\n", "media error code", U(r.MediaErrorCode));

    std::fprintf(out, "Audio\n");
    std::fprintf(out, "  %-28s%u / %u\n", "bytes sent / received", U(r.ulAudioBytesSend), U(r.ulAudioBytesRecv));
    std::fprintf(out, "  %-28s%u / %u B/s\n", "byte rate sent / received", U(r.ulAudioByteRateAvgSend),
                 U(r.ulAudioByteRateAvgRecv));
    std::fprintf(out, "  %-28s%u / %u\n", "packets sent / received", U(r.ulAudioPacketsSend), U(r.ulAudioPacketsRecv));
    std::fprintf(out, "  %-28s%u kbps\n", "bit rate average", static_cast<unsigned>(r.ucAudioBRAvg));
    std::fprintf(out, "  %-28s%u%% of the seconds\n", "error correction on", static_cast<unsigned>(r.ucFECStatus));
    PrintShares(out, "send loss", r, kAudioSendLossSeries);
    PrintShares(out, "send jitter", r, kAudioSendJitterSeries);
    PrintShares(out, "send delay", r, kAudioSendDelaySeries);
    std::fprintf(out, "  %-28s%u%%\n", "voice active", static_cast<unsigned>(r.ucVoiceTimeRate));

    std::fprintf(out, "Video\n");
    std::fprintf(out, "  %-28s%u / %u\n", "bytes sent / received", U(r.ulVideoBytesSend), U(r.ulVideoBytesRecv));
    std::fprintf(out, "  %-28s%u / %u\n", "packets sent / received", U(r.ulVideoPacketsSend), U(r.ulVideoPacketsRecv));
    std::fprintf(out, "  %-28s%u / %u kbps\n", "send bit rate inside/actual", U(r.ulInsideVideoSendBRAvg),
                 U(r.ulActualVideoSendBRAvg));
    std::fprintf(out, "  %-28s%u / %u kbps\n", "recv bit rate inside/actual", U(r.ulInsideVideoRecvBRAvg),
                 U(r.ulActualVideoRecvBRAvg));
    PrintShares(out, "send bit rate (inside)", r, kInsideSendBitRateSeries);
    PrintShares(out, "send bit rate (actual)", r, kActualSendBitRateSeries);
    PrintShares(out, "recv bit rate (inside)", r, kInsideRecvBitRateSeries);
    PrintShares(out, "recv bit rate (actual)", r, kActualRecvBitRateSeries);
    PrintShares(out, "send frame rate", r, kSendFrameRateSeries);
    PrintShares(out, "recv frame rate", r, kRecvFrameRateSeries);
    PrintShares(out, "send loss", r, kSendLossSeries);
    PrintShares(out, "recv loss", r, kRecvLossSeries);
    // Word 1 of the same series holds classes 4 to 7, so this line continues the one above with
    // the remaining names.
    PrintShares(out, "recv loss (heavy)", r, kRecvLossSeries, 1);
    std::fprintf(out, "  %-28s%u%% / %u%%\n", "loss average send / recv",
                 static_cast<unsigned>(r.ucVideoPktLossRateSendAvg),
                 static_cast<unsigned>(r.ucVideoPktLossRateRecvAvg));
    PrintShares(out, "loss after resending", r, kLossLevelSeries);
    std::fprintf(out, "  %-28s%u%% of the seconds\n", "resend requests", static_cast<unsigned>(r.ucResendUsage));
    PrintShares(out, "send jitter", r, kSendJitterSeries);
    PrintShares(out, "recv jitter", r, kRecvJitterSeries);
    PrintShares(out, "delay", r, kVideoDelaySeries);
    PrintShares(out, "gaps between frames", r, kFrameIntervalSeries);
    // The longest gap is read from this member whatever its name suggests, and the whole word is
    // the value in milliseconds.
    std::fprintf(out, "  %-28s%u ms\n", "longest gap", U(r.ulInsideVideoSendBRSamples));
    PrintShares(out, "key frame packets", r, kIFramePacketsSeries);
    PrintShares(out, "send level", r, kSendLevelSeries);
    PrintShares(out, "CPU usage", r, kCpuUsageSeries);
    std::fprintf(out, "  %-28s%u%%\n", "CPU usage average", U(gapWord & 0xFFu));
    // The top four bits are not part of the count. With 0x40000384, the mask leaves 0x384, which
    // prints as 900.
    std::fprintf(out, "  %-28s%u\n", "frames sent", U(r.ulVideoSendFrameRateSamples & 0x0FFFFFFFu));

    std::fprintf(out, "Video histograms\n");
    PrintHistogram(out, "inside send kbps", r, kInsideSendBitRateHist);
    PrintHistogram(out, "actual send kbps", r, kActualSendBitRateHist);
    PrintHistogram(out, "inside recv kbps", r, kInsideRecvBitRateHist);
    PrintHistogram(out, "actual recv kbps", r, kActualRecvBitRateHist);
    PrintHistogram(out, "send fps", r, kSendFrameRateHist);
    PrintHistogram(out, "recv fps", r, kRecvFrameRateHist);
    PrintHistogram(out, "shown fps", r, kFrameRate3Hist);
    PrintHistogram(out, "send loss", r, kSendLossHist);
    PrintHistogram(out, "recv loss", r, kRecvLossHist);
    PrintHistogram(out, "send jitter", r, kSendJitterHist);
    PrintHistogram(out, "recv jitter", r, kRecvJitterHist);

    std::fprintf(out, "Errors\n");
    // The string returned by ErrorNames is a temporary that lives until the end of the full
    // expression, long enough for fprintf to read its characters.
    std::fprintf(out, "  %-28s%s\n", "audio", ErrorNames(r.AudioErr, kKezAudioErrorBitNames).c_str());
    std::fprintf(out, "  %-28s%s\n", "video", ErrorNames(r.VideoErr, kKezVideoErrorBitNames).c_str());
}
