#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kez::host {
namespace {

std::string Describe(const char* what, const std::filesystem::path& path, int code) {
    return std::string("cannot ") + what + " '" + path.u8string() + "': " + std::strerror(code);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Create(const std::filesystem::path& path, size_t bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Describe("create", path, errno);
        return nullptr;
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        error = Describe("size", path, errno);
        ::close(fd);
        return nullptr;
    }
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = Describe("map", path, errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<unsigned char*>(data), bytes, fd, 0));
}

std::unique_ptr<MappedFile> MappedFile::OpenExisting(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = Describe("open", path, errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        error = "empty queue file '" + path.u8string() + "'";
        ::close(fd);
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(info.st_size);
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = Describe("map", path, errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<unsigned char*>(data), bytes, fd, 0));
}

MappedFile::~MappedFile() {
    ::munmap(m_pData, m_uSize);
    ::close(static_cast<int>(m_iFile));
}

void MappedFile::Sync() {
    ::msync(m_pData, m_uSize, MS_ASYNC);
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
