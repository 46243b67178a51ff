#include "config_watcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/directory_watch.h"
#include "platform/executable_directory.h"
#include "../trace/trace_log.h"

namespace kez::host {
namespace {

constexpr const char* kConfigFileName = "KezTraceCfg.ini";

// What the library would read: nothing for a missing file (or anything that is not a
// regular file, which the library takes for one), else the bytes, whatever their size.
// Unreadable (locked by the writer for a moment, say) is none of these and says nothing yet.
struct FileState {
    bool readable = false;
    bool exists = false;
    std::string content;
    bool operator==(const FileState& other) const { return exists == other.exists && content == other.content; }
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

FileState ReadState(const std::filesystem::path& file) {
    FileState state;
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        state.readable = true;
        return state;
    }
    if (error) {
        return state;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        // A FIFO would hold the watch until someone wrote to it.
        state.readable = true;
        return state;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return state;
    }
    state.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return state;
    }
    state.readable = true;
    state.exists = true;
    return state;
}

// The fallback: a wait that only times out or is woken.
class PollingWatch final : public DirectoryWatch {
public:
    Event Wait(std::chrono::milliseconds timeout) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wakeSignal.wait_for(lock, timeout, [&] { return m_woken; }) ? Event::Woken : Event::Timeout;
    }
    void Wake() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_woken = true;
        }
        m_wakeSignal.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wakeSignal;
    bool m_woken = false;
};

}  // namespace

struct ConfigWatcher::State {
    ConfigWatcherOptions options;
    std::unique_ptr<DirectoryWatch> native;  // null when the system gave none
    PollingWatch fallback;                   // also taken over when `native` fails
    std::atomic<bool> notification{false};

    mutable std::mutex mutex;
    mutable std::condition_variable reloaded;
    uint64_t reloads = 0;  // guarded

    std::once_flag stopOnce;
    std::thread thread;

    void Run(FileState current);
    void Reload();
};

ConfigWatcher::ConfigWatcher(ConfigWatcherOptions options) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.options = std::move(options);
    if (s.options.file.empty()) {
        s.options.file = ExecutableDirectory() / kConfigFileName;
    }
    if (!s.options.reload) {
        s.options.reload = [] { Log_AddListener(nullptr); };
    }
    if (!s.options.forcePolling) {
        std::filesystem::path directory = s.options.file.parent_path();
        if (directory.empty()) {
            directory = ".";
        }
        s.native = DirectoryWatch::Create(directory, s.options.file.filename());
    }
    s.notification = s.native != nullptr;
    // Read here, before the constructor returns, so that an edit made right afterwards
    // already counts as a change.
    s.thread = std::thread(&State::Run, &s, ReadState(s.options.file));
}

ConfigWatcher::~ConfigWatcher() { Stop(); }

void ConfigWatcher::Stop() {
    State& s = *m_state;
    if (s.native) {
        s.native->Wake();
    }
    s.fallback.Wake();
    std::call_once(s.stopOnce, [&s] { s.thread.join(); });
}

const std::filesystem::path& ConfigWatcher::File() const { return m_state->options.file; }

bool ConfigWatcher::UsesNotification() const { return m_state->notification; }

uint64_t ConfigWatcher::ReloadCount() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reloads;
}

bool ConfigWatcher::WaitForReloads(uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->reloaded.wait_for(lock, timeout, [&] { return m_state->reloads >= count; });
}

void ConfigWatcher::State::Reload() {
    options.reload();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++reloads;
    }
    reloaded.notify_all();
}

// A save is often several writes (truncate, write, close; or write elsewhere and rename),
// and a file read between them is half-written. So a change is acted on only once the file
// has been quiet for the settle time and reads the same twice in a row across it.
//
// The loop keeps its own time: a wait may end early (notifications for other entries of the
// directory, a log file written beside the configuration, say) without moving the next read.
// Each change puts the read off by the settle time, but never past one poll interval after
// the last read, so a directory that is never quiet still has the file read that often.
void ConfigWatcher::State::Run(FileState current) {
    using Clock = std::chrono::steady_clock;
    DirectoryWatch* watch = native ? native.get() : &fallback;
    std::optional<FileState> candidate;                            // new content, waiting to prove settled
    Clock::time_point next = Clock::now() + options.pollInterval;  // the next read
    Clock::time_point latest = next;                               // no change puts it off further
    const auto putOff = [&](Clock::time_point now) { next = std::min(now + options.settle, latest); };
    for (;;) {
        const Clock::time_point before = Clock::now();
        const auto left =
            next > before ? std::chrono::ceil<std::chrono::milliseconds>(next - before) : std::chrono::milliseconds(0);
        switch (watch->Wait(left)) {
        case DirectoryWatch::Event::Woken: return;
        case DirectoryWatch::Event::Failed:
            watch = &fallback;
            notification = false;
            putOff(Clock::now());
            continue;
        case DirectoryWatch::Event::Changed:
            putOff(Clock::now());  // wait for quiet
            continue;
        case DirectoryWatch::Event::Timeout:
            if (Clock::now() < next) continue;  // woken early
            break;
        }
        const FileState now = ReadState(options.file);
        bool settling = true;
        if (!now.readable) {
            // try again shortly
        } else if (now == current) {
            candidate.reset();  // changed back, or nothing changed
            settling = false;
        } else if (candidate && now == *candidate) {
            current = now;
            candidate.reset();
            settling = false;
            Reload();
        } else {
            candidate = now;
        }
        const Clock::time_point read = Clock::now();
        latest = read + options.pollInterval;
        next = settling ? read + options.settle : latest;
    }
}

}  // namespace kez::host
