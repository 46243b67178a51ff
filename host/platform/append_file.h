// Internal to the host kit: a log file written through the system's own calls rather than a
// stdio buffer, so that the writer knows exactly how many bytes reached the file and can cut a
// torn line off again.
#ifndef KEZTRACE2_HOST_PLATFORM_APPEND_FILE_H
#define KEZTRACE2_HOST_PLATFORM_APPEND_FILE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kez::host {

using AppendHandle = intptr_t;
constexpr AppendHandle kNoAppendHandle = -1;

// Opens (creating when missing) for appending; kNoAppendHandle with `error` (an errno value)
// on failure.
AppendHandle OpenAppendFile(const std::filesystem::path& path, int& error);
void CloseAppendFile(AppendHandle file);

// Writes until all of `data` is written or the system refuses; returns the bytes written,
// with `error` set when that is fewer than `size`.
size_t WriteAppendFile(AppendHandle file, const char* data, size_t size, int& error);

// The file's current size, and cutting it back to `size`; false when the system refuses.
bool AppendFileSize(AppendHandle file, uint64_t& size);
bool CutAppendFile(AppendHandle file, uint64_t size);

enum class FileStanding {
    InPlace,   // the path still names the open file
    Deleted,   // the open file has no name left: what is written to it is lost
    Replaced,  // the path names another file now (the open one was moved away), or none
};
// Where the systems lets a file be deleted or moved while open (not Windows, where the kit's
// files are opened without delete sharing), whether that happened.
FileStanding StandingOf(AppendHandle file, const std::filesystem::path& path);

// The last time the file at `path` was written; false when it cannot be read.
bool LastWriteTime(const std::filesystem::path& path, std::chrono::system_clock::time_point& when);

// The system's words for an errno value.
std::string ErrorText(int error);

}  // namespace kez::host

#endif
