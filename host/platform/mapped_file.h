// Internal to the host kit: a file mapped into memory, shared with the file itself. What is
// stored in the mapping reaches the file through the operating system's page cache even when
// the process dies right afterwards, however it dies. The file is held exclusively while it is
// mapped (a lock on Linux, the sharing mode on Windows), and the system lets go of it with the
// process. One file per system beside this header.
#ifndef KEZTRACE2_HOST_PLATFORM_MAPPED_FILE_H
#define KEZTRACE2_HOST_PLATFORM_MAPPED_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kez::host {

class MappedFile {
public:
    // Creates the file afresh (an existing one is emptied first) with `bytes` zero bytes and
    // maps it; null, with `error` saying why, on failure. `busy` tells that another process
    // holds the file.
    static std::unique_ptr<MappedFile> Create(const std::filesystem::path& path, size_t bytes, std::string& error,
                                              bool& busy);
    // Maps an existing file whole; null when it is missing, empty, held by another process
    // (`busy`) or cannot be mapped.
    static std::unique_ptr<MappedFile> OpenExisting(const std::filesystem::path& path, std::string& error, bool& busy);

    // Unmaps and closes; the file stays.
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    unsigned char* Data() const { return m_pData; }
    size_t Size() const { return m_uSize; }

private:
    MappedFile(unsigned char* data, size_t size, intptr_t file, intptr_t mapping)
        : m_pData(data), m_uSize(size), m_iFile(file), m_iMapping(mapping) {}
    // Maps the first `bytes` of a file opened and held for it (descriptor or handle); lets go
    // of the file when the mapping cannot be made. Create and OpenExisting end here.
    static std::unique_ptr<MappedFile> MapHeld(intptr_t file, size_t bytes, const std::filesystem::path& path,
                                               std::string& error);

    unsigned char* m_pData;
    size_t m_uSize;
    intptr_t m_iFile;                      // descriptor or handle
    [[maybe_unused]] intptr_t m_iMapping;  // the mapping object's handle on Windows, unused elsewhere
};

// The file's size and an identity that stays with the file through renames (the inode, the
// file index); false when the file cannot be looked at.
bool FileSizeAndIdentity(const std::filesystem::path& path, uint64_t& size, uint64_t& identity);

}  // namespace kez::host

#endif
