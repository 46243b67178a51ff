// What each member of a gross report record is and how to read it: one row per member, in
// record order, with offsets and widths taken from the library's own record type.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_FIELDS_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kez_api.h"

namespace kezreport {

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
    const char* title;        // what the member tells, in a few words
    const char* unit;         // the unit the dump shows, or ""
    const char* legend;       // ShareWord: the four class names, "[a][b][c][d]"
    const KEZULONG* bounds;   // HistogramWords: the inclusive upper bounds of the buckets
    std::size_t boundCount;
    const char* boundsName;   // HistogramWords: the bound list's name
};

// Every member of the record, fillers included, in record order.
const std::vector<FieldInfo>& RecordFields();

}  // namespace kezreport

#endif
