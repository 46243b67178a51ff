#include "fanout_listener.h"

#include <algorithm>
#include <chrono>
#include <cwchar>

#include "built_line_listener.h"
#include "line_format.h"
#include "listener_guard.h"

namespace kez::host {
namespace {

constexpr int kNoForm = -1;
constexpr int kForms = 2;  // one per ControlChars value

int FormOf(BuiltLineListener* built) {
    ControlChars controls = ControlChars::Escape;
    if (built == nullptr || !built->TakesBuiltLines(controls)) {
        return kNoForm;
    }
    return controls == ControlChars::Escape ? 0 : 1;
}

}  // namespace

FanoutListener::Entry::Entry(IKezLogCallback* t, unsigned int level)
    : target(t), built(dynamic_cast<BuiltLineListener*>(t)), form(FormOf(built)), maxLevel(level) {}

// The lines of one OnLog in each built form, made when the first listener wants one, with one
// time stamp for all.
struct FanoutListener::SharedLines {
    const wchar_t* text;
    unsigned int level;
    std::chrono::system_clock::time_point when{};
    bool stamped = false;
    bool built[kForms] = {false, false};
    bool failed[kForms] = {false, false};
    std::string_view line[kForms];
};

FanoutListener::FanoutListener() : m_listeners(nullptr), m_current(new ListenerList) {
    m_listeners.store(m_current.get());
}

void FanoutListener::Publish(std::unique_ptr<const ListenerList> next) {
    // Readers announce themselves before they load the list and this side stores the new
    // list before it reads their count (both sequentially consistent): a reader that the
    // count misses loads the new list.
    m_listeners.store(next.get());
    m_retiredLists.push_back(std::move(m_current));
    m_current = std::move(next);
    m_anyRetired.store(true);
    FreeRetiredIfIdle();
}

void FanoutListener::FreeRetiredIfIdle() {
    if (m_readers.load() == 0) {
        m_retiredLists.clear();
        m_anyRetired.store(false);
    }
}

FanoutListener::~FanoutListener() = default;

void FanoutListener::AddListener(IKezLogCallback* listener, unsigned int maxLevel) {
    if (listener == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> change(m_changeMutex);
    for (const auto& entry : *m_current) {
        if (entry->target == listener) {
            entry->maxLevel.store(maxLevel);
            return;
        }
    }
    auto next = std::make_unique<ListenerList>(*m_current);
    next->push_back(std::make_shared<Entry>(listener, maxLevel));
    Publish(std::move(next));
}

bool FanoutListener::RemoveListener(IKezLogCallback* listener) {
    std::vector<std::shared_ptr<Entry>> waitFor;
    bool found = false;
    {
        std::lock_guard<std::mutex> change(m_changeMutex);
        // Entries of this listener that an earlier removal took out and still waits for:
        // this removal, too, returns only once their calls have ended.
        for (const auto& entry : m_draining) {
            if (entry->target == listener) {
                waitFor.push_back(entry);
            }
        }
        auto next = std::make_unique<ListenerList>();
        for (const auto& entry : *m_current) {
            if (entry->target == listener) {
                found = true;
                // Calls that loaded the old list may still reach the entry. Each one
                // announces itself in callsInProgress before it reads `removed`, and this
                // side sets `removed` before it reads callsInProgress (both sequentially
                // consistent): either the call sees the flag and turns back, or the wait
                // sees the call and lets it finish.
                entry->removed.store(true);
                waitFor.push_back(entry);
                m_draining.push_back(entry);
            } else {
                next->push_back(entry);
            }
        }
        if (found) {
            Publish(std::move(next));
        }
    }
    for (const auto& entry : waitFor) {
        WaitForCalls(*entry);
    }
    if (!waitFor.empty()) {
        std::lock_guard<std::mutex> change(m_changeMutex);
        for (const auto& entry : waitFor) {
            m_draining.erase(std::remove(m_draining.begin(), m_draining.end(), entry), m_draining.end());
        }
    }
    return found;
}

void FanoutListener::WaitForCalls(Entry& entry) {
    std::unique_lock<std::mutex> drain(m_drainMutex);
    m_drained.wait(drain, [&] { return entry.callsInProgress.load() == 0; });
}

size_t FanoutListener::ListenerCount() const {
    std::lock_guard<std::mutex> change(m_changeMutex);
    return m_current->size();
}

void FanoutListener::OnLog(unsigned int level, const wchar_t* line) {
    if (line == nullptr) {
        return;
    }
    // The shared lines live in buffers of this thread; a listener that logs from inside its
    // call comes back here one level deeper, and that line builds its own in its own buffers.
    thread_local unsigned int depth = 0;
    thread_local LineBuffer buffers[2][kForms];
    SharedLines lines;
    lines.text = line;
    lines.level = level;
    SharedLines* shared = depth < 2 ? &lines : nullptr;
    LineBuffer* mine = depth < 2 ? buffers[depth] : nullptr;
    struct Deeper {
        unsigned int& level;
        explicit Deeper(unsigned int& l) : level(l) { ++level; }
        ~Deeper() { --level; }
    } deeper(depth);
    // Ends the reading on every way out; the last reader frees what changes left behind,
    // when nobody holds the change lock.
    struct Reading {
        FanoutListener& fanout;
        explicit Reading(FanoutListener& f) : fanout(f) { fanout.m_readers.fetch_add(1); }
        ~Reading() {
            if (fanout.m_readers.fetch_sub(1) == 1 && fanout.m_anyRetired.load(std::memory_order_relaxed)) {
                std::unique_lock<std::mutex> change(fanout.m_changeMutex, std::try_to_lock);
                if (change.owns_lock()) {
                    fanout.FreeRetiredIfIdle();
                }
            }
        }
    } reading(*this);
    const ListenerList& listeners = *m_listeners.load();
    for (const auto& entry : listeners) {
        if (level > entry->maxLevel.load(std::memory_order_relaxed)) {
            continue;
        }
        if (shared != nullptr && entry->form != kNoForm && !shared->built[entry->form]) {
            const int form = entry->form;
            shared->built[form] = true;
            shared->failed[form] = !RunCaught([&] {
                if (!shared->stamped) {
                    shared->when = std::chrono::system_clock::now();
                    shared->stamped = true;
                }
                mine[form].Clear();
                AppendLogLine(mine[form], shared->when, level, ThisThreadId(), line, std::wcslen(line), nullptr,
                              form == 0 ? ControlChars::Escape : ControlChars::Raw);
                shared->line[form] = mine[form].View();
            });
        }
        CallListener(*entry, level, line, shared);
    }
}

void FanoutListener::CallListener(Entry& listener, unsigned int level, const wchar_t* line, SharedLines* lines) {
    // Ends the call on every way out, a cancelled thread's unwinding included.
    struct InProgress {
        FanoutListener& fanout;
        Entry& entry;
        ~InProgress() {
            if (entry.callsInProgress.fetch_sub(1) == 1 && entry.removed.load()) {
                // Under the mutex, so that the waiting removal cannot miss the wake-up
                // between its test and its sleep.
                std::lock_guard<std::mutex> drain(fanout.m_drainMutex);
                fanout.m_drained.notify_all();
            }
        }
    };
    listener.callsInProgress.fetch_add(1);
    InProgress inProgress{*this, listener};
    if (listener.removed.load()) {
        return;
    }
    const bool ended = RunCaught([&] {
        if (lines != nullptr && listener.form != kNoForm && !lines->failed[listener.form]) {
            listener.built->OnBuiltLine(level, lines->line[listener.form], lines->when);
        } else {
            listener.target->OnLog(level, line);
        }
    });
    if (!ended) {
        m_failedCalls.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace kez::host
