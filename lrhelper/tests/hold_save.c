/* Preloaded by the tests to know where a process is before they kill it, without timing it.
   In a session, LMV_TEST_HOLD_RENAME_INTO names a folder: the first rename into it (a save's
   finished temporary file going over its photograph) first makes the file LMV_TEST_HOLD_MARKER,
   then waits there until the process is killed, so the save is caught with its temporary file
   named and the photograph untouched.
   In a sender, LMV_TEST_SENT_NEEDLE and LMV_TEST_SENT_MARKER: once a write to a socket that holds
   the needle (the request's path) has gone through whole, the marker file is made. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void makeMarker(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    static int held;
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const char* folder = getenv("LMV_TEST_HOLD_RENAME_INTO");
    const char* marker = getenv("LMV_TEST_HOLD_MARKER");
    const char* slash = to ? strrchr(to, '/') : NULL;
    if (folder && marker && slash && (size_t)(slash - to) == strlen(folder) &&
        strncmp(to, folder, strlen(folder)) == 0 && !__atomic_exchange_n(&held, 1, __ATOMIC_SEQ_CST)) {
        makeMarker(marker);
        for (;;)
            pause();
    }
    return real(from, to);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* data, size_t size)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const ssize_t written = real(fd, data, size);
    const char* needle = getenv("LMV_TEST_SENT_NEEDLE");
    const char* marker = getenv("LMV_TEST_SENT_MARKER");
    struct stat st;
    if (needle && marker && *needle && written > 0 && (size_t)written == size &&
        memmem(data, size, needle, strlen(needle)) && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
        makeMarker(marker);
    return written;
}
