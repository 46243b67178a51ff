// A listener whose OnLog blocks until released, to hold a delivery in progress.
#ifndef KEZTRACE2_TESTS_TRACE_GATED_LISTENER_H
#define KEZTRACE2_TESTS_TRACE_GATED_LISTENER_H

#include <condition_variable>
#include <mutex>

#include "trace/trace_log.h"

class GatedListener : public IKezLogCallback {
public:
    // Counts itself in and notifies before blocking, so WaitUntilInside can return. The wait gives
    // up the mutex, which lets Release and the counters be used meanwhile.
    void OnLog(unsigned int, const wchar_t*) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_nInside;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_bReleased; });
        --m_nInside;
        ++m_nCalls;
    }
    void WaitUntilInside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_nInside > 0; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stays set for good: later deliveries pass straight through. A delivery that is never
        // released keeps its thread blocked.
        m_bReleased = true;
        m_changed.notify_all();
    }
    int Inside() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nInside;
    }
    // Counts finished deliveries only; one still held shows up in Inside instead.
    int Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nCalls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nInside = 0;
    bool m_bReleased = false;
    int m_nCalls = 0;
};

#endif
