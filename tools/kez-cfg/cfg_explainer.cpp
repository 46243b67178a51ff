/*
 * Turns a trace configuration into an account for people: the threshold and filter lists that the
 * library loads, the keys it passes over, and how one message would fare. Explain does the
 * reading. It takes a single snapshot of the section, has the library's functions load everything
 * from it and collects the warnings. The resulting Explanation then serves Describe, which lays it
 * out in lines, and TestMessage, which takes a message through level, module and content. Both
 * follow the list pointers without a check, so they need an Explanation that Explain has filled.
 */
#include "cfg_explainer.h"

#include <algorithm>
#include <cwctype>

#include "host/utf8.h"
#include "platform/profile.h"
#include "trace/trace_config.h"

#include "cfg_checks.h"

namespace kez::cfg {

namespace {

const uint32_t kListKeys = kMaxFilterEntries;  // the library reads the numbers 0 to 99
const size_t kValueChars = kFilterValueChars;  // what the library reads of a value
const size_t kWholeValue = 8192;               // enough to see a value whole
// A default no file holds, to tell a missing key from an empty or one-character value.
const wchar_t kAbsent[] = L"\x01kez-cfg: no such key\x01";

// Missing, Empty and OneChar all end the numbering of a filter list; they are kept apart so that
// the warning can say which of them it was.
enum class Probe { Missing, Empty, OneChar, Value };

// Two signs give the outcome: the default coming back means that the key is absent, and the
// returned flag tells a longer value from one of no or one character. For an absent key, value
// holds the default itself, so a caller that shows the text must look at the result first.
Probe ProbeKey(const std::wstring& key, const kez::ProfileSection& log, std::wstring& value) {
    std::vector<wchar_t> buf(kWholeValue);
    bool longEnough = ReadCfgStringFromSection(key.c_str(), kAbsent, buf.data(), buf.size(), log);
    value = buf.data();
    // The default is itself a text of more than one character, so without this test an absent key
    // would come out as Value or OneChar.
    if (value == kAbsent) return Probe::Missing;
    if (longEnough) return Probe::Value;
    return value.empty() ? Probe::Empty : Probe::OneChar;
}

// The number has no leading zeros: entry 7 of the prefix "filter" is looked up as filter7.
std::wstring Key(const wchar_t* prefix, uint32_t n) { return prefix + std::to_wstring(n); }

std::string Quoted(const std::wstring& s) { return "\"" + Utf8(s) + "\""; }

// "filter3, filter5 and 4 more"
std::string KeyList(const std::vector<std::wstring>& keys) {
    std::string s;
    // Six keys give the first five, joined by commas, and " and 1 more". Three give "filter3,
    // filter5 and filter6", because " and " precedes a key only when it is the last of the whole
    // list.
    const size_t shown = 5;
    for (size_t i = 0; i < keys.size() && i < shown; ++i) {
        if (i) s += (i + 1 == keys.size() ? " and " : ", ");
        s += Utf8(keys[i]);
    }
    if (keys.size() > shown) s += " and " + std::to_string(keys.size() - shown) + " more";
    return s;
}

// Signs, blanks and an empty text are refused as well as letters. Nine digits are the limit, and
// 999999999 is still below the 4294967295 that 32 bits hold.
bool PlainNumber(const std::wstring& v) {
    if (v.empty()) return false;
    for (wchar_t c : v)
        if (c < L'0' || c > L'9') return false;
    return v.size() < 10;  // fits the threshold without wrapping
}

// Loads one list, then probes the same section to find where the file's text and the loaded list
// part. Entries come from consecutive keys starting at 0, so the count n is also the number of the
// key that ended the list; the checks after the first loop rest on that.
void ExplainList(ListView& view, const kez::ProfileSection& log, const KeyLines& keyLines,
                 std::vector<std::string>& warnings) {
    view.list.reset(new LogFilterList());
    LoadFilterListFromSection(*view.list, view.prefix, log);
    const uint32_t n = view.list->Count();

    for (uint32_t k = 0; k < n; ++k) {
        std::wstring key = Key(view.prefix, k), value;
        ProbeKey(key, log, value);
        // Pushed once for each entry and in order, so values[k] belongs to entry k; Describe
        // relies on this pairing.
        view.values.push_back(value);
        const LogFilterEntry& entry = view.list->At(k);
        // value[0] is a real character here, since a value of fewer than two characters ends the
        // list and is not loaded.
        if (value[0] != L'+' && value[0] != L'-')
            warnings.push_back(Utf8(key) + "=" + Quoted(value) + ": its first character " + Quoted(value.substr(0, 1)) +
                               " is not \"+\" or \"-\" but is taken as the marker" + " anyway: exclude entry " +
                               Quoted(entry.szText));
        if (value.find(L';') != std::wstring::npos)
            warnings.push_back(Utf8(key) + "=" + Quoted(value) + ": a \";\" after the value does not start a " +
                               "comment (only a line that starts with \";\" is one), so the entry's text is " +
                               Quoted(entry.szText));
        // The probe's buffer holds 8191 characters and the terminator. A value that fills it
        // cannot be told from a longer one, hence the "or more".
        if (value.size() > kValueChars)
            warnings.push_back(Utf8(key) + ": the value has " + std::to_string(value.size()) +
                               (value.size() + 1 >= kWholeValue ? " or more" : "") + " characters; only " +
                               std::to_string(kValueChars) + " are read, so the entry keeps the " +
                               std::to_string(kValueChars - 1) + " after its marker");
    }

    // The keys of the list that the file holds after the one that ended it (none ends a full
    // list), each by its first line, as the library would look it up.
    std::vector<uint32_t> hiddenNumbers, aboveNumbers;
    for (size_t i = 0; i < keyLines.size(); ++i) {
        uint32_t k;
        if (!keyLines.First(i) || !keyLines.HasValue(i) || !KeyNumber(keyLines.Folded(i), view.prefix, k)) continue;
        // With 3 entries loaded, keys 0 to 2 are in the list and key 3 is dealt with below, while
        // key 5 counts as hidden and key 120 as above the range. With all 100 loaded no key ended
        // the list, so key 100 is not skipped but goes to the second group.
        if (k < n || (k == n && n < kListKeys)) continue;  // loaded, or the key that ended the list
        (k < kListKeys ? hiddenNumbers : aboveNumbers).push_back(k);
    }
    // Sorting the numbers before the names are built puts filter9 ahead of filter10, whatever
    // their order in the file.
    std::sort(hiddenNumbers.begin(), hiddenNumbers.end());
    std::sort(aboveNumbers.begin(), aboveNumbers.end());
    std::vector<std::wstring> hidden, aboveRange;
    for (uint32_t k : hiddenNumbers) hidden.push_back(Key(view.prefix, k));
    for (uint32_t k : aboveNumbers) aboveRange.push_back(Key(view.prefix, k));
    std::wstring value;
    // A full list stops at its limit and not at a key, so there is no key to probe.
    if (n < kListKeys) {
        std::wstring stopKey = Key(view.prefix, n);
        Probe stop = ProbeKey(stopKey, log, value);
        std::string ends = "the list ends with " + std::to_string(n) + (n == 1 ? " entry" : " entries");
        std::string never = hidden.empty() ? ""
                                           : ", and " + KeyList(hidden) + " in the file " +
                                                 (hidden.size() == 1 ? "is" : "are") + " never read";
        // An absent stop key with no numbered keys after it is the ordinary end of a list and
        // gives no warning.
        if (stop == Probe::OneChar)
            warnings.push_back(Utf8(stopKey) + "=" + Quoted(value) +
                               " has one character and counts as missing: " + ends + never);
        else if (stop == Probe::Empty)
            warnings.push_back(Utf8(stopKey) + " is empty and counts as missing: " + ends + never);
        else if (!hidden.empty())
            warnings.push_back(Utf8(stopKey) + " is missing, a gap in the numbering: " + ends + never);
    }
    if (!aboveRange.empty())
        warnings.push_back(KeyList(aboveRange) + ": keys above " + Utf8(Key(view.prefix, kListKeys - 1)) +
                           " are never read");
}

std::string EntryText(const ListView& view, uint32_t k) {
    const LogFilterEntry& e = view.list->At(k);
    return Utf8(Key(view.prefix, k)) + " " + (e.bInclude ? "include" : "exclude") + " " + Quoted(e.szText);
}

// The order of the tests matters: for an empty list both indexes are -1, and lastEntry is set only
// when no entry occurs, so each index is used only where Decide has filled it.
std::string DecisionText(const ListView& view, const ListDecision& d) {
    if (d.listEmpty) return "passes: the list is empty";
    if (d.entry >= 0)
        return std::string(d.passes ? "passes" : "rejected") + ": it contains the text of " +
               EntryText(view, uint32_t(d.entry));
    // When no text occurs, the last entry's kind is turned round: an exclude entry lets the rest
    // pass, an include entry rejects it. The kind can therefore be worded from passes alone.
    return std::string(d.passes ? "passes" : "rejected") + ": it contains no entry's text, and the last entry, " +
           EntryText(view, uint32_t(d.lastEntry)) + ", is an " + (d.passes ? "exclude" : "include") + " entry";
}

}  // namespace

std::string Utf8(const std::wstring& s) {
    std::string out;
    // What is shown comes from a file or a file name: its controls must not drive the terminal.
    kez::host::AppendLineText(out, s.data(), s.size());
    return out;
}

std::wstring WideFromUtf8(const std::string& s) {
    std::wstring out;
    kez::host::AppendWide(out, s.data(), s.size());
    return out;
}

Explanation Explain(const std::wstring& path, std::string bytes) {
    Explanation e;
    e.path = path;
    // The bytes are done with before the section is read, so that the two never add up.
    const std::vector<std::string> byteWarnings = ByteWarnings(bytes);
    // clear() could keep the allocation; swapping with an empty temporary gives the memory back at
    // once.
    std::string().swap(bytes);
    // One reading of the file, as the library's reload makes it; every key comes from it.
    kez::ProfileSection log;
    ReadCfgSection(path.c_str(), log);
    const KeyLines keyLines(log);
    std::wstring value;
    // Presence is taken from the probe and not from the number, since an absent key and
    // "tracelevel=0" both lead to the threshold 0.
    e.thresholdKeyPresent = ProbeKey(L"tracelevel", log, value) != Probe::Missing;
    e.thresholdValue = e.thresholdKeyPresent ? value : L"";
    e.threshold = ReadTraceLevelFromSection(log);
    if (!e.thresholdKeyPresent)
        e.warnings.push_back(
            "no key \"tracelevel\" in section \"Log\" (or no such section): the threshold is 0, "
            "so only messages of level 0 pass");
    else if (!PlainNumber(e.thresholdValue))
        e.warnings.push_back("tracelevel=" + Quoted(e.thresholdValue) +
                             " is not a plain decimal number; the library reads it as " + std::to_string(e.threshold));
    ExplainList(e.modules, log, keyLines, e.warnings);
    ExplainList(e.contents, log, keyLines, e.warnings);
    // The findings on the raw bytes were made first but come last in the list, after those on the
    // threshold, the two lists and the keys.
    for (std::vector<std::string> more : {KeyWarnings(log, keyLines), byteWarnings})
        e.warnings.insert(e.warnings.end(), more.begin(), more.end());
    return e;
}

// The verdict comes from the library's own test, and the lookup of the entry only explains it. An
// empty list returns early with both indexes at -1, which also keeps Count() - 1 from wrapping.
ListDecision Decide(const LogFilterList& list, const std::wstring& subject) {
    ListDecision d;
    d.passes = TestFilterList(list, subject.c_str());
    d.listEmpty = list.Count() == 0;
    if (d.listEmpty) return d;
    d.entry = FirstOccurringEntry(list, subject.c_str());
    if (d.entry < 0) d.lastEntry = int(list.Count() - 1);
    return d;
}

// Goes on after a failed step, so the lines show each obstacle, while stoppedAt keeps only the
// first. With threshold 2, a level 3 message of a rejected module shows both failures but is
// reported as stopped by the level.
std::vector<std::string> TestMessage(const Explanation& e, const MessageTest& m, bool& delivered) {
    std::vector<std::string> out;
    out.push_back("message: level " + std::to_string(m.level) + ", module " + Quoted(m.module) +
                  (m.hasText ? ", text " + Quoted(m.text) : ", any text"));
    const char* stoppedAt = nullptr;

    bool levelOk = m.level <= e.threshold;
    out.push_back("  level:   " + std::to_string(m.level) + (levelOk ? " <= " : " > ") + "threshold " +
                  std::to_string(e.threshold) + (levelOk ? ": passes" : ": dropped before any filter"));
    if (!levelOk) stoppedAt = "the level";

    ListDecision mod = Decide(*e.modules.list, m.module);
    out.push_back("  module:  " + DecisionText(e.modules, mod));
    if (!mod.passes && !stoppedAt) stoppedAt = "the module filter";

    if (!m.hasText) {
        out.push_back(std::string("  content: not tested, no TEXT given") +
                      (e.contents.list->Count() ? "" : " (the list is empty: every non-empty text passes)"));
    } else if (m.text.empty()) {
        out.push_back("  content: the text is empty, and a message with empty text is never delivered");
        if (!stoppedAt) stoppedAt = "the empty text";
    } else {
        ListDecision con = Decide(*e.contents.list, m.text);
        out.push_back("  content: " + DecisionText(e.contents, con));
        if (!con.passes && !stoppedAt) stoppedAt = "the content filter";
    }

    // A text that was not given does not block: delivered becomes true, and the line below makes
    // the answer conditional if the content list has entries.
    delivered = !stoppedAt;
    if (stoppedAt)
        out.push_back(std::string("delivered: no, stopped by ") + stoppedAt);
    else if (!m.hasText && e.contents.list->Count())
        out.push_back("delivered: yes, if the content filter lets its text through");
    else
        out.push_back("delivered: yes");
    return out;
}

std::vector<std::string> Describe(const Explanation& e) {
    std::vector<std::string> out;
    out.push_back("file: " + (e.shownPath.empty() ? Utf8(e.path) : e.shownPath) + ", section \"Log\"");
    std::string level = "threshold: " + std::to_string(e.threshold);
    level += e.thresholdKeyPresent ? " (tracelevel=" + Quoted(e.thresholdValue) + ")" : " (no tracelevel)";
    // The largest threshold gets its own wording, since no 32-bit level lies above it.
    if (e.threshold == 0xFFFFFFFFu)
        level += ": messages of every level pass";
    else if (e.threshold == 0)
        level += ": only messages of level 0 pass";
    else
        level += ": messages of levels 0 to " + std::to_string(e.threshold) + " pass";
    out.push_back(level);
    for (const ListView* v : {&e.modules, &e.contents}) {
        std::string name = v == &e.modules ? "module filter list" : "content filter list";
        uint32_t n = v->list->Count();
        std::string head = name + " (" + Utf8(Key(v->prefix, 0)) + " to " + Utf8(Key(v->prefix, kListKeys - 1)) + "): ";
        if (n == 0) {
            out.push_back(head + "empty, everything passes");
            continue;
        }
        out.push_back(head + std::to_string(n) + (n == 1 ? " entry" : " entries"));
        for (uint32_t k = 0; k < n; ++k) {
            std::string line = "  " + EntryText(*v, k);
            const std::wstring& value = v->values[k];
            // The raw value is added only where the entry does not already show it: the marker is
            // neither sign, or the text after it differs from the entry's, as it does when a long
            // value was cut.
            bool markerPlain = value[0] == L'+' || value[0] == L'-';
            if (!markerPlain || value.compare(1, std::wstring::npos, v->list->At(k).szText) != 0)
                line += "  (value " + Quoted(value.size() > 40 ? value.substr(0, 40) + L"..." : value) + ")";
            out.push_back(line);
        }
        // n is at least 1 here, because an empty list has already left through the continue above.
        const LogFilterEntry& last = v->list->At(n - 1);
        out.push_back(std::string("  what contains none of these texts is ") +
                      (last.bInclude ? "rejected (the last entry is an include entry)"
                                     : "let through (the last entry is an exclude entry)"));
    }
    if (e.warnings.empty()) {
        out.push_back("no warnings");
    } else {
        out.push_back("warnings: " + std::to_string(e.warnings.size()));
        for (const std::string& w : e.warnings) out.push_back("  - " + w);
    }
    return out;
}

}  // namespace kez::cfg
