#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace kez::host {
namespace {

std::string Describe(const char* what, const std::filesystem::path& path, int code) {
    return std::string("cannot ") + what + " '" + path.u8string() + "': " + std::strerror(code);
}

// Files this process has mapped. A record lock keeps other processes out and goes with the
// process at once, however it ends; but it is the process's, not the descriptor's, so a
// second mapping here is told apart by this list instead.
std::mutex g_oHeldMutex;
std::set<std::pair<dev_t, ino_t>> g_setHeld;

bool HeldHere(const struct stat& info) { return g_setHeld.count({info.st_dev, info.st_ino}) != 0; }

std::string BusyMessage(const std::filesystem::path& path) {
    return "queue file '" + path.u8string() + "' is in use by another process";
}

// Takes the file for this mapping (g_oHeldMutex held); false, with the descriptor closed,
// when it is someone else's.
bool Hold(int fd, const std::filesystem::path& path, std::string& error, bool& busy) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = Describe("look at", path, errno);
        ::close(fd);
        return false;
    }
    if (HeldHere(info)) {
        busy = true;
        error = BusyMessage(path);
        ::close(fd);
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        busy = errno == EAGAIN || errno == EACCES;
        error = busy ? BusyMessage(path) : Describe("lock", path, errno);
        ::close(fd);
        return false;
    }
    g_setHeld.insert({info.st_dev, info.st_ino});
    return true;
}

// Lets go of a held file whose mapping could not be made.
void Release(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        g_setHeld.erase({info.st_dev, info.st_ino});
    }
    ::close(fd);
}

// True when the file is mapped here already: opening it again, and closing that, would end
// the record lock.
bool MappedHere(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && HeldHere(info);
}

// False, with `busy` and `error` set, when this process maps the file already.
bool FreeHere(const std::filesystem::path& path, std::string& error, bool& busy) {
    if (!MappedHere(path)) return true;
    busy = true;
    error = BusyMessage(path);
    return false;
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::MapHeld(intptr_t file, size_t bytes, const std::filesystem::path& path,
                                                std::string& error) {
    const int fd = static_cast<int>(file);
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = Describe("map", path, errno);
        Release(fd);
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<unsigned char*>(data), bytes, fd, 0));
}

std::unique_ptr<MappedFile> MappedFile::Create(const std::filesystem::path& path, size_t bytes, std::string& error,
                                               bool& busy) {
    busy = false;
    std::lock_guard<std::mutex> lock(g_oHeldMutex);
    if (!FreeHere(path, error, busy)) {
        return nullptr;
    }
    // Emptied only once it is ours.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Describe("create", path, errno);
        return nullptr;
    }
    if (!Hold(fd, path, error, busy)) {
        return nullptr;
    }
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        error = Describe("size", path, errno);
        Release(fd);
        return nullptr;
    }
    return MapHeld(fd, bytes, path, error);
}

std::unique_ptr<MappedFile> MappedFile::OpenExisting(const std::filesystem::path& path, std::string& error,
                                                     bool& busy) {
    busy = false;
    std::lock_guard<std::mutex> lock(g_oHeldMutex);
    if (!FreeHere(path, error, busy)) {
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = Describe("open", path, errno);
        return nullptr;
    }
    if (!Hold(fd, path, error, busy)) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        error = "empty queue file '" + path.u8string() + "'";
        Release(fd);
        return nullptr;
    }
    return MapHeld(fd, static_cast<size_t>(info.st_size), path, error);
}

MappedFile::~MappedFile() {
    ::munmap(m_pData, m_uSize);
    std::lock_guard<std::mutex> lock(g_oHeldMutex);
    Release(static_cast<int>(m_iFile));
}

bool FileSizeAndIdentity(const std::filesystem::path& path, uint64_t& size, uint64_t& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    identity = static_cast<uint64_t>(info.st_ino) ^ (static_cast<uint64_t>(info.st_dev) << 48);
    return true;
}

}  // namespace kez::host
