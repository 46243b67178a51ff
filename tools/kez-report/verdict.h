// The headline of a record: good or bad by a few thresholds a support engineer checks first.
// Every threshold is here and nowhere else.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_VERDICT_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_VERDICT_H

#include <cstdint>
#include <string>
#include <vector>

#include "record_decoder.h"

namespace kez::report {

// The thresholds. Where the record keeps only class shares (audio loss, jitter), a series is
// bad when more than kShareOfSamplesPercent of its samples fall in classes wholly above the
// threshold: for jitter the class of more than 100 ms, for audio loss those of more than 10%
// (its classes end at 3, 10 and 30%, so none is wholly above 5% but those).
constexpr uint32_t kLossLimitPercent = 5;
constexpr uint32_t kJitterLimitMs = 100;
constexpr uint32_t kConnectLimitMs = 3000;
constexpr uint32_t kShareOfSamplesPercent = 10;

struct Limit {
    enum How { ValueAbove, SharesAbove, AnyBit };
    const char* field;
    How how;
    uint32_t limit;  // ValueAbove, SharesAbove: in the field's unit
};

// Every check of the verdict, in the order its findings are listed.
const std::vector<Limit>& Limits();

// A check that failed, with the figures its text is made of when someone reads it.
struct Finding {
    const char* field;
    std::size_t check;   // its place in Limits()
    unsigned fromClass;  // a share word: its classes from this one on are over the limit
    const FieldInfo* info;
    uint32_t value;  // ValueAbove: the value; SharesAbove: the share over; AnyBit: the word
    uint32_t over;   // SharesAbove: the bound the classes over it start after

    std::string Text() const;  // "mean video receive loss 36% (limit 5%)"
    void AppendText(std::string& out) const;
};

struct Verdict {
    enum Status { Good, Bad, NoData };
    Status status;
    FixedList<Finding, 16> findings;

    const char* StatusName() const;  // "good", "bad", "no data"
    std::string Headline() const;    // "bad: ...; ..." or "good: ..." or "no data: ..."
    void AppendHeadline(std::string& out) const;
    bool Flags(const char* field) const { return Find(field) != nullptr; }
    const Finding* Find(const char* field) const;
    // The same for a field of the record, without comparing names.
    bool Flags(const FieldInfo& info) const { return Find(info) != nullptr; }
    const Finding* Find(const FieldInfo& info) const;
    bool Failed(std::size_t check) const;
};

// Reads only the members' words (Detail::Raw is enough), and builds no text.
Verdict Judge(const DecodedRecord& rec);

}  // namespace kez::report

#endif
