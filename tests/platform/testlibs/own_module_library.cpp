// A library with the platform layer linked in, as KezTrace2 has it: tells the loader tests
// which module and which own directory the layer finds from inside a library.
#include "platform/module_dirs.h"
#include "platform/os_wrappers.h"

#if defined(_WIN32)
#define KEZ_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define KEZ_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KEZ_TEST_EXPORT OsModule KezTestThisModule() { return OsGetThisModuleHandle(); }

KEZ_TEST_EXPORT bool KezTestOwnDirectoryPath(const wchar_t* pszName, wchar_t* pszOut, size_t nOutChars) {
    return BuildDirectoryPath(kDirOwn, pszName, pszOut, nOutChars);
}
