#include "owned_append_file.h"

#include <cerrno>

namespace kez::host {

// The kit's append file: opened for appending only, so that every write lands at the end as
// one piece; the folder's access rules decide who else may write it.
AppendHandle OpenOwnedAppendFile(const std::filesystem::path& path, int& error, std::string&) {
    return OpenAppendFile(path, error);
}

bool AppendOnce(AppendHandle file, const char* data, std::size_t size, int& error) {
    return WriteAppendFile(file, data, size, error) == size;
}

}  // namespace kez::host
