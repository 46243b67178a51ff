/*
 * Judges a record against a fixed list of limits and words the result. Limits() names the fields;
 * Checks() resolves those names once into field places and share classes; Judge walks the checks
 * and stores a finding for each one that fails. Findings keep only figures and pointers, and the
 * text is built when Headline or Text is called. A finding's check number is its place in
 * Limits(), which ties the judging to the wording, so both lists must keep the same order.
 */
#include "verdict.h"

#include <cstring>

namespace kez::report {

namespace {

struct Check {
    Limit limit;
    std::size_t index;   // of the field in DecodedRecord::fields
    unsigned fromClass;  // SharesAbove: the first class wholly above the limit, 4 for none
    uint32_t over;       // and the bound it starts after
};

// Built on first use and then shared, so judging many records does not search for field names
// again.
const std::vector<Check>& Checks() {
    static const std::vector<Check> checks = [] {
        std::vector<Check> c;
        for (const Limit& l : Limits()) {
            Check check{l, DecodedFieldIndex(l.field), 4, 0};
            const FieldInfo* info = nullptr;
            for (const FieldInfo& f : RecordFields())
                if (std::strcmp(f.name, l.field) == 0) info = &f;
            if (l.how == Limit::SharesAbove && info && info->series)
                for (unsigned k = 3; k >= 1; --k) {
                    uint32_t bound = info->series->bounds[4 * info->seriesWord + k - 1];
                    // A bound equal to the limit still counts, because its class holds only
                    // samples beyond the bound: limit 100 accepts the class that starts after 100.
                    if (bound < l.limit) break;
                    check.fromClass = k;
                    check.over = bound;
                }
            c.push_back(check);
        }
        return c;
    }();
    return checks;
}

void AppendNumber(std::string& out, uint32_t v) {
    char buf[12];
    char* p = buf + sizeof buf;
    // The loop body runs before the test, so 0 is written as "0"; twelve characters are enough for
    // the ten digits of the largest value.
    do *--p = char('0' + v % 10);
    while (v /= 10);
    out.append(p, buf + sizeof buf);
}

void AppendWithUnit(std::string& out, uint32_t v, const char* unit) {
    AppendNumber(out, v);
    if (!*unit) return;
    // The percent sign stands right at the number, other units after a space: "36%", but "1500
    // ms".
    if (std::strcmp(unit, "%") != 0) out += ' ';
    out += unit;
}

}  // namespace

const std::vector<Limit>& Limits() {
    // A record gives at most one finding per entry, and Verdict::findings is declared for 16, so
    // the list must not outgrow that. Moving an entry changes the check numbers that Finding and
    // Failed use.
    static const std::vector<Limit> limits = {
        {"ucVideoPktLossRateRecvAvg", Limit::ValueAbove, kLossLimitPercent},
        {"ucVideoPktLossRateSendAvg", Limit::ValueAbove, kLossLimitPercent},
        {"ulAudioPacketLossRateSend", Limit::SharesAbove, kLossLimitPercent},
        {"ulAudioJitterSend", Limit::SharesAbove, kJitterLimitMs},
        {"ulVideoJitterRecvDetail", Limit::SharesAbove, kJitterLimitMs},
        {"ulVideoJitterSendDetail", Limit::SharesAbove, kJitterLimitMs},
        {"ulAudioConnectTime", Limit::ValueAbove, kConnectLimitMs},
        {"AudioErr", Limit::AnyBit, 0},
        {"VideoErr", Limit::AnyBit, 0},
    };
    return limits;
}

const char* Verdict::StatusName() const {
    switch (status) {
    case Good: return "good";
    case Bad: return "bad";
    case NoData: return "no data";
    }
    // Reached only for a status outside the enumeration.
    return "";
}

std::string Verdict::Headline() const {
    std::string s;
    AppendHeadline(s);
    return s;
}

void Verdict::AppendHeadline(std::string& s) const {
    s += StatusName();
    if (status == NoData) {
        s += ": the record holds no call data";
        return;
    }
    if (status == Good) {
        // Built from the threshold constants, so the sentence follows when they change; the
        // connect limit is divided down to whole seconds, 3000 ms giving 3.
        s += ": loss at most " + std::to_string(kLossLimitPercent) + "%, jitter at most " +
             std::to_string(kJitterLimitMs) + " ms, connected within " + std::to_string(kConnectLimitMs / 1000) +
             " s, no error bit";
        return;
    }
    s += ": ";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (i) s += "; ";
        findings[i].AppendText(s);
    }
}

std::string Finding::Text() const {
    std::string s;
    AppendText(s);
    return s;
}

void Finding::AppendText(std::string& s) const {
    // The finding does not store how it was judged; its check number leads back to the limit.
    const Limit& limit = Limits()[check];
    s += info->title;
    s += ' ';
    switch (limit.how) {
    case Limit::ValueAbove:
        AppendWithUnit(s, value, info->unit);
        s += " (limit ";
        AppendWithUnit(s, limit.limit, info->unit);
        s += ')';
        return;
    case Limit::SharesAbove:
        AppendNumber(s, value);
        s += "% of samples over ";
        // The class bound, not the limit: audio loss is judged against 5 but its shares are
        // counted over 10, and the text gives both.
        AppendWithUnit(s, over, SeriesUnitText(*info));
        s += " (limit ";
        AppendWithUnit(s, limit.limit, SeriesUnitText(*info));
        s += ", ";
        AppendNumber(s, kShareOfSamplesPercent);
        s += "% of samples)";
        return;
    case Limit::AnyBit: {
        std::size_t count = 0;
        const KezErrorBitName* names = ErrorBitNames(info->kind, count);
        bool first = true;
        for (std::size_t i = 0; i < count; ++i)
            if (value & names[i].ulMask) {
                if (!first) s += ' ';
                s += names[i].pszName;
                first = false;
            }
        // Bits without a name follow in hexadecimal, so a word that has only such bits still shows
        // why it failed.
        if (uint32_t other = UnnamedBits(info->kind, value)) {
            if (!first) s += ' ';
            s += HexText(other, false);
        }
        return;
    }
    }
}

const Finding* Verdict::Find(const char* field) const {
    for (const Finding& f : findings)
        if (std::strcmp(f.field, field) == 0) return &f;
    return nullptr;
}

const Finding* Verdict::Find(const FieldInfo& info) const {
    // Compares addresses, so info must be the very object the record's field points to, not a copy
    // of it.
    for (const Finding& f : findings)
        if (f.info == &info) return &f;
    return nullptr;
}

bool Verdict::Failed(std::size_t check) const {
    for (const Finding& f : findings)
        if (f.check == check) return true;
    return false;
}

Verdict Judge(const DecodedRecord& rec) {
    Verdict v;
    v.status = Verdict::Good;
    // A record without data gets no findings, and its status is neither good nor bad.
    if (!rec.hasData) {
        v.status = Verdict::NoData;
        return v;
    }
    const std::vector<Check>& checks = Checks();
    for (std::size_t c = 0; c < checks.size(); ++c) {
        const Check& check = checks[c];
        // A field place beyond the record's list skips the check, which then cannot fail.
        if (check.index >= rec.fields.size()) continue;
        const DecodedField& f = rec.fields[check.index];
        const FieldInfo& info = *f.info;
        Finding finding{info.name, c, 0, &info, f.raw[0], 0};
        switch (check.limit.how) {
        case Limit::ValueAbove:
            // Strictly above: with a limit of 5, a value of 5 passes and 6 fails.
            if (f.raw[0] > check.limit.limit) v.findings.push_back(finding);
            break;
        case Limit::SharesAbove: {
            unsigned share = 0;
            // Adds up the classes over the limit: 7% in class 2 and 4% in class 3 make 11, above
            // the 10 allowed. With fromClass 4 nothing is added and the check passes.
            for (unsigned k = check.fromClass; k < 4; ++k) share += ShareOf(f.raw[0], k);
            if (check.fromClass < 4) {
                finding.fromClass = check.fromClass;
                finding.over = check.over;
            }
            finding.value = share;
            if (share > kShareOfSamplesPercent) v.findings.push_back(finding);
            break;
        }
        case Limit::AnyBit:
            // Unnamed bits count as well.
            if (f.raw[0]) v.findings.push_back(finding);
            break;
        }
    }
    if (!v.findings.empty()) v.status = Verdict::Bad;
    return v;
}

}  // namespace kez::report
