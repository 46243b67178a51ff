// Public: watches "KezTraceCfg.ini" and makes the library reread it when it changes, so that
// the trace level of a running program can be raised or lowered by editing the file.
#ifndef KEZTRACE2_HOST_CONFIG_WATCHER_H
#define KEZTRACE2_HOST_CONFIG_WATCHER_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace kez::host {

struct ConfigWatcherOptions {
    // The file to watch; empty means "KezTraceCfg.ini" beside the executable, the one the
    // library reads.
    std::filesystem::path file;
    // A save is taken as done once the file has been quiet (no change notification, same
    // content) for this long; the writes of one save then give one reload.
    std::chrono::milliseconds settle{150};
    // How often the file is read when the system gives no change notification, and as a
    // safety net when it does. Each read takes the whole file, of whatever size; anything
    // but a regular file counts as no file, as it does for the library.
    std::chrono::milliseconds pollInterval{1000};
    // Poll even where a change notification is available.
    bool forcePolling = false;
    // What a change does; empty means Log_AddListener(nullptr), the library's own reload.
    std::function<void()> reload;
};

// The library reads its configuration only when a listener is registered; this object
// registers "no listener" whenever the file's content changes, which rereads it and changes
// nothing else. Starting does not reload; saving the same content again does not either.
//
//   kez::host::ConfigWatcher watcher;           // watches beside the executable
//   ...                                         // edit KezTraceCfg.ini: tracelevel=4
//   watcher.Stop();                             // or let the destructor stop it
//
// The watch runs on a thread of its own; the reload runs there too.
class ConfigWatcher {
public:
    explicit ConfigWatcher(ConfigWatcherOptions options = {});
    // Stop()s.
    ~ConfigWatcher();

    ConfigWatcher(const ConfigWatcher&) = delete;
    ConfigWatcher& operator=(const ConfigWatcher&) = delete;

    // Returns once the thread has ended; no reload starts afterwards. Safe to call twice.
    void Stop();

    const std::filesystem::path& File() const;
    // True when the system's change notification is in use, false when polling.
    bool UsesNotification() const;
    uint64_t ReloadCount() const;
    // Waits until at least `count` reloads have been made; false at the timeout.
    bool WaitForReloads(uint64_t count, std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace kez::host

#endif
