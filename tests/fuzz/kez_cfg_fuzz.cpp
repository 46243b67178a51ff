// kez-cfg's reading of a file on any bytes: the explanation and its description come out
// without a fault, every line of the description is valid UTF-8, and the threshold is the
// one the library reads from the same file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cfg_explainer.h"
#include "platform/posix_path.h"
#include "trace/trace_config.h"

namespace {

void Check(bool b) {
    if (!b) abort();
}

// Well-formed UTF-8 decodes and encodes back to itself; anything else gains U+FFFD.
bool ValidUtf8(const std::string& s) { return kez::cfg::Utf8(kez::cfg::WideFromUtf8(s)) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "kez_cfg_fuzz_" + std::to_string(getpid()) + ".ini";
    FILE* f = fopen(file.c_str(), "wb");
    Check(f != nullptr);
    Check(fwrite(data, 1, size, f) == size);
    fclose(f);
    char szCwd[4096];
    Check(getcwd(szCwd, sizeof(szCwd)) != nullptr);
    const std::string full = std::string(szCwd) + "/" + file;
    std::vector<wchar_t> path(full.size() + 1);
    Check(WidePathFromPosix(full.c_str(), path.data(), path.size()) < path.size());

    kez::cfg::Explanation e = kez::cfg::Explain(path.data(), std::string(reinterpret_cast<const char*>(data), size));
    Check(e.threshold == ReadTraceLevelFromFile(path.data()));
    for (const std::string& line : kez::cfg::Describe(e)) Check(ValidUtf8(line));
    return 0;
}
