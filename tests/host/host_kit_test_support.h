// Helpers for the host kit tests: a listener that keeps what it gets, and the configuration
// file beside the test program.
#ifndef KEZTRACE2_TESTS_HOST_HOST_KIT_TEST_SUPPORT_H
#define KEZTRACE2_TESTS_HOST_HOST_KIT_TEST_SUPPORT_H

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "trace/trace_log.h"

class CaptureListener final : public IKezLogCallback {
public:
    void OnLog(unsigned int uLevel, const wchar_t* pszLine) override {
        std::lock_guard<std::mutex> lock(m_oMutex);
        m_vecLines.emplace_back(uLevel, pszLine);
    }
    std::vector<std::pair<unsigned int, std::wstring>> Take() {
        std::lock_guard<std::mutex> lock(m_oMutex);
        return std::exchange(m_vecLines, {});
    }
    std::vector<std::wstring> TakeTexts() {
        std::vector<std::wstring> texts;
        for (auto& line : Take()) {
            texts.push_back(std::move(line.second));
        }
        return texts;
    }

private:
    std::mutex m_oMutex;
    std::vector<std::pair<unsigned int, std::wstring>> m_vecLines;
};

// Replaces "KezTraceCfg.ini" in the working directory, which is the executable's.
void WriteTraceConfig(const std::string& content);
void RemoveTraceConfig();

#endif
