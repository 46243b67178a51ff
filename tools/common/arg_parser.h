// The tools' command line: long options as "--name VALUE" or "--name=VALUE", flags, one
// optional second value ("--test MODULE [TEXT]"), positional arguments, "--" ending the
// options, and "--help" and "--version" for every tool. Errors read
// "TOOL: WHAT (try --help)" and exit with 2.
#ifndef KEZTRACE2_TOOLS_COMMON_ARG_PARSER_H
#define KEZTRACE2_TOOLS_COMMON_ARG_PARSER_H

#include <cstddef>
#include <string>
#include <vector>

namespace kez::tools {

struct OptionDefinition {
    std::string name;       // "--level"
    std::string valueName;  // "N"; empty for a flag
    std::string help;       // one line or several, "\n" between them
    // A second value follows when the next argument does not start with "--".
    std::string optionalSecondName;
};

struct ParsedOption {
    std::string name;
    std::wstring value;
    // Where the value lies in the arguments, so that a tool can take it in the system's own
    // form (a file name): the argument's index and the offset in it ("--for=" before it).
    size_t valueIndex = 0;
    size_t valueOffset = 0;
    bool hasSecond = false;
    std::wstring second;
};

struct ParsedArgs {
    std::vector<ParsedOption> options;  // in the order given
    std::vector<size_t> positionals;    // indices into the arguments
    const ParsedOption* Find(const std::string& name) const;
};

class ArgParser {
public:
    enum Result { kRun, kHelp, kVersion, kError };

    // usage: what follows "usage: TOOL "; about: the lines after it; epilogue: after the options.
    ArgParser(std::string tool, std::string usage, std::string about, std::string epilogue);
    void Add(OptionDefinition option);

    // On kError the message is in Error(); nothing is printed.
    Result Parse(const std::vector<std::wstring>& args, ParsedArgs& out);
    const std::string& Error() const { return m_error; }

    std::string Help() const;
    std::string VersionLine() const;
    // "TOOL: MESSAGE (try --help)\n", the form of every argument error.
    std::string ErrorLine(const std::string& message) const;
    // Every option's name, --help and --version included.
    std::vector<std::string> OptionNames() const;

private:
    const OptionDefinition* Lookup(const std::string& name) const;
    bool Fail(std::string message);

    std::string m_tool, m_usage, m_about, m_epilogue, m_error;
    std::vector<OptionDefinition> m_options;
};

// UTF-8 of a wide string, and back (invalid input becomes U+FFFD).
std::string Utf8(const std::wstring& s);
std::wstring WideFromUtf8(const std::string& s);

}  // namespace kez::tools

#endif
