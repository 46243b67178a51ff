// A minute of a video call fed sample by sample, checked against a model that recomputes
// every member of the gross report from the list of samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "report/report.h"
#include "report_test_util.h"

namespace {

using report_test::Tick;

typedef std::vector<KEZULONG> Values;

// The class (0-based) of v in a list of upper bounds, the last class taking the rest.
size_t ClassOf(KEZULONG v, const Values& bounds, bool strict) {
    // Bounds must rise, as the first one that holds v wins. With {15, 30, 50} the value 15 gives
    // 0, or 1 when strict; anything past 50 gives 3, the size of the list.
    for (size_t i = 0; i < bounds.size(); ++i)
        if (strict ? v < bounds[i] : v <= bounds[i]) return i;
    return bounds.size();
}

std::vector<uint64_t> ClassCounts(const Values& samples, const Values& bounds, bool strict = false) {
    // One counter more than there are bounds, for the values past the last one.
    std::vector<uint64_t> counts(bounds.size() + 1, 0);
    for (KEZULONG v : samples) ++counts[ClassOf(v, bounds, strict)];
    return counts;
}

// Packs four classes, starting at first, into a word with the lowest class in the top byte, each
// as count * scale / n rounded down. Counts {1, 2, 1, 0} with n = 4 and scale 100 give 25, 50, 25
// and 0, so 0x19321900. n must not be 0; classes past the end of counts give 0.
KEZULONG Word(const std::vector<uint64_t>& counts, size_t first, uint64_t n, unsigned scale) {
    KEZULONG word = 0;
    for (size_t k = 0; k < 4; ++k) {
        uint64_t c = first + k < counts.size() ? counts[first + k] : 0;
        // A class holds at most n samples, so its share is at most the scale, 100 or 255 here, and
        // fits the byte.
        word = (word << 8) | (KEZULONG)((c * scale / n) & 0xFF);
    }
    return word;
}

// Suits kinds with three bounds, whose four classes fill one word. The samples must not be empty,
// as their number is the divisor.
KEZULONG PercentWord(const Values& samples, const Values& bounds, bool strict = false) {
    return Word(ClassCounts(samples, bounds, strict), 0, samples.size(), 100);
}

uint64_t Sum(const Values& v) {
    uint64_t s = 0;
    for (KEZULONG x : v) s += x;
    return s;
}

// Bucket shares at scale 255 and the mean, for a histogram with these bounds.
void HistWords(const Values& samples, const Values& bounds, KEZULONG* words, size_t n) {
    // No extra counter is needed: the histogram lists end in 0xFFFFFFFF, so ClassOf finds a bucket
    // for any value. A list without that end could index past the vector.
    std::vector<uint64_t> counts(bounds.size(), 0);
    for (KEZULONG v : samples) ++counts[ClassOf(v, bounds, false)];
    // Four buckets go into a word, so a list must hold 4 * n bounds to be shown whole. The check
    // for empty avoids a division by zero.
    for (size_t i = 0; i < n; ++i) words[i] = samples.empty() ? 0 : Word(counts, 4 * i, samples.size(), 255);
}

KEZULONG Mean(const Values& v) { return v.empty() ? 0 : (KEZULONG)(Sum(v) / v.size()); }

// Inclusive upper ends of the histogram buckets; the first bucket holds 0 alone. These 16 bounds
// fill four words, and the lists of 12 and 8 below fill three and two.
const Values kBitRate = {0, 40, 60, 80, 100, 150, 200, 250, 300, 400, 500, 800, 1200, 2000, 4000, 0xFFFFFFFF};
const Values kFrameRate = {0, 20, 30, 40, 50, 70, 100, 120, 150, 200, 250, 0xFFFFFFFF};
const Values kLoss = {0, 3, 5, 7, 10, 15, 20, 0xFFFFFFFF};
const Values kJitter = {0, 10, 20, 50, 100, 150, 250, 0xFFFFFFFF};

// Reports differences by offset in words of four bytes, so a one-byte member shows up inside its
// word. The record size must be divisible by 4. Using memcpy avoids alignment and aliasing
// trouble.
std::string RecordDiff(const _NewGrossReportStruct& expected, const _NewGrossReportStruct& actual) {
    std::ostringstream out;
    const unsigned char* e = reinterpret_cast<const unsigned char*>(&expected);
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&actual);
    for (size_t i = 0; i < sizeof(expected); i += 4) {
        KEZULONG we, wa;
        std::memcpy(&we, e + i, 4);
        std::memcpy(&wa, a + i, 4);
        if (we != wa) out << std::hex << "offset 0x" << i << ": expected 0x" << we << ", actual 0x" << wa << "\n";
    }
    return out.str();
}

TEST(SimulatedCallTest, MinuteOfAudioAndVideo) {
    // The seed is fixed, but the standard leaves the algorithm of uniform_int_distribution open,
    // so values may differ between libraries. The model works from the recorded samples, not from
    // stored results.
    std::mt19937 rng(20261222);
    auto pick = [&rng](KEZULONG lo, KEZULONG hi) { return std::uniform_int_distribution<KEZULONG>(lo, hi)(rng); };

    CKezReport report;
    _NeedTempDataStruct& t = report.m_oNeedTempData;
    std::map<int, Values> fed;  // every sample value, by kind
    // Records a value even if the report will ignore it, so the model must apply such rules
    // itself. A failed ASSERT leaves this lambda but not the test.
    auto feed = [&](_ReportSoloType kind, KEZULONG v) {
        fed[kind].push_back(v);
        ASSERT_EQ(report.WriteGrossReport(kind, v), 1);
    };
    KEZULONG rtpRecv = 0, rtpSend = 0, rtcpRecv = 0, rtcpSend = 0, audioBytesRecv = 0, audioBytesSend = 0;

    // Call set-up, with the milestones a chosen time after the call start.
    feed(RST_CallStart, 0);
    feed(RST_HardwareAbility, 3);
    feed(RST_ProcessCPUUsage, 12);
    feed(RST_CPUFreq, 28);
    feed(RST_CPUBrandInfo, 2);
    feed(RST_AudioChannelDetailInfo, 0x00010002);
    feed(RST_DisplayType, 0x102);
    feed(RST_VideoWidth, 640);
    feed(RST_VideoHeight, 480);
    feed(RST_OwnVideoOkTime, 850);
    feed(RST_MediaErrorCode, 0);
    feed(RST_MediaErrorCode, 17);  // ignored: the first code stays
    // Must follow RST_CallStart, which writes the current tick here. Going 1200 ms back makes the
    // two times taken next at least 1200.
    t.ulC_StartTime = Tick() - 1200;
    KEZULONG setupBefore = Tick();
    feed(RST_AudioConnect, 0);
    feed(RST_OpVideoOk, 0);
    KEZULONG setupAfter = Tick();
    const KEZULONG callStart = t.ulC_StartTime;

    // Must not be 0, which would mean a series not yet started.
    KEZULONG stamp = 100000;
    for (int second = 0; second < 60; ++second) {
        // Audio: 50 packets a second each way, 160 bytes each; RTCP every 5 seconds.
        for (int p = 0; p < 50; ++p) {
            // The KEZULONG casts choose another overload than feed uses. These packets do not
            // reach fed, so local counters follow them.
            ASSERT_EQ(report.WriteGrossReport((KEZULONG)21, (KEZULONG)1), 1);
            ASSERT_EQ(report.WriteGrossReport((KEZULONG)160, (KEZULONG)1), 1);
            feed(RST_AudioBytesRecv, 160);
            feed(RST_AudioBytesSend, 172);
            ++rtpRecv;
            ++rtpSend;
            audioBytesRecv += 160;
            audioBytesSend += 172;
        }
        // Runs 12 times, at seconds 0 to 55, and so adds 12 and 24 packets. The counts 1 and 2
        // differ, so mixed-up directions would show.
        if (second % 5 == 0) {
            report.WriteGrossReport((KEZULONG)11, (KEZULONG)1);
            report.WriteGrossReport((KEZULONG)96, (KEZULONG)2);
            rtcpRecv += 1;
            rtcpSend += 2;
        }
        feed(RST_AudioSendLoss, pick(0, 40));
        feed(RST_AudioSendJitter, pick(0, 150));
        feed(RST_AudioSendDelay, pick(50, 800));
        feed(RST_AudioFECState, pick(0, 1));
        feed(RST_AudioBitRate, pick(24000, 64000));

        // Video: 30 frames a second, a few packets each, and the per-second statistics.
        for (int f = 0; f < 30; ++f) {
            feed(RST_VideoPacketsRecv, pick(1, 4));
            feed(RST_VideoPacketsSend, pick(1, 4));
            feed(RST_VideoBytesRecv, pick(800, 1200));
            feed(RST_VideoBytesSend, pick(800, 1200));
            // Frames 9, 19 and 29 of each second bring gaps of 300 to 2500 ms, for the classes
            // above the first; the others stay under 100 ms and count as 0 units.
            stamp += f % 10 == 9 ? pick(300, 2500) : pick(20, 60);
            feed(RST_VideoGapStamp, stamp);
            feed(RST_VideoFrameRate3, pick(0, 300));
        }
        feed(RST_CPUUsage, pick(5, 90));
        feed(RST_IFramePktsTotal, pick(0, 9));
        feed(RST_VideoSendLevel, pick(0, 7));
        feed(RST_VideoSendFPS, pick(10, 300));
        feed(RST_InsideVideoSendBitRate, pick(30, 5000));
        feed(RST_ActualVideoSendBitRate, pick(30, 5000));
        feed(RST_VideoRecvFPS, pick(10, 300));
        feed(RST_InsideVideoRecvBitRate, pick(0, 2500));
        feed(RST_ActualVideoRecvBitRate, pick(0, 2500));
        feed(RST_VideoReSend, pick(0, 3) == 0 ? 1 : 0);
        feed(RST_ToFarCapabilityBW, pick(10, 90));
        feed(RST_FromFarCapabilityBW, pick(10, 90));
        feed(RST_VideoRecvLoss, pick(0, 80));
        feed(RST_VideoSendLoss, pick(0, 30));
        feed(RST_VideoRecvJitter, pick(0, 300));
        feed(RST_VideoSendJitter, pick(0, 300));
        feed(RST_VideoTimeDelay, pick(50, 900));
        feed(RST_VideoLossLevel, pick(0, 25));
        feed(RST_VoiceTimeRate, pick(40, 100));
        // 6 and 7 are above the accepted range and must leave the former level in place.
        feed(RST_VideoExtraLevel, pick(0, 7));
        feed(RST_VideoSendFrameRateSamples, pick(0, 0xFFFFFFFF));
        feed(RST_ActualVideoRecvBRSamples, pick(0, 5000));
        // Each lane is fed once, as lanes add up. The bits above the lane must be dropped, leaving
        // 0xAB and 0x2345.
        if (second == 10) feed(RST_ActualVideoSendBRMid, 0x1AB);
        if (second == 20) feed(RST_ActualVideoSendBRHigh, 0x12345);
        if (second == 30) {
            feed(RST_AudioErr, 0x04);
            feed(RST_VideoErr, 0x40);
            feed(RST_OpCapDisable, 0);
            feed(RST_VideoMaxGapTime, 1800);
        }
        // Each second overwrites the one before, so second 59 leaves 59, 118, 177 and 236.
        feed(RST_VideoExtra2, (KEZULONG)second);
        feed(RST_VideoExtra3, (KEZULONG)second * 2);
        feed(RST_VideoExtra4, (KEZULONG)second * 3);
        feed(RST_VideoExtra5, (KEZULONG)second * 4);
    }

    // The audio phase lasted a chosen minute.
    KEZULONG before = Tick();
    // Set just before the retrieval, so that the byte rates are divided by a known time: 60000 ms
    // plus the short wait until the tick is read.
    t.ulA_StartTime = before - 60000;
    _NewGrossReportStruct record;
    ASSERT_EQ(report.GetGrossReport(&record), 1);
    KEZULONG after = Tick();

    // The model.
    _NewGrossReportStruct e;
    // Clears any padding as well, since the closing memcmp takes all bytes of the record.
    std::memset(&e, 0, sizeof(e));
    auto last = [&](int kind) { return fed[kind].back(); };
    e.ucHardwareAbility = 3;
    e.ucProcessCPUUsage = 12;
    e.ucCPUFreq = 28;
    e.ucCPUBrandInfo = 2;
    e.ulAudioChannelDetailInfo = 0x00010002;
    e.ulDisplayType = 0x02;
    e.ulWidth = 640;
    e.ulHeight = 480;
    e.ulOwnVideoOkTime = 850;
    // A first code of 0 already counts as set, which is why 17 was refused.
    e.MediaErrorCode = 0;
    // The milestones: measured from the chosen call start, within the window of the calls.
    for (KEZULONG* measured : {&record.ulAudioConnectTime, &record.ulOpVideoOkTime}) {
        EXPECT_GE(*measured, setupBefore - callStart);
        EXPECT_LE(*measured, setupAfter - callStart);
    }
    // Checked by range above and then copied, because the exact ticks cannot be predicted.
    e.ulAudioConnectTime = record.ulAudioConnectTime;
    e.ulOpVideoOkTime = record.ulOpVideoOkTime;
    // The first video packet came in the loop, after the set-up, so its upper limit is the tick
    // taken after the retrieval.
    EXPECT_LE(record.ulOpPktOkTime, after - callStart);
    EXPECT_GE(record.ulOpPktOkTime, setupBefore - callStart);
    e.ulOpPktOkTime = record.ulOpPktOkTime;

    // Audio.
    const Values& aLoss = fed[RST_AudioSendLoss];
    e.ulAudioPacketLossRateSend = PercentWord(aLoss, {3, 10, 30});
    e.ulAudioJitterSend = PercentWord(fed[RST_AudioSendJitter], {30, 50, 100});
    e.ulAudioTimeDelay = PercentWord(fed[RST_AudioSendDelay], {150, 400, 600});
    // The states fed are 0 or 1, so this is the share of samples with the state on, in percent.
    e.ucFECStatus = (unsigned char)(Sum(fed[RST_AudioFECState]) * 100 / fed[RST_AudioFECState].size());
    e.ucAudioBRAvg = (unsigned char)(Sum(fed[RST_AudioBitRate]) / fed[RST_AudioBitRate].size() / 1000);
    // The elapsed time is 60000 ms plus the moment GetGrossReport took to read the tick.
    bool rateFound = false;
    // Both rates must fit the same elapsed time. At exactly 60000 ms they are 480000 * 1000 /
    // 60000 = 8000 and 516000 * 1000 / 60000 = 8600.
    for (KEZULONG elapsed = 60000; elapsed <= 60000 + (after - before) && !rateFound; ++elapsed) {
        rateFound = record.ulAudioByteRateAvgRecv == (KEZULONG)((uint64_t)audioBytesRecv * 1000 / elapsed) &&
                    record.ulAudioByteRateAvgSend == (KEZULONG)((uint64_t)audioBytesSend * 1000 / elapsed);
    }
    EXPECT_TRUE(rateFound) << record.ulAudioByteRateAvgRecv << " " << record.ulAudioByteRateAvgSend;
    EXPECT_EQ(audioBytesRecv, 480000u);
    e.ulAudioByteRateAvgRecv = record.ulAudioByteRateAvgRecv;
    e.ulAudioByteRateAvgSend = record.ulAudioByteRateAvgSend;
    // Both packet types count together: 3000 + 12 = 3012 received and 3000 + 24 = 3024 sent.
    e.ulAudioPacketsRecv = rtpRecv + rtcpRecv;
    e.ulAudioPacketsSend = rtpSend + rtcpSend;
    e.ulAudioBytesRecv = audioBytesRecv;
    e.ulAudioBytesSend = audioBytesSend;
    e.AudioErr = 0x04;
    e.VideoErr = 0x40;

    // Video.
    const Values& cpu = fed[RST_CPUUsage];
    e.ulCPUUsageDetail = PercentWord(cpu, {15, 30, 50}, true);
    KEZULONG cpuMean = std::min<KEZULONG>(Mean(cpu), 100);
    // Three values share the word: 0x2345 in the high half, 0xAB in the next byte and the CPU mean
    // in the low one. A mean of 47 gives 0x2345AB2F.
    e.ulActualVideoSendBRSamples = ((0xAB << 8) + (0x2345u << 16)) | cpuMean;
    e.ulIFramePktsTotalDetail = PercentWord(fed[RST_IFramePktsTotal], {2, 4, 6});
    e.ulVideoSendLevelDetail = PercentWord(fed[RST_VideoSendLevel], {2, 3, 5});
    e.ulVideoSendFrameRateDetail = PercentWord(fed[RST_VideoSendFPS], {50, 100, 150});
    e.ulVideoSendFrameRateSamples = last(RST_VideoSendFrameRateSamples);
    e.ulInsideVideoSendBRDetail = PercentWord(fed[RST_InsideVideoSendBitRate], {100, 200, 300});
    e.ulInsideVideoSendBRSamples = 1800;  // the maximum gap time replaces the count
    e.ulActualVideoSendBRDetail = PercentWord(fed[RST_ActualVideoSendBitRate], {100, 200, 300});
    e.ulVideoRecvFrameRateDetail = PercentWord(fed[RST_VideoRecvFPS], {50, 100, 150});
    e.ulInsideVideoRecvBRDetail = PercentWord(fed[RST_InsideVideoRecvBitRate], {100, 200, 300});
    // Despite its name, this member carries the loss level shares.
    e.ulInsideVideoRecvBRSamples = PercentWord(fed[RST_VideoLossLevel], {3, 10, 20});
    e.ulActualVideoRecvBRDetail = PercentWord(fed[RST_ActualVideoRecvBitRate], {100, 200, 300});
    e.ulActualVideoRecvBRSamples = last(RST_ActualVideoRecvBRSamples);
    const Values& resend = fed[RST_VideoReSend];
    e.ucResendUsage = (unsigned char)(std::count(resend.begin(), resend.end(), 1u) * 100 / resend.size());
    // Filled from the receive frame rate, not from the RST_FromFarCapabilityBW samples.
    e.ucFromFarCapabilityBW = (unsigned char)Mean(fed[RST_VideoRecvFPS]);

    const Values& recvLoss = fed[RST_VideoRecvLoss];
    // Eight classes take two words with the same divisor; the upper four go to
    // ulVideoSendLevelSamples.
    std::vector<uint64_t> lossClasses = ClassCounts(recvLoss, {3, 10, 20, 30, 40, 55, 70});
    e.ulVideoPktLossRateRecvDetail = Word(lossClasses, 0, recvLoss.size(), 100);
    e.ulVideoSendLevelSamples = Word(lossClasses, 4, recvLoss.size(), 100);
    e.ucVideoPktLossRateRecvAvg = (unsigned char)Mean(recvLoss);
    e.ulVideoPktLossRateSendDetail = PercentWord(fed[RST_VideoSendLoss], {3, 10, 20});
    e.ucVideoPktLossRateSendAvg = (unsigned char)Mean(fed[RST_VideoSendLoss]);
    e.ulVideoJitterRecvDetail = PercentWord(fed[RST_VideoRecvJitter], {30, 50, 100});
    e.ulVideoJitterSendDetail = PercentWord(fed[RST_VideoSendJitter], {30, 50, 100});
    e.ulVideoTimeDelay = PercentWord(fed[RST_VideoTimeDelay], {150, 400, 600});
    e.ucVoiceTimeRate = (unsigned char)last(RST_VoiceTimeRate);

    // Intervals between the gap stamps, in units of 100 ms.
    std::vector<uint64_t> gaps(4, 0);
    uint64_t longCount = 0, longSum = 0;
    const Values& stamps = fed[RST_VideoGapStamp];
    // Starts at 1, as the first stamp has no interval: 1800 stamps give 1799 intervals.
    for (size_t i = 1; i < stamps.size(); ++i) {
        int64_t d = ((int64_t)stamps[i] - (int64_t)stamps[i - 1]) / 100;
        ASSERT_GE(d, 0);
        if (d < 3) {
            ++gaps[0];
        } else if (d < 8) {
            ++gaps[1];
        } else {
            ++longCount;
            longSum += std::min<int64_t>(d, 500);
            ++gaps[d < 15 ? 2 : 3];
        }
    }
    // The mean long gap below divides by longCount.
    ASSERT_GT(longCount, 0u);
    e.ulVideoRecvFrameRateSamples = Word(gaps, 0, stamps.size() - 1, 100);
    // The mean long gap, halved: a mean of 17 is stored as 8. With gaps capped at 500 the result
    // is at most 250 and fits the byte.
    e.ucToFarCapabilityBW = (unsigned char)((longSum / longCount) >> 1);

    e.ulVideoPacketsRecv = (KEZULONG)Sum(fed[RST_VideoPacketsRecv]);
    e.ulVideoPacketsSend = (KEZULONG)Sum(fed[RST_VideoPacketsSend]);
    e.ulVideoBytesRecv = (KEZULONG)Sum(fed[RST_VideoBytesRecv]);
    e.ulVideoBytesSend = (KEZULONG)Sum(fed[RST_VideoBytesSend]);
    HistWords(fed[RST_InsideVideoSendBitRate], kBitRate, e.ulInsideVideoSendBRHist, 4);
    HistWords(fed[RST_InsideVideoRecvBitRate], kBitRate, e.ulInsideVideoRecvBRHist, 4);
    HistWords(fed[RST_ActualVideoSendBitRate], kBitRate, e.ulActualVideoSendBRHist, 4);
    HistWords(fed[RST_ActualVideoRecvBitRate], kBitRate, e.ulActualVideoRecvBRHist, 4);
    e.ulInsideVideoSendBRAvg = Mean(fed[RST_InsideVideoSendBitRate]);
    e.ulInsideVideoRecvBRAvg = Mean(fed[RST_InsideVideoRecvBitRate]);
    e.ulActualVideoSendBRAvg = Mean(fed[RST_ActualVideoSendBitRate]);
    e.ulActualVideoRecvBRAvg = Mean(fed[RST_ActualVideoRecvBitRate]);
    HistWords(fed[RST_VideoSendFPS], kFrameRate, e.ulVideoSendFrameRateHist, 3);
    HistWords(fed[RST_VideoRecvFPS], kFrameRate, e.ulVideoRecvFrameRateHist, 3);
    HistWords(fed[RST_VideoSendLoss], kLoss, e.ulVideoPktLossRateSendHist, 2);
    HistWords(recvLoss, kLoss, e.ulVideoPktLossRateRecvHist, 2);
    HistWords(fed[RST_VideoSendJitter], kJitter, e.ulVideoJitterSendHist, 2);
    HistWords(fed[RST_VideoRecvJitter], kJitter, e.ulVideoJitterRecvHist, 2);
    HistWords(fed[RST_VideoFrameRate3], kFrameRate, e.ulVideoFrameRateHist3, 3);
    KEZULONG extraLevel = 0;
    // Finds the last accepted level, which need not be the last one fed.
    for (KEZULONG v : fed[RST_VideoExtraLevel])
        if (v <= 5) extraLevel = v;
    e.ucVideoExtraLevel = (unsigned char)extraLevel;
    e.ulVideoExtra2 = 59;
    e.ulVideoExtra3 = 118;
    e.ulVideoExtra4 = 177;
    e.ulVideoExtra5 = 236;

    // RecordDiff gives the offsets for a readable failure before memcmp compares the whole record.
    EXPECT_EQ(RecordDiff(e, record), "");
    EXPECT_EQ(std::memcmp(&e, &record, sizeof(e)), 0);

    // The snapshots carry the latest values.
    _tag_KEZVideoQuality_ video;
    // Success is 0 here, whereas GetGrossReport returns 1.
    ASSERT_EQ(report.GetVideoQualityInfo(&video), 0u);
    EXPECT_EQ(video.ulRecvLoss, last(RST_VideoRecvLoss));
    EXPECT_EQ(video.ulSendFPS, last(RST_VideoSendFPS));
    EXPECT_EQ(video.ulExtraLevel, extraLevel);
    _tag_KEZAudioQuality_ audio;
    ASSERT_EQ(report.GetAudioQualityInfo(&audio), 0u);
    EXPECT_EQ(audio.ulBitRate, last(RST_AudioBitRate));
    EXPECT_EQ(audio.ulSendDelay, last(RST_AudioSendDelay));

    // A second retrieval: the video lanes stay, the No1st bit is gone.
    _NewGrossReportStruct again;
    report.GetGrossReport(&again);
    EXPECT_EQ(again.ulActualVideoSendBRSamples, record.ulActualVideoSendBRSamples);
    // The first retrieval cleared the error bits, while the shares repeat because no new samples
    // came in.
    EXPECT_EQ(again.VideoErr, 0u);
    EXPECT_EQ(again.ulVideoTimeDelay, record.ulVideoTimeDelay);
}

}  // namespace
