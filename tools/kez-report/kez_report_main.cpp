// kez-report: decodes gross report records (384 bytes each, back to back) from a file or
// standard input into a table, JSON Lines or an HTML page.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "html_writer.h"
#include "json_writer.h"
#include "record_decoder.h"
#include "table_writer.h"
#include "tools/tool_version.h"

namespace {

const char kUsage[] =
    "usage: kez-report [--json] [--html PAGE] [FILE]\n"
    "Decodes gross report records (384 bytes each, back to back) from FILE, or from standard\n"
    "input when FILE is - or missing.\n"
    "  (default)    a readable table, grouped common, audio, video\n"
    "  --json       one JSON object per record (JSON Lines)\n"
    "  --html PAGE  writes a self-contained HTML page with charts to PAGE\n"
    "Exit codes: 0 decoded, 2 unusable input or arguments.\n";

int Fail(const std::string& message) {
    std::cerr << "kez-report: " << message << "\n";
    return 2;
}

bool ReadAll(std::FILE* f, std::vector<unsigned char>& bytes) {
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    return !std::ferror(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (kez::tools::PrintVersionIfAsked(argc, argv, "kez-report")) return 0;
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    bool json = false;
    std::string htmlPath, inputPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--html") {
            if (++i >= argc) return Fail(std::string("--html needs a file name\n") + kUsage);
            htmlPath = argv[i];
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option " + a + "\n" + kUsage);
        } else if (!inputPath.empty()) {
            return Fail(std::string("only one input file, please\n") + kUsage);
        } else {
            inputPath = a;
        }
    }

    bool fromStdin = inputPath.empty() || inputPath == "-";
    std::string source = fromStdin ? "standard input" : inputPath;
    std::vector<unsigned char> bytes;
    if (fromStdin) {
        if (!ReadAll(stdin, bytes)) return Fail("cannot read standard input");
    } else {
        std::FILE* f = std::fopen(inputPath.c_str(), "rb");
        if (!f) return Fail("cannot open " + inputPath + ": " + std::strerror(errno));
        bool ok = ReadAll(f, bytes);
        std::fclose(f);
        if (!ok) return Fail("cannot read " + inputPath);
    }

    std::string error;
    if (!kezreport::CheckInputSize(bytes.size(), error)) return Fail(source + ": " + error);
    std::vector<kezreport::DecodedRecord> records = kezreport::DecodeRecords(bytes.data(), bytes.size());

    if (!htmlPath.empty()) {
        std::ofstream page(htmlPath, std::ios::binary);
        if (page) kezreport::WriteHtml(page, records, source);
        page.close();
        if (!page) return Fail("cannot write " + htmlPath);
    }
    if (json)
        kezreport::WriteJson(std::cout, records);
    else if (htmlPath.empty())
        kezreport::WriteTable(std::cout, records);
    std::cout.flush();
    return std::cout ? 0 : 2;
}
