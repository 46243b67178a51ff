/*
 * Reads each record through the row table of RecordFields: offsets and element sizes come from
 * there, so the decoding holds no layout of its own. DecodeRecordInto does the work in two passes,
 * first the raw words of the decoded members, then, unless only words are wanted, the notes and
 * the derived lists. A DecodedRecord handed in again keeps its field slots, and the position of a
 * slot is the same in every record. DecodeRecord and DecodeRecords wrap it for one record and for
 * a whole input, which CheckInputSize should have passed first.
 */
#include "record_decoder.h"

#include <cstdio>
#include <cstring>

#include "report/report_codes.h"

namespace kez::report {

namespace {

// Records are little-endian whatever the reading machine is.
uint32_t ReadLittleEndian(const unsigned char* p, std::size_t size) {
    // Record words take this path; any other size goes through the loop, which starts at the last,
    // most significant byte: 2a 01 gives 0x012a.
    if (size == 4) return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    uint32_t v = 0;
    for (std::size_t i = size; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// Lists every named bit, set or not, so a reader can also show the clear ones; set bits without a
// name end up together in otherBits.
void DecodeBits(DecodedField& f) {
    std::size_t count = 0;
    const KezErrorBitName* names = ErrorBitNames(f.info->kind, count);
    uint32_t v = f.raw[0];
    for (std::size_t i = 0; i < count; ++i)
        f.bits.push_back({names[i].pszName, uint32_t(names[i].ulMask), (v & names[i].ulMask) != 0});
    f.otherBits = UnnamedBits(f.info->kind, v);
}

// The notes on a share word's or histogram's words; the lists only for Detail::Full.
void DecodeHistogram(DecodedField& f, std::vector<std::string>& notes, bool lists) {
    const FieldInfo& info = *f.info;
    const BoundList& list = *info.histogram->list;
    unsigned sum = 0;
    // b counts buckets across the words, four to a word from the top byte down: b = 5 is bits
    // 23-16 of the second word.
    for (std::size_t b = 0; b < f.raw.size() * 4; ++b) {
        unsigned share = ShareOf(f.raw[b / 4], unsigned(b % 4));
        sum += share;
        // Bytes after the last bucket only fill up the final word. A share there gets a note and
        // still counts in the sum, but makes no bucket.
        if (b >= list.count) {
            if (share) notes.push_back(std::string(info.name) + ": a share beyond the last bucket");
            continue;
        }
        if (!lists) continue;
        // A bound is the highest value of its bucket, so the next bucket starts one above it:
        // bounds 0 and 40 give 0-0 and 1-40.
        uint32_t low = b == 0 ? 0 : list.bounds[b - 1] + 1;
        uint32_t high = list.bounds[b];
        // Adding 127, half of 255 rounded down, before dividing rounds to the nearest tenth: a
        // share of 128 gives 128127 / 255 = 502, shown as 50.2.
        f.buckets.push_back({list.bucketNames[b], low, high, share, (share * 1000 + 127) / 255});
    }
    // Only a sum above the whole is noted; a smaller one passes silently.
    if (sum > 255)
        notes.push_back(std::string(info.name) + ": bucket shares add up to " + std::to_string(sum) +
                        "/255, more than the whole");
}

// Unlike histogram bytes these are plain percentages, so the limit is 100: 0x32190f0a holds 50,
// 25, 15 and 10 and just passes.
void DecodeShares(DecodedField& f, std::vector<std::string>& notes, bool lists) {
    uint32_t w = f.raw[0];
    unsigned sum = (w >> 24) + ((w >> 16) & 0xFFu) + ((w >> 8) & 0xFFu) + (w & 0xFFu);
    if (lists)
        for (unsigned k = 0; k < 4; ++k) f.shares.push_back({ClassName(*f.info, k), ShareOf(w, k)});
    if (sum > 100)
        notes.push_back(std::string(f.info->name) + ": class shares add up to " + std::to_string(sum) +
                        "%, more than 100");
}

void DecodeParts(DecodedField& f) {
    static const char* const names[2][3] = {{"bits31_30", "bits29_28", "bits27_0"}, {"high", "mid", "cpu_percent"}};
    // The comparison is the row index: false picks the frame-rate names, true the bit-rate ones.
    const char* const* n = names[f.info->kind == Kind::BitRateLanes];
    for (unsigned k = 0; k < 3; ++k) f.parts.push_back({n[k], PartOf(f.info->kind, f.raw[0], k)});
}

}  // namespace

std::string TenthsText(unsigned tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

// Unpadded, skip counts the leading zero digits and stops at 7, so 0 still prints as "0x0"; for
// 0x2a it is 6, leaving two digits. The buffer has room for exactly the prefix and eight digits,
// without a terminating NUL, so the string is built from a pointer range.
std::string HexText(uint32_t v, bool padded) {
    static const char digits[] = "0123456789abcdef";
    char buf[10] = {'0', 'x'};
    int skip = 0;
    if (!padded)
        while (skip < 7 && !(v >> (28 - 4 * skip))) ++skip;
    char* p = buf + 2;
    for (int i = skip; i < 8; ++i) *p++ = digits[(v >> (28 - 4 * i)) & 0xF];
    return std::string(buf, p);
}

// Counts only the members that get a slot, so it must skip the same kinds as DecodeRecordInto. The
// search compares names one by one; as the answer holds for every record, one lookup before a loop
// is enough.
std::size_t DecodedFieldIndex(const char* name) {
    std::size_t i = 0;
    for (const FieldInfo& f : RecordFields()) {
        if (f.kind == Kind::Filler || f.kind == Kind::Unused) continue;
        if (std::strcmp(f.name, name) == 0) return i;
        ++i;
    }
    return std::size_t(-1);
}

// Any kind but FrameRateLanes gets the bit-rate split: 0x0120052a gives 288, 5 and 42. As
// frame-rate lanes, 0x90000010 gives 2, 1 and 16.
uint32_t PartOf(Kind kind, uint32_t word, unsigned k) {
    if (kind == Kind::FrameRateLanes) return k == 0 ? word >> 30 : k == 1 ? (word >> 28) & 3u : word & 0x0FFFFFFFu;
    return k == 0 ? word >> 16 : k == 1 ? (word >> 8) & 0xFFu : word & 0xFFu;
}

const KezErrorBitName* ErrorBitNames(Kind kind, std::size_t& count) {
    // FixedList drops items past its capacity without a word, so a name table that outgrows
    // kMaxBits has to stop the build here.
    static_assert(sizeof kKezVideoErrorBitNames / sizeof kKezVideoErrorBitNames[0] <= kMaxBits, "room for every bit");
    static_assert(sizeof kKezAudioErrorBitNames / sizeof kKezAudioErrorBitNames[0] <= kMaxBits, "room for every bit");
    if (kind == Kind::AudioErrorBits) {
        count = sizeof kKezAudioErrorBitNames / sizeof kKezAudioErrorBitNames[0];
        return kKezAudioErrorBitNames;
    }
    count = sizeof kKezVideoErrorBitNames / sizeof kKezVideoErrorBitNames[0];
    return kKezVideoErrorBitNames;
}

uint32_t UnnamedBits(Kind kind, uint32_t word) {
    std::size_t count = 0;
    const KezErrorBitName* names = ErrorBitNames(kind, count);
    uint32_t named = 0;
    for (std::size_t i = 0; i < count; ++i) named |= names[i].ulMask;
    return word & ~named;
}

// bytes must point at the record itself, with kRecordSize bytes readable; offset is only stored
// for the reader and never added to the pointer.
void DecodeRecordInto(const unsigned char* bytes, std::size_t index, std::size_t offset, DecodedRecord& rec,
                      Detail detail) {
    rec.index = index;
    rec.offset = offset;
    rec.notes.clear();
    const std::vector<FieldInfo>& infos = RecordFields();
    // Slots are laid out only for a record without fields. Later calls rely on that layout and
    // overwrite the words in place.
    if (rec.fields.empty()) {
        // The fields keep their places and word counts from one record to the next: one per
        // member but the fillers and unused members, which are only checked.
        for (const FieldInfo& info : infos)
            if (info.kind != Kind::Filler && info.kind != Kind::Unused) {
                rec.fields.emplace_back();
                rec.fields.back().info = &info;
                rec.fields.back().raw.resize(info.count);
            }
    }
    // The words first: all most readers need. Where each word is is worked out once, the
    // single words, the one-byte members and the histograms each in a list of their own.
    struct Word {
        uint16_t field;
        uint16_t offset;
    };
    struct Words {
        std::vector<Word> single;
        std::vector<Word> bytes;  // one-byte members
        std::vector<Word> many;   // histograms
    };
    // Built once, on the first call. n must number the members exactly as the slots above were
    // laid out, since field is used as an index into rec.fields.
    static const Words words = [] {
        Words w;
        uint16_t n = 0;
        for (const FieldInfo& info : RecordFields()) {
            if (info.kind == Kind::Filler || info.kind == Kind::Unused) continue;
            Word word{n++, uint16_t(info.offset)};
            // The count is tested first, so a member of several elements goes to `many` whatever
            // their size, and is read there at its own element size.
            if (info.count != 1)
                w.many.push_back(word);
            else if (info.elementSize == 1)
                w.bytes.push_back(word);
            else
                w.single.push_back(word);
        }
        return w;
    }();
    DecodedField* fields = rec.fields.data();
    // Collects the OR of all decoded words for hasData. Fillers and unused members stay out of it,
    // so a stray value there does not make a record count as having data.
    uint32_t any = 0;
    for (const Word& w : words.single) any |= fields[w.field].raw[0] = ReadLittleEndian(bytes + w.offset, 4);
    for (const Word& w : words.bytes) any |= fields[w.field].raw[0] = bytes[w.offset];
    for (const Word& w : words.many) {
        DecodedField& f = fields[w.field];
        std::size_t size = f.info->elementSize;
        for (std::size_t i = 0; i < f.raw.size(); ++i)
            any |= f.raw[i] = ReadLittleEndian(bytes + w.offset + size * i, size);
    }
    rec.hasData = any != 0;
    // The lists are cleared only for Detail::Full. After Raw or Checked, a reused record still
    // holds the lists of an earlier full decode, so they are to be read only after a full one.
    if (detail == Detail::Raw) return;

    const bool lists = detail == Detail::Full;
    std::size_t n = 0;
    for (const FieldInfo& info : infos) {
        if (info.kind == Kind::Filler || info.kind == Kind::Unused) {
            const unsigned char* at = bytes + info.offset;
            for (std::size_t i = 0; i < info.count; ++i) {
                uint32_t v = ReadLittleEndian(at + i * info.elementSize, info.elementSize);
                if (!v) continue;
                if (info.kind == Kind::Filler)
                    rec.notes.push_back("filler byte at " + HexText(uint32_t(info.offset + i), false) + " holds " +
                                        std::to_string(v) + "; the library always leaves it 0");
                else
                    rec.notes.push_back(std::string(info.name) + " holds " + std::to_string(v) +
                                        "; the library never writes it");
            }
            continue;
        }
        // n moves on only for members with a slot, which keeps it in step with the fields while
        // infos also runs over the skipped rows.
        DecodedField& f = rec.fields[n++];
        if (lists) {
            f.shares.clear();
            f.buckets.clear();
            f.bits.clear();
            f.parts.clear();
            f.otherBits = 0;
        }
        switch (info.kind) {
        case Kind::Filler:
        case Kind::Unused:
        case Kind::Number:
        case Kind::Hex: break;
        // Shares and histograms are worked through for Checked too, because their sums can add
        // notes; error bits and lanes add none and are needed only for the lists.
        case Kind::ShareWord: DecodeShares(f, rec.notes, lists); break;
        case Kind::HistogramWords: DecodeHistogram(f, rec.notes, lists); break;
        case Kind::AudioErrorBits:
        case Kind::VideoErrorBits:
            if (lists) DecodeBits(f);
            break;
        case Kind::FrameRateLanes:
        case Kind::BitRateLanes:
            if (lists) DecodeParts(f);
            break;
        }
    }
}

DecodedRecord DecodeRecord(const unsigned char* bytes, std::size_t index, std::size_t offset) {
    // The empty field list makes DecodeRecordInto lay out the slots afresh for each record.
    DecodedRecord rec{index, offset, {}, {}};
    DecodeRecordInto(bytes, index, offset, rec);
    return rec;
}

bool CheckInputSize(std::size_t n, std::string& error) {
    if (n == 0) {
        error = "the input is empty; it must hold one or more records of " + std::to_string(kRecordSize) + " bytes";
        return false;
    }
    // For 400 bytes the message counts 1 record and 16 bytes over.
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
    // The bound leaves out an incomplete record at the end: 800 bytes give records at 0 and 384,
    // and the 32 bytes left are not read.
    for (std::size_t at = 0; at + kRecordSize <= n; at += kRecordSize)
        records.push_back(DecodeRecord(bytes + at, at / kRecordSize, at));
    return records;
}

}  // namespace kez::report
