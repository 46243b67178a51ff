/*
 * Prints decoded records as plain text, one block per record: a heading with its byte range, the
 * verdict line, the fields by group, then the notes if it has any. WriteTable judges each record
 * itself, while WriteTableRecord takes a ready verdict, so records can also be written one at a
 * time. The verdict serves twice, for the headline and for the mark on each flagged field.
 */
#include "table_writer.h"

#include <string>

#include "value_text.h"

namespace kez::report {

namespace {

constexpr std::size_t kNameWidth = 30;

// A text as wide as the column or wider still gets one space, so the name never runs into the
// value.
std::string Padded(const std::string& s, std::size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// A value over a verdict threshold is marked with "!" in front of its name.
void WriteField(std::ostream& out, const DecodedField& f, const Verdict& verdict) {
    out << (verdict.Flags(*f.info) ? "! " : "  ") << Padded(f.info->name, kNameWidth);
    switch (f.info->kind) {
    case Kind::ShareWord:
        out << HexText(f.raw[0]) << "  " << f.info->title << ":";
        for (const ClassShare& s : f.shares) out << "  " << s.name << " " << s.percent << "%";
        out << "\n";
        return;
    case Kind::HistogramWords:
        out << f.info->title << ", share of samples per bucket\n";
        for (std::size_t w = 0; w < f.raw.size(); ++w) {
            out << "  " << std::string(kNameWidth + 2, ' ') << HexText(f.raw[w]);
            // Each word carries four buckets, so word 1 covers buckets 4 to 7; the second bound
            // stops a last word that is only partly used.
            for (std::size_t b = w * 4; b < w * 4 + 4 && b < f.buckets.size(); ++b)
                out << "  " << f.buckets[b].range << ": " << TenthsText(f.buckets[b].tenths) << "%";
            out << "\n";
        }
        return;
    default: out << ScalarText(f) << "\n"; return;
    }
}

}  // namespace

void WriteTableRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict, uint64_t total, bool first) {
    if (!first) out << "\n";
    out << "Record " << rec.index + 1;
    if (total) out << " of " << total;
    // The last byte is inclusive, hence the minus one.
    out << ", bytes " << rec.offset << "-" << rec.offset + kRecordSize - 1 << "\n";
    out << "Verdict: " << verdict.Headline() << "\n";
    for (Group g : {Group::Common, Group::Audio, Group::Video}) {
        out << "\n" << GroupTitle(g) << "\n";
        for (const DecodedField& f : rec.fields)
            if (f.info->group == g) WriteField(out, f, verdict);
    }
    if (!rec.notes.empty()) {
        out << "\nNotes\n";
        for (const std::string& n : rec.notes) out << "  - " << n << "\n";
    }
}

void WriteTable(std::ostream& out, const std::vector<DecodedRecord>& records) {
    for (const DecodedRecord& rec : records)
        WriteTableRecord(out, rec, Judge(rec), records.size(), &rec == &records[0]);
}

}  // namespace kez::report
