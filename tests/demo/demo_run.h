// Running the demo host beside the test and collecting what it leaves.
#ifndef KEZTRACE2_TESTS_DEMO_DEMO_RUN_H
#define KEZTRACE2_TESTS_DEMO_DEMO_RUN_H

#include <map>
#include <string>
#include <vector>

struct DemoRun {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the copy of the demo in the working directory with the given arguments (already
// quoted where needed).
DemoRun RunDemo(const std::string& arguments);

// Lines without their line break, a "\r" before it dropped too (Windows text output).
std::vector<std::string> LinesOf(const std::string& text);

// The summary's lines "  label   value" by "Section/label", e.g. "Audio/send loss".
std::map<std::string, std::string> SummaryFields(const std::string& summary);

#endif
