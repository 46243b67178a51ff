// INI files read whole from disk and looked up by our own reader, which gives the values of
// the Windows profile functions. The file is read again on every call, as those functions do;
// OsReadProfileSection reads it once for any number of lookups.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os_wrappers.h"
#include "posix_path.h"
#include "profile.h"
#include "standins/profile_reader.h"

namespace {

// The file's bytes on the heap, or null (and 0 bytes) when it cannot be read.
class FileBytes {
public:
    explicit FileBytes(const wchar_t* pszPath) : m_pData(nullptr), m_nSize(0) {
        char szPath[4096];
        if (!pszPath || !PosixPathFromWide(pszPath, szPath, sizeof(szPath))) return;
        // Without blocking: a FIFO or a device would otherwise hold the caller until someone
        // writes to it. Only a regular file is read; anything else is a missing file.
        int fd = open(szPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) Read(fd, (size_t)st.st_size);
        close(fd);
    }
    ~FileBytes() { free(m_pData); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const void* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    // Reads up to what the size promised; a file that shrinks meanwhile gives what is there.
    void Read(int fd, size_t nExpected) {
        m_pData = (unsigned char*)malloc(nExpected ? nExpected : 1);
        if (!m_pData) return;
        while (m_nSize < nExpected) {
            ssize_t n = read(fd, m_pData + m_nSize, nExpected - m_nSize);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                free(m_pData);
                m_pData = nullptr;
                m_nSize = 0;
                return;
            }
            if (n == 0) break;
            m_nSize += (size_t)n;
        }
    }

    unsigned char* m_pData;
    size_t m_nSize;
};

}  // namespace

unsigned int OsGetPrivateProfileInt(const wchar_t* pszSection, const wchar_t* pszKey, int nDefault,
                                    const wchar_t* pszPath) {
    FileBytes file(pszPath);
    return kez::ProfileReadInt(file.Data(), file.Size(), pszSection, pszKey, nDefault);
}

OsDword OsGetPrivateProfileString(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszDefault,
                                  wchar_t* pszOut, OsDword nSize, const wchar_t* pszPath) {
    FileBytes file(pszPath);
    return kez::ProfileReadString(file.Data(), file.Size(), pszSection, pszKey, pszDefault, pszOut, nSize);
}

namespace {

// The section's listing, or null; the file's bytes are gone when it returns, before the
// listing is indexed, so that the two never add up.
kez::ProfileUnit* ReadListing(const wchar_t* pszSection, const wchar_t* pszPath, size_t& nUnits) {
    FileBytes file(pszPath);
    if (!file.Data()) return nullptr;
    // Room for the longest listing the file can give, so that one pass writes it; pages that
    // the listing does not reach are never touched, and a listing of well-formed UTF-8 takes
    // no more bytes than the file. Long lines keep what a lookup can see, so that a huge
    // value or name costs no copy of itself.
    const size_t kKeptChars = 32768;
    if (file.Size() > ((size_t)-1 - 2) / 3) return nullptr;
    size_t nRoom = 3 * file.Size() + 2;
    kez::ProfileUnit* pszListing = (kez::ProfileUnit*)OsHeapAllocate(nRoom);
    if (!pszListing) return nullptr;
    nUnits = kez::ProfileReadSectionKept(file.Data(), file.Size(), pszSection, kKeptChars, pszListing, nRoom);
    if (nUnits > nRoom) {
        OsHeapFree(pszListing);
        return nullptr;
    }
    return pszListing;
}

}  // namespace

void OsReadProfileSection(const wchar_t* pszSection, const wchar_t* pszPath, kez::ProfileSection& section) {
    section.Clear();
    if (!pszSection || !pszPath || !pszPath[0]) return;
    size_t nUnits = 0;
    kez::ProfileUnit* pszListing = ReadListing(pszSection, pszPath, nUnits);
    if (pszListing) section.Take(pszListing, nUnits);
}
