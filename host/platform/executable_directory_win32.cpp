/*
 * Asks Windows for the running program's full path, retrying with a larger buffer while the path
 * may be cut short, and returns its parent directory.
 */
#include "executable_directory.h"

#include <string>
#include <vector>

// Declared by hand: the kit keeps the system headers out of its sources.
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameW(void* module, wchar_t* path, unsigned long size);
}

namespace kez::host {

std::filesystem::path ExecutableDirectory() {
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const unsigned long n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (n == 0) {
            return {};
        }
        // A cut path returns the full buffer size, so 1024 of 1024 means retry.
        if (n < buffer.size() - 1) {
            return std::filesystem::path(std::wstring(buffer.data(), n)).parent_path();
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kez::host
