/* Preloaded into lmv-develop by the tests: the first copy of a descriptor of a file in the folder
   LMV_TEST_DUP_ZERO_IN names is descriptor 0, as the system gives it when the program was
   started with its standard input closed and a worker closed what had taken descriptor 0 since.
   The standard input that the test gave (/dev/null) is replaced by the copy. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) int dup(int fd)
{
    static int given = 0;
    static int (*next)(int) = NULL;
    if (!next)
        next = (int (*)(int))dlsym(RTLD_NEXT, "dup");
    const char* folder = getenv("LMV_TEST_DUP_ZERO_IN");
    if (!given && folder && *folder && fd > 0) {
        char link[64], path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        const size_t length = strlen(folder);
        if (n > (ssize_t)length && strncmp(path, folder, length) == 0 && path[length] == '/') {
            given = 1;
            return dup2(fd, 0);
        }
    }
    return next(fd);
}
