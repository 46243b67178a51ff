/*
 * Writes each record as one JSON object on a line of its own, in a full form and a compact one.
 * The text that is the same for every record is prepared once in a Plan, and the writers put the
 * record's numbers between those pieces. Plan entries are found by a field's position in
 * RecordFields(), so each DecodedField must point at an element of that list. WriteHead opens the
 * object and WriteNotes closes it, so they must come first and last. Each thread reuses its own
 * buffers from record to record.
 */
#include "json_writer.h"

#include <cstdio>
#include <cstring>

#include "outside_text.h"
#include "text_buffer.h"

namespace kez::report {

// Returns the text with its quotes. AppendQuoted below is plainer: it does not check for UTF-8 and
// copies DEL and C1 controls as they are.
std::string JsonString(const std::string& s) {
    // Outside text (a call's id, its tags) may not be UTF-8: JSON must be.
    const std::string text = WellFormedText(s);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // In UTF-8 the characters U+0080 to U+009F are C2 followed by 80 to 9F, while C2 A0 and up
        // are printable. Looking one byte ahead relies on the text being well formed, where a C2
        // always has a second byte.
        const bool c1 = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F || c1) {
            // Controls as escapes, C1 and DEL too: JSON Lines on a terminal must not drive it.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c1 ? static_cast<unsigned char>(text[++i]) : c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

namespace {

// The characters a JSON string cannot hold as they are.
struct EscapeTable {
    // One entry per byte value, so it must be indexed with an unsigned char: a plain char may be
    // negative.
    bool escaped[256] = {};
    EscapeTable() {
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped[int('"')] = escaped[int('\\')] = true;
    }
};
// Filled by a constructor during static initialisation. A global object in another source file
// that writes JSON from its own constructor could find the table still all false.
const EscapeTable kEscape;

// s as a quoted JSON string: runs of plain characters copied at once.
void AppendQuoted(TextBuffer& out, const char* s, std::size_t n) {
    // The length is passed in, so a zero byte inside the text is escaped rather than ending it.
    // For a"b the loop copies a, writes the escaped quote, then copies b as a second run.
    out.Append('"');
    const char* end = s + n;
    while (s < end) {
        const char* run = s;
        while (s < end && !kEscape.escaped[static_cast<unsigned char>(*s)]) ++s;
        out.Append(run, std::size_t(s - run));
        // The last run may reach the end, and then there is no byte left to escape.
        if (s == end) break;
        unsigned char c = static_cast<unsigned char>(*s++);
        if (c >= 0x20) {
            out.Append('\\');
            out.Append(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out.Append(buf, 6);
        }
    }
    out.Append('"');
}

void AppendQuoted(TextBuffer& out, const std::string& s) { AppendQuoted(out, s.data(), s.size()); }

std::string Quoted(const char* s) {
    TextBuffer b;
    AppendQuoted(b, s, std::strlen(s));
    return std::string(b.Data(), b.Size());
}

// Turns a share on the scale 0 to 255 into tenths of a percent. Adding 127, half the divisor,
// rounds to the nearest: 85 gives 85127 / 255 = 333, which is 33.3%, and 255 gives exactly 1000.
unsigned TenthsOf(unsigned share255) { return (share255 * 1000 + 127) / 255; }

// A field's constant text, made once: its name, title, offset, unit and the names of its
// classes, buckets, bits and lanes, each with the punctuation around it.
struct FieldPlan {
    std::string head;                // "name":{"title":"...","offset":N,"raw":
    std::string unit;                // ,"unit":"ms" or nothing
    std::string histogram;           // ],"bounds":"...","unit":"...","buckets":[
    std::vector<std::string> items;  // per class, bucket, bit or lane: the text before its value
    std::vector<std::string> names;  // error bits: the quoted names
    std::string compact;             // ,"name":
};

struct Plan {
    std::vector<FieldPlan> fields;  // in the order of RecordFields()
    // Indexed by the Group value itself, so the values of Common, Audio and Video must stay within
    // 0 to 2.
    std::string groups[3];          // ,"common":{ ...
    std::string buckets[256];       // per share at scale 255: 85,"percent":33.3}
    std::string shares[256];        // per share in percent: 25}
};

// Built on the first call and kept until the program ends. Initialisation of a local static is
// thread-safe, so threads may make the first call at once, and afterwards the plan is only read.
const Plan& ThePlan() {
    static const Plan plan = [] {
        Plan p;
        for (const FieldInfo& info : RecordFields()) {
            FieldPlan f;
            f.head = Quoted(info.name) + ":{";
            // An empty title or unit leaves out its member altogether.
            if (*info.title) f.head += "\"title\":" + Quoted(info.title) + ",";
            f.head += "\"offset\":" + std::to_string(info.offset) + ",\"raw\":";
            if (*info.unit) f.unit = ",\"unit\":" + Quoted(info.unit);
            f.compact = "," + Quoted(info.name) + ":";
            switch (info.kind) {
            case Kind::HistogramWords: {
                const BoundList& list = *info.histogram->list;
                f.head += "[";
                // Histograms carry their unit here, since WriteField returns before it would add
                // the plan's unit.
                f.histogram = "],\"bounds\":" + Quoted(list.name) + ",\"unit\":" + Quoted(SeriesUnitText(info)) +
                              ",\"buckets\":[";
                for (KEZULONG b = 0; b < list.count; ++b) {
                    // Bounds are the highest value of their bucket, so the next one starts one
                    // above. With bounds 20 and 40, the buckets are 0 to 20 and 21 to 40.
                    uint32_t low = b == 0 ? 0 : list.bounds[b - 1] + 1;
                    // The comma belongs to each item after the first, so WriteField can join items
                    // and values without separators of its own.
                    f.items.push_back(std::string(b ? "," : "") + "{\"range\":" + Quoted(list.bucketNames[b]) +
                                      ",\"low\":" + std::to_string(low) +
                                      ",\"high\":" + std::to_string(list.bounds[b]) + ",\"share255\":");
                }
                break;
            }
            case Kind::ShareWord:
                for (unsigned k = 0; k < 4; ++k)
                    f.items.push_back(std::string(k ? "," : "") + "{\"class\":" + Quoted(ClassName(info, k)) +
                                      ",\"percent\":");
                break;
            case Kind::AudioErrorBits:
            case Kind::VideoErrorBits: {
                std::size_t count = 0;
                const KezErrorBitName* names = ErrorBitNames(info.kind, count);
                for (std::size_t i = 0; i < count; ++i) {
                    f.names.push_back(Quoted(names[i].pszName));
                    f.items.push_back((i ? "," : "") + f.names.back() + ":");
                }
                break;
            }
            case Kind::FrameRateLanes:
            case Kind::BitRateLanes: {
                // The row is chosen by the comparison below: 0 for frame-rate lanes, 1 for
                // bit-rate lanes. The columns must keep the order of PartOf's part numbers.
                const char* const parts[2][3] = {{"bits31_30", "bits29_28", "bits27_0"},
                                                 {"high", "mid", "cpu_percent"}};
                for (unsigned k = 0; k < 3; ++k)
                    f.items.push_back(std::string(k ? "," : "") + Quoted(parts[info.kind == Kind::BitRateLanes][k]) +
                                      ":");
                break;
            }
            default: break;
            }
            // Every field gets an entry, even one whose kind adds no items, because the position
            // in this list is the lookup key.
            p.fields.push_back(f);
        }
        for (Group g : {Group::Common, Group::Audio, Group::Video})
            p.groups[int(g)] = "," + Quoted(GroupName(g)) + ":{";
        // A share is one byte, so all 256 texts are made ahead and writing a share becomes a copy.
        // Both texts also close the object that the matching item opened.
        for (unsigned v = 0; v < 256; ++v) {
            unsigned tenths = TenthsOf(v);
            p.buckets[v] = std::to_string(v) + ",\"percent\":" + TenthsText(tenths) + "}";
            p.shares[v] = std::to_string(v) + "}";
        }
        return p;
    }();
    return plan;
}

// The index comes from pointer arithmetic, so info must refer to the element inside
// RecordFields(); a copy of it would give a meaningless index.
const FieldPlan& PlanOf(const FieldInfo& info) { return ThePlan().fields[std::size_t(&info - RecordFields().data())]; }

// Writes one member: the prepared head, the raw value, then whatever the kind adds. The caller
// places the comma between fields.
void WriteField(TextBuffer& out, const DecodedField& f, const Plan& all) {
    const FieldInfo& info = *f.info;
    const FieldPlan& plan = all.fields[std::size_t(&info - RecordFields().data())];
    // Every kind needs at least one raw word.
    uint32_t v = f.raw[0];
    out.Append(plan.head);
    if (info.kind == Kind::HistogramWords) {
        for (std::size_t i = 0; i < f.raw.size(); ++i) {
            if (i) out.Append(',');
            out.AppendUnsigned(f.raw[i]);
        }
        // The number is the length of the literal without its terminator, here and in the calls
        // like it. Whoever changes such a text must change its count too.
        out.Append("],\"hex\":[", 9);
        for (std::size_t i = 0; i < f.raw.size(); ++i) {
            out.Append(i ? ",\"" : "\"", i ? 2 : 1);
            out.AppendHex8(f.raw[i]);
            out.Append('"');
        }
        out.Append(plan.histogram);
        // Four buckets are packed in each word: bucket 5 is share 1 of word 1. The second
        // condition ends the list early if the record holds fewer words than the plan has buckets.
        for (std::size_t b = 0; b < plan.items.size() && b / 4 < f.raw.size(); ++b) {
            out.Append(plan.items[b]);
            out.Append(all.buckets[ShareOf(f.raw[b / 4], unsigned(b % 4))]);
        }
        out.Append("]}", 2);
        return;
    }
    out.AppendUnsigned(v);
    if (info.kind != Kind::Number) {
        out.Append(",\"hex\":\"", 8);
        out.AppendHex8(v);
        out.Append('"');
    }
    out.Append(plan.unit);
    switch (info.kind) {
    case Kind::ShareWord:
        out.Append(",\"shares\":[", 11);
        for (unsigned k = 0; k < 4; ++k) {
            out.Append(plan.items[k]);
            out.Append(all.shares[ShareOf(v, k)]);
        }
        out.Append(']');
        break;
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: {
        std::size_t count = 0;
        const KezErrorBitName* names = ErrorBitNames(info.kind, count);
        out.Append(",\"bits\":{", 9);
        // The names appear twice: here all of them with true or false, then in "set" just those
        // whose bit is on.
        for (std::size_t i = 0; i < count; ++i) {
            out.Append(plan.items[i]);
            if (v & names[i].ulMask)
                out.Append("true", 4);
            else
                out.Append("false", 5);
        }
        out.Append("},\"set\":[", 9);
        bool first = true;
        for (std::size_t i = 0; i < count; ++i)
            if (v & names[i].ulMask) {
                if (!first) out.Append(',');
                out.Append(plan.names[i]);
                first = false;
            }
        out.Append("],\"other_bits\":", 15);
        out.AppendUnsigned(UnnamedBits(info.kind, v));
        break;
    }
    case Kind::FrameRateLanes:
    case Kind::BitRateLanes:
        // The dump prints the frame-rate word as a signed number.
        if (info.kind == Kind::FrameRateLanes) {
            out.Append(",\"signed\":", 10);
            // Narrowing to 32 bits first makes the top bit the sign: 0xFFFFFFFE is written as -2,
            // not 4294967294.
            out.AppendSigned(int64_t(int32_t(v)));
        }
        out.Append(",\"parts\":{", 10);
        for (unsigned k = 0; k < 3; ++k) {
            out.Append(plan.items[k]);
            out.AppendUnsigned(PartOf(info.kind, v, k));
        }
        out.Append('}');
        break;
    default: break;
    }
    out.Append('}');
}

// Ends the record's object and its line, so nothing may follow it. The array is written even when
// there are no notes.
void WriteNotes(TextBuffer& out, const DecodedRecord& rec) {
    out.Append(",\"notes\":[", 10);
    for (std::size_t i = 0; i < rec.notes.size(); ++i) {
        if (i) out.Append(',');
        AppendQuoted(out, rec.notes[i]);
    }
    out.Append("]}\n", 3);
}

void WriteHead(TextBuffer& out, const DecodedRecord& rec) {
    out.Append("{\"schema\":", 10);
    out.AppendUnsigned(kJsonSchema);
    out.Append(",\"record\":", 10);
    out.AppendUnsigned(rec.index + 1);
    out.Append(",\"offset\":", 10);
    out.AppendUnsigned(rec.offset);
}

}  // namespace

void WriteJsonRecord(std::ostream& stream, const DecodedRecord& rec, const Verdict& verdict) {
    // One record is built in memory and written at once: far faster than field by field.
    thread_local TextBuffer out;
    thread_local std::string text;
    out.Clear();
    WriteHead(out, rec);
    out.Append(",\"size\":", 8);
    out.AppendUnsigned(kRecordSize);
    out.Append(",\"verdict\":{\"status\":", 21);
    AppendQuoted(out, verdict.StatusName(), std::strlen(verdict.StatusName()));
    out.Append(",\"headline\":", 12);
    // Each finding's text is made once, for the headline and for its entry.
    thread_local std::vector<std::size_t> ends;
    // These buffers outlive the call. If ends kept its old entries, a record that is not Bad would
    // list findings under "over".
    text.clear();
    ends.clear();
    if (verdict.status == Verdict::Bad) {
        for (const Finding& finding : verdict.findings) {
            finding.AppendText(text);
            // Marks where this finding's text stops: texts of 10 and 8 characters give 10 and 18,
            // so the second is the slice from 10 to 18.
            ends.push_back(text.size());
        }
        thread_local std::string headline;
        headline.assign(verdict.StatusName()).append(": ");
        // The step sets from to the end of the slice just used before i moves on.
        for (std::size_t i = 0, from = 0; i < ends.size(); from = ends[i++])
            headline.append(i ? "; " : "").append(text, from, ends[i] - from);
        AppendQuoted(out, headline);
    } else {
        verdict.AppendHeadline(text);
        AppendQuoted(out, text);
    }
    out.Append(",\"over\":[", 9);
    // Empty unless the status is Bad, which leaves "over" an empty array.
    for (std::size_t i = 0, from = 0; i < ends.size(); from = ends[i++]) {
        const Finding& finding = verdict.findings[i];
        out.Append(i ? ",{\"field\":" : "{\"field\":");
        AppendQuoted(out, finding.field, std::strlen(finding.field));
        out.Append(",\"text\":", 8);
        AppendQuoted(out, text.data() + from, ends[i] - from);
        out.Append('}');
    }
    out.Append("]}", 2);
    const Plan& plan = ThePlan();
    for (Group g : {Group::Common, Group::Audio, Group::Video}) {
        out.Append(plan.groups[int(g)]);
        bool first = true;
        // Fields are filtered for each group in turn, so a group's members stay together in the
        // output whatever their order in the record.
        for (const DecodedField& f : rec.fields) {
            if (f.info->group != g) continue;
            if (!first) out.Append(',');
            first = false;
            WriteField(out, f, plan);
        }
        out.Append('}');
    }
    WriteNotes(out, rec);
    out.WriteTo(stream);
}

// Fields sit directly in the record's object, in the record's order, without groups, titles or
// hex. Shares and histograms become plain arrays, read by position.
void WriteCompactJsonRecord(std::ostream& stream, const DecodedRecord& rec, const Verdict& verdict) {
    thread_local TextBuffer out;
    out.Clear();
    WriteHead(out, rec);
    out.Append(",\"verdict\":", 11);
    AppendQuoted(out, verdict.StatusName(), std::strlen(verdict.StatusName()));
    for (const DecodedField& f : rec.fields) {
        const FieldInfo& info = *f.info;
        out.Append(PlanOf(info).compact);
        switch (info.kind) {
        case Kind::ShareWord:
            for (unsigned k = 0; k < 4; ++k) {
                out.Append(k ? ',' : '[');
                out.AppendUnsigned(ShareOf(f.raw[0], k));
            }
            out.Append(']');
            break;
        case Kind::HistogramWords: {
            KEZULONG count = info.histogram->list->count;
            out.Append('[');
            // The count matters when it is no multiple of four: the last word then has shares that
            // belong to no bucket.
            for (KEZULONG b = 0; b < count && b / 4 < f.raw.size(); ++b) {
                if (b) out.Append(',');
                out.AppendTenths(TenthsOf(ShareOf(f.raw[b / 4], unsigned(b % 4))));
            }
            out.Append(']');
            break;
        }
        // Error words and lane words go out whole, as one number, leaving the reader to split
        // them.
        default: out.AppendUnsigned(f.raw[0]); break;
        }
    }
    WriteNotes(out, rec);
    out.WriteTo(stream);
}

// There is no enclosing array and no comma between records, so an empty list writes nothing.
void WriteJson(std::ostream& out, const std::vector<DecodedRecord>& records) {
    for (const DecodedRecord& rec : records) WriteJsonRecord(out, rec, Judge(rec));
}

}  // namespace kez::report
