/*
 * Writes decoded records as JSON, one object per line. WriteJsonRecord gathers a record in a
 * JsonBuf through WriteField and WriteWords, then hands it to the stream in one write. The small
 * types Q, Hex and Tenths choose how a value is printed; plain strings go into the buffer as raw
 * JSON, so text that needs quoting must be wrapped in Q. JsonString does the same quoting for
 * callers that write to a stream directly.
 */
#include "json_writer.h"

#include <charconv>
#include <type_traits>
#include <cstdio>

namespace kezreport {

std::string JsonString(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    // The bytes must be unsigned: as a signed char, a UTF-8 byte of 0x80 or more would be negative
    // and be taken for a control character below 0x20.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

namespace {

// A quoted, escaped JSON string.
struct Q {
    // Only the pointer is kept, so the text must outlive the expression.
    // Q(verdict.Headline().c_str()) works because the temporary string lives until the full
    // statement ends. The text stops at its first null byte.
    explicit Q(const char* s) : text(s) {}
    const char* text;
};
// A word as a quoted "0x0000002a".
struct Hex {
    // Explicit, so that a word is printed as a plain number unless the caller asks for hex.
    explicit Hex(uint32_t v) : value(v) {}
    uint32_t value;
};
// Tenths of a percent as a JSON number, "33.3".
struct Tenths {
    unsigned value;
};

struct JsonBuf {
    std::string text;
    // Adds the text raw, with no quotes or escapes: this overload is for JSON punctuation and
    // literals such as true.
    JsonBuf& operator<<(const char* s) {
        text += s;
        return *this;
    }
    JsonBuf& operator<<(const std::string& s) {
        text += s;
        return *this;
    }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    JsonBuf& operator<<(T v) {
        char buf[24];
        // 24 bytes hold any 64-bit number, which needs at most 20 characters with its sign.
        // to_chars writes no end mark, so the append goes by r.ptr.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, r.ptr);
        return *this;
    }
    // Copies stretches of ordinary characters whole and stops only where an escape is needed. For
    // a"b it appends a, then \", then b; the loop's ++p steps over the escaped character. The null
    // byte also ends a stretch, as it is below 0x20, and is tested before escaping.
    JsonBuf& operator<<(Q q) {
        text += '"';
        for (const char* p = q.text; *p; ++p) {
            const char* run = p;
            while (static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\') ++p;
            text.append(run, p);
            if (!*p) break;
            unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x20) {
                text += '\\';
                text += char(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                text += buf;
            }
        }
        text += '"';
        return *this;
    }
    JsonBuf& operator<<(Hex h) {
        static const char digits[] = "0123456789abcdef";
        char buf[12] = {'"', '0', 'x'};
        // Takes four bits at a time from the top, so leading zeros stay: 42 gives "0x0000002a".
        // With the quotes that is 12 characters, which fills buf without an end mark.
        for (int i = 0; i < 8; ++i) buf[3 + i] = digits[(h.value >> (28 - 4 * i)) & 0xF];
        buf[11] = '"';
        text.append(buf, 12);
        return *this;
    }
    // 333 gives 33.3 and 5 gives 0.5.
    JsonBuf& operator<<(Tenths t) { return *this << uint64_t(t.value / 10) << "." << uint64_t(t.value % 10); }
};

void WriteWords(JsonBuf& out, const std::vector<uint32_t>& words, bool hex) {
    out << "[";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out << ",";
        if (hex)
            out << Hex(words[i]);
        else
            out << words[i];
    }
    out << "]";
}

// Histograms hold several words, so "raw" and "hex" are arrays and the method returns early; for
// the other kinds "raw" is the single number raw[0]. An empty title or unit is left out, so
// readers must not count on those keys.
void WriteField(JsonBuf& out, const DecodedField& f) {
    const FieldInfo& info = *f.info;
    out << Q(info.name) << ":{";
    if (*info.title) out << "\"title\":" << Q(info.title) << ",";
    out << "\"offset\":" << info.offset << ",\"raw\":";
    // info.histogram is followed for this kind only.
    if (info.kind == Kind::HistogramWords) {
        WriteWords(out, f.raw, false);
        out << ",\"hex\":";
        WriteWords(out, f.raw, true);
        out << ",\"bounds\":" << Q(info.histogram->list->name) << ",\"unit\":" << Q(SeriesUnitText(info))
            << ",\"buckets\":[";
        for (std::size_t i = 0; i < f.buckets.size(); ++i) {
            const Bucket& b = f.buckets[i];
            out << (i ? "," : "") << "{\"range\":" << Q(b.range) << ",\"low\":" << b.low << ",\"high\":" << b.high
                << ",\"share255\":" << b.share255 << ",\"percent\":" << Tenths{b.tenths} << "}";
        }
        out << "]}";
        return;
    }
    out << f.raw[0];
    if (info.kind != Kind::Number) out << ",\"hex\":" << Hex(f.raw[0]);
    if (*info.unit) out << ",\"unit\":" << Q(info.unit);
    switch (info.kind) {
    case Kind::ShareWord:
        out << ",\"shares\":[";
        for (std::size_t i = 0; i < f.shares.size(); ++i)
            out << (i ? "," : "") << "{\"class\":" << Q(f.shares[i].name) << ",\"percent\":" << f.shares[i].percent
                << "}";
        out << "]";
        break;
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: {
        // The same bits are given twice: "bits" has each named bit with true or false, "set" just
        // the names of those that are on.
        out << ",\"bits\":{";
        for (std::size_t i = 0; i < f.bits.size(); ++i)
            out << (i ? "," : "") << Q(f.bits[i].name) << ":" << (f.bits[i].set ? "true" : "false");
        out << "},\"set\":[";
        // The index cannot decide the comma here, because bits that are off are skipped.
        bool first = true;
        for (const ErrorBit& b : f.bits)
            if (b.set) {
                out << (first ? "" : ",") << Q(b.name);
                first = false;
            }
        out << "],\"other_bits\":" << f.otherBits;
        break;
    }
    case Kind::FrameRateLanes:
    // A raw word of 0xFFFFFFFF gives -1 here, while "raw" keeps 4294967295.
    case Kind::BitRateLanes:
        // The dump prints the frame-rate word as a signed number.
        if (info.kind == Kind::FrameRateLanes) out << ",\"signed\":" << int64_t(int32_t(f.raw[0]));
        out << ",\"parts\":{";
        for (std::size_t i = 0; i < f.parts.size(); ++i)
            out << (i ? "," : "") << Q(f.parts[i].name) << ":" << f.parts[i].value;
        out << "}";
        break;
    default: break;
    }
    out << "}";
}

}  // namespace

void WriteJsonRecord(std::ostream& stream, const DecodedRecord& rec, const Verdict& verdict) {
    // One record is built in memory and written at once: far faster than field by field.
    thread_local JsonBuf out;
    out.text.clear();
    out << "{\"schema\":" << kJsonSchema << ",\"record\":" << rec.index + 1 << ",\"offset\":" << rec.offset
        << ",\"size\":" << kRecordSize << ",\"verdict\":{\"status\":" << Q(verdict.StatusName())
        << ",\"headline\":" << Q(verdict.Headline().c_str()) << ",\"over\":[";
    for (std::size_t i = 0; i < verdict.findings.size(); ++i)
        out << (i ? "," : "") << "{\"field\":" << Q(verdict.findings[i].field)
            << ",\"text\":" << Q(verdict.findings[i].text.c_str()) << "}";
    out << "]}";
    // A group without fields still gives an empty object, so the three keys are present in each
    // record.
    for (Group g : {Group::Common, Group::Audio, Group::Video}) {
        out << "," << Q(GroupName(g)) << ":{";
        bool first = true;
        for (const DecodedField& f : rec.fields) {
            if (f.info->group != g) continue;
            if (!first) out << ",";
            first = false;
            WriteField(out, f);
        }
        out << "}";
    }
    out << ",\"notes\":[";
    for (std::size_t i = 0; i < rec.notes.size(); ++i) out << (i ? "," : "") << Q(rec.notes[i].c_str());
    // The only raw line break in the record, since those inside strings are escaped; readers can
    // split the output by line.
    out << "]}\n";
    stream.write(out.text.data(), std::streamsize(out.text.size()));
}

// No enclosing array and no commas between records; an empty vector writes nothing.
void WriteJson(std::ostream& out, const std::vector<DecodedRecord>& records) {
    for (const DecodedRecord& rec : records) WriteJsonRecord(out, rec, Judge(rec));
}

}  // namespace kezreport
