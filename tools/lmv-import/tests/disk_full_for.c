/* Preloaded into lmv-import by the tests: every write to a file whose path starts with
   LMV_TEST_FULL_FOR fails as on a full disk (ENOSPC), the other files are written. One catalogue
   file is full while the rest of the disk has room. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/types.h>

static int refused(int fd)
{
    const char* prefix = getenv("LMV_TEST_FULL_FOR");
    if (!prefix || !*prefix || fd < 3)
        return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) ssize_t write(int fd, const void* b, size_t c)
{
    static ssize_t (*next)(int, const void*, size_t) = NULL;
    if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (refused(fd)) { errno = ENOSPC; return -1; }
    return next(fd, b, c);
}
__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* b, size_t c, off64_t o)
{
    static ssize_t (*next)(int, const void*, size_t, off64_t) = NULL;
    if (!next) next = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    if (refused(fd)) { errno = ENOSPC; return -1; }
    return next(fd, b, c, o);
}
__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* b, size_t c, off_t o)
{
    static ssize_t (*next)(int, const void*, size_t, off_t) = NULL;
    if (!next) next = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    if (refused(fd)) { errno = ENOSPC; return -1; }
    return next(fd, b, c, o);
}
