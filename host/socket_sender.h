// Internal to the host kit: the queue and sender thread behind the listeners that write to a
// local datagram socket (the system log, the journal). The logging thread only copies a
// datagram into the queue; the sender waits on the socket and sends in order, so that a
// receiver that reads slower than a burst comes still gets every line, and one that has gone
// away (restarted) gets them once it is back.
#ifndef KEZTRACE2_HOST_SOCKET_SENDER_H
#define KEZTRACE2_HOST_SOCKET_SENDER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kez::host {

struct SocketSenderOptions {
    std::filesystem::path socketPath;
    // What the queue may hold, datagrams not yet sent; a datagram that does not fit is dropped.
    size_t maxQueueBytes = 4 * 1024 * 1024;
    // How long closing may take to send what the queue holds.
    std::chrono::milliseconds closeTimeout{1000};
};

class SocketSender {
public:
    // Builds the datagram of a notice in the receiver's form: the text says what was lost.
    using NoticeBuilder = std::function<void(std::string& datagram, const std::wstring& text)>;

    // Starts the sender on `socket` (kNoSyslogSocket: connect when the receiver appears).
    // Throws std::system_error when no thread can be started.
    SocketSender(intptr_t socket, const SocketSenderOptions& options, NoticeBuilder notice);
    // Sends what the queue holds, for at most closeTimeout; the rest counts as dropped.
    ~SocketSender();
    SocketSender(const SocketSender&) = delete;
    SocketSender& operator=(const SocketSender&) = delete;

    // Copies one datagram into the queue; false, and counted, when it does not fit or no
    // memory is left. Never throws, never waits for the receiver.
    bool Enqueue(const char* data, size_t size) noexcept;
    // Counts datagrams that were never built (no memory for them).
    void CountDropped(uint64_t count) noexcept;

    // Datagrams that did not reach the socket: a full queue, refused by the socket, no
    // memory, or still queued when closing ran out of time.
    uint64_t DroppedLines() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    void Run();
    // Sends one datagram, waiting for room and connecting again as needed; false once
    // closing has run out of time.
    bool SendOne(const char* data, size_t size);
    bool Connect();
    bool PastDeadline() const;
    // The loss notices for `full` datagrams the queue had no room for, and the refused ones.
    void SendNotices(uint64_t full);

    const SocketSenderOptions m_options;
    const NoticeBuilder m_notice;
    intptr_t m_socket;  // the sender thread's own

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_queued;           // records: a 4-byte length, then the datagram
    uint64_t m_unreportedFull = 0;  // dropped for a full queue, not yet told
    bool m_senderWaiting = false;
    bool m_closing = false;
    std::chrono::steady_clock::time_point m_deadline;

    std::atomic<size_t> m_heldBytes{0};  // queued and taken by the sender, not yet sent
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<bool> m_closingSeen{false};
    uint64_t m_unreportedRefused = 0;  // the sender thread's own
    std::thread m_thread;
};

// What begins each part of a long message after the first, so that a reader sees that it
// continues the one before.
constexpr const char kContinuedMark[] = "(continued) ";

// Calls `part(data, size, continued)` for the pieces of `text` no longer than `maxBytes`
// each (at least 4 bytes, one whole character), cut between UTF-8 characters, never
// inside one; `continued` for every piece but the first. One call for a short text.
template <class Part>
void ForEachMessagePart(const std::string& text, size_t maxBytes, Part&& part) {
    maxBytes = maxBytes < 4 ? 4 : maxBytes;
    size_t start = 0;
    do {
        size_t end = text.size();
        if (end - start > maxBytes) {
            end = start + maxBytes;
            while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
                --end;  // back to the first byte of the character it would cut
            }
        }
        part(text.data() + start, end - start, start != 0);
        start = end;
    } while (start < text.size());
}

}  // namespace kez::host

#endif
