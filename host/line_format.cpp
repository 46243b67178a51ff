/*
 * Builds the text form of a log line: a header with time, level and thread id, then the message as
 * UTF-8. The header is made once per message in a stack array and copied in front of each part of
 * the text. The other AppendLogLine and the FormatLine functions end up in the LineBuffer version,
 * using buffers of their own per thread, so no lock is needed. WriteHeader also keeps the last
 * second's time stamp per thread, to save the calendar arithmetic.
 */
#include "line_format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/host_platform.h"

namespace kez::host {
namespace {

constexpr const char* kColourReset = "\x1b[0m";
constexpr size_t kLevelWidth = 7;  // "WARNING"

// `value` in decimal, at least `width` digits with zeros in front (width at most 20).
char* PutDigits(char* out, uint64_t value, int width) {
    char digits[20];
    int n = 0;
    // Digits come out lowest first, so they are gathered here and copied in reverse below: 7 with
    // width 3 gives "007". A do loop, because zero must still give one digit; 20 places hold the
    // largest uint64.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = width - n; pad > 0; --pad) {
        *out++ = '0';
    }
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

void AppendDigits(std::string& out, uint64_t value, int width) {
    char digits[20];
    out.append(digits, PutDigits(digits, value, width));
}

// Days since 1970-01-01 to a proleptic Gregorian date (the era-based method, exact for all
// int64 day counts we can meet).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Counts from 1 March of year 0, so that a leap day is the last day of its year and needs no
    // special case below.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for
    // negative days, which keeps doe within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is the month counted from March as 0. Day 0 gives era 4, yoe 369, doy 306 and mp 10, so
    // day 1 of month 1; the year 1969 goes up by one because January and February belong to the
    // next calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// The time stamp, level and thread id, with their spaces: at most this many bytes, given a
// colour sequence of at most kColourRoom.
constexpr size_t kColourRoom = 32;
// The 11 is "L" with the ten digits of the largest level, 4 the length of kColourReset, and 20 the
// digits of the largest thread id.
constexpr size_t kHeaderRoom = 24 + 1 + kColourRoom + 11 + 4 + kLevelWidth + 1 + 20 + 1;

// Stops at `most`, so a longer colour sequence is cut instead of running past the header array.
size_t ShortLength(const char* text, size_t most) {
    size_t n = 0;
    while (n < most && text[n] != '\0') {
        ++n;
    }
    return n;
}

char* WriteLevelAndThread(char* at, unsigned int level, uint64_t threadId, const char* levelColour);

size_t WriteHeader(char* out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const char* levelColour) {
    using namespace std::chrono;
    // The date and time up to the second change once a second: each thread keeps its last.
    thread_local int64_t cachedSecond = INT64_MIN;
    thread_local char cachedStamp[20];
    const int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Rounds down before 1970 too: -1 ms belongs to second -1, which leaves 999 as the
    // milliseconds. Plain division would give second 0 and a negative rest.
    const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    char* at = out;
    if (second != cachedSecond) {
        std::string stamp;
        AppendIsoTimestamp(stamp, when);
        // The cache holds the 20 characters up to and including the '.', and the other 4 are the
        // milliseconds and the 'Z'.
        if (stamp.size() != sizeof cachedStamp + 4) {
            // A year of more than four digits: not worth a cache.
            std::memcpy(at, stamp.data(), stamp.size());
            at += stamp.size();
            *at++ = ' ';
            return static_cast<size_t>(WriteLevelAndThread(at, level, threadId, levelColour) - out);
        }
        std::memcpy(cachedStamp, stamp.data(), sizeof cachedStamp);
        cachedSecond = second;
    }
    std::memcpy(at, cachedStamp, sizeof cachedStamp);
    at += sizeof cachedStamp;
    at = PutDigits(at, static_cast<uint64_t>(ms - second * 1000), 3);
    *at++ = 'Z';
    *at++ = ' ';
    return static_cast<size_t>(WriteLevelAndThread(at, level, threadId, levelColour) - out);
}

char* WriteLevelAndThread(char* at, unsigned int level, uint64_t threadId, const char* levelColour) {
    if (levelColour != nullptr) {
        const size_t n = ShortLength(levelColour, kColourRoom);
        std::memcpy(at, levelColour, n);
        at += n;
    }
    char* const levelStart = at;
    if (const char* name = LevelName(level)) {
        at = std::copy_n(name, std::strlen(name), at);
    } else {
        *at++ = 'L';
        at = PutDigits(at, level, 1);
    }
    // Measured without the colour bytes, so that coloured and plain lines pad to the same column.
    // A level text longer than kLevelWidth gets no padding, only the one space.
    const size_t levelLength = static_cast<size_t>(at - levelStart);
    if (levelColour != nullptr) {
        at = std::copy_n(kColourReset, 4, at);
    }
    for (size_t n = levelLength; n < kLevelWidth; ++n) {
        *at++ = ' ';
    }
    *at++ = ' ';
    at = PutDigits(at, threadId, 1);
    *at++ = ' ';
    return at;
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
    // Moves a time before 1970 into the day it belongs to: -1 ms becomes day -1 and 86399999 ms,
    // written as 1969-12-31T23:59:59.999Z.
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

char* LineBuffer::Reserve(size_t more) {
    if (m_capacity - m_size < more) {
        // Doubles until the request fits: with 200 bytes held and 400 more wanted, 256 and 512 are
        // too small and 1024 is taken. Only bytes counted by Grow are copied, and pointers from an
        // earlier Reserve end here.
        size_t capacity = m_capacity < 256 ? 256 : m_capacity;
        while (capacity - m_size < more) {
            capacity *= 2;
        }
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (m_size != 0) {
            std::memcpy(grown.get(), m_data.get(), m_size);
        }
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    return m_data.get() + m_size;
}

void AppendLogLine(LineBuffer& out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const wchar_t* text, size_t length, const char* levelColour, ControlChars controls) {
    char header[kHeaderRoom];
    const size_t headerLength = WriteHeader(header, when, level, threadId, levelColour);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ' ||
                          text[length - 1] == L'\t')) {
        --length;
    }
    // One line per part between line breaks, each the header, the part and a '\n'.
    for (size_t i = 0;;) {
        // Asks for the worst case of the whole remaining text, so the writes below need no checks.
        // It is asked again for each part, since the storage may move.
        char* at = out.Reserve(headerLength + (length - i) * kMaxUtf8BytesPerUnit + 1);
        std::memcpy(at, header, headerLength);
        size_t written = 0;
        // i advances by the units read, while `written` gives the bytes put out. If i is still
        // short of length, text[i] is the line break that ended the part.
        i += WriteUtf8(at + headerLength, text + i, length - i, controls, true, written);
        at[headerLength + written] = '\n';
        out.Grow(headerLength + written + 1);
        if (i >= length) {
            return;
        }
        // Takes "\r\n" as one break; as two it would put an empty line between the parts.
        i += text[i] == L'\r' && i + 1 < length && text[i + 1] == L'\n' ? 2 : 1;
    }
}

void AppendLogLine(std::string& out, std::chrono::system_clock::time_point when, unsigned int level, uint64_t threadId,
                   const wchar_t* text, const char* levelColour, ControlChars controls) {
    // Not the buffer of FormatLineAt, so a view returned there stays valid across a call to this
    // function.
    thread_local LineBuffer buffer;
    buffer.Clear();
    AppendLogLine(buffer, when, level, threadId, text, std::wcslen(text), levelColour, controls);
    out.append(buffer.View());
}

std::string_view FormatLineNow(unsigned int level, const wchar_t* text, const char* levelColour,
                               ControlChars controls) {
    return FormatLineAt(std::chrono::system_clock::now(), level, text, levelColour, controls);
}

std::string_view FormatLineAt(std::chrono::system_clock::time_point when, unsigned int level, const wchar_t* text,
                              const char* levelColour, ControlChars controls) {
    thread_local LineBuffer buffer;
    buffer.Clear();
    AppendLogLine(buffer, when, level, ThisThreadId(), text, std::wcslen(text), levelColour, controls);
    return buffer.View();
}

uint64_t ThisThreadId() {
    thread_local const uint64_t id = CurrentThreadId();
    return id;
}

}  // namespace kez::host
