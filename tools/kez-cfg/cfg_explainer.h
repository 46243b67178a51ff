// Explains a "KezTraceCfg.ini": the threshold and both filter lists exactly as the library
// loads them (the library's own reading functions do all the reading), the traps of the
// file's rules that the file falls into, and what the filters decide for one message.
#ifndef KEZTRACE2_TOOLS_KEZ_CFG_CFG_EXPLAINER_H
#define KEZTRACE2_TOOLS_KEZ_CFG_CFG_EXPLAINER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trace/filter_list.h"

namespace kez::cfg {

struct ListView {
    const wchar_t* prefix;                // L"filter" or L"content"
    std::unique_ptr<LogFilterList> list;  // as the library loads it
    std::vector<std::wstring> values;     // the value of each loaded key, whole
};

struct Explanation {
    std::wstring path;      // Windows form, as the library is given it
    std::string shownPath;  // as the user knows it, UTF-8; path when empty
    bool thresholdKeyPresent = false;
    std::wstring thresholdValue;  // the text of "tracelevel"
    uint32_t threshold = 0;
    ListView modules{L"filter", nullptr, {}};
    ListView contents{L"content", nullptr, {}};
    std::vector<std::string> warnings;  // UTF-8
};

// Reads the file at path (Windows form, absolute) with the library's rules; bytes are the
// file's content, for the checks that look beneath those rules (given up before the file
// is read again, so pass it with std::move).
Explanation Explain(const std::wstring& path, std::string bytes);

struct ListDecision {
    bool passes = true;
    bool listEmpty = true;
    int entry = -1;      // the entry that occurs and decides, or -1
    int lastEntry = -1;  // when none occurs: the last entry, whose kind decides
};

// What TestFilterList decides for subject, and which entry decided it.
ListDecision Decide(const LogFilterList& list, const std::wstring& subject);

struct MessageTest {
    uint32_t level = 0;
    std::wstring module;
    bool hasText = false;
    std::wstring text;
};

// The verdict on one message, step by step as the library takes it, in UTF-8 lines; sets
// delivered.
std::vector<std::string> TestMessage(const Explanation& e, const MessageTest& m, bool& delivered);

// The explanation in UTF-8 lines.
std::vector<std::string> Describe(const Explanation& e);

// UTF-8 of wide text (UTF-16 where wchar_t has 16 bits) for display, and back, through the
// host kit's encoder and decoder: what is not well formed becomes U+FFFD; Utf8 writes
// controls (line breaks included, tab not) as visible escapes such as "\x1b".
std::string Utf8(const std::wstring& s);
std::wstring WideFromUtf8(const std::string& s);

}  // namespace kez::cfg

#endif
