// The entry point of every tool: wmain on Windows, where the arguments (file names among
// them) arrive as wide text and standard input and output are switched to binary, main
// elsewhere, where they are bytes passed on as they are.
//   KEZ_TOOL_MAIN("kez-cfg", Run)  with  int Run(kez::tools::NativeChar** first, kez::tools::NativeChar** last)
// The Windows build links with -municode.
#ifndef KEZTRACE2_TOOLS_TOOL_MAIN_H
#define KEZTRACE2_TOOLS_TOOL_MAIN_H

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <cstdio>

#include "tools/tool_version.h"

namespace kez::tools {

#if defined(_WIN32)
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

template <typename Run>
int ToolMain(int argc, NativeChar** argv, const char* tool, Run run) {
    if (PrintVersionIfAsked(argc, argv, tool)) return 0;
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return run(argv + 1, argv + argc);
}

}  // namespace kez::tools

#if defined(_WIN32)
#define KEZ_TOOL_MAIN(tool, run) \
    int wmain(int argc, wchar_t** argv) { return ::kez::tools::ToolMain(argc, argv, tool, run); }
#else
#define KEZ_TOOL_MAIN(tool, run) \
    int main(int argc, char** argv) { return ::kez::tools::ToolMain(argc, argv, tool, run); }
#endif

#endif
