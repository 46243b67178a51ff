/*
 * Reads log lines back from disk and checks that lines sent by several threads at once arrive
 * whole and in order. FreshPath clears old files, RunWriters drives a sink, and the text from
 * ReadFileBytes goes through SplitLines to one of the two writer checks. Both checks rely on
 * TallyWriterLines, which parses each line, rebuilds the payload it should carry from its thread
 * and line numbers, and keeps a first, last and count per thread. Payload and PayloadUtf8 must
 * therefore keep to the same formula.
 */
#include "listener_test_support.h"

#include <fstream>
#include <sstream>

namespace {

// "dddd-dd-ddTdd:dd:dd.dddZ"
bool IsTimestamp(const std::string& text) {
    // A 'd' stands for one digit, other characters for themselves. Only the shape is tested, so
    // month 99 passes.
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != sizeof(kShape) - 1) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool ok = kShape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kShape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Takes the six names, or 'L' followed by digits alone: "L12" passes, "L" and "L1x" do not.
bool IsLevel(const std::string& level) {
    for (const char* name : {"ERROR", "WARNING", "INFO", "DETAIL", "DEBUG", "VERBOSE"}) {
        if (level == name) {
            return true;
        }
    }
    return level.size() > 1 && level[0] == 'L' && level.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

// When it returns false, parsed is untouched, as the fields are filled only after every part has
// matched.
bool ParseLine(const std::string& line, ParsedLine& parsed) {
    // <timestamp> <level, padded to 7> <thread id> <text>
    if (line.size() < 26 || !IsTimestamp(line.substr(0, 24)) || line[24] != ' ') {
        return false;
    }
    const size_t levelEnd = line.find(' ', 25);
    if (levelEnd == std::string::npos || !IsLevel(line.substr(25, levelEnd - 25))) {
        return false;
    }
    // Skips the padding: INFO ends at 29 and WARNING at 32, yet both ids start at 33.
    const size_t idStart = line.find_first_not_of(' ', levelEnd);
    if (idStart == std::string::npos) {
        return false;
    }
    const size_t idEnd = line.find(' ', idStart);
    // The digits must run right up to a space, so "12a4" or an id that ends the line is refused.
    if (idEnd == std::string::npos || idEnd == idStart || line.find_first_not_of("0123456789", idStart) != idEnd) {
        return false;
    }
    parsed.timestamp = line.substr(0, 24);
    parsed.level = line.substr(25, levelEnd - 25);
    parsed.threadId = std::stoull(line.substr(idStart, idEnd - idStart));
    parsed.text = line.substr(idEnd + 1);
    return true;
}

// Binary mode keeps any '\r' visible to the tests. A file that cannot be opened gives an empty
// string, just like an empty file.
std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and empty input gives no lines.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// For "x.log" this removes "x.log" and "x.log.1" but leaves "x.log2". The name must be a bare file
// name, since it is compared with single directory entries.
std::filesystem::path FreshPath(const std::filesystem::path& name) {
    std::filesystem::path path = std::filesystem::current_path() / name;
    // Compared in the system's own form: on Windows a narrow string would lose characters.
    const auto exact = name.native();
    const auto prefix = exact + std::filesystem::path::string_type(1, '.');
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        const auto file = entry.path().filename().native();
        if (file == exact || file.compare(0, prefix.size(), prefix) == 0) {
            stale.push_back(entry.path());
        }
    }
    // Removal waits until the listing is finished, because deleting during the iteration leaves it
    // unspecified what the iterator still sees.
    for (const auto& file : stale) {
        std::filesystem::remove_all(file);  // a directory left by a test too
    }
    return path;
}

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <thread>

namespace {

std::wstring Payload(int thread, int number) {
    std::wstring payload = L"<";
    payload.append(static_cast<size_t>((thread * 37 + number * 11) % 300), static_cast<wchar_t>(L'a' + number % 26));
    payload += L" \u20AC\u00E9>";
    return payload;
}

std::string PayloadUtf8(int thread, int number) {
    std::string payload = "<";
    payload.append(static_cast<size_t>((thread * 37 + number * 11) % 300), static_cast<char>('a' + number % 26));
    payload += " \xE2\x82\xAC\xC3\xA9>";
    return payload;
}

}  // namespace

void RunWriters(int threads, int perThread, const std::function<void(const wchar_t*)>& sink) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it; sink can be a reference because the
        // threads are joined before returning. It is called from several threads at once.
        workers.emplace_back([t, perThread, &sink] {
            for (int n = 0; n < perThread; ++n) {
                const std::wstring line =
                    L"[Load] t=" + std::to_wstring(t) + L" n=" + std::to_wstring(n) + L" " + Payload(t, n);
                sink(line.c_str());
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

namespace {

// What each writer thread left in `lines`: a failure for every line out of place.
struct WriterTally {
    // Indexed by writer number; first and last stay -1 until that writer has a well-formed line.
    std::vector<int> first, last, count;
};

WriterTally TallyWriterLines(const std::vector<std::string>& lines, int threads, int perThread) {
    WriterTally tally;
    tally.first.assign(static_cast<size_t>(threads), -1);
    tally.last.assign(static_cast<size_t>(threads), -1);
    tally.count.assign(static_cast<size_t>(threads), 0);
    std::vector<int>& last = tally.last;
    std::vector<int>& first = tally.first;
    std::vector<int>& count = tally.count;
    std::map<int, uint64_t> osThreadOf;
    std::set<uint64_t> osThreads;
    size_t bad = 0;
    for (const std::string& line : lines) {
        ParsedLine parsed;
        int t = -1, n = -1, consumed = 0;
        // The range tests come before PayloadUtf8 and the indexing below, as a negative number
        // would turn into a huge length or index. %n is not counted in sscanf's result, hence 2.
        if (!ParseLine(line, parsed) ||
            std::sscanf(parsed.text.c_str(), "[Load] t=%d n=%d %n", &t, &n, &consumed) != 2 || t < 0 || t >= threads ||
            n < 0 || n >= perThread || parsed.text.substr(static_cast<size_t>(consumed)) != PayloadUtf8(t, n)) {
            if (++bad <= 3) {
                ADD_FAILURE() << "malformed line: " << line.substr(0, 200);
            }
            continue;
        }
        const size_t i = static_cast<size_t>(t);
        if (n <= last[i]) {
            ADD_FAILURE() << "thread " << t << " line " << n << " after line " << last[i];
        }
        // A series may start at any number here; the callers judge where it had to start or end.
        if (first[i] < 0) {
            first[i] = n;
        } else if (n != last[i] + 1) {
            ADD_FAILURE() << "thread " << t << " skips from line " << last[i] << " to " << n;
        }
        // Updated even after a failure, so 0, 1, 4, 5 reports a single gap.
        last[i] = n;
        ++count[i];
        auto known = osThreadOf.emplace(t, parsed.threadId);
        if (known.second) {
            osThreads.insert(parsed.threadId);
        } else {
            EXPECT_EQ(known.first->second, parsed.threadId) << "thread " << t << " changed its id";
        }
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(osThreads.size(), osThreadOf.size()) << "writers share an OS thread id";
    return tally;
}

}  // namespace

void ExpectWriterLines(const std::vector<std::string>& lines, int threads, int perThread, bool complete) {
    const WriterTally tally = TallyWriterLines(lines, threads, perThread);
    for (int t = 0; t < threads; ++t) {
        const size_t i = static_cast<size_t>(t);
        // With the order already checked, a full count means 0 to perThread - 1. Otherwise a
        // writer may have no lines at all, but one that has some must end with its last.
        if (complete) {
            EXPECT_EQ(tally.count[i], perThread) << "thread " << t;
        } else if (tally.count[i] > 0) {
            EXPECT_EQ(tally.last[i], perThread - 1) << "thread " << t << " lost its newest lines";
        }
    }
}

// atLeast needs an entry for each writer. A writer without lines passes only if its entry is not
// above zero.
void ExpectWriterLinesFromTheStart(const std::vector<std::string>& lines, int threads, int perThread,
                                   const std::vector<int>& atLeast) {
    const WriterTally tally = TallyWriterLines(lines, threads, perThread);
    for (int t = 0; t < threads; ++t) {
        const size_t i = static_cast<size_t>(t);
        if (tally.count[i] > 0) {
            EXPECT_EQ(tally.first[i], 0) << "thread " << t << " lost its first lines";
        }
        EXPECT_GE(tally.count[i], atLeast[i]) << "thread " << t << " lost lines it had logged";
    }
}

// Must be called while a test is running, as GoogleTest has no current test otherwise. The suite
// name is not included.
std::string TestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}
