// The report's class series and histograms, one row each: the sample kind that feeds it, the
// accumulators it counts into, the class or bucket bounds with the name of every class, the
// unit of the samples, and the record words it is packed into. The intake and the final
// calculations select their row per sample kind at compile time; the tools and the tests read
// the same rows, so a bound or a label exists once.
#ifndef KEZTRACE2_REPORT_CLASS_SERIES_H
#define KEZTRACE2_REPORT_CLASS_SERIES_H

#include "kez_api.h"
#include "need_temp_data.h"
#include "report_records.h"
#include "report_solo_type.h"
#include "sample_histogram.h"

// The unit of a series' samples. perUnit raw steps make one unit: the frame rates come in
// tenths of a frame per second.
struct SeriesUnit {
    const char* symbol;  // "" for a plain count or level
    // Divide a raw sample or bound by this to get the displayed number; it is at least 1 in the
    // units below, so the division is defined.
    KEZULONG perUnit;
};

// The constants here are inline constexpr: every file that includes the header shares one object,
// so the address of a row or list is the same everywhere and can serve in compile-time selection.
inline constexpr SeriesUnit kUnitNone = {"", 1};
inline constexpr SeriesUnit kUnitPercent = {"%", 1};
inline constexpr SeriesUnit kUnitMs = {"ms", 1};
inline constexpr SeriesUnit kUnitKbps = {"kbps", 1};
// Raw 25 reads as 2.5 fps. Bounds stay in raw steps and only the labels are divided, so comparing
// a sample with a bound needs no conversion.
inline constexpr SeriesUnit kUnitTenthFps = {"fps", 10};

// Packing. A class series' word holds four class shares in percent (scale 100), the first
// class in bits 31-24. Histogram words hold bucket shares at scale 255, four buckets to a
// word, the lowest bucket of each group in bits 31-24.
inline constexpr KEZULONG kClassShareScale = 100;
// Both scales fit a byte: a class holding every sample gives 100, a bucket holding every sample
// gives 255. Class shares of 10, 20, 30 and 40 percent pack to 0x0A141E28. A reader must know
// which kind of word it has, as the word itself does not tell.
inline constexpr KEZULONG kBucketShareScale = 255;

// ---- Histograms ----

// Inclusive upper bounds of the buckets. Each list starts with 0, so that the first bucket
// takes 0 alone, and ends with the largest value, so that no sample falls outside.
inline constexpr KEZULONG BitRateBounds[16] = {0,   40,  60,  80,  100,  150,  200,  250,
                                               300, 400, 500, 800, 1200, 2000, 4000, 0xFFFFFFFFu};
// In tenths of a frame per second: a sample of 20 still falls in the second bucket, 21 falls in
// the third, whose bound 30 stands for 3 fps.
inline constexpr KEZULONG FrameRateBounds[12] = {0, 20, 30, 40, 50, 70, 100, 120, 150, 200, 250, 0xFFFFFFFFu};
// Percent values. The class bounds 3, 10 and 20 of the video loss series occur here too, so a
// class such as 4-10% is the sum of whole buckets: 4-5, 6-7 and 8-10.
inline constexpr KEZULONG LossBounds[8] = {0, 3, 5, 7, 10, 15, 20, 0xFFFFFFFFu};
// Milliseconds. The jitter class bound 30 is not among these: a sample of 25 and one of 40 share
// the 21-50 bucket but belong to different classes, so the jitter classes cannot be rebuilt from
// the buckets.
inline constexpr KEZULONG JitterBounds[8] = {0, 10, 20, 50, 100, 150, 250, 0xFFFFFFFFu};

// Name i describes the values from bounds[i-1] + 1 to bounds[i]: index 4 lies between the bounds
// 80 and 100 and reads 81-100 kbps. Nothing checks this pairing, so a changed bound needs its own
// name and the next one changed as well. A missing name would compile and leave a null pointer at
// the end.
inline constexpr const char* kBitRateBucketNames[16] = {
    "0 kbps",        "1-40 kbps",      "41-60 kbps",     "61-80 kbps",        "81-100 kbps",  "101-150 kbps",
    "151-200 kbps",  "201-250 kbps",   "251-300 kbps",   "301-400 kbps",      "401-500 kbps", "501-800 kbps",
    "801-1200 kbps", "1201-2000 kbps", "2001-4000 kbps", "at least 4001 kbps"};
// The labels are the raw bounds divided by 10, and a bucket starts one tenth above the previous
// bound: raw 71 to 100 reads 7.1-10 fps.
inline constexpr const char* kFrameRateBucketNames[12] = {
    "0 fps",      "0.1-2 fps",   "2.1-3 fps",   "3.1-4 fps",   "4.1-5 fps",   "5.1-7 fps",
    "7.1-10 fps", "10.1-12 fps", "12.1-15 fps", "15.1-20 fps", "20.1-25 fps", "at least 25.1 fps"};
// The last name starts at 21 because the last finite bound is 20; values above 100 would land
// there too.
inline constexpr const char* kLossBucketNames[8] = {"0%",    "1-3%",   "4-5%",   "6-7%",
                                                    "8-10%", "11-15%", "16-20%", "at least 21%"};
// The last finite bound is 250, so the open bucket starts at 251 ms.
inline constexpr const char* kJitterBucketNames[8] = {"0 ms",      "1-10 ms",    "11-20 ms",   "21-50 ms",
                                                      "51-100 ms", "101-150 ms", "151-250 ms", "at least 251 ms"};

// One set of buckets shared by several histogram rows, which hold a pointer to it; changing a list
// therefore changes every histogram that uses it.
struct BoundList {
    const char* name;
    // Written by hand, because the arrays below become plain pointers here and lose their length.
    // It must equal the length of both. The lists have 16, 12 and 8 entries, multiples of four, so
    // that they fill whole record words.
    KEZULONG count;
    // Must ascend, as a sample belongs to the first bucket whose bound is not below it.
    const KEZULONG* bounds;
    const char* const* bucketNames;
    SeriesUnit unit;
};

// The four bit rate histograms share this list, so their buckets can be compared one by one.
inline constexpr BoundList kBitRateList = {"BitRateBounds", 16, BitRateBounds, kBitRateBucketNames, kUnitKbps};
// Three histograms use this list: send, receive and frame rate 3. The unit carries the factor 10
// that the names already have applied.
inline constexpr BoundList kFrameRateList = {"FrameRateBounds", 12, FrameRateBounds, kFrameRateBucketNames,
                                             kUnitTenthFps};
inline constexpr BoundList kLossList = {"LossBounds", 8, LossBounds, kLossBucketNames, kUnitPercent};
inline constexpr BoundList kJitterList = {"JitterBounds", 8, JitterBounds, kJitterBucketNames, kUnitMs};

// A row holds no samples. It ties a sample kind to places inside the working data and the report
// record through member pointers and an offset, so it works with whichever instances of the two
// structures the caller has.
struct HistogramSeries {
    const char* title;
    _ReportSoloType kind;
    const BoundList* list;
    // Applied to an instance, as in data.*row.histogram; it is not an address and cannot be
    // dereferenced alone.
    SampleHistogram _NeedTempDataStruct::*histogram;
    const char* wordsName;                     // the record member of its words
    // In bytes from the start of the record, not in words; add it to a byte pointer before
    // converting to KEZULONG*.
    KEZULONG wordsOffset;                      // its offset in the record
    // In words: a list of 16 buckets fills 4, one of 12 fills 3, one of 8 fills 2.
    KEZULONG wordCount;                        // four buckets to a word
    // Set in the four bit rate rows and null in the others, so test it before use; averageName is
    // null in the same rows.
    KEZULONG _NewGrossReportStruct::*average;  // where its mean goes, or none
    const char* averageName;
};

// Short form for a pointer to a histogram member of the working data. The helper macros are
// undefined again after the rows, so they do not leak into files that include this header.
#define KEZ_HIST(m) &_NeedTempDataStruct::m
// Supplies three initializers in field order: wordsName, wordsOffset and wordCount. An offset is
// used because a pointer to an array member has the array's length in its type, so arrays of
// different lengths would not fit one field. The count comes from the record's array and the
// bucket count from the list, so the two must be kept in step.
#define KEZ_WORDS(m) \
#m, (KEZULONG)offsetof(_NewGrossReportStruct, m), (KEZULONG)(sizeof(_NewGrossReportStruct::m) / sizeof(KEZULONG))
// Supplies the last two initializers, average and averageName, from one token, so the name cannot
// drift from the member.
#define KEZ_AVERAGE(m) &_NewGrossReportStruct::m, #m

// Values are matched to the fields by position: title, kind, list, histogram, then three from
// KEZ_WORDS and two from KEZ_AVERAGE. A class series row further down uses the same sample kind
// and histogram, so one sample is described both by class and by bucket.
inline constexpr HistogramSeries kInsideSendBitRateHist = {
    "inside video send bit rate",       RST_InsideVideoSendBitRate,         &kBitRateList,
    KEZ_HIST(oV_InsideSendBitRateHist), KEZ_WORDS(ulInsideVideoSendBRHist), KEZ_AVERAGE(ulInsideVideoSendBRAvg)};
// The receive counterpart, with the same list but its own accumulator, words and mean.
inline constexpr HistogramSeries kInsideRecvBitRateHist = {
    "inside video receive bit rate",    RST_InsideVideoRecvBitRate,         &kBitRateList,
    KEZ_HIST(oV_InsideRecvBitRateHist), KEZ_WORDS(ulInsideVideoRecvBRHist), KEZ_AVERAGE(ulInsideVideoRecvBRAvg)};
// The actual rates have their own sample kind and words, separate from the inside rates, so the
// two are never mixed in one histogram.
inline constexpr HistogramSeries kActualSendBitRateHist = {
    "actual video send bit rate",       RST_ActualVideoSendBitRate,         &kBitRateList,
    KEZ_HIST(oV_ActualSendBitRateHist), KEZ_WORDS(ulActualVideoSendBRHist), KEZ_AVERAGE(ulActualVideoSendBRAvg)};
inline constexpr HistogramSeries kActualRecvBitRateHist = {
    "actual video receive bit rate",    RST_ActualVideoRecvBitRate,         &kBitRateList,
    KEZ_HIST(oV_ActualRecvBitRateHist), KEZ_WORDS(ulActualVideoRecvBRHist), KEZ_AVERAGE(ulActualVideoRecvBRAvg)};
// The two nulls take the place of KEZ_AVERAGE: the record gets the distribution of this series,
// but the row names no field for its mean.
inline constexpr HistogramSeries kSendFrameRateHist = {"video send frame rate",
                                                       RST_VideoSendFPS,
                                                       &kFrameRateList,
                                                       KEZ_HIST(oV_SendFPSHist),
                                                       KEZ_WORDS(ulVideoSendFrameRateHist),
                                                       nullptr,
                                                       nullptr};
// No mean field here either, though the class series of the same kind names a running sum,
// ulV_RecvFPSTotal.
inline constexpr HistogramSeries kRecvFrameRateHist = {
    "video receive frame rate",          RST_VideoRecvFPS, &kFrameRateList, KEZ_HIST(oV_RecvFPSHist),
    KEZ_WORDS(ulVideoRecvFrameRateHist), nullptr,          nullptr};
// Eight buckets in two words. Everything above 20% shares the last bucket, the same limit at which
// the last class of the send loss series begins.
inline constexpr HistogramSeries kSendLossHist = {"video send loss",
                                                  RST_VideoSendLoss,
                                                  &kLossList,
                                                  KEZ_HIST(oV_SendLossHist),
                                                  KEZ_WORDS(ulVideoPktLossRateSendHist),
                                                  nullptr,
                                                  nullptr};
// The last bucket takes everything above 20%, which the class series of this kind splits into five
// classes from 21-30% to 71% and more. High loss is therefore resolved better by the classes, low
// loss better by the buckets.
inline constexpr HistogramSeries kRecvLossHist = {"video receive loss",
                                                  RST_VideoRecvLoss,
                                                  &kLossList,
                                                  KEZ_HIST(oV_RecvLossHist),
                                                  KEZ_WORDS(ulVideoPktLossRateRecvHist),
                                                  nullptr,
                                                  nullptr};
// A sample of 0 ms has a bucket to itself here, while the class series counts it in the class of
// at most 30 ms.
inline constexpr HistogramSeries kSendJitterHist = {"video send jitter",
                                                    RST_VideoSendJitter,
                                                    &kJitterList,
                                                    KEZ_HIST(oV_SendJitterHist),
                                                    KEZ_WORDS(ulVideoJitterSendHist),
                                                    nullptr,
                                                    nullptr};
// Shares the list of the send jitter, so bucket i means the same range in both directions.
inline constexpr HistogramSeries kRecvJitterHist = {"video receive jitter",
                                                    RST_VideoRecvJitter,
                                                    &kJitterList,
                                                    KEZ_HIST(oV_RecvJitterHist),
                                                    KEZ_WORDS(ulVideoJitterRecvHist),
                                                    nullptr,
                                                    nullptr};
// The one histogram whose sample kind has no class series row; its samples are reported by buckets
// alone.
inline constexpr HistogramSeries kFrameRate3Hist = {"video frame rate 3",
                                                    RST_VideoFrameRate3,
                                                    &kFrameRateList,
                                                    KEZ_HIST(oV_FrameRateHist3),
                                                    KEZ_WORDS(ulVideoFrameRateHist3),
                                                    nullptr,
                                                    nullptr};

#undef KEZ_HIST
#undef KEZ_WORDS
#undef KEZ_AVERAGE

// In the order of the histogram members.
inline constexpr const HistogramSeries* kHistogramSeries[11] = {
    &kInsideSendBitRateHist, &kInsideRecvBitRateHist, &kActualSendBitRateHist, &kActualRecvBitRateHist,
    &kSendFrameRateHist,     &kRecvFrameRateHist,     &kSendLossHist,          &kRecvLossHist,
    &kSendJitterHist,        &kRecvJitterHist,        &kFrameRate3Hist};

// ---- Class series ----

enum SeriesRule {
    // With the bounds 3, 10 and 30, a sample of 3 is in the first class, 4 in the second and 31 in
    // the fourth.
    kCountedByBounds,    // the first class whose inclusive upper bound holds the sample, else the last
    // Code that handles a row generically must check the rule first: counting such a sample
    // against the bounds would treat a stamp as an interval.
    kCountedByInterval,  // the gap-stamp interval rule of the intake; bounds tell the classes only
};

// A row describes the way of one sample kind from intake to report: the rule picks a class, its
// counter is raised, and at the end each counter's share goes into a byte of the record words.
// Sum, histogram and snapshot are optional extras and null where a series has none.
struct ClassSeries {
    const char* title;
    _ReportSoloType kind;
    SeriesRule rule;
    // Decides how much of the arrays below is valid: classCount - 1 bounds and classCount names
    // and counters.
    KEZULONG classCount;  // 4, or 8 in two words
    // A row with four classes sets three bounds and the language fills the other four with 0, so a
    // search must stop at classCount - 1. Running on to bounds[3] would compare with 0, which
    // breaks the ascending order.
    KEZULONG bounds[7];   // inclusive upper bounds of all classes but the last
    // In class order; entries past classCount are null and must not be printed.
    const char* classNames[8];
    SeriesUnit unit;
    // One word for every four classes, so 1 or 2; with 1, the second entries of words and
    // wordNames are null.
    KEZULONG wordCount;
    KEZULONG _NewGrossReportStruct::*words[2];  // classes 1-4, then 5-8
    const char* wordNames[2];
    // Raw member counts, not shares. A null here means that the row offers no divisor, so test it
    // before dividing; a series without samples also leaves the divisor at 0 if it starts there.
    KEZULONG _NeedTempDataStruct::*samples;  // the divisor of the shares; none for intervals
    // Counter i belongs to classNames[i], and its share goes to words[i / 4]: the sixth class,
    // index 5, lies in the second word at bits 23-16.
    KEZULONG _NeedTempDataStruct::*counters[8];
    // Total of the raw samples, from which a mean follows as sum / samples, still in raw steps.
    // Set for CPU usage, receive frame rate and both video loss series.
    KEZULONG _NeedTempDataStruct::*sum;               // or none
    // The same member that the histogram row of this kind points to; both rows must name the same
    // one, or the samples would be counted where the histogram row does not look.
    SampleHistogram _NeedTempDataStruct::*histogram;  // fed by the same kind, or none
    // No row sets both this and videoSnapshot, and several set neither, so each needs its own null
    // test.
    KEZULONG _tag_KEZAudioQuality_::*audioSnapshot;   // takes the latest sample, or none
    KEZULONG _tag_KEZVideoQuality_::*videoSnapshot;
};

// Short form for a member of the working data. The member may be a counter or a histogram; the
// type of the field it initializes rejects the wrong one.
#define KEZ_T(m) &_NeedTempDataStruct::m
// Supplies three initializers for a series with a single word: wordCount, words and wordNames. The
// name is made from the same token as the member pointer, so the two agree.
#define KEZ_WORD1(m) \
    1, {&_NewGrossReportStruct::m, nullptr}, { #m, nullptr }
// Pastes the class numbers onto a common prefix: ulV_SendLoss gives ulV_SendLossNum1 to
// ulV_SendLossNum4. The four nulls fill the places of classes 5-8.
#define KEZ_CLASSES4(p) \
    { KEZ_T(p##Num1), KEZ_T(p##Num2), KEZ_T(p##Num3), KEZ_T(p##Num4), nullptr, nullptr, nullptr, nullptr }
// Supplies samples and counters together: ulV_SendLoss also gives ulV_SendLossSamples. The members
// must follow this naming pattern, or the row does not compile.
#define KEZ_SERIES4(p) KEZ_T(p##Samples), KEZ_CLASSES4(p)

// After the macros come sum, histogram, audio snapshot and video snapshot. Only their position
// tells the nulls apart, so a new field or a moved value shifts the meaning of those behind it.
// Audio loss reaches its last class at 31%, video send loss already at 21%.
inline constexpr ClassSeries kAudioSendLossSeries = {"audio send loss",
                                                     RST_AudioSendLoss,
                                                     kCountedByBounds,
                                                     4,
                                                     {3, 10, 30},
                                                     {"at most 3%", "4-10%", "11-30%", "at least 31%"},
                                                     kUnitPercent,
                                                     KEZ_WORD1(ulAudioPacketLossRateSend),
                                                     KEZ_SERIES4(ulA_SendLoss),
                                                     nullptr,
                                                     nullptr,
                                                     &_tag_KEZAudioQuality_::ulSendLoss,
                                                     nullptr};
// The same bounds as the two video jitter series, so equal shares mean equal jitter for audio and
// video.
inline constexpr ClassSeries kAudioSendJitterSeries = {"audio send jitter",
                                                       RST_AudioSendJitter,
                                                       kCountedByBounds,
                                                       4,
                                                       {30, 50, 100},
                                                       {"at most 30 ms", "31-50 ms", "51-100 ms", "at least 101 ms"},
                                                       kUnitMs,
                                                       KEZ_WORD1(ulAudioJitterSend),
                                                       KEZ_SERIES4(ulA_SendJitter),
                                                       nullptr,
                                                       nullptr,
                                                       &_tag_KEZAudioQuality_::ulSendJitter,
                                                       nullptr};
// The word ulAudioTimeDelay takes four packed shares, not a time: read it byte by byte, as a plain
// number it means nothing.
inline constexpr ClassSeries kAudioSendDelaySeries = {"audio send delay",
                                                      RST_AudioSendDelay,
                                                      kCountedByBounds,
                                                      4,
                                                      {150, 400, 600},
                                                      {"at most 150 ms", "151-400 ms", "401-600 ms", "at least 601 ms"},
                                                      kUnitMs,
                                                      KEZ_WORD1(ulAudioTimeDelay),
                                                      KEZ_SERIES4(ulA_SendDelay),
                                                      nullptr,
                                                      nullptr,
                                                      &_tag_KEZAudioQuality_::ulSendDelay,
                                                      nullptr};
// The CPU classes end below 15, 30 and 50: as inclusive bounds 14, 29 and 49.
inline constexpr ClassSeries kCpuUsageSeries = {"CPU usage",
                                                RST_CPUUsage,
                                                kCountedByBounds,
                                                4,
                                                {14, 29, 49},
                                                {"at most 14%", "15-29%", "30-49%", "at least 50%"},
                                                kUnitPercent,
                                                KEZ_WORD1(ulCPUUsageDetail),
                                                KEZ_SERIES4(ulV_CPUUsage),
                                                KEZ_T(ulV_CPUUsageTotal),
                                                nullptr,
                                                nullptr,
                                                nullptr};
// A plain count, so the classes are whole numbers: 3 and 4 packets share the second class, and 7
// opens the last.
inline constexpr ClassSeries kIFramePacketsSeries = {"packets per I-frame",
                                                     RST_IFramePktsTotal,
                                                     kCountedByBounds,
                                                     4,
                                                     {2, 4, 6},
                                                     {"at most 2", "3-4", "5-6", "at least 7"},
                                                     kUnitNone,
                                                     KEZ_WORD1(ulIFramePktsTotalDetail),
                                                     KEZ_SERIES4(ulV_IFramePktsTotal),
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr};
// The bounds 2 and 3 are neighbours, so the second class holds the level 3 alone. A level of 0 or
// 1 counts in the first class together with 2.
inline constexpr ClassSeries kSendLevelSeries = {"video send level",
                                                 RST_VideoSendLevel,
                                                 kCountedByBounds,
                                                 4,
                                                 {2, 3, 5},
                                                 {"at most 2", "3", "4-5", "at least 6"},
                                                 kUnitNone,
                                                 KEZ_WORD1(ulVideoSendLevelDetail),
                                                 KEZ_SERIES4(ulV_SendLevel),
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 &_tag_KEZVideoQuality_::ulSendLevel};
// Bounds in tenths: a raw sample of 125 is 12.5 fps and goes to the third class, 10.1-15 fps, and
// to the histogram bucket 12.1-15 fps.
inline constexpr ClassSeries kSendFrameRateSeries = {
    "video send frame rate",
    RST_VideoSendFPS,
    kCountedByBounds,
    4,
    {50, 100, 150},
    {"at most 5 fps", "5.1-10 fps", "10.1-15 fps", "at least 15.1 fps"},
    kUnitTenthFps,
    KEZ_WORD1(ulVideoSendFrameRateDetail),
    KEZ_SERIES4(ulV_SendFPS),
    nullptr,
    KEZ_T(oV_SendFPSHist),
    nullptr,
    &_tag_KEZVideoQuality_::ulSendFPS};
// The class bounds 100, 200 and 300 are also bucket bounds, so each class covers whole buckets: a
// sample of 150 is in the class 101-200 kbps and the bucket 101-150 kbps.
inline constexpr ClassSeries kInsideSendBitRateSeries = {
    "inside video send bit rate",
    RST_InsideVideoSendBitRate,
    kCountedByBounds,
    4,
    {100, 200, 300},
    {"at most 100 kbps", "101-200 kbps", "201-300 kbps", "at least 301 kbps"},
    kUnitKbps,
    KEZ_WORD1(ulInsideVideoSendBRDetail),
    KEZ_SERIES4(ulV_InsideSendBitRate),
    nullptr,
    KEZ_T(oV_InsideSendBitRateHist),
    nullptr,
    &_tag_KEZVideoQuality_::ulInsideSendBitRate};
// Same classes as the inside send rate, which makes the two shares comparable, but no snapshot
// member takes the latest value.
inline constexpr ClassSeries kActualSendBitRateSeries = {
    "actual video send bit rate",
    RST_ActualVideoSendBitRate,
    kCountedByBounds,
    4,
    {100, 200, 300},
    {"at most 100 kbps", "101-200 kbps", "201-300 kbps", "at least 301 kbps"},
    kUnitKbps,
    KEZ_WORD1(ulActualVideoSendBRDetail),
    KEZ_SERIES4(ulV_ActualSendBitRate),
    nullptr,
    KEZ_T(oV_ActualSendBitRateHist),
    nullptr,
    nullptr};
// The sum is kept in tenths as well: samples of 100 and 200 give a mean of 150, which is 15 fps
// only after dividing by perUnit.
inline constexpr ClassSeries kRecvFrameRateSeries = {
    "video receive frame rate",
    RST_VideoRecvFPS,
    kCountedByBounds,
    4,
    {50, 100, 150},
    {"at most 5 fps", "5.1-10 fps", "10.1-15 fps", "at least 15.1 fps"},
    kUnitTenthFps,
    KEZ_WORD1(ulVideoRecvFrameRateDetail),
    KEZ_SERIES4(ulV_RecvFPS),
    KEZ_T(ulV_RecvFPSTotal),
    KEZ_T(oV_RecvFPSHist),
    nullptr,
    &_tag_KEZVideoQuality_::ulRecvFPS};
// Stamp differences in ms; a step backwards counts in the first class.
inline constexpr ClassSeries kFrameIntervalSeries = {"video frame intervals",
                                                     RST_VideoGapStamp,
                                                     kCountedByInterval,
                                                     4,
                                                     {299, 799, 1499},
                                                     {"under 300 ms", "300-799 ms", "800-1499 ms", "at least 1500 ms"},
                                                     kUnitMs,
                                                     KEZ_WORD1(ulVideoRecvFrameRateSamples),
                                                     nullptr,
                                                     KEZ_CLASSES4(ulV_Gap),
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr};
// Both the class counters and the histogram take this kind; the mean belongs to the histogram row,
// so the sum here is null.
inline constexpr ClassSeries kInsideRecvBitRateSeries = {
    "inside video receive bit rate",
    RST_InsideVideoRecvBitRate,
    kCountedByBounds,
    4,
    {100, 200, 300},
    {"at most 100 kbps", "101-200 kbps", "201-300 kbps", "at least 301 kbps"},
    kUnitKbps,
    KEZ_WORD1(ulInsideVideoRecvBRDetail),
    KEZ_SERIES4(ulV_InsideRecvBitRate),
    nullptr,
    KEZ_T(oV_InsideRecvBitRateHist),
    nullptr,
    &_tag_KEZVideoQuality_::ulInsideRecvBitRate};
// The shares go into the word that the record names ulInsideVideoRecvBRSamples. It holds loss
// level classes, not a bit rate sample count, so the row and not the member name tells how to read
// it. The level has no unit, and its bounds match those of the video send loss.
inline constexpr ClassSeries kLossLevelSeries = {"video loss level",
                                                 RST_VideoLossLevel,
                                                 kCountedByBounds,
                                                 4,
                                                 {3, 10, 20},
                                                 {"at most 3", "4-10", "11-20", "at least 21"},
                                                 kUnitNone,
                                                 KEZ_WORD1(ulInsideVideoRecvBRSamples),
                                                 KEZ_SERIES4(ulV_LossLevel),
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr};
// Like the actual send rate, it feeds classes and a histogram but has no snapshot member.
inline constexpr ClassSeries kActualRecvBitRateSeries = {
    "actual video receive bit rate",
    RST_ActualVideoRecvBitRate,
    kCountedByBounds,
    4,
    {100, 200, 300},
    {"at most 100 kbps", "101-200 kbps", "201-300 kbps", "at least 301 kbps"},
    kUnitKbps,
    KEZ_WORD1(ulActualVideoRecvBRDetail),
    KEZ_SERIES4(ulV_ActualRecvBitRate),
    nullptr,
    KEZ_T(oV_ActualRecvBitRateHist),
    nullptr,
    nullptr};
// Eight classes in two words: 1-4 in the Detail word, 5-8 in the word the record names
// ulVideoSendLevelSamples.
inline constexpr ClassSeries kRecvLossSeries = {
    "video receive loss",
    RST_VideoRecvLoss,
    kCountedByBounds,
    8,
    {3, 10, 20, 30, 40, 55, 70},
    {"at most 3%", "4-10%", "11-20%", "21-30%", "31-40%", "41-55%", "56-70%", "at least 71%"},
    kUnitPercent,
    2,
    {&_NewGrossReportStruct::ulVideoPktLossRateRecvDetail, &_NewGrossReportStruct::ulVideoSendLevelSamples},
    {"ulVideoPktLossRateRecvDetail", "ulVideoSendLevelSamples"},
    KEZ_T(ulV_RecvLossSamples),
    {KEZ_T(ulV_RecvLossNum1), KEZ_T(ulV_RecvLossNum2), KEZ_T(ulV_RecvLossNum3), KEZ_T(ulV_RecvLossNum4),
     KEZ_T(ulV_RecvLossNum5), KEZ_T(ulV_RecvLossNum6), KEZ_T(ulV_RecvLossNum7), KEZ_T(ulV_RecvLossNum8)},
    KEZ_T(ulV_RecvLossTotal),
    KEZ_T(oV_RecvLossHist),
    nullptr,
    &_tag_KEZVideoQuality_::ulRecvLoss};
// The bounds are the first three of the receive loss series. That series goes on splitting above
// 20%, so its classes 4 to 8 together correspond to the fourth class here.
inline constexpr ClassSeries kSendLossSeries = {"video send loss",
                                                RST_VideoSendLoss,
                                                kCountedByBounds,
                                                4,
                                                {3, 10, 20},
                                                {"at most 3%", "4-10%", "11-20%", "at least 21%"},
                                                kUnitPercent,
                                                KEZ_WORD1(ulVideoPktLossRateSendDetail),
                                                KEZ_SERIES4(ulV_SendLoss),
                                                KEZ_T(ulV_SendLossTotal),
                                                KEZ_T(oV_SendLossHist),
                                                nullptr,
                                                &_tag_KEZVideoQuality_::ulSendLoss};
// A sample of 30 ms is in the first class and 31 ms in the second, yet both fall in the histogram
// bucket 21-50 ms.
inline constexpr ClassSeries kRecvJitterSeries = {"video receive jitter",
                                                  RST_VideoRecvJitter,
                                                  kCountedByBounds,
                                                  4,
                                                  {30, 50, 100},
                                                  {"at most 30 ms", "31-50 ms", "51-100 ms", "at least 101 ms"},
                                                  kUnitMs,
                                                  KEZ_WORD1(ulVideoJitterRecvDetail),
                                                  KEZ_SERIES4(ulV_RecvJitter),
                                                  nullptr,
                                                  KEZ_T(oV_RecvJitterHist),
                                                  nullptr,
                                                  nullptr};
// Own counters and word for the send direction; the bounds equal those of the receive direction,
// so the shares can be set side by side.
inline constexpr ClassSeries kSendJitterSeries = {"video send jitter",
                                                  RST_VideoSendJitter,
                                                  kCountedByBounds,
                                                  4,
                                                  {30, 50, 100},
                                                  {"at most 30 ms", "31-50 ms", "51-100 ms", "at least 101 ms"},
                                                  kUnitMs,
                                                  KEZ_WORD1(ulVideoJitterSendDetail),
                                                  KEZ_SERIES4(ulV_SendJitter),
                                                  nullptr,
                                                  KEZ_T(oV_SendJitterHist),
                                                  nullptr,
                                                  nullptr};
// The same classes as the audio send delay: 400 ms still counts in the second class, 401 ms in the
// third. ulVideoTimeDelay likewise takes packed shares, while the latest single delay goes to the
// snapshot member ulTimeDelay.
inline constexpr ClassSeries kVideoDelaySeries = {"video delay",
                                                  RST_VideoTimeDelay,
                                                  kCountedByBounds,
                                                  4,
                                                  {150, 400, 600},
                                                  {"at most 150 ms", "151-400 ms", "401-600 ms", "at least 601 ms"},
                                                  kUnitMs,
                                                  KEZ_WORD1(ulVideoTimeDelay),
                                                  KEZ_SERIES4(ulV_TimeDelay),
                                                  nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  &_tag_KEZVideoQuality_::ulTimeDelay};

#undef KEZ_T
#undef KEZ_WORD1
#undef KEZ_CLASSES4
#undef KEZ_SERIES4

// In the order of their first words in the record.
inline constexpr const ClassSeries* kClassSeries[19] = {
    &kAudioSendLossSeries,     &kAudioSendJitterSeries,   &kAudioSendDelaySeries, &kCpuUsageSeries,
    &kIFramePacketsSeries,     &kSendLevelSeries,         &kSendFrameRateSeries,  &kInsideSendBitRateSeries,
    &kActualSendBitRateSeries, &kRecvFrameRateSeries,     &kFrameIntervalSeries,  &kInsideRecvBitRateSeries,
    &kLossLevelSeries,         &kActualRecvBitRateSeries, &kRecvLossSeries,       &kSendLossSeries,
    &kRecvJitterSeries,        &kSendJitterSeries,        &kVideoDelaySeries};

#endif
