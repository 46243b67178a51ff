/*
 * Turns a call's record and its CallInfo into one self-checking run of bytes, and back. Encoding
 * appends the body behind a blank header, then fills the header in once the length and CRC are
 * known; decoding checks the header, then the CRC, and only then reads the fields. The Put helpers
 * and PutText must stay mirror images of the Get helpers and Body, or frames already written
 * become unreadable.
 */
#include "call_frame.h"

#include <cstring>

namespace kez::host {

namespace {

struct CrcTable {
    // t[0][i] is the CRC step for byte i; t[s][i] is that step followed by s zero bytes, which
    // lets Crc32c fold in eight bytes per round.
    uint32_t t[8][256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        // Needs t[0] complete: the low byte of an earlier entry may index any part of it.
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const CrcTable& Table() {
    static const CrcTable table;
    return table;
}

void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
uint32_t Get16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const unsigned char* p) { return Get16(p) | Get16(p + 2) << 16; }

bool PutText(std::string& out, const std::string& s, const char* what, std::string& error) {
    if (s.size() > kCallTextMax) {
        error = std::string(what) + " is longer than " + std::to_string(kCallTextMax) + " bytes";
        return false;
    }
    // One length byte is enough because kCallTextMax is 255; "wifi" becomes the byte 4 and four
    // letters.
    out += char(s.size());
    out += s;
    return true;
}

// A cursor over a frame's body that refuses to read past its end.
struct Body {
    const unsigned char* p;
    const unsigned char* end;
    bool Text(std::string& s) {
        // The first test makes the length byte itself readable; the second compares it with the
        // bytes left after it.
        if (p >= end || std::size_t(end - p - 1) < *p) return false;
        s.assign(reinterpret_cast<const char*>(p + 1), *p);
        p += 1 + *p;
        return true;
    }
};

bool GoodKey(const std::string& k) {
    if (k.empty()) return false;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 keys, are not taken for control
    // characters.
    for (unsigned char c : k)
        if (c < 0x20 || c == 0x7F || c == '=') return false;
    return true;
}

}  // namespace

// The inversion on entry undoes the one on return, so passing one call's result as crc continues
// the checksum over the next piece. 20 bytes take two rounds of eight and four single steps.
uint32_t Crc32c(const unsigned char* data, std::size_t size, uint32_t crc) {
    const CrcTable& tb = Table();
    crc = ~crc;
    while (size >= 8) {
        uint32_t lo = crc ^ Get32(data), hi = Get32(data + 4);
        // The earliest byte uses t[7] because seven more bytes follow it in the round; the last
        // uses t[0].
        crc = tb.t[7][lo & 0xFF] ^ tb.t[6][(lo >> 8) & 0xFF] ^ tb.t[5][(lo >> 16) & 0xFF] ^ tb.t[4][lo >> 24] ^
              tb.t[3][hi & 0xFF] ^ tb.t[2][(hi >> 8) & 0xFF] ^ tb.t[1][(hi >> 16) & 0xFF] ^ tb.t[0][hi >> 24];
        data += 8;
        size -= 8;
    }
    while (size--) crc = (crc >> 8) ^ tb.t[0][(crc ^ *data++) & 0xFF];
    return ~crc;
}

bool EncodeCallFrame(const unsigned char (&record)[kCallRecordSize], const CallInfo& info, std::string& out,
                     std::string& error) {
    if (info.tags.size() > kCallTagsMax) {
        error = "more than " + std::to_string(kCallTagsMax) + " tags";
        return false;
    }
    for (const auto& tag : info.tags)
        if (!GoodKey(tag.first)) {
            error = "tag key \"" + tag.first + "\" is empty or holds '=' or a control character";
            return false;
        }
    // out may already hold other data, so lengths count from here and a failure cuts back to here.
    const std::size_t start = out.size();
    out.append(kCallFrameHeaderSize, '\0');
    out.append(reinterpret_cast<const char*>(record), kCallRecordSize);
    const uint64_t startMs = uint64_t(info.startUtcMs);
    Put32(out, uint32_t(startMs));
    Put32(out, uint32_t(startMs >> 32));
    Put32(out, info.durationMs);
    bool ok = PutText(out, info.callId, "the call id", error) &&
              PutText(out, info.clientVersion, "the client version", error) &&
              PutText(out, info.platform, "the platform", error) && PutText(out, info.region, "the region", error) &&
              PutText(out, info.network, "the network", error);
    out += char(info.tags.size());
    // Once ok is false nothing more is encoded, so error keeps the first failure.
    for (const auto& tag : info.tags)
        ok = ok && PutText(out, tag.first, "a tag key", error) && PutText(out, tag.second, "a tag value", error);
    if (!ok) {
        out.resize(start);
        return false;
    }
    const std::size_t size = out.size() - start;
    std::string header(reinterpret_cast<const char*>(kCallFrameMagic), 4);
    Put16(header, kCallFrameVersion);
    Put16(header, kCallFrameHeaderSize);
    Put32(header, uint32_t(size));
    const auto* body = reinterpret_cast<const unsigned char*>(out.data() + start + kCallFrameHeaderSize);
    Put32(header, Crc32c(body, size - kCallFrameHeaderSize));
    // The header built above is exactly 16 bytes (4 + 2 + 2 + 4 + 4), so the body does not move.
    out.replace(start, kCallFrameHeaderSize, header);
    return true;
}

FrameStatus DecodeCallFrame(const unsigned char* data, std::size_t available, std::size_t& size,
                            unsigned char (&record)[kCallRecordSize], CallInfo& info) {
    size = 0;
    if (available < 4) {
        // A prefix of the magic may still become a frame.
        for (std::size_t i = 0; i < available; ++i)
            if (data[i] != kCallFrameMagic[i]) return FrameStatus::Damaged;
        return FrameStatus::NeedMore;
    }
    if (!StartsWithCallMagic(data, available)) return FrameStatus::Damaged;
    if (available < kCallFrameHeaderSize) return FrameStatus::NeedMore;
    const uint32_t version = Get16(data + 4), headerSize = Get16(data + 6), length = Get32(data + 8);
    // The smallest body has five empty texts and no tags: 16 + 384 + 12 + 5 + 1 = 418 bytes.
    const std::size_t minimum = kCallFrameHeaderSize + kCallRecordSize + 12 + 5 + 1;
    if (version != kCallFrameVersion || headerSize != kCallFrameHeaderSize || length < minimum ||
        length > kCallFrameMaxSize)
        return FrameStatus::Damaged;
    if (available < length) {
        size = length;
        return FrameStatus::NeedMore;
    }
    const unsigned char* body = data + kCallFrameHeaderSize;
    // Checked before record or info is touched. A later Damaged return may leave both partly
    // filled, so use them only after Whole.
    if (Crc32c(body, length - kCallFrameHeaderSize) != Get32(data + 12)) return FrameStatus::Damaged;
    std::memcpy(record, body, kCallRecordSize);
    // Ends at this frame's length, not at the available bytes, so a text cannot run into the next
    // frame.
    Body b{body + kCallRecordSize + 12, data + length};
    info.startUtcMs =
        int64_t(uint64_t(Get32(body + kCallRecordSize)) | uint64_t(Get32(body + kCallRecordSize + 4)) << 32);
    info.durationMs = Get32(body + kCallRecordSize + 8);
    if (!b.Text(info.callId) || !b.Text(info.clientVersion) || !b.Text(info.platform) || !b.Text(info.region) ||
        !b.Text(info.network) || b.p >= b.end)
        return FrameStatus::Damaged;
    const unsigned tags = *b.p++;
    if (tags > kCallTagsMax) return FrameStatus::Damaged;
    info.tags.resize(tags);
    for (auto& tag : info.tags)
        if (!b.Text(tag.first) || !b.Text(tag.second) || !GoodKey(tag.first)) return FrameStatus::Damaged;
    // A good CRC over a body that does not end where its length says is a writer's fault.
    if (b.p != b.end) return FrameStatus::Damaged;
    size = length;
    return FrameStatus::Whole;
}

}  // namespace kez::host
