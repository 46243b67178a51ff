// Both file listeners, asked for it, start with the note on the configuration file in force.
#include <gtest/gtest.h>

#include <string>

#include "host/async_file_listener.h"
#include "host/config_note.h"
#include "host/file_listener.h"
#include "listener_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(ListenerConfigNote, FirstLineWhenAskedNoneOtherwise) {
    // The expected text comes from the configuration found at run time, so the test does not
    // depend on a particular file being there.
    const std::string note = "[KezTrace2Host] " + kez::host::ConfigNoteText(kez::host::ReadConfigNote());
    for (bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        kez::host::FileListenerOptions options;
        options.configNote = asked;
        const fs::path plain = FreshPath(std::string("note-plain-") + (asked ? "on" : "off") + ".log");
        {
            // Leaving the block destroys the listener, which ends its writing before the file is
            // read back below.
            auto file = kez::host::FileListener::Open(plain, options);
            ASSERT_TRUE(file) << file.error;
            file.listener->OnLog(0, L"[Net] up");
        }
        kez::host::AsyncFileListenerOptions asyncOptions;
        // The queued listener gets the same file options nested in its own, and configNote has to
        // reach the file through them.
        asyncOptions.file = options;
        const fs::path queued = FreshPath(std::string("note-async-") + (asked ? "on" : "off") + ".log");
        {
            auto file = kez::host::AsyncFileListener::Open(queued, asyncOptions);
            ASSERT_TRUE(file) << file.error;
            file.listener->OnLog(0, L"[Net] up");
            // Close comes before the read, so that the queued line is in the file.
            file.listener->Close();
        }
        for (const fs::path& path : {plain, queued}) {
            const std::vector<std::string> lines = SplitLines(ReadFileBytes(path));
            // Fatal, since lines[0] and lines.back() below need at least one line.
            ASSERT_EQ(lines.size(), asked ? 2u : 1u) << path;
            if (asked) {
                // The test's own message is logged at level 0, ERROR, so INFO on the first line
                // belongs to the note.
                EXPECT_NE(lines[0].find(" INFO "), std::string::npos) << lines[0];
                EXPECT_NE(lines[0].find(note), std::string::npos) << lines[0];
            }
            EXPECT_NE(lines.back().find("[Net] up"), std::string::npos);
        }
    }
}

}  // namespace
