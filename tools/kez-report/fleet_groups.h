// The fleet questions answered on one machine: per group of calls (by day, client version,
// platform, region, network or several of them) the exact nearest-rank percentiles of each
// fleet measure, the share of bad calls, and the worst calls of all. The values are the calls
// table's own (RowValuesOf), so that the answers are the databases' to the digit.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_GROUPS_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_GROUPS_H

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fleet_questions.h"
#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

// Every value kept as a count per value: exact percentiles in memory that grows with the
// number of different values, not of calls.
class ExactValues {
public:
    void Add(uint64_t v) {
        if (v < kDense) {
            if (v >= m_dense.size()) m_dense.resize(std::size_t(v) + 1, 0);
            ++m_dense[std::size_t(v)];
        } else {
            ++m_sparse[v];
        }
        ++m_count;
        m_sum += v;
    }
    uint64_t Count() const { return m_count; }
    double Mean() const { return m_count ? double(m_sum) / double(m_count) : 0.0; }
    // The value at a 1-based rank in ascending order; 0 when there are no values.
    uint64_t AtRank(uint64_t rank) const;
    uint64_t Percentile(unsigned p) const { return AtRank(PercentileRank(m_count, p)); }
    uint64_t Max() const;
    // How many values are at most v.
    uint64_t CountAtMost(uint64_t v) const;
    // Each value that occurs, ascending, with its count.
    std::vector<std::pair<uint64_t, uint64_t>> Distinct() const;

private:
    static constexpr uint64_t kDense = 1u << 16;
    std::vector<uint64_t> m_dense;
    std::map<uint64_t, uint64_t> m_sparse;
    uint64_t m_count = 0, m_sum = 0;
};

struct GroupStats {
    uint64_t calls = 0, withData = 0, bad = 0;
    std::vector<ExactValues> measures;  // in the order of FleetMeasures
};

// A group's key: one text per field, "" where the call has none (a bare record).
using GroupKey = std::vector<std::string>;

struct WorstCall {
    std::string callId;
    unsigned failedChecks;
    std::vector<int64_t> values;  // per measure, -1 for NULL
    bool hasCall;
    kez::host::CallInfo call;
    std::vector<unsigned char> bytes;  // the record, for its own page
    uint64_t index;                    // in the input
    uint64_t offset;
};

// A filter of --compare: the calls whose field has this value.
struct CompareSide {
    std::size_t field;
    std::string value;
};

class FleetGroups {
public:
    // by: places in FleetFields; days: also one group per day; compare: zero or two sides.
    FleetGroups(std::vector<std::size_t> by, bool days, std::vector<CompareSide> compare);

    // rec must be decoded with Detail::Full (the table's figures read the class shares).
    void Add(const kez::host::CallInfo* call, const std::string& bareId, const DecodedRecord& rec,
             const Verdict& verdict, const unsigned char* bytes);

    const std::vector<std::size_t>& By() const { return m_groupFields; }
    const GroupStats& All() const { return m_all; }
    const std::map<GroupKey, GroupStats>& Groups() const { return m_by; }
    const std::map<std::string, GroupStats>& Days() const { return m_days; }
    const std::vector<CompareSide>& CompareSides() const { return m_compare; }
    const std::vector<GroupStats>& Compared() const { return m_compared; }
    // The worst first.
    const std::vector<WorstCall>& Worst() const { return m_worst; }

    void WriteTable(std::ostream& out) const;
    void WriteJson(std::ostream& out) const;

private:
    void Count(GroupStats& g, const Verdict& verdict) const;
    void Offer(const kez::host::CallInfo* call, const std::string& bareId, const DecodedRecord& rec,
               const Verdict& verdict, const unsigned char* bytes);

    std::vector<std::size_t> m_groupFields;
    bool m_perDay;
    std::vector<CompareSide> m_compare;
    std::vector<std::size_t> m_columns;  // of the measures in TableColumns
    GroupStats m_all;
    std::map<GroupKey, GroupStats> m_by;
    std::map<std::string, GroupStats> m_days;
    std::vector<GroupStats> m_compared;
    std::vector<WorstCall> m_worst;
    std::vector<Value> m_values;  // of the call being added
    GroupKey m_key;
};

// "day,client_version" into places in FleetFields; false with error set for an unknown name.
bool ParseGroupFields(const std::string& text, std::vector<std::size_t>& out, std::string& error);
// "client_version=5.3.0,client_version=5.2.0" into two sides.
bool ParseCompare(const std::string& text, std::vector<CompareSide>& out, std::string& error);

}  // namespace kez::report

#endif
