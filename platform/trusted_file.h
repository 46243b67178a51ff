// Input files that no other local user can have written or put in place.
#ifndef KEZTRACE2_PLATFORM_TRUSTED_FILE_H
#define KEZTRACE2_PLATFORM_TRUSTED_FILE_H

#include "crt.h"

// Opens a file (narrow path, Windows form) for reading with KezFscanf. On Linux only a
// regular file owned by the running user or root and writable by neither group nor others,
// reached through folders that nobody else can replace it in: each folder from the file up
// to the root is owned by the user or root and writable by neither group nor others, or is
// sticky and holds an entry owned by the user or root. Symbolic links are resolved first
// and the resolved path is opened; a link as the file itself is refused. Anything else
// gives null, as a missing file does. On Windows the same as KezFopen(pszPath, "r").
KezFile* KezFopenTrusted(const char* pszPath);

#endif
