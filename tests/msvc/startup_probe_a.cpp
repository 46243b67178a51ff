// The first translation unit of the probe DLL; also DllMain and the note-keeping.
#include "startup_probe.h"

// Keeps one running text of events and, after every event, publishes the whole of it again under
// one variable name.
extern "C" __declspec(dllimport) int __stdcall SetEnvironmentVariableA(const char* pszName, const char* pszValue);

namespace {
// Both are zero before any constructor runs, so the very first static object can already add its
// note.
char g_szNotes[512];
unsigned g_nNotes;

// Stops at 511 characters to leave a place for the closing zero.
void Append(const char* psz) {
    while (*psz && g_nNotes + 1 < sizeof(g_szNotes)) g_szNotes[g_nNotes++] = *psz++;
    g_szNotes[g_nNotes] = 0;
}
}  // namespace

void ProbeNote(const char* pszEvent, const char* pszName) {
    if (g_nNotes) Append(" ");
    Append(pszEvent);
    Append(pszName);
    SetEnvironmentVariableA("KEZ_STARTUP_PROBE", g_szNotes);
}

StartupProbe g_oFirstA("a1");
StartupProbe g_oSecondA("a2");

extern "C" int __stdcall DllMain(void*, unsigned long ulReason, void*) {
    if (ulReason == 1) ProbeNote("", "attach");
    if (ulReason == 0) ProbeNote("", "detach");
    return 1;
}
