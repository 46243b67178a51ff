// Writes configuration files beside the test program (its working directory).
#ifndef KEZTRACE2_TESTS_SUPPORT_CFG_FILE_H
#define KEZTRACE2_TESTS_SUPPORT_CFG_FILE_H

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

inline const char kCfgName[] = "KezTraceCfg.ini";

// Each write gets a modification time of its own: the Windows profile functions keep a
// parsed file until its time changes, and two writes within one tick of the file system's
// clock would otherwise look like one.
inline void WriteTextFile(const std::string& name, const std::string& text) {
    static std::atomic<int> nWrites{0};
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::error_code error;
    auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(++nWrites);
    std::filesystem::last_write_time(name, when, error);
}

inline void RemoveFile(const std::string& name) { std::remove(name.c_str()); }

// Replaces "KezTraceCfg.ini" beside the program with exactly these bytes; the library
// reads it at the next Log_AddListener.
inline void WriteTraceConfig(const std::string& content) { WriteTextFile(kCfgName, content); }
inline void RemoveTraceConfig() { RemoveFile(kCfgName); }

#endif
