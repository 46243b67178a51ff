/*
 * Writes decoded records as CSV, with the header and the rows produced by one column walker.
 * Columns decides from the field's kind which columns exist and passes each name and value to a
 * callback; the header keeps the names, a row keeps the values. This holds together only if a
 * record's fields come in the order of RecordFields().
 */
#include "csv_writer.h"

#include <string>

namespace kezreport {

namespace {

// Every column of a field, in order; the header and the rows walk the same list.
template <typename Emit>
void Columns(const FieldInfo& info, const DecodedField* f, Emit emit) {
    // A null `f` means the header is being written: names are still built, values are empty. The
    // number of columns must depend on `info` alone, or rows would shift against the header.
    const std::string n = info.name;
    switch (info.kind) {
    case Kind::Filler:
    case Kind::Unused: return;
    case Kind::ShareWord:
        for (unsigned k = 0; k < 4; ++k)
            emit(n + "_class" + std::to_string(k + 1), f ? std::to_string(f->shares[k].percent) : "");
        return;
    case Kind::HistogramWords:
        for (KEZULONG b = 0; b < info.histogram->list->count; ++b)
            emit(n + "_bucket" + std::to_string(b + 1), f ? TenthsText(f->buckets[b].tenths) : "");
        return;
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: {
        emit(n, f ? std::to_string(f->raw[0]) : "");
        const KezErrorBitName* names =
            info.kind == Kind::AudioErrorBits ? kKezAudioErrorBitNames : kKezVideoErrorBitNames;
        // Choosing between the arrays leaves only a pointer, so the lengths are given by hand and
        // must follow the tables.
        std::size_t count = info.kind == Kind::AudioErrorBits ? 6 : 8;
        for (std::size_t i = 0; i < count; ++i) emit(n + "_" + names[i].pszName, f ? (f->bits[i].set ? "1" : "0") : "");
        emit(n + "_other", f ? std::to_string(f->otherBits) : "");
        return;
    }
    case Kind::FrameRateLanes:
    case Kind::BitRateLanes: {
        emit(n, f ? std::to_string(f->raw[0]) : "");
        const char* parts[2][3] = {{"bits31_30", "bits29_28", "bits27_0"}, {"high", "mid", "cpu_percent"}};
        // The comparison serves as row index: false picks the frame rate names, true the bit rate
        // names.
        for (unsigned i = 0; i < 3; ++i)
            emit(n + "_" + parts[info.kind == Kind::BitRateLanes][i], f ? std::to_string(f->parts[i].value) : "");
        return;
    }
    case Kind::Number:
    case Kind::Hex: emit(n, f ? std::to_string(f->raw[0]) : ""); return;
    }
}

// Doubles inner quotes as CSV requires: a"b becomes "a""b".
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

void WriteCsvHeader(std::ostream& out) {
    out << "record,verdict";
    for (const FieldInfo& info : RecordFields())
        Columns(info, nullptr, [&out](const std::string& name, const std::string&) { out << "," << name; });
    out << "\r\n";
}

void WriteCsvRecord(std::ostream& out, const DecodedRecord& rec, const Verdict& verdict) {
    // The index counts from zero, the record column from one.
    out << rec.index + 1 << "," << Quoted(verdict.StatusName());
    for (const DecodedField& f : rec.fields)
        Columns(*f.info, &f, [&out](const std::string&, const std::string& value) { out << "," << value; });
    out << "\r\n";
}

}  // namespace kezreport
