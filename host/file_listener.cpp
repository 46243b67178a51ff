#include "file_listener.h"

#include "config_note.h"
#include "line_format.h"
#include "listener_guard.h"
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

FileListener::FileListener(std::unique_ptr<RotatingFile> file)
    : m_pFile(std::move(file)),
      m_eControls(m_pFile->Options().rawControlChars ? ControlChars::Raw : ControlChars::Escape) {
    file_flusher::Attach();
}

FileListener::~FileListener() { file_flusher::Detach(this); }

const std::filesystem::path& FileListener::Path() const { return m_pFile->Path(); }

std::filesystem::path FileListener::RotatedPath(const std::filesystem::path& path, unsigned int index) {
    return RotatingFile::RotatedPath(path, index);
}

void FileListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    if (pszLine == nullptr) {
        return;
    }
    bool written = false;
    const bool ended = RunCaught([&] {
        // One clock reading for the time stamp and for the file's own flush and rotation.
        const std::chrono::system_clock::time_point now = m_pFile->Now();
        written = WriteLine(uLevel, FormatLineAt(now, uLevel, pszLine, nullptr, m_eControls), now);
    });
    if (!ended || !written) {
        LostToFailure();
    }
}

bool FileListener::TakesBuiltLines(ControlChars& controls) const {
    controls = m_eControls;
    return !m_pFile->Options().clock;
}

void FileListener::OnBuiltLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) {
    if (!WriteLine(level, line, when)) {
        LostToFailure();
    }
}

bool FileListener::WriteLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) {
    return RunCaught([&] {
        std::lock_guard<std::mutex> lock(m_oMutex);
        if (m_uUntoldFailures.load(std::memory_order_relaxed) != 0) {
            m_pFile->NoteLost(m_uUntoldFailures.exchange(0), "out of memory");
        }
        m_pFile->Write(line, level, when);
        if (!m_bFlushAsked && m_pFile->HasBuffered()) {
            file_flusher::Schedule(this, std::chrono::steady_clock::now() + m_pFile->Options().flushInterval);
            m_bFlushAsked = true;
        }
    });
}

void FileListener::LostToFailure() { m_uUntoldFailures.fetch_add(1, std::memory_order_relaxed); }

void FileListener::FlushDue() {
    RunCaught([&] {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_bFlushAsked = false;
        m_pFile->Flush();
    });
}

void FileListener::Flush() {
    RunCaught([&] {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_pFile->Flush();
    });
}

uint64_t FileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_pFile->DroppedLines() + m_uUntoldFailures.load(std::memory_order_relaxed);
}

}  // namespace kez::host
