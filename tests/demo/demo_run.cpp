/*
 * Drives the demo through the shell and turns its text output into values a test can compare.
 * RunDemo captures both streams in files in the working directory and reads them back;
 * SummaryFields builds on LinesOf to key a summary's values. The two capture names are fixed, so
 * runs sharing a directory must not overlap.
 */
#include "demo_run.h"

#include <cstdlib>
#include <sstream>

#include "listener_test_support.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

DemoRun RunDemo(const std::string& arguments) {
#if defined(_WIN32)
    const std::string program = KEZ_DEMO_FILE;
#else
    const std::string program = "./" KEZ_DEMO_FILE;
#endif
    const std::string command = program + " " + arguments + " > demo-stdout.txt 2> demo-stderr.txt";
    DemoRun run;
    const int status = std::system(command.c_str());
#if defined(_WIN32)
    run.exitCode = status;
#else
    // The POSIX wait status packs more than the exit code; anything but a normal exit becomes -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.out = ReadFileBytes("demo-stdout.txt");
    run.err = ReadFileBytes("demo-stderr.txt");
    return run;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::map<std::string, std::string> SummaryFields(const std::string& summary) {
    std::map<std::string, std::string> fields;
    std::string section;
    for (const std::string& line : LinesOf(summary)) {
        if (line.empty()) {
            continue;
        }
        if (line[0] != ' ') {
            section = line;
            continue;
        }
        // Labels take 28 columns behind the two-blank indent.
        if (line.size() < 30) {
            continue;
        }
        std::string label = line.substr(2, 28);
        // For an all-blank label npos + 1 wraps to 0, so the erase empties it.
        label.erase(label.find_last_not_of(' ') + 1);
        fields[section + "/" + label] = line.substr(30);
    }
    return fields;
}
