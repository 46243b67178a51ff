/*
 * Words a decoded field for people, choosing the form by the field's kind. Codes, error bits and
 * lane words start with the raw word in hexadecimal; the other kinds fall through to a decimal
 * number, to which the field's unit is added. Only the first raw word is read, so a field must
 * have at least one.
 */
#include "value_text.h"

namespace kez::report {

std::string ErrorBitsText(const DecodedField& f) {
    std::string s;
    for (const ErrorBit& b : f.bits)
        if (b.set) s += (s.empty() ? "" : " ") + std::string(b.name);
    // Looks at named bits only, so a word with nothing but unnamed bits reads "none; other bits
    // ...".
    if (s.empty()) s = "none";
    if (f.otherBits) s += "; other bits " + HexText(f.otherBits);
    return s;
}

std::string ScalarText(const DecodedField& f) {
    const FieldInfo& info = *f.info;
    uint32_t v = f.raw[0];
    std::string unit = info.unit;
    switch (info.kind) {
    case Kind::Hex: return HexText(v);
    case Kind::AudioErrorBits:
    case Kind::VideoErrorBits: return HexText(v) + "  " + ErrorBitsText(f);
    case Kind::FrameRateLanes:
        // Relies on the decoder's order of parts: the two short lanes first, the 28-bit one last.
        return HexText(v) + "  bits 31-30: " + std::to_string(f.parts[0].value) +
               ", bits 29-28: " + std::to_string(f.parts[1].value) + ", bits 27-0: " + HexText(f.parts[2].value, false);
    case Kind::BitRateLanes:
        return HexText(v) + "  high " + std::to_string(f.parts[0].value) + ", mid " + std::to_string(f.parts[1].value) +
               ", CPU " + std::to_string(f.parts[2].value) + "%";
    default: break;
    }
    std::string n = std::to_string(v);
    if (unit.empty()) return n;
    if (unit == "%") return n + "%";
    // The dump's scaled units: the count of 100 MHz or 10 Kbps steps.
    if (unit == "x100MHz") return n + " (" + std::to_string(uint64_t(v) * 100) + " MHz)";
    // Widened first, since 4294967295 times 10 does not fit 32 bits.
    if (unit == "x10Kbps") return n + " (" + std::to_string(uint64_t(v) * 10) + " Kbps)";
    return n + " " + unit;
}

}  // namespace kez::report
