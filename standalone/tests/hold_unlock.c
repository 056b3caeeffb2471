/* Preloaded into the standalone program by the tests: once the start-up lock's file is removed (the
 * lock let go), it makes the file LMV_TEST_UNLOCK_HELD and holds the process there until the file
 * LMV_TEST_UNLOCK_GO exists (at most a minute), so that a test starts another instance while this
 * one has let go of its lock but not yet ended. */
#define _GNU_SOURCE 1
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char lockName[] = "/LumivantOmnisStandalone.lock";

__attribute__((visibility("default"))) int unlink(const char* path)
{
    static int (*real)(const char*);
    if (!real)
        real = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
    const int result = real(path);
    const size_t n = strlen(path);  /* unlink takes no null name */
    const char* held = getenv("LMV_TEST_UNLOCK_HELD");
    const char* go = getenv("LMV_TEST_UNLOCK_GO");
    if (result == 0 && held && go && n >= sizeof lockName - 1 && strcmp(path + n - (sizeof lockName - 1), lockName) == 0) {
        const int fd = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
        const struct timespec pause = {0, 10 * 1000 * 1000};
        for (int i = 0; i < 6000 && access(go, F_OK) != 0; ++i)
            nanosleep(&pause, NULL);
    }
    return result;
}
