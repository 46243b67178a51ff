#include "page_file.h"

#include <cerrno>
#include <cstring>

#include "host/utf8.h"

namespace kez::report {

// Windows: the name in the system's own wide form, so that any page name works; a folder
// there is the user's unless its access list says otherwise.
std::FILE* OpenPageFile(const std::string& utf8Path, std::string& error) {
    std::wstring wide;
    kez::host::AppendWide(wide, utf8Path.data(), utf8Path.size());
    std::FILE* f = ::_wfopen(wide.c_str(), L"wb");
    if (!f) error = std::strerror(errno);
    return f;
}

}  // namespace kez::report
