/*
 * Finds the program's directory by resolving the /proc/self/exe link, or returns an empty path on
 * failure.
 */
#include "executable_directory.h"

#include <system_error>

namespace kez::host {

std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace kez::host
