/*
 * Turns the 384 bytes of a record into one DecodedField per member by walking the RecordFields
 * table in order. DecodeRecordInto reads each member's raw values, then its kind picks the helper
 * that splits them into shares, buckets, error bits or parts. Fillers and unused members yield no
 * field, only a note when they are not zero; shares that add up to too much also end as notes, so
 * odd data never stops the decoding. DecodeRecord and DecodeRecords are wrappers that build new
 * records.
 */
#include "record_decoder.h"

#include <cstdio>
#include <cstring>

#include "report/report_codes.h"

namespace kezreport {

namespace {

// Records are little-endian whatever the reading machine is.
uint32_t ReadLittleEndian(const unsigned char* p, std::size_t size) {
    uint32_t v = 0;
    // Starts at the last byte, the most significant one: bytes 34 12 give 0x1234. A size above 4
    // would push the upper bytes out of v.
    for (std::size_t i = size; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

unsigned ByteOf(uint32_t word, unsigned k) { return (word >> (24 - 8 * k)) & 0xFFu; }  // k = 0: bits 31-24

template <std::size_t N>
void DecodeBits(DecodedField& f, const KezErrorBitName (&names)[N]) {
    // Named bits are listed whether set or not, so the list has the same length in each record.
    // With names for 0x1 and 0x2, the value 0x9 gives set, clear and otherBits 0x8.
    uint32_t v = f.raw[0], named = 0;
    for (const KezErrorBitName& b : names) {
        f.bits.push_back({b.pszName, uint32_t(b.ulMask), (v & b.ulMask) != 0});
        named |= b.ulMask;
    }
    f.otherBits = v & ~named;
}

void DecodeHistogram(DecodedField& f, std::vector<std::string>& notes) {
    const FieldInfo& info = *f.info;
    const BoundList& list = *info.histogram->list;
    unsigned sum = 0;
    // Four buckets to a word, the first in the top byte. The sum also takes in shares beyond the
    // last bucket.
    for (std::size_t b = 0; b < f.raw.size() * 4; ++b) {
        unsigned share = ByteOf(f.raw[b / 4], unsigned(b % 4));
        sum += share;
        if (b >= list.count) {
            if (share) notes.push_back(std::string(info.name) + ": a share beyond the last bucket");
            continue;
        }
        // A bucket starts one above the bound before it: bounds 0 and 40 give 0-0 and 1-40.
        uint32_t low = b == 0 ? 0 : list.bounds[b - 1] + 1;
        uint32_t high = list.bounds[b];
        // Adding 127 before dividing rounds to the nearest tenth: a share of 85 gives 85127 / 255
        // = 333, and 255 gives 1000.
        f.buckets.push_back({list.bucketNames[b], low, high, share, (share * 1000 + 127) / 255});
    }
    if (sum > 255)
        notes.push_back(std::string(info.name) + ": bucket shares add up to " + std::to_string(sum) +
                        "/255, more than the whole");
}

// The first class sits in the top byte: 0x461E0000 reads as 70, 30, 0 and 0 percent, which add up
// to 100 and leave no note.
void DecodeShares(DecodedField& f, std::vector<std::string>& notes) {
    unsigned sum = 0;
    for (unsigned k = 0; k < 4; ++k) {
        unsigned share = ByteOf(f.raw[0], k);
        sum += share;
        f.shares.push_back({ClassName(*f.info, k), share});
    }
    if (sum > 100)
        notes.push_back(std::string(f.info->name) + ": class shares add up to " + std::to_string(sum) +
                        "%, more than 100");
}

}  // namespace

std::string TenthsText(unsigned tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string HexText(uint32_t v, bool padded) {
    char buf[16];
    std::snprintf(buf, sizeof buf, padded ? "0x%08x" : "0x%x", static_cast<unsigned>(v));
    return buf;
}

// Skips the same kinds that DecodeRecordInto does not keep; the two tests must change together, or
// the index points at another member.
std::size_t DecodedFieldIndex(const char* name) {
    std::size_t i = 0;
    for (const FieldInfo& f : RecordFields()) {
        if (f.kind == Kind::Filler || f.kind == Kind::Unused) continue;
        if (std::strcmp(f.name, name) == 0) return i;
        ++i;
    }
    return std::size_t(-1);
}

void DecodeRecordInto(const unsigned char* bytes, std::size_t index, std::size_t offset, DecodedRecord& rec) {
    rec.index = index;
    rec.offset = offset;
    rec.notes.clear();
    // The fields keep their places and their vectors' room from one record to the next.
    // Fillers and unused members are only checked, in a field of their own.
    static thread_local DecodedField scratch;
    std::size_t n = 0;
    for (const FieldInfo& info : RecordFields()) {
        bool kept = info.kind != Kind::Filler && info.kind != Kind::Unused;
        // A new rec grows by one field at a time here; later records find the slots in place,
        // which is why each list is cleared below. The reference f is taken after emplace_back,
        // which may move the fields.
        if (kept && n == rec.fields.size()) rec.fields.emplace_back();
        DecodedField& f = kept ? rec.fields[n++] : scratch;
        f.info = &info;
        f.raw.clear();
        f.shares.clear();
        f.buckets.clear();
        f.bits.clear();
        f.parts.clear();
        f.otherBits = 0;
        // One raw value per array element: a filler gives one per byte, a histogram one per word.
        for (std::size_t i = 0; i < info.count; ++i)
            f.raw.push_back(ReadLittleEndian(bytes + info.offset + i * info.elementSize, info.elementSize));
        switch (info.kind) {
        case Kind::Filler:
            for (std::size_t i = 0; i < f.raw.size(); ++i)
                if (f.raw[i])
                    rec.notes.push_back("filler byte at " + HexText(uint32_t(info.offset + i), false) + " holds " +
                                        std::to_string(f.raw[i]) + "; the library always leaves it 0");
            break;
        case Kind::Unused:
            if (f.raw[0])
                rec.notes.push_back(std::string(info.name) + " holds " + std::to_string(f.raw[0]) +
                                    "; the library never writes it");
            break;
        case Kind::Number:
        case Kind::Hex: break;
        case Kind::ShareWord: DecodeShares(f, rec.notes); break;
        case Kind::HistogramWords: DecodeHistogram(f, rec.notes); break;
        case Kind::AudioErrorBits: DecodeBits(f, kKezAudioErrorBitNames); break;
        case Kind::VideoErrorBits: DecodeBits(f, kKezVideoErrorBitNames); break;
        case Kind::FrameRateLanes:
            // 0xD0000005 splits into 3, 1 and 5.
            f.parts = {{"bits31_30", f.raw[0] >> 30},
                       {"bits29_28", (f.raw[0] >> 28) & 3u},
                       {"bits27_0", f.raw[0] & 0x0FFFFFFFu}};
            break;
        case Kind::BitRateLanes:
            // 0x01F45A32 splits into high 500, mid 90 and 50 percent CPU.
            f.parts = {{"high", f.raw[0] >> 16}, {"mid", (f.raw[0] >> 8) & 0xFFu}, {"cpu_percent", f.raw[0] & 0xFFu}};
            break;
        }
    }
    rec.fields.resize(n);
}

DecodedRecord DecodeRecord(const unsigned char* bytes, std::size_t index, std::size_t offset) {
    DecodedRecord rec{index, offset, {}, {}};
    DecodeRecordInto(bytes, index, offset, rec);
    return rec;
}

bool CheckInputSize(std::size_t n, std::string& error) {
    if (n == 0) {
        error = "the input is empty; it must hold one or more records of " + std::to_string(kRecordSize) + " bytes";
        return false;
    }
    // 800 bytes, for example, are reported as 2 records and 32 bytes over.
    if (n % kRecordSize != 0) {
        std::size_t whole = n / kRecordSize;
        std::size_t over = n % kRecordSize;
        error = "the input has " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
                ", not a multiple of the record size " + std::to_string(kRecordSize) + " (" + std::to_string(whole) +
                (whole == 1 ? " record" : " records") + " and " + std::to_string(over) +
                (over == 1 ? " byte" : " bytes") + " over)";
        return false;
    }
    error.clear();
    return true;
}

std::vector<DecodedRecord> DecodeRecords(const unsigned char* bytes, std::size_t n) {
    std::vector<DecodedRecord> records;
    for (std::size_t at = 0; at + kRecordSize <= n; at += kRecordSize)
        records.push_back(DecodeRecord(bytes + at, at / kRecordSize, at));
    return records;
}

}  // namespace kezreport
