// Stands in for <windows.h> ahead of the public headers in the MSVC-mode header check: the
// window handle in the form the system headers declare it (a distinct struct per handle).
#ifndef KEZTRACE2_TESTS_MSVC_HANDLE_PRELUDE_H
#define KEZTRACE2_TESTS_MSVC_HANDLE_PRELUDE_H
struct HWND__ {
    int unused;
};
typedef struct HWND__* HWND;
#endif
