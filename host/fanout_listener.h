// Public: a listener that hands each line to several listeners, each with a maximum level of
// its own.
#ifndef KEZTRACE2_HOST_FANOUT_LISTENER_H
#define KEZTRACE2_HOST_FANOUT_LISTENER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "../trace/trace_log.h"

namespace kez::host {

class BuiltLineListener;

// Register this one with the library and give it the real listeners:
//
//   kez::host::FanoutListener fanout;
//   fanout.AddListener(file.get(), KEZ_LEVEL_DEBUG);    // levels 0 to 4 to the file
//   fanout.AddListener(&console, KEZ_LEVEL_WARNING);    // 0 and 1 to the console
//   Log_AddListener(&fanout);
//
// Listeners may be added, re-levelled and removed while other threads log. When
// RemoveListener returns, true or false, no call into that listener is in progress and none
// will start, so the host may destroy it at once (also when two places remove it at the
// same time). Listeners are called in the order they were added. OnLog holds no lock while
// it calls the listeners (after them it may try, without waiting, to free lists that
// changes left behind); a listener may log through __LogFunc
// from inside its OnLog (the nested line comes back through here), but must not add or
// remove listeners from inside it.
//
// The kit's file and console listeners that write the same form get each line built once,
// in a per-thread buffer the fan-out keeps, instead of each building it again. OnLog never
// throws: an exception out of a listener is counted (FailedCalls) and the next listener
// still gets the line.
//
// The library still sees only the fan-out, and its threshold comes first: a listener's level
// above the threshold of "KezTraceCfg.ini" sees no more than the threshold lets through.
class FanoutListener : public IKezLogCallback {
public:
    FanoutListener();
    // Unregister the fan-out from the library first; the listeners are not touched.
    ~FanoutListener();

    FanoutListener(const FanoutListener&) = delete;
    FanoutListener& operator=(const FanoutListener&) = delete;

    // Lines of level <= maxLevel go to `listener` from the moment this returns. A listener
    // that is already there only gets the new level. Null is ignored.
    void AddListener(IKezLogCallback* listener, unsigned int maxLevel);

    // False when the listener was not there. Waits for calls into the listener already in
    // progress, never for other listeners or for new lines.
    bool RemoveListener(IKezLogCallback* listener);

    size_t ListenerCount() const;
    // Calls into a listener that ended in an exception.
    uint64_t FailedCalls() const { return m_failedCalls.load(std::memory_order_relaxed); }

    // The earlier names of the three above.
    [[deprecated("use AddListener")]] void AddSink(IKezLogCallback* listener, unsigned int maxLevel) {
        AddListener(listener, maxLevel);
    }
    [[deprecated("use RemoveListener")]] bool RemoveSink(IKezLogCallback* listener) { return RemoveListener(listener); }
    [[deprecated("use ListenerCount")]] size_t SinkCount() const { return ListenerCount(); }

    void OnLog(unsigned int level, const wchar_t* line) override;

private:
    struct Entry {
        IKezLogCallback* target;
        BuiltLineListener* built;  // the same listener when it takes built lines, else null
        int form;                  // which built form it takes (an index of the line cache)
        std::atomic<unsigned int> maxLevel;
        std::atomic<unsigned int> callsInProgress{0};
        std::atomic<bool> removed{false};
        Entry(IKezLogCallback* t, unsigned int level);
    };
    using ListenerList = std::vector<std::shared_ptr<Entry>>;
    struct SharedLines;

    void CallListener(Entry& listener, unsigned int level, const wchar_t* line, SharedLines* lines);
    void WaitForCalls(Entry& entry);

    // Replaces the list (under m_changeMutex); the old one is kept until no OnLog can be
    // reading it.
    void Publish(std::unique_ptr<const ListenerList> next);
    void FreeRetiredIfIdle();

    // Replaced whole on every change; OnLog works on the list it loaded, announced in
    // m_readers first, so a list is freed only once no OnLog is under way.
    std::atomic<const ListenerList*> m_listeners;
    std::unique_ptr<const ListenerList> m_current;                    // owns *m_listeners
    std::vector<std::unique_ptr<const ListenerList>> m_retiredLists;  // under m_changeMutex
    std::atomic<bool> m_anyRetired{false};                            // m_retiredLists is not empty
    std::atomic<unsigned int> m_readers{0};
    // Removed entries whose calls may still run; a second removal of the same listener waits
    // for them too. Under m_changeMutex.
    std::vector<std::shared_ptr<Entry>> m_draining;
    std::atomic<uint64_t> m_failedCalls{0};
    mutable std::mutex m_changeMutex;  // serialises AddListener and RemoveListener
    std::mutex m_drainMutex;           // with m_drained: a removal waiting for calls to end
    std::condition_variable m_drained;
};

}  // namespace kez::host

#endif
