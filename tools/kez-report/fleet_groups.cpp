/*
 * Sorts calls into groups, days and comparison sides, and keeps for each the call counts and a
 * count per measured value, from which exact percentiles are read. Add reads a call's measures
 * once into m_values; Count and Offer then work from that shared buffer, so it must be filled
 * before either runs. Offer keeps a bounded list of the worst calls, sorted at all times.
 * WriteTable and WriteJson read the finished totals and change nothing. The two parsers at the end
 * turn option text into the field places and sides that the constructor takes.
 */
#include "fleet_groups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "json_writer.h"
#include "outside_text.h"

namespace kez::report {

// Adds up counts in ascending order until they reach the rank. The dense part holds values below
// 65536 and the map the rest, so dense first, then map, is ascending. With the values 3, 3 and 7,
// rank 2 stops at 3 (seen = 2) and rank 3 at 7 (seen = 3).
uint64_t ExactValues::AtRank(uint64_t rank) const {
    if (!m_count) return 0;
    // Rank 0 would be met at once by the value 0, even if 0 never occurred.
    if (rank < 1) rank = 1;
    uint64_t seen = 0;
    for (std::size_t v = 0; v < m_dense.size(); ++v)
        if ((seen += m_dense[v]) >= rank) return v;
    for (const auto& e : m_sparse)
        if ((seen += e.second) >= rank) return e.first;
    // Reached when the rank is greater than the number of values.
    return Max();
}

uint64_t ExactValues::Max() const {
    // Any key in the map is larger than every dense value, so the last one is the maximum.
    if (!m_sparse.empty()) return m_sparse.rbegin()->first;
    // The index is tested before it is lowered, so the unsigned counter visits 0 and then stops
    // without wrapping.
    for (std::size_t v = m_dense.size(); v-- > 0;)
        if (m_dense[v]) return v;
    return 0;
}

uint64_t ExactValues::CountAtMost(uint64_t v) const {
    uint64_t n = 0;
    for (std::size_t k = 0; k < m_dense.size() && k <= v; ++k) n += m_dense[k];
    for (const auto& e : m_sparse) {
        // The map is ordered, so nothing after this key can be at most v.
        if (e.first > v) break;
        n += e.second;
    }
    return n;
}

std::vector<std::pair<uint64_t, uint64_t>> ExactValues::Distinct() const {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (std::size_t v = 0; v < m_dense.size(); ++v)
        if (m_dense[v]) out.push_back({v, m_dense[v]});
    for (const auto& e : m_sparse) out.push_back(e);
    return out;
}

namespace {

// Sizes the measures up front, because Count and the writers index them by place in FleetMeasures
// without a check.
GroupStats Empty() {
    GroupStats g;
    g.measures.resize(FleetMeasures().size());
    return g;
}

// Worse first: more checks failed, then more jitter, then a slower connect, then by id.
bool Worse(const WorstCall& a, const WorstCall& b) {
    if (a.failedChecks != b.failedChecks) return a.failedChecks > b.failedChecks;
    // A measure that was not taken is -1 here, so it ranks behind a measured 0.
    if (a.values[2] != b.values[2]) return a.values[2] > b.values[2];
    if (a.values[0] != b.values[0]) return a.values[0] > b.values[0];
    // The id settles ties, so calls with equal figures and different ids have a fixed order
    // whatever order they came in.
    return a.callId < b.callId;
}

std::string Pct(uint64_t part, uint64_t whole) {
    char buf[32];
    // With nothing to divide by, the share is 0.00; 1 of 8 gives 12.50.
    std::snprintf(buf, sizeof buf, "%.2f", whole ? 100.0 * double(part) / double(whole) : 0.0);
    return buf;
}

std::string KeyText(const GroupKey& key) {
    std::string s;
    // An empty part becomes "(none)", so s is empty just before the first part and can decide on
    // the separator. The key {"ios", ""} becomes "ios / (none)".
    for (const std::string& k : key) s += (s.empty() ? "" : " / ") + (k.empty() ? std::string("(none)") : k);
    return s;
}

// Outside text (call ids, group values) for a terminal: controls shown, not obeyed, and padded
// to a column of at least `width` bytes; a longer value pushes the figures right, never cut.
std::string PaddedTerminalText(const std::string& text, std::size_t width) {
    std::string s = TerminalText(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

FleetGroups::FleetGroups(std::vector<std::size_t> by, bool days, std::vector<CompareSide> compare)
    : m_groupFields(std::move(by)), m_perDay(days), m_compare(std::move(compare)), m_all(Empty()) {
    for (const FleetMeasure& m : FleetMeasures()) {
        std::size_t k = ColumnIndex(m.column);
        // Column places are looked up once here. A measure without a column is a programming error
        // and stops construction, before any call is counted.
        if (k == std::size_t(-1)) throw std::logic_error(std::string("no column ") + m.column);
        m_columns.push_back(k);
    }
    // Runs parallel to m_compare: the same index is the same side.
    m_compared.assign(m_compare.size(), Empty());
}

void FleetGroups::Count(GroupStats& g, const Verdict& verdict) const {
    ++g.calls;
    // Calls without data count in calls alone. The bad share is taken over withData, so they do
    // not dilute it.
    if (verdict.status == Verdict::NoData) return;
    ++g.withData;
    if (verdict.status == Verdict::Bad) ++g.bad;
    // Values that are not integers, such as NULL, are skipped, so a measure's own count can be
    // lower than withData.
    for (std::size_t m = 0; m < m_values.size(); ++m)
        if (m_values[m].kind == Value::Int) g.measures[m].Add(uint64_t(m_values[m].i));
}

void FleetGroups::Add(const kez::host::CallInfo* call, const std::string& bareId, const DecodedRecord& rec,
                      const Verdict& verdict, const unsigned char* bytes) {
    CallRow row{call, bareId, &rec, &verdict};
    // Refills m_values for this call; the Count calls below and Offer all read it.
    RowValuesOf(row, m_columns, m_values);
    Count(m_all, verdict);
    if (!m_groupFields.empty()) {
        m_key.resize(m_groupFields.size());
        // m_key is reused from call to call, so a field without a value is cleared, or the last
        // call's text could leak into this key.
        for (std::size_t f = 0; f < m_groupFields.size(); ++f)
            if (!FleetFieldValue(call, m_groupFields[f], m_key[f])) m_key[f].clear();
        // Looking first avoids building an empty GroupStats, with its vector of measures, for a
        // group that exists.
        auto it = m_by.find(m_key);
        if (it == m_by.end()) it = m_by.emplace(m_key, Empty()).first;
        Count(it->second, verdict);
    }
    // A bare record has no call start, so it belongs to no day and the day groups can add up to
    // less than the whole.
    if (m_perDay && call) {
        std::string day = UtcDay(call->startUtcMs);
        auto it = m_days.find(day);
        if (it == m_days.end()) it = m_days.emplace(day, Empty()).first;
        Count(it->second, verdict);
    }
    std::string value;
    // The sides are tested separately: a call may count in both, when they name different fields,
    // or in neither.
    for (std::size_t c = 0; c < m_compare.size(); ++c)
        if (FleetFieldValue(call, m_compare[c].field, value) && value == m_compare[c].value)
            Count(m_compared[c], verdict);
    if (verdict.status != Verdict::NoData) Offer(call, bareId, rec, verdict, bytes);
}

void FleetGroups::Offer(const kez::host::CallInfo* call, const std::string& bareId, const DecodedRecord& rec,
                        const Verdict& verdict, const unsigned char* bytes) {
    WorstCall w;
    w.failedChecks = unsigned(verdict.findings.size());
    for (const Value& v : m_values) w.values.push_back(v.kind == Value::Int ? v.i : -1);
    w.callId = call ? call->callId : bareId;
    // Once the list is full, a call that does not beat its last entry leaves here, before the call
    // and the record bytes are copied.
    if (m_worst.size() == kWorstCalls && !Worse(w, m_worst.back())) return;
    w.hasCall = call != nullptr;
    if (call) w.call = *call;
    // bytes must point at kRecordSize readable bytes. They are copied so that the record can be
    // decoded again later, when its page is written.
    w.bytes.assign(bytes, bytes + kRecordSize);
    w.index = rec.index;
    w.offset = rec.offset;
    // Inserting at the upper bound keeps the list sorted worst first, so dropping the last entry
    // removes the mildest call.
    m_worst.insert(std::upper_bound(m_worst.begin(), m_worst.end(), w, Worse), std::move(w));
    if (m_worst.size() > kWorstCalls) m_worst.pop_back();
}

void FleetGroups::WriteTable(std::ostream& out) const {
    std::string by;
    for (std::size_t f : m_groupFields) by += (by.empty() ? "" : ", ") + std::string(FleetFields()[f].label);
    out << "Fleet by " << by << ": " << m_all.calls << " calls, " << m_all.withData << " with call data, " << m_all.bad
        << " bad (" << Pct(m_all.bad, m_all.withData) << "%)\n";
    out << "Percentiles are nearest rank, over the calls where the measure was taken.\n\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-28s %9s %9s %9s %7s\n", by.c_str(), "calls", "with data", "bad", "bad %");
    out << line;
    for (const auto& g : m_by) {
        // The line starts after the key column. The key is streamed on its own, so a long one is
        // not cut by the fixed buffer.
        std::snprintf(line, sizeof line, " %9llu %9llu %9llu %7s\n", (unsigned long long)g.second.calls,
                      (unsigned long long)g.second.withData, (unsigned long long)g.second.bad,
                      Pct(g.second.bad, g.second.withData).c_str());
        out << PaddedTerminalText(KeyText(g.first), 28) << line;
    }
    for (std::size_t m = 0; m < FleetMeasures().size(); ++m) {
        const FleetMeasure& fm = FleetMeasures()[m];
        out << "\n" << fm.label << " (" << fm.unit << ")\n";
        std::snprintf(line, sizeof line, "%-28s %9s %9s %9s %9s\n", by.c_str(), "calls", "p50", "p90", "p99");
        out << line;
        for (const auto& g : m_by) {
            const ExactValues& v = g.second.measures[m];
            std::snprintf(line, sizeof line, " %9llu %9llu %9llu %9llu\n", (unsigned long long)v.Count(),
                          (unsigned long long)v.Percentile(50), (unsigned long long)v.Percentile(90),
                          (unsigned long long)v.Percentile(99));
            out << PaddedTerminalText(KeyText(g.first), 28) << line;
        }
    }
    out << "\nThe " << m_worst.size() << " worst calls (most checks failed, then jitter, then connect time)\n";
    std::snprintf(line, sizeof line, "%-40s %6s %9s %9s\n", "call id", "failed", "jitter %", "connect");
    out << line;
    for (const WorstCall& w : m_worst) {
        // The temporary strings live until the snprintf call is complete, so their c_str pointers
        // hold.
        std::snprintf(line, sizeof line, " %6u %9s %9s\n", w.failedChecks,
                      w.values[2] < 0 ? "-" : std::to_string(w.values[2]).c_str(),
                      w.values[0] < 0 ? "-" : std::to_string(w.values[0]).c_str());
        out << PaddedTerminalText(w.callId, 40) << line;
    }
}

namespace {

// Writes members without the enclosing braces, so that the caller can put a key or a side before
// them in the same object.
void WriteStatsJson(std::ostream& out, const GroupStats& g) {
    out << "\"calls\":" << g.calls << ",\"with_data\":" << g.withData << ",\"bad\":" << g.bad << ",\"measures\":{";
    for (std::size_t m = 0; m < g.measures.size(); ++m) {
        const ExactValues& v = g.measures[m];
        out << (m ? "," : "") << "\"" << FleetMeasures()[m].key << "\":{\"count\":" << v.Count();
        for (unsigned p : kPercentiles) out << ",\"p" << p << "\":" << v.Percentile(p);
        out << "}";
    }
    out << "}";
}

}  // namespace

void FleetGroups::WriteJson(std::ostream& out) const {
    out << "{\"schema\":" << kJsonSchema << ",\"by\":[";
    for (std::size_t f = 0; f < m_groupFields.size(); ++f)
        out << (f ? "," : "") << "\"" << FleetFields()[m_groupFields[f]].name << "\"";
    out << "],\"all\":{";
    WriteStatsJson(out, m_all);
    out << "},\"groups\":[";
    bool first = true;
    for (const auto& g : m_by) {
        out << (first ? "" : ",") << "{\"key\":{";
        first = false;
        for (std::size_t f = 0; f < m_groupFields.size(); ++f)
            out << (f ? "," : "") << "\"" << FleetFields()[m_groupFields[f]].name
                << "\":" << (g.first[f].empty() ? std::string("null") : JsonString(g.first[f]));
        out << "},";
        WriteStatsJson(out, g.second);
        out << "}";
    }
    out << "],\"compare\":[";
    for (std::size_t c = 0; c < m_compare.size(); ++c) {
        out << (c ? "," : "") << "{\"field\":\"" << FleetFields()[m_compare[c].field].name
            << "\",\"value\":" << JsonString(m_compare[c].value) << ",";
        WriteStatsJson(out, m_compared[c]);
        out << "}";
    }
    out << "],\"worst\":[";
    for (std::size_t i = 0; i < m_worst.size(); ++i) {
        const WorstCall& w = m_worst[i];
        out << (i ? "," : "") << "{\"call_id\":" << JsonString(w.callId) << ",\"failed_checks\":" << w.failedChecks;
        for (std::size_t m = 0; m < w.values.size(); ++m) {
            out << ",\"" << FleetMeasures()[m].key << "\":";
            if (w.values[m] < 0)
                out << "null";
            else
                out << w.values[m];
        }
        out << "}";
    }
    out << "]}\n";
}

// Splits at commas and keeps the order given, which becomes the order of the key's parts. For
// "day,region" start goes 0, 4, 11 and the loop ends past size 10. On false, out may hold the
// fields read so far.
bool ParseGroupFields(const std::string& text, std::vector<std::size_t>& out, std::string& error) {
    out.clear();
    std::size_t start = 0;
    // With <= a trailing comma or an empty text still yields one empty name for the lookup,
    // instead of being passed over.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        const std::size_t f = FleetFieldIndex(name);
        if (f == std::size_t(-1)) {
            error = "--by takes fields from day, client_version, platform, region, network, not \"" + name + "\"";
            return false;
        }
        if (std::find(out.begin(), out.end(), f) != out.end()) {
            error = "--by names " + name + " twice";
            return false;
        }
        out.push_back(f);
        start = end + 1;
    }
    return true;
}

bool ParseCompare(const std::string& text, std::vector<CompareSide>& out, std::string& error) {
    out.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string side = text.substr(start, end - start);
        const std::size_t eq = side.find('=');
        const std::size_t f = eq == std::string::npos ? std::size_t(-1) : FleetFieldIndex(side.substr(0, eq));
        // Without '=' f is already -1, so eq + 1 is not evaluated on npos. An empty value, as in
        // "region=", is refused. The first '=' splits, so a value may contain more of them.
        if (f == std::size_t(-1) || eq + 1 >= side.size()) {
            error =
                "--compare takes FIELD=A,FIELD=B (fields: day, client_version, platform, region, network), "
                "not \"" +
                side + "\"";
            return false;
        }
        out.push_back({f, side.substr(eq + 1)});
        start = end + 1;
    }
    // The two sides need not name the same field; just their number is checked.
    if (out.size() != 2) {
        error = "--compare takes two sides, FIELD=A,FIELD=B";
        return false;
    }
    return true;
}

}  // namespace kez::report
