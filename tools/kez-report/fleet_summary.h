// The fleet view: key measures across any number of records, in constant memory. Each
// measure keeps its values in fixed bins, exact below 4096 and within 0.4% above, from which
// the percentiles are read; the mean is exact.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_SUMMARY_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_SUMMARY_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "record_decoder.h"
#include "verdict.h"

namespace kez::report {

// Values binned for percentiles. Adding a value below kExact is one increment: the count,
// the sum and the highest value are read back from the bins, and only larger values keep
// their own sum and maximum.
class ValueBins {
public:
    ValueBins();
    void Add(uint32_t v) {
        if (v < kExact && !m_bins.empty()) {
            ++m_bins[v];
            return;
        }
        AddRare(v);
    }
    uint64_t Count() const;
    double Mean() const;
    // The p-th percentile (nearest rank), as the lowest value of its bin.
    uint32_t Percentile(double p) const;
    uint32_t Max() const;

    static constexpr std::size_t kExact = 4096;  // values below are binned one by one
    static std::size_t BinOf(uint32_t v) { return v < kExact ? v : BinOfLarge(v); }
    static uint32_t LowOf(std::size_t bin);

private:
    static std::size_t BinOfLarge(uint32_t v);
    void AddRare(uint32_t v);  // the first value, and values of kExact and more

    std::vector<uint32_t> m_bins;
    uint64_t m_largeSum = 0;  // of the values of kExact and more
    uint32_t m_largeMax = 0;
};

struct Measure {
    std::string key;    // "ulAudioConnectTime", "ulAudioJitterSend.class4", ...
    std::string title;  // "audio connected after", "audio send jitter: at least 101 ms"
    std::string unit;   // of the values: "ms", "% of samples", ...
    std::string group;  // "audio", "video", "set-up", "cpu"
    bool share;         // a class share, 0 to 100
};

class FleetSummary {
public:
    FleetSummary();
    void Add(const DecodedRecord& rec, const Verdict& verdict);

    void WriteTable(std::ostream& out) const;
    void WriteJson(std::ostream& out) const;
    // The fleet page's counts: calls over each threshold and with each error bit, as bars.
    void WriteHtmlCounts(std::ostream& out) const;
    uint64_t WithData() const { return m_withData; }
    uint64_t Bad() const { return m_bad; }

    uint64_t Records() const { return m_records; }

private:
    struct Source {
        std::size_t index;  // into DecodedRecord::fields
        enum What { Value, Share, Part } what;
        unsigned k;  // class or part
    };
    std::vector<Measure> m_measures;
    std::vector<Source> m_sources;
    std::vector<ValueBins> m_bins;
    uint64_t m_records = 0, m_withData = 0, m_good = 0, m_bad = 0;
    // Per error bit of AudioErr and VideoErr, and per check: calls that have it.
    std::vector<std::pair<std::string, uint64_t>> m_errorBits;
    std::vector<std::pair<std::string, uint64_t>> m_failedChecks;  // in the order of Limits()
    struct ErrorBitSource {
        std::size_t index;  // AudioErr or VideoErr in DecodedRecord::fields
        uint32_t mask;      // its bit, or 0 for the bits without a name ...
        uint32_t named;     // ... which are those outside this
    };
    std::vector<ErrorBitSource> m_errorSources;  // one per entry of m_errorBits
};

}  // namespace kez::report

#endif
