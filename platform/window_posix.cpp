// Linux has no window handles of the Windows kind, and the library knows no window system:
// a handle is an opaque value that never names a window the library could destroy. A host
// keeps its own windows and destroys them itself.
#include "window.h"

OsBool OsIsWindow(HWND) { return 0; }

OsBool OsDestroyWindow(HWND) { return 0; }
