#include "trusted_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_path.h"

namespace {

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == geteuid(); }

// Nobody but the running user or root can change the folder, or remove or rename its entry
// owned by uEntryOwner (in a sticky folder only an entry's owner and the folder's may).
bool FolderKeeps(const struct stat& folder, uid_t uEntryOwner) {
    if (!S_ISDIR(folder.st_mode) || !TrustedOwner(folder.st_uid)) return false;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return (folder.st_mode & S_ISVTX) && TrustedOwner(uEntryOwner);
}

// pszFolder is absolute and free of links, "." and "..": every folder from it up to the
// root keeps the entry below it, the first one the entry owned by uEntryOwner.
// Cuts pszFolder down as it goes.
bool ChainKeeps(char* pszFolder, uid_t uEntryOwner) {
    for (;;) {
        struct stat folder;
        if (lstat(pszFolder[0] ? pszFolder : "/", &folder) != 0 || !FolderKeeps(folder, uEntryOwner)) return false;
        if (!pszFolder[0]) return true;
        uEntryOwner = folder.st_uid;
        *strrchr(pszFolder, '/') = 0;  // "/var/tmp" -> "/var" -> ""
    }
}

}  // namespace

KezFile* KezFopenTrusted(const char* pszPath) {
    char szPath[PATH_MAX];
    if (!pszPath || !PosixPathFromNarrow(pszPath, szPath, sizeof(szPath))) return 0;
    char* pszSlash = strrchr(szPath, '/');
    const char* pszName = pszSlash ? pszSlash + 1 : szPath;
    if (!pszName[0] || strcmp(pszName, ".") == 0 || strcmp(pszName, "..") == 0) return 0;
    // The folder resolved once; the file is opened below the resolved path, so the chain
    // checked is the one the file is reached through.
    char szFolder[PATH_MAX];
    if (pszSlash == szPath) {
        szFolder[0] = 0;
    } else {
        if (pszSlash) *pszSlash = 0;
        if (!realpath(pszSlash ? szPath : ".", szFolder)) return 0;
        if (strcmp(szFolder, "/") == 0) szFolder[0] = 0;
    }
    char szResolved[PATH_MAX];
    if (snprintf(szResolved, sizeof(szResolved), "%s/%s", szFolder, pszName) >= (int)sizeof(szResolved)) return 0;

    // First the folders alone: once they hold, nobody else can change them any more; then
    // the file, and whether its folder keeps it by its owner.
    char szChain[PATH_MAX];
    memcpy(szChain, szFolder, sizeof(szChain));
    if (!ChainKeeps(szChain, geteuid())) return 0;
    int fd = open(szResolved, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st;
    bool bTrusted = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TrustedOwner(st.st_uid) &&
                    (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ChainKeeps(szFolder, st.st_uid) &&
                    fcntl(fd, F_SETFL, 0) == 0;
    FILE* pFile = bTrusted ? fdopen(fd, "r") : 0;
    if (!pFile) close(fd);
    return reinterpret_cast<KezFile*>(pFile);
}
