// Internal to the host kit: a file the kit appends whole frames to, opened by the rules for
// files beside a log: created new for the calling user only, or reused only when it is a
// regular file of that user, never through a symbolic link.
#ifndef KEZTRACE2_HOST_PLATFORM_OWNED_APPEND_FILE_H
#define KEZTRACE2_HOST_PLATFORM_OWNED_APPEND_FILE_H

#include <cstddef>
#include <filesystem>
#include <string>

#include "append_file.h"

namespace kez::host {

// kNoAppendHandle on failure, with error (an errno value) or why (a refusal by the rules).
AppendHandle OpenOwnedAppendFile(const std::filesystem::path& path, int& error, std::string& why);

// One write of all of data at the file's end; false (error set) when the system took less.
bool AppendOnce(AppendHandle file, const char* data, std::size_t size, int& error);

}  // namespace kez::host

#endif
