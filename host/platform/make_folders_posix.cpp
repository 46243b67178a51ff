#include "make_folders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace kez::host {

namespace fs = std::filesystem;

namespace {

bool Refuse(const fs::path& folder, const std::string& why, std::string& error) {
    error = "cannot make the log folder '" + folder.string() + "': " + why;
    return false;
}

// Ours, or the system's.
bool TrustedOwner(const struct stat& info) { return info.st_uid == ::geteuid() || info.st_uid == 0; }

}  // namespace

bool MakeMissingFolders(const fs::path& folder, std::string& error) {
    if (folder.empty()) return true;
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec).lexically_normal();
    if (ec) return Refuse(folder, ec.message(), error);
    // The deepest folder that exists; the names below it are to be made.
    fs::path existing = full;
    std::vector<fs::path> missing;
    struct stat info;
    while (::stat(existing.c_str(), &info) != 0) {
        if (errno != ENOENT || !existing.has_relative_path()) return true;  // the open says why
        missing.push_back(existing.filename());
        existing = existing.parent_path();
    }
    if (missing.empty()) return true;
    // A link of another user in front of the folders to make would choose where they go.
    struct stat link;
    if (::lstat(existing.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !TrustedOwner(link))
        return Refuse(folder, "'" + existing.string() + "' is a link of another user", error);
    int dir = ::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Refuse(folder, "'" + existing.string() + "': " + std::strerror(errno), error);
    if (::fstat(dir, &info) != 0 || !TrustedOwner(info)) {
        ::close(dir);
        return Refuse(folder, "'" + existing.string() + "' belongs to another user", error);
    }
    fs::path made = existing;
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        made /= *name;
        if (::mkdirat(dir, name->c_str(), 0700) != 0 && errno != EEXIST) {
            const int code = errno;
            ::close(dir);
            return Refuse(folder, "'" + made.string() + "': " + std::strerror(code), error);
        }
        // Made by us or by someone else meanwhile: opened without following a link, then
        // taken only when it is a folder of ours.
        const int next = ::openat(dir, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        ::close(dir);
        if (next < 0) {
            if (::fstatat(AT_FDCWD, made.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
                return Refuse(folder, "'" + made.string() + "' is a link", error);
            return Refuse(folder, "'" + made.string() + "': " + std::strerror(code), error);
        }
        if (::fstat(next, &info) != 0 || info.st_uid != ::geteuid()) {
            ::close(next);
            return Refuse(folder, "'" + made.string() + "' belongs to another user", error);
        }
        dir = next;
    }
    ::close(dir);
    return true;
}

}  // namespace kez::host
