// What each member of a gross report record is and how to read it: one row per member, in
// record order, with offsets and widths taken from the library's own record type.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_FIELDS_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kez_api.h"
#include "report/class_series.h"

namespace kez::report {

constexpr std::size_t kRecordSize = 384;

// The dump's groups; the members after ulVideoBytesSend, which the dump leaves out, are video
// members too.
enum class Group { Common, Audio, Video };
const char* GroupName(Group g);   // "common", "audio", "video"
const char* GroupTitle(Group g);  // "Common", "Audio", "Video"

enum class Kind {
    Number,          // a plain count, time or value
    Hex,             // a code best read in hexadecimal
    ShareWord,       // four one-byte class shares in percent, first class in bits 31-24
    HistogramWords,  // bucket shares at scale 255, four buckets to a word
    AudioErrorBits,
    VideoErrorBits,
    FrameRateLanes,  // bits 31-30, 29-28 and 27-0, as the dump splits them
    BitRateLanes,    // bits 31-16, 15-8 and a CPU-usage percentage in 7-0
    Filler,          // always 0 in records the library writes
    Unused,          // a member no operation writes; 0 in records the library writes
};

struct FieldInfo {
    const char* name;
    std::size_t offset;
    std::size_t elementSize;  // 1 or 4 bytes
    std::size_t count;        // 1, or the number of words of a histogram field
    Group group;
    Kind kind;
    const char* title;                           // what the member tells, in a few words
    const char* unit;                            // of the value: "ms", "%", "kbps", ... or ""
    const ClassSeries* series = nullptr;         // ShareWord: its row of the series table
    unsigned seriesWord = 0;                     // which of the row's words: classes 1-4 or 5-8
    const HistogramSeries* histogram = nullptr;  // HistogramWords: its row
};

// The name of class k (0 to 3) of a share word, and the unit its classes are in.
const char* ClassName(const FieldInfo& f, unsigned k);
// "fps" for the frame rates, whose samples are tenths of one.
const char* SeriesUnitText(const FieldInfo& f);

// Every member of the record, fillers included, in record order.
const std::vector<FieldInfo>& RecordFields();

}  // namespace kez::report

#endif
