// A host's view of the trace log: "KezTraceCfg.ini" beside the program and a registered
// recording listener.
#ifndef KEZTRACE2_TESTS_TRACE_TRACE_LOG_FIXTURE_H
#define KEZTRACE2_TESTS_TRACE_TRACE_LOG_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "cfg_file.h"
#include "recording_listener.h"
#include "trace/trace_log.h"

// Writes section "Log" with the given lines; the next Log_AddListener reads it.
inline void WriteTraceCfg(const std::string& lines) { WriteTraceConfig("[Log]\n" + lines); }

class TraceLogTest : public ::testing::Test {
protected:
    // Writes the file and registers the listener, which rereads it.
    void Configure(const std::string& lines) {
        WriteTraceCfg(lines);
        Log_AddListener(&m_listener);
    }
    void TearDown() override {
        Log_DelListener(&m_listener);
        RemoveTraceConfig();
        Log_AddListener(nullptr);
    }

    RecordingListener m_listener;
};

#endif
