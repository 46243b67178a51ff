/*
 * Turns a tool's arguments into options and positional indices, and builds the help, version and
 * error texts. Add fills the option table that Parse, Help and OptionNames read, so options have
 * to be added before those are called. Parse refills the caller's ParsedArgs and stops at the
 * first request for help or the version or at the first error, leaving there what it had read
 * until then. An error's text goes through Fail into m_error without the tool's name, which
 * ErrorLine puts in front. Nothing here prints or exits.
 */
#include "arg_parser.h"

#include <algorithm>
#include <utility>

#include "host/utf8.h"

#include "kez_version.h"

namespace kez::tools {

namespace {

const OptionDefinition kHelpOption = {"--help", "", "shows this text (also -h)", ""};
const OptionDefinition kVersionOption = {"--version", "", "shows the version and the build", ""};

bool StartsWithDashes(const std::wstring& s) { return s.size() >= 2 && s[0] == L'-' && s[1] == L'-'; }

std::string Left(const OptionDefinition& o) {
    std::string s = "  " + o.name;
    if (!o.valueName.empty()) s += " " + o.valueName;
    if (!o.optionalSecondName.empty()) s += " [" + o.optionalSecondName + "]";
    return s;
}

}  // namespace

const ParsedOption* ParsedArgs::Find(const std::string& name) const {
    // Null when the option was not given. The pointer leads into options, so it lasts only until
    // that vector changes or goes away.
    const ParsedOption* found = nullptr;
    for (const ParsedOption& o : options)
        if (o.name == name) found = &o;  // the last one given counts
    return found;
}

ArgParser::ArgParser(std::string tool, std::string usage, std::string about, std::string epilogue)
    : m_tool(std::move(tool)), m_usage(std::move(usage)), m_about(std::move(about)), m_epilogue(std::move(epilogue)) {}

void ArgParser::Add(OptionDefinition option) { m_options.push_back(std::move(option)); }

const OptionDefinition* ArgParser::Lookup(const std::string& name) const {
    for (const OptionDefinition& o : m_options)
        if (o.name == name) return &o;
    return nullptr;
}

bool ArgParser::Fail(std::string message) {
    m_error = std::move(message);
    return false;
}

ArgParser::Result ArgParser::Parse(const std::vector<std::wstring>& args, ParsedArgs& out) {
    out = ParsedArgs();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        // The empty test has to come before a[0]. An argument such as "-5" is taken for an option,
        // so as a positional it has to stand after "--".
        if (optionsEnded || a == L"-" || a.empty() || a[0] != L'-') {
            out.positionals.push_back(i);
            continue;
        }
        if (a == L"--") {
            optionsEnded = true;
            continue;
        }
        std::wstring name = a, inlineValue;
        bool hasInline = false;
        // Only the first "=" splits, so "--for=a=b" is "--for" with the value "a=b". With a single
        // dash nothing is split, and "-x=1" is looked up whole.
        size_t eq = a.find(L'=');
        if (StartsWithDashes(a) && eq != std::wstring::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
            hasInline = true;
        }
        // Answered ahead of the table, so no tool has to add them. A "--help" that follows an
        // option wanting a value never gets here: it is taken as that value.
        if (name == L"-h" || name == L"--help" || name == L"--version") {
            if (hasInline) {
                Fail(Utf8(name) + " takes no value");
                return kError;
            }
            return name == L"--version" ? kVersion : kHelp;
        }
        const OptionDefinition* known = Lookup(Utf8(name));
        if (!known) {
            Fail("unknown option " + Utf8(name));
            return kError;
        }
        ParsedOption parsed;
        parsed.name = known->name;
        if (known->valueName.empty()) {
            if (hasInline) {
                Fail(known->name + " takes no value");
                return kError;
            }
        } else if (hasInline) {
            // For "--for=x" the "=" is at 5, so the value starts at offset 6 of this same
            // argument. "--for=" gives an empty value, not an error.
            parsed.value = inlineValue;
            parsed.valueIndex = i;
            parsed.valueOffset = eq + 1;
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like, even "--"; the offset stays
            // 0.
            parsed.value = args[++i];
            parsed.valueIndex = i;
        } else {
            Fail(known->name + " needs " + known->valueName);
            return kError;
        }
        // "--" also starts with dashes, so it keeps a positional after the option from being taken
        // as the second value. "-x" does not, and is taken.
        if (!known->optionalSecondName.empty() && i + 1 < args.size() && !StartsWithDashes(args[i + 1])) {
            parsed.hasSecond = true;
            parsed.second = args[++i];
        }
        out.options.push_back(std::move(parsed));
    }
    return kRun;
}

std::string ArgParser::Help() const {
    std::vector<OptionDefinition> all = m_options;
    all.push_back(kHelpOption);
    all.push_back(kVersionOption);
    size_t width = 0;
    for (const OptionDefinition& o : all) width = std::max(width, Left(o).size());
    std::string s = "usage: " + m_tool + " " + m_usage + "\n" + m_about;
    s += "\nOptions:\n";
    for (const OptionDefinition& o : all) {
        std::string left = Left(o);
        std::string help = o.help;
        size_t start = 0;
        bool first = true;
        // With "<=" an empty help text still gives one line, the one that shows the option's name.
        while (start <= help.size()) {
            size_t end = help.find('\n', start);
            if (end == std::string::npos) end = help.size();
            s += (first ? left : std::string()) + std::string(width + 2 - (first ? left.size() : 0), ' ') +
                 help.substr(start, end - start) + "\n";
            first = false;
            start = end + 1;
        }
    }
    return s + "\n" + m_epilogue;
}

std::string ArgParser::VersionLine() const {
    return m_tool + " " + KEZTRACE2_VERSION_STRING + " (KezTrace2, " + KEZTRACE2_BUILD_ABI + ")\n";
}

std::string ArgParser::ErrorLine(const std::string& message) const {
    return m_tool + ": " + message + " (try --help)\n";
}

std::vector<std::string> ArgParser::OptionNames() const {
    std::vector<std::string> names;
    for (const OptionDefinition& o : m_options) names.push_back(o.name);
    names.push_back(kHelpOption.name);
    names.push_back(kVersionOption.name);
    return names;
}

std::string Utf8(const std::wstring& s) {
    std::string out;
    kez::host::AppendUtf8(out, s.data(), s.size());
    return out;
}

std::wstring WideFromUtf8(const std::string& s) {
    std::wstring out;
    kez::host::AppendWide(out, s.data(), s.size());
    return out;
}

}  // namespace kez::tools
