/* Preloaded into lmv-develop by the tests: every write to a file in the folder LMV_TEST_SLOW_WRITES_IN
   names waits 20 ms first, a disk slower than the rendering, so that the rows of the next tiles are
   gathered while the strips before them are still on their way. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) ssize_t write(int fd, const void* buffer, size_t count)
{
    static ssize_t (*next)(int, const void*, size_t) = NULL;
    if (!next)
        next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const char* folder = getenv("LMV_TEST_SLOW_WRITES_IN");
    if (folder && *folder && fd > 2) {
        char link[64], path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        const size_t length = strlen(folder);
        if (n > (ssize_t)length && strncmp(path, folder, length) == 0 && path[length] == '/') {
            const struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
    }
    return next(fd, buffer, count);
}
