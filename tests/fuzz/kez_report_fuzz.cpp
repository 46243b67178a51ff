// kez-report's decoder on any bytes: the input as it comes must give the size error or whole
// records, and the same bytes laid into whole records must decode into a table, a page and
// JSON lines that parse.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "csv_writer.h"
#include "fleet_groups.h"
#include "fleet_page.h"
#include "fleet_summary.h"
#include "html_writer.h"
#include "json_writer.h"
#include "record_decoder.h"
#include "table_writer.h"

namespace {

// A strict JSON syntax check of one value.
class JsonChecker {
public:
    // Keeps only a reference, so the string must outlive the checker.
    explicit JsonChecker(const std::string& s) : s_(s) {}
    bool Whole() {
        Space();
        if (!Value(0)) return false;
        Space();
        // Trailing text after the value fails here, which is what rejects two values on one line.
        return i_ == s_.size();
    }

private:
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Moves on only when the character matches, so a failed call can be followed by a try for
    // another one.
    bool Eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool Word(const char* w) {
        std::size_t n = std::string(w).size();
        // Near the end of the text compare sees fewer than n characters and reports a difference,
        // so no separate bounds check is needed.
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    bool Digits() {
        std::size_t start = i_;
        while (i_ < s_.size() && Digit(s_[i_])) ++i_;
        return i_ > start;
    }
    bool Number() {
        Eat('-');
        // A leading zero ends the integer part: "01" stops after the "0", and the leftover "1"
        // fails in the caller.
        if (Eat('0')) {
        } else if (!Digits()) {
            return false;
        }
        if (Eat('.') && !Digits()) return false;
        if (Eat('e') || Eat('E')) {
            if (!Eat('+')) Eat('-');
            if (!Digits()) return false;
        }
        return true;
    }
    bool String() {
        if (!Eat('"')) return false;
        while (i_ < s_.size()) {
            // Unsigned, so that bytes from 0x80 up are not taken for control characters by the
            // test below.
            unsigned char c = (unsigned char)s_[i_++];
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            if (e == 'u') {
                // The position advances with k, so exactly four hex digits are consumed after the
                // "u".
                for (int k = 0; k < 4; ++k, ++i_)
                    if (i_ >= s_.size() || !std::isxdigit((unsigned char)s_[i_])) return false;
            } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                return false;
            }
        }
        return false;
    }
    bool Value(int depth) {
        // The depth limit bounds the recursion: the outermost value has depth 0, and one at depth
        // 65 is refused.
        if (depth > 64 || i_ >= s_.size()) return false;
        char c = s_[i_];
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++i_;
            Space();
            if (Eat(close)) return true;
            // A comma always demands another element: in "[1,]" the "]" reaches Number, which
            // finds no digit and fails.
            do {
                Space();
                if (c == '{') {
                    if (!String()) return false;
                    Space();
                    if (!Eat(':')) return false;
                    Space();
                }
                if (!Value(depth + 1)) return false;
                Space();
            } while (Eat(','));
            return Eat(close);
        }
        if (c == '"') return String();
        if (c == 't') return Word("true");
        if (c == 'f') return Word("false");
        if (c == 'n') return Word("null");
        return Number();
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

// Aborts because libFuzzer reports an input when the process crashes; unlike assert, this stays
// active under NDEBUG.
void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kez::report;
    std::string error;
    bool whole = CheckInputSize(size, error);
    Check(whole == (size > 0 && size % kRecordSize == 0));
    Check(whole ? error.empty()
                : error.find(std::to_string(size) + (size == 1 ? " byte," : " bytes,")) != std::string::npos ||
                      size == 0);

    // The same bytes in whole records, the last one filled up with zeros.
    std::size_t count = size / kRecordSize + (size % kRecordSize || size == 0 ? 1 : 0);
    std::vector<unsigned char> bytes(count * kRecordSize, 0);
    std::copy(data, data + size, bytes.begin());
    std::vector<DecodedRecord> records = DecodeRecords(bytes.data(), bytes.size());
    Check(records.size() == count);

    std::ostringstream table, json, page;
    WriteTable(table, records);
    WriteJson(json, records);
    WriteHtml(page, records, "fuzz input");
    Check(!table.str().empty());
    Check(page.str().find("<script") == std::string::npos);

    std::istringstream lines(json.str());
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
        Check(JsonChecker(line).Whole());
        ++n;
    }
    Check(n == count);

    // The fleet view and the CSV over the same records: the summary's JSON parses, and every
    // CSV row has the header's number of columns. The records decoded with less detail, as a
    // long input reuses one, give the same lines; the compact JSON parses.
    FleetSummary fleet;
    std::ostringstream csv, summary, fleetPage;
    WriteCsvHeader(csv);
    DecodedRecord raw, checked;
    for (const DecodedRecord& rec : records) {
        Verdict verdict = Judge(rec);
        fleet.Add(rec, verdict);
        WriteCsvRecord(csv, rec, verdict);

        const unsigned char* at = bytes.data() + rec.offset;
        DecodeRecordInto(at, rec.index, rec.offset, raw, Detail::Raw);
        DecodeRecordInto(at, rec.index, rec.offset, checked, Detail::Checked);
        std::ostringstream full, fromRaw, fromChecked, compact;
        WriteCsvRecord(full, rec, verdict);
        WriteCsvRecord(fromRaw, raw, Judge(raw));
        Check(full.str() == fromRaw.str());
        full.str("");
        WriteJsonRecord(full, rec, verdict);
        WriteJsonRecord(fromChecked, checked, Judge(checked));
        Check(full.str() == fromChecked.str());
        WriteCompactJsonRecord(compact, checked, Judge(checked));
        std::string small = compact.str();
        Check(!small.empty() && small.back() == '\n');
        small.pop_back();
        Check(JsonChecker(small).Whole());
    }
    fleet.WriteJson(summary);
    // No call is grouped here, so the page names no record page and writes no file beside it.
    const FleetGroups noGroups({}, false, {});
    std::string pageError;
    Check(WriteFleetPage(fleetPage, "fuzz.html", "fuzz input", fleet, noGroups, pageError));
    std::string doc = summary.str();
    Check(JsonChecker(doc).Whole());
    std::istringstream rows(csv.str());
    std::size_t columns = 0, rowCount = 0;
    while (std::getline(rows, line)) {
        std::size_t c = std::count(line.begin(), line.end(), ',');
        if (rowCount++ == 0) columns = c;
        Check(c == columns);
    }
    Check(rowCount == count + 1);
    return 0;
}
