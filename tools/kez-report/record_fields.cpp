#include "record_fields.h"

#include <type_traits>

#include <report/histogram_bounds.h>
#include <report/report_records.h>

namespace kezreport {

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
static_assert(sizeof(R) == kRecordSize, "one record is 384 bytes");

template <typename T>
constexpr std::size_t ElementSize() { return sizeof(std::remove_all_extents_t<T>); }
template <typename T>
constexpr std::size_t ElementCount() { return sizeof(T) / sizeof(std::remove_all_extents_t<T>); }

#define KEZ_AT(m) #m, offsetof(R, m), ElementSize<decltype(R::m)>(), ElementCount<decltype(R::m)>()
#define KEZ_BOUNDS(list) list, sizeof(list) / sizeof(list[0]), #list

// Class names of the share words. Where the dump prints a legend beside a word, the legend is
// taken as it stands; the others follow the classes the intake counts into.
const char kLossLegend[] = "[0-3][3-10][10-20][>20]";
const char kBitRateLegend[] = "[0-100][100-200][200-300][>300]";
const char kFrameRateLegend[] = "[0-5][6-10][11-15][>15]";
const char kJitterLegend[] = "[0-30][31-50][51-100][>100]";
const char kDelayLegend[] = "[0-150][151-400][401-600][>600]";

std::vector<FieldInfo> BuildFields() {
    const Group C = Group::Common, A = Group::Audio, V = Group::Video;
    const Kind N = Kind::Number, H = Kind::Hex, S = Kind::ShareWord, W = Kind::HistogramWords,
               F = Kind::Filler, U = Kind::Unused;
    return {
        {KEZ_AT(ucHardwareAbility), C, N, "hardware ability", "", "", nullptr, 0, ""},
        {KEZ_AT(ucProcessCPUUsage), A, N, "process CPU usage", "%", "", nullptr, 0, ""},
        {KEZ_AT(ucCPUFreq), A, N, "CPU frequency", "x100MHz", "", nullptr, 0, ""},
        {KEZ_AT(ucCPUBrandInfo), A, N, "CPU brand", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioConnectTime), A, N, "audio connected after", "ms", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioChannelDetailInfo), A, N, "audio channel details", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioPacketLossRateSend), A, S, "audio send loss", "", "[0-3][4-10][11-30][>30]", nullptr, 0, ""},
        {KEZ_AT(ulAudioJitterSend), A, S, "audio send jitter", "", kJitterLegend, nullptr, 0, ""},
        {KEZ_AT(ulAudioTimeDelay), A, S, "audio send delay", "", kDelayLegend, nullptr, 0, ""},
        {KEZ_AT(ucFECStatus), A, N, "audio error correction on", "%", "", nullptr, 0, ""},
        {KEZ_AT(ucAudioBRAvg), A, N, "audio bit rate, mean / 1000", "", "", nullptr, 0, ""},
        {KEZ_AT(ucFiller1A), A, F, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioByteRateAvgSend), A, N, "audio bytes sent per second", "B/s", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioByteRateAvgRecv), A, N, "audio bytes received per second", "B/s", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioSendPktsDetail), A, U, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioRecvPktsDetail), A, U, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioReserved1), A, U, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioReserved2), A, U, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioPacketsRecv), A, N, "audio packets received", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioPacketsSend), A, N, "audio packets sent", "", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioBytesRecv), A, N, "audio bytes received", "B", "", nullptr, 0, ""},
        {KEZ_AT(ulAudioBytesSend), A, N, "audio bytes sent", "B", "", nullptr, 0, ""},
        {KEZ_AT(ulCPUUsageDetail), V, S, "CPU usage", "", "[0-14][15-29][30-49][>=50]", nullptr, 0, ""},
        {KEZ_AT(ulDisplayType), V, N, "display type", "", "", nullptr, 0, ""},
        {KEZ_AT(ucFiller49), V, F, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulWidth), V, N, "video width", "", "", nullptr, 0, ""},
        {KEZ_AT(ulHeight), V, N, "video height", "", "", nullptr, 0, ""},
        {KEZ_AT(ulOpVideoOkTime), V, N, "far video up after", "ms", "", nullptr, 0, ""},
        {KEZ_AT(ulOwnVideoOkTime), V, N, "own video up", "", "", nullptr, 0, ""},
        {KEZ_AT(MediaErrorCode), V, H, "first media error code", "", "", nullptr, 0, ""},
        {KEZ_AT(AudioErr), V, Kind::AudioErrorBits, "audio error bits", "", "", nullptr, 0, ""},
        {KEZ_AT(VideoErr), V, Kind::VideoErrorBits, "video error bits", "", "", nullptr, 0, ""},
        {KEZ_AT(ulIFramePktsTotalDetail), V, S, "packets per I-frame", "", "[0-3][3-4][5-6][>=7]", nullptr, 0, ""},
        {KEZ_AT(ulOpPktOkTime), V, N, "first video packet after", "ms", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoSendLevelDetail), V, S, "video send level", "", "[0-2][3][4-5][>=6]", nullptr, 0, ""},
        {KEZ_AT(ulVideoSendLevelSamples), V, S, "video receive loss, classes 5-8", "", "[31-40][41-55][56-70][>70]", nullptr, 0, ""},
        {KEZ_AT(ulVideoSendFrameRateDetail), V, S, "video send frame rate", "", kFrameRateLegend, nullptr, 0, ""},
        {KEZ_AT(ulVideoSendFrameRateSamples), V, Kind::FrameRateLanes, "video send frame-rate lanes", "", "", nullptr, 0, ""},
        {KEZ_AT(ulInsideVideoSendBRDetail), V, S, "inside video send bit rate", "", kBitRateLegend, nullptr, 0, ""},
        {KEZ_AT(ulInsideVideoSendBRSamples), V, N, "inside send bit-rate samples, or longest gap", "", "", nullptr, 0, ""},
        {KEZ_AT(ulActualVideoSendBRDetail), V, S, "actual video send bit rate", "", kBitRateLegend, nullptr, 0, ""},
        {KEZ_AT(ulActualVideoSendBRSamples), V, Kind::BitRateLanes, "actual send bit-rate lanes and mean CPU usage", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoRecvFrameRateDetail), V, S, "video receive frame rate", "", kFrameRateLegend, nullptr, 0, ""},
        {KEZ_AT(ulVideoRecvFrameRateSamples), V, S, "video frame intervals", "", "[<300ms][300-799ms][800-1499ms][>=1500ms]", nullptr, 0, ""},
        {KEZ_AT(ulInsideVideoRecvBRDetail), V, S, "inside video receive bit rate", "", kBitRateLegend, nullptr, 0, ""},
        {KEZ_AT(ulInsideVideoRecvBRSamples), V, S, "video loss level", "", "[0-3][4-10][11-20][>20]", nullptr, 0, ""},
        {KEZ_AT(ulActualVideoRecvBRDetail), V, S, "actual video receive bit rate", "", kBitRateLegend, nullptr, 0, ""},
        {KEZ_AT(ulActualVideoRecvBRSamples), V, H, "actual receive bit-rate samples", "", "", nullptr, 0, ""},
        {KEZ_AT(ucResendUsage), V, N, "resend requests granted", "%", "", nullptr, 0, ""},
        {KEZ_AT(ucToFarCapabilityBW), V, N, "to far end (from long frame intervals)", "x10Kbps", "", nullptr, 0, ""},
        {KEZ_AT(ucFromFarCapabilityBW), V, N, "from far end (mean receive frame rate)", "x10Kbps", "", nullptr, 0, ""},
        {KEZ_AT(ucFillerAB), V, F, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoPktLossRateRecvDetail), V, S, "video receive loss", "", kLossLegend, nullptr, 0, ""},
        {KEZ_AT(ulVideoPktLossRateSendDetail), V, S, "video send loss", "", kLossLegend, nullptr, 0, ""},
        {KEZ_AT(ulVideoJitterRecvDetail), V, S, "video receive jitter", "", kJitterLegend, nullptr, 0, ""},
        {KEZ_AT(ulVideoJitterSendDetail), V, S, "video send jitter", "", kJitterLegend, nullptr, 0, ""},
        {KEZ_AT(ulVideoTimeDelay), V, S, "video delay", "", kDelayLegend, nullptr, 0, ""},
        {KEZ_AT(ucVideoPktLossRateRecvAvg), V, N, "mean video receive loss", "%", "", nullptr, 0, ""},
        {KEZ_AT(ucVideoPktLossRateSendAvg), V, N, "mean video send loss", "%", "", nullptr, 0, ""},
        {KEZ_AT(ucVoiceTimeRate), V, N, "voice time", "%", "", nullptr, 0, ""},
        {KEZ_AT(ucFillerC3), V, F, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoPacketsRecv), V, N, "video packets received", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoPacketsSend), V, N, "video packets sent", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoBytesRecv), V, N, "video bytes received", "B", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoBytesSend), V, N, "video bytes sent", "B", "", nullptr, 0, ""},
        {KEZ_AT(ulInsideVideoSendBRHist), V, W, "inside video send bit rate", "", "", KEZ_BOUNDS(BitRateBounds)},
        {KEZ_AT(ulInsideVideoRecvBRHist), V, W, "inside video receive bit rate", "", "", KEZ_BOUNDS(BitRateBounds)},
        {KEZ_AT(ulActualVideoSendBRHist), V, W, "actual video send bit rate", "", "", KEZ_BOUNDS(BitRateBounds)},
        {KEZ_AT(ulActualVideoRecvBRHist), V, W, "actual video receive bit rate", "", "", KEZ_BOUNDS(BitRateBounds)},
        {KEZ_AT(ulInsideVideoSendBRAvg), V, N, "mean inside video send bit rate", "", "", nullptr, 0, ""},
        {KEZ_AT(ulInsideVideoRecvBRAvg), V, N, "mean inside video receive bit rate", "", "", nullptr, 0, ""},
        {KEZ_AT(ulActualVideoSendBRAvg), V, N, "mean actual video send bit rate", "", "", nullptr, 0, ""},
        {KEZ_AT(ulActualVideoRecvBRAvg), V, N, "mean actual video receive bit rate", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoSendFrameRateHist), V, W, "video send frame rate", "", "", KEZ_BOUNDS(FrameRateBounds)},
        {KEZ_AT(ulVideoRecvFrameRateHist), V, W, "video receive frame rate", "", "", KEZ_BOUNDS(FrameRateBounds)},
        {KEZ_AT(ulVideoPktLossRateSendHist), V, W, "video send loss", "", "", KEZ_BOUNDS(LossBounds)},
        {KEZ_AT(ulVideoPktLossRateRecvHist), V, W, "video receive loss", "", "", KEZ_BOUNDS(LossBounds)},
        {KEZ_AT(ulVideoJitterSendHist), V, W, "video send jitter", "", "", KEZ_BOUNDS(JitterBounds)},
        {KEZ_AT(ulVideoJitterRecvHist), V, W, "video receive jitter", "", "", KEZ_BOUNDS(JitterBounds)},
        {KEZ_AT(ucVideoExtraLevel), V, N, "video extra level", "", "", nullptr, 0, ""},
        {KEZ_AT(ucFiller15D), V, F, "", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoFrameRateHist3), V, W, "video frame rate 3", "", "", KEZ_BOUNDS(FrameRateBounds)},
        {KEZ_AT(ulVideoExtra2), V, N, "video extra 2", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoExtra3), V, N, "video extra 3", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoExtra4), V, N, "video extra 4", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoExtra5), V, N, "video extra 5", "", "", nullptr, 0, ""},
        {KEZ_AT(ulVideoReserved), V, U, "", "", "", nullptr, 0, ""},
    };
}

#undef KEZ_AT
#undef KEZ_BOUNDS

}  // namespace

const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = BuildFields();
    return fields;
}

}  // namespace kezreport
