#include "record_decoder.h"

#include <cstdio>

#include "error_bit_names.h"

namespace kezreport {

namespace {

// Records are little-endian whatever the reading machine is.
uint32_t ReadLittleEndian(const unsigned char* p, std::size_t size) {
    uint32_t v = 0;
    for (std::size_t i = size; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

unsigned ByteOf(uint32_t word, unsigned k) { return (word >> (24 - 8 * k)) & 0xFFu; }  // k = 0: bits 31-24

template <std::size_t N>
void DecodeBits(DecodedField& f, const ErrorBitName (&names)[N]) {
    uint32_t v = f.raw[0], named = 0;
    for (const ErrorBitName& b : names) {
        f.bits.push_back({b.name, b.mask, (v & b.mask) != 0});
        named |= b.mask;
    }
    f.otherBits = v & ~named;
}

std::string RangeText(uint32_t low, uint32_t high) {
    if (low == high) return std::to_string(low);
    if (high == 0xFFFFFFFFu) return ">=" + std::to_string(low);
    return std::to_string(low) + "-" + std::to_string(high);
}

void DecodeHistogram(DecodedField& f, std::vector<std::string>& notes) {
    const FieldInfo& info = *f.info;
    unsigned sum = 0;
    for (std::size_t b = 0; b < f.raw.size() * 4; ++b) {
        unsigned share = ByteOf(f.raw[b / 4], unsigned(b % 4));
        sum += share;
        if (b >= info.boundCount) {
            if (share) notes.push_back(std::string(info.name) + ": a share beyond the last bucket");
            continue;
        }
        uint32_t low = b == 0 ? 0 : info.bounds[b - 1] + 1;
        uint32_t high = info.bounds[b];
        f.buckets.push_back({RangeText(low, high), low, high, share, (share * 1000 + 127) / 255});
    }
    if (sum > 255)
        notes.push_back(std::string(info.name) + ": bucket shares add up to " + std::to_string(sum) +
                        "/255, more than the whole");
}

void DecodeShares(DecodedField& f, std::vector<std::string>& notes) {
    std::vector<std::string> names = SplitLegend(f.info->legend);
    unsigned sum = 0;
    for (unsigned k = 0; k < 4; ++k) {
        unsigned share = ByteOf(f.raw[0], k);
        sum += share;
        f.shares.push_back({k < names.size() ? names[k] : "class " + std::to_string(k + 1), share});
    }
    if (sum > 100)
        notes.push_back(std::string(f.info->name) + ": class shares add up to " + std::to_string(sum) +
                        "%, more than 100");
}

}  // namespace

std::vector<std::string> SplitLegend(const char* legend) {
    std::vector<std::string> names;
    std::string cur;
    for (const char* p = legend; *p; ++p) {
        cur += *p;
        if (*p == ']') {
            names.push_back(cur);
            cur.clear();
        }
    }
    return names;
}

std::string TenthsText(unsigned tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string HexText(uint32_t v, bool padded) {
    char buf[16];
    std::snprintf(buf, sizeof buf, padded ? "0x%08x" : "0x%x", static_cast<unsigned>(v));
    return buf;
}

DecodedRecord DecodeRecord(const unsigned char* bytes, std::size_t index, std::size_t offset) {
    DecodedRecord rec{index, offset, {}, {}};
    for (const FieldInfo& info : RecordFields()) {
        DecodedField f;
        f.info = &info;
        for (std::size_t i = 0; i < info.count; ++i)
            f.raw.push_back(ReadLittleEndian(bytes + info.offset + i * info.elementSize, info.elementSize));
        switch (info.kind) {
        case Kind::Filler:
            for (std::size_t i = 0; i < f.raw.size(); ++i)
                if (f.raw[i])
                    rec.notes.push_back("filler byte at " + HexText(uint32_t(info.offset + i), false) + " holds " +
                                        std::to_string(f.raw[i]) + "; the library always leaves it 0");
            continue;
        case Kind::Unused:
            if (f.raw[0])
                rec.notes.push_back(std::string(info.name) + " holds " + std::to_string(f.raw[0]) +
                                    "; the library never writes it");
            continue;
        case Kind::Number:
        case Kind::Hex: break;
        case Kind::ShareWord: DecodeShares(f, rec.notes); break;
        case Kind::HistogramWords: DecodeHistogram(f, rec.notes); break;
        case Kind::AudioErrorBits: DecodeBits(f, kAudioErrorBits); break;
        case Kind::VideoErrorBits: DecodeBits(f, kVideoErrorBits); break;
        case Kind::FrameRateLanes:
            f.parts = {{"bits31_30", f.raw[0] >> 30},
                       {"bits29_28", (f.raw[0] >> 28) & 3u},
                       {"bits27_0", f.raw[0] & 0x0FFFFFFFu}};
            break;
        case Kind::BitRateLanes:
            f.parts = {{"high", f.raw[0] >> 16},
                       {"mid", (f.raw[0] >> 8) & 0xFFu},
                       {"cpu_percent", f.raw[0] & 0xFFu}};
            break;
        }
        rec.fields.push_back(std::move(f));
    }
    return rec;
}

bool CheckInputSize(std::size_t n, std::string& error) {
    if (n == 0) {
        error = "the input is empty; it must hold one or more records of " + std::to_string(kRecordSize) + " bytes";
        return false;
    }
    if (n % kRecordSize != 0) {
        std::size_t whole = n / kRecordSize;
        error = "the input has " + std::to_string(n) + " bytes, not a multiple of the record size " +
                std::to_string(kRecordSize) + " (" + std::to_string(whole) + (whole == 1 ? " record" : " records") +
                " and " + std::to_string(n % kRecordSize) + " bytes over)";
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
