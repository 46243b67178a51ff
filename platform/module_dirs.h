// Loading libraries by full path from known directories, never through the system's search
// order, and unloading COM libraries only when they agree. Internal to the library.
//
// A cache keeps four directory texts, each ending with a backslash, filled on first use
// and never refreshed; a directory that cannot be had leaves its entry empty, and the join
// then gives the file name alone.
#ifndef KEZTRACE2_PLATFORM_MODULE_DIRS_H
#define KEZTRACE2_PLATFORM_MODULE_DIRS_H

#include <stddef.h>

#include "os_types.h"

enum ModuleDirIndex : unsigned int {
    kDirHostExe = 0,  // directory of the host executable
    kDirSystem = 1,   // the system directory
    kDirWindows = 2,  // the Windows directory
    kDirOwn = 3,      // directory of this library (of the host when it cannot be had)
};
const unsigned int kModuleDirCount = 4;
const size_t kModuleDirChars = 1024;

// Where the cache takes its texts from: the operating system, or a test's own answers.
struct ModuleDirSources {
    OsDword (*pfnModuleFileName)(OsModule hModule, wchar_t* pszPath, OsDword nSize);
    OsDword (*pfnSystemDirectory)(wchar_t* pszPath, OsDword nSize);
    OsDword (*pfnWindowsDirectory)(wchar_t* pszPath, OsDword nSize);
    OsModule (*pfnThisModule)();
    OsDword (*pfnLastError)();
};

extern const ModuleDirSources kOsModuleDirSources;

// The directory cache with the loaders built on it. The process has one (the functions
// below); tests make their own with other sources. Needs no constructor at run time.
class ModuleDirectories {
public:
    explicit constexpr ModuleDirectories(const ModuleDirSources* pSources)
        : m_pSources(pSources), m_aState{}, m_szDirs{} {}

    // Writes directory nIndex followed by pszName into pszOut, cut to nOutChars - 1
    // characters if need be and always terminated. False only for a bad request (index
    // above 3, null output, size 0), which leaves the output untouched.
    bool BuildDirectoryPath(unsigned int nIndex, const wchar_t* pszName, wchar_t* pszOut, size_t nOutChars);

    // Own-directory flag true: this library's directory only. Otherwise the system
    // directory, then the Windows directory. A path that would not fit 1024 characters is
    // not tried: the result is null.
    OsModule LoadLibraryFromDirs(const wchar_t* pszName, bool bOwnDir);
    OsModule CoLoadLibraryFromDirs(const wchar_t* pszName, OsBool bAutoFree, bool bOwnDir);
    // The handle of pszName in this library's directory if it is loaded; loads nothing.
    OsModule GetModuleHandleInOwnDir(const wchar_t* pszName);

private:
    enum : int { kEmpty = 0, kFilling = 1, kFilled = 2 };

    // The text of entry nIndex: the cached one, or one made now in szScratch.
    const wchar_t* Directory(unsigned int nIndex, wchar_t (&szScratch)[kModuleDirChars]);
    size_t Fill(unsigned int nIndex, wchar_t (&szDir)[kModuleDirChars]);
    // The full path in szPath; false when it would not fit.
    bool BuildLoadPath(unsigned int nIndex, const wchar_t* pszName, wchar_t (&szPath)[kModuleDirChars]);
    // The search order of the two loaders, with load(path) doing the loading.
    template <typename Load>
    OsModule LoadFromDirs(const wchar_t* pszName, bool bOwnDir, const Load& load);

    const ModuleDirSources* m_pSources;
    // Each entry is filled by the one thread that moves its state from empty to filling;
    // other threads meanwhile use the text they made themselves.
    int m_aState[kModuleDirCount];
    wchar_t m_szDirs[kModuleDirCount][kModuleDirChars];
};

// The process-wide cache, filled from the operating system.
bool BuildDirectoryPath(unsigned int nIndex, const wchar_t* pszName, wchar_t* pszOut, size_t nOutChars);
OsModule LoadLibraryFromDirs(const wchar_t* pszName, bool bOwnDir);
OsModule CoLoadLibraryFromDirs(const wchar_t* pszName, OsBool bAutoFree, bool bOwnDir);
OsModule GetModuleHandleInOwnDir(const wchar_t* pszName);

// With bAskFirst, asks the module's "DllCanUnloadNow" first and keeps the module loaded
// unless it answers S_OK (a module without that export is freed). True when the module was
// handed to the COM free.
bool CoFreeLibraryIfUnloadable(OsModule hModule, bool bAskFirst);

#endif
