// The README's table of sample kinds against the code: one row per kind of _ReportSoloType;
// the rows of the kinds in the series table say that table's unit, classes and bucket list,
// the others what the kind's comment in report_solo_type.h says. A failure prints the row the
// README should have.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "report/class_series.h"

namespace {

std::string Slurp(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Kind {
    std::string name;
    std::string comment;
};

// Kind number -> name and comment, from the header.
std::map<int, Kind> KindsOfHeader() {
    std::map<int, Kind> kinds;
    const std::string text = Slurp("report_solo_type.h");
    const std::regex row(R"(\n    (RST_\w+) = (\d+),\s*// ([^\n]*))");
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
        kinds[std::stoi((*it)[2])] = {(*it)[1], (*it)[3]};
    return kinds;
}

// Kind number -> the README's row, from the section "Writing a call report".
std::map<int, std::string> RowsOfReadme() {
    std::map<int, std::string> rows;
    const std::string text = Slurp("README.md");
    const size_t section = text.find("\n## Writing a call report");
    EXPECT_NE(section, std::string::npos) << "no section \"Writing a call report\"";
    if (section == std::string::npos) return rows;
    const std::string body = text.substr(section, text.find("\n## ", section + 1) - section);
    const std::regex row(R"(\n(\| `RST_\w+` \| (\d+) \|[^\n]*))");
    for (std::sregex_iterator it(body.begin(), body.end(), row), end; it != end; ++it) {
        const int kind = std::stoi((*it)[2]);
        EXPECT_EQ(rows.count(kind), 0u) << "kind " << kind << " has two rows";
        rows[kind] = (*it)[1];
    }
    return rows;
}

std::string UnitText(const SeriesUnit& unit) {
    const std::string symbol = unit.symbol;
    if (symbol.empty()) return "a count or level";
    if (symbol == "%") return "percent";
    if (symbol == "fps" && unit.perUnit == 10) return "tenths of a frame per second";
    return unit.perUnit == 1 ? symbol : "1/" + std::to_string(unit.perUnit) + " " + symbol;
}

std::string Joined(const char* const* names, KEZULONG count) {
    std::string s;
    for (KEZULONG i = 0; i < count; ++i) s += (i ? ", " : "") + std::string(names[i]);
    return s;
}

// The row the series table gives for a kind, or empty for a kind it does not hold.
std::string SeriesRow(int kind, const std::string& name) {
    const ClassSeries* series = nullptr;
    const HistogramSeries* histogram = nullptr;
    for (const ClassSeries* c : kClassSeries)
        if (c->kind == kind) series = c;
    for (const HistogramSeries* h : kHistogramSeries)
        if (h->kind == kind) histogram = h;
    if (!series && !histogram) return "";
    const SeriesUnit unit = series ? series->unit : histogram->list->unit;
    std::string row = "| `" + name + "` | " + std::to_string(kind) + " | " + UnitText(unit) + " | ";
    if (series) {
        row += Joined(series->classNames, series->classCount) + " (`" + series->wordNames[0] + "`";
        if (series->wordCount == 2) row += std::string(", `") + series->wordNames[1] + "`";
        row += ")";
    }
    if (series && histogram) row += "; ";
    if (histogram)
        row += std::string("histogram of ") + std::to_string(histogram->list->count) + " buckets, " +
               histogram->list->bucketNames[0] + " to " + histogram->list->bucketNames[histogram->list->count - 1] +
               " (`" + histogram->wordsName + "`)";
    return row + " |";
}

TEST(CallReportGuide, EveryKindHasTheRowTheCodeGives) {
    const std::map<int, Kind> kinds = KindsOfHeader();
    ASSERT_EQ(kinds.size(), size_t(RST_Reserved64) + 1) << "every kind of the header has a comment";
    const std::map<int, std::string> rows = RowsOfReadme();
    for (const auto& [kind, k] : kinds) {
        SCOPED_TRACE(k.name);
        std::string want = SeriesRow(kind, k.name);
        if (want.empty()) want = "| `" + k.name + "` | " + std::to_string(kind) + " | " + k.comment + " | |";
        const auto row = rows.find(kind);
        if (row == rows.end()) {
            ADD_FAILURE() << "the README has no row for " << k.name << "; it should read\n" << want;
            continue;
        }
        EXPECT_EQ(row->second, want);
    }
    EXPECT_EQ(rows.size(), kinds.size()) << "the README has rows for kinds the header does not have";
}

}  // namespace
