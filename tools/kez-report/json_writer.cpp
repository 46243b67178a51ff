#include "json_writer.h"

#include <cstdio>

namespace kezreport {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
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

void WriteWords(std::ostream& out, const std::vector<uint32_t>& words, bool hex) {
    out << "[";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out << ",";
        if (hex)
            out << JsonString(HexText(words[i]));
        else
            out << words[i];
    }
    out << "]";
}

void WriteField(std::ostream& out, const DecodedField& f) {
    const FieldInfo& info = *f.info;
    out << JsonString(info.name) << ":{";
    if (*info.title) out << "\"title\":" << JsonString(info.title) << ",";
    out << "\"offset\":" << info.offset << ",\"raw\":";
    if (info.kind == Kind::HistogramWords) {
        WriteWords(out, f.raw, false);
        out << ",\"hex\":";
        WriteWords(out, f.raw, true);
        out << ",\"bounds\":" << JsonString(info.histogram->list->name)
            << ",\"unit\":" << JsonString(SeriesUnitText(info)) << ",\"buckets\":[";
        for (std::size_t i = 0; i < f.buckets.size(); ++i) {
            const Bucket& b = f.buckets[i];
            out << (i ? "," : "") << "{\"range\":" << JsonString(b.range) << ",\"low\":" << b.low
                << ",\"high\":" << b.high << ",\"share255\":" << b.share255 << ",\"percent\":" << TenthsText(b.tenths)
                << "}";
        }
        out << "]}";
        return;
    }
    out << f.raw[0];
    if (info.kind != Kind::Number) out << ",\"hex\":" << JsonString(HexText(f.raw[0]));
    if (*info.unit) out << ",\"unit\":" << JsonString(info.unit);
    switch (info.kind) {
    case Kind::ShareWord:
        out << ",\"shares\":[";
        for (std::size_t i = 0; i < f.shares.size(); ++i)
            out << (i ? "," : "") << "{\"class\":" << JsonString(f.shares[i].name)
                << ",\"percent\":" << f.shares[i].percent << "}";
        out << "]";
        break;
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: {
        out << ",\"bits\":{";
        for (std::size_t i = 0; i < f.bits.size(); ++i)
            out << (i ? "," : "") << JsonString(f.bits[i].name) << ":" << (f.bits[i].set ? "true" : "false");
        out << "},\"set\":[";
        bool first = true;
        for (const ErrorBit& b : f.bits)
            if (b.set) {
                out << (first ? "" : ",") << JsonString(b.name);
                first = false;
            }
        out << "],\"other_bits\":" << f.otherBits;
        break;
    }
    case Kind::FrameRateLanes:
    case Kind::BitRateLanes:
        // The dump prints the frame-rate word as a signed number.
        if (info.kind == Kind::FrameRateLanes) out << ",\"signed\":" << int64_t(int32_t(f.raw[0]));
        out << ",\"parts\":{";
        for (std::size_t i = 0; i < f.parts.size(); ++i)
            out << (i ? "," : "") << JsonString(f.parts[i].name) << ":" << f.parts[i].value;
        out << "}";
        break;
    default: break;
    }
    out << "}";
}

}  // namespace

void WriteJson(std::ostream& out, const std::vector<DecodedRecord>& records) {
    for (const DecodedRecord& rec : records) {
        out << "{\"record\":" << rec.index + 1 << ",\"offset\":" << rec.offset << ",\"size\":" << kRecordSize;
        for (Group g : {Group::Common, Group::Audio, Group::Video}) {
            out << "," << JsonString(GroupName(g)) << ":{";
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
        for (std::size_t i = 0; i < rec.notes.size(); ++i) out << (i ? "," : "") << JsonString(rec.notes[i]);
        out << "]}\n";
    }
}

}  // namespace kezreport
