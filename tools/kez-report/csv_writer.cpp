/*
 * Writes decoded records as CSV, a header line and then one line per record. ColumnNames and
 * AppendValues switch over the same field kinds, one emitting names and the other values, and both
 * leave out filler and unused fields. The two must change together, or values end up under the
 * wrong column.
 */
#include "csv_writer.h"

#include <string>

#include "text_buffer.h"

namespace kez::report {

namespace {

// The first index is 1 for BitRateLanes and 0 for FrameRateLanes, taken from a comparison in
// ColumnNames.
const char* const kPartNames[2][3] = {{"bits31_30", "bits29_28", "bits27_0"}, {"high", "mid", "cpu_percent"}};

// The column names of a field, in the order WriteCsvRecord writes its values.
template <typename Emit>
void ColumnNames(const FieldInfo& info, Emit emit) {
    const std::string n = info.name;
    switch (info.kind) {
    case Kind::Filler:
    case Kind::Unused: return;
    case Kind::ShareWord:
        for (unsigned k = 0; k < 4; ++k) emit(n + "_class" + std::to_string(k + 1));
        return;
    case Kind::HistogramWords:
        for (KEZULONG b = 0; b < info.histogram->list->count; ++b) emit(n + "_bucket" + std::to_string(b + 1));
        return;
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: {
        emit(n);
        std::size_t count = 0;
        const KezErrorBitName* names = ErrorBitNames(info.kind, count);
        for (std::size_t i = 0; i < count; ++i) emit(n + "_" + names[i].pszName);
        emit(n + "_other");
        return;
    }
    case Kind::FrameRateLanes:
    case Kind::BitRateLanes:
        emit(n);
        for (unsigned i = 0; i < 3; ++i) emit(n + "_" + kPartNames[info.kind == Kind::BitRateLanes][i]);
        return;
    case Kind::Number:
    case Kind::Hex: emit(n); return;
    }
}

// The values of a field from its words alone.
void AppendValues(TextBuffer& out, const DecodedField& f) {
    const FieldInfo& info = *f.info;
    // Read before the kind is known, so every field needs at least one word in raw, even one that
    // is then skipped.
    uint32_t v = f.raw[0];
    switch (info.kind) {
    case Kind::Filler:
    case Kind::Unused: return;
    case Kind::ShareWord:
        for (unsigned k = 0; k < 4; ++k) {
            out.Append(',');
            out.AppendUnsigned(ShareOf(v, k));
        }
        return;
    case Kind::HistogramWords: {
        KEZULONG count = info.histogram->list->count;
        // Four buckets share a word: for b = 5 the value is part 1 of word 1.
        for (KEZULONG b = 0; b < count && b / 4 < f.raw.size(); ++b) {
            out.Append(',');
            // Turns a share of 255 into tenths of a percent, rounded to the nearest: 128 gives
            // 128127 / 255 = 502, which is 50.2 percent, and 255 gives 1000.
            out.AppendTenths((ShareOf(f.raw[b / 4], unsigned(b % 4)) * 1000 + 127) / 255);
        }
        return;
    }
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: {
        out.Append(',');
        out.AppendUnsigned(v);
        std::size_t count = 0;
        const KezErrorBitName* names = ErrorBitNames(info.kind, count);
        for (std::size_t i = 0; i < count; ++i) out.Append((v & names[i].ulMask) ? ",1" : ",0", 2);
        out.Append(',');
        // Fills the _other column with what UnnamedBits makes of the word.
        out.AppendUnsigned(UnnamedBits(info.kind, v));
        return;
    }
    case Kind::FrameRateLanes:
    case Kind::BitRateLanes:
        out.Append(',');
        out.AppendUnsigned(v);
        for (unsigned k = 0; k < 3; ++k) {
            out.Append(',');
            out.AppendUnsigned(PartOf(info.kind, v, k));
        }
        return;
    case Kind::Number:
    case Kind::Hex:
        out.Append(',');
        out.AppendUnsigned(v);
        return;
    }
}

}  // namespace

void WriteCsvHeader(std::ostream& out) {
    std::string header = "record,verdict";
    for (const FieldInfo& info : RecordFields())
        ColumnNames(info, [&header](const std::string& name) {
            header += ',';
            header += name;
        });
    out << header << "\r\n";
}

void WriteCsvRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict) {
    // Each thread reuses its own buffer from row to row, so it must be cleared first.
    thread_local TextBuffer line;
    line.Clear();
    // The index counts from zero, the record column from 1.
    line.AppendUnsigned(rec.index + 1);
    // The status names hold no quote.
    line.Append(",\"", 2);
    line.Append(verdict.StatusName());
    line.Append('"');
    for (const DecodedField& f : rec.fields) AppendValues(line, f);
    line.Append("\r\n", 2);
    line.WriteTo(out);
}

}  // namespace kez::report
