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
    : m_options(options), m_notice(std::move(notice)), m_socket(socket) {
    m_thread = std::thread([this] { Run(); });
}

SocketSender::~SocketSender() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + m_options.closeTimeout;
        m_closing = true;
        m_closingSeen.store(true, std::memory_order_release);
    }
    m_wake.notify_one();
    m_thread.join();
    CloseSyslogSocket(m_socket);
}

bool SocketSender::Enqueue(const char* data, size_t size) noexcept {
    const size_t record = kLengthBytes + size;
    try {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_closing || m_heldBytes.load(std::memory_order_relaxed) + record > m_options.maxQueueBytes) {
                ++m_unreportedFull;
                m_dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            const uint32_t length = static_cast<uint32_t>(size);
            const size_t at = m_queued.size();
            m_queued.resize(at + record);  // the one call that may throw; nothing changed before it
            std::memcpy(&m_queued[at], &length, kLengthBytes);
            std::memcpy(&m_queued[at + kLengthBytes], data, size);
            m_heldBytes.fetch_add(record, std::memory_order_relaxed);
            wake = m_senderWaiting;
            m_senderWaiting = false;
        }
        if (wake) {
            m_wake.notify_one();
        }
        return true;
    } catch (...) {
        CountDropped(1);
        return false;
    }
}

void SocketSender::CountDropped(uint64_t count) noexcept {
    m_dropped.fetch_add(count, std::memory_order_relaxed);
    try {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unreportedFull += count;
    } catch (...) {
        // Counted; only the notice is lost.
    }
}

bool SocketSender::PastDeadline() const {
    if (!m_closingSeen.load(std::memory_order_acquire)) {
        return false;
    }
    // m_deadline was written before the flag was set.
    return std::chrono::steady_clock::now() >= m_deadline;
}

void SocketSender::Run() {
    std::string batch;  // taken from the queue whole; its storage goes back to the queue
    for (;;) {
        uint64_t full = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (int light = 0; m_queued.empty() && m_unreportedFull == 0 && !m_closing;) {
                if (light >= kLightSleeps) {
                    m_senderWaiting = true;
                    m_wake.wait(lock);
                    continue;
                }
                // The light sleeps leave the lock alone: the logging threads never meet it there.
                lock.unlock();
                while (light < kLightSleeps && m_heldBytes.load(std::memory_order_relaxed) == 0 &&
                       !m_closingSeen.load(std::memory_order_relaxed)) {
                    std::this_thread::sleep_for(kLightSleep);
                    ++light;
                }
                lock.lock();
            }
            m_senderWaiting = false;
            if (m_queued.empty() && m_unreportedFull == 0) {
                return;  // closing, and all sent
            }
            batch.clear();
            batch.swap(m_queued);
            full = m_unreportedFull;
            m_unreportedFull = 0;
        }
        size_t at = 0;
        while (at < batch.size()) {
            uint32_t length = 0;
            std::memcpy(&length, &batch[at], kLengthBytes);
            if (!SendOne(&batch[at + kLengthBytes], length)) {
                break;
            }
            at += kLengthBytes + length;
            m_heldBytes.fetch_sub(kLengthBytes + length, std::memory_order_relaxed);
        }
        if (at < batch.size()) {
            // Closing ran out of time: what is left here and in the queue is lost.
            std::lock_guard<std::mutex> lock(m_mutex);
            uint64_t left = 0;
            for (const std::string* records : {&batch, &m_queued}) {
                for (size_t i = records == &batch ? at : 0; i < records->size(); ++left) {
                    uint32_t length = 0;
                    std::memcpy(&length, records->data() + i, kLengthBytes);
                    i += kLengthBytes + length;
                }
            }
            m_dropped.fetch_add(left, std::memory_order_relaxed);
            m_queued.clear();
            return;
        }
        SendNotices(full);
    }
}

void SocketSender::SendNotices(uint64_t full) {
    const uint64_t refused = m_unreportedRefused;
    m_unreportedRefused = 0;
    std::string datagram;
    if (full != 0) {
        m_notice(datagram, LossText(full, L"the queue to the receiver was full"));
        SendOne(datagram.data(), datagram.size());
    }
    if (refused != 0) {
        datagram.clear();
        m_notice(datagram, LossText(refused, L"the receiver's socket refused them as too long"));
        SendOne(datagram.data(), datagram.size());
    }
}

bool SocketSender::Connect() {
    auto pause = kFirstPause;
    for (;;) {
        int error = 0;
        m_socket = ConnectSyslogSocket(m_options.socketPath, error);
        if (m_socket != kNoSyslogSocket) {
            return true;
        }
        if (PastDeadline()) {
            return false;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        auto until = std::chrono::steady_clock::now() + pause;
        if (m_closing) {
            until = std::min(until, m_deadline);
        }
        // Closing wakes the pause early, to try once more before the deadline.
        const bool wasClosing = m_closing;
        m_wake.wait_until(lock, until, [&] { return m_closing != wasClosing; });
        pause = std::min(pause * 2, kLongestPause);
    }
}

bool SocketSender::SendOne(const char* data, size_t size) {
    for (;;) {
        if (m_socket == kNoSyslogSocket && !Connect()) {
            return false;
        }
        switch (SendSyslogDatagram(m_socket, data, size)) {
        case SendResult::Sent: return true;
        case SendResult::Refused:
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            ++m_unreportedRefused;
            return true;
        case SendResult::Busy:
            if (PastDeadline()) {
                return false;
            }
            WaitSyslogWritable(m_socket, kRoomWait);
            break;
        case SendResult::Gone:
            CloseSyslogSocket(m_socket);
            m_socket = kNoSyslogSocket;
            break;
        }
    }
}

}  // namespace kez::host
