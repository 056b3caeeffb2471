/* Preloaded into a channel peer by the tests: when the process closes its instance lock (a file
 * whose name ends in ".lock"), it makes the file LMV_TEST_CLOSE_HELD and holds the process there
 * until the file LMV_TEST_CLOSE_GO exists (at most a minute), so that a test sees which of the
 * lock's bytes are still held just before the close would let go of them all. */
#define _GNU_SOURCE 1
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char suffix[] = ".lock";

__attribute__((visibility("default"))) int close(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    const char* held = getenv("LMV_TEST_CLOSE_HELD");
    const char* go = getenv("LMV_TEST_CLOSE_GO");
    if (held && go && fd >= 0) {
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        if (n >= (ssize_t)(sizeof suffix - 1) && memcmp(target + n - (sizeof suffix - 1), suffix, sizeof suffix - 1) == 0) {
            const int made = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (made >= 0)
                real(made);
            const struct timespec pause = {0, 10 * 1000 * 1000};
            for (int i = 0; i < 6000 && access(go, F_OK) != 0; ++i)
                nanosleep(&pause, NULL);
        }
    }
    return real(fd);
}
