/*
 * Judges a decoded record against a fixed table of limits and words the result. Limits names the
 * fields, Checks resolves those names to field indexes once, and Judge runs the checks in table
 * order, adding a finding for each limit exceeded. A record with any finding is bad, and one whose
 * raw words are all zero is reported as having no data before a limit is tried. Headline and Find
 * then work from the stored status and findings alone.
 */
#include "verdict.h"

#include <cstring>

namespace kezreport {

namespace {

struct Check {
    Limit limit;
    std::size_t index;
};

const std::vector<Check>& Checks() {
    // Built on the first call and kept, so the lookup by name is not repeated for each record.
    static const std::vector<Check> checks = [] {
        std::vector<Check> c;
        for (const Limit& l : Limits()) c.push_back({l, DecodedFieldIndex(l.field)});
        return c;
    }();
    return checks;
}

std::string WithUnit(uint32_t v, const char* unit) {
    std::string u = unit;
    if (u.empty()) return std::to_string(v);
    return u == "%" ? std::to_string(v) + "%" : std::to_string(v) + " " + u;
}

}  // namespace

const std::vector<Limit>& Limits() {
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
    return "";
}

std::string Verdict::Headline() const {
    std::string s = StatusName();
    if (status == NoData) return s + ": the record holds no call data";
    if (status == Good) {
        // The division drops fractions: 3000 ms reads as 3 s, but a limit of 3500 would read as 3
        // s too.
        return s + ": loss at most " + std::to_string(kLossLimitPercent) + "%, jitter at most " +
               std::to_string(kJitterLimitMs) + " ms, connected within " + std::to_string(kConnectLimitMs / 1000) +
               " s, no error bit";
    }
    s += ": ";
    for (std::size_t i = 0; i < findings.size(); ++i) s += (i ? "; " : "") + findings[i].text;
    return s;
}

const Finding* Verdict::Find(const char* field) const {
    // Compares the text and not the pointers, so a name held in a different string literal matches
    // too.
    for (const Finding& f : findings)
        if (std::strcmp(f.field, field) == 0) return &f;
    return nullptr;
}

Verdict Judge(const DecodedRecord& rec) {
    Verdict v{Verdict::Good, {}};
    bool any = false;
    for (const DecodedField& f : rec.fields)
        for (uint32_t w : f.raw) any |= w != 0;
    // Without this early return an all-zero record would exceed no limit and be called good.
    if (!any) {
        v.status = Verdict::NoData;
        return v;
    }
    for (const Check& c : Checks()) {
        // A check whose index lies outside the decoded fields is passed over, which keeps the
        // access below in bounds.
        if (c.index >= rec.fields.size()) continue;
        const DecodedField& f = rec.fields[c.index];
        const FieldInfo& info = *f.info;
        switch (c.limit.how) {
        case Limit::ValueAbove:
            // Strictly above: a loss of exactly 5% passes and 6% is a finding.
            if (f.raw[0] > c.limit.limit)
                v.findings.push_back({info.name, std::string(info.title) + " " + WithUnit(f.raw[0], info.unit) +
                                                     " (limit " + WithUnit(c.limit.limit, info.unit) + ")"});
            break;
        case Limit::SharesAbove: {
            unsigned share = 0;
            uint32_t over = 0;
            unsigned from = 0;
            bool found = false;
            // Class k lies above bounds[4 * seriesWord + k - 1], so for seriesWord 1 and k = 2
            // that is bounds[5]. Starting at k = 0 would index before the array when seriesWord is
            // 0.
            for (unsigned k = 1; k < 4; ++k) {
                uint32_t bound = info.series->bounds[4 * info.seriesWord + k - 1];
                // Only a class that lies wholly above the limit counts. Against 60 ms, a class
                // over 100 ms is added, but one starting at 50 ms is not, as its samples may be
                // within the limit.
                if (bound >= c.limit.limit) {
                    share += f.shares[k].percent;
                    // Keeps the first class that counts: its bound goes into the text, and its
                    // number tells where the marked classes begin.
                    if (!found) {
                        over = bound;
                        from = k;
                    }
                    found = true;
                }
            }
            // The shares are summed before the test, so two classes of 6% each make 12% and a
            // finding, while a sum of exactly 10% passes.
            if (share > kShareOfSamplesPercent)
                v.findings.push_back({info.name,
                                      std::string(info.title) + " " + std::to_string(share) + "% of samples over " +
                                          WithUnit(over, SeriesUnitText(info)) + " (limit " +
                                          WithUnit(c.limit.limit, SeriesUnitText(info)) + ", " +
                                          std::to_string(kShareOfSamplesPercent) + "% of samples)",
                                      from});
            break;
        }
        case Limit::AnyBit:
            if (f.raw[0]) {
                std::string names;
                for (const ErrorBit& b : f.bits)
                    if (b.set) names += (names.empty() ? "" : " ") + std::string(b.name);
                // Unnamed bits are listed in hexadecimal after the names, so the text accounts for
                // them as well.
                if (f.otherBits) names += (names.empty() ? "" : " ") + HexText(f.otherBits, false);
                v.findings.push_back({info.name, std::string(info.title) + " " + names});
            }
            break;
        }
    }
    if (!v.findings.empty()) v.status = Verdict::Bad;
    return v;
}

}  // namespace kezreport
