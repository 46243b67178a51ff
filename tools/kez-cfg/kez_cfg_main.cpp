// kez-cfg: explains a "KezTraceCfg.ini" as the library reads it, and tells what its filters
// decide for one message.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include "platform/posix_path.h"
#endif

#include "cfg_explainer.h"
#include "arg_parser.h"
#include "outside_text.h"
#include "tools/tool_main.h"

namespace {

namespace fs = std::filesystem;

kez::tools::ArgParser MakeParser() {
    kez::tools::ArgParser parser(
        "kez-cfg", "[FILE | --for EXE] [--test MODULE [TEXT]] [--level N]",
        "Shows the threshold and both filter lists that the library loads from FILE (default:\n"
        "KezTraceCfg.ini in the current directory), and warns of every rule of the file that\n"
        "hides or changes what it seems to say.\n",
        "Exit codes: 0 no warnings, 1 warnings, 2 unusable input or arguments, 4 the output\n"
        "could not be written; with --test, 3 when the message is not delivered (0 and 1 then say\n"
        "it is; without TEXT, that the level and the module filter let it through). With --for\n"
        "and no file beside EXE: 1, and only level-0 messages pass.\n");
    parser.Add({"--for", "EXE",
                "reads the file that the library reads for the executable EXE:\n"
                "KezTraceCfg.ini beside it (beside the file a link points to, on Linux),\n"
                "and says so when there is none",
                ""});
    parser.Add({"--test", "MODULE",
                "tells whether a message of MODULE (with TEXT) would be delivered,\n"
                "and which entry of which list decided; TEXT is the next argument\n"
                "unless that starts with --",
                "TEXT"});
    parser.Add({"--level", "N", "the message's level for --test (default 0)", ""});
    return parser;
}

const int kExitNotDelivered = 3;
const int kExitOutputFailed = 4;

// Standard output, every write checked: the first failure is kept with the system's reason.
bool g_outputFailed = false;
// Stays 0 when the failed call set no errno; Finish then prints "write error" instead of a system
// text.
int g_outputErrno = 0;

// After the first failure later calls return at once, so g_outputErrno keeps the first reason.
// errno is cleared before fwrite because a short write need not set it, and an older value would
// then be shown as the cause.
void Write(const char* data, size_t size) {
    if (g_outputFailed) return;
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size) {
        g_outputFailed = true;
        g_outputErrno = errno;
    }
}

void Print(const std::string& s) {
    Write(s.data(), s.size());
    Write("\n", 1);
}

// Flushes standard output; on failure says why and gives the exit code for it.
int Finish(int code) {
    // Output may still sit in the stream's buffer, so a full disk can show up as late as this
    // flush; without it the program could end with a success code and a cut-off text.
    if (!g_outputFailed) {
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            g_outputFailed = true;
            g_outputErrno = errno;
        }
    }
    if (!g_outputFailed) return code;
    std::fprintf(stderr, "kez-cfg: cannot write to standard output: %s\n",
                 g_outputErrno ? std::strerror(g_outputErrno) : "write error");
    return kExitOutputFailed;
}

// Returns the exit code 2 so that Run can leave with a single return. Run calls it only before the
// first line is printed, so there is no standard output to flush here.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kez-cfg: %s\n", message.c_str());
    return 2;
}

// Takes decimal digits alone, without sign or spaces, and writes level only on success. 4294967295
// has ten digits, and that limit keeps v below 10000000000, so the 64-bit sum cannot overflow;
// leading zeros count towards the ten.
bool ParseLevel(const std::wstring& s, uint32_t& level) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9') return false;
        v = v * 10 + uint64_t(c - L'0');
    }
    // Ten digits can still be too large: 4294967296 passes the length check and is refused here.
    if (v > 0xFFFFFFFFu) return false;
    level = uint32_t(v);
    return true;
}

// The file's absolute path in the form the library takes: Windows paths as they are, POSIX
// paths with backslashes, as the Linux stand-ins expect them.
bool LibraryPath(const fs::path& file, std::wstring& out) {
#if defined(_WIN32)
    out = file.wstring();
    return true;
#else
    std::vector<wchar_t> buf(file.string().size() + 1);
    size_t n = WidePathFromPosix(file.string().c_str(), buf.data(), buf.size());
    // Has to come before assign, which would read past the end of buf if n were larger than the
    // buffer.
    if (n >= buf.size()) return false;
    out.assign(buf.data(), n);
    return true;
#endif
}

// The arguments as the system gives them: wide on Windows; bytes elsewhere, where a file
// name is passed on as it is (it need not be UTF-8) and the other arguments are read as UTF-8.
using NativeArg = fs::path::string_type;

std::wstring Wide(const NativeArg& arg) {
#if defined(_WIN32)
    return arg;
#else
    return kez::cfg::WideFromUtf8(arg);
#endif
}

int ArgumentError(const kez::tools::ArgParser& parser, const std::string& message) {
    std::fputs(parser.ErrorLine(message).c_str(), stderr);
    return 2;
}

// The executable's folder as the library finds it: on Linux through /proc/self/exe, so a link
// is followed to the file it points to; on Windows the path as it was started.
bool ExecutableFolder(const fs::path& exe, fs::path& folder, std::string& why) {
    std::error_code ec;
#if defined(_WIN32)
    fs::path full = fs::absolute(exe, ec);
#else
    fs::path full = fs::canonical(exe, ec);
#endif
    if (ec) {
        why = ec.message();
        return false;
    }
    if (!fs::is_regular_file(full, ec)) {
        why = "not a regular file";
        return false;
    }
    folder = full.parent_path();
    return true;
}

int Run(const std::vector<NativeArg>& nativeArgs) {
    std::vector<std::wstring> args;
    for (const NativeArg& a : nativeArgs) args.push_back(Wide(a));
    kez::tools::ArgParser parser = MakeParser();
    kez::tools::ParsedArgs parsed;
    switch (parser.Parse(args, parsed)) {
    case kez::tools::ArgParser::kHelp: {
        const std::string help = parser.Help();
        Write(help.data(), help.size());
        return Finish(0);
    }
    case kez::tools::ArgParser::kVersion: {
        const std::string version = parser.VersionLine();
        Write(version.data(), version.size());
        return Finish(0);
    }
    case kez::tools::ArgParser::kError: return ArgumentError(parser, parser.Error());
    case kez::tools::ArgParser::kRun: break;
    }
    if (parsed.positionals.size() > 1) return ArgumentError(parser, "only one file, please");
    const bool haveFile = parsed.positionals.size() == 1;
    NativeArg fileArg = haveFile ? nativeArgs[parsed.positionals[0]] : NativeArg();
    kez::cfg::MessageTest message;
    const kez::tools::ParsedOption* testOption = parsed.Find("--test");
    const bool test = testOption != nullptr;
    if (test) {
        message.module = testOption->value;
        message.hasText = testOption->hasSecond;
        message.text = testOption->second;
    }
    if (const kez::tools::ParsedOption* level = parsed.Find("--level")) {
        if (!test) return ArgumentError(parser, "--level goes with --test");
        if (!ParseLevel(level->value, message.level))
            return ArgumentError(parser, "--level needs a number from 0 to 4294967295");
    }
    const kez::tools::ParsedOption* forOption = parsed.Find("--for");
    if (forOption && haveFile) return ArgumentError(parser, "give FILE or --for EXE, not both");
    if (forOption) {
        // Option names are ASCII, so the offset is the same in the native form.
        const fs::path exe(nativeArgs[forOption->valueIndex].substr(forOption->valueOffset));
        fs::path folder;
        std::string why;
        if (!ExecutableFolder(exe, folder, why))
            return Fail("cannot use " + kez::cfg::Utf8(forOption->value) + ": " + why);
        const fs::path beside = folder / "KezTraceCfg.ini";
        std::error_code ec;
        if (!fs::exists(beside, ec)) {
#if defined(_WIN32)
            const std::string shown = kez::cfg::Utf8(beside.wstring());
#else
            const std::string shown = beside.string();
#endif
            Print("the library reads " + shown + " for that executable: there is no such file,");
            Print("so the threshold is 0 and both filter lists are empty: only level-0 messages pass");
            if (test) {
                Print("");
                Print(message.level == 0 ? "delivered: yes (level 0)" : "delivered: no (level above the threshold 0)");
                if (message.level != 0) return Finish(kExitNotDelivered);
            }
            return Finish(1);
        }
        fileArg = beside.native();
    }

    fs::path file = (haveFile || forOption) ? fs::path(fileArg) : fs::path("KezTraceCfg.ini");
    std::error_code ec;
    file = fs::absolute(file, ec);
#if defined(_WIN32)
    std::string shown = kez::cfg::Utf8(file.wstring());
#else
    // The bytes as given, but what would drive a terminal as visible escapes ("\x1b").
    std::string shown = kez::report::TerminalText(file.string());
#endif
    if (ec) return Fail("cannot make an absolute path of " + shown + ": " + ec.message());
    const std::string missing = "; without the file the library uses the threshold 0 and empty filter lists";
    const fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status)) return Fail(shown + " is a directory");
    // Opening a FIFO would wait for a writer; the library reads only a regular file.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return Fail(shown + " is not a regular file, which the library takes for a missing file" + missing);
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot read " + shown + ": " + std::strerror(errno) + missing);
    // Read in pieces into what the file's size promises, not grown by doubling.
    std::string bytes;
    bytes.reserve(size_t(fs::file_size(file, ec)));
    for (std::vector<char> piece(1 << 20); in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0;)
        bytes.append(piece.data(), size_t(in.gcount()));
    if (in.bad()) return Fail("cannot read " + shown + ": " + std::strerror(errno));

    std::wstring libraryPath;
    if (!LibraryPath(file, libraryPath)) return Fail("cannot pass the path " + shown + " on");
    kez::cfg::Explanation e = kez::cfg::Explain(libraryPath, std::move(bytes));
    e.shownPath = shown;
    for (const std::string& line : kez::cfg::Describe(e)) Print(line);
    bool delivered = true;
    if (test) {
        Print("");
        for (const std::string& line : kez::cfg::TestMessage(e, message, delivered)) Print(line);
    }
    if (!delivered) return Finish(kExitNotDelivered);
    return Finish(e.warnings.empty() ? 0 : 1);
}

}  // namespace

namespace {
int RunArgs(kez::tools::NativeChar** first, kez::tools::NativeChar** last) {
    return Run(std::vector<NativeArg>(first, last));
}
}  // namespace

KEZ_TOOL_MAIN("kez-cfg", RunArgs)
