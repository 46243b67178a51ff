// Internal to the host kit: a file mapped into memory, shared with the file itself. What is
// stored in the mapping reaches the file through the operating system's page cache even when
// the process dies right afterwards, however it dies. The file is held exclusively while it is
// mapped (a lock on Linux, the sharing mode on Windows), and the system lets go of it with the
// process. One file per system beside this header.
//
// The file sits in a folder other users may write to, so it is made only afresh, private to
// this user, never through a link, and an existing one is used only when it is a regular file
// of this user that nobody else may write (Unix: owner, mode, one name; Windows: owner, no
// reparse point, one name).
#ifndef KEZTRACE2_HOST_PLATFORM_MAPPED_FILE_H
#define KEZTRACE2_HOST_PLATFORM_MAPPED_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kez::host {

// Why a file could not be mapped.
enum class MapRefusal {
    None,
    Missing,  // OpenExisting: there is no such file
    Exists,   // Create: a file of that name is there already (not one held here or elsewhere)
    Busy,     // another listener, in this process or another, holds it
    NotOurs,  // a link, not a regular file, another user's, or others may write it: left alone
    Failed,   // the system refused (out of descriptors, a full disk, ...): `error` says why
};

class MappedFile {
public:
    // Creates the file, which must not exist yet, with `bytes` zero bytes whose disk blocks are
    // taken now (a full disk fails here, not at a later store), and maps it; null, with `error`
    // and `refusal` saying why, on failure.
    static std::unique_ptr<MappedFile> Create(const std::filesystem::path& path, size_t bytes, std::string& error,
                                              MapRefusal& refusal);
    // Maps an existing file whole; null, with `error` and `refusal`, when it is missing, empty,
    // held, not ours to use or cannot be mapped.
    static std::unique_ptr<MappedFile> OpenExisting(const std::filesystem::path& path, std::string& error,
                                                    MapRefusal& refusal);

    // Unmaps and closes; the file stays.
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    unsigned char* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // False once the file has been cut shorter than the mapping by someone else. Stores into
    // the part cut off then go to memory of the process's own instead of faulting (Unix).
    bool Intact() const;
    // Makes `bytes` from `offset` ready to be stored into without a fault (a page the system
    // has written back is write-protected until the next store into it faults); a hint, no
    // store is made. Nothing where the system has no such call.
    void PrepareForStores(size_t offset, size_t bytes) const;
    // Removes the file when `path` still names it (not a file put in its place).
    bool Remove(const std::filesystem::path& path) const;

private:
    MappedFile(unsigned char* data, size_t size, intptr_t file, intptr_t mapping)
        : m_data(data), m_size(size), m_file(file), m_mapping(mapping) {}
    // Maps the first `bytes` of a file opened and held for it (descriptor or handle); lets go
    // of the file when the mapping cannot be made. Create and OpenExisting end here.
    static std::unique_ptr<MappedFile> MapHeld(intptr_t file, size_t bytes, const std::filesystem::path& path,
                                               std::string& error);

    unsigned char* m_data;
    size_t m_size;
    intptr_t m_file;                      // descriptor or handle
    [[maybe_unused]] intptr_t m_mapping;  // the mapping object's handle on Windows, unused elsewhere
};

// The size and an identity that stays with the file through renames (the inode, the file
// index) of a regular file; false when the file cannot be looked at or is a link.
bool FileSizeAndIdentity(const std::filesystem::path& path, uint64_t& size, uint64_t& identity);

// Up to `maxBytes` of a regular file from `offset` on, without following a link, and the
// file's size and identity; false when it cannot be read or is a link.
bool ReadRegularFile(const std::filesystem::path& path, uint64_t offset, size_t maxBytes, std::string& out,
                     uint64_t& size, uint64_t& identity);

// Cuts a regular file to `newSize`, but only while it is still file `identity`, `size` long.
bool CutRegularFile(const std::filesystem::path& path, uint64_t identity, uint64_t size, uint64_t newSize);

}  // namespace kez::host

#endif
