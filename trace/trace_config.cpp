#include "trace_config.h"

#include "platform/crt.h"
#include "platform/module_path.h"
#include "platform/profile.h"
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
    if (nWritten >= kTraceCfgPathChars) {
        // Cut: its directory part may be a parent of the real one, or the root.
        pszPath[0] = 0;
        return;
    }
    uint32_t n = nWritten;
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
    if (__atomic_compare_exchange_n(&g_nCfgPathState, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        PlaceTraceCfgFileName(g_szTraceCfgPath, OsGetModuleFileName(0, g_szTraceCfgPath, kTraceCfgPathChars));
        __atomic_store_n(&g_nCfgPathState, 2, __ATOMIC_RELEASE);
    } else {
        // Another thread builds it: a few microseconds, once per process.
        while (__atomic_load_n(&g_nCfgPathState, __ATOMIC_ACQUIRE) != 2) {
        }
    }
    return g_szTraceCfgPath;
}

void ReadCfgSection(const wchar_t* pszPath, kez::ProfileSection& cfg) { OsReadProfileSection(kSection, pszPath, cfg); }

int ReadCfgIntFromSection(const wchar_t* pszKey, int nDefault, const kez::ProfileSection& cfg) {
    if (!pszKey || !pszKey[0]) return nDefault;
    return (int)cfg.GetInt(pszKey, nDefault);
}

int ReadCfgIntFromFile(const wchar_t* pszKey, int nDefault, const wchar_t* pszPath) {
    kez::ProfileSection cfg;
    ReadCfgSection(pszPath, cfg);
    return ReadCfgIntFromSection(pszKey, nDefault, cfg);
}

int ReadCfgInt(const wchar_t* pszKey, int nDefault) { return ReadCfgIntFromFile(pszKey, nDefault, GetTraceCfgPath()); }

bool ReadCfgStringFromSection(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize,
                              const kez::ProfileSection& cfg) {
    if (!pszOut || nSize == 0) return false;
    if (!pszDefault) pszDefault = L"";
    if (!pszKey || !pszKey[0]) {
        size_t n = KezWcslen(pszDefault);
        if (n > nSize - 1) n = nSize - 1;
        KezMemcpy(pszOut, pszDefault, n * sizeof(wchar_t));
        pszOut[n] = 0;
        return true;
    }
    uint32_t nBuffer = nSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)nSize;
    return cfg.GetString(pszKey, pszDefault, pszOut, nBuffer) > 1;
}

bool ReadCfgStringFromFile(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize,
                           const wchar_t* pszPath) {
    kez::ProfileSection cfg;
    if (pszOut && nSize && pszKey && pszKey[0]) ReadCfgSection(pszPath, cfg);
    return ReadCfgStringFromSection(pszKey, pszDefault, pszOut, nSize, cfg);
}

bool ReadCfgString(const wchar_t* pszKey, const wchar_t* pszDefault, wchar_t* pszOut, size_t nSize) {
    return ReadCfgStringFromFile(pszKey, pszDefault, pszOut, nSize, GetTraceCfgPath());
}

void LoadFilterListFromSection(LogFilterList& list, const wchar_t* pszPrefix, const kez::ProfileSection& cfg) {
    wchar_t szKey[kKeyChars];
    wchar_t szValue[kValueChars];
    for (uint32_t n = 0; n < kMaxFilterEntries; ++n) {
        KezSnwprintf(szKey, kKeyChars, L"%s%u", pszPrefix, n);
        szKey[kKeyChars - 1] = 0;
        if (!ReadCfgStringFromSection(szKey, L"", szValue, kValueChars, cfg)) return;
        LogFilterEntry entry;
        KezMemset(&entry, 0, sizeof(entry));
        entry.bInclude = szValue[0] == L'+';
        // The marker is never part of the text; the value buffer keeps the text within an entry.
        size_t nText = KezWcslen(szValue + 1);
        KezMemcpy(entry.szText, szValue + 1, nText * sizeof(wchar_t));
        list.Append(entry);
    }
}

void LoadFilterListFromFile(LogFilterList& list, const wchar_t* pszPrefix, const wchar_t* pszPath) {
    kez::ProfileSection cfg;
    ReadCfgSection(pszPath, cfg);
    LoadFilterListFromSection(list, pszPrefix, cfg);
}

void LoadFilterList(LogFilterList& list, const wchar_t* pszPrefix) {
    LoadFilterListFromFile(list, pszPrefix, GetTraceCfgPath());
}

uint32_t ReadTraceLevelFromSection(const kez::ProfileSection& cfg) {
    return (uint32_t)ReadCfgIntFromSection(L"tracelevel", 0, cfg);
}

uint32_t ReadTraceLevelFromFile(const wchar_t* pszPath) {
    kez::ProfileSection cfg;
    ReadCfgSection(pszPath, cfg);
    return ReadTraceLevelFromSection(cfg);
}

void ReloadTraceConfig() {
    // Everything is read before anything is published, and no reader is waited for while
    // the file is read. The file is read and parsed once: each key is a lookup in memory.
    kez::ProfileSection cfg;
    ReadCfgSection(GetTraceCfgPath(), cfg);
    const uint32_t uLevel = ReadTraceLevelFromSection(cfg);
    TraceFilters* pNew = new TraceFilters;
    if (pNew) {
        LoadFilterListFromSection(pNew->lstModule, L"filter", cfg);
        LoadFilterListFromSection(pNew->lstContent, L"content", cfg);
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
