// LogEnterFunction: an entry line when a scope starts and an exit line when it ends.
#include "platform/crt.h"
#include "trace_log.h"

namespace {

const size_t kModuleChars = 64;

wchar_t* CopyOnHeap(const wchar_t* psz) {
    if (!psz) psz = L"";
    size_t n = KezWcslen(psz) + 1;
    wchar_t* pszCopy = new wchar_t[n];
    KezMemcpy(pszCopy, psz, n * sizeof(wchar_t));
    return pszCopy;
}

// Scope lines go out at the scope's level plus 2, in unsigned arithmetic.
inline unsigned int LineLevel(TRACE_LEVEL eLevel) { return (unsigned int)eLevel + 2u; }

}  // namespace

LogEnterFunction::LogEnterFunction(const wchar_t* pszModule, TRACE_LEVEL eLevel, const wchar_t* pszFunction) {
    if (!pszModule) pszModule = L"";
    if (!pszFunction) pszFunction = L"";
    // A longer module name keeps its first 63 characters, so the copy is always terminated.
    KezMemset(m_szModule, 0, sizeof(m_szModule));
    size_t n = KezWcslen(pszModule);
    if (n > kModuleChars - 1) n = kModuleChars - 1;
    KezMemcpy(m_szModule, pszModule, n * sizeof(wchar_t));
    m_eLevel = eLevel;
    m_pszFunction = CopyOnHeap(pszFunction);
    // The entry line carries the names as passed, not the copies.
    __LogFunc(LineLevel(eLevel), pszModule, L"++++++++++ Entering [%s] ++++++++++", pszFunction);
}

LogEnterFunction::LogEnterFunction(const LogEnterFunction& other) : m_pszFunction(0), m_eLevel(other.m_eLevel) {
    KezMemcpy(m_szModule, other.m_szModule, sizeof(m_szModule));
    m_pszFunction = CopyOnHeap(other.m_pszFunction);
}

LogEnterFunction& LogEnterFunction::operator=(const LogEnterFunction& other) {
    if (this == &other) return *this;
    wchar_t* pszFunction = CopyOnHeap(other.m_pszFunction);
    delete[] m_pszFunction;
    m_pszFunction = pszFunction;
    KezMemcpy(m_szModule, other.m_szModule, sizeof(m_szModule));
    m_eLevel = other.m_eLevel;
    return *this;
}

LogEnterFunction::~LogEnterFunction() {
    __LogFunc(LineLevel(m_eLevel), m_szModule, L"---------- Exiting  [%s] ----------", m_pszFunction);
    delete[] m_pszFunction;
    m_pszFunction = 0;
}
