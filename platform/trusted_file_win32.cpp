/*
 * Forwards to KezFopen in read mode, with no owner or folder checks.
 */
#include "trusted_file.h"

KezFile* KezFopenTrusted(const char* pszPath) { return KezFopen(pszPath, "r"); }
