// The peak memory of one configuration reload: a file's section "Log" read and indexed as
// the library's reload does, and the growth of the process's peak resident size that it
// took, against the file's size. Usage: reload_peak FILE...; one line per file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/posix_path.h"
#include "trace/trace_config.h"

namespace {

// In a child of its own, so that each file's peak is its read alone.
int Measure(const char* pszFile) {
    struct stat st;
    if (stat(pszFile, &st) != 0) {
        std::perror(pszFile);
        return 1;
    }
    std::vector<wchar_t> path(4096);
    if (!WidePathFromPosix(pszFile, path.data(), path.size())) return 1;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        kez::ProfileSection cfg;
        ReadCfgSection(path.data(), cfg);
        getrusage(RUSAGE_SELF, &after);
        double growth = (double)(after.ru_maxrss - before.ru_maxrss) * 1024, size = (double)st.st_size;
        std::printf("%s: %.1f MiB, peak above idle %.1f MiB (%.2fx), tracelevel %u\n", pszFile, size / 1048576,
                    growth / 1048576, growth / size, ReadTraceLevelFromSection(cfg));
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 0;
    for (int i = 1; i < argc; ++i) rc |= Measure(argv[i]);
    return rc;
}
