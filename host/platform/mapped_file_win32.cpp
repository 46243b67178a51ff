/*
 * Opens or creates a file, maps its whole length for reading and writing, and keeps file, mapping
 * and view together in one owning object. Create and OpenExisting each obtain a file handle and a
 * length, then pass both to MapHeld, which takes over the handle and either stores it or closes
 * it. A failure comes back as a null pointer with an error text, and `busy` separates a file held
 * by another process from other faults. FileSizeAndIdentity stands apart: it queries a path
 * without mapping it.
 */
#include "mapped_file.h"

// The kernel functions the mapping needs, declared here rather than through the system
// headers, which the kit keeps out of its sources.
extern "C" {
// The kernel fills this by offset, so order and widths must stay as they are: thirteen 32-bit
// fields, 52 bytes. The three timestamps are kept as six halves because 64-bit members would bring
// padding after `attributes`.
struct KezFileInformation {
    unsigned long attributes;
    unsigned long times[6];
    unsigned long volumeSerial;
    unsigned long sizeHigh;
    unsigned long sizeLow;
    unsigned long links;
    unsigned long indexHigh;
    unsigned long indexLow;
};
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t* name, unsigned long access, unsigned long share,
                                                  void* security, unsigned long disposition, unsigned long flags,
                                                  void* templateFile);
__declspec(dllimport) void* __stdcall CreateFileMappingW(void* file, void* security, unsigned long protect,
                                                         unsigned long sizeHigh, unsigned long sizeLow,
                                                         const wchar_t* name);
__declspec(dllimport) void* __stdcall MapViewOfFile(void* mapping, unsigned long access, unsigned long offsetHigh,
                                                    unsigned long offsetLow, size_t bytes);
__declspec(dllimport) int __stdcall UnmapViewOfFile(const void* view);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) int __stdcall GetFileSizeEx(void* file, long long* size);
__declspec(dllimport) int __stdcall GetFileInformationByHandle(void* file, KezFileInformation* information);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
}

namespace kez::host {
namespace {

constexpr unsigned long kGenericRead = 0x80000000ul, kGenericWrite = 0x40000000ul;
constexpr unsigned long kShareAll = 0x1 | 0x2 | 0x4;   // read, write, delete
constexpr unsigned long kShareReadDelete = 0x1 | 0x4;  // no other writer
constexpr unsigned long kErrorSharingViolation = 32;
constexpr unsigned long kCreateAlways = 2, kOpenExisting = 3;
constexpr unsigned long kAttributeNormal = 0x80, kBackupSemantics = 0x02000000ul;
constexpr unsigned long kPageReadWrite = 0x04, kMapWrite = 0x0002;

// CreateFileW reports failure with this value, while the mapping calls report it with null, so the
// two tests are not interchangeable.
void* const kInvalidHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

// Reads the thread's last error, so it has to run before any cleanup call that may overwrite it.
std::string Describe(const char* what, const std::filesystem::path& path) {
    return std::string("cannot ") + what + " '" + path.u8string() + "': system error " + std::to_string(GetLastError());
}

// The error of a failed open, `busy` when another process holds the file.
std::string OpenError(const char* what, const std::filesystem::path& path, bool& busy) {
    busy = GetLastError() == kErrorSharingViolation;
    return busy ? "queue file '" + path.u8string() + "' is in use by another process" : Describe(what, path);
}

}  // namespace

// Owns `handle` from the call on: callers must not close it, whatever the result.
std::unique_ptr<MappedFile> MappedFile::MapHeld(intptr_t handle, size_t bytes, const std::filesystem::path& path,
                                                std::string& error) {
    void* file = reinterpret_cast<void*>(handle);
    const unsigned long long size = bytes;
    // The length travels as two 32-bit halves: 5 GiB, 0x140000000, becomes high 1 and low
    // 0x40000000. Widening to 64 bits first keeps the shift by 32 defined where size_t has only 32
    // bits.
    void* mapping = CreateFileMappingW(file, nullptr, kPageReadWrite, static_cast<unsigned long>(size >> 32),
                                       static_cast<unsigned long>(size & 0xFFFFFFFFu), nullptr);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, kMapWrite, 0, 0, bytes) : nullptr;
    if (view == nullptr) {
        // The text is built before the handles are closed, since CloseHandle may replace the error
        // being reported.
        error = Describe("map", path);
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(
        new MappedFile(static_cast<unsigned char*>(view), bytes, handle, reinterpret_cast<intptr_t>(mapping)));
}

std::unique_ptr<MappedFile> MappedFile::Create(const std::filesystem::path& path, size_t bytes, std::string& error,
                                               bool& busy) {
    busy = false;
    // An existing file is emptied here, so its old contents are gone even if mapping fails
    // afterwards. With `bytes` zero the mapping fails, because an empty file cannot be mapped. The
    // share mode also makes the open fail while someone else has the file open for writing.
    void* file = CreateFileW(path.c_str(), kGenericRead | kGenericWrite, kShareReadDelete, nullptr, kCreateAlways,
                             kAttributeNormal, nullptr);
    if (file == kInvalidHandle) {
        error = OpenError("create", path, busy);
        return nullptr;
    }
    // A mapping larger than the file extends it, with zeros.
    return MapHeld(reinterpret_cast<intptr_t>(file), bytes, path, error);
}

std::unique_ptr<MappedFile> MappedFile::OpenExisting(const std::filesystem::path& path, std::string& error,
                                                     bool& busy) {
    busy = false;
    void* file = CreateFileW(path.c_str(), kGenericRead | kGenericWrite, kShareReadDelete, nullptr, kOpenExisting,
                             kAttributeNormal, nullptr);
    if (file == kInvalidHandle) {
        error = OpenError("open", path, busy);
        return nullptr;
    }
    long long size = 0;
    // The last test matters where size_t has 32 bits: the cast below would turn 5 GiB into 1 GiB
    // and map only part of the file.
    if (GetFileSizeEx(file, &size) == 0 || size <= 0 || static_cast<unsigned long long>(size) > ~size_t(0)) {
        error = "empty queue file '" + path.u8string() + "'";
        CloseHandle(file);
        return nullptr;
    }
    return MapHeld(reinterpret_cast<intptr_t>(file), static_cast<size_t>(size), path, error);
}

MappedFile::~MappedFile() {
    // Releases in the reverse order of MapHeld; pointers into the view are invalid from here on.
    UnmapViewOfFile(m_pData);
    CloseHandle(reinterpret_cast<void*>(m_iMapping));
    CloseHandle(reinterpret_cast<void*>(m_iFile));
}

// `size` and `identity` are written only on success. The backup flag lets the open work for a
// directory too.
bool FileSizeAndIdentity(const std::filesystem::path& path, uint64_t& size, uint64_t& identity) {
    // No access asked for: the file may be open for writing elsewhere, this process included.
    void* file = CreateFileW(path.c_str(), 0, kShareAll, nullptr, kOpenExisting, kBackupSemantics, nullptr);
    if (file == kInvalidHandle) {
        return false;
    }
    KezFileInformation information{};
    const bool ok = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (ok) {
        size = (static_cast<uint64_t>(information.sizeHigh) << 32) | information.sizeLow;
        // Mixes file index and volume serial into one number, the serial's upper 8 bits falling
        // off the top. Index 0x000200000000002A with serial 0x12345678 gives 0x345478000000002A.
        identity = (static_cast<uint64_t>(information.indexHigh) << 32 | information.indexLow) ^
                   (static_cast<uint64_t>(information.volumeSerial) << 40);
    }
    return ok;
}

}  // namespace kez::host
