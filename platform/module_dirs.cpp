/*
 * Builds full paths from four known directories and loads libraries through them. A request goes
 * through the process-wide g_oModuleDirs to Directory, which returns a cached text or has Fill ask
 * the sources for it; Join then adds the file name, and the loaders hand the result to the system.
 * The cache is shared between threads without a lock: the per-entry state decides who may write a
 * text and when others may read it.
 */
#include "module_dirs.h"

#include "crt.h"
#include "library_loader.h"
#include "module_path.h"
#include "os_wrappers.h"

const ModuleDirSources kOsModuleDirSources = {
    &OsGetModuleFileName, &OsGetSystemDirectory, &OsGetWindowsDirectory, &OsGetThisModuleHandle, &OsGetLastError,
};

namespace {

// The constexpr constructor lets this be set up at compile time, so static initializers elsewhere
// can already use it.
ModuleDirectories g_oModuleDirs(&kOsModuleDirSources);

// Writes pszDir then pszName into pszOut, cut to nOutChars - 1 characters and terminated;
// returns the length of the whole join.
size_t Join(const wchar_t* pszDir, const wchar_t* pszName, wchar_t* pszOut, size_t nOutChars) {
    const wchar_t* apszParts[2] = {pszDir, pszName};
    size_t n = 0;
    for (const wchar_t* pszPart : apszParts) {
        // A null part counts as empty. n goes on counting after the output is full, which is how
        // callers detect a cut.
        for (const wchar_t* p = pszPart; p && *p; ++p, ++n) {
            if (n + 1 < nOutChars) pszOut[n] = *p;
        }
    }
    // With nOutChars 4, "ab" and "cde" leave "abc" with the terminator at index 3, and 5 is
    // returned. nOutChars must not be 0, or the index would wrap.
    pszOut[n + 1 < nOutChars ? n : nOutChars - 1] = 0;
    return n;
}

}  // namespace

size_t ModuleDirectories::Fill(unsigned int nIndex, wchar_t (&szDir)[kModuleDirChars]) {
    size_t n = 0;
    if (nIndex == kDirHostExe || nIndex == kDirOwn) {
        OsModule hModule = nIndex == kDirOwn ? m_pSources->pfnThisModule() : 0;
        n = m_pSources->pfnModuleFileName(hModule, szDir, kModuleDirChars);
        // A name that filled the whole buffer was cut, whatever the last error says.
        if (n == 0 || n >= kModuleDirChars || m_pSources->pfnLastError() == kOsErrorInsufficientBuffer) {
            n = 0;
        } else {
            // Cuts the file name but keeps the backslash: in C:\App\host.exe the last one is at
            // index 6, so n becomes 7.
            for (size_t i = n; i-- > 0;) {
                if (szDir[i] == L'\\') {
                    n = i + 1;
                    break;
                }
            }
        }
    } else {
        // When the buffer is too small these calls return the size they need, which the length
        // check below turns into 0.
        n = nIndex == kDirSystem ? m_pSources->pfnSystemDirectory(szDir, kModuleDirChars)
                                 : m_pSources->pfnWindowsDirectory(szDir, kModuleDirChars);
    }
    // A text of 1023 characters or more without its closing backslash leaves no room for
    // one and is taken as too long.
    if (n >= kModuleDirChars || (n >= kModuleDirChars - 1 && szDir[n - 1] != L'\\')) n = 0;
    // Without a closing backslash n is at most 1022 here, so the backslash and the terminator
    // still fit.
    if (n != 0 && szDir[n - 1] != L'\\') szDir[n++] = L'\\';
    szDir[n] = 0;
    return n;
}

const wchar_t* ModuleDirectories::Directory(unsigned int nIndex, wchar_t (&szScratch)[kModuleDirChars]) {
    // The acquire load pairs with the release store below: a thread that sees kFilled also sees
    // the whole text.
    if (__atomic_load_n(&m_aState[nIndex], __ATOMIC_ACQUIRE) == kFilled) return m_szDirs[nIndex];
    size_t n = Fill(nIndex, szScratch);
    int nExpected = kEmpty;
    // Only one thread can move the entry out of kEmpty, so the shared text has a single writer. A
    // failed fill leaves the state at kEmpty, and the next call asks the sources again.
    if (n != 0 && __atomic_compare_exchange_n(&m_aState[nIndex], &nExpected, kFilling, false, __ATOMIC_ACQUIRE,
                                              __ATOMIC_RELAXED)) {
        // The extra character copies the terminator.
        KezMemcpy(m_szDirs[nIndex], szScratch, (n + 1) * sizeof(wchar_t));
        __atomic_store_n(&m_aState[nIndex], kFilled, __ATOMIC_RELEASE);
    }
    // The result may point into the caller's buffer, so it must not outlive szScratch.
    return szScratch;
}

bool ModuleDirectories::BuildDirectoryPath(unsigned int nIndex, const wchar_t* pszName, wchar_t* pszOut,
                                           size_t nOutChars) {
    if (nIndex >= kModuleDirCount || !pszOut || nOutChars == 0) return false;
    wchar_t szScratch[kModuleDirChars];
    Join(Directory(nIndex, szScratch), pszName, pszOut, nOutChars);
    return true;
}

bool ModuleDirectories::BuildLoadPath(unsigned int nIndex, const wchar_t* pszName, wchar_t (&szPath)[kModuleDirChars]) {
    KezMemset(szPath, 0, sizeof(szPath));
    wchar_t szScratch[kModuleDirChars];
    // Join's length excludes the terminator, so 1023 is the longest path that passes; a cut path
    // must never reach the loader, as it could name another file.
    return Join(Directory(nIndex, szScratch), pszName, szPath, kModuleDirChars) < kModuleDirChars;
}

template <typename Load>
OsModule ModuleDirectories::LoadFromDirs(const wchar_t* pszName, bool bOwnDir, const Load& load) {
    wchar_t szPath[kModuleDirChars];
    if (bOwnDir) return BuildLoadPath(kDirOwn, pszName, szPath) ? load(szPath) : 0;
    // A path that is too long and a load that fails both give null here, and either one moves the
    // search on to the Windows directory.
    OsModule hModule = BuildLoadPath(kDirSystem, pszName, szPath) ? load(szPath) : 0;
    if (hModule) return hModule;
    return BuildLoadPath(kDirWindows, pszName, szPath) ? load(szPath) : 0;
}

OsModule ModuleDirectories::LoadLibraryFromDirs(const wchar_t* pszName, bool bOwnDir) {
    return LoadFromDirs(pszName, bOwnDir, [](const wchar_t* pszPath) { return OsLoadLibrary(pszPath); });
}

OsModule ModuleDirectories::CoLoadLibraryFromDirs(const wchar_t* pszName, OsBool bAutoFree, bool bOwnDir) {
    return LoadFromDirs(pszName, bOwnDir,
                        [bAutoFree](const wchar_t* pszPath) { return OsCoLoadLibrary(pszPath, bAutoFree); });
}

OsModule ModuleDirectories::GetModuleHandleInOwnDir(const wchar_t* pszName) {
    wchar_t szPath[kModuleDirChars];
    return BuildLoadPath(kDirOwn, pszName, szPath) ? OsGetModuleHandle(szPath) : 0;
}

bool BuildDirectoryPath(unsigned int nIndex, const wchar_t* pszName, wchar_t* pszOut, size_t nOutChars) {
    return g_oModuleDirs.BuildDirectoryPath(nIndex, pszName, pszOut, nOutChars);
}

OsModule LoadLibraryFromDirs(const wchar_t* pszName, bool bOwnDir) {
    return g_oModuleDirs.LoadLibraryFromDirs(pszName, bOwnDir);
}

OsModule CoLoadLibraryFromDirs(const wchar_t* pszName, OsBool bAutoFree, bool bOwnDir) {
    return g_oModuleDirs.CoLoadLibraryFromDirs(pszName, bAutoFree, bOwnDir);
}

OsModule GetModuleHandleInOwnDir(const wchar_t* pszName) { return g_oModuleDirs.GetModuleHandleInOwnDir(pszName); }

bool CoFreeLibraryIfUnloadable(OsModule hModule, bool bAskFirst) {
    if (bAskFirst) {
        typedef OsHResult(KEZ_STDCALL * CanUnloadNow)();
        CanUnloadNow pfnCanUnloadNow = reinterpret_cast<CanUnloadNow>(OsGetProcAddress(hModule, "DllCanUnloadNow"));
        // Any answer but kOsOk keeps the module loaded.
        if (pfnCanUnloadNow && pfnCanUnloadNow() != kOsOk) return false;
    }
    // This may drop the last reference, so the caller must not use hModule after a true result.
    OsCoFreeLibrary(hModule);
    return true;
}
