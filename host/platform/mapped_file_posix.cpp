#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "mapped_file.h"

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

// Why a file we did not just make may not be used, or empty when it may.
std::string WhyNotOurs(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (info.st_uid != ::geteuid()) return "belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by other users";
    if (info.st_nlink != 1) return "has more than one name";
    return std::string();
}

// Opens an existing file for use as a queue, never through a link; -1 with `refusal` and
// `error` set when there is none or it is not ours.
int OpenOurs(const std::filesystem::path& path, std::string& error, MapRefusal& refusal) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        refusal = code == ENOENT ? MapRefusal::Missing : code == ELOOP ? MapRefusal::NotOurs : MapRefusal::Failed;
        error = code == ELOOP ? "queue file '" + path.u8string() + "' is a symbolic link; left alone"
                              : Describe("open", path, code);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        refusal = MapRefusal::Failed;
        error = Describe("look at", path, errno);
        ::close(fd);
        return -1;
    }
    const std::string why = WhyNotOurs(info);
    if (!why.empty()) {
        refusal = MapRefusal::NotOurs;
        error = "queue file '" + path.u8string() + "' " + why + "; left alone";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes the file for this mapping (g_oHeldMutex held); false, with the descriptor closed,
// when it is someone else's.
bool Hold(int fd, const std::filesystem::path& path, std::string& error, MapRefusal& refusal) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        refusal = MapRefusal::Failed;
        error = Describe("look at", path, errno);
        ::close(fd);
        return false;
    }
    if (HeldHere(info)) {
        refusal = MapRefusal::Busy;
        error = BusyMessage(path);
        ::close(fd);
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        const bool busy = errno == EAGAIN || errno == EACCES;
        refusal = busy ? MapRefusal::Busy : MapRefusal::Failed;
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

// False, with `refusal` and `error` set, when this process maps the file already: opening it
// again, and closing that, would end the record lock.
bool FreeHere(const std::filesystem::path& path, std::string& error, MapRefusal& refusal) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !HeldHere(info)) return true;
    refusal = MapRefusal::Busy;
    error = BusyMessage(path);
    return false;
}

// Mapped queues whose file someone else may cut: a store into a page past the file's end
// raises SIGBUS, which for these pages puts memory of the process's own in their place
// instead of ending the process. Fixed slots, so that the handler needs no lock.
struct GuardSlot {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> cut{false};
};
constexpr size_t kGuardSlots = 64;
GuardSlot g_aGuard[kGuardSlots];
struct sigaction g_oPreviousBus {};
uintptr_t g_uPageBytes = 4096;

void OnBus(int signal, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_aGuard) {
        if (at >= slot.begin.load(std::memory_order_acquire) && at < slot.end.load(std::memory_order_acquire)) {
            const int saved = errno;
            void* page = reinterpret_cast<void*>(at & ~(g_uPageBytes - 1));
            const bool replaced = ::mmap(page, g_uPageBytes, PROT_READ | PROT_WRITE,
                                         MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
            errno = saved;
            if (replaced) {
                slot.cut.store(true, std::memory_order_release);
                return;  // the store is made again, into the new page
            }
        }
    }
    // Not ours: whoever handled it before does, or the default ends the process once the
    // fault comes again.
    if ((g_oPreviousBus.sa_flags & SA_SIGINFO) != 0 && g_oPreviousBus.sa_sigaction != nullptr) {
        g_oPreviousBus.sa_sigaction(signal, info, context);
    } else if (g_oPreviousBus.sa_handler != SIG_DFL && g_oPreviousBus.sa_handler != SIG_IGN) {
        g_oPreviousBus.sa_handler(signal);
    } else {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &standard, nullptr);
    }
}

// A slot for the mapping, the handler installed with the first; null when all are taken
// (the mapping then goes unguarded, as before there was a guard).
GuardSlot* Guard(unsigned char* data, size_t bytes) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_uPageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_oPreviousBus);
    });
    for (GuardSlot& slot : g_aGuard) {
        if (slot.end.load(std::memory_order_relaxed) == 0) {
            slot.cut.store(false, std::memory_order_relaxed);
            slot.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
            slot.end.store(reinterpret_cast<uintptr_t>(data) + bytes, std::memory_order_release);
            return &slot;
        }
    }
    return nullptr;
}

GuardSlot* SlotOf(const unsigned char* data) {
    for (GuardSlot& slot : g_aGuard) {
        if (slot.begin.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(data) &&
            slot.end.load(std::memory_order_relaxed) != 0) {
            return &slot;
        }
    }
    return nullptr;
}

uint64_t IdentityOf(const struct stat& info) {
    return static_cast<uint64_t>(info.st_ino) ^ (static_cast<uint64_t>(info.st_dev) << 48);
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
    Guard(static_cast<unsigned char*>(data), bytes);
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<unsigned char*>(data), bytes, fd, 0));
}

std::unique_ptr<MappedFile> MappedFile::Create(const std::filesystem::path& path, size_t bytes, std::string& error,
                                               MapRefusal& refusal) {
    refusal = MapRefusal::None;
    std::lock_guard<std::mutex> lock(g_oHeldMutex);
    if (!FreeHere(path, error, refusal)) {
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Someone's queue, or something in its place: said what it is, and left as it is.
        const int existing = OpenOurs(path, error, refusal);
        if (existing >= 0 && Hold(existing, path, error, refusal)) {
            Release(existing);
            refusal = MapRefusal::Exists;
            error = "queue file '" + path.u8string() + "' is there already, with lines not yet recovered";
        }
        return nullptr;
    }
    if (fd < 0) {
        refusal = MapRefusal::Failed;
        error = Describe("create", path, errno);
        return nullptr;
    }
    if (!Hold(fd, path, error, refusal)) {
        return nullptr;
    }
    // Every block now: a sparse file would fault at the first store into a page the disk
    // has no room for.
    const int code = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (code != 0) {
        refusal = MapRefusal::Failed;
        error = Describe("reserve disk space for", path, code);
        ::unlink(path.c_str());  // made just now by this call
        Release(fd);
        return nullptr;
    }
    return MapHeld(fd, bytes, path, error);
}

std::unique_ptr<MappedFile> MappedFile::OpenExisting(const std::filesystem::path& path, std::string& error,
                                                     MapRefusal& refusal) {
    refusal = MapRefusal::None;
    std::lock_guard<std::mutex> lock(g_oHeldMutex);
    if (!FreeHere(path, error, refusal)) {
        return nullptr;
    }
    const int fd = OpenOurs(path, error, refusal);
    if (fd < 0 || !Hold(fd, path, error, refusal)) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > static_cast<uint64_t>(~size_t(0))) {
        refusal = MapRefusal::Failed;
        error = "empty queue file '" + path.u8string() + "'";
        Release(fd);
        return nullptr;
    }
    return MapHeld(fd, static_cast<size_t>(info.st_size), path, error);
}

MappedFile::~MappedFile() {
    if (GuardSlot* slot = SlotOf(m_data)) {
        slot->end.store(0, std::memory_order_release);
        slot->begin.store(0, std::memory_order_release);
    }
    ::munmap(m_data, m_size);
    std::lock_guard<std::mutex> lock(g_oHeldMutex);
    Release(static_cast<int>(m_file));
}

bool MappedFile::Intact() const {
    const GuardSlot* slot = SlotOf(m_data);
    if (slot != nullptr && slot->cut.load(std::memory_order_acquire)) {
        return false;
    }
    struct stat info {};
    return ::fstat(static_cast<int>(m_file), &info) != 0 || static_cast<uint64_t>(info.st_size) >= m_size;
}

void MappedFile::PrepareForStores(size_t offset, size_t bytes) const {
#if defined(MADV_POPULATE_WRITE)
    const uintptr_t page = g_uPageBytes;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(m_data + offset) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_data + (offset + bytes < m_size ? offset + bytes : m_size));
    if (end > begin) {
        // Fails on an older kernel, or past the end of a cut file: a hint either way.
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)offset;
    (void)bytes;
#endif
}

bool MappedFile::Remove(const std::filesystem::path& path) const {
    struct stat named {
    }, held{};
    if (::lstat(path.c_str(), &named) != 0 || ::fstat(static_cast<int>(m_file), &held) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool FileSizeAndIdentity(const std::filesystem::path& path, uint64_t& size, uint64_t& identity) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    identity = IdentityOf(info);
    return true;
}

bool ReadRegularFile(const std::filesystem::path& path, uint64_t offset, size_t maxBytes, std::string& out,
                     uint64_t& size, uint64_t& identity) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        size = static_cast<uint64_t>(info.st_size);
        identity = IdentityOf(info);
        const uint64_t available = size > offset ? size - offset : 0;
        out.resize(available < maxBytes ? static_cast<size_t>(available) : maxBytes);
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::pread(fd, &out[got], out.size() - got, static_cast<off_t>(offset + got));
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                break;
            }
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    }
    ::close(fd);
    return ok;
}

bool CutRegularFile(const std::filesystem::path& path, uint64_t identity, uint64_t size, uint64_t newSize) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IdentityOf(info) == identity &&
                    static_cast<uint64_t>(info.st_size) == size && ::ftruncate(fd, static_cast<off_t>(newSize)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace kez::host
