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

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <platform/posix_path.h>
#endif

#include "cfg_explainer.h"
#include "tools/tool_version.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: kez-cfg [FILE] [--test MODULE [TEXT]] [--level N]\n"
    "Shows the threshold and both filter lists that the library loads from FILE (default:\n"
    "KezTraceCfg.ini in the current directory), and warns of every rule of the file that\n"
    "hides or changes what it seems to say.\n"
    "  --test MODULE [TEXT]  tells whether a message of MODULE (with TEXT) would be delivered,\n"
    "                        and which entry of which list decided; TEXT is the next argument\n"
    "                        unless that starts with --\n"
    "  --level N             the message's level for --test (default 0)\n"
    "Exit codes: 0 no warnings, 1 warnings, 2 unusable input or arguments, 4 the output\n"
    "could not be written; with --test, 3 when the message is not delivered (0 and 1 then say\n"
    "it is; without TEXT, that the level and the module filter let it through).\n";

const int kExitNotDelivered = 3;
const int kExitOutputFailed = 4;

// Standard output, every write checked: the first failure is kept with the system's reason.
bool g_outputFailed = false;
int g_outputErrno = 0;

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

int Fail(const std::string& message) {
    std::fprintf(stderr, "kez-cfg: %s\n", message.c_str());
    return 2;
}

bool ParseLevel(const std::wstring& s, uint32_t& level) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9') return false;
        v = v * 10 + uint64_t(c - L'0');
    }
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
    return kezcfg::WideFromUtf8(arg);
#endif
}

int Run(const std::vector<NativeArg>& nativeArgs) {
    std::vector<std::wstring> args;
    for (const NativeArg& a : nativeArgs) args.push_back(Wide(a));
    NativeArg fileArg;
    bool haveFile = false, haveLevel = false;
    bool test = false;
    kezcfg::MessageTest message;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (a == L"--test") {
            if (i + 1 >= args.size()) return Fail(std::string("--test needs a module name\n") + kUsage);
            test = true;
            message.module = args[++i];
            if (i + 1 < args.size() && args[i + 1].compare(0, 2, L"--") != 0) {
                message.hasText = true;
                message.text = args[++i];
            }
        } else if (a == L"--level") {
            if (i + 1 >= args.size() || !ParseLevel(args[i + 1], message.level))
                return Fail(std::string("--level needs a number from 0 to 4294967295\n") + kUsage);
            haveLevel = true;
            ++i;
        } else if (a == L"-h" || a == L"--help") {
            Write(kUsage, std::strlen(kUsage));
            return Finish(0);
        } else if (a.size() > 1 && a[0] == L'-') {
            return Fail("unknown option " + kezcfg::Utf8(a) + "\n" + kUsage);
        } else if (haveFile) {
            return Fail(std::string("only one file, please\n") + kUsage);
        } else {
            fileArg = nativeArgs[i];
            haveFile = true;
        }
    }
    if (haveLevel && !test) return Fail(std::string("--level goes with --test\n") + kUsage);

    fs::path file = haveFile ? fs::path(fileArg) : fs::path("KezTraceCfg.ini");
    std::error_code ec;
    file = fs::absolute(file, ec);
#if defined(_WIN32)
    std::string shown = kezcfg::Utf8(file.wstring());
#else
    std::string shown = file.string();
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
    kezcfg::Explanation e = kezcfg::Explain(libraryPath, std::move(bytes));
    e.shownPath = shown;
    for (const std::string& line : kezcfg::Describe(e)) Print(line);
    bool delivered = true;
    if (test) {
        Print("");
        for (const std::string& line : kezcfg::TestMessage(e, message, delivered)) Print(line);
    }
    if (!delivered) return Finish(kExitNotDelivered);
    return Finish(e.warnings.empty() ? 0 : 1);
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
    if (kez::tools::PrintVersionIfAsked(argc, argv, "kez-cfg")) return 0;
    _setmode(_fileno(stdout), _O_BINARY);
    return Run(std::vector<NativeArg>(argv + 1, argv + argc));
}
#else
int main(int argc, char** argv) {
    if (kez::tools::PrintVersionIfAsked(argc, argv, "kez-cfg")) return 0;
    return Run(std::vector<NativeArg>(argv + 1, argv + argc));
}
#endif
