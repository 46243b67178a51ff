/*
 * Turns a finished call record into a readable text report. PrintCallSummary decodes the record's
 * bytes once and then draws on two sources: plain counters and averages come straight from the
 * struct, while class shares, histogram buckets, lanes and error bits come from the decoded
 * fields. Helpers look a decoded field up by the address of its series or histogram table, or by
 * its member name, and give null when there is none. The printing side turns that null into a
 * blank, a zero or a fixed phrase, so a field that isn't found still gets its line.
 */
#include "call_summary.h"

#include <string>

#include "report/class_series.h"
#include "tools/kez-report/record_decoder.h"

namespace {

using kez::report::DecodedField;
using kez::report::DecodedRecord;

// KEZULONG is unsigned long on Windows, unsigned int elsewhere; printf wants one type.
unsigned U(KEZULONG value) { return static_cast<unsigned>(value); }

// The decoded member that holds word `word` of a class series, or a histogram: found through
// the series table, as the decoder's field table names it.
const DecodedField* ShareField(const DecodedRecord& rec, const ClassSeries& series, unsigned word) {
    // The match is on the address of the series object, not on its contents, so callers must pass
    // the very table the decoder's field info points to; a copy would match nothing. A series can
    // fill more than one word, hence the second test. The result points into rec.fields and is
    // valid only while rec lives unchanged.
    for (const DecodedField& f : rec.fields)
        if (f.info->series == &series && f.info->seriesWord == word) return &f;
    return nullptr;
}

const DecodedField* HistogramField(const DecodedRecord& rec, const HistogramSeries& hist) {
    for (const DecodedField& f : rec.fields)
        if (f.info->histogram == &hist) return &f;
    // PrintHistogram shows "(no samples)" for this null just as it does for a histogram whose
    // buckets are all zero.
    return nullptr;
}

const DecodedField* NamedField(const DecodedRecord& rec, const char* name) {
    // An index at or past the end of the fields counts as not found. LaneOf then gives 0 and
    // ErrorNames "none", the same as for a field that is present but zero.
    const std::size_t i = kez::report::DecodedFieldIndex(name);
    return i < rec.fields.size() ? &rec.fields[i] : nullptr;
}

// The shares of one word of a class series, with the series table's class names.
void PrintShares(std::FILE* out, const char* label, const DecodedRecord& rec, const ClassSeries& series,
                 unsigned word = 0) {
    std::fprintf(out, "  %-28s", label);
    if (const DecodedField* f = ShareField(rec, series, word)) {
        // The first share is recognised by its address, so the loop must bind by reference: a copy
        // would never equal front(), and the list would begin with a comma.
        for (const kez::report::ClassShare& share : f->shares)
            std::fprintf(out, "%s%s: %u%%", &share == &f->shares.front() ? "" : ", ", share.name, share.percent);
    }
    std::fprintf(out, "\n");
}

// The summary shows whole percents. They are rounded from the stored share: rounding the
// decoder's tenths once more would take 7.45 (7.5) up to 8.
unsigned WholePercent(const kez::report::Bucket& bucket) { return (bucket.share255 * 100 + 127) / 255; }

// Histogram buckets with no share are left out.
void PrintHistogram(std::FILE* out, const char* label, const DecodedRecord& rec, const HistogramSeries& hist) {
    std::fprintf(out, "  %-28s", label);
    // Zero buckets are skipped, so the first one printed need not be the first in the list. This
    // flag, not the position, decides the comma, and at the end whether the line reads "(no
    // samples)".
    bool any = false;
    if (const DecodedField* f = HistogramField(rec, hist)) {
        for (const kez::report::Bucket& bucket : f->buckets) {
            if (bucket.share255 == 0) continue;
            // A small share that isn't zero can still show as 0%: a stored 1 gives (100 + 127) /
            // 255 = 0, while 2 gives 327 / 255 = 1.
            std::fprintf(out, "%s%s: %u%%", any ? ", " : "", bucket.range, WholePercent(bucket));
            any = true;
        }
    }
    std::fprintf(out, "%s\n", any ? "" : "(no samples)");
}

// The set bits of an error word from the highest, by name where the report names them.
std::string ErrorNames(const DecodedField* f) {
    if (f == nullptr) return "none";
    std::string text;
    const auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
    char hex[32];
    // Walks the low byte from 0x80 down to 0x01 and takes named and unnamed bits in the same pass,
    // so both kinds come out in one descending order. With otherBits 0x104 and a named 0x80 set,
    // the text is that name, "bit 0x4", then "higher bits 0x100".
    for (int bit = 7; bit >= 0; --bit) {
        const uint32_t mask = 1u << bit;
        for (const kez::report::ErrorBit& b : f->bits)
            if (b.set && b.mask == mask) add(b.name);
        if ((f->otherBits & mask) != 0) {
            std::snprintf(hex, sizeof(hex), "bit 0x%X", static_cast<unsigned>(mask));
            add(hex);
        }
    }
    // What lies above the low byte is shown as one combined value. With eight hex digits the text
    // takes 23 bytes including its terminator, which fits the buffer.
    if ((f->otherBits & ~0xFFu) != 0) {
        std::snprintf(hex, sizeof(hex), "higher bits 0x%X", static_cast<unsigned>(f->otherBits & ~0xFFu));
        add(hex);
    }
    return text.empty() ? "none" : text;
}

// Part k of a member the dump splits into lanes.
unsigned LaneOf(const DecodedRecord& rec, const char* name, unsigned k) {
    const DecodedField* f = NamedField(rec, name);
    // k counts from 0, so 2 asks for the third part. A missing field or a k past the last part
    // gives 0.
    return f != nullptr && k < f->parts.size() ? f->parts[k].value : 0;
}

}  // namespace

void PrintCallSummary(std::FILE* out, const _NewGrossReportStruct& r, const CallFacts& facts,
                      const std::string& recordFile) {
    // The decoded record stays in this local for the whole function, because the lookups below
    // return pointers into it.
    const DecodedRecord rec = kez::report::DecodeRecord(reinterpret_cast<const unsigned char*>(&r), 0, 0);
    // Length and loss bursts come from the simulation's facts, not from the record. The division
    // drops a started second: 59999 ms prints as 59 s.
    std::fprintf(out, "Call report: %u s simulated, %u loss bursts; record written to %s\n", facts.simulatedMs / 1000,
                 facts.lossBursts, recordFile.c_str());

    std::fprintf(out, "Set-up\n");
    // Labels are padded to 28 columns. The longest in use, "send bit rate inside/actual", has 27
    // characters; one of 28 or more would run into its value.
    std::fprintf(out, "  %-28s%u ms\n", "audio connected after", U(r.ulAudioConnectTime));
    std::fprintf(out, "  %-28s%u ms\n", "first remote packet after", U(r.ulOpPktOkTime));
    std::fprintf(out, "  %-28s%u ms\n", "first remote frame after", U(r.ulOpVideoOkTime));
    std::fprintf(out, "  %-28s%u ms\n", "own first frame after", U(r.ulOwnVideoOkTime));
    std::fprintf(out, "  %-28s%u x %u, display type %u\n", "video size", U(r.ulWidth), U(r.ulHeight),
                 static_cast<unsigned>(r.ulDisplayType));
    // The frequency is held in tenths of a GHz and split without floating point: 24 prints as 24 /
    // 10 = 2 and 24 % 10 = 4, "2.4 GHz".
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
    PrintShares(out, "send loss", rec, kAudioSendLossSeries);
    PrintShares(out, "send jitter", rec, kAudioSendJitterSeries);
    PrintShares(out, "send delay", rec, kAudioSendDelaySeries);
    std::fprintf(out, "  %-28s%u%%\n", "voice active", static_cast<unsigned>(r.ucVoiceTimeRate));

    std::fprintf(out, "Video\n");
    std::fprintf(out, "  %-28s%u / %u\n", "bytes sent / received", U(r.ulVideoBytesSend), U(r.ulVideoBytesRecv));
    std::fprintf(out, "  %-28s%u / %u\n", "packets sent / received", U(r.ulVideoPacketsSend), U(r.ulVideoPacketsRecv));
    std::fprintf(out, "  %-28s%u / %u kbps\n", "send bit rate inside/actual", U(r.ulInsideVideoSendBRAvg),
                 U(r.ulActualVideoSendBRAvg));
    std::fprintf(out, "  %-28s%u / %u kbps\n", "recv bit rate inside/actual", U(r.ulInsideVideoRecvBRAvg),
                 U(r.ulActualVideoRecvBRAvg));
    PrintShares(out, "send bit rate (inside)", rec, kInsideSendBitRateSeries);
    PrintShares(out, "send bit rate (actual)", rec, kActualSendBitRateSeries);
    PrintShares(out, "recv bit rate (inside)", rec, kInsideRecvBitRateSeries);
    PrintShares(out, "recv bit rate (actual)", rec, kActualRecvBitRateSeries);
    PrintShares(out, "send frame rate", rec, kSendFrameRateSeries);
    PrintShares(out, "recv frame rate", rec, kRecvFrameRateSeries);
    PrintShares(out, "send loss", rec, kSendLossSeries);
    PrintShares(out, "recv loss", rec, kRecvLossSeries);
    // The heavy loss classes sit in word 1 of the same series, a separate decoded field from the
    // word 0 printed above.
    PrintShares(out, "recv loss (heavy)", rec, kRecvLossSeries, 1);
    std::fprintf(out, "  %-28s%u%% / %u%%\n", "loss average send / recv",
                 static_cast<unsigned>(r.ucVideoPktLossRateSendAvg),
                 static_cast<unsigned>(r.ucVideoPktLossRateRecvAvg));
    PrintShares(out, "loss after resending", rec, kLossLevelSeries);
    std::fprintf(out, "  %-28s%u%% of the seconds\n", "resend requests", static_cast<unsigned>(r.ucResendUsage));
    PrintShares(out, "send jitter", rec, kSendJitterSeries);
    PrintShares(out, "recv jitter", rec, kRecvJitterSeries);
    PrintShares(out, "delay", rec, kVideoDelaySeries);
    PrintShares(out, "gaps between frames", rec, kFrameIntervalSeries);
    // Despite its name, this member is printed as a time in milliseconds, not as a number of
    // samples.
    std::fprintf(out, "  %-28s%u ms\n", "longest gap", U(r.ulInsideVideoSendBRSamples));
    PrintShares(out, "key frame packets", rec, kIFramePacketsSeries);
    PrintShares(out, "send level", rec, kSendLevelSeries);
    PrintShares(out, "CPU usage", rec, kCpuUsageSeries);
    // This member and the next are split into parts by the decoder, and only the third part is the
    // figure wanted. Printing the struct member directly would show the whole word instead.
    std::fprintf(out, "  %-28s%u%%\n", "CPU usage average", LaneOf(rec, "ulActualVideoSendBRSamples", 2));
    std::fprintf(out, "  %-28s%u\n", "frames sent", LaneOf(rec, "ulVideoSendFrameRateSamples", 2));

    std::fprintf(out, "Video histograms\n");
    // A histogram without samples keeps its line, so the reports of two calls can be compared line
    // by line.
    PrintHistogram(out, "inside send kbps", rec, kInsideSendBitRateHist);
    PrintHistogram(out, "actual send kbps", rec, kActualSendBitRateHist);
    PrintHistogram(out, "inside recv kbps", rec, kInsideRecvBitRateHist);
    PrintHistogram(out, "actual recv kbps", rec, kActualRecvBitRateHist);
    PrintHistogram(out, "send fps", rec, kSendFrameRateHist);
    PrintHistogram(out, "recv fps", rec, kRecvFrameRateHist);
    PrintHistogram(out, "shown fps", rec, kFrameRate3Hist);
    PrintHistogram(out, "send loss", rec, kSendLossHist);
    PrintHistogram(out, "recv loss", rec, kRecvLossHist);
    PrintHistogram(out, "send jitter", rec, kSendJitterHist);
    PrintHistogram(out, "recv jitter", rec, kRecvJitterHist);

    std::fprintf(out, "Errors\n");
    // The temporary string lives until the end of the full expression, so c_str() stays valid
    // throughout the fprintf call.
    std::fprintf(out, "  %-28s%s\n", "audio", ErrorNames(NamedField(rec, "AudioErr")).c_str());
    std::fprintf(out, "  %-28s%s\n", "video", ErrorNames(NamedField(rec, "VideoErr")).c_str());
}
