#include "file_flusher.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host_platform.h"

namespace kez::host::file_flusher {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Flusher {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<FlushClient*, SteadyClock::time_point>> due;
    FlushClient* busy = nullptr;  // the client being flushed, outside the lock
    unsigned long clients = 0;
    // Each thread runs while the generation is the one it was started with, so that a thread
    // told to end and a new one started meanwhile never mistake each other's orders.
    unsigned long generation = 0;
    std::thread thread;
    uint64_t owner = 0;  // the process that started the thread

    // A child made by fork() has the parent's memory but not its threads: the thread object
    // names a thread that does not exist here and must never be joined (that would wait
    // forever), nor destroyed while joinable. It is let go, and the child starts its own.
    void ForgetThreadOfParent() {
        if (thread.joinable() && owner != CurrentProcessId()) {
            new std::thread(std::move(thread));  // never joined, never destroyed
            busy = nullptr;
        }
    }

    void Run(unsigned long mine) {
        std::unique_lock<std::mutex> lock(mutex);
        while (generation == mine) {
            if (due.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = std::min_element(due.begin(), due.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
            if (first->second > SteadyClock::now()) {
                // A copy: the wait reads the time again after waking, when a Schedule may
                // have moved the list's elements.
                const SteadyClock::time_point when = first->second;
                changed.wait_until(lock, when);
                continue;
            }
            busy = first->first;
            due.erase(first);
            lock.unlock();
            busy->FlushDue();
            lock.lock();
            busy = nullptr;
            changed.notify_all();
        }
    }
};

// Never destroyed: a listener that outlives the statics (or is never deleted) still finds
// it, and no joinable thread object is destroyed at exit.
Flusher& Instance() {
    static Flusher* flusher = new Flusher;
    return *flusher;
}

}  // namespace

void Attach() {
    Flusher& flusher = Instance();
    std::lock_guard<std::mutex> lock(flusher.mutex);
    ++flusher.clients;
}

void Schedule(FlushClient* client, SteadyClock::time_point due) {
    Flusher& flusher = Instance();
    std::lock_guard<std::mutex> lock(flusher.mutex);
    flusher.ForgetThreadOfParent();
    flusher.due.emplace_back(client, due);
    if (!flusher.thread.joinable()) {
        flusher.owner = CurrentProcessId();
        const unsigned long mine = ++flusher.generation;
        flusher.thread = std::thread([&flusher, mine] { flusher.Run(mine); });
    }
    flusher.changed.notify_all();
}

void Detach(FlushClient* client) {
    Flusher& flusher = Instance();
    std::thread ending;
    {
        std::unique_lock<std::mutex> lock(flusher.mutex);
        flusher.ForgetThreadOfParent();
        flusher.due.erase(std::remove_if(flusher.due.begin(), flusher.due.end(),
                                         [client](const auto& entry) { return entry.first == client; }),
                          flusher.due.end());
        flusher.changed.wait(lock, [&] { return flusher.busy != client; });
        if (--flusher.clients == 0 && flusher.thread.joinable()) {
            ++flusher.generation;
            ending = std::move(flusher.thread);
            flusher.changed.notify_all();
        }
    }
    if (ending.joinable()) {
        ending.join();
    }
}

}  // namespace kez::host::file_flusher
