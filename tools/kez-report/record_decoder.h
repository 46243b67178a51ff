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

namespace kezreport {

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

struct DecodedField {
    const FieldInfo* info;
    std::vector<uint32_t> raw;  // one value, or the words of a histogram field
    std::vector<ClassShare> shares;
    std::vector<Bucket> buckets;
    std::vector<ErrorBit> bits;
    uint32_t otherBits = 0;  // error bits without a name
    std::vector<Part> parts;
};

struct DecodedRecord {
    std::size_t index;                 // 0-based
    std::size_t offset;                // of the record in the input
    std::vector<DecodedField> fields;  // every member but the fillers and unused members
    std::vector<std::string> notes;    // what a record written by the library would not hold
};

// Where the member of that name is in DecodedRecord::fields (the same in every record), or
// size_t(-1) for none.
std::size_t DecodedFieldIndex(const char* name);

// Decodes one record of kRecordSize bytes.
DecodedRecord DecodeRecord(const unsigned char* bytes, std::size_t index, std::size_t offset);
// The same into rec, reusing its memory: for long inputs.
void DecodeRecordInto(const unsigned char* bytes, std::size_t index, std::size_t offset, DecodedRecord& rec);

// Checks that an input of n bytes is a whole number of records; on failure error says why,
// naming the size.
bool CheckInputSize(std::size_t n, std::string& error);

// Decodes every record of an input that passed CheckInputSize.
std::vector<DecodedRecord> DecodeRecords(const unsigned char* bytes, std::size_t n);

// "33.3" for 333 tenths.
std::string TenthsText(unsigned tenths);
// "0x0000002a", or "0x2a" when short.
std::string HexText(uint32_t v, bool padded = true);

}  // namespace kezreport

#endif
