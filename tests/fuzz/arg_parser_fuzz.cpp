// The tools' argument parser on any argument list (NUL-separated UTF-8): it never reads past
// an argument, every value it reports lies where it says in the arguments, and an error
// always comes with its message.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "arg_parser.h"

namespace {

void Check(bool b) {
    if (!b) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::vector<std::wstring> args;
    std::string arg;
    for (size_t i = 0; i <= nSize; ++i) {
        if (i == nSize || pData[i] == 0) {
            args.push_back(kez::tools::WideFromUtf8(arg));
            arg.clear();
        } else {
            arg += char(pData[i]);
        }
    }
    kez::tools::ArgParser parser("tool", "[FILE]", "", "");
    parser.Add({"--level", "N", "a number", ""});
    parser.Add({"--test", "MODULE", "a module\nand a text", "TEXT"});
    parser.Add({"--quiet", "", "a flag", ""});
    kez::tools::ParsedArgs parsed;
    const kez::tools::ArgParser::Result result = parser.Parse(args, parsed);
    Check((result == kez::tools::ArgParser::kError) == !parser.Error().empty());
    if (result != kez::tools::ArgParser::kRun) return 0;
    for (size_t index : parsed.positionals) Check(index < args.size());
    for (const kez::tools::ParsedOption& o : parsed.options) {
        Check(o.name == "--level" || o.name == "--test" || o.name == "--quiet");
        if (o.name == "--quiet") continue;
        Check(o.valueIndex < args.size() && o.valueOffset <= args[o.valueIndex].size());
        Check(args[o.valueIndex].substr(o.valueOffset) == o.value);
    }
    Check(!parser.Help().empty());
    return 0;
}
