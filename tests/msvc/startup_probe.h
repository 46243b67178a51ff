// Static objects of the start-up probe DLL: each notes its construction and destruction, in
// order, in an environment variable of the process, which outlives the DLL.
#ifndef KEZTRACE2_TESTS_MSVC_STARTUP_PROBE_H
#define KEZTRACE2_TESTS_MSVC_STARTUP_PROBE_H

void ProbeNote(const char* pszEvent, const char* pszName);

class StartupProbe {
public:
    explicit StartupProbe(const char* pszName) : m_pszName(pszName) { ProbeNote("", pszName); }
    ~StartupProbe() { ProbeNote("~", m_pszName); }

private:
    const char* m_pszName;
};

#endif
