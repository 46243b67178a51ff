// One pass over the file's text, line by line, decoding in place: no copy of the file, no
// heap. Positions are byte pointers; every character the syntax looks at is ASCII, so token
// edges always fall on character boundaries.
#include "profile_reader.h"

#include "platform/profile_section.h"

namespace kez {
namespace {

enum Encoding { kUtf8, kUtf16Le, kUtf16Be };

const uint32_t kReplacement = 0xFFFD;

struct Text {
    const unsigned char* pBegin;
    const unsigned char* pEnd;
    Encoding eEncoding;
};

// A byte range of the text, on character boundaries.
struct Span {
    const unsigned char* pBegin;
    const unsigned char* pEnd;
};

size_t UnitSize(Encoding e) { return e == kUtf8 ? 1 : 2; }

// One UTF-16 unit at p (p + 1 < end).
uint32_t Unit16(const unsigned char* p, Encoding e) {
    return e == kUtf16Le ? (uint32_t)(p[0] | (p[1] << 8)) : (uint32_t)((p[0] << 8) | p[1]);
}

// Decodes one character at p and moves p past it; p < end.
uint32_t Next(const unsigned char*& p, const unsigned char* pEnd, Encoding e) {
    if (e != kUtf8) {
        if (pEnd - p < 2) {
            p = pEnd;  // an odd last byte is no character
            return kReplacement;
        }
        uint32_t u = Unit16(p, e);
        p += 2;
        // wchar_t of 32 bits holds a pair as one character; of 16 bits, unit by unit.
        if (sizeof(wchar_t) == 4 && u >= 0xD800 && u < 0xDC00 && pEnd - p >= 2) {
            uint32_t low = Unit16(p, e);
            if (low >= 0xDC00 && low < 0xE000) {
                p += 2;
                return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return u;
    }
    uint32_t c = *p++;
    if (c < 0x80) return c;
    int nExtra;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        nExtra = 1;
        c &= 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nExtra = 2;
        c &= 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nExtra = 3;
        c &= 0x07;
        min = 0x10000;
    } else {
        return kReplacement;
    }
    const unsigned char* q = p;
    for (int i = 0; i < nExtra; ++i, ++q) {
        if (q == pEnd || (*q & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (*q & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return kReplacement;
    p = q;
    return c;
}

// One character of a requested name, comparable with what Next() gives: a code point where
// wchar_t has 32 bits, a UTF-16 unit (as Next() gives for UTF-16 text) where it has 16.
uint32_t NextWide(const wchar_t*& p) { return (uint32_t)*p++; }

// The ASCII character that ends at pEnd, or 0 when it is not ASCII.
uint32_t LastAscii(const unsigned char* pBegin, const unsigned char* pEnd, Encoding e) {
    size_t n = UnitSize(e);
    if ((size_t)(pEnd - pBegin) < n) return 0;
    uint32_t c = n == 1 ? pEnd[-1] : Unit16(pEnd - 2, e);
    return c < 0x80 ? c : 0;
}

Span Trim(Span s, Encoding e) {
    while (s.pBegin < s.pEnd) {
        const unsigned char* p = s.pBegin;
        if (!ProfileIsBlank(Next(p, s.pEnd, e))) break;
        s.pBegin = p;
    }
    while (s.pEnd > s.pBegin && ProfileIsBlank(LastAscii(s.pBegin, s.pEnd, e))) s.pEnd -= UnitSize(e);
    return s;
}

// A wide name with its blanks trimmed at both ends.
struct WideName {
    const wchar_t* pBegin;
    const wchar_t* pEnd;
};

WideName TrimWide(const wchar_t* psz) {
    while (*psz && ProfileIsBlank((uint32_t)*psz)) ++psz;
    const wchar_t* pEnd = psz;
    while (*pEnd) ++pEnd;
    while (pEnd > psz && ProfileIsBlank((uint32_t)pEnd[-1])) --pEnd;
    WideName name = {psz, pEnd};
    return name;
}

bool NameEquals(Span s, WideName name, Encoding e) {
    const unsigned char* p = s.pBegin;
    const wchar_t* q = name.pBegin;
    while (p < s.pEnd && q < name.pEnd) {
        if (ProfileFoldAscii(Next(p, s.pEnd, e)) != ProfileFoldAscii(NextWide(q))) return false;
    }
    return p == s.pEnd && q == name.pEnd;
}

// Strips one pair of matching quotes from a span of at least two characters.
Span Unquote(Span s, Encoding e) {
    size_t n = UnitSize(e);
    if ((size_t)(s.pEnd - s.pBegin) < 2 * n) return s;
    uint32_t first = n == 1 ? s.pBegin[0] : Unit16(s.pBegin, e);
    uint32_t last = LastAscii(s.pBegin, s.pEnd, e);
    if ((first == '"' || first == '\'') && first == last) {
        s.pBegin += n;
        s.pEnd -= n;
    }
    return s;
}

// Output of at most nSize - 1 wide units and a terminator.
struct Output {
    wchar_t* pOut;
    uint32_t nSize;
    uint32_t nLen;

    bool Full() const { return nLen + 1 >= nSize; }
    void Put(uint32_t c) {
        if (sizeof(wchar_t) == 2 && c >= 0x10000) {
            c -= 0x10000;
            Put(0xD800 + (c >> 10));
            c = 0xDC00 + (c & 0x3FF);
        }
        if (!Full()) pOut[nLen++] = (wchar_t)c;
    }
    uint32_t Finish() {
        pOut[nLen] = 0;
        return nLen;
    }
};

uint32_t CopySpan(Span s, Encoding e, wchar_t* pszOut, uint32_t nSize) {
    Output out = {pszOut, nSize, 0};
    const unsigned char* p = s.pBegin;
    while (p < s.pEnd && !out.Full()) out.Put(Next(p, s.pEnd, e));
    return out.Finish();
}

uint32_t CopyDefault(const wchar_t* pszDefault, wchar_t* pszOut, uint32_t nSize) {
    if (!pszDefault) pszDefault = L"";
    const wchar_t* pEnd = pszDefault;
    while (*pEnd) ++pEnd;
    while (pEnd > pszDefault && pEnd[-1] == L' ') --pEnd;
    if (pEnd - pszDefault >= 2 && (*pszDefault == L'"' || *pszDefault == L'\'') && pEnd[-1] == *pszDefault) {
        ++pszDefault;
        --pEnd;
    }
    Output out = {pszOut, nSize, 0};
    for (const wchar_t* p = pszDefault; p < pEnd && !out.Full(); ++p) out.Put((uint32_t)*p);
    return out.Finish();
}

Text OpenText(const void* pData, size_t nBytes) {
    const unsigned char* p = (const unsigned char*)pData;
    Text text = {p, p + nBytes, kUtf8};
    if (!p) {
        text.pEnd = p;
    } else if (nBytes >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        text.pBegin += 2;
        text.eEncoding = kUtf16Le;
    } else if (nBytes >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        text.pBegin += 2;
        text.eEncoding = kUtf16Be;
    } else if (nBytes >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        text.pBegin += 3;
    }
    return text;
}

// One non-empty line of the text, trimmed, with its first "=" and its last "]" (or null).
struct Line {
    Span text;
    const unsigned char* pEqual;
    const unsigned char* pLastBracket;
};

// Reads the next non-empty line from p on; false at the end of the text.
bool NextLine(const Text& text, const unsigned char*& p, Line& line) {
    Encoding e = text.eEncoding;
    while (p < text.pEnd) {
        // One line: up to "\n", "\r" or the end; a NUL cuts its content short.
        const unsigned char* pLine = p;
        const unsigned char* pContentEnd = nullptr;
        line.pEqual = nullptr;
        line.pLastBracket = nullptr;
        for (;;) {
            if (p >= text.pEnd) {
                if (!pContentEnd) pContentEnd = p;
                break;
            }
            const unsigned char* pChar = p;
            // In UTF-8 every byte of a longer sequence is 0x80 or above, so the ASCII
            // characters the syntax looks for are found byte by byte without decoding.
            uint32_t c = e == kUtf8 ? *p++ : Next(p, text.pEnd, e);
            if (c == '\n' || c == '\r') {
                if (!pContentEnd) pContentEnd = pChar;
                break;
            }
            if (pContentEnd) continue;
            if (c == 0)
                pContentEnd = pChar;
            else if (c == '=' && !line.pEqual)
                line.pEqual = pChar;
            else if (c == ']')
                line.pLastBracket = pChar;
        }
        line.text = Trim(Span{pLine, pContentEnd}, e);
        if (line.text.pBegin != line.text.pEnd) return true;
    }
    return false;
}

// What a line is: a section header (name set), a key (name and value set; the value absent
// for a line without "="), or neither (a "[" line without "]").
enum LineKind { kHeader, kKey, kIgnored };

LineKind Classify(const Line& line, Encoding e, Span& name, Span& value, bool& bHasValue) {
    const unsigned char* q = line.text.pBegin;
    // A ";" comment needs no rule of its own: it reads as a key whose name starts with ";",
    // as with the Windows functions, and no caller asks for such a key.
    if (Next(q, line.text.pEnd, e) == '[') {
        if (!line.pLastBracket || line.pLastBracket < q) return kIgnored;
        name = Trim(Span{q, line.pLastBracket}, e);
        return kHeader;
    }
    name = Trim(Span{line.text.pBegin, line.pEqual ? line.pEqual : line.text.pEnd}, e);
    bHasValue = line.pEqual != nullptr;
    if (bHasValue) value = Trim(Span{line.pEqual + UnitSize(e), line.text.pEnd}, e);
    return kKey;
}

// Calls onKey(name, value, bHasValue) for each key line of the first section of the name,
// in order, until it returns false.
template <typename OnKey>
void ForEachKey(const Text& text, WideName section, OnKey onKey) {
    Encoding e = text.eEncoding;
    bool bInSection = section.pBegin == section.pEnd;  // lines before any header
    const unsigned char* p = text.pBegin;
    Line line;
    while (NextLine(text, p, line)) {
        Span name, value = {nullptr, nullptr};
        bool bHasValue = false;
        switch (Classify(line, e, name, value, bHasValue)) {
        case kIgnored: continue;
        case kHeader:
            if (bInSection) return;  // only the first section of the name counts
            bInSection = NameEquals(name, section, e);
            continue;
        case kKey:
            if (bInSection && !onKey(name, value, bHasValue)) return;
            continue;
        }
    }
}

// Counts what it cannot store, so that a first pass without a buffer gives the size. Unit:
// wchar_t, or the bytes of a packed listing (see ProfileUnit).
template <typename Unit>
struct Listing {
    Unit* pOut;
    size_t nSize;
    size_t nLen;

    void PutUnit(uint32_t c) {
        if (nLen < nSize) pOut[nLen] = (Unit)c;
        ++nLen;
    }
    void Put(uint32_t c) {
        if (sizeof(Unit) == 1 && c >= 0x80) {
            unsigned char packed[4];
            size_t n = ProfilePackChar(c, packed);
            for (size_t i = 0; i < n; ++i) PutUnit(packed[i]);
            return;
        }
        if (sizeof(Unit) == 2 && c >= 0x10000) {
            c -= 0x10000;
            PutUnit(0xD800 + (c >> 10));
            c = 0xDC00 + (c & 0x3FF);
        }
        PutUnit(c);
    }
    void PutSpan(Span s, Encoding e) {
        for (const unsigned char* p = s.pBegin; p < s.pEnd;) {
            if (e == kUtf8 && *p < 0x80)
                PutUnit(*p++);
            else
                Put(Next(p, s.pEnd, e));
        }
    }
};

}  // namespace

namespace {

// Characters in the span, counted up to nLimit + 1.
size_t CountUpTo(Span s, Encoding e, size_t nLimit) {
    // Every character takes at least a byte: a short span needs no count.
    if ((size_t)(s.pEnd - s.pBegin) <= nLimit) return (size_t)(s.pEnd - s.pBegin);
    size_t n = 0;
    for (const unsigned char* p = s.pBegin; p < s.pEnd && n <= nLimit; ++n) Next(p, s.pEnd, e);
    return n;
}

// The span without its last character, and that character.
Span AllButLast(Span s, Encoding e, uint32_t& uLast) {
    const unsigned char* pLast = s.pBegin;
    for (const unsigned char* p = s.pBegin; p < s.pEnd;) {
        pLast = p;
        uLast = Next(p, s.pEnd, e);
    }
    Span head = {s.pBegin, pLast};
    return head;
}

// The first nKeep characters of the span.
Span FirstChars(Span s, Encoding e, size_t nKeep) {
    const unsigned char* p = s.pBegin;
    for (size_t n = 0; n < nKeep && p < s.pEnd; ++n) Next(p, s.pEnd, e);
    Span head = {s.pBegin, p};
    return head;
}

}  // namespace

namespace {

template <typename Unit>
size_t ReadSection(const void* pData, size_t nBytes, const wchar_t* pszSection, size_t nKeep, Unit* pszOut,
                   size_t nSize) {
    if (!pszOut) nSize = 0;
    Listing<Unit> out = {pszOut, nSize, 0};
    if (pszSection) {
        Text text = OpenText(pData, nBytes);
        Encoding e = text.eEncoding;
        ForEachKey(text, TrimWide(pszSection), [&](Span name, Span value, bool bHasValue) {
            const unsigned char* q = name.pBegin;
            if (q < name.pEnd && Next(q, name.pEnd, e) == ';') return true;  // a comment
            if (CountUpTo(name, e, nKeep) > nKeep) return true;              // never asked for
            out.PutSpan(name, e);
            if (bHasValue) {
                out.Put('=');
                if (CountUpTo(value, e, nKeep + 1) > nKeep + 1) {
                    // Its start, for any read of up to nKeep characters, and its last
                    // character, so that its quotes go as for the whole value.
                    uint32_t uLast = 0;
                    Span head = FirstChars(AllButLast(value, e, uLast), e, nKeep);
                    out.PutSpan(head, e);
                    out.Put(uLast);
                } else {
                    out.PutSpan(value, e);
                }
            }
            out.Put(0);
            return true;
        });
    }
    out.Put(0);
    return out.nLen;
}

}  // namespace

size_t ProfileReadSectionKept(const void* pData, size_t nBytes, const wchar_t* pszSection, size_t nKeep,
                              ProfileUnit* pszOut, size_t nSize) {
    return ReadSection(pData, nBytes, pszSection, nKeep, pszOut, nSize);
}

size_t ProfileReadSection(const void* pData, size_t nBytes, const wchar_t* pszSection, wchar_t* pszOut, size_t nSize) {
    return ReadSection(pData, nBytes, pszSection, (size_t)-1 - 1, pszOut, nSize);
}

uint32_t ProfileReadString(const void* pData, size_t nBytes, const wchar_t* pszSection, const wchar_t* pszKey,
                           const wchar_t* pszDefault, wchar_t* pszOut, uint32_t nSize) {
    if (!pszOut || nSize == 0) return 0;
    if (pszSection && pszKey) {
        Text text = OpenText(pData, nBytes);
        WideName key = TrimWide(pszKey);
        bool bFound = false, bHasValue = false;
        Span found = {nullptr, nullptr};
        // The first key of the name decides.
        ForEachKey(text, TrimWide(pszSection), [&](Span name, Span value, bool bValue) {
            if (!NameEquals(name, key, text.eEncoding)) return true;
            bFound = true;
            bHasValue = bValue;
            found = value;
            return false;
        });
        if (bFound && bHasValue) return CopySpan(Unquote(found, text.eEncoding), text.eEncoding, pszOut, nSize);
    }
    return CopyDefault(pszDefault, pszOut, nSize);
}

unsigned int ProfileReadInt(const void* pData, size_t nBytes, const wchar_t* pszSection, const wchar_t* pszKey,
                            int nDefault) {
    wchar_t szValue[30];
    if (ProfileReadString(pData, nBytes, pszSection, pszKey, L"", szValue, 30) == 0) return (unsigned int)nDefault;
    return ProfileParseInt(szValue);
}

}  // namespace kez
