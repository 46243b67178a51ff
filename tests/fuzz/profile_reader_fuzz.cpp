// The profile reader on any file text and any names. The first byte gives the buffer size,
// the next two the lengths of the section and key names (taken from the following bytes,
// one character per byte); the rest is the file. Checks: nothing written past the buffer,
// the result is terminated and at most nSize - 1 characters, a larger buffer gives the same
// text uncut (so the cut never changes what is kept), the integer read agrees with the
// string read, the section listed once and indexed gives the same string and integer, and
// its listing holds the very characters of the wide listing.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/os_wrappers.h"
#include "platform/profile_section.h"
#include "platform/standins/profile_reader.h"

namespace {

const wchar_t kSentinel = 0x7777;

void Check(bool b) {
    if (!b) abort();
}

std::wstring Name(const uint8_t*& p, const uint8_t* pEnd, size_t n) {
    std::wstring s;
    for (size_t i = 0; i < n && p < pEnd; ++i, ++p) s += (wchar_t)*p;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 3) return 0;
    uint32_t nBuffer = pData[0];
    const uint8_t* p = pData + 3;
    const uint8_t* pEnd = pData + nSize;
    std::wstring section = Name(p, pEnd, pData[1] % 16);
    std::wstring key = Name(p, pEnd, pData[2] % 16);
    // Names never hold a NUL: the functions take terminated strings.
    if (section.find(L'\0') != std::wstring::npos || key.find(L'\0') != std::wstring::npos) return 0;
    const void* pFile = p;
    size_t nFile = (size_t)(pEnd - p);

    std::vector<wchar_t> cut(nBuffer + 1, kSentinel);
    uint32_t nCut =
        kez::ProfileReadString(pFile, nFile, section.c_str(), key.c_str(), L"\"dflt\" ", cut.data(), nBuffer);
    Check(cut[nBuffer] == kSentinel);
    if (nBuffer == 0) {
        Check(nCut == 0);
    } else {
        Check(nCut < nBuffer);
        Check(cut[nCut] == 0);
    }

    const uint32_t kWhole = 1 << 17;
    std::vector<wchar_t> whole(kWhole + 1, kSentinel);
    uint32_t nWhole =
        kez::ProfileReadString(pFile, nFile, section.c_str(), key.c_str(), L"\"dflt\" ", whole.data(), kWhole);
    Check(whole[kWhole] == kSentinel);
    if (nWhole < kWhole - 1) {
        Check(nBuffer == 0 || nCut == (nWhole < nBuffer - 1 ? nWhole : nBuffer - 1));
        for (uint32_t i = 0; i < nCut; ++i) Check(cut[i] == whole[i]);
    }

    wchar_t szValue[30];
    uint32_t nValue = kez::ProfileReadString(pFile, nFile, section.c_str(), key.c_str(), L"", szValue, 30);
    unsigned int uInt = kez::ProfileReadInt(pFile, nFile, section.c_str(), key.c_str(), -5);
    Check(uInt == (nValue == 0 ? (unsigned int)-5 : kez::ProfileParseInt(szValue)));

    // A name that starts with ";" is a comment to the listing.
    size_t nFirst = key.find_first_not_of(L" \t\n\v\f\r\x1a");
    if (nFirst != std::wstring::npos && key[nFirst] == L';') return 0;
    size_t nListing = kez::ProfileReadSection(pFile, nFile, section.c_str(), nullptr, 0);
    Check(nListing <= nFile + 2);
    std::vector<wchar_t> wide(nListing);
    Check(kez::ProfileReadSection(pFile, nFile, section.c_str(), wide.data(), nListing) == nListing);
    // The section takes the same characters in its own units (packed bytes on Linux).
    size_t nUnits = kez::ProfileReadSectionKept(pFile, nFile, section.c_str(), (size_t)-2, nullptr, 0);
    Check(nUnits <= 3 * nFile + 2);
    kez::ProfileUnit* pszListing = (kez::ProfileUnit*)OsHeapAllocate(nUnits * sizeof(kez::ProfileUnit));
    Check(pszListing != nullptr);
    Check(kez::ProfileReadSectionKept(pFile, nFile, section.c_str(), (size_t)-2, pszListing, nUnits) == nUnits);
    size_t nDecoded = 0;
    for (const kez::ProfileUnit* q = pszListing; q < pszListing + nUnits; ++nDecoded)
        Check(nDecoded < nListing && kez::ProfileNextChar(q) == (uint32_t)wide[nDecoded]);
    Check(nDecoded == nListing);
    kez::ProfileSection listed;
    listed.Take(pszListing, nUnits);
    std::vector<wchar_t> fromListing(nBuffer + 1, kSentinel);
    Check(listed.GetString(key.c_str(), L"\"dflt\" ", fromListing.data(), nBuffer) == nCut);
    Check(fromListing == cut);
    Check(listed.GetInt(key.c_str(), -5) == uInt);
    // Its line walk gives the wide listing's lines.
    size_t nAt = 0, nWideAt = 0;
    for (const kez::ProfileUnit* pszLine = listed.Line(nAt); pszLine; pszLine = listed.Line(nAt)) {
        for (const kez::ProfileUnit* q = pszLine; *q;) Check(kez::ProfileNextChar(q) == (uint32_t)wide[nWideAt++]);
        Check(wide[nWideAt++] == 0);
    }
    Check(nWideAt + 1 == nListing && wide[nWideAt] == 0);

    // The listing that keeps only the start and the last character of long lines answers
    // the same for every buffer up to its limit, the key's own length decides a few limits.
    const size_t nKeep = nBuffer > 0 ? nBuffer : 1;
    size_t nKept = kez::ProfileReadSectionKept(pFile, nFile, section.c_str(), nKeep, nullptr, 0);
    Check(nKept <= nUnits);
    kez::ProfileUnit* pszKept = (kez::ProfileUnit*)OsHeapAllocate(nKept * sizeof(kez::ProfileUnit));
    Check(pszKept != nullptr);
    Check(kez::ProfileReadSectionKept(pFile, nFile, section.c_str(), nKeep, pszKept, nKept) == nKept);
    kez::ProfileSection kept;
    kept.Take(pszKept, nKept);
    size_t nKeyStart = key.find_first_not_of(L" \t\n\v\f\r\x1a"), nKeyEnd = key.find_last_not_of(L" \t\n\v\f\r\x1a");
    size_t nKeyChars = nKeyStart == std::wstring::npos ? 0 : nKeyEnd - nKeyStart + 1;
    if (nKeyChars <= nKeep) {
        std::vector<wchar_t> fromKept(nBuffer + 1, kSentinel);
        Check(kept.GetString(key.c_str(), L"\"dflt\" ", fromKept.data(), nBuffer) == nCut);
        Check(fromKept == cut);
    }
    return 0;
}
