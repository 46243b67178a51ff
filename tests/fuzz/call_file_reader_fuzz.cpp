// kez-report's reader of call report files on any bytes, read as a pipe is: every call it
// gives back re-encodes to a frame that decodes to the same call, and the bytes it skipped
// and the frames it kept add up to the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/call_frame.h"
#include "record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks a range, so that skipping and the range's end are fuzzed too.
    kez::report::RecordRange range;
    range.first = 1 + (data[0] & 3);
    range.last = (data[0] & 4) ? range.first + ((data[0] >> 3) & 3) : 0;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (!f) return 0;
    kez::report::RecordReader reader(f, "input");
    std::string error;
    if (reader.Check(range, error)) {
        unsigned char record[kez::report::kRecordSize];
        uint64_t frameBytes = 0;
        while (reader.Next(record)) {
            const kez::host::CallInfo* call = reader.Call();
            if (!call) continue;
            std::string frame;
            if (!kez::host::EncodeCallFrame(record, *call, frame, error)) std::abort();
            frameBytes += frame.size();
            unsigned char again[kez::report::kRecordSize];
            kez::host::CallInfo back;
            std::size_t n = 0;
            auto s = kez::host::DecodeCallFrame(reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), n,
                                                again, back);
            if (s != kez::host::FrameStatus::Whole || n != frame.size() || back.callId != call->callId ||
                back.tags != call->tags || std::memcmp(again, record, sizeof record) != 0)
                std::abort();
        }
        if (reader.Framed() && !reader.Failed() && range.first == 1 && range.last == 0 &&
            frameBytes + reader.DamagedBytes() != size - 1)
            std::abort();
    }
    std::fclose(f);
    return 0;
}
