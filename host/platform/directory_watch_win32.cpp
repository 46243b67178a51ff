// A change notification on the directory (names, sizes and write times of its files), waited
// for together with an event that stops the wait.
#include "directory_watch.h"

#include <cstdint>

// The few kernel functions used here, declared by hand: the kit keeps the system headers out
// of its sources.
extern "C" {
__declspec(dllimport) void* __stdcall FindFirstChangeNotificationW(const wchar_t* path, int watchSubtree,
                                                                   unsigned long filter);
__declspec(dllimport) int __stdcall FindNextChangeNotification(void* change);
__declspec(dllimport) int __stdcall FindCloseChangeNotification(void* change);
__declspec(dllimport) void* __stdcall CreateEventW(void* security, int manualReset, int initialState,
                                                   const wchar_t* name);
__declspec(dllimport) int __stdcall SetEvent(void* event);
__declspec(dllimport) int __stdcall CloseHandle(void* object);
__declspec(dllimport) unsigned long __stdcall WaitForMultipleObjects(unsigned long count, void* const* handles,
                                                                     int waitAll, unsigned long milliseconds);
}

namespace kez::host {
namespace {

void* const kInvalidHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
constexpr unsigned long kNotifyFileName = 0x00000001;
constexpr unsigned long kNotifySize = 0x00000008;
constexpr unsigned long kNotifyLastWrite = 0x00000010;
constexpr unsigned long kWaitObject0 = 0;
constexpr unsigned long kWaitTimeout = 258;

class ChangeNotificationWatch final : public DirectoryWatch {
public:
    ChangeNotificationWatch(void* change, void* stop) : m_change(change), m_stop(stop) {}

    ~ChangeNotificationWatch() override {
        FindCloseChangeNotification(m_change);
        CloseHandle(m_stop);
    }

    Event Wait(std::chrono::milliseconds timeout) override {
        void* const handles[2] = {m_stop, m_change};
        const long long ms = timeout.count() < 0 ? 0 : timeout.count();
        const unsigned long wait = ms >= 0xFFFFFFFELL ? 0xFFFFFFFEUL : static_cast<unsigned long>(ms);
        const unsigned long result = WaitForMultipleObjects(2, handles, 0, wait);
        if (result == kWaitObject0) {
            return Event::Woken;  // manual-reset: stays set
        }
        if (result == kWaitObject0 + 1) {
            // Re-arms for the next change; the notification covers every file of the
            // directory, so the caller checks whether ours is among them.
            return FindNextChangeNotification(m_change) != 0 ? Event::Changed : Event::Failed;
        }
        return result == kWaitTimeout ? Event::Timeout : Event::Failed;
    }

    void Wake() override { SetEvent(m_stop); }

private:
    void* const m_change;
    void* const m_stop;
};

}  // namespace

std::unique_ptr<DirectoryWatch> DirectoryWatch::Create(const std::filesystem::path& directory,
                                                       const std::filesystem::path& /*fileName*/) {
    void* change = FindFirstChangeNotificationW(directory.c_str(), 0, kNotifyFileName | kNotifySize | kNotifyLastWrite);
    if (change == kInvalidHandle || change == nullptr) {
        return nullptr;
    }
    void* stop = CreateEventW(nullptr, 1, 0, nullptr);
    if (stop == nullptr) {
        FindCloseChangeNotification(change);
        return nullptr;
    }
    return std::make_unique<ChangeNotificationWatch>(change, stop);
}

}  // namespace kez::host
