// The pieces of a delivered message, each alone, to show where its time goes: one pass
// through the read section of a version gate, the text formatting, and a filter test.
#include <benchmark/benchmark.h>

#include <cstdarg>

#include "platform/crt.h"
#include "trace/filter_list.h"
#include "trace/version_gate.h"

namespace {

void BM_Part_GatePass(benchmark::State& state) {
    static CVersionGate gate;
    for (auto _ : state) gate.EndRead(gate.BeginRead());
}

int FormatInto(wchar_t* pszOut, size_t nRoom, const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = KezVsnwprintf(pszOut, nRoom, pszFormat, args);
    va_end(args);
    return n;
}

void BM_Part_FormatText(benchmark::State& state) {
    wchar_t szLine[10240];
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatInto(szLine, 10000, L"frame %d of stream %s at %u kbps", ++frame, L"cam", 300u));
        benchmark::ClobberMemory();
    }
}

void BM_Part_ModuleFilterTest(benchmark::State& state) {
    static LogFilterList list;
    LogFilterEntry entry = {};
    entry.bInclude = true;
    entry.szText[0] = L'V', entry.szText[1] = L'i', entry.szText[2] = L'd', entry.szText[3] = L'e',
    entry.szText[4] = L'o';
    list.Clear();
    list.Append(entry);
    for (auto _ : state) benchmark::DoNotOptimize(TestFilterList(list, L"AudioEngine"));
}

LogFilterEntry Entry(bool bInclude, const wchar_t* pszText) {
    LogFilterEntry entry = {};
    entry.bInclude = bInclude;
    for (size_t i = 0; pszText[i]; ++i) entry.szText[i] = pszText[i];
    return entry;
}

// The two lists of the delivered benchmark with filters, on its module and text: each
// finds its include entry after passing over an exclude entry that does not occur.
void BM_Part_TwoFilterLists(benchmark::State& state) {
    static LogFilterList modules, contents;
    modules.Clear();
    modules.Append(Entry(false, L"Video"));
    modules.Append(Entry(true, L"Audio"));
    contents.Clear();
    contents.Append(Entry(false, L"secret"));
    contents.Append(Entry(true, L"stream"));
    const wchar_t szText[] = L"frame 123456 of stream cam at 300 kbps";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TestFilterList(modules, L"AudioEngine"));
        benchmark::DoNotOptimize(TestFilterList(contents, szText, sizeof(szText) / sizeof(wchar_t) - 1));
    }
}

// n exclude entries, none of which occurs in a short line: every entry is looked for over
// the whole line.
void BM_Part_ExcludeEntriesOnShortLine(benchmark::State& state) {
    static LogFilterList contents;
    static const wchar_t* const kTexts[] = {L"secret",  L"password", L"token",  L"private",
                                            L"session", L"cookie",   L"apikey", L"bearer"};
    contents.Clear();
    for (int64_t i = 0; i < state.range(0); ++i) contents.Append(Entry(false, kTexts[i]));
    const wchar_t szText[] = L"frame 123456 of stream cam at 300 kbps";
    for (auto _ : state)
        benchmark::DoNotOptimize(TestFilterList(contents, szText, sizeof(szText) / sizeof(wchar_t) - 1));
}

BENCHMARK(BM_Part_GatePass)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_Part_FormatText);
BENCHMARK(BM_Part_ModuleFilterTest);
BENCHMARK(BM_Part_TwoFilterLists);
BENCHMARK(BM_Part_ExcludeEntriesOnShortLine)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
