// Writes N gross report records made by the library from seeded random calls, for the
// kez-report benchmark: every member kind filled, values of every width, some calls bad.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "report/report.h"

namespace {

// Distinct calls; the file repeats them, which keeps the making fast and the values varied.
constexpr unsigned kDistinct = 4096;

_NewGrossReportStruct OneCall(std::mt19937& rng) {
    auto pick = [&rng](KEZULONG lo, KEZULONG hi) { return std::uniform_int_distribution<KEZULONG>(lo, hi)(rng); };
    CKezReport r;
    r.WriteGrossReport(RST_CallStart, 0);
    // Two to six samples of every kind the intake takes, over wide ranges.
    for (int kind = RST_HardwareAbility; kind < RST_Reserved64; ++kind) {
        if (kind == RST_CallStart || kind == RST_Reserved17 || kind == RST_Reserved18) continue;
        KEZULONG top = pick(0, 3) == 0 ? 0xFFFFFFFFu : pick(0, 9) == 0 ? 100000 : 400;
        for (KEZULONG n = pick(2, 6); n > 0; --n) r.WriteGrossReport(_ReportSoloType(kind), pick(0, top));
    }
    _NewGrossReportStruct rec;
    r.GetGrossReport(&rec);
    r.CalculateFinalReportAudio(pick(1000, 3600000));
    return r.m_oGrossReportStruct;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_records COUNT OUTPUT\n");
        return 2;
    }
    unsigned long count = std::strtoul(argv[1], nullptr, 10);
    std::mt19937 rng(24);
    std::vector<_NewGrossReportStruct> calls;
    for (unsigned i = 0; i < kDistinct; ++i) calls.push_back(OneCall(rng));
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 2;
    bool ok = true;
    for (unsigned long i = 0; i < count && ok; ++i) ok = std::fwrite(&calls[i % kDistinct], sizeof calls[0], 1, f) == 1;
    return std::fclose(f) == 0 && ok ? 0 : 2;
}
