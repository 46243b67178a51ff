// Public: the trace log, leveled and filtered wide-character trace lines handed to a host
// listener.
#ifndef KEZTRACE2_TRACE_TRACE_LOG_H
#define KEZTRACE2_TRACE_TRACE_LOG_H

#include "../kez_api.h"

// Lower numbers are the more important messages; a message passes when its level is at
// most the configured threshold. Scope lines are written at the scope's level plus 2.
enum TRACE_LEVEL {
    KEZ_LEVEL_ERROR = 0,
    KEZ_LEVEL_WARNING = 1,
    KEZ_LEVEL_INFO = 2,
    KEZ_LEVEL_DETAIL = 3,
    KEZ_LEVEL_DEBUG = 4,
    KEZ_LEVEL_VERBOSE = 5,
    KEZ_LEVEL_FORCE_32BIT = 0x7FFFFFFF
};

// Implemented by the host. The library calls only OnLog, possibly from many threads at once,
// and never creates, copies or deletes a listener. An exception or a thread cancellation
// leaving OnLog ends that line's delivery and goes on to the caller of __LogFunc, untouched:
// the line is lost and the registry keeps working (the library catches nothing). On the
// mingw-w64 DLL an exception cannot cross the library's frames (its unwinder is its own):
// there OnLog must not throw.
struct IKezLogCallback {
    virtual void OnLog(unsigned int uLevel, const wchar_t* pszLine) = 0;

protected:
    ~IKezLogCallback() {}
};

// Formats "[module] text" and hands it to the first registered listener, unless the level
// is above the threshold or a filter rejects it. Formats use the Windows wide-printf rules:
// %s takes a wide string, %d/%u/%x take 32-bit integers.
KEZ_API void __LogFunc(unsigned int uLevel, const wchar_t* pszModule, const wchar_t* pszFormat, ...);

// Rereads "KezTraceCfg.ini" beside the executable, then registers the listener (if not null).
KEZ_API void Log_AddListener(IKezLogCallback* pListener);

// Unregisters the listener. When it returns, no call into it is in progress or will start.
// In a child of fork(), the calls that other threads of the parent had in progress are not
// waited for: those threads do not exist there.
KEZ_API void Log_DelListener(IKezLogCallback* pListener);

// Writes an entry line when constructed and an exit line when destroyed.
class KEZ_API LogEnterFunction {
public:
    LogEnterFunction(const wchar_t* pszModule, TRACE_LEVEL eLevel, const wchar_t* pszFunction);
    LogEnterFunction(const LogEnterFunction& other);
    LogEnterFunction& operator=(const LogEnterFunction& other);
    virtual ~LogEnterFunction();

private:
    wchar_t* m_pszFunction;
    wchar_t m_szModule[64];
    TRACE_LEVEL m_eLevel;
};

#endif
