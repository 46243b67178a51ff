#include "make_folders.h"

#include <windows.h>

#include <vector>

#include "../utf8.h"

namespace kez::host {

namespace fs = std::filesystem;

namespace {

bool Refuse(const fs::path& folder, const std::string& why, std::string& error) {
    std::string name;
    AppendUtf8(name, folder.c_str());
    error = "cannot make the log folder '" + name + "': " + why;
    return false;
}

std::string Named(const fs::path& path, const char* what) {
    std::string name;
    AppendUtf8(name, path.c_str());
    return "'" + name + "' " + what;
}

}  // namespace

// A new folder takes the permissions its parent passes on, as every file the kit makes does.
bool MakeMissingFolders(const fs::path& folder, std::string& error) {
    if (folder.empty()) return true;
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec).lexically_normal();
    if (ec) return Refuse(folder, ec.message(), error);
    fs::path existing = full;
    std::vector<fs::path> missing;
    while (GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if ((code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) || !existing.has_relative_path())
            return true;  // the open says why
        missing.push_back(existing.filename());
        existing = existing.parent_path();
    }
    fs::path made = existing;
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        made /= *name;
        if (!CreateDirectoryW(made.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return Refuse(folder, Named(made, "cannot be made"), error);
        // Made meanwhile by someone else as a link (a junction or symbolic link): not followed.
        const DWORD attributes = GetFileAttributesW(made.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Refuse(folder, Named(made, "is not a folder"), error);
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Refuse(folder, Named(made, "is a link"), error);
    }
    return true;
}

}  // namespace kez::host
