#include <dlfcn.h>
#include <limits.h>

#include "last_error_posix.h"
#include "library_loader.h"
#include "posix_path.h"

namespace {

OsModule Open(const wchar_t* pszPath, int flags) {
    char szPath[PATH_MAX];
    void* h = pszPath && PosixPathFromWide(pszPath, szPath, sizeof(szPath)) ? dlopen(szPath, flags) : 0;
    if (!h) PosixSetLastError(kErrorModNotFound);
    return h;
}

}  // namespace

OsModule OsLoadLibrary(const wchar_t* pszPath) { return Open(pszPath, RTLD_NOW | RTLD_LOCAL); }

OsModule OsGetModuleHandle(const wchar_t* pszPath) {
    OsModule h = Open(pszPath, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // RTLD_NOLOAD still counts a reference; give it back; the library stays loaded by its
    // earlier references, so the handle stays good.
    if (h) dlclose(h);
    return h;
}

OsModule OsCoLoadLibrary(const wchar_t* pszPath, OsBool) { return OsLoadLibrary(pszPath); }

void OsCoFreeLibrary(OsModule hModule) {
    if (hModule) dlclose(hModule);
}
