// Turns the bytes of gross report records into decoded members: class shares, histogram
// buckets, error bit names and the split composite words.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_DECODER_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_RECORD_DECODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record_fields.h"
#include "report/report_codes.h"

namespace kez::report {

struct ClassShare {
    const char* name;  // from the series table
    unsigned percent;  // 0 to 255 as stored; at most 100 in records the library writes
};

struct Bucket {
    const char* range;  // the bucket's name in the series table: "0 kbps", "1-40 kbps", ...
    uint32_t low;
    uint32_t high;      // 0xFFFFFFFF for the open last bucket
    unsigned share255;  // as stored
    unsigned tenths;    // share255 in tenths of a percent, rounded
};

struct ErrorBit {
    const char* name;
    uint32_t mask;
    bool set;
};

struct Part {
    const char* name;  // "bits31_30", "high", ...
    uint32_t value;
};

// A list of at most N items held in place: a record decodes without touching the heap.
template <typename T, std::size_t N>
class FixedList {
public:
    static constexpr std::size_t kCapacity = N;
    // Past the capacity an item is dropped; the field table keeps every list within it.
    void push_back(const T& v) {
        if (m_size < N) m_items[m_size++] = v;
    }
    void clear() { m_size = 0; }
    // n items, the new ones left as they were: for filling through data().
    void resize(std::size_t n) { m_size = n < N ? n : N; }
    T* data() { return m_items; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](std::size_t i) const { return m_items[i]; }
    T& operator[](std::size_t i) { return m_items[i]; }
    const T& front() const { return m_items[0]; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_size; }

private:
    T m_items[N];  // only the first m_size are ever read
    std::size_t m_size = 0;
};

constexpr std::size_t kMaxWords = 8;     // of one member
constexpr std::size_t kMaxBuckets = 32;  // of one histogram
constexpr std::size_t kMaxBits = 8;      // named error bits of one word

struct DecodedField {
    const FieldInfo* info = nullptr;
    FixedList<uint32_t, kMaxWords> raw;  // one value, or the words of a histogram field
    FixedList<ClassShare, 4> shares;
    FixedList<Bucket, kMaxBuckets> buckets;
    FixedList<ErrorBit, kMaxBits> bits;
    uint32_t otherBits = 0;  // error bits without a name
    FixedList<Part, 3> parts;
};

// The decoded forms straight from a member's word, for readers that need only a few.
inline unsigned ShareOf(uint32_t word, unsigned k) { return (word >> (24 - 8 * k)) & 0xFFu; }  // k = 0: bits 31-24
uint32_t PartOf(Kind kind, uint32_t word, unsigned k);  // FrameRateLanes and BitRateLanes
// The named error bits of an AudioErrorBits or VideoErrorBits member.
const KezErrorBitName* ErrorBitNames(Kind kind, std::size_t& count);
uint32_t UnnamedBits(Kind kind, uint32_t word);

struct DecodedRecord {
    std::size_t index;                 // 0-based
    std::size_t offset;                // of the record in the input
    std::vector<DecodedField> fields;  // every member but the fillers and unused members
    std::vector<std::string> notes;    // what a record written by the library would not hold
    bool hasData = false;              // a member other than the fillers and unused ones is not 0
};

// Where the member of that name is in DecodedRecord::fields (the same in every record), or
// size_t(-1) for none.
std::size_t DecodedFieldIndex(const char* name);

// Decodes one record of kRecordSize bytes.
DecodedRecord DecodeRecord(const unsigned char* bytes, std::size_t index, std::size_t offset);
// How much DecodeRecordInto fills in: Raw gives only the members' words (what the verdict, the
// fleet view and the CSV read), Checked the words and the notes (the JSON), Full the decoded
// lists too (the table and the page).
enum class Detail { Raw, Checked, Full };
// The same into rec, reusing its memory: for long inputs.
void DecodeRecordInto(const unsigned char* bytes, std::size_t index, std::size_t offset, DecodedRecord& rec,
                      Detail detail = Detail::Full);

// Checks that an input of n bytes is a whole number of records; on failure error says why,
// naming the size.
bool CheckInputSize(std::size_t n, std::string& error);

// Decodes every record of an input that passed CheckInputSize.
std::vector<DecodedRecord> DecodeRecords(const unsigned char* bytes, std::size_t n);

// "33.3" for 333 tenths.
std::string TenthsText(unsigned tenths);
// "0x0000002a", or "0x2a" when short.
std::string HexText(uint32_t v, bool padded = true);

}  // namespace kez::report

#endif
