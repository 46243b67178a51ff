/*
 * Turns one row of values into a line of tab-separated text, with \N for NULL and backslash
 * escapes inside texts, and appends it to the caller's string. AppendTsvRow picks the form by each
 * value's kind and leaves numbers to AppendInt and AppendReal. It consults the column list only to
 * recognise timestamps, so the row must be in the order of TableColumns.
 */
#include <cmath>
#include <cstdio>

#include "db_loader.h"

namespace kez::report {

namespace {

// Integers without a temporary string: a load writes some 300 of them per call.
void AppendInt(int64_t v, std::string& out) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Unsigned negation also holds for the smallest int64_t, whose positive value does not fit the
    // signed type.
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) *--p = '-';
    out.append(p, std::size_t(end - p));
}

// Shares in tenths and durations in milliseconds, exactly; anything else as printf has it.
void AppendReal(double r, std::string& out) {
    const double thousandths = r * 1000;
    // Below 1e12 the product stays under 1e15, where a double still holds every whole number and
    // the cast fits. NaN and infinity fail the first comparison and go to printf.
    if (std::fabs(r) < 1e12 && thousandths == std::floor(thousandths)) {
        const int64_t t = int64_t(thousandths);
        AppendInt(t / 1000, out);
        int64_t frac = (t < 0 ? -t : t) % 1000;
        // 0.25 gives t = 250 and digits "250", cut to "25". A nonzero frac has a nonzero digit, so
        // the trimming loop stops in time.
        if (frac) {
            char digits[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
            std::size_t n = 3;
            while (digits[n - 1] == '0') --n;
            out += '.';
            out.append(digits, n);
        }
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    out += buf;
}

}  // namespace

void AppendTsvRow(const std::vector<Value>& row, bool wholeSeconds, std::string& out) {
    const std::vector<Column>& columns = TableColumns();
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k) out += '\t';
        const Value& v = row[k];
        switch (v.kind) {
        case Value::Null: out.append("\\N", 2); break;
        case Value::Int: AppendInt(v.i, out); break;
        case Value::Real: AppendReal(v.r, out); break;
        case Value::Text: {
            std::size_t n = v.t.size();
            // Nineteen characters are "YYYY-MM-DD HH:MM:SS"; the milliseconds are cut off, not
            // rounded.
            if (wholeSeconds && columns[k].type == ColumnType::Timestamp && n > 19) n = 19;
            for (std::size_t i = 0; i < n; ++i) {
                const char c = v.t[i];
                switch (c) {
                // Doubling the backslash also keeps a text that reads \N apart from NULL.
                case '\\': out.append("\\\\", 2); break;
                case '\t': out.append("\\t", 2); break;
                case '\n': out.append("\\n", 2); break;
                case '\r': out.append("\\r", 2); break;
                default: out += c;
                }
            }
            break;
        }
        }
    }
    out += '\n';
}

}  // namespace kez::report
