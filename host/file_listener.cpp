#include "file_listener.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "host_platform.h"
#include "line_format.h"

namespace kez::host {

FileListener::OpenResult FileListener::Open(const std::filesystem::path& path,
                                            const FileListenerOptions& options) {
    OpenResult result;
    std::FILE* file = OpenForAppend(path);
    if (file == nullptr) {
        const int error = errno;
        result.error = "cannot open log file '" + path.u8string() + "': " + std::strerror(error);
        return result;
    }
    // Append mode leaves the position unspecified until the first write.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    result.listener.reset(new FileListener(path, options, file, size > 0 ? static_cast<uint64_t>(size) : 0));
    return result;
}

FileListener::FileListener(std::filesystem::path path, const FileListenerOptions& options, std::FILE* file,
                           uint64_t size)
    : m_oPath(std::move(path)), m_oOptions(options), m_pFile(file), m_uSize(size) {}

FileListener::~FileListener() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
    }
}

std::filesystem::path FileListener::RotatedPath(const std::filesystem::path& path, unsigned int index) {
    std::filesystem::path rotated = path;
    rotated += "." + std::to_string(index);
    return rotated;
}

void FileListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    std::string& line = ThreadLineBuffer();
    line.clear();
    AppendLogLine(line, std::chrono::system_clock::now(), uLevel, ThisThreadId(), pszLine);
    std::lock_guard<std::mutex> lock(m_oMutex);
    WriteLocked(line);
}

void FileListener::WriteLocked(const std::string& line) {
    if (m_oOptions.maxBytes != 0 && m_uSize != 0 && m_uSize + line.size() > m_oOptions.maxBytes) {
        RotateLocked();
    }
    if (m_pFile == nullptr) {
        ++m_uDropped;
        return;
    }
    const size_t written = std::fwrite(line.data(), 1, line.size(), m_pFile);
    m_uSize += written;
    if (written != line.size()) {
        ++m_uDropped;
    }
    if (m_oOptions.flushEveryLine) {
        std::fflush(m_pFile);
    }
}

void FileListener::RotateLocked() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    std::error_code ignored;
    if (m_oOptions.keptFiles == 0) {
        std::filesystem::remove(m_oPath, ignored);
    } else {
        // Oldest first, so that no rename meets an existing target (Windows refuses those).
        std::filesystem::remove(RotatedPath(m_oPath, m_oOptions.keptFiles), ignored);
        for (unsigned int i = m_oOptions.keptFiles - 1; i >= 1; --i) {
            std::filesystem::rename(RotatedPath(m_oPath, i), RotatedPath(m_oPath, i + 1), ignored);
        }
        std::filesystem::rename(m_oPath, RotatedPath(m_oPath, 1), ignored);
    }
    m_pFile = OpenForAppend(m_oPath);
    m_uSize = 0;
    if (m_pFile != nullptr) {
        // A file the rename could not move away still holds its lines.
        std::fseek(m_pFile, 0, SEEK_END);
        const long size = std::ftell(m_pFile);
        m_uSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
}

void FileListener::Flush() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    if (m_pFile != nullptr) {
        std::fflush(m_pFile);
    }
}

uint64_t FileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uDropped;
}

}  // namespace kez::host
