/* Preloaded into an export session by the tests: once the session's main has returned, its sockets
   (the channel and its connections) are closed and the process goes on, as a session that closed
   its channel and is still ending on a loaded machine does, so that an answer given on the closed
   channel alone shows. It goes on for LMV_TEST_SLOW_EXIT_MS, or until the file
   LMV_TEST_SLOW_EXIT_UNTIL exists (the test lets it go). */
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static void rest(long ms)
{
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

__attribute__((destructor)) static void slowExit(void)
{
    const char* text = getenv("LMV_TEST_SLOW_EXIT_MS");
    const char* until = getenv("LMV_TEST_SLOW_EXIT_UNTIL");
    const long ms = text ? strtol(text, NULL, 10) : 0;
    if (ms <= 0 && !until)
        return;
    DIR* fds = opendir("/proc/self/fd");
    if (fds) {
        const int own = dirfd(fds);
        struct dirent* e;
        while ((e = readdir(fds)) != NULL) {
            const int fd = atoi(e->d_name);
            struct stat st;
            if (e->d_name[0] != '.' && fd != own && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
                close(fd);
        }
        closedir(fds);
    }
    if (until) {
        struct stat st;
        while (stat(until, &st) != 0)
            rest(5);
    } else {
        rest(ms);
    }
}
