// The peer of kez-report --csv: the plainest decoder one would write, an fread per record and
// a printf per value, over the same columns (the decoder's field table, read once).
#include <cstdint>
#include <cstdio>

#include "record_fields.h"
#include "report/report_codes.h"

namespace {

// Builds the value lowest byte first by walking down from the last byte: bytes 34 12 with size 2
// give 0x1234.
uint32_t Word(const unsigned char* p, std::size_t size) {
    uint32_t v = 0;
    for (std::size_t i = size; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

void PrintRecord(const unsigned char* rec, unsigned long index) {
    using namespace kez::report;
    std::printf("%lu", index);
    for (const FieldInfo& f : RecordFields()) {
        uint32_t v = Word(rec + f.offset, f.elementSize);
        switch (f.kind) {
        case Kind::Filler:
        case Kind::Unused: break;
        case Kind::ShareWord:
            // Highest byte first, so 0x0A141E28 prints 10,20,30,40.
            for (unsigned k = 0; k < 4; ++k) std::printf(",%u", (v >> (24 - 8 * k)) & 0xFFu);
            break;
        case Kind::HistogramWords:
            for (std::size_t b = 0; b < f.histogram->list->count; ++b) {
                // Four buckets share a word, the first in its top byte: bucket 5 is in the word at
                // offset 4, shifted down by 16.
                unsigned share = (Word(rec + f.offset + b / 4 * 4, 4) >> (24 - 8 * (b % 4))) & 0xFFu;
                // Adding 127, half of 255, rounds to the nearest tenth of a percent: share 128
                // gives 502, printed as 50.2.
                unsigned tenths = (share * 1000 + 127) / 255;  // rounded as kez-report does
                std::printf(",%u.%u", tenths / 10, tenths % 10);
            }
            break;
        case Kind::AudioErrorBits:
        case Kind::VideoErrorBits: {
            const KezErrorBitName* names =
                f.kind == Kind::AudioErrorBits ? kKezAudioErrorBitNames : kKezVideoErrorBitNames;
            std::size_t count = f.kind == Kind::AudioErrorBits ? 6 : 8;
            uint32_t named = 0;
            std::printf(",%u", v);
            for (std::size_t i = 0; i < count; ++i) {
                std::printf(",%d", (v & names[i].ulMask) != 0);
                named |= names[i].ulMask;
            }
            // The bits that no name covers get a column of their own, so an unknown flag still
            // shows.
            std::printf(",%u", v & ~named);
            break;
        }
        // The whole word, then its lanes: 0x5000001E prints 1342177310,1,1,30.
        case Kind::FrameRateLanes: std::printf(",%u,%u,%u,%u", v, v >> 30, (v >> 28) & 3u, v & 0x0FFFFFFFu); break;
        case Kind::BitRateLanes: std::printf(",%u,%u,%u,%u", v, v >> 16, (v >> 8) & 0xFFu, v & 0xFFu); break;
        case Kind::Number:
        case Kind::Hex: std::printf(",%u", v); break;
        }
    }
    std::printf("\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::FILE* in = argc > 1 ? std::fopen(argv[1], "rb") : stdin;
    if (!in) return 2;
    unsigned char rec[kez::report::kRecordSize];
    // Raised before each print, so records count from 1; an incomplete record at the end prints
    // nothing.
    unsigned long n = 0;
    while (std::fread(rec, sizeof rec, 1, in) == 1) PrintRecord(rec, ++n);
    // Flushing here lets a failed write of the buffered rest reach the exit code.
    return std::fflush(stdout) == 0 ? 0 : 3;
}
