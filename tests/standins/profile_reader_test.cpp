// The profile reader against a table of what the Windows profile functions give. On Windows
// every case, and a few thousand generated files, also go through the real
// GetPrivateProfileStringW and GetPrivateProfileIntW, which must agree with the table and
// with ours; on Linux the cases also go through the platform layer's profile functions,
// which read the file from disk.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "platform/os_wrappers.h"
#include "platform/profile.h"
#include "platform/standins/profile_reader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "sentinel_text.h"

namespace {

// Makes a narrow byte string readable in a failure trace. The loop variable is unsigned char so
// that a byte such as 0xE9 compares as 233 rather than as a negative number, and prints as \xe9.
std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c >= 32 && c < 127)
            out += (char)c;
        else {
            // The longest text written here is a backslash, an x, two hex digits and the
            // terminator, five bytes in all.
            char b[8];
            snprintf(b, sizeof(b), "\\x%02x", c);
            out += b;
        }
    }
    return out;
}

// What a string read left: its result and the buffer up to the terminator's place.
struct StringResult {
    // Characters reported by the read, not counting the terminator.
    uint32_t nReturn;
    std::wstring text;  // nReturn characters and the terminator (nothing when nSize is 0)
    bool bTailIntact;   // nothing written at or past nSize

    // The tail flag is part of equality, so a read that gives the right text but writes past its
    // buffer still fails the comparison.
    bool operator==(const StringResult& o) const {
        return nReturn == o.nReturn && text == o.text && bTailIntact == o.bTailIntact;
    }
};

// GoogleTest finds this by argument lookup and uses it when EXPECT_EQ fails. Without it the struct
// would be shown as raw bytes.
void PrintTo(const StringResult& r, std::ostream* os) {
    *os << r.nReturn << " [" << PrintableWide(r.text) << "]" << (r.bTailIntact ? "" : " wrote past nSize");
}

// Runs one string read over a guarded buffer. Every reader under test goes through here, so their
// results have the same form and can be compared with each other or with Expected. Read is called
// once, with the buffer and nSize, and must return the character count.
template <typename Read>
StringResult RunString(uint32_t nSize, Read read) {
    // The eight extra elements lie past the size the reader is told about. They also keep the
    // buffer non-empty when nSize is 0, so data() still points at real storage.
    std::vector<wchar_t> buffer(nSize + 8, kSentinel);
    StringResult r;
    r.nReturn = read(buffer.data(), nSize);
    // Takes the terminator along with the text, so a missing one shows up as a sentinel. With
    // nSize 5 and a return of 4, five elements are kept. A return of nSize or more is held to
    // nSize, so a wrong count cannot make the copy run past the buffer.
    size_t nText = nSize == 0 ? 0 : (r.nReturn < nSize ? r.nReturn + 1 : nSize);
    r.text.assign(buffer.begin(), buffer.begin() + nText);
    r.bTailIntact = true;
    // The guard begins at index nSize. For size 0 that is the first element, so a read into an
    // empty buffer must write nothing at all, not even a terminator.
    for (size_t i = nSize; i < buffer.size(); ++i) r.bTailIntact = r.bTailIntact && buffer[i] == kSentinel;
    return r;
}

// Builds the result a correct read must give from the uncut value. For "abcdefghij" and size 5
// that is a count of 4 and the text "abcd" with its terminator; for size 1 it is a count of 0 and
// a terminator alone.
StringResult Expected(const std::wstring& value, uint32_t nSize) {
    StringResult r;
    r.bTailIntact = true;
    // Must come before the subtraction below, where nSize - 1 would wrap to the largest uint32_t
    // and leave the value uncut.
    if (nSize == 0) {
        r.nReturn = 0;
        return r;
    }
    r.nReturn = (uint32_t)std::min<size_t>(value.size(), nSize - 1);
    r.text = value.substr(0, r.nReturn) + std::wstring(1, L'\0');
    return r;
}

// A file in this test's directory, by its full path in Windows form.
class ProfileFile {
public:
    // Writes the bytes to disk and works out the full path. nIndex makes the name, so two objects
    // alive at the same time in one directory need different indexes.
    ProfileFile(const std::string& bytes, int nIndex) {
        std::string name = "profile_case_" + std::to_string(nIndex) + ".ini";
        // Binary mode keeps the line ends as the case gives them. Text mode on Windows would turn
        // each \n into \r\n, which changes the line-end cases and breaks the UTF-16 ones.
        FILE* f = fopen(name.c_str(), "wb");
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(f != nullptr);
        if (f) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
#if defined(_WIN32)
        // The full path matters: the Windows profile functions look for a bare file name in the
        // Windows directory, not in the current one.
        wchar_t szPath[MAX_PATH];
        std::wstring wide(name.begin(), name.end());
        GetFullPathNameW(wide.c_str(), MAX_PATH, szPath, nullptr);
        m_path = szPath;
#else
        char szDir[4096];
        EXPECT_TRUE(getcwd(szDir, sizeof(szDir)) != nullptr);
        std::string full = std::string(szDir) + "/" + name;
        // Slashes become backslashes, as the callers of the platform layer pass Windows paths. The
        // cast through unsigned char keeps a byte above 127 from being sign-extended into a wrong
        // wide character.
        for (char c : full) m_path += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
#endif
        m_name = name;
    }
    // Removes the file by its relative name, so the current directory must stay the same for the
    // life of the object.
    ~ProfileFile() { remove(m_name.c_str()); }
    const wchar_t* Path() const { return m_path.c_str(); }

private:
    std::string m_name;
    std::wstring m_path;
};

// One lookup and what it must give. The name and default pointers are not owned; in this document
// they point at string literals, or are null for some defaults.
struct Case {
    std::string file;
    const wchar_t* pszSection;
    const wchar_t* pszKey;
    const wchar_t* pszDefault;
    uint32_t nSize;
    std::wstring expected;      // the value read, before the cut to nSize - 1
    // Equals the default when the key is missing and also when its value is empty, as for "k=" or
    // a pair of quotes with nothing between. A value that is there but is not a number, such as
    // "abc", gives 0 instead.
    unsigned int uExpectedInt;  // GetPrivateProfileIntW with the default 12345
};

// Keeps NUL bytes inside a literal, where the plain conversion to std::string would stop at the
// first one. The count must be exact and leave out the literal's own terminator:
// "[Log]\nk=v\0w\nj=x\n" is 16 bytes.
std::string Bytes(const char* p, size_t n) { return std::string(p, n); }

// Chosen as a value that no case in the table reads from its file, so a result of 12345 always
// means the default was used.
const unsigned kDef = 12345;

// The table is built on the first call and shared after that. Each entry is the file's bytes,
// section, key, default, buffer size, uncut value and integer. An entry's position becomes the
// index in its file name on disk.
const std::vector<Case>& Cases() {
    // Some literals are split in two on purpose: a hex escape takes in every hex digit that
    // follows, so "\x1a" and "c" must stay apart, and "\0" before "4" would otherwise become the
    // octal escape \04. Integers are kept modulo 2^32, so 99999999999 less 23 times 4294967296
    // gives 1215752191, and -2147483649 gives 2147483647.
    static const std::vector<Case> cases = {
        // spacing
        {"[Log]\nk=v\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\n  k  =  v  \n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\n\tk\t=\tv w\t\n", L"Log", L"k", L"DEF", 64, L"v w", 0},
        {"  [Log]  \r\n\r\n   tracelevel   =   3   \r\n", L"Log", L"tracelevel", L"DEF", 64, L"3", 3},
        {"[ Log ]\nk=v\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\nk=v\n", L" Log ", L" k ", L"DEF", 64, L"v", 0},
        {"\x1a[\x1aLog\x1a]\nk\x1a=\x0b\x0cv\x1a\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\nk=a\tb\x1a"
         "c\n",
         L"Log", L"k", L"DEF", 64,
         L"a\tb\x1a"
         L"c",
         0},
        {"[Log]\n\x01k=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\nk x=v\n", L"Log", L"k x", L"DEF", 64, L"v", 0},
        // letter case
        {"[log]\nK=v\n", L"LOG", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\r\n  ; comment\r\n\r\n filter0 = +Audio \r\nfilter1=\"-Net\"\r\n", L"log", L"FILTER1", L"DEF", 64,
         L"-Net", 0},
        // section headers
        {"[Log] junk\nk=v\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log] ; c\nk=a\n", L"Log", L"k", L"DEF", 64, L"a", 0},
        {"[Log]x]\nk=v\n", L"Log]x", L"k", L"DEF", 64, L"v", 0},
        {"[Log]x]\nk=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[[Log]\nk=a\n", L"[Log", L"k", L"DEF", 64, L"a", 0},
        {"[Log\nk=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\nk=v\n[Log\nj=w\n", L"Log", L"j", L"DEF", 64, L"w", 0},
        {"[Log]\nk=v\n[Log\nj=w\n", L"Log", L"[Log", L"DEF", 64, L"DEF", kDef},
        {"[Other]\nk=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\n[Log2]\nk=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        // lines before the first header, the empty name
        {"k=v\n[Log]\n", L"", L"k", L"DEF", 64, L"v", 0},
        {"k=v\n[Log]\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[]\nk=v\n", L"", L"k", L"DEF", 64, L"DEF", kDef},
        {"=z\n[Log]\nk=a\n", L"", L"", L"DEF", 64, L"z", 0},
        {"[Log]\n = v\n", L"Log", L"", L"DEF", 64, L"v", 0},
        // duplicates: the first section and the first key of the name
        {"[Log]\nk=v\nk=w\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\nk=v\n[Log]\nk=w\nj=x\n", L"Log", L"j", L"DEF", 64, L"DEF", kDef},
        {"[Log]\n\n\n[X]\n[Log]\nk=a\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\nk\nk=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\n k \nk=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        // comments: keys named ";..." that no one asks for
        {"[Log]\n;k=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\n  ;k=v\n", L"Log", L";k", L"DEF", 64, L"v", 0},
        {"[Log]\n;\n;k=v\nk=a\n", L"Log", L";", L"DEF", 64, L"DEF", kDef},
        {"[Log]\n; [Other]\nk=v\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\n#k=v\n", L"Log", L"#k", L"DEF", 64, L"v", 0},
        {"[Log]\nk=v ; comment\n", L"Log", L"k", L"DEF", 64, L"v ; comment", 0},
        // values: "=" inside, empty, quotes
        {"[Log]\nk=a=b\n", L"Log", L"k", L"DEF", 64, L"a=b", 0},
        {"[Log]\nk==b\n", L"Log", L"k", L"DEF", 64, L"=b", 0},
        {"[Log]\nk=\n", L"Log", L"k", L"DEF", 64, L"", kDef},
        {"[Log]\nk = \n", L"Log", L"k", L"DEF", 64, L"", kDef},
        {"[Log]\nk=\"quoted\"\n", L"Log", L"k", L"DEF", 64, L"quoted", 0},
        {"[Log]\nk='quoted'\n", L"Log", L"k", L"DEF", 64, L"quoted", 0},
        {"[Log]\nk=\"mis'\n", L"Log", L"k", L"DEF", 64, L"\"mis'", 0},
        {"[Log]\nk=\"\n", L"Log", L"k", L"DEF", 64, L"\"", 0},
        {"[Log]\nk=\"\"\n", L"Log", L"k", L"DEF", 64, L"", kDef},
        {"[Log]\nk= \" a \" \n", L"Log", L"k", L"DEF", 64, L" a ", 0},
        {"[Log]\nk=\"a\"b\"\n", L"Log", L"k", L"DEF", 64, L"a\"b", 0},
        {"[Log]\n\"k\"=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"[Log]\n\"k\"=v\n", L"Log", L"\"k\"", L"DEF", 64, L"v", 0},
        // line ends, end of file, NUL
        {"[Log]\nk=v\r\nj=w\r\n", L"Log", L"k", L"DEF", 64, L"v", 0},
        {"[Log]\rk=v\rj=w\r", L"Log", L"j", L"DEF", 64, L"w", 0},
        {"[Log]\nk=v", L"Log", L"k", L"DEF", 64, L"v", 0},
        {Bytes("[Log]\nk=v\0w\nj=x\n", 16), L"Log", L"k", L"DEF", 64, L"v", 0},
        {Bytes("[Log]\nk=v\0w\nj=x\n", 16), L"Log", L"j", L"DEF", 64, L"x", 0},
        {Bytes("[Log]\nk=v\0w=u\nj=x\n", 18), L"Log", L"w", L"DEF", 64, L"DEF", kDef},
        {Bytes("[Log]\n\0k=v\nj=x\n", 15), L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        // long values and names, cut by the buffer size
        {"[Log]\nk=" + std::string(5000, 'x') + "\n", L"Log", L"k", L"DEF", 4000, std::wstring(5000, L'x'), 0},
        {"[Log]\nk=" + std::string(70000, 'x') + "\nj=5\n", L"Log", L"j", L"DEF", 10, L"5", 5},
        {"[Log]\nk=abcdefghij\n", L"Log", L"k", L"DEF", 5, L"abcdefghij", 0},
        {"[Log]\nk=abcdefghij\n", L"Log", L"k", L"DEF", 1, L"abcdefghij", 0},
        {"[Log]\nk=abcdefghij\n", L"Log", L"k", L"DEF", 0, L"abcdefghij", 0},
        {"[Log]\nk=abcd\n", L"Log", L"k", L"DEF", 5, L"abcd", 0},
        {"[Log]\nk=abcd\n", L"Log", L"k", L"DEF", 4, L"abcd", 0},
        {"[Log]\nk=\"abcd\"\n", L"Log", L"k", L"DEF", 3, L"abcd", 0},
        {"[Log]\nk=\"abcd\"\n", L"Log", L"k", L"DEF", 5, L"abcd", 0},
        {"[Log]\nk=\"abcd\"\n", L"Log", L"k", L"DEF", 6, L"abcd", 0},
        // defaults: trailing spaces go, quotes go, null is empty
        {"[Log]\n", L"Log", L"k", L"defaultvalue", 3, L"defaultvalue", kDef},
        {"[Log]\n", L"Log", L"k", L"def  ", 64, L"def", kDef},
        {"[Log]\n", L"Log", L"k", L"  def", 64, L"  def", kDef},
        {"[Log]\n", L"Log", L"k", L"def\t", 64, L"def\t", kDef},
        {"[Log]\n", L"Log", L"k", L"\"def\"", 64, L"def", kDef},
        {"[Log]\n", L"Log", L"k", L"\"", 64, L"\"", kDef},
        {"[Log]\n", L"Log", L"k", L"'d'", 64, L"d", kDef},
        {"[Log]\n", L"Log", L"k", L" \"d\" ", 64, L" \"d\"", kDef},
        {"[Log]\n", L"Log", L"k", L"\"d\" ", 64, L"d", kDef},
        {"[Log]\n", L"Log", L"k", L"\"abcd\"", 3, L"abcd", kDef},
        {"[Log]\n", L"Log", L"k", nullptr, 64, L"", kDef},
        {"[Log]\n", L"Log", L"k", L"", 64, L"", kDef},
        // numbers
        {"[Log]\nk=0x10\n", L"Log", L"k", L"DEF", 64, L"0x10", 16},
        {"[Log]\nk=0xFF\n", L"Log", L"k", L"DEF", 64, L"0xFF", 255},
        {"[Log]\nk=0X10\n", L"Log", L"k", L"DEF", 64, L"0X10", 0},
        {"[Log]\nk=0xfg\n", L"Log", L"k", L"DEF", 64, L"0xfg", 15},
        {"[Log]\nk=0x\n", L"Log", L"k", L"DEF", 64, L"0x", 0},
        {"[Log]\nk=-0x10\n", L"Log", L"k", L"DEF", 64, L"-0x10", 4294967280u},
        {"[Log]\nk=0b101\n", L"Log", L"k", L"DEF", 64, L"0b101", 5},
        {"[Log]\nk=0B11\n", L"Log", L"k", L"DEF", 64, L"0B11", 0},
        {"[Log]\nk=0b2\n", L"Log", L"k", L"DEF", 64, L"0b2", 0},
        {"[Log]\nk=0o17\n", L"Log", L"k", L"DEF", 64, L"0o17", 15},
        {"[Log]\nk=0o8\n", L"Log", L"k", L"DEF", 64, L"0o8", 0},
        {"[Log]\nk=010\n", L"Log", L"k", L"DEF", 64, L"010", 10},
        {"[Log]\nk=-1\n", L"Log", L"k", L"DEF", 64, L"-1", 4294967295u},
        {"[Log]\nk=\t-3\n", L"Log", L"k", L"DEF", 64, L"-3", 4294967293u},
        {"[Log]\nk=+5\n", L"Log", L"k", L"DEF", 64, L"+5", 5},
        {"[Log]\nk=- 5\n", L"Log", L"k", L"DEF", 64, L"- 5", 0},
        {"[Log]\nk=--5\n", L"Log", L"k", L"DEF", 64, L"--5", 0},
        {"[Log]\nk=+-5\n", L"Log", L"k", L"DEF", 64, L"+-5", 0},
        {"[Log]\nk=+\n", L"Log", L"k", L"DEF", 64, L"+", 0},
        {"[Log]\nk= 7abc\n", L"Log", L"k", L"DEF", 64, L"7abc", 7},
        {"[Log]\nk=12 34\n", L"Log", L"k", L"DEF", 64, L"12 34", 12},
        {"[Log]\nk=1e3\n", L"Log", L"k", L"DEF", 64, L"1e3", 1},
        {"[Log]\nk=abc\n", L"Log", L"k", L"DEF", 64, L"abc", 0},
        {"[Log]\nk=\"42\"\n", L"Log", L"k", L"DEF", 64, L"42", 42},
        {"[Log]\nk=\" 5\"\n", L"Log", L"k", L"DEF", 64, L" 5", 5},
        {"[Log]\nk=\"\x01\x02 5\"\n", L"Log", L"k", L"DEF", 64, L"\x01\x02 5", 5},
        {"[Log]\nk=4294967296\n", L"Log", L"k", L"DEF", 64, L"4294967296", 0},
        {"[Log]\nk=99999999999\n", L"Log", L"k", L"DEF", 64, L"99999999999", 1215752191},
        {"[Log]\nk=-2147483649\n", L"Log", L"k", L"DEF", 64, L"-2147483649", 2147483647},
        // the integer read sees at most 29 characters
        {"[Log]\nk=" + std::string(27, '0') + "12\n", L"Log", L"k", L"DEF", 64, std::wstring(27, L'0') + L"12", 12},
        {"[Log]\nk=" + std::string(28, '0') + "12\n", L"Log", L"k", L"DEF", 64, std::wstring(28, L'0') + L"12", 1},
        {"[Log]\nk=" + std::string(29, '0') + "12\n", L"Log", L"k", L"DEF", 64, std::wstring(29, L'0') + L"12", 0},
        // encodings: UTF-8 with and without its mark, UTF-16 with a mark
        {"\xef\xbb\xbf[Log]\nk=v\xc3\xa9\n", L"Log", L"k", L"DEF", 64, L"v\x00e9", 0},
        {"\xef\xbb\xbf[Log]\n\xc3\x89=v\n", L"Log", L"\x00c9", L"DEF", 64, L"v", 0},
        {"\xef\xbb\xbf[Log]\n\xc3\x89=v\n", L"Log", L"\x00e9", L"DEF", 64, L"DEF", kDef},
        {"\xef\xbb\xbf[Log]\n\xc2\xa0k=v\n", L"Log", L"k", L"DEF", 64, L"DEF", kDef},
        {"\xef\xbb\xbf[Log]\nk=v\xe3\x80\x80\n", L"Log", L"k", L"DEF", 64, L"v\x3000", 0},
        {"\xef\xbb\xbf[Log]\nk=\xef\xbb\xbfv\n", L"Log", L"k", L"DEF", 64, L"\xfeffv", 0},
        {Bytes("\xff\xfe[\0L\0o\0g\0]\0\n\0k\0=\0v\0\xe9\0\n\0", 24), L"Log", L"k", L"DEF", 64, L"v\x00e9", 0},
        {Bytes("\xff\xfe[\0L\0o\0g\0]\0\r\0\n\0 \0k\0 \0=\0\"\0"
               "4\0\"\0",
               30),
         L"log", L"K", L"DEF", 64, L"4", 4},
        {Bytes("\xfe\xff\0[\0L\0o\0g\0]\0\n\0k\0=\0v\0\n", 22), L"Log", L"k", L"DEF", 64, L"v", 0},
    };
    return cases;
}

std::string Describe(const Case& c) {
    // Cuts the file to 60 bytes, so the cases with thousands of characters do not flood the trace.
    std::string s = Printable(c.file.size() > 60 ? c.file.substr(0, 60) + "..." : c.file);
    // A null pointer is replaced before the std::wstring is made, since constructing one from null
    // is undefined. The table has a null default.
    s += " [" + PrintableWide(std::wstring(c.pszSection ? c.pszSection : L"(null)")) + "] [" +
         PrintableWide(std::wstring(c.pszKey ? c.pszKey : L"(null)")) + "] default [" +
         PrintableWide(std::wstring(c.pszDefault ? c.pszDefault : L"(null)")) + "] size " + std::to_string(c.nSize);
    return s;
}

// Reads straight from the bytes in memory, with no file and no platform layer. A failure here
// therefore lies in the reader itself and not in how a file is found or loaded.
StringResult OursString(const Case& c) {
    return RunString(c.nSize, [&](wchar_t* pOut, uint32_t nSize) {
        return kez::ProfileReadString(c.file.data(), c.file.size(), c.pszSection, c.pszKey, c.pszDefault, pOut, nSize);
    });
}

#if defined(_WIN32)
bool UnderWine() {
    // Wine's ntdll exports wine_get_version and the one in Windows does not. The answer cannot
    // change while the process runs, so it is looked up once.
    static const bool bWine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return bWine;
}
#endif

// The platform's result against ours. Wine's profile functions lose the last character of
// a quoted value (or default) that fills the buffer exactly ("abcd" in quotes, size 5, gives
// "abc"); ours keeps it, and that one difference is let through under Wine.
::testing::AssertionResult PlatformMatches(const StringResult& platform, const StringResult& ours, uint32_t nSize) {
    // The full comparison comes first; the allowance below is tried only after a mismatch.
    if (platform == ours) return ::testing::AssertionSuccess();
#if defined(_WIN32)
    // Lets through a platform result exactly one character short, and only when ours fills the
    // buffer. For "abcd" and size 5, ours is 4 and the platform's 3, and the first three
    // characters must agree. Size 2 is the least allowed because at size 1 ours.nReturn is 0 and
    // taking 1 from it would wrap.
    if (UnderWine() && nSize >= 2 && ours.nReturn == nSize - 1 && platform.nReturn == ours.nReturn - 1 &&
        platform.bTailIntact && platform.text.substr(0, platform.nReturn) == ours.text.substr(0, platform.nReturn))
        return ::testing::AssertionSuccess();
#endif
    (void)nSize;
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << "platform " << platform.nReturn << " [" << PrintableWide(platform.text) << "], ours " << ours.nReturn << " ["
      << PrintableWide(ours.text) << "]";
    return r;
}

// Same guarded run as OursString, but the value comes from the file on disk, so the two results
// can be compared directly.
StringResult PlatformString(const Case& c, const wchar_t* pszPath) {
    return RunString(c.nSize, [&](wchar_t* pOut, uint32_t nSize) {
        return OsGetPrivateProfileString(c.pszSection, c.pszKey, c.pszDefault, pOut, nSize, pszPath);
    });
}

// A name that starts with ";" (after its blanks) is a comment to the section listing.
bool IsCommentName(const wchar_t* pszKey) {
    // A null key is not a comment name, and the loop below must not read through it.
    if (!pszKey) return false;
    while (*pszKey == L' ' || *pszKey == L'\t') ++pszKey;
    // Needed because the two ways of reading differ here: a direct lookup of ";k" in "  ;k=v"
    // finds "v", while the section listing leaves that line out. Callers skip the listing checks
    // for such keys.
    return *pszKey == L';';
}

// The section's listing in the units a section takes, keeping up to nKeep characters of a
// line, indexed.
void TakeListing(const std::string& file, const wchar_t* pszSection, size_t nKeep, kez::ProfileSection& section) {
    size_t n = kez::ProfileReadSectionKept(file.data(), file.size(), pszSection, nKeep, nullptr, 0);
    kez::ProfileUnit* pszListing = (kez::ProfileUnit*)OsHeapAllocate(n * sizeof(kez::ProfileUnit));
    ASSERT_NE(pszListing, nullptr);
    EXPECT_EQ(kez::ProfileReadSectionKept(file.data(), file.size(), pszSection, nKeep, pszListing, n), n);
    section.Take(pszListing, n);
}

const size_t kWholeLines = (size_t)-2;

// The section read once from disk (through GetPrivateProfileSectionW on Windows), then looked up.
StringResult SectionString(const Case& c, const wchar_t* pszPath) {
    // A new section object for each call, so nothing from an earlier case can answer this lookup.
    kez::ProfileSection section;
    OsReadProfileSection(c.pszSection, pszPath, section);
    return RunString(
        c.nSize, [&](wchar_t* pOut, uint32_t nSize) { return section.GetString(c.pszKey, c.pszDefault, pOut, nSize); });
}

// Integer counterpart of SectionString. It reads the file again on its own, so the string and
// integer checks do not depend on each other.
unsigned int SectionInt(const Case& c, const wchar_t* pszPath, int nDefault) {
    kez::ProfileSection section;
    OsReadProfileSection(c.pszSection, pszPath, section);
    return section.GetInt(c.pszKey, nDefault);
}

// Our listing of the file's text, indexed, without the platform.
StringResult ListedString(const Case& c) {
    kez::ProfileSection section;
    TakeListing(c.file, c.pszSection, kWholeLines, section);
    return RunString(
        c.nSize, [&](wchar_t* pOut, uint32_t nSize) { return section.GetString(c.pszKey, c.pszDefault, pOut, nSize); });
}

// Sends each case down several paths that must agree: our reader on memory, the platform functions
// on a file, and a section listing indexed once from memory and once from disk.
TEST(ProfileReader, GivesTheProfileFunctionsValues) {
    int nIndex = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Describe(c));
        // The table holds the uncut value; this applies the cut for the case's buffer size, so one
        // form of expectation serves all string checks below.
        StringResult expected = Expected(c.expected, c.nSize);
        EXPECT_EQ(OursString(c), expected);
        EXPECT_EQ(kez::ProfileReadInt(c.file.data(), c.file.size(), c.pszSection, c.pszKey, (int)kDef), c.uExpectedInt);
        // The platform layer over a file on disk: our reader on Linux, the real functions on
        // Windows.
        ProfileFile file(c.file, nIndex++);
        // Compared through PlatformMatches and not EXPECT_EQ, as the platform may be Wine. Our own
        // reader gets no such allowance above.
        EXPECT_TRUE(PlatformMatches(PlatformString(c, file.Path()), expected, c.nSize));
        EXPECT_EQ(OsGetPrivateProfileInt(c.pszSection, c.pszKey, (int)kDef, file.Path()), c.uExpectedInt);
        // The same from the section read once.
        if (IsCommentName(c.pszKey)) continue;
        // From here on the value is found by way of the listing, so quotes, duplicates and buffer
        // cuts must come out the same as in a direct read.
        EXPECT_EQ(ListedString(c), expected);
        EXPECT_TRUE(PlatformMatches(SectionString(c, file.Path()), expected, c.nSize));
        EXPECT_EQ(SectionInt(c, file.Path(), (int)kDef), c.uExpectedInt);
    }
}

TEST(ProfileReader, SectionListsKeyLinesInOrder) {
    // Only the first [Log] counts. The line before any header, the [Other] section and the later
    // [log], which is the same name in another case, must all stay out of the listing.
    const std::string file = "k=0\n[Log]\n k = \"v\" \n;c=1\nbare\n k=dup\n[Other]\nj=2\n[log]\nm=3\n";
    // The filler differs from NUL, so a terminator that was not written cannot pass unnoticed.
    std::vector<wchar_t> listing(64, L'#');
    size_t n = kez::ProfileReadSection(file.data(), file.size(), L"Log", listing.data(), listing.size());
    // The blanks around the name and value go, but the quotes stay. The comment line is dropped,
    // while the line without "=" and the duplicate key are kept. The count is 6 for k="v", 5 for
    // bare and 6 for k=dup, each with its NUL, and 1 for the closing NUL: 18.
    EXPECT_EQ(std::wstring(listing.data(), n), std::wstring(L"k=\"v\"\0bare\0k=dup\0\0", 18));
    EXPECT_EQ(kez::ProfileReadSection(file.data(), file.size(), L"Log", nullptr, 0), n);
    EXPECT_EQ(kez::ProfileReadSection(file.data(), file.size(), L"None", listing.data(), listing.size()), 1u);
    // The earlier call left a k in this place, so a NUL here shows that the listing of a missing
    // section does write its terminator.
    EXPECT_EQ(listing[0], L'\0');
}

std::string Utf16File(const std::u16string& text, bool bLittle) {
    std::string bytes = bLittle ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
        char lo = (char)(u & 0xFF), hi = (char)(u >> 8);
        bytes += bLittle ? lo : hi;
        bytes += bLittle ? hi : lo;
    }
    return bytes;
}

// The listing a section takes holds the very characters of the wide listing, whatever the
// text: malformed UTF-8, lone surrogates of UTF-16 and characters of every length.
TEST(ProfileReader, SectionUnitsHoldTheWideListingsCharacters) {
    const std::u16string utf16 = u"[Log]\nk=\xD83D\xDE00 \xD800x\xDC00\nM\x00FCller=\x20AC\xD83D\n";
    const struct {
        std::string file;
        bool bWellFormed;
    } kCases[] = {
        {"[Log]\nk=v\n  a b = \"c d\" \nbare\n;c=1\nlast=1", true},
        {"[Log]\nM\xC3\xBCller=\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xDF\xBF\n", true},
        {"[Log]\nbad\xFF\xC3=\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\xE2\x82\n\x80\x80=\xF0\x9F\n", false},
        {Utf16File(utf16, true), false},
        {Utf16File(utf16, false), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Printable(c.file));
        std::vector<wchar_t> wide(kez::ProfileReadSection(c.file.data(), c.file.size(), L"Log", nullptr, 0));
        kez::ProfileReadSection(c.file.data(), c.file.size(), L"Log", wide.data(), wide.size());
        std::vector<kez::ProfileUnit> units(
            kez::ProfileReadSectionKept(c.file.data(), c.file.size(), L"Log", kWholeLines, nullptr, 0));
        kez::ProfileReadSectionKept(c.file.data(), c.file.size(), L"Log", kWholeLines, units.data(), units.size());
        std::vector<uint32_t> decoded, expected(wide.begin(), wide.end());
        for (const kez::ProfileUnit* p = units.data(); p < units.data() + units.size();)
            decoded.push_back(kez::ProfileNextChar(p));
        EXPECT_EQ(decoded, expected);
        EXPECT_LE(units.size(), 3 * c.file.size() + 2);
        if (c.bWellFormed) {
            EXPECT_LE(units.size(), c.file.size() + 2);
        }
    }
}

TEST(ProfileReader, SectionOfMissingOrEmptyPathIsEmpty) {
    kez::ProfileSection section;
    OsReadProfileSection(L"Log", L"\\no\\such\\dir\\KezTraceCfg.ini", section);
    // The default comes back through an unsigned return type, so -7 is compared as 4294967289.
    EXPECT_EQ(section.GetInt(L"k", -7), (unsigned)-7);
    // The same object is read into a second time, so a section must accept a new read after an
    // earlier one.
    OsReadProfileSection(L"Log", L"", section);
    wchar_t sz[16];
    EXPECT_EQ(section.GetString(L"k", L"none", sz, 16), 4u);
    // With no lines in the section, asking from position 0 must give null at once, which is how a
    // walk over the lines ends.
    size_t at = 0;
    EXPECT_EQ(section.Line(at), nullptr);
}

TEST(ProfileReader, MissingFileGivesTheDefault) {
    wchar_t sz[16];
    EXPECT_EQ(OsGetPrivateProfileString(L"Log", L"k", L"none", sz, 16, L"\\no\\such\\dir\\KezTraceCfg.ini"), 4u);
    EXPECT_EQ(std::wstring(sz), L"none");
    EXPECT_EQ(OsGetPrivateProfileInt(L"Log", L"k", -7, L"\\no\\such\\dir\\KezTraceCfg.ini"), (unsigned)-7);
    // A null pointer with length 0 must be taken as an empty file. The default "d" comes back with
    // a count of 1.
    EXPECT_EQ(kez::ProfileReadString(nullptr, 0, L"Log", L"k", L"d", sz, 16), 1u);
}

// Every buffer size up to past the value's length, on both the value and the default path.
TEST(ProfileReader, CutsAtEveryBufferSize) {
    // The value is 19 characters without its quotes, so it fits from size 20 on. The loop goes to
    // 23 and so covers no buffer at all, every cut, the exact fit and spare room.
    const std::string file = "[Log]\nk = \"a value with blanks\" \n";
    for (uint32_t n = 0; n < 24; ++n) {
        SCOPED_TRACE(n);
        // The last two fields are only placeholders; OursString does not read them, and the
        // expectation is built on the next line.
        Case value = {file, L"Log", L"k", L"DEF", n, L"", 0};
        EXPECT_EQ(OursString(value), Expected(L"a value with blanks", n));
        // Key j is not in the file, so this goes down the default path. The trailing blanks must
        // go before the quotes are looked at, which leaves the 11 characters of "the default".
        Case def = {file, L"Log", L"j", L"'the default'  ", n, L"", 0};
        EXPECT_EQ(OursString(def), Expected(L"the default", n));
    }
}

// Tests the number parser without a file. Empty text gives 0 here, since falling back to the
// default belongs to ProfileReadInt. 0x100000001 keeps its low 32 bits and gives 1, and "9z" stops
// at the first character that is not a digit.
TEST(ProfileReader, ParsesIntegersAsTheIntegerFunction) {
    struct {
        const wchar_t* psz;
        unsigned int u;
    } cases[] = {{L"", 0},
                 {L"  +12", 12},
                 {L"0x7fffffff", 0x7fffffff},
                 {L"0xFFFFFFFF", 0xFFFFFFFF},
                 {L"0x100000001", 1},
                 {L"-0", 0},
                 {L"0o777", 511},
                 {L"0b", 0},
                 {L"Z", 0},
                 {L"9z", 9}};
    for (const auto& c : cases) EXPECT_EQ(kez::ProfileParseInt(c.psz), c.u) << PrintableWide(std::wstring(c.psz));
}

// Random files from a grammar of the lines that matter (headers with odd spacing, keys with
// and without "=", comments, quotes, duplicates, line ends), looked up by random names.
std::string RandomFile(std::mt19937& rng) {
    auto pick = [&](const std::vector<const char*>& v) { return std::string(v[rng() % v.size()]); };
    auto blanks = [&]() { return pick({"", "", " ", "  ", "\t", " \t "}); };
    std::string file;
    for (int nLines = static_cast<int>(rng() % 12); nLines > 0; --nLines) {
        switch (rng() % 8) {
        case 0:
            file += blanks() + "[" + blanks() + pick({"Log", "log", "LOG", "Other", "", "Lo g"}) + blanks() +
                    pick({"]", "]", "] x", "]]", ""});
            break;
        case 1: file += blanks() + pick({";", "#", "; k=v", ";k"}); break;
        case 2: file += blanks() + pick({"k", "K", "j", "k k", ""}) + blanks(); break;
        default: {
            std::string value = pick({"v", "7", "-1", "0x10", " 7abc", "a=b", "", "x y", "0b11", "99999999999"});
            std::string quote = pick({"", "", "\"", "'"});
            std::string close = rng() % 5 ? quote : pick({"\"", "'", ""});
            file += blanks() + pick({"k", "K", "j", "k k", ""}) + blanks() + "=" + blanks() + quote + value + close +
                    blanks();
            break;
        }
        }
        file += pick({"\n", "\r\n", "\r", "\n\n"});
    }
    return file;
}

TEST(ProfileReader, GeneratedFilesAgreeWithThePlatform) {
    // The fixed seed makes a failure come back on the next run of the same build.
    std::mt19937 rng(1222);
    // The lengths of these three arrays are written again as 6, 6 and 4 where they are indexed
    // below; change both together.
    const wchar_t* sections[] = {L"Log", L"log", L"", L" Log", L"Other", L"Lo g"};
    const wchar_t* keys[] = {L"k", L"K", L"j", L"k k", L"", L" k"};
    const wchar_t* defaults[] = {L"DEF", L"", L"'q'  ", nullptr};
    for (int i = 0; i < 2000; ++i) {
        std::string bytes = RandomFile(rng);
        // Starting at 1000 keeps these file names apart from those of the table, which count up
        // from 0.
        ProfileFile file(bytes, 1000 + i);
        for (int nLookups = 0; nLookups < 4; ++nLookups) {
            // Sizes 0 to 7 are small on purpose, so that many values are cut or just fit. No key
            // in the list starts with ";", so the section checks below need no skip.
            Case c = {bytes, sections[rng() % 6], keys[rng() % 6], defaults[rng() % 4], (uint32_t)(rng() % 8), L"", 0};
            SCOPED_TRACE(Describe(c));
            // There is no expected value for a random file; agreement between the platform and our
            // reader is the whole test.
            EXPECT_TRUE(PlatformMatches(PlatformString(c, file.Path()), OursString(c), c.nSize));
            EXPECT_EQ(kez::ProfileReadInt(bytes.data(), bytes.size(), c.pszSection, c.pszKey, -3),
                      OsGetPrivateProfileInt(c.pszSection, c.pszKey, -3, file.Path()));
            // The section lookup takes the place of our result here, so that the Wine allowance
            // applies to it in the same direction.
            EXPECT_TRUE(PlatformMatches(PlatformString(c, file.Path()), SectionString(c, file.Path()), c.nSize));
            EXPECT_EQ(SectionInt(c, file.Path(), -3), OsGetPrivateProfileInt(c.pszSection, c.pszKey, -3, file.Path()));
        }
        // Stops after the first file that fails, once its four lookups are done, so one cause does
        // not fill the log with reports from the remaining files.
        if (HasFailure()) break;
    }
}

}  // namespace

namespace {

// FNV-1a of a folded name, for building names that share the low bits of their hash: the
// last character picks them.
uint32_t NameHash(const std::wstring& name) {
    uint32_t h = 2166136261u;
    for (wchar_t c : name) h = (h ^ (uint32_t)(c >= L'A' && c <= L'Z' ? c + 32 : c)) * 16777619u;
    return h;
}

std::string Utf8Of(const std::wstring& s) {
    std::string out;
    for (wchar_t w : s) {
        uint32_t c = (uint32_t)w;
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

// Names built so that all land in one slot of a hash index are still found by the rules of
// the profile functions (the first line of a name decides, letters fold, blanks go), as the
// reader that scans the text finds them.
TEST(ProfileReader, NamesBuiltToCollideKeepTheLookupRule) {
    std::vector<std::wstring> names;
    std::string text = "[Log]\n";
    for (int i = 0; i < 400; ++i) {
        std::wstring name = L"n" + std::to_wstring(i);
        name += (wchar_t)(0x4C00 | (NameHash(name) & 0x3FF));  // the low 10 bits become 0
        names.push_back(name);
        std::string utf8 = Utf8Of(name), upper = "N" + utf8.substr(1);
        if (i % 7 == 0) text += utf8 + "\n";  // no "=": the key counts as missing
        if (i % 5 == 0) text += ";" + utf8 + "=comment\n";
        text += " " + utf8 + " = v" + std::to_string(i) + "\n";
        if (i % 3 == 0) text += upper + "=later\n";
    }
    kez::ProfileSection section;
    TakeListing(text, L"Log", kWholeLines, section);
    for (const std::wstring& name : names) {
        for (const std::wstring& key : {name, L"N" + name.substr(1), L"\t" + name + L" ", name + L"x"}) {
            SCOPED_TRACE(Printable(Utf8Of(key)));
            wchar_t szSection[16], szScan[16];
            uint32_t n = section.GetString(key.c_str(), L"D", szSection, 16);
            EXPECT_EQ(n, kez::ProfileReadString(text.data(), text.size(), L"Log", key.c_str(), L"D", szScan, 16));
            EXPECT_EQ(std::wstring(szSection), std::wstring(szScan));
        }
    }
}

// A listing that keeps only the start and the last character of long lines gives every
// lookup into a buffer of up to nKeep characters what the whole listing gives.
TEST(ProfileReader, KeptListingGivesWhatTheWholeOneGivesUpToItsLimit) {
    const size_t kKeep = 6;
    const std::string file =
        "[Log]\nshort=abc\nexact=abcdef\nlonger=abcdefg\nquoted=\"abcdefghij\"\nhalf=\"abcdefghij\n"
        "single='ab'\nlongname7=x\nlongna=y\n  blanks  =  a b c d e f g  \n[Other]\nk=1\n";
    EXPECT_LT(kez::ProfileReadSectionKept(file.data(), file.size(), L"Log", kKeep, nullptr, 0),
              kez::ProfileReadSectionKept(file.data(), file.size(), L"Log", kWholeLines, nullptr, 0));
    kez::ProfileSection wholeSection, keptSection;
    TakeListing(file, L"Log", kWholeLines, wholeSection);
    TakeListing(file, L"Log", kKeep, keptSection);
    for (const wchar_t* key : {L"short", L"exact", L"longer", L"quoted", L"half", L"single", L"longna", L"blanks"}) {
        for (uint32_t n = 1; n <= kKeep; ++n) {
            SCOPED_TRACE(Printable(std::string(key, key + wcslen(key))) + " " + std::to_string(n));
            wchar_t a[16], b[16];
            EXPECT_EQ(keptSection.GetString(key, L"D", a, n), wholeSection.GetString(key, L"D", b, n));
            EXPECT_EQ(std::wstring(a), std::wstring(b));
        }
    }
    wchar_t sz[16];
    EXPECT_EQ(keptSection.GetString(L"longname7", L"D", sz, 16), 1u);  // a name past the limit
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The growth of the peak resident size that one read of section "Log" takes, in tenths of
// nBytes, measured in a child of its own whose peak is first brought down to what it holds,
// so that nothing earlier counts; -1 when the read did not give what bRead says.
int PeakTenthsOfSectionRead(const wchar_t* pszPath, size_t nBytes, bool (*bRead)(const kez::ProfileSection&)) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = fopen("/proc/self/clear_refs", "w");
        if (f) {
            fputs("5", f);
            fclose(f);
        }
        rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        kez::ProfileSection section;
        OsReadProfileSection(L"Log", pszPath, section);
        getrusage(RUSAGE_SELF, &after);
        size_t nTenths = (size_t)(after.ru_maxrss - before.ru_maxrss) * 1024 * 10 / nBytes;
        _exit(!bRead(section) ? 255 : nTenths < 254 ? (int)nTenths : 254);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// A reload of a file with one huge value costs little more than the file itself: the whole
// value is not copied again as wide text.
TEST(ProfileReader, HugeValueIsNotCopiedWhole) {
    const size_t kValue = 48u << 20;
    std::string text = "[Log]\ntracelevel=3\nfilter0=+" + std::string(kValue, 'a') + "\n";
    ProfileFile file(text, 9001);
    text.clear();
    text.shrink_to_fit();
    int nTenths = PeakTenthsOfSectionRead(file.Path(), kValue, [](const kez::ProfileSection& section) {
        wchar_t sz[8];
        return section.GetString(L"filter0", L"", sz, 8) == 7 && section.GetInt(L"tracelevel", 0) == 3;
    });
    ASSERT_GE(nTenths, 0) << "the value was not read";
    EXPECT_LE(nTenths, 30) << "peak above idle: " << nTenths / 10.0 << " times the value's size";
}

// Nor does a file of a million short keys: its listing is not wider than the file, and its
// index takes a few bytes a key.
TEST(ProfileReader, ManyShortKeysCostLittleMoreThanTheFile) {
    std::string text = "[Log]\ntracelevel=3\n";
    char szLine[32];
    for (int i = 0; i < 1100000; ++i) text.append(szLine, (size_t)snprintf(szLine, sizeof(szLine), "k%07d=v\n", i));
    const size_t nBytes = text.size();
    ProfileFile file(text, 9002);
    text.clear();
    text.shrink_to_fit();
    int nTenths = PeakTenthsOfSectionRead(file.Path(), nBytes, [](const kez::ProfileSection& section) {
        wchar_t sz[8];
        return section.GetString(L"K1099999", L"", sz, 8) == 1 && sz[0] == L'v' &&
               section.GetInt(L"tracelevel", 0) == 3;
    });
    ASSERT_GE(nTenths, 0) << "the keys were not read";
    EXPECT_LE(nTenths, 30) << "peak above idle: " << nTenths / 10.0 << " times the file's size";
}
#endif
