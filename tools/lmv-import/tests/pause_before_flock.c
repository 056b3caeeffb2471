/* Preloaded into lmv-import by the tests: the first flock(LOCK_EX | LOCK_NB) of a file that lies
   directly in the folder LMV_TEST_PAUSE_FLOCK_IN (a job's claim, named or still unnamed) waits
   between the file's opening and its lock until the test lets it go. It tells the test it is there
   by writing one byte into the FIFO LMV_TEST_PAUSE_FIFO, and goes on once the test has opened and
   closed the FIFO for writing. With LMV_TEST_PAUSE_FLOCK_ANY set, the first flock of any kind there
   waits (a folder's own lock included, when the folder lies directly in that folder). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static int inFolder(int fd, const char* folder)
{
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && path[length] == '/' && !strchr(path + length + 1, '/');
}

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) int flock(int fd, int operation)
{
    static int (*next)(int, int) = NULL;
    static int paused = 0;
    if (!next)
        next = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    const char* folder = getenv("LMV_TEST_PAUSE_FLOCK_IN");
    const char* fifo = getenv("LMV_TEST_PAUSE_FIFO");
    if (!paused && folder && *folder && fifo && *fifo && ((operation & LOCK_NB) || getenv("LMV_TEST_PAUSE_FLOCK_ANY")) && inFolder(fd, folder)) {
        paused = 1;
        const int here = open(fifo, O_WRONLY | O_CLOEXEC);
        if (here >= 0) {
            (void)!write(here, "p", 1);
            close(here);
        }
        const int go = open(fifo, O_RDONLY | O_CLOEXEC);
        if (go >= 0) {
            char c;
            while (read(go, &c, 1) > 0) {
            }
            close(go);
        }
    }
    return next(fd, operation);
}
