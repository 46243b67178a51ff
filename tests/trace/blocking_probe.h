// Runs a call on another thread and tells whether it is still blocked or has finished.
#ifndef KEZTRACE2_TESTS_TRACE_BLOCKING_PROBE_H
#define KEZTRACE2_TESTS_TRACE_BLOCKING_PROBE_H

#include <chrono>
#include <functional>
#include <future>

// How long a call must stay blocked before we take it as waiting; and how long a call that
// should proceed may take under a slow sanitizer or emulator before we call it stuck.
inline constexpr std::chrono::milliseconds kBlockedFor{150};
inline constexpr std::chrono::seconds kProceedsWithin{20};

class BlockingProbe {
public:
    explicit BlockingProbe(std::function<void()> call) : m_future(std::async(std::launch::async, std::move(call))) {}

    bool StaysBlocked() { return m_future.wait_for(kBlockedFor) == std::future_status::timeout; }
    bool Finishes() { return m_future.wait_for(kProceedsWithin) == std::future_status::ready; }

private:
    std::future<void> m_future;
};

#endif
