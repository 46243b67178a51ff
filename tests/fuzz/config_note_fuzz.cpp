// The host kit's reading of the threshold against the library's own, on any file text: the
// configuration note must state the threshold the library will use.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "host/config_note.h"
#include "platform/standins/profile_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const uint32_t library = kez::ProfileReadInt(pData, nSize, L"Log", L"tracelevel", 0);
    const uint32_t kit = kez::host::ThresholdOfText(std::string(reinterpret_cast<const char*>(pData), nSize));
    if (library != kit) abort();
    return 0;
}
