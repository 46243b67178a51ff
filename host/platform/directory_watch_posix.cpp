// inotify on the directory, not on the file: editors often save by writing a new file and
// renaming it over the old one, which a watch on the old file would not see.
#include "directory_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace kez::host {
namespace {

// Owns both descriptors. Wait polls them together, so a Wake from another thread ends a running
// poll.
class InotifyWatch final : public DirectoryWatch {
public:
    InotifyWatch(int inotifyFd, int wakeFd, std::string fileName)
        : m_inotify(inotifyFd), m_wake(wakeFd), m_fileName(std::move(fileName)) {}

    ~InotifyWatch() override {
        ::close(m_inotify);
        ::close(m_wake);
    }

    Event Wait(std::chrono::milliseconds timeout) override {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
        // poll takes an int and reads a negative value as "no limit", so long waits are cut to
        // 0x7FFFFFFF ms (about 24.8 days) and end early as Timeout, while negative ones become 0.
        const int ms = timeout.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeout.count());
        const int ready = ::poll(fds, 2, ms < 0 ? 0 : ms);
        if (ready < 0) {
            return errno == EINTR ? Event::Timeout : Event::Failed;
        }
        // Looked at before the inotify descriptor, so a wake wins over changes that are pending
        // too.
        if ((fds[0].revents & POLLIN) != 0) {
            return Event::Woken;  // the counter is left set, so the next Wait says so too
        }
        if (ready == 0) {
            return Event::Timeout;
        }
        return ReadEvents();
    }

    void Wake() override {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
    }

private:
    // Reads until the descriptor is empty, so a burst of events gives one result and leaves
    // nothing to end the next poll. The loop ends only because Create opens the descriptor with
    // IN_NONBLOCK.
    Event ReadEvents() {
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        bool gone = false;
        for (;;) {
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            if (n <= 0) {
                break;  // EAGAIN: all read
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_Q_OVERFLOW) != 0) {
                    changed = true;  // events were lost; one of them may have been ours
                } else if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
                    gone = true;
                } else if (event->len > 0 && m_fileName == event->name) {
                    changed = true;
                }
                // Records vary in length: `len` counts the name with its zero padding, so a
                // 16-byte header with `len` 16 moves on by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        // Outweighs a change seen in the same batch: the watch follows the directory itself, so
        // once that is moved or removed it no longer speaks for the path.
        if (gone) {
            return Event::Failed;
        }
        return changed ? Event::Changed : Event::Timeout;
    }

    const int m_inotify;
    const int m_wake;
    const std::string m_fileName;
};

}  // namespace

std::unique_ptr<DirectoryWatch> DirectoryWatch::Create(const std::filesystem::path& directory,
                                                       const std::filesystem::path& fileName) {
    const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) {
        return nullptr;
    }
    const uint32_t mask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // IN_ONLYDIR makes this fail when the path is not a directory.
    if (::inotify_add_watch(inotifyFd, directory.c_str(), mask) < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    // Must be a bare name, since inotify reports entries without their directory.
    return std::make_unique<InotifyWatch>(inotifyFd, wakeFd, fileName.native());
}

}  // namespace kez::host
