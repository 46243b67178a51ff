// Call report files: what the host kit's writer appends, kez-report's reader gives back,
// across threads, through damage and tearing, from a pipe as from a file, and the rules for
// opening a file another user could have prepared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/call_report_file.h"
#include "record_reader.h"

namespace kez::report {
namespace {

namespace fs = std::filesystem;
using kez::host::CallInfo;
using kez::host::CallReportFile;

// One call's fixed-size record with the details that a frame carries beside it. A bare record has
// no details, so `info` keeps its defaults when such a record is read back.
struct Call {
    unsigned char record[kRecordSize];
    CallInfo info;
};

// Builds the same call for the same `n`, so a test can rebuild what it expects from the id alone.
// Record bytes wrap at 256, so calls 1 and 257 have equal records and differ only in their
// details.
Call MakeCall(unsigned n) {
    Call c;
    for (std::size_t i = 0; i < kRecordSize; ++i) c.record[i] = static_cast<unsigned char>(n * 31 + i);
    c.record[1] = 40;  // a CPU usage, as the library writes it
    c.info.callId = "call-" + std::to_string(n);
    c.info.startUtcMs = 1767225600000 + int64_t(n) * 61000;
    c.info.durationMs = 1000 + n;
    c.info.clientVersion = "5." + std::to_string(n % 3);
    c.info.platform = n % 2 ? "android" : "windows";
    c.info.region = "eu";
    c.info.network = "wifi";
    // Only odd calls carry tags, so frames with and without tags alternate. The codec value holds
    // a '=', which is allowed in a value though a key with one is refused below.
    if (n % 2) c.info.tags = {{"room", "r" + std::to_string(n)}, {"codec", "opus=48k"}};
    return c;
}

// The process id in the name keeps test programs running at once apart. `remove_all` also takes a
// folder with its contents and does not mind a missing path.
fs::path Fresh(const std::string& name) {
    fs::path p = fs::path(::testing::TempDir()) / ("call_file_test_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(p);
    return p;
}

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller opens it.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// What one pass over an input gave. `ok` can be false with `calls` filled, since a failure may
// turn up only after earlier records were read.
struct ReadBack {
    bool ok = true;
    std::string error;
    std::vector<std::string> ids;  // or record numbers for bare records
    std::vector<Call> calls;
    uint64_t damaged = 0;
    bool framed = false;
};

// Reads `f` to the end of the range but leaves closing it to the caller. A range refused by
// `Check` returns at once, with the error and no records.
ReadBack Read(std::FILE* f, const std::string& name, RecordRange range = {}) {
    ReadBack r;
    RecordReader reader(f, name);
    if (!reader.Check(range, r.error)) {
        r.ok = false;
        return r;
    }
    Call c;
    while (reader.Next(c.record)) {
        if (reader.Call()) c.info = *reader.Call();
        // `Index()` counts from 0, so the first bare record gets the id "1".
        r.ids.push_back(reader.Call() ? c.info.callId : std::to_string(reader.Index() + 1));
        r.calls.push_back(c);
    }
    // `Next` returns false at the end and on an error alike; only `Failed` tells the two apart, so
    // it is asked after the loop.
    if (reader.Failed()) {
        r.ok = false;
        r.error = reader.Error();
    }
    r.damaged = reader.DamagedFrames();
    r.framed = reader.Framed();
    return r;
}

ReadBack ReadFile(const fs::path& p, RecordRange range = {}) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    // File and pipe are both read under the name "input", so that their error texts can be
    // compared word for word.
    ReadBack r = Read(f, "input", range);
    std::fclose(f);
    return r;
}

// Feeds the bytes through a pipe, which cannot be rewound or measured beforehand. A thread of its
// own does the writing, because a pipe holds a limited amount and a longer input would block a
// writer that was also the reader.
ReadBack ReadPipe(const std::string& bytes, RecordRange range = {}) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(fds[1]);
    });
    std::FILE* f = ::fdopen(fds[0], "rb");
    ReadBack r = Read(f, "input", range);
    // Whatever the reader left in the pipe is drained, so that the writer ends.
    char sink[4096];
    while (std::fread(sink, 1, sizeof sink, f) > 0) {
    }
    // The read end is closed only after end of file, since a write to a pipe without a reader
    // raises SIGPIPE. The join comes before the return because the thread uses `fds` and `bytes`
    // by reference.
    std::fclose(f);
    writer.join();
    return r;
}

// Encodes calls `from` to `to` one after another. `starts` receives the offset of each frame and
// then the total size: for calls 1 to 5 it has six entries, at[1] is where call-2 begins and at[5]
// is the end.
std::string Frames(unsigned from, unsigned to, std::vector<std::size_t>* starts = nullptr) {
    std::string out, error;
    for (unsigned n = from; n <= to; ++n) {
        if (starts) starts->push_back(out.size());
        Call c = MakeCall(n);
        EXPECT_TRUE(kez::host::EncodeCallFrame(c.record, c.info, out, error)) << error;
    }
    if (starts) starts->push_back(out.size());
    return out;
}

std::vector<std::string> Ids(unsigned from, unsigned to) {
    std::vector<std::string> ids;
    for (unsigned n = from; n <= to; ++n) ids.push_back("call-" + std::to_string(n));
    return ids;
}

TEST(CallReportFile, ThreadsAppendingTheSameFileNeverInterleaveAndEveryCallReadsBackWhole) {
    const fs::path path = Fresh("threads.calls");
    constexpr unsigned kThreads = 4, kEach = 300;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CallReportFile file;  // each its own descriptor, as separate processes would have
            std::string error;
            ASSERT_TRUE(file.Open(path, error)) << error;
            for (unsigned i = 0; i < kEach; ++i) {
                // Each thread has its own block of numbers, thread 1 taking 300 to 599, so no id
                // is written twice.
                Call c = MakeCall(t * kEach + i);
                ASSERT_TRUE(file.Append(c.record, c.info, error)) << error;
            }
        });
    for (auto& t : threads) t.join();

    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // `Fresh` removed the path, so these permissions come from `Open` creating the file: the owner
    // may read and write, nobody else may do either.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ReadBack r = ReadFile(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.framed);
    EXPECT_EQ(r.damaged, 0u);
    // The threads' calls land in no fixed order, so they are looked up by id. The pointers lead
    // into `r.calls`, which must not change while the map is in use.
    std::map<std::string, const Call*> byId;
    for (const Call& c : r.calls) byId[c.info.callId] = &c;
    ASSERT_EQ(byId.size(), std::size_t(kThreads * kEach));
    for (unsigned n = 0; n < kThreads * kEach; ++n) {
        Call want = MakeCall(n);
        // Looking up an absent id adds a null pointer to the map, which the next check turns into
        // a failure naming that id.
        const Call* got = byId[want.info.callId];
        ASSERT_NE(got, nullptr) << want.info.callId;
        EXPECT_EQ(std::memcmp(got->record, want.record, kRecordSize), 0);
        EXPECT_EQ(got->info.startUtcMs, want.info.startUtcMs);
        EXPECT_EQ(got->info.durationMs, want.info.durationMs);
        EXPECT_EQ(got->info.clientVersion, want.info.clientVersion);
        EXPECT_EQ(got->info.platform, want.info.platform);
        EXPECT_EQ(got->info.tags, want.info.tags);
    }
}

// Each case spoils five good frames in one way and lists the calls that must survive. `damaged`
// counts unbroken stretches, not lost calls: zeros over call-2 and call-3 count once, while
// separate hits in call-2 and call-5 count twice.
TEST(CallReportFile, DamageIsSkippedToTheNextGoodFrameAndCounted) {
    std::vector<std::size_t> at;
    const std::string good = Frames(1, 5, &at);
    const std::string magic(reinterpret_cast<const char*>(kez::host::kCallFrameMagic), 4);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> ids;
        uint64_t damaged;
    };
    // Changes a single bit and keeps the length, so the offsets in `at` still hold for the result.
    auto flip = [&](std::size_t pos) {
        std::string b = good;
        b[pos] = char(b[pos] ^ 0x10);
        return b;
    };
    const std::string tornLast = good.substr(0, at[5] - 10);
    // The first 200 bytes of call-3's frame, followed by that frame again in full, as when an
    // append broke off and a later one went on behind it. The fragment must not swallow the whole
    // frame after it.
    std::string tornMiddle = good.substr(0, at[2]) + good.substr(at[2], 200) + good.substr(at[2]);
    std::string garbage =
        good.substr(0, at[3]) + std::string(50, 'x') + magic + std::string(46, '\0') + good.substr(at[3]);
    std::string zeroed = good;
    // Zeros run from 20 bytes into call-2 up to one byte before the end of call-3, so the start of
    // call-2's frame stays and call-4 is untouched.
    std::fill(zeroed.begin() + long(at[1] + 20), zeroed.begin() + long(at[3] - 1), '\0');
    // Puts the first 16 bytes of call-5's frame before call-3. A reader that trusted them and
    // skipped ahead by their length would lose good calls.
    std::string fakeHeader = good.substr(0, at[2]) + good.substr(at[4], 16) + good.substr(at[2]);
    const Case cases[] = {
        {"a bit flipped in a body", flip(at[1] + 100), {"call-1", "call-3", "call-4", "call-5"}, 1},
        {"a bit flipped in a length", flip(at[1] + 9), {"call-1", "call-3", "call-4", "call-5"}, 1},
        {"the magic of the first frame hit", flip(1), Ids(2, 5), 1},
        {"a torn last append", tornLast, Ids(1, 4), 1},
        {"a torn append followed by more calls", tornMiddle, Ids(1, 5), 1},
        {"garbage holding the magic between frames", garbage, Ids(1, 5), 1},
        {"a stretch of zeros over two frames", zeroed, {"call-1", "call-4", "call-5"}, 1},
        {"a header of another frame alone", fakeHeader, Ids(1, 5), 1},
        {"two damaged stretches",
         flip(at[1] + 100).substr(0, at[4]) + flip(at[4] + 30).substr(at[4]),
         {"call-1", "call-3", "call-4"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A damaged first frame leaves no magic at the start; such a file is read as a call
        // file once the host kit writes its frames after it.
        if (c.bytes.compare(0, 4, magic) != 0) {
            ReadBack r = ReadPipe(c.bytes);
            EXPECT_FALSE(r.framed);
            continue;
        }
        const fs::path path = Fresh("damage.calls");
        WriteBytes(path, c.bytes);
        for (const ReadBack& r : {ReadFile(path), ReadPipe(c.bytes)}) {
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.ids, c.ids);
            EXPECT_EQ(r.damaged, c.damaged);
            for (const Call& got : r.calls) {
                // Dropping the five characters of "call-" leaves the number from which the
                // expected record is rebuilt.
                Call want = MakeCall(unsigned(std::stoul(got.info.callId.substr(5))));
                EXPECT_EQ(std::memcmp(got.record, want.record, kRecordSize), 0) << got.info.callId;
            }
        }
    }
}

// The file's result is the yardstick, so no expected values are listed. With three records, {3, 0}
// starts at the last one, {4, 0} just past it, and {2, 4} starts inside and ends outside. The
// third input has three bytes over after its last record.
TEST(CallReportFile, RangesOfAPipeEndAsTheSameBytesInAFile) {
    // Bare records and frames, N-1 records held, and every range form around that edge.
    std::string bare;
    for (unsigned n = 1; n <= 3; ++n) {
        Call c = MakeCall(n);
        bare.append(reinterpret_cast<const char*>(c.record), kRecordSize);
    }
    const std::string inputs[] = {bare, Frames(1, 3), bare + "xyz"};
    const RecordRange ranges[] = {{1, 0}, {3, 0}, {4, 0}, {9, 0}, {3, 3}, {4, 4}, {2, 3}, {2, 4}, {4, 6}, {1, 1}};
    const fs::path path = Fresh("ranges.bin");
    for (const std::string& input : inputs)
        for (const RecordRange& range : ranges) {
            SCOPED_TRACE(std::to_string(input.size()) + " bytes, --records " + std::to_string(range.first) + "-" +
                         std::to_string(range.last));
            WriteBytes(path, input);
            ReadBack file = ReadFile(path, range), pipe = ReadPipe(input, range);
            EXPECT_EQ(pipe.ok, file.ok);
            EXPECT_EQ(pipe.error, file.error);
            // A file refused at the start gives nothing; a pipe of frames or with bytes
            // over is only found out at its end, after the records before.
            if (input == bare) {
                EXPECT_EQ(pipe.ids, file.ids);
            }
        }
}

// Records without frames carry no ids, so `Read` falls back to their numbers, and the input must
// not be taken for a call file.
TEST(CallReportFile, BareRecordsStayReadable) {
    std::string bare;
    for (unsigned n = 1; n <= 2; ++n) {
        Call c = MakeCall(n);
        bare.append(reinterpret_cast<const char*>(c.record), kRecordSize);
    }
    ReadBack r = ReadPipe(bare);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.framed);
    EXPECT_THAT(r.ids, ::testing::ElementsAre("1", "2"));
    EXPECT_EQ(std::memcmp(r.calls[1].record, MakeCall(2).record, kRecordSize), 0);
}

TEST(CallReportFile, RefusesWhatAnotherUserCouldHavePutInItsPlace) {
    const fs::path dir = Fresh("trust");
    fs::create_directories(dir);
    const fs::path victim = dir / "victim";
    WriteBytes(victim, "keep");
    struct Case {
        const char* what;
        // Puts the obstacle at `path`; `victim` is the file that a followed link would reach.
        void (*prepare)(const fs::path& path, const fs::path& victim);
        bool rootOnly;
    };
    const Case cases[] = {
        {"a symbolic link to another file", [](const fs::path& p, const fs::path& v) { fs::create_symlink(v, p); },
         false},
        {"a dangling symbolic link",
         [](const fs::path& p, const fs::path& v) { fs::create_symlink(v.string() + "-x", p); }, false},
        {"a FIFO", [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, false},
        {"a folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }, false},
        {"a file of another user",
         [](const fs::path& p, const fs::path&) {
             WriteBytes(p, "");
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0) continue;  // only root can give a file away
        const fs::path path = dir / "calls";
        // Clears the obstacle of the case before. For a symbolic link this removes the link and
        // not its target, so `victim` lasts through all cases.
        fs::remove_all(path);
        c.prepare(path, victim);
        CallReportFile file;
        std::string error;
        EXPECT_FALSE(file.Open(path, error));
        EXPECT_THAT(error, ::testing::HasSubstr(path.string()));
        // A refusal alone is not enough: the link's target must be unchanged, and the missing
        // target of the dangling link must not have been created.
        EXPECT_EQ(Bytes(victim), "keep");
        EXPECT_FALSE(fs::exists(victim.string() + "-x"));
    }
    // The user's own file is appended to, its earlier calls kept.
    const fs::path own = dir / "own.calls";
    WriteBytes(own, Frames(1, 1));
    CallReportFile file;
    std::string error;
    ASSERT_TRUE(file.Open(own, error)) << error;
    Call c = MakeCall(2);
    ASSERT_TRUE(file.Append(c.record, c.info, error)) << error;
    // Read back while `file` is still open, so an appended call must reach the file without
    // waiting for a close.
    EXPECT_EQ(ReadFile(own).ids, Ids(1, 2));
}

// The values lie just past their limits, 256 bytes against 255 for the id. One open file serves
// all cases, so its size at the end covers every refused append.
TEST(CallReportFile, RefusesInfoOverItsLimitsAndWritesNothingThen) {
    const fs::path path = Fresh("limits.calls");
    CallReportFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    struct Case {
        const char* what;
        void (*spoil)(CallInfo&);
    };
    const Case cases[] = {
        {"a call id over 255 bytes", [](CallInfo& i) { i.callId.assign(256, 'a'); }},
        {"17 tags",
         [](CallInfo& i) {
             i.tags.assign(17, {"k", "v"});
         }},
        {"an empty tag key",
         [](CallInfo& i) {
             i.tags = {{"", "v"}};
         }},
        {"a tag key with '='",
         [](CallInfo& i) {
             i.tags = {{"a=b", "v"}};
         }},
        {"a tag key with a line break",
         [](CallInfo& i) {
             i.tags = {{"a\nb", "v"}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a valid call, so the one spoiled field is the only ground for
        // refusal.
        Call call = MakeCall(1);
        c.spoil(call.info);
        error.clear();
        EXPECT_FALSE(file.Append(call.record, call.info, error));
        EXPECT_FALSE(error.empty());
    }
    // Still empty: `Open` writes nothing by itself, and a refused call leaves no part of a frame
    // behind.
    EXPECT_EQ(fs::file_size(path), 0u);
}

}  // namespace
}  // namespace kez::report
