#include "trace_config.h"

#include "../platform/crt.h"
#include "../platform/module_path.h"
#include "../platform/profile.h"
#include "trace_globals.h"

namespace {

const wchar_t kSection[] = L"Log";
const wchar_t kFileName[] = L"\\KezTraceCfg.ini";
const uint32_t kFileNameChars = sizeof(kFileName) / sizeof(kFileName[0]) - 1;  // without the terminator
const uint32_t kKeyChars = 128;
const uint32_t kValueChars = kFilterValueChars + 1;  // with the terminator
static_assert(kFilterValueChars <= sizeof(LogFilterEntry::szText) / sizeof(wchar_t),
              "an entry holds the longest text after the marker, and its terminator");

// The configuration file's path, built once.
wchar_t g_szTraceCfgPath[kTraceCfgPathChars];

// 0: not built, 1: one thread is building, 2: built. Other threads never read the path
// while it is being built.
int32_t g_nCfgPathState;

void CopyFileNameTo(wchar_t* pszAt) { KezMemcpy(pszAt, kFileName, sizeof(kFileName)); }

}  // namespace

void PlaceTraceCfgFileName(wchar_t* pszPath, uint32_t nWritten) {
    uint32_t n = nWritten > kTraceCfgPathChars ? kTraceCfgPathChars : nWritten;
    if (n >= 2) {
        // The last backslash after the first character; position 0 is not examined.
        for (uint32_t i = n - 1; i >= 1; --i) {
            if (pszPath[i] != L'\\') continue;
            if (i + kFileNameChars < kTraceCfgPathChars) {
                CopyFileNameTo(pszPath + i);
                return;
            }
            break;
        }
    }
    // No usable directory: the root of the current drive.
    CopyFileNameTo(pszPath);
}

const wchar_t* GetTraceCfgPath() {
    if (__atomic_load_n(&g_nCfgPathState, __ATOMIC_ACQUIRE) == 2) return g_szTraceCfgPath;
    int32_t expected = 0;
    if (__atomic_compare_exchange_n(&g_nCfgPathState, &expected, 1, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
        PlaceTraceCfgFileName(g_szTraceCfgPath, OsGetModuleFileName(0, g_szTraceCfgPath, kTraceCfgPathChars));
        __atomic_store_n(&g_nCfgPathState, 2, __ATOMIC_RELEASE);
    } else {
        // Another thread builds it: a few microseconds, once per process.
        while (__atomic_load_n(&g_nCfgPathState, __ATOMIC_ACQUIRE) != 2) {
        }
    }
    return g_szTraceCfgPath;
}

int ReadCfgIntFromFile(const wchar_t* pszKey, int nDefault, const wchar_t* pszPath) {
    if (!pszKey || !pszKey[0]) return nDefault;
    return (int)OsGetPrivateProfileInt(kSection, pszKey, nDefault, pszPath);
}

int ReadCfgInt(const wchar_t* pszKey, int nDefault) {
    return ReadCfgIntFromFile(pszKey, nDefault, GetTraceCfgPath());
}

bool ReadCfgStringFromFile(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize,
                           const wchar_t* pszPath) {
    if (!pszOut || nSize == 0) return false;
    if (!pszDefault) pszDefault = L"";
    if (!pszKey || !pszKey[0]) {
        size_t n = KezWcslen(pszDefault);
        if (n > nSize - 1) n = nSize - 1;
        KezMemcpy(pszOut, pszDefault, n * sizeof(wchar_t));
        pszOut[n] = 0;
        return true;
    }
    OsDword nCopied = OsGetPrivateProfileString(kSection, pszKey, pszDefault, pszOut, (OsDword)nSize, pszPath);
    return nCopied > 1;
}

bool ReadCfgString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize) {
    return ReadCfgStringFromFile(pszKey, pszDefault, pszOut, nSize, GetTraceCfgPath());
}

void LoadFilterListFromFile(LogFilterList& list, const wchar_t* pszPrefix, const wchar_t* pszPath) {
    wchar_t szKey[kKeyChars];
    wchar_t szValue[kValueChars];
    for (uint32_t n = 0; n < kMaxFilterEntries; ++n) {
        KezSnwprintf(szKey, kKeyChars, L"%s%u", pszPrefix, n);
        szKey[kKeyChars - 1] = 0;
        if (!ReadCfgStringFromFile(szKey, L"", szValue, kValueChars, pszPath)) return;
        LogFilterEntry entry;
        KezMemset(&entry, 0, sizeof(entry));
        entry.bInclude = szValue[0] == L'+';
        // The marker is never part of the text; the value buffer keeps the text within an entry.
        size_t nText = KezWcslen(szValue + 1);
        KezMemcpy(entry.szText, szValue + 1, nText * sizeof(wchar_t));
        list.Append(entry);
    }
}

void LoadFilterList(LogFilterList& list, const wchar_t* pszPrefix) {
    LoadFilterListFromFile(list, pszPrefix, GetTraceCfgPath());
}

uint32_t ReadTraceLevelFromFile(const wchar_t* pszPath) {
    return (uint32_t)ReadCfgIntFromFile(L"tracelevel", 0, pszPath);
}

void ReloadTraceConfig() {
    // Everything is read before anything is published, and no reader is waited for while
    // the file is read.
    const uint32_t uLevel = ReadTraceLevelFromFile(GetTraceCfgPath());
    TraceFilters* pNew = new TraceFilters;
    if (pNew) {
        LoadFilterList(pNew->lstModule, L"filter");
        LoadFilterList(pNew->lstContent, L"content");
        if (pNew->lstModule.Count() == 0 && pNew->lstContent.Count() == 0) {
            delete pNew;
            pNew = 0;
        }
    }

    g_oTraceGate.BeginWrite();
    // The threshold and the lists left in place come from the same reload, the last one.
    __atomic_store_n(&g_uTraceLevel, uLevel, __ATOMIC_RELAXED);
    TraceFilters* pOld = g_pTraceFilters;  // only writers change it, one at a time
    const bool bSame = pOld == pNew || (pOld && pNew && pOld->lstModule.SameAs(pNew->lstModule) &&
                                        pOld->lstContent.SameAs(pNew->lstContent));
    if (bSame) {
        // An unchanged file (the common case) publishes nothing and waits for nobody.
        if (pNew != pOld) delete pNew;
    } else {
        CVersionGate::PublishVersion(&g_pTraceFilters, pNew);
        // Filter tests in progress finish on the old lists; tests that start now use the new.
        if (pOld) {
            g_oTraceGate.WaitForReaders();
            delete pOld;
        }
    }
    g_oTraceGate.EndWrite();
}
