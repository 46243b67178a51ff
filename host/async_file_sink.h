// Public: the earlier names of the queued file listener (host/async_file_listener.h), kept so
// that hosts written against them still compile.
#ifndef KEZTRACE2_HOST_ASYNC_FILE_SINK_H
#define KEZTRACE2_HOST_ASYNC_FILE_SINK_H

#include "async_file_listener.h"

namespace kez::host {

using AsyncFileSink [[deprecated("use AsyncFileListener")]] = AsyncFileListener;
using AsyncFileSinkOptions [[deprecated("use AsyncFileListenerOptions")]] = AsyncFileListenerOptions;

}  // namespace kez::host

#endif
