#include "file_listener.h"

#include "config_note.h"
#include "line_format.h"
#include "rotating_file.h"

namespace kez::host {

FileListener::OpenResult FileListener::Open(const std::filesystem::path& path, const FileListenerOptions& options) {
    OpenResult result;
    if (std::unique_ptr<RotatingFile> file = RotatingFile::Open(path, options, result.error)) {
        result.listener.reset(new FileListener(std::move(file)));
        if (options.configNote) WriteConfigNote(*result.listener);
    }
    return result;
}

FileListener::FileListener(std::unique_ptr<RotatingFile> file) : m_pFile(std::move(file)) {}

FileListener::~FileListener() = default;

const std::filesystem::path& FileListener::Path() const { return m_pFile->Path(); }

std::filesystem::path FileListener::RotatedPath(const std::filesystem::path& path, unsigned int index) {
    return RotatingFile::RotatedPath(path, index);
}

void FileListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    const std::string& line = m_pFile->Options().clock ? FormatLineAt(m_pFile->Options().clock(), uLevel, pszLine)
                                                       : FormatLineNow(uLevel, pszLine);
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_pFile->Write(line, uLevel);
}

void FileListener::Flush() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_pFile->Flush();
}

uint64_t FileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_pFile->DroppedLines();
}

}  // namespace kez::host
