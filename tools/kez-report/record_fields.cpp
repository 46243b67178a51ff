/*
 * Builds the one table that tells the decoder where each record member lies and how to read it.
 * The compiler supplies name, offset, element size and count from the record type, while group,
 * kind and texts are written by hand in each row. Rows for share words and histograms also point
 * into the series table, from which ClassName and SeriesUnitText later take class names and units.
 * RecordFields builds the table on first use and hands out the same one from then on, so pointers
 * to its rows can be kept.
 */
#include "record_fields.h"

#include <type_traits>

#include "report/class_series.h"
#include "report/report_records.h"

namespace kez::report {

// The switch has no default, so a compiler that checks enum switches can point out a group added
// later. The empty string after it is reached only by a value outside the enum, so callers never
// get null.
const char* GroupName(Group g) {
    switch (g) {
    case Group::Common: return "common";
    case Group::Audio: return "audio";
    case Group::Video: return "video";
    }
    return "";
}

const char* GroupTitle(Group g) {
    switch (g) {
    case Group::Common: return "Common";
    case Group::Audio: return "Audio";
    case Group::Video: return "Video";
    }
    return "";
}

namespace {

using R = _NewGrossReportStruct;
// The decoder steps through an input by kRecordSize and reads at offsets taken from R. If the two
// sizes disagreed, every record after the first would be read from the wrong place, so the build
// stops instead.
static_assert(sizeof(R) == kRecordSize, "one record is 384 bytes");

// Strips all array dimensions, so that an array member gives the size of one element: 4 for a
// uint32_t[8], whose count below is then 32 / 4 = 8. A plain member is left as it is and has a
// count of 1.
template <typename T>
constexpr std::size_t ElementSize() {
    return sizeof(std::remove_all_extents_t<T>);
}
template <typename T>
constexpr std::size_t ElementCount() {
    return sizeof(T) / ElementSize<T>();  // every element of every dimension
}

// Expands to four values: the member's name as text, its offset, element size and count. They fill
// the first four members of a FieldInfo, or the first four arguments of Share and Histogram, so
// the order must match in all three places. The text is the member's exact spelling, which is also
// what DecodedFieldIndex compares with. A name that is not in R does not compile.
#define KEZ_AT(m) #m, offsetof(R, m), ElementSize < decltype(R::m)>(), ElementCount < decltype(R::m)>()

// A share word and a histogram take their title and their classes from the series table.
FieldInfo Share(const char* name, std::size_t offset, std::size_t size, std::size_t count, Group g,
                const ClassSeries& series, unsigned word, const char* title = nullptr) {
    // A title is passed where two words of one series need telling apart, as with the receive
    // loss; otherwise the series' own title serves both.
    FieldInfo f{name, offset, size, count, g, Kind::ShareWord, title ? title : series.title, series.unit.symbol};
    // Only the address is kept, so the series must outlive the table; a temporary would leave the
    // row pointing at nothing.
    f.series = &series;
    f.seriesWord = word;
    return f;
}

// Every histogram row is put in the video group. The count is in words, not buckets: with four
// buckets to a word, the decoder's limit of 8 words matches its limit of 32 buckets. A longer
// member would be cut there without a message, so those limits have to grow along with it.
FieldInfo Histogram(const char* name, std::size_t offset, std::size_t size, std::size_t count,
                    const HistogramSeries& hist) {
    FieldInfo f{name, offset, size, count, Group::Video, Kind::HistogramWords, hist.title, hist.list->unit.symbol};
    f.histogram = &hist;
    return f;
}

// The order of the rows sets the order of the decoded fields and of the notes, so moving a row
// changes the positions that DecodedFieldIndex returns. Fillers and unused members need rows too,
// because the decoder checks that they are 0; their title and unit stay empty as they are never
// decoded. One series can be spread over members far apart: word 0 of the receive loss is in
// ulVideoPktLossRateRecvDetail, while word 1, classes 5-8, is in ulVideoSendLevelSamples, whatever
// that name suggests.
std::vector<FieldInfo> BuildFields() {
    const Group C = Group::Common, A = Group::Audio, V = Group::Video;
    const Kind N = Kind::Number, H = Kind::Hex, F = Kind::Filler, U = Kind::Unused;
    return {
        {KEZ_AT(ucHardwareAbility), C, N, "hardware ability", ""},
        {KEZ_AT(ucProcessCPUUsage), A, N, "process CPU usage", "%"},
        {KEZ_AT(ucCPUFreq), A, N, "CPU frequency", "x100MHz"},
        {KEZ_AT(ucCPUBrandInfo), A, N, "CPU brand", ""},
        {KEZ_AT(ulAudioConnectTime), A, N, "audio connected after", "ms"},
        {KEZ_AT(ulAudioChannelDetailInfo), A, N, "audio channel details", ""},
        Share(KEZ_AT(ulAudioPacketLossRateSend), A, kAudioSendLossSeries, 0),
        Share(KEZ_AT(ulAudioJitterSend), A, kAudioSendJitterSeries, 0),
        Share(KEZ_AT(ulAudioTimeDelay), A, kAudioSendDelaySeries, 0),
        {KEZ_AT(ucFECStatus), A, N, "audio error correction on", "%"},
        {KEZ_AT(ucAudioBRAvg), A, N, "mean audio bit rate", "kbps"},
        {KEZ_AT(ucFiller1A), A, F, "", ""},
        {KEZ_AT(ulAudioByteRateAvgSend), A, N, "audio bytes sent per second", "B/s"},
        {KEZ_AT(ulAudioByteRateAvgRecv), A, N, "audio bytes received per second", "B/s"},
        {KEZ_AT(ulAudioSendPktsDetail), A, U, "", ""},
        {KEZ_AT(ulAudioRecvPktsDetail), A, U, "", ""},
        {KEZ_AT(ulAudioReserved1), A, U, "", ""},
        {KEZ_AT(ulAudioReserved2), A, U, "", ""},
        {KEZ_AT(ulAudioPacketsRecv), A, N, "audio packets received", ""},
        {KEZ_AT(ulAudioPacketsSend), A, N, "audio packets sent", ""},
        {KEZ_AT(ulAudioBytesRecv), A, N, "audio bytes received", "B"},
        {KEZ_AT(ulAudioBytesSend), A, N, "audio bytes sent", "B"},
        Share(KEZ_AT(ulCPUUsageDetail), V, kCpuUsageSeries, 0),
        {KEZ_AT(ulDisplayType), V, N, "display type", ""},
        {KEZ_AT(ucFiller49), V, F, "", ""},
        {KEZ_AT(ulWidth), V, N, "video width", ""},
        {KEZ_AT(ulHeight), V, N, "video height", ""},
        {KEZ_AT(ulOpVideoOkTime), V, N, "far video up after", "ms"},
        {KEZ_AT(ulOwnVideoOkTime), V, N, "own video up after", "ms"},
        {KEZ_AT(MediaErrorCode), V, H, "first media error code", ""},
        {KEZ_AT(AudioErr), V, Kind::AudioErrorBits, "audio error bits", ""},
        {KEZ_AT(VideoErr), V, Kind::VideoErrorBits, "video error bits", ""},
        Share(KEZ_AT(ulIFramePktsTotalDetail), V, kIFramePacketsSeries, 0),
        {KEZ_AT(ulOpPktOkTime), V, N, "first video packet after", "ms"},
        Share(KEZ_AT(ulVideoSendLevelDetail), V, kSendLevelSeries, 0),
        Share(KEZ_AT(ulVideoSendLevelSamples), V, kRecvLossSeries, 1, "video receive loss, classes 5-8"),
        Share(KEZ_AT(ulVideoSendFrameRateDetail), V, kSendFrameRateSeries, 0),
        {KEZ_AT(ulVideoSendFrameRateSamples), V, Kind::FrameRateLanes, "video send frame-rate lanes", ""},
        Share(KEZ_AT(ulInsideVideoSendBRDetail), V, kInsideSendBitRateSeries, 0),
        {KEZ_AT(ulInsideVideoSendBRSamples), V, N, "inside send bit-rate samples, or longest gap", ""},
        Share(KEZ_AT(ulActualVideoSendBRDetail), V, kActualSendBitRateSeries, 0),
        {KEZ_AT(ulActualVideoSendBRSamples), V, Kind::BitRateLanes, "actual send bit-rate lanes and mean CPU usage",
         ""},
        Share(KEZ_AT(ulVideoRecvFrameRateDetail), V, kRecvFrameRateSeries, 0),
        Share(KEZ_AT(ulVideoRecvFrameRateSamples), V, kFrameIntervalSeries, 0),
        Share(KEZ_AT(ulInsideVideoRecvBRDetail), V, kInsideRecvBitRateSeries, 0),
        Share(KEZ_AT(ulInsideVideoRecvBRSamples), V, kLossLevelSeries, 0),
        Share(KEZ_AT(ulActualVideoRecvBRDetail), V, kActualRecvBitRateSeries, 0),
        {KEZ_AT(ulActualVideoRecvBRSamples), V, H, "actual receive bit-rate samples", ""},
        {KEZ_AT(ucResendUsage), V, N, "resend requests granted", "%"},
        {KEZ_AT(ucToFarCapabilityBW), V, N, "to far end (from long frame intervals)", "x10Kbps"},
        {KEZ_AT(ucFromFarCapabilityBW), V, N, "from far end (mean receive frame rate)", "x10Kbps"},
        {KEZ_AT(ucFillerAB), V, F, "", ""},
        Share(KEZ_AT(ulVideoPktLossRateRecvDetail), V, kRecvLossSeries, 0, "video receive loss, classes 1-4"),
        Share(KEZ_AT(ulVideoPktLossRateSendDetail), V, kSendLossSeries, 0),
        Share(KEZ_AT(ulVideoJitterRecvDetail), V, kRecvJitterSeries, 0),
        Share(KEZ_AT(ulVideoJitterSendDetail), V, kSendJitterSeries, 0),
        Share(KEZ_AT(ulVideoTimeDelay), V, kVideoDelaySeries, 0),
        {KEZ_AT(ucVideoPktLossRateRecvAvg), V, N, "mean video receive loss", "%"},
        {KEZ_AT(ucVideoPktLossRateSendAvg), V, N, "mean video send loss", "%"},
        {KEZ_AT(ucVoiceTimeRate), V, N, "voice time", "%"},
        {KEZ_AT(ucFillerC3), V, F, "", ""},
        {KEZ_AT(ulVideoPacketsRecv), V, N, "video packets received", ""},
        {KEZ_AT(ulVideoPacketsSend), V, N, "video packets sent", ""},
        {KEZ_AT(ulVideoBytesRecv), V, N, "video bytes received", "B"},
        {KEZ_AT(ulVideoBytesSend), V, N, "video bytes sent", "B"},
        Histogram(KEZ_AT(ulInsideVideoSendBRHist), kInsideSendBitRateHist),
        Histogram(KEZ_AT(ulInsideVideoRecvBRHist), kInsideRecvBitRateHist),
        Histogram(KEZ_AT(ulActualVideoSendBRHist), kActualSendBitRateHist),
        Histogram(KEZ_AT(ulActualVideoRecvBRHist), kActualRecvBitRateHist),
        {KEZ_AT(ulInsideVideoSendBRAvg), V, N, "mean inside video send bit rate", "kbps"},
        {KEZ_AT(ulInsideVideoRecvBRAvg), V, N, "mean inside video receive bit rate", "kbps"},
        {KEZ_AT(ulActualVideoSendBRAvg), V, N, "mean actual video send bit rate", "kbps"},
        {KEZ_AT(ulActualVideoRecvBRAvg), V, N, "mean actual video receive bit rate", "kbps"},
        Histogram(KEZ_AT(ulVideoSendFrameRateHist), kSendFrameRateHist),
        Histogram(KEZ_AT(ulVideoRecvFrameRateHist), kRecvFrameRateHist),
        Histogram(KEZ_AT(ulVideoPktLossRateSendHist), kSendLossHist),
        Histogram(KEZ_AT(ulVideoPktLossRateRecvHist), kRecvLossHist),
        Histogram(KEZ_AT(ulVideoJitterSendHist), kSendJitterHist),
        Histogram(KEZ_AT(ulVideoJitterRecvHist), kRecvJitterHist),
        {KEZ_AT(ucVideoExtraLevel), V, N, "video extra level", ""},
        {KEZ_AT(ucFiller15D), V, F, "", ""},
        Histogram(KEZ_AT(ulVideoFrameRateHist3), kFrameRate3Hist),
        {KEZ_AT(ulVideoExtra2), V, N, "video extra 2", ""},
        {KEZ_AT(ulVideoExtra3), V, N, "video extra 3", ""},
        {KEZ_AT(ulVideoExtra4), V, N, "video extra 4", ""},
        {KEZ_AT(ulVideoExtra5), V, N, "video extra 5", ""},
        {KEZ_AT(ulVideoReserved), V, U, "", ""},
    };
}

#undef KEZ_AT

}  // namespace

// Only for rows made by Share: series is null in all others and is not checked here. A series
// lists its names straight through its words, so k = 2 of word 1 is entry 4 * 1 + 2 = 6, the
// seventh class.
const char* ClassName(const FieldInfo& f, unsigned k) { return f.series->classNames[4 * f.seriesWord + k]; }

// For a share word or histogram this is the symbol that Share or Histogram also stored in unit;
// the other rows give the unit written in their own row.
const char* SeriesUnitText(const FieldInfo& f) {
    if (f.series) return f.series->unit.symbol;
    if (f.histogram) return f.histogram->list->unit.symbol;
    return f.unit;
}

// The local static is built once, even when several threads make the first call together. The
// vector is const and never grows, so the row addresses that decoded fields hold in info stay
// valid as long as the table does.
const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = BuildFields();
    return fields;
}

}  // namespace kez::report
