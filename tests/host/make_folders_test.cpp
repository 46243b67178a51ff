// A log in a folder that does not exist yet: the listeners make the folders, the user's alone,
// and refuse where another local user could choose or later swap them.
#include <gtest/gtest.h>

#include <string>

#include "host/async_file_listener.h"
#include "host/file_listener.h"
#include "listener_test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using kez::host::FileListener;
using kez::host::FileListenerOptions;
namespace fs = std::filesystem;

// Works only while a test runs: outside of one, current_test_info() is null.
std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

fs::path FreshFolder() {
    const fs::path folder = fs::current_path() / ("folders-" + Name());
    // Clears what an earlier run left, and, where a test calls this once per case, what the case
    // before planted. Only the base is made again, so everything below it is missing.
    fs::remove_all(folder);
    fs::create_directory(folder);
    return folder;
}

TEST(LogFolders, MissingOnesAreMadeForBothListeners) {
    const fs::path base = FreshFolder();
    const fs::path plain = base / "logs" / "day" / "trace.log";
    auto file = FileListener::Open(plain);
    ASSERT_TRUE(file) << file.error;
    file.listener->OnLog(0, L"[Net] up");
    // The listener goes before the file is read, so that its line has been written.
    file.listener.reset();
    EXPECT_NE(ReadFileBytes(plain).find("[Net] up"), std::string::npos);

    const fs::path queued = base / "queued" / "trace.log";
    auto async = kez::host::AsyncFileListener::Open(queued);
    ASSERT_TRUE(async) << async.error;
    async.listener->OnLog(0, L"[Net] queued");
    async.listener->Close();
    EXPECT_NE(ReadFileBytes(queued).find("[Net] queued"), std::string::npos);
#ifndef _WIN32
    // Each level made on the way is checked, not just the innermost. The base is left out, as the
    // test made that itself.
    for (const fs::path& made : {base / "logs", base / "logs" / "day", base / "queued"}) {
        // lstat looks at the entry itself, so a link in place of a folder would not pass for its
        // target.
        struct stat info;
        ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
        // The mask takes off the file type and leaves the permissions: 040700 becomes 0700,
        // nothing for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
        EXPECT_EQ(info.st_uid, ::geteuid()) << made;
    }
#endif
}

TEST(LogFolders, LeftAloneWhenTheOptionIsOff) {
    FileListenerOptions options;
    options.createFolders = false;
    const fs::path base = FreshFolder();
    auto file = FileListener::Open(base / "logs" / "trace.log", options);
    EXPECT_FALSE(file);
    EXPECT_NE(file.error.find("trace.log"), std::string::npos) << file.error;
    // A refusal must leave no trace: not even the first missing folder may be there.
    EXPECT_FALSE(fs::exists(base / "logs"));
}

#ifndef _WIN32
// Another local user who can write the folder is the attacker: what that user planted is not
// used, and nothing is made through it.
TEST(LogFolders, WhatAnotherUserPlantedIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
    // The test runs as user 0 from here on, so this id stands for somebody else.
    const uid_t other = 65534;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture and get both paths as
        // arguments. They return void, as ASSERT_EQ requires, and a failed one leaves only the
        // lambda.
        void (*plant)(const fs::path& planted, const fs::path& elsewhere);
        const char* says;
    };
    const Case cases[] = {
        {"a folder of another user",
         [](const fs::path& planted, const fs::path&) {
             fs::create_directory(planted);
             ASSERT_EQ(::chown(planted.c_str(), other, other), 0);
         },
         "belongs to another user"},
        {"a link of another user",
         [](const fs::path& planted, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, planted);
             // lchown changes the owner of the link itself; chown would follow it and give away
             // the folder it points to.
             ASSERT_EQ(::lchown(planted.c_str(), other, other), 0);
         },
         "is a link of another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = FreshFolder();
        const fs::path elsewhere = base / "elsewhere";
        fs::create_directory(elsewhere);
        c.plant(base / "logs", elsewhere);
        // "day" is missing, so opening the log would have to make it through the planted entry.
        auto file = FileListener::Open(base / "logs" / "day" / "trace.log");
        EXPECT_FALSE(file);
        EXPECT_NE(file.error.find(c.says), std::string::npos) << file.error;
        // Had the link been followed, the new folder would have turned up here, at its target.
        EXPECT_FALSE(fs::exists(elsewhere / "day"));
    }
}
#endif

}  // namespace
