#include "socket_sender.h"

#include <algorithm>
#include <cstring>

#include "kit_notice.h"
#include "platform/syslog_socket.h"

namespace kez::host {

namespace {

constexpr size_t kLengthBytes = sizeof(uint32_t);
// The first pause before connecting again, and the longest: short enough that a receiver's
// restart costs well under a second of delay, long enough not to spin while it is away.
constexpr std::chrono::milliseconds kFirstPause{10};
constexpr std::chrono::milliseconds kLongestPause{320};
// How long one wait for room lasts before the deadline and the socket are looked at again.
constexpr std::chrono::milliseconds kRoomWait{50};
// After a batch the sender looks for more every millisecond for a while before it sleeps
// until woken: a host that logs in bursts then never pays for waking it.
constexpr std::chrono::milliseconds kLightSleep{1};
constexpr int kLightSleeps = 200;

std::wstring LossText(uint64_t count, const wchar_t* reason) { return LinesNotice(count, L"dropped", reason); }

}  // namespace

SocketSender::SocketSender(intptr_t socket, const SocketSenderOptions& options, NoticeBuilder notice)
    : m_oOptions(options), m_fnNotice(std::move(notice)), m_hSocket(socket) {
    m_oThread = std::thread([this] { Run(); });
}

SocketSender::~SocketSender() {
    {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_oDeadline = std::chrono::steady_clock::now() + m_oOptions.closeTimeout;
        m_bClosing = true;
        m_bClosingSeen.store(true, std::memory_order_release);
    }
    m_oWake.notify_one();
    m_oThread.join();
    CloseSyslogSocket(m_hSocket);
}

bool SocketSender::Enqueue(const char* data, size_t size) noexcept {
    const size_t record = kLengthBytes + size;
    try {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_oMutex);
            if (m_bClosing || m_uHeldBytes.load(std::memory_order_relaxed) + record > m_oOptions.maxQueueBytes) {
                ++m_uUnreportedFull;
                m_uDropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            const uint32_t length = static_cast<uint32_t>(size);
            const size_t at = m_sQueued.size();
            m_sQueued.resize(at + record);  // the one call that may throw; nothing changed before it
            std::memcpy(&m_sQueued[at], &length, kLengthBytes);
            std::memcpy(&m_sQueued[at + kLengthBytes], data, size);
            m_uHeldBytes.fetch_add(record, std::memory_order_relaxed);
            wake = m_bSenderWaiting;
            m_bSenderWaiting = false;
        }
        if (wake) {
            m_oWake.notify_one();
        }
        return true;
    } catch (...) {
        CountDropped(1);
        return false;
    }
}

void SocketSender::CountDropped(uint64_t count) noexcept {
    m_uDropped.fetch_add(count, std::memory_order_relaxed);
    try {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_uUnreportedFull += count;
    } catch (...) {
        // Counted; only the notice is lost.
    }
}

bool SocketSender::PastDeadline() const {
    if (!m_bClosingSeen.load(std::memory_order_acquire)) {
        return false;
    }
    // m_oDeadline was written before the flag was set.
    return std::chrono::steady_clock::now() >= m_oDeadline;
}

void SocketSender::Run() {
    std::string batch;  // taken from the queue whole; its storage goes back to the queue
    for (;;) {
        uint64_t full = 0;
        {
            std::unique_lock<std::mutex> lock(m_oMutex);
            for (int light = 0; m_sQueued.empty() && m_uUnreportedFull == 0 && !m_bClosing;) {
                if (light >= kLightSleeps) {
                    m_bSenderWaiting = true;
                    m_oWake.wait(lock);
                    continue;
                }
                // The light sleeps leave the lock alone: the logging threads never meet it there.
                lock.unlock();
                while (light < kLightSleeps && m_uHeldBytes.load(std::memory_order_relaxed) == 0 &&
                       !m_bClosingSeen.load(std::memory_order_relaxed)) {
                    std::this_thread::sleep_for(kLightSleep);
                    ++light;
                }
                lock.lock();
            }
            m_bSenderWaiting = false;
            if (m_sQueued.empty() && m_uUnreportedFull == 0) {
                return;  // closing, and all sent
            }
            batch.clear();
            batch.swap(m_sQueued);
            full = m_uUnreportedFull;
            m_uUnreportedFull = 0;
        }
        size_t at = 0;
        while (at < batch.size()) {
            uint32_t length = 0;
            std::memcpy(&length, &batch[at], kLengthBytes);
            if (!SendOne(&batch[at + kLengthBytes], length)) {
                break;
            }
            at += kLengthBytes + length;
            m_uHeldBytes.fetch_sub(kLengthBytes + length, std::memory_order_relaxed);
        }
        if (at < batch.size()) {
            // Closing ran out of time: what is left here and in the queue is lost.
            std::lock_guard<std::mutex> lock(m_oMutex);
            uint64_t left = 0;
            for (const std::string* records : {&batch, &m_sQueued}) {
                for (size_t i = records == &batch ? at : 0; i < records->size(); ++left) {
                    uint32_t length = 0;
                    std::memcpy(&length, records->data() + i, kLengthBytes);
                    i += kLengthBytes + length;
                }
            }
            m_uDropped.fetch_add(left, std::memory_order_relaxed);
            m_sQueued.clear();
            return;
        }
        SendNotices(full);
    }
}

void SocketSender::SendNotices(uint64_t full) {
    const uint64_t refused = m_uUnreportedRefused;
    m_uUnreportedRefused = 0;
    std::string datagram;
    if (full != 0) {
        m_fnNotice(datagram, LossText(full, L"the queue to the receiver was full"));
        SendOne(datagram.data(), datagram.size());
    }
    if (refused != 0) {
        datagram.clear();
        m_fnNotice(datagram, LossText(refused, L"the receiver's socket refused them as too long"));
        SendOne(datagram.data(), datagram.size());
    }
}

bool SocketSender::Connect() {
    auto pause = kFirstPause;
    for (;;) {
        int error = 0;
        m_hSocket = ConnectSyslogSocket(m_oOptions.socketPath, error);
        if (m_hSocket != kNoSyslogSocket) {
            return true;
        }
        if (PastDeadline()) {
            return false;
        }
        std::unique_lock<std::mutex> lock(m_oMutex);
        auto until = std::chrono::steady_clock::now() + pause;
        if (m_bClosing) {
            until = std::min(until, m_oDeadline);
        }
        // Closing wakes the pause early, to try once more before the deadline.
        const bool wasClosing = m_bClosing;
        m_oWake.wait_until(lock, until, [&] { return m_bClosing != wasClosing; });
        pause = std::min(pause * 2, kLongestPause);
    }
}

bool SocketSender::SendOne(const char* data, size_t size) {
    for (;;) {
        if (m_hSocket == kNoSyslogSocket && !Connect()) {
            return false;
        }
        switch (SendSyslogDatagram(m_hSocket, data, size)) {
        case SendResult::Sent: return true;
        case SendResult::Refused:
            m_uDropped.fetch_add(1, std::memory_order_relaxed);
            ++m_uUnreportedRefused;
            return true;
        case SendResult::Busy:
            if (PastDeadline()) {
                return false;
            }
            WaitSyslogWritable(m_hSocket, kRoomWait);
            break;
        case SendResult::Gone:
            CloseSyslogSocket(m_hSocket);
            m_hSocket = kNoSyslogSocket;
            break;
        }
    }
}

}  // namespace kez::host
