#include "fanout_listener.h"

#include <algorithm>

namespace kez::host {

FanoutListener::FanoutListener() : m_pListeners(std::make_shared<const ListenerList>()) {}

FanoutListener::~FanoutListener() = default;

void FanoutListener::AddListener(IKezLogCallback* listener, unsigned int maxLevel) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> change(m_oChangeMutex);
    const std::shared_ptr<const ListenerList> current = std::atomic_load(&m_pListeners);
    for (const auto& entry : *current) {
        if (entry->target == listener) {
            entry->maxLevel.store(maxLevel);
            return;
        }
    }
    auto next = std::make_shared<ListenerList>(*current);
    next->push_back(std::make_shared<Entry>(listener, maxLevel));
    std::atomic_store(&m_pListeners, std::shared_ptr<const ListenerList>(std::move(next)));
}

bool FanoutListener::RemoveListener(IKezLogCallback* listener) {
    std::shared_ptr<Entry> removed;
    {
        std::lock_guard<std::mutex> change(m_oChangeMutex);
        const std::shared_ptr<const ListenerList> current = std::atomic_load(&m_pListeners);
        auto next = std::make_shared<ListenerList>();
        for (const auto& entry : *current) {
            if (entry->target == listener) {
                removed = entry;
            } else {
                next->push_back(entry);
            }
        }
        if (!removed) {
            return false;
        }
        std::atomic_store(&m_pListeners, std::shared_ptr<const ListenerList>(std::move(next)));
    }
    // Calls that loaded the old list may still reach the entry. Each one announces itself in
    // callsInProgress before it reads `removed`, and this side sets `removed` before it reads
    // callsInProgress (both sequentially consistent): either the call sees the flag and
    // turns back, or the wait below sees the call and lets it finish.
    removed->removed.store(true);
    std::unique_lock<std::mutex> drain(m_oDrainMutex);
    m_oDrained.wait(drain, [&] { return removed->callsInProgress.load() == 0; });
    return true;
}

size_t FanoutListener::ListenerCount() const { return std::atomic_load(&m_pListeners)->size(); }

void FanoutListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    const std::shared_ptr<const ListenerList> listeners = std::atomic_load(&m_pListeners);
    for (const auto& entry : *listeners) {
        if (uLevel <= entry->maxLevel.load(std::memory_order_relaxed)) {
            CallListener(*entry, uLevel, pszLine);
        }
    }
}

void FanoutListener::CallListener(Entry& listener, unsigned int uLevel, const wchar_t* pszLine) {
    listener.callsInProgress.fetch_add(1);
    if (!listener.removed.load()) {
        listener.target->OnLog(uLevel, pszLine);
    }
    if (listener.callsInProgress.fetch_sub(1) == 1 && listener.removed.load()) {
        // Under the mutex, so that the waiting removal cannot miss the wake-up between its
        // test and its sleep.
        std::lock_guard<std::mutex> drain(m_oDrainMutex);
        m_oDrained.notify_all();
    }
}

}  // namespace kez::host
