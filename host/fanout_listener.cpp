#include "fanout_listener.h"

#include <algorithm>

namespace kez::host {

FanoutListener::FanoutListener() : m_pSinks(std::make_shared<const SinkList>()) {}

FanoutListener::~FanoutListener() = default;

void FanoutListener::AddSink(IKezLogCallback* sink, unsigned int maxLevel) {
    if (sink == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> change(m_oChangeMutex);
    const std::shared_ptr<const SinkList> current = std::atomic_load(&m_pSinks);
    for (const auto& entry : *current) {
        if (entry->target == sink) {
            entry->maxLevel.store(maxLevel);
            return;
        }
    }
    auto next = std::make_shared<SinkList>(*current);
    next->push_back(std::make_shared<Sink>(sink, maxLevel));
    std::atomic_store(&m_pSinks, std::shared_ptr<const SinkList>(std::move(next)));
}

bool FanoutListener::RemoveSink(IKezLogCallback* sink) {
    std::shared_ptr<Sink> removed;
    {
        std::lock_guard<std::mutex> change(m_oChangeMutex);
        const std::shared_ptr<const SinkList> current = std::atomic_load(&m_pSinks);
        auto next = std::make_shared<SinkList>();
        for (const auto& entry : *current) {
            if (entry->target == sink) {
                removed = entry;
            } else {
                next->push_back(entry);
            }
        }
        if (!removed) {
            return false;
        }
        std::atomic_store(&m_pSinks, std::shared_ptr<const SinkList>(std::move(next)));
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

size_t FanoutListener::SinkCount() const {
    return std::atomic_load(&m_pSinks)->size();
}

void FanoutListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    const std::shared_ptr<const SinkList> sinks = std::atomic_load(&m_pSinks);
    for (const auto& entry : *sinks) {
        if (uLevel <= entry->maxLevel.load(std::memory_order_relaxed)) {
            CallSink(*entry, uLevel, pszLine);
        }
    }
}

void FanoutListener::CallSink(Sink& sink, unsigned int uLevel, const wchar_t* pszLine) {
    sink.callsInProgress.fetch_add(1);
    if (!sink.removed.load()) {
        sink.target->OnLog(uLevel, pszLine);
    }
    if (sink.callsInProgress.fetch_sub(1) == 1 && sink.removed.load()) {
        // Under the mutex, so that the waiting removal cannot miss the wake-up between its
        // test and its sleep.
        std::lock_guard<std::mutex> drain(m_oDrainMutex);
        m_oDrained.notify_all();
    }
}

}  // namespace kez::host
