// kez-report --load: every call of the inputs into the calls table of a database.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_LOAD_COMMAND_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_LOAD_COMMAND_H

#include <cstdio>
#include <string>
#include <vector>

namespace kez::report {

struct LoadInput {
    std::FILE* file;
    std::string name;
};

// Loads the inputs in order, reports on standard output what went in, and returns the exit
// code: 0 loaded, 2 an input unusable, 4 the database refused (the message says why).
int RunLoad(const std::string& url, const std::vector<LoadInput>& inputs);

}  // namespace kez::report

#endif
