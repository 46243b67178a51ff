#include "rotating_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/host_platform.h"

namespace kez::host {
namespace {

uint64_t SizeAtEnd(std::FILE* file) {
    // Append mode leaves the position unspecified until the first write.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

}  // namespace

std::unique_ptr<RotatingFile> RotatingFile::Open(const std::filesystem::path& path, const FileListenerOptions& options,
                                                 std::string& error) {
    std::FILE* file = OpenForAppend(path);
    if (file == nullptr) {
        const int code = errno;
        error = "cannot open log file '" + path.u8string() + "': " + std::strerror(code);
        return nullptr;
    }
    return std::unique_ptr<RotatingFile>(new RotatingFile(path, options, file, SizeAtEnd(file)));
}

RotatingFile::RotatingFile(std::filesystem::path path, const FileListenerOptions& options, std::FILE* file,
                           uint64_t size)
    : m_oPath(std::move(path)), m_oOptions(options), m_pFile(file), m_uSize(size) {}

RotatingFile::~RotatingFile() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
    }
}

std::filesystem::path RotatingFile::RotatedPath(const std::filesystem::path& path, unsigned int index) {
    std::filesystem::path rotated = path;
    rotated += "." + std::to_string(index);
    return rotated;
}

void RotatingFile::Write(const std::string& line) {
    if (m_oOptions.maxBytes != 0 && m_uSize != m_uSizeAfterRotation &&
        m_uSize + line.size() > m_uSizeAfterRotation + m_oOptions.maxBytes) {
        Rotate();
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

void RotatingFile::Write(const std::string& line, unsigned int level) {
    Write(line);
    if (m_oOptions.flushEveryLine) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (level <= m_oOptions.flushAtOrBelowLevel || now - m_oLastFlush >= m_oOptions.flushInterval) {
        Flush();
    }
}

void RotatingFile::Rotate() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    std::error_code error;
    if (m_oOptions.keptFiles == 0) {
        std::filesystem::remove(m_oPath, error);
    } else {
        // The live file is moved aside first: when it cannot be moved (another program holds
        // it open on Windows, say), the numbered files stay as they are.
        std::filesystem::path aside = m_oPath;
        aside += ".rotating";
        std::filesystem::rename(m_oPath, aside, error);
        if (!error) {
            // Oldest first, so that no rename meets an existing target (Windows refuses those).
            std::error_code ignored;
            std::filesystem::remove(RotatedPath(m_oPath, m_oOptions.keptFiles), ignored);
            for (unsigned int i = m_oOptions.keptFiles - 1; i >= 1; --i) {
                std::filesystem::rename(RotatedPath(m_oPath, i), RotatedPath(m_oPath, i + 1), ignored);
            }
            std::filesystem::rename(aside, RotatedPath(m_oPath, 1), ignored);
        }
    }
    m_pFile = OpenForAppend(m_oPath);
    // A file that could not be moved away still holds its lines; the next attempt waits for
    // another maxBytes of them instead of coming with the next line.
    m_uSize = m_pFile != nullptr ? SizeAtEnd(m_pFile) : 0;
    m_uSizeAfterRotation = m_uSize;
}

void RotatingFile::Flush() {
    if (m_pFile != nullptr) {
        std::fflush(m_pFile);
    }
    m_oLastFlush = std::chrono::steady_clock::now();
}

}  // namespace kez::host
