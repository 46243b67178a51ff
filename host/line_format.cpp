#include "line_format.h"

#include <cwchar>

#include "platform/host_platform.h"
#include "utf8.h"

namespace kez::host {
namespace {

constexpr const char* kColourReset = "\x1b[0m";
constexpr size_t kLevelWidth = 7;  // "WARNING"

void AppendDigits(std::string& out, uint64_t value, int width) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = width - n; pad > 0; --pad) {
        out.push_back('0');
    }
    while (n > 0) {
        out.push_back(digits[--n]);
    }
}

// Days since 1970-01-01 to a proleptic Gregorian date (the era-based method, exact for all
// int64 day counts we can meet).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

const char* LevelName(unsigned int level) {
    static const char* const kNames[] = {"ERROR", "WARNING", "INFO", "DETAIL", "DEBUG", "VERBOSE"};
    return level < sizeof(kNames) / sizeof(kNames[0]) ? kNames[level] : nullptr;
}

void AppendIsoTimestamp(std::string& out, std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    int64_t days = ms / 86400000;
    int64_t msOfDay = ms % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    AppendDigits(out, static_cast<uint64_t>(year < 0 ? 0 : year), 4);
    out.push_back('-');
    AppendDigits(out, month, 2);
    out.push_back('-');
    AppendDigits(out, day, 2);
    out.push_back('T');
    AppendDigits(out, static_cast<uint64_t>(msOfDay / 3600000), 2);
    out.push_back(':');
    AppendDigits(out, static_cast<uint64_t>(msOfDay / 60000 % 60), 2);
    out.push_back(':');
    AppendDigits(out, static_cast<uint64_t>(msOfDay / 1000 % 60), 2);
    out.push_back('.');
    AppendDigits(out, static_cast<uint64_t>(msOfDay % 1000), 3);
    out.push_back('Z');
}

void AppendLogLine(std::string& out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const wchar_t* text, const char* levelColour) {
    const size_t headerStart = out.size();
    AppendIsoTimestamp(out, when);
    out.push_back(' ');
    if (levelColour != nullptr) {
        out.append(levelColour);
    }
    const size_t levelStart = out.size();
    if (const char* name = LevelName(level)) {
        out.append(name);
    } else {
        out.push_back('L');
        AppendDigits(out, level, 1);
    }
    const size_t levelLength = out.size() - levelStart;
    if (levelColour != nullptr) {
        out.append(kColourReset);
    }
    for (size_t n = levelLength; n < kLevelWidth; ++n) {
        out.push_back(' ');
    }
    out.push_back(' ');
    AppendDigits(out, threadId, 1);
    out.push_back(' ');
    const size_t headerLength = out.size() - headerStart;
    bool first = true;
    ForEachTextLine(text, std::wcslen(text), [&](size_t start, size_t length) {
        if (!first) {
            // Room first, so that the header copied from the string itself cannot move under
            // the copy.
            out.reserve(out.size() + headerLength);
            out.append(out, headerStart, headerLength);
        }
        first = false;
        AppendUtf8(out, text + start, length);
        out.push_back('\n');
    });
}

const std::string& FormatLineNow(unsigned int level, const wchar_t* text, const char* levelColour) {
    return FormatLineAt(std::chrono::system_clock::now(), level, text, levelColour);
}

const std::string& FormatLineAt(std::chrono::system_clock::time_point when, unsigned int level, const wchar_t* text,
                                const char* levelColour) {
    thread_local std::string buffer;
    buffer.clear();
    AppendLogLine(buffer, when, level, ThisThreadId(), text, levelColour);
    return buffer;
}

uint64_t ThisThreadId() {
    thread_local const uint64_t id = CurrentThreadId();
    return id;
}

}  // namespace kez::host
