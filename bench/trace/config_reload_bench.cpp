// What a reload costs for a large configuration file: the section read and indexed once,
// then the threshold and both lists looked up (the lookups are all that runs under the
// configuration gate), against the per-key reading that reads the whole file again for
// every key. Files: the full lists in [Log], and padding of the given size either inside
// [Log] after the lists (many keys to index), in other sections after [Log] (lines to pass
// over), or in other sections before [Log] (every per-key read goes through all of it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix_path.h"
#include "platform/profile.h"
#include "trace/trace_config.h"

namespace {

enum class Padding { InLog, InOtherSections, BeforeLog };

const char* NameOf(Padding where) {
    return where == Padding::InLog ? "log" : where == Padding::InOtherSections ? "other" : "before";
}

std::string MakeText(size_t nBytes, Padding where) {
    std::string log = "[Log]\ntracelevel=3\n";
    for (int i = 0; i < 100; ++i) log += "filter" + std::to_string(i) + "=+Module" + std::to_string(i) + "\n";
    for (int i = 0; i < 100; ++i) log += "content" + std::to_string(i) + "=-text" + std::to_string(i) + "\n";
    std::string padding;
    for (int n = 0; log.size() + padding.size() < nBytes; ++n) {
        if (where != Padding::InLog && n % 100 == 0) padding += "[Other" + std::to_string(n) + "]\n";
        padding += "padding" + std::to_string(n) + " = a value of some length for the padding key\n";
    }
    return where == Padding::BeforeLog ? padding + log : log + padding;
}

// The file's path in Windows form, written once per size and kind.
std::wstring FileFor(size_t nBytes, Padding where) {
    std::string name = "reload_bench_" + std::to_string(nBytes) + "_" + NameOf(where) + ".ini";
    std::filesystem::path file = std::filesystem::temp_directory_path() / name;
    if (!std::filesystem::exists(file) || std::filesystem::file_size(file) < nBytes) {
        std::ofstream(file, std::ios::binary) << MakeText(nBytes, where);
    }
    std::vector<wchar_t> wide(file.string().size() + 1);
    WidePathFromPosix(file.string().c_str(), wide.data(), wide.size());
    return wide.data();
}

void LoadAll(const kez::ProfileSection& cfg) {
    LogFilterList modules, contents;
    benchmark::DoNotOptimize(ReadTraceLevelFromSection(cfg));
    LoadFilterListFromSection(modules, L"filter", cfg);
    LoadFilterListFromSection(contents, L"content", cfg);
    if (modules.Count() != 100 || contents.Count() != 100) std::abort();
    benchmark::DoNotOptimize(modules);
    benchmark::DoNotOptimize(contents);
}

// The whole reload's reading: one read of the file, then every key.
void BM_Reload_SectionOnce(benchmark::State& state, Padding where) {
    const std::wstring path = FileFor((size_t)state.range(0), where);
    for (auto _ : state) {
        kez::ProfileSection cfg;
        ReadCfgSection(path.c_str(), cfg);
        LoadAll(cfg);
    }
}

// The part under the gate: the lookups alone.
void BM_Reload_LookupsOnly(benchmark::State& state, Padding where) {
    const std::wstring path = FileFor((size_t)state.range(0), where);
    kez::ProfileSection cfg;
    ReadCfgSection(path.c_str(), cfg);
    for (auto _ : state) LoadAll(cfg);
}

// The peer: each key through the profile function, which reads the file again.
void BM_Reload_PerKey(benchmark::State& state, Padding where) {
    const std::wstring path = FileFor((size_t)state.range(0), where);
    for (auto _ : state) {
        benchmark::DoNotOptimize(OsGetPrivateProfileInt(L"Log", L"tracelevel", 0, path.c_str()));
        for (const wchar_t* prefix : {L"filter", L"content"}) {
            for (int i = 0; i < 100; ++i) {
                wchar_t szValue[129];
                std::wstring key = prefix + std::to_wstring(i);
                if (OsGetPrivateProfileString(L"Log", key.c_str(), L"", szValue, 129, path.c_str()) < 2) std::abort();
            }
        }
    }
}

// A [Log] of n keys besides the lists: ordinary names, or names whose last character makes
// the low 20 bits of their FNV-1a hash zero, so that an unseeded index of that hash puts
// them all in one slot.
enum class Names { Plain, Colliding };

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

std::string NamesText(int64_t nNames, Names kind) {
    std::string text = MakeText(0, Padding::InLog);
    for (int64_t i = 0; i < nNames; ++i) {
        std::string name = (kind == Names::Plain ? "plain" : "c") + std::to_string(i);
        if (kind == Names::Colliding) {
            uint32_t h = 2166136261u;
            for (char c : name) h = (h ^ (uint32_t)(unsigned char)c) * 16777619u;
            uint32_t last = h & 0xFFFFF;
            if (last < 0x80 || (last >= 0xD800 && last <= 0xDFFF)) last |= 0x100000;
            AppendUtf8(name, last);
        }
        text += name + "=v\n";
    }
    return text;
}

std::wstring NamesFile(int64_t nNames, Names kind) {
    std::string name =
        "reload_bench_names_" + std::to_string(nNames) + (kind == Names::Plain ? "_plain" : "_colliding");
    std::filesystem::path file = std::filesystem::temp_directory_path() / (name + ".ini");
    std::ofstream(file, std::ios::binary) << NamesText(nNames, kind);
    std::vector<wchar_t> wide(file.string().size() + 1);
    WidePathFromPosix(file.string().c_str(), wide.data(), wide.size());
    return wide.data();
}

void BM_Reload_Names(benchmark::State& state, Names kind) {
    const std::wstring path = NamesFile(state.range(0), kind);
    for (auto _ : state) {
        kez::ProfileSection cfg;
        ReadCfgSection(path.c_str(), cfg);
        LoadAll(cfg);
    }
}

// Built to collide against ordinary, side by side; colliding ones at 10^6 took minutes
// with an index whose worst case depended on the names.
BENCHMARK_CAPTURE(BM_Reload_Names, plain, Names::Plain)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload_Names, colliding, Names::Colliding)->Arg(200000)->Unit(benchmark::kMillisecond);

const int64_t kMB = 1 << 20;

BENCHMARK_CAPTURE(BM_Reload_SectionOnce, in_log, Padding::InLog)
    ->Arg(kMB)
    ->Arg(50 * kMB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload_SectionOnce, in_other, Padding::InOtherSections)
    ->Arg(kMB)
    ->Arg(50 * kMB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload_SectionOnce, before_log, Padding::BeforeLog)
    ->Arg(kMB)
    ->Arg(10 * kMB)
    ->Arg(50 * kMB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload_LookupsOnly, in_log, Padding::InLog)->Arg(50 * kMB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reload_PerKey, in_log, Padding::InLog)->Arg(kMB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload_PerKey, in_other, Padding::InOtherSections)->Arg(kMB)->Unit(benchmark::kMillisecond);
// At 50 MB one per-key reload takes seconds; 10 MB shows the ratio.
BENCHMARK_CAPTURE(BM_Reload_PerKey, before_log, Padding::BeforeLog)
    ->Arg(kMB)
    ->Arg(10 * kMB)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
