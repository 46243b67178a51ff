// Helpers for the listener tests: reading lines back and taking them apart.
#ifndef KEZTRACE2_TESTS_SUPPORT_LISTENER_TEST_SUPPORT_H
#define KEZTRACE2_TESTS_SUPPORT_LISTENER_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ParsedLine {
    std::string timestamp;
    std::string level;
    uint64_t threadId = 0;
    std::string text;
};

// Splits one line (without its '\n') of the listeners' form; false when it does not have it.
bool ParseLine(const std::string& line, ParsedLine& parsed);

// The file's content, and its lines without their '\n' (a last line without one is kept,
// so that a torn tail shows up as a line that does not parse).
std::string ReadFileBytes(const std::filesystem::path& path);
std::vector<std::string> SplitLines(const std::string& bytes);

// A per-test file name in the working directory, removed up front (with its numbered
// rotations) so that every run starts clean.
std::filesystem::path FreshPath(const std::filesystem::path& name);

// The running test's name, fit for a file name (a parameterised test's '/' becomes '_').
std::string TestName();

#endif

// Concurrent writers for the listener tests: `threads` threads each send `perThread` lines
// "[Load] t=<thread> n=<number> <payload>" to `sink`, with payloads of varied length and
// non-ASCII characters, so that a torn or merged line cannot pass for a whole one.
void RunWriters(int threads, int perThread, const std::function<void(const wchar_t*)>& sink);

// Checks lines written by RunWriters (in the order they were written): every one in the
// listeners' form, each (thread, number) exactly once, each thread's numbers rising, one OS
// thread id per writer. `complete` says whether every line must be there; otherwise the
// lines must be the newest ones, a gapless tail of each thread's series.
void ExpectWriterLines(const std::vector<std::string>& lines, int threads, int perThread, bool complete);
// As above, for the lines of writers that were stopped short: each thread's lines are its
// first ones, at least atLeast[thread] of them.
void ExpectWriterLinesFromTheStart(const std::vector<std::string>& lines, int threads, int perThread,
                                   const std::vector<int>& atLeast);
