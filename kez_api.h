// Public: export and type conventions shared by every public header of KezTrace2.
#ifndef KEZTRACE2_KEZ_API_H
#define KEZTRACE2_KEZ_API_H

// KEZ_API marks what the library exports; everything else stays internal.
#if defined(_WIN32)
#if defined(KEZTRACE2_BUILD)
#define KEZ_API __declspec(dllexport)
#else
#define KEZ_API __declspec(dllimport)
#endif
#else
#define KEZ_API __attribute__((visibility("default")))
#endif

// The interface's "unsigned long" is 32 bits wide. Windows keeps the type itself in the
// signatures; on 64-bit Linux, where unsigned long is 64 bits, a 32-bit type stands in.
#if defined(_WIN32)
typedef unsigned long KEZULONG;
#else
typedef unsigned int KEZULONG;
#endif

// A 32-bit signed integer, used for the report's flags.
typedef int KEZINT;

// The window handle type, declared as Windows declares it so that consumers may include
// our headers with or without <windows.h>.
struct HWND__;
typedef struct HWND__* HWND;

#endif
