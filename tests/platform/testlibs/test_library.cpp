// A small library for the loader tests. KEZ_TEST_LIBRARY_ID tells the copies apart;
// KEZ_TEST_CAN_UNLOAD adds a "DllCanUnloadNow" that answers S_FALSE.
#if defined(_WIN32)
#define KEZ_TEST_EXPORT extern "C" __declspec(dllexport)
#define KEZ_TEST_STDCALL __stdcall
#else
#define KEZ_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#define KEZ_TEST_STDCALL
#endif

KEZ_TEST_EXPORT int KEZ_TEST_STDCALL KezTestLibraryId(void) { return KEZ_TEST_LIBRARY_ID; }

#if defined(KEZ_TEST_CAN_UNLOAD)
KEZ_TEST_EXPORT long KEZ_TEST_STDCALL DllCanUnloadNow(void) { return 1; }  // S_FALSE
#endif
