/*
 * Accumulates fleet statistics one record at a time without keeping the records, then writes them
 * as a text table, JSON or HTML bar charts. The FleetSummary constructor lays out parallel lists:
 * what each measure is called, where its value comes from and the ValueBins that collect it, and
 * likewise for error bits. Add walks those lists in step, so their order must match. ValueBins
 * holds counts rather than values: small values exactly, large ones in steps proportional to their
 * size. The writers compute means and percentiles from the bins when asked.
 */
#include "fleet_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "html_writer.h"
#include "json_writer.h"

namespace kez::report {

namespace {

// Matches the 8 bits below the leading one that BinOfLarge keeps with 0xFF; changing it means
// changing those shifts and masks too.
constexpr std::size_t kSteps = 256;  // bins per power of two above

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// An empty fleet gives 0.0 instead of a division by zero, whose NaN would not be a valid JSON
// number.
std::string Percent(uint64_t part, uint64_t whole) {
    return whole ? Number(100.0 * double(part) / double(whole)) : "0.0";
}

}  // namespace

// The bins are made as values need them: most measures never see a value of 4096.
ValueBins::ValueBins() {}

// The bin is chosen by the leading bit and the 8 bits after it. For 5000 the leading bit is 12,
// 5000 >> 4 is 312, and its low 8 bits are 56, so the bin is kExact + 56. v must be at least 4096:
// below that exp - 12 would wrap, and __builtin_clz is undefined for 0.
std::size_t ValueBins::BinOfLarge(uint32_t v) {
#if defined(__GNUC__) || defined(__clang__)
    unsigned exp = 31u - unsigned(__builtin_clz(v));  // 12 to 31
#else
    unsigned exp = 31;
    while (!(v >> exp)) --exp;
#endif
    return kExact + (exp - 12) * kSteps + ((v >> (exp - 8)) & 0xFF);
}

// The inverse of BinOfLarge, giving the lowest value of a bin. For kExact + 56 it restores 256 |
// 56 = 312 and shifts it by 4, giving 4992, the low end of the bin that holds 5000. A bin is at
// most 1/256 of its low end wide.
uint32_t ValueBins::LowOf(std::size_t bin) {
    if (bin < kExact) return uint32_t(bin);
    std::size_t exp = (bin - kExact) / kSteps + 12, step = (bin - kExact) % kSteps;
    return uint32_t(((uint64_t(1) << 8) | step) << (exp - 8));
}

// Grows the bins in two stages: kExact of them for a small value, and the 20 further powers of two
// only once a large one arrives. Large values also go into an exact sum and maximum, because their
// bins no longer tell them apart.
void ValueBins::AddRare(uint32_t v) {
    const std::size_t bin = BinOf(v);
    if (bin >= m_bins.size()) m_bins.resize(bin < kExact ? kExact : kExact + (32 - 12) * kSteps, 0);
    ++m_bins[bin];
    if (v < kExact) return;
    m_largeSum += v;
    if (v > m_largeMax) m_largeMax = v;
}

// No running total is kept, so each call adds up the bins; the total is 64-bit although each bin
// is 32-bit.
uint64_t ValueBins::Count() const {
    uint64_t n = 0;
    for (uint32_t c : m_bins) n += c;
    return n;
}

// Exact despite the binning: below kExact the bin number is the value itself, and larger values
// come from m_largeSum. Without values the mean is 0.
double ValueBins::Mean() const {
    uint64_t n = 0, sum = m_largeSum;
    for (std::size_t b = 0; b < m_bins.size(); ++b) {
        n += m_bins[b];
        if (b < kExact) sum += uint64_t(b) * m_bins[b];
    }
    return n ? double(sum) / double(n) : 0.0;
}

// m_largeMax is nonzero exactly when a large value was added, and then it outranks the small bins.
// Otherwise the highest occupied bin is the answer, and 0 if there is none.
uint32_t ValueBins::Max() const {
    if (m_largeMax) return m_largeMax;
    for (std::size_t b = std::min(m_bins.size(), kExact); b-- > 0;)
        if (m_bins[b]) return uint32_t(b);
    return 0;
}

// Walks the bins upwards until the running count reaches the rank. With the values 3, 3, 5, 9 and
// p = 90 the rank is ceil(3.6) = 4, which gives 9. For large values the result is the low end of
// the bin, so a lone 5000 reports 4992.
uint32_t ValueBins::Percentile(double p) const {
    const uint64_t count = Count();
    if (!count) return 0;
    uint64_t rank = uint64_t(std::ceil(p / 100.0 * double(count)));
    // p = 0 would ask for rank 0, which the first bin satisfies even when empty; rank 1 gives the
    // smallest value.
    if (rank == 0) rank = 1;
    uint64_t seen = 0;
    for (std::size_t b = 0; b < m_bins.size(); ++b)
        if ((seen += m_bins[b]) >= rank) return LowOf(b);
    return Max();
}

FleetSummary::FleetSummary() {
    // Pushes to m_measures and m_sources together, so that an index means the same measure in
    // both. A name that RecordFields lacks adds to neither.
    auto scalar = [this](const char* name, const char* group) {
        for (const FieldInfo& info : RecordFields())
            if (std::string(info.name) == name) {
                m_measures.push_back({name, info.title, info.unit, group, false});
                m_sources.push_back({DecodedFieldIndex(name), Source::Value, 0});
            }
    };
    // One field becomes four measures, with keys ending in .class1 to .class4, each reading its
    // own share k of the same word.
    auto shares = [this](const char* name, const char* group) {
        for (const FieldInfo& info : RecordFields())
            if (std::string(info.name) == name)
                for (unsigned k = 0; k < 4; ++k) {
                    m_measures.push_back({std::string(name) + ".class" + std::to_string(k + 1),
                                          std::string(info.title) + ": " + ClassName(info, k), "% of samples", group,
                                          true});
                    m_sources.push_back({DecodedFieldIndex(name), Source::Share, k});
                }
    };
    scalar("ulAudioConnectTime", "set-up");
    scalar("ulOpPktOkTime", "set-up");
    scalar("ulOpVideoOkTime", "set-up");
    scalar("ulOwnVideoOkTime", "set-up");
    shares("ulAudioPacketLossRateSend", "audio");
    shares("ulAudioJitterSend", "audio");
    shares("ulAudioTimeDelay", "audio");
    scalar("ucAudioBRAvg", "audio");
    scalar("ulAudioByteRateAvgSend", "audio");
    scalar("ulAudioByteRateAvgRecv", "audio");
    scalar("ucVideoPktLossRateRecvAvg", "video");
    scalar("ucVideoPktLossRateSendAvg", "video");
    shares("ulVideoJitterRecvDetail", "video");
    shares("ulVideoJitterSendDetail", "video");
    shares("ulVideoTimeDelay", "video");
    shares("ulVideoSendFrameRateDetail", "video");
    shares("ulVideoRecvFrameRateDetail", "video");
    scalar("ulInsideVideoSendBRAvg", "video");
    scalar("ulInsideVideoRecvBRAvg", "video");
    scalar("ulActualVideoSendBRAvg", "video");
    scalar("ulActualVideoRecvBRAvg", "video");
    scalar("ucProcessCPUUsage", "cpu");
    // Added by hand because it takes just part 2 of a packed word and needs its own key and title.
    // It still pushes to both lists.
    m_measures.push_back({"ulActualVideoSendBRSamples.cpu_percent", "mean CPU usage", "%", "cpu", false});
    m_sources.push_back({DecodedFieldIndex("ulActualVideoSendBRSamples"), Source::Part, 2});
    shares("ulCPUUsageDetail", "cpu");
    // Has to follow the last measure, since Add steps through the bins alongside m_sources.
    m_bins.resize(m_measures.size());
    for (const KezErrorBitName& b : kKezAudioErrorBitNames)
        m_errorBits.push_back({std::string("AudioErr.") + b.pszName, 0});
    m_errorBits.push_back({"AudioErr.other", 0});
    for (const KezErrorBitName& b : kKezVideoErrorBitNames)
        m_errorBits.push_back({std::string("VideoErr.") + b.pszName, 0});
    m_errorBits.push_back({"VideoErr.other", 0});
    for (const Limit& l : Limits()) m_failedChecks.push_back({l.field, 0});
    // Must give the same sequence as m_errorBits above: the named audio bits, the audio rest, the
    // named video bits, the video rest. Add pairs the two lists purely by position.
    for (const char* name : {"AudioErr", "VideoErr"}) {
        std::size_t index = DecodedFieldIndex(name), count = 0;
        const KezErrorBitName* names =
            ErrorBitNames(name[0] == 'A' ? Kind::AudioErrorBits : Kind::VideoErrorBits, count);
        uint32_t named = 0;
        for (std::size_t b = 0; b < count; ++b) {
            m_errorSources.push_back({index, uint32_t(names[b].ulMask), 0});
            named |= names[b].ulMask;
        }
        // A mask of 0 marks the catch-all entry, which uses the collected named bits instead.
        m_errorSources.push_back({index, 0, named});  // the bits without a name
    }
}

// The fields of rec must be in the order DecodedFieldIndex refers to, as they are indexed without
// a check. A record without data raises only m_records, so m_withData is the base of the
// percentages and equals good plus bad.
void FleetSummary::Add(const DecodedRecord& rec, const Verdict& verdict) {
    // Reads only the members' words: a record decoded with Detail::Raw is enough.
    ++m_records;
    if (verdict.status == Verdict::NoData) return;
    ++m_withData;
    ++(verdict.status == Verdict::Bad ? m_bad : m_good);
    const DecodedField* fields = rec.fields.data();
    ValueBins* bins = m_bins.data();
    for (const Source *s = m_sources.data(), *end = s + m_sources.size(); s < end; ++s, ++bins) {
        const DecodedField& f = fields[s->index];
        uint32_t word = f.raw[0];
        switch (s->what) {
        // A zero here is counted as a measured 0, unlike in the Share case, so the counts of
        // measures can differ within one fleet.
        case Source::Value: bins->Add(word); break;
        case Source::Part: bins->Add(PartOf(f.info->kind, word, s->k)); break;
        case Source::Share:
            if (word) bins->Add(ShareOf(word, s->k));  // a zero word: no samples of its series
            break;
        }
    }
    auto* counts = m_errorBits.data();
    for (const ErrorBitSource& s : m_errorSources) {
        // Adds 1 at most per call and entry, however many bits match. With named = 0x3, a word of
        // 0x5 leaves 0x4 for the catch-all entry, which is then counted.
        uint32_t word = fields[s.index].raw[0];
        (counts++)->second += (s.mask ? word & s.mask : word & ~s.named) != 0;
    }
    // check is a position in Limits(), the order in which the constructor filled m_failedChecks.
    for (const Finding& f : verdict.findings) ++m_failedChecks[f.check].second;
}

void FleetSummary::WriteTable(std::ostream& out) const {
    out << "Fleet summary: " << m_records << (m_records == 1 ? " record" : " records") << ", " << m_withData
        << " with call data: " << m_good << " good, " << m_bad << " bad\n\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-52s %-13s %9s %10s %10s %10s %10s\n", "measure", "unit", "count", "mean", "p50",
                  "p90", "p99");
    out << line;
    for (std::size_t i = 0; i < m_measures.size(); ++i) {
        const ValueBins& b = m_bins[i];
        // The widths repeat those of the heading line above; change both together or the columns
        // drift apart.
        std::snprintf(line, sizeof line, "%-52s %-13s %9llu %10s %10u %10u %10u\n", m_measures[i].title.c_str(),
                      m_measures[i].unit.c_str(), (unsigned long long)b.Count(), Number(b.Mean()).c_str(),
                      b.Percentile(50), b.Percentile(90), b.Percentile(99));
        out << line;
    }
    out << "\nCalls with each error bit (% of calls with call data)\n";
    for (const auto& e : m_errorBits) {
        std::snprintf(line, sizeof line, "  %-22s %9llu %7s%%\n", e.first.c_str(), (unsigned long long)e.second,
                      Percent(e.second, m_withData).c_str());
        out << line;
    }
    out << "\nCalls over each threshold (% of calls with call data)\n";
    for (const auto& c : m_failedChecks) {
        std::snprintf(line, sizeof line, "  %-28s %9llu %7s%%\n", c.first.c_str(), (unsigned long long)c.second,
                      Percent(c.second, m_withData).c_str());
        out << line;
    }
}

// Figures are written as bare numbers, while names and titles go through JsonString for quoting
// and escaping. The error bits and thresholds are objects keyed by name, in the order of their
// lists.
void FleetSummary::WriteJson(std::ostream& out) const {
    out << "{\"schema\":" << kJsonSchema << ",\"summary\":{\"records\":" << m_records << ",\"with_data\":" << m_withData
        << ",\"good\":" << m_good << ",\"bad\":" << m_bad << ",\"measures\":[";
    for (std::size_t i = 0; i < m_measures.size(); ++i) {
        const ValueBins& b = m_bins[i];
        const Measure& m = m_measures[i];
        out << (i ? "," : "") << "{\"key\":" << JsonString(m.key) << ",\"title\":" << JsonString(m.title)
            << ",\"unit\":" << JsonString(m.unit) << ",\"group\":" << JsonString(m.group) << ",\"count\":" << b.Count()
            << ",\"mean\":" << Number(b.Mean()) << ",\"p50\":" << b.Percentile(50) << ",\"p90\":" << b.Percentile(90)
            << ",\"p99\":" << b.Percentile(99) << "}";
    }
    out << "],\"error_bits\":{";
    for (std::size_t i = 0; i < m_errorBits.size(); ++i)
        out << (i ? "," : "") << JsonString(m_errorBits[i].first) << ":{\"calls\":" << m_errorBits[i].second
            << ",\"percent\":" << Percent(m_errorBits[i].second, m_withData) << "}";
    out << "},\"over_threshold\":{";
    for (std::size_t i = 0; i < m_failedChecks.size(); ++i)
        out << (i ? "," : "") << JsonString(m_failedChecks[i].first) << ":{\"calls\":" << m_failedChecks[i].second
            << ",\"percent\":" << Percent(m_failedChecks[i].second, m_withData) << "}";
    out << "}}}\n";
}

// Bar lengths are whole thousandths, rounded down: 1 call of 8 gives 125 beside the label 12.5%.
// For 1 call of 3000 the length is 0 and the label 0.0%, and only the last flag still tells it
// from no call at all.
void FleetSummary::WriteHtmlCounts(std::ostream& out) const {
    std::vector<ChartBar> bars;
    for (std::size_t c = 0; c < m_failedChecks.size(); ++c) {
        // Looks up the readable title by field name; a check whose field is not in RecordFields
        // shows its raw name.
        const FieldInfo* info = nullptr;
        for (const FieldInfo& f : RecordFields())
            if (m_failedChecks[c].first == f.name) info = &f;
        const uint64_t n = m_failedChecks[c].second;
        bars.push_back({info ? info->title : m_failedChecks[c].first, unsigned(m_withData ? n * 1000 / m_withData : 0),
                        Percent(n, m_withData) + "%", n != 0});
    }
    out << "<div class=\"charts\">\n";
    WriteBarChart(out, "fleet-chart", "over-threshold", "Calls over each threshold of the verdict",
                  "share of calls with data", bars);
    bars.clear();
    for (const auto& e : m_errorBits)
        bars.push_back({e.first, unsigned(m_withData ? e.second * 1000 / m_withData : 0),
                        Percent(e.second, m_withData) + "%", e.second != 0});
    WriteBarChart(out, "fleet-chart", "error-bits", "Calls with each error bit", "share of calls with data", bars);
    out << "</div>\n";
}

}  // namespace kez::report
