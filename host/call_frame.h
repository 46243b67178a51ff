// Public: the frame of one call in a call report file, shared by the writer
// and the readers. A frame is a 16-byte header (magic, format version, header size, frame
// length, CRC-32C of the body) and a body (the 384-byte record, start, duration, the texts
// and the tags), all little-endian. A reader can tell a frame from damage by its CRC and
// resynchronise on the magic.
#ifndef KEZTRACE2_HOST_CALL_FRAME_H
#define KEZTRACE2_HOST_CALL_FRAME_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kez::host {

// What a call is, besides its record.
struct CallInfo {
    std::string callId;      // unique per call
    int64_t startUtcMs = 0;  // milliseconds since 1970-01-01 UTC
    uint32_t durationMs = 0;
    std::string clientVersion;
    std::string platform;
    std::string region;
    std::string network;                                    // "wifi", "cellular", "wired", ...
    std::vector<std::pair<std::string, std::string>> tags;  // a few free key=value pairs
};

constexpr std::size_t kCallRecordSize = 384;
// Byte 1 of a record is a CPU usage percentage, at most 100 in records the library writes,
// so a bare record file never starts with these bytes.
constexpr unsigned char kCallFrameMagic[4] = {'K', 0xD9, 'C', 'F'};
constexpr uint16_t kCallFrameVersion = 1;
constexpr std::size_t kCallFrameHeaderSize = 16;
// Texts of at most 255 bytes, at most 16 tags: a frame stays far below this.
constexpr std::size_t kCallFrameMaxSize = 16384;
constexpr std::size_t kCallTextMax = 255;
constexpr std::size_t kCallTagsMax = 16;

uint32_t Crc32c(const unsigned char* data, std::size_t size, uint32_t crc = 0);

// The frame of one call appended to out; false (error set) when a text or the tags are over
// their limits, or a tag key is empty or holds '=' or a control character.
bool EncodeCallFrame(const unsigned char (&record)[kCallRecordSize], const CallInfo& info, std::string& out,
                     std::string& error);

enum class FrameStatus {
    Whole,     // a good frame of `size` bytes
    NeedMore,  // a frame may start here but the bytes end first (`size`: the bytes it needs, or 0)
    Damaged,   // no good frame starts here
};

// Looks at the bytes at data; a Whole frame fills record and info.
FrameStatus DecodeCallFrame(const unsigned char* data, std::size_t available, std::size_t& size,
                            unsigned char (&record)[kCallRecordSize], CallInfo& info);

inline bool StartsWithCallMagic(const unsigned char* data, std::size_t available) {
    return available >= 4 && data[0] == kCallFrameMagic[0] && data[1] == kCallFrameMagic[1] &&
           data[2] == kCallFrameMagic[2] && data[3] == kCallFrameMagic[3];
}

}  // namespace kez::host

#endif
