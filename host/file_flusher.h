// Internal to the host kit: the one thread that flushes the buffered tails of every file
// listener of the process, so that a line reaches the file at most a flush interval after
// it was logged even when no other line follows.
#ifndef KEZTRACE2_HOST_FILE_FLUSHER_H
#define KEZTRACE2_HOST_FILE_FLUSHER_H

#include <chrono>

namespace kez::host {

class FlushClient {
public:
    // Called from the flusher's thread once the time asked for has come; takes the client's
    // own lock. Never throws.
    virtual void FlushDue() = 0;

protected:
    ~FlushClient() = default;
};

// The thread starts at the first Schedule and ends when the last attached client leaves.
// It never keeps a process from ending: exit() does not wait for it.
namespace file_flusher {

void Attach();
// Asks for one client->FlushDue() at `due`. Cheap; meant for the moment a buffer first gets
// a line. The client must be attached.
void Schedule(FlushClient* client, std::chrono::steady_clock::time_point due);
// No call into `client` is in progress or will start once this returns; the thread ends with
// the last client.
void Detach(FlushClient* client);

}  // namespace file_flusher

}  // namespace kez::host

#endif
