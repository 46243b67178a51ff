// Internal to the host kit: change notification for one directory, one implementation per
// system. Used by the configuration watcher of the host kit; not part of the library.
#ifndef KEZTRACE2_HOST_PLATFORM_DIRECTORY_WATCH_H
#define KEZTRACE2_HOST_PLATFORM_DIRECTORY_WATCH_H

#include <chrono>
#include <filesystem>
#include <memory>

namespace kez::host {

class DirectoryWatch {
public:
    enum class Event {
        Changed,  // the file may have changed (some systems report any entry of the directory)
        Timeout,  // the time is up, or the wait ended early with nothing for the file
                  // (the caller keeps its own time)
        Woken,    // Wake() was called; every later Wait returns this too
        Failed,   // the notification is gone (the directory removed, say); poll instead
    };

    // Watches `directory` for changes to its entry `fileName` (created, written, renamed
    // over, removed). Null when the system cannot watch it.
    static std::unique_ptr<DirectoryWatch> Create(const std::filesystem::path& directory,
                                                  const std::filesystem::path& fileName);

    virtual ~DirectoryWatch() = default;

    virtual Event Wait(std::chrono::milliseconds timeout) = 0;

    // From any thread.
    virtual void Wake() = 0;
};

}  // namespace kez::host

#endif
