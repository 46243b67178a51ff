// The configuration note's threshold against the library's own reading of the same file:
// whatever the file holds, the note must state the threshold the library will use.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/config_note.h"
#include "trace/trace_config.h"

#if !defined(_WIN32)
#include "platform/posix_path.h"
#endif

namespace {

namespace fs = std::filesystem;

// Gives the path in the form the library's reader takes. On POSIX the buffer holds one wide
// character per byte of the path plus one more, and the result is cut to the length the conversion
// returns.
std::wstring LibraryPath(const fs::path& file) {
#if defined(_WIN32)
    return file.wstring();
#else
    std::vector<wchar_t> buf(file.string().size() + 1);
    const size_t n = WidePathFromPosix(file.string().c_str(), buf.data(), buf.size());
    return std::wstring(buf.data(), n);
#endif
}

// Widens each character by a zero high byte after the little-endian mark, which is right for ASCII
// only: "[L" becomes FF FE 5B 00 4C 00. The braced list keeps that zero, where a C string would
// end at it.
std::string Utf16WithMark(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

TEST(ConfigNote, ThresholdIsTheOneTheLibraryReads) {
    // No expected numbers stand beside the texts, since the library's own answer is the measure. A
    // new odd spelling needs only another entry.
    const std::string cases[] = {
        "[Log]\ntracelevel=3\n",
        "[Log]\r\ntracelevel=4\r\nfilter0=+Audio\r\n",
        "[log]\n  TraceLevel = 0x10 \n",
        "[Log]\ntracelevel=-1\n",
        "[Log]\ntracelevel=0b101\n",
        "[Log]\ntracelevel= 7abc\n",
        "[Log]\ntracelevel=2 ; info\n",
        "[Log]\ntracelevel=12345678901234567890123456789012\n",
        "[Log]\ntracelevel=\n",
        "[Other]\ntracelevel=4\n",
        "[Log]\ntracelevel\ntracelevel=3\n",
        "[Log]\ntracelevel=2\ntracelevel=5\n",
        "[Log]\nx=1\n[Other]\ny=2\n[Log]\ntracelevel=4\n",
        "[Log]\n;tracelevel=4\ntracelevel=1\n",
        " [Log] \n tracelevel=6\n",
        "\xEF\xBB\xBF[Log]\ntracelevel=3\n",
        Utf16WithMark("[Log]\r\ntracelevel=5\r\n"),
        "",
    };
    const fs::path file = fs::current_path() / "note-KezTraceCfg.ini";
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before the two readers open it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        // Starts as the opposite of what is expected, here and after the loop, so a call that
        // leaves it untouched fails the test. Even the empty file counts as found.
        bool found = false;
        EXPECT_EQ(kez::host::ThresholdOfFile(file, found), ReadTraceLevelFromFile(LibraryPath(file).c_str()));
        EXPECT_TRUE(found);
    }
    fs::remove(file);
    bool found = true;
    EXPECT_EQ(kez::host::ThresholdOfFile(file, found), 0u);
    EXPECT_FALSE(found);
    fs::create_directory(file);  // a directory of that name counts as no file, as for the library
    EXPECT_EQ(kez::host::ThresholdOfFile(file, found), 0u);
    EXPECT_FALSE(found);
    fs::remove(file);
}

TEST(ConfigNote, NamesTheFileTheLibraryReads) {
    const kez::host::ConfigNote note = kez::host::ReadConfigNote();
    EXPECT_EQ(LibraryPath(note.file), std::wstring(GetTraceCfgPath()));
    const std::string text = kez::host::ConfigNoteText(note);
    EXPECT_NE(text.find("KezTraceCfg.ini"), std::string::npos) << text;
}

TEST(ConfigNote, TextSaysWhatPasses) {
    struct Case {
        bool found;
        uint32_t threshold;
        const char* says;
    };
    for (const Case& c : {Case{false, 0, ": only level 0 passes"}, Case{true, 0, ", tracelevel 0: only level 0 passes"},
                          Case{true, 3, ", tracelevel 3: levels 0 to 3 pass"}}) {
        kez::host::ConfigNote note;
        note.file = fs::path("cfg") / "KezTraceCfg.ini";
        note.found = c.found;
        note.threshold = c.threshold;
        const std::string text = kez::host::ConfigNoteText(note);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // A search from the back that starts at position 0 can match only there, so this asks
        // whether the text begins with "configuration: no ", which must hold exactly when no file
        // was found.
        EXPECT_EQ(text.rfind("configuration: no ", 0) == 0, !c.found) << text;
    }
}

}  // namespace
