// --version for the tools: "kez-report 2.0.0 (KezTrace2, GNU C++ ABI, mingw-w64)".
#ifndef KEZTRACE2_TOOLS_TOOL_VERSION_H
#define KEZTRACE2_TOOLS_TOOL_VERSION_H

#include <cstdio>

#include "kez_version.h"

namespace kez::tools {

// When the first argument is "--version", prints the version line and returns true. Taken
// from the first argument only, so that an option's value never triggers it.
template <typename Char>
bool PrintVersionIfAsked(int argc, Char** argv, const char* tool) {
    if (argc < 2) return false;
    const char* want = "--version";
    const Char* arg = argv[1];
    for (; *want != '\0' && *arg == static_cast<Char>(*want); ++want, ++arg) {
    }
    if (*want != '\0' || *arg != 0) return false;
    std::printf("%s %s (KezTrace2, %s)\n", tool, KEZTRACE2_VERSION_STRING, KEZTRACE2_BUILD_ABI);
    return true;
}

}  // namespace kez::tools

#endif
