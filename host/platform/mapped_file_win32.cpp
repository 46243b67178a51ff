/*
 * Maps queue files into memory through Win32 calls, and offers helpers that look at, read or cut
 * regular files by path. Create and OpenExisting both open the file without sharing write access
 * and end in MapHeld, which builds the mapping object and the view and hands them to the
 * MappedFile with the file handle. That open handle is itself the lock, so there is no list of
 * held files and no mutex. The destructor or Remove lets go of view and handles; a null m_data
 * marks that as done, and the members that use the handles test it first. Remove and the path
 * helpers tell files apart by IdentityOf.
 */
#include "mapped_file.h"

// The kernel and security functions the mapping needs, declared here rather than through the
// system headers, which the kit keeps out of its sources.
extern "C" {
// Filled in by the system, so it must keep the layout of BY_HANDLE_FILE_INFORMATION: thirteen
// 32-bit fields, 52 bytes. The three file times are held as six halves, since 64-bit members would
// bring in padding and shift everything after them.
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
// Stands in for SECURITY_ATTRIBUTES; `length` must hold the size of the struct. A null descriptor
// asks for the default access.
struct KezSecurityAttributes {
    unsigned long length;
    void* descriptor;
    int inheritHandle;
};
// Handles are void*, BOOL is int and DWORD is unsigned long, which stays 32 bits wide in 64-bit
// Windows builds. Including windows.h in this source would clash with these declarations, as its
// parameter types differ. CreateFileW reports failure with kInvalidHandle, not null.
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t* name, unsigned long access, unsigned long share,
                                                  KezSecurityAttributes* security, unsigned long disposition,
                                                  unsigned long flags, void* templateFile);
// Unlike CreateFileW, this gives null on failure.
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
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long bytes, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) int __stdcall ReadFile(void* file, void* data, unsigned long bytes, unsigned long* read,
                                             void* overlapped);
__declspec(dllimport) int __stdcall SetFilePointerEx(void* file, long long distance, long long* position,
                                                     unsigned long method);
__declspec(dllimport) int __stdcall SetEndOfFile(void* file);
__declspec(dllimport) int __stdcall DeleteFileW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetCurrentProcess(void);
__declspec(dllimport) void* __stdcall LocalFree(void* memory);
// The token, SID and security functions from here on come from advapi32 rather than kernel32, so
// the program has to link that library too.
__declspec(dllimport) int __stdcall OpenProcessToken(void* process, unsigned long access, void** token);
__declspec(dllimport) int __stdcall GetTokenInformation(void* token, int kind, void* information, unsigned long length,
                                                        unsigned long* needed);
__declspec(dllimport) int __stdcall ConvertSidToStringSidW(void* sid, wchar_t** text);
__declspec(dllimport) int __stdcall ConvertStringSecurityDescriptorToSecurityDescriptorW(const wchar_t* text,
                                                                                         unsigned long revision,
                                                                                         void** descriptor,
                                                                                         unsigned long* size);
// Returns an error code, so 0 means success, the reverse of the int functions around it. The owner
// it hands out points into the descriptor, which the caller frees with LocalFree.
__declspec(dllimport) unsigned long __stdcall GetSecurityInfo(void* handle, int objectType, unsigned long what,
                                                              void** owner, void** group, void** dacl, void** sacl,
                                                              void** descriptor);
__declspec(dllimport) int __stdcall EqualSid(void* a, void* b);
}

namespace kez::host {
namespace {

constexpr unsigned long kGenericRead = 0x80000000ul, kGenericWrite = 0x40000000ul;
constexpr unsigned long kShareAll = 0x1 | 0x2 | 0x4;   // read, write, delete
// This sharing mode is what holds a queue: while such a handle is open, any other open that asks
// for write access fails with kErrorSharingViolation, in this process as well. It also fails
// itself when a writer has the file open already.
constexpr unsigned long kShareReadDelete = 0x1 | 0x4;  // no other writer
constexpr unsigned long kErrorFileNotFound = 2, kErrorPathNotFound = 3, kErrorSharingViolation = 32,
                        kErrorFileExists = 80;
constexpr unsigned long kCreateNew = 1, kOpenExisting = 3;
constexpr unsigned long kAttributeNormal = 0x80, kAttributeReparsePoint = 0x400, kAttributeDirectory = 0x10;
// Backup semantics let CreateFileW open a directory at all; the reparse flag opens a link itself
// instead of its target. Together they let the attributes be examined afterwards.
constexpr unsigned long kBackupSemantics = 0x02000000ul, kOpenReparsePoint = 0x00200000ul;
constexpr unsigned long kPageReadWrite = 0x04, kMapWrite = 0x0002;
constexpr unsigned long kTokenQuery = 0x0008, kOwnerInformation = 0x1;
constexpr int kTokenUser = 1, kFileObject = 1;

// Not constexpr, because a constant expression may not contain a reinterpret_cast.
void* const kInvalidHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

// Takes the code as an argument so that callers fetch it before any other system call can
// overwrite it.
std::string Describe(const char* what, const std::filesystem::path& path, unsigned long code) {
    return std::string("cannot ") + what + " '" + path.u8string() + "': system error " + std::to_string(code);
}

// This process's user: its SID within `buffer`, null when the token cannot be read.
void* UserSid(unsigned char (&buffer)[256]) {
    void* token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), kTokenQuery, &token) == 0) {
        return nullptr;
    }
    unsigned long needed = 0;
    const bool ok = GetTokenInformation(token, kTokenUser, buffer, sizeof(buffer), &needed) != 0;
    CloseHandle(token);
    return ok ? *reinterpret_cast<void**>(buffer) : nullptr;  // TOKEN_USER starts with the SID's address
}

// A descriptor giving this user, and nobody else, access; null when it cannot be made (the
// file then gets the folder's inherited access, as before).
void* PrivateDescriptor() {
    unsigned char buffer[256];
    void* sid = UserSid(buffer);
    wchar_t* text = nullptr;
    if (sid == nullptr || ConvertSidToStringSidW(sid, &text) == 0) {
        return nullptr;
    }
    // D: starts the access list, P keeps the folder's inheritable entries out, and the one entry
    // allows (A) full file access (FA) to the SID. For the SID S-1-5-18 the text is
    // D:P(A;;FA;;;S-1-5-18). Without P, the entries inherited from the folder would be added to
    // it.
    const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(text) + L")";
    LocalFree(text);
    void* descriptor = nullptr;
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), 1, &descriptor, nullptr) != 0 ? descriptor
                                                                                                            : nullptr;
}

// Why an opened file may not be used, or empty when it may: a link or other reparse point,
// a directory, more than one name, or another user's.
std::string WhyNotOurs(void* file) {
    KezFileInformation information{};
    if (GetFileInformationByHandle(file, &information) == 0) return "cannot be looked at";
    // Tested before the directory bit because a junction carries both, and is to be reported as a
    // link.
    if ((information.attributes & kAttributeReparsePoint) != 0) return "is a link";
    if ((information.attributes & kAttributeDirectory) != 0) return "is not a regular file";
    if (information.links != 1) return "has more than one name";
    unsigned char buffer[256];
    void* user = UserSid(buffer);
    void* owner = nullptr;
    void* descriptor = nullptr;
    if (user == nullptr ||
        GetSecurityInfo(file, kFileObject, kOwnerInformation, &owner, nullptr, nullptr, nullptr, &descriptor) != 0) {
        return "has an owner that cannot be read";
    }
    // `owner` points into `descriptor`, so the comparison has to come before the LocalFree.
    const bool same = owner != nullptr && EqualSid(owner, user) != 0;
    LocalFree(descriptor);
    return same ? std::string() : "belongs to another user";
}

// Mixes the 64-bit file index with the volume serial; the shift keeps only the serial's low 24
// bits. Index 0x000100000000002A on volume 0x12345678 gives 0x345778000000002A. Good only for
// comparing, as the parts cannot be taken out again. CutRegularFile relies on callers passing back
// a value made here.
uint64_t IdentityOf(const KezFileInformation& information) {
    return (static_cast<uint64_t>(information.indexHigh) << 32 | information.indexLow) ^
           (static_cast<uint64_t>(information.volumeSerial) << 40);
}

// A regular file opened without following a link; kInvalidHandle otherwise.
void* OpenRegular(const std::filesystem::path& path, unsigned long access) {
    // Shares everything because a mapped queue is open for writing: an open that did not share
    // write access would be refused while the queue is held.
    void* file = CreateFileW(path.c_str(), access, kShareAll, nullptr, kOpenExisting,
                             kBackupSemantics | kOpenReparsePoint, nullptr);
    if (file == kInvalidHandle) {
        return file;
    }
    KezFileInformation information{};
    if (GetFileInformationByHandle(file, &information) == 0 ||
        (information.attributes & (kAttributeReparsePoint | kAttributeDirectory)) != 0) {
        CloseHandle(file);
        return kInvalidHandle;
    }
    return file;
}

}  // namespace

// Owns `handle` from the call on: it goes into the MappedFile or is closed here, so callers must
// not close it after a failure.
std::unique_ptr<MappedFile> MappedFile::MapHeld(intptr_t handle, size_t bytes, const std::filesystem::path& path,
                                                std::string& error) {
    void* file = reinterpret_cast<void*>(handle);
    // Widened to 64 bits first, since shifting a 32-bit size_t by 32 would be undefined. A size of
    // 5 GiB is 0x140000000, passed as high 1 and low 0x40000000.
    const unsigned long long size = bytes;
    void* mapping = CreateFileMappingW(file, nullptr, kPageReadWrite, static_cast<unsigned long>(size >> 32),
                                       static_cast<unsigned long>(size & 0xFFFFFFFFu), nullptr);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, kMapWrite, 0, 0, bytes) : nullptr;
    if (view == nullptr) {
        // The error code is read before the CloseHandle calls below, which may change it.
        error = Describe("map", path, GetLastError());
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
                                               MapRefusal& refusal) {
    refusal = MapRefusal::None;
    // The final 0 keeps child processes from inheriting the handle; an inherited copy would go on
    // holding the file after this process ended.
    KezSecurityAttributes security{sizeof(KezSecurityAttributes), PrivateDescriptor(), 0};
    // kCreateNew tests for the name and makes the file in one step. Read and write access are both
    // needed for a read-write mapping.
    void* file = CreateFileW(path.c_str(), kGenericRead | kGenericWrite, kShareReadDelete, &security, kCreateNew,
                             kAttributeNormal | kOpenReparsePoint, nullptr);
    // Saved before LocalFree, which may overwrite it; it means something only when the open
    // failed.
    const unsigned long code = GetLastError();
    LocalFree(security.descriptor);
    if (file == kInvalidHandle) {
        if (code == kErrorSharingViolation) {
            refusal = MapRefusal::Busy;
            error = "queue file '" + path.u8string() + "' is in use by another process";
        } else if (code == kErrorFileExists) {
            std::string why;
            void* existing = CreateFileW(path.c_str(), 0, kShareAll, nullptr, kOpenExisting,
                                         kBackupSemantics | kOpenReparsePoint, nullptr);
            if (existing != kInvalidHandle) {
                why = WhyNotOurs(existing);
                CloseHandle(existing);
            }
            refusal = why.empty() ? MapRefusal::Exists : MapRefusal::NotOurs;
            error =
                "queue file '" + path.u8string() + "' " +
                (why.empty() ? std::string("is there already, with lines not yet recovered") : why + "; left alone");
        } else {
            refusal = MapRefusal::Failed;
            error = Describe("create", path, code);
        }
        return nullptr;
    }
    // Zeros written, not a size set: every block is on the disk before the first store, so a
    // full disk fails here (a size alone gives a sparse file, under Wine a Unix one, whose
    // first store into a page without room faults).
    static const unsigned char kZeros[64 * 1024] = {};
    // Each write continues where the last one ended. For 100000 bytes the chunks are 65536 and
    // then 34464. A short write counts as a failure just as a refused one does.
    for (size_t done = 0; done < bytes;) {
        const unsigned long chunk =
            static_cast<unsigned long>(bytes - done < sizeof(kZeros) ? bytes - done : sizeof(kZeros));
        unsigned long written = 0;
        if (WriteFile(file, kZeros, chunk, &written, nullptr) == 0 || written != chunk) {
            refusal = MapRefusal::Failed;
            error = Describe("reserve disk space for", path, GetLastError());
            CloseHandle(file);
            DeleteFileW(path.c_str());  // made just now by this call
            return nullptr;
        }
        done += chunk;
    }
    return MapHeld(reinterpret_cast<intptr_t>(file), bytes, path, error);
}

std::unique_ptr<MappedFile> MappedFile::OpenExisting(const std::filesystem::path& path, std::string& error,
                                                     MapRefusal& refusal) {
    refusal = MapRefusal::None;
    void* file = CreateFileW(path.c_str(), kGenericRead | kGenericWrite, kShareReadDelete, nullptr, kOpenExisting,
                             kAttributeNormal | kOpenReparsePoint, nullptr);
    if (file == kInvalidHandle) {
        const unsigned long code = GetLastError();
        refusal = code == kErrorFileNotFound || code == kErrorPathNotFound ? MapRefusal::Missing
                  : code == kErrorSharingViolation                         ? MapRefusal::Busy
                                                                           : MapRefusal::Failed;
        error = refusal == MapRefusal::Busy ? "queue file '" + path.u8string() + "' is in use by another process"
                                            : Describe("open", path, code);
        return nullptr;
    }
    // Judged through the open handle rather than the path, so the answer is about the very file
    // that will be mapped, even if the name is moved meanwhile.
    const std::string why = WhyNotOurs(file);
    if (!why.empty()) {
        refusal = MapRefusal::NotOurs;
        error = "queue file '" + path.u8string() + "' " + why + "; left alone";
        CloseHandle(file);
        return nullptr;
    }
    long long size = 0;
    // A file without bytes cannot be mapped. The last test matters in 32-bit builds, where a file
    // can be larger than size_t can express. Other writers have been shut out since the open, so
    // the size still holds when MapHeld uses it.
    if (GetFileSizeEx(file, &size) == 0 || size <= 0 || static_cast<unsigned long long>(size) > ~size_t(0)) {
        refusal = MapRefusal::Failed;
        error = "empty queue file '" + path.u8string() + "'";
        CloseHandle(file);
        return nullptr;
    }
    return MapHeld(reinterpret_cast<intptr_t>(file), static_cast<size_t>(size), path, error);
}

MappedFile::~MappedFile() {
    // After Remove the handles are closed already. Closing them again could hit unrelated handles
    // that were given the same values.
    if (m_data != nullptr) {
        UnmapViewOfFile(m_data);
        CloseHandle(reinterpret_cast<void*>(m_mapping));
        CloseHandle(reinterpret_cast<void*>(m_file));
    }
}

bool MappedFile::Intact() const {
    // The system refuses to cut a file that has a mapped view.
    long long size = 0;
    // Also true after Remove, when there is no handle left to ask, and when the size cannot be
    // read: only a size known to be too small counts as cut.
    return m_data == nullptr || GetFileSizeEx(reinterpret_cast<void*>(m_file), &size) == 0 ||
           static_cast<unsigned long long>(size) >= m_size;
}

// Does nothing here, so callers may treat it only as a hint.
void MappedFile::PrepareForStores(size_t, size_t) const {}

bool MappedFile::Remove(const std::filesystem::path& path) const {
    // A file with a mapped view cannot be deleted: the view goes first, so this is the
    // mapping's last use.
    KezFileInformation held{};
    uint64_t size = 0, identity = 0;
    // A false from here leaves the mapping usable. The path is looked at while the file is still
    // held, which works because FileSizeAndIdentity asks for no access.
    if (m_data == nullptr || GetFileInformationByHandle(reinterpret_cast<void*>(m_file), &held) == 0 ||
        !FileSizeAndIdentity(path, size, identity) || identity != IdentityOf(held)) {
        return false;
    }
    MappedFile& self = const_cast<MappedFile&>(*this);
    UnmapViewOfFile(m_data);
    CloseHandle(reinterpret_cast<void*>(m_mapping));
    CloseHandle(reinterpret_cast<void*>(m_file));
    // From here on Data() is null and pointers taken from it earlier are dead, even if the
    // deletion below fails. Size() keeps its old value. On Unix, by contrast, the mapping lives on
    // until the destructor.
    self.m_data = nullptr;
    return DeleteFileW(path.c_str()) != 0;
}

bool FileSizeAndIdentity(const std::filesystem::path& path, uint64_t& size, uint64_t& identity) {
    // No access asked for: the file may be open for writing elsewhere, this process included.
    void* file = OpenRegular(path, 0);
    if (file == kInvalidHandle) {
        return false;
    }
    KezFileInformation information{};
    const bool ok = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (ok) {
        size = (static_cast<uint64_t>(information.sizeHigh) << 32) | information.sizeLow;
        identity = IdentityOf(information);
    }
    return ok;
}

bool ReadRegularFile(const std::filesystem::path& path, uint64_t offset, size_t maxBytes, std::string& out,
                     uint64_t& size, uint64_t& identity) {
    out.clear();
    void* file = OpenRegular(path, kGenericRead);
    if (file == kInvalidHandle) {
        return false;
    }
    KezFileInformation information{};
    bool ok = GetFileInformationByHandle(file, &information) != 0;
    if (ok) {
        size = (static_cast<uint64_t>(information.sizeHigh) << 32) | information.sizeLow;
        identity = IdentityOf(information);
        // With a size of 100, offset 90 and maxBytes 64 this leaves 10 bytes to read. An offset at
        // or past the end gives an empty `out` and still returns true.
        const uint64_t available = size > offset ? size - offset : 0;
        out.resize(available < maxBytes ? static_cast<size_t>(available) : maxBytes);
        size_t got = 0;
        if (!out.empty() && SetFilePointerEx(file, static_cast<long long>(offset), nullptr, 0) != 0) {
            while (got < out.size()) {
                unsigned long read = 0;
                // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 MiB.
                const unsigned long want =
                    static_cast<unsigned long>(out.size() - got < (1u << 20) ? out.size() - got : (1u << 20));
                // An error or an early end keeps the bytes read so far. The result stays true, so
                // callers have to go by the length of `out`.
                if (ReadFile(file, &out[got], want, &read, nullptr) == 0 || read == 0) break;
                got += read;
            }
        }
        out.resize(got);
    }
    CloseHandle(file);
    return ok;
}

bool CutRegularFile(const std::filesystem::path& path, uint64_t identity, uint64_t size, uint64_t newSize) {
    // Asks for write access, so it fails and returns false while a MappedFile holds the file.
    void* file = OpenRegular(path, kGenericWrite);
    if (file == kInvalidHandle) {
        return false;
    }
    KezFileInformation information{};
    // The order matters: identity and size are checked on this same handle before anything
    // changes, then the position is set from the start of the file, and SetEndOfFile cuts at that
    // position. A file that has grown since the caller looked is left alone.
    const bool ok = GetFileInformationByHandle(file, &information) != 0 && IdentityOf(information) == identity &&
                    ((static_cast<uint64_t>(information.sizeHigh) << 32) | information.sizeLow) == size &&
                    SetFilePointerEx(file, static_cast<long long>(newSize), nullptr, 0) != 0 && SetEndOfFile(file) != 0;
    CloseHandle(file);
    return ok;
}

}  // namespace kez::host
