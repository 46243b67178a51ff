// Public: a listener that hands each line to several sinks, each with a maximum level of its
// own.
#ifndef KEZTRACE2_HOST_FANOUT_LISTENER_H
#define KEZTRACE2_HOST_FANOUT_LISTENER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "../trace/trace_log.h"

namespace kez::host {

// Register this one with the library and give it the real listeners as sinks:
//
//   kez::host::FanoutListener fanout;
//   fanout.AddSink(file.get(), KEZ_LEVEL_DEBUG);    // levels 0 to 4 to the file
//   fanout.AddSink(&console, KEZ_LEVEL_WARNING);    // 0 and 1 to the console
//   Log_AddListener(&fanout);
//
// Sinks may be added, re-levelled and removed while other threads log. When RemoveSink
// returns, no call into that sink is in progress and none will start, so the host may
// destroy it at once. Sinks are called in the order they were added. OnLog allocates nothing
// and holds no lock while it calls the sinks (taking the sink list is an atomic shared_ptr
// load, which the standard library may implement with a short internal lock); a sink may log through __LogFunc from inside its OnLog (the nested line
// comes back through here), but must not add or remove sinks from inside it.
//
// The library still sees only the fan-out, and its threshold comes first: a sink's level
// above the threshold of "KezTraceCfg.ini" sees no more than the threshold lets through.
class FanoutListener final : public IKezLogCallback {
public:
    FanoutListener();
    // Unregister the fan-out from the library first; the sinks are not touched.
    ~FanoutListener();

    FanoutListener(const FanoutListener&) = delete;
    FanoutListener& operator=(const FanoutListener&) = delete;

    // Lines of level <= maxLevel go to `sink` from the moment this returns. A sink that is
    // already there only gets the new level. Null is ignored.
    void AddSink(IKezLogCallback* sink, unsigned int maxLevel);

    // False when the sink was not there. Waits for calls into the sink already in progress,
    // never for other sinks or for new lines.
    bool RemoveSink(IKezLogCallback* sink);

    size_t SinkCount() const;

    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override;

private:
    struct Sink {
        IKezLogCallback* target;
        std::atomic<unsigned int> maxLevel;
        std::atomic<unsigned int> callsInProgress{0};
        std::atomic<bool> removed{false};
        Sink(IKezLogCallback* t, unsigned int level) : target(t), maxLevel(level) {}
    };
    using SinkList = std::vector<std::shared_ptr<Sink>>;

    void CallSink(Sink& sink, unsigned int uLevel, const wchar_t* pszLine);

    // Replaced whole on every change; OnLog works on the list it loaded.
    std::shared_ptr<const SinkList> m_pSinks;
    mutable std::mutex m_oChangeMutex;  // serialises AddSink and RemoveSink
    std::mutex m_oDrainMutex;           // with m_oDrained: a removal waiting for calls to end
    std::condition_variable m_oDrained;
};

}  // namespace kez::host

#endif
