// Log files of the host benchmarks, started afresh for each benchmark.
#ifndef KEZTRACE2_BENCH_HOST_LOG_FILES_H
#define KEZTRACE2_BENCH_HOST_LOG_FILES_H

#include <filesystem>
#include <string>
#include <system_error>

// Removes `name` and the numbered files that rotation made of it, in the kit's form
// ("x.log.1") and in spdlog's ("x.1.log"); returns `name`.
inline std::filesystem::path FreshLogFile(const std::filesystem::path& name) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    for (int i = 1; i <= 4; ++i) {
        std::filesystem::path kit = name;
        kit += "." + std::to_string(i);
        std::filesystem::path peer = name;
        peer.replace_extension("." + std::to_string(i) + name.extension().string());
        std::filesystem::remove(kit, ignored);
        std::filesystem::remove(peer, ignored);
    }
    return name;
}

#endif
