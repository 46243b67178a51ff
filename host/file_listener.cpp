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
    : m_file(std::move(file)),
      m_controls(m_file->Options().rawControlChars ? ControlChars::Raw : ControlChars::Escape) {
    file_flusher::Attach();
}

FileListener::~FileListener() { file_flusher::Detach(this); }

const std::filesystem::path& FileListener::Path() const { return m_file->Path(); }

std::filesystem::path FileListener::RotatedPath(const std::filesystem::path& path, unsigned int index) {
    return RotatingFile::RotatedPath(path, index);
}

void FileListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    bool written = false;
    const bool ended = RunCaught([&] {
        // One clock reading for the time stamp and for the file's own flush and rotation.
        const std::chrono::system_clock::time_point now = m_file->Now();
        written = WriteLine(level, FormatLineAt(now, level, line, nullptr, m_controls), now);
    });
    if (!ended || !written) {
        LostToFailure();
    }
}

bool FileListener::TakesBuiltLines(ControlChars& controls) const {
    controls = m_controls;
    return !m_file->Options().clock;
}

void FileListener::OnBuiltLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) {
    if (!WriteLine(level, line, when)) {
        LostToFailure();
    }
}

bool FileListener::WriteLine(unsigned int level, std::string_view line, std::chrono::system_clock::time_point when) {
    return RunCaught([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_untoldFailures.load(std::memory_order_relaxed) != 0) {
            m_file->NoteLost(m_untoldFailures.exchange(0), "out of memory");
        }
        m_file->Write(line, level, when);
        if (!m_flushAsked && m_file->HasBuffered()) {
            file_flusher::Schedule(this, std::chrono::steady_clock::now() + m_file->Options().flushInterval);
            m_flushAsked = true;
        }
    });
}

void FileListener::LostToFailure() { m_untoldFailures.fetch_add(1, std::memory_order_relaxed); }

void FileListener::FlushDue() {
    RunCaught([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flushAsked = false;
        m_file->Flush();
    });
}

void FileListener::Flush() {
    RunCaught([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_file->Flush();
    });
}

uint64_t FileListener::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file->DroppedLines() + m_untoldFailures.load(std::memory_order_relaxed);
}

}  // namespace kez::host
