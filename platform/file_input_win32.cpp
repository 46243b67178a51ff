// Formatted file input from msvcrt, which has fscanf but no vfscanf: the caller's pointers
// are taken from the argument list and passed on, as many as the format converts.
#include "crt.h"
#include "win32_api.h"

namespace {

const int kMaxConversions = 16;

bool IsWidthOrSize(char c) {
    return (c >= '0' && c <= '9') || c == 'h' || c == 'l' || c == 'L' || c == 'I' || c == 'w' || c == 'j' || c == 'z' ||
           c == 't';
}

// Conversions of pszFormat that store through a pointer ("%*d" and "%%" do not); -1 above
// kMaxConversions.
int CountStoringConversions(const char* pszFormat) {
    int n = 0;
    for (const char* p = pszFormat; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        bool bStores = *p != '*';
        if (!bStores) ++p;
        while (IsWidthOrSize(*p)) ++p;
        if (*p == 0) break;
        if (*p == '[') {  // a scan set may hold ']' first
            ++p;
            if (*p == '^') ++p;
            if (*p == ']') ++p;
            while (*p && *p != ']') ++p;
            if (*p == 0) break;
        }
        if (bStores) ++n;
    }
    return n <= kMaxConversions ? n : -1;
}

}  // namespace

KezFile* KezFopen(const char* pszPath, const char* pszMode) { return static_cast<KezFile*>(fopen(pszPath, pszMode)); }

int KezFscanf(KezFile* pFile, const char* pszFormat, ...) {
    int nPointers = CountStoringConversions(pszFormat);
    if (!pFile || nPointers < 0) return -1;
    void* apArgs[kMaxConversions] = {};
    va_list args;
    va_start(args, pszFormat);
    for (int i = 0; i < nPointers; ++i) apArgs[i] = va_arg(args, void*);
    va_end(args);
    // Unused trailing pointers are null and never reached by the format.
    return fscanf(pFile, pszFormat, apArgs[0], apArgs[1], apArgs[2], apArgs[3], apArgs[4], apArgs[5], apArgs[6],
                  apArgs[7], apArgs[8], apArgs[9], apArgs[10], apArgs[11], apArgs[12], apArgs[13], apArgs[14],
                  apArgs[15]);
}

int KezFclose(KezFile* pFile) { return pFile ? fclose(pFile) : -1; }
