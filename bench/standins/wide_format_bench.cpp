// The trace log's typical lines through our formatter and through glibc's vswprintf (which
// takes "%ls" for a wide string where ours takes "%s"), into the same 10240-character
// buffer: text and integers, hex and padding, floating point; and our counting mode, the
// stand-in for the runtime's counting call. Compare the ratios of one run.
#include <benchmark/benchmark.h>
#include <stdarg.h>
#include <wchar.h>

#include <string>

#include "platform/standins/wide_format.h"

namespace {

thread_local wchar_t g_szLine[10240];

int Ours(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = kez::WideFormatV(g_szLine, 10240, pszFormat, args);
    va_end(args);
    return n;
}

int OursCount(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = kez::WideFormatCountV(pszFormat, args);
    va_end(args);
    return n;
}

int Glibc(const wchar_t* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int n = vswprintf(g_szLine, 10240, pszFormat, args);
    va_end(args);
    return n;
}

const wchar_t* volatile g_pszStream = L"camera-1";
volatile int g_nFrame = 1234;
volatile unsigned g_uRate = 768;

void BM_Ours(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(L"frame %d of stream %s at %u kbps", g_nFrame, g_pszStream, g_uRate));
}
BENCHMARK(BM_Ours)->ThreadRange(1, 8);

void BM_OursCount(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(OursCount(L"frame %d of stream %s at %u kbps", g_nFrame, g_pszStream, g_uRate));
}
BENCHMARK(BM_OursCount)->ThreadRange(1, 8);

void BM_Glibc(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Glibc(L"frame %d of stream %ls at %u kbps", g_nFrame, g_pszStream, g_uRate));
}
BENCHMARK(BM_Glibc)->ThreadRange(1, 8);

// The report dump's kind of line: padding and hex.
void BM_OursHex(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(L"Detail = 0x%08x%s (%d,%d,%d,%d)", 0xabcdu, L"[0-3]", 1, 22, 333, 4444));
}
BENCHMARK(BM_OursHex);

void BM_GlibcHex(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Glibc(L"Detail = 0x%08x%ls (%d,%d,%d,%d)", 0xabcdu, L"[0-3]", 1, 22, 333, 4444));
}
BENCHMARK(BM_GlibcHex);

// The call-quality kind of line: fixed, padded and general floating point.
volatile double g_dJitter = 12.347;
volatile double g_dLoss = 0.25;
volatile double g_dRate = 768.5;

void BM_OursFloat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Ours(L"jitter %.2f ms, loss %5.1f%%, rate %g", g_dJitter, g_dLoss, g_dRate));
}
BENCHMARK(BM_OursFloat);

void BM_GlibcFloat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Glibc(L"jitter %.2f ms, loss %5.1f%%, rate %g", g_dJitter, g_dLoss, g_dRate));
}
BENCHMARK(BM_GlibcFloat);

// One long "%s": the copy of a wide string, 100 to 10,000 characters (the line holds up to
// 10,240), against glibc and against a plain wmemcpy of the same characters, the floor.
std::wstring LongText(benchmark::State& state) { return std::wstring(size_t(state.range(0)), L'x'); }

void BM_OursLongString(benchmark::State& state) {
    const std::wstring text = LongText(state);
    for (auto _ : state) benchmark::DoNotOptimize(Ours(L"%s", text.c_str()));
}
BENCHMARK(BM_OursLongString)->Arg(100)->Arg(1000)->Arg(10000);

void BM_GlibcLongString(benchmark::State& state) {
    const std::wstring text = LongText(state);
    for (auto _ : state) benchmark::DoNotOptimize(Glibc(L"%ls", text.c_str()));
}
BENCHMARK(BM_GlibcLongString)->Arg(100)->Arg(1000)->Arg(10000);

void BM_WmemcpyLongString(benchmark::State& state) {
    const std::wstring text = LongText(state);
    for (auto _ : state) {
        wmemcpy(g_szLine, text.c_str(), text.size() + 1);
        benchmark::DoNotOptimize(g_szLine);
    }
}
BENCHMARK(BM_WmemcpyLongString)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
