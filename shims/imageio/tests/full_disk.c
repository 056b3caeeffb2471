/* Preloaded by the tests of a program that writes files: the file named by LMV_FULL_FILE (made
 * before the program runs) takes no bytes, as on a disk that is full. Writes to it, through stdio
 * or straight to its descriptor, fail with ENOSPC at once, not only when a buffer is flushed.
 * With LMV_FULL_AFTER=N the file first takes N bytes, as a disk that fills part way through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#pragma GCC visibility push(default)

static long long taken;

/* Whether `size` more bytes are refused; counts them when they are not. */
static int refused(size_t size)
{
    const char* after = getenv("LMV_FULL_AFTER");
    if (!after)
        return 1;
    if (taken + (long long)size > atoll(after))
        return 1;
    taken += (long long)size;
    return 0;
}

static int isFull(int fd)
{
    const char* name = getenv("LMV_FULL_FILE");
    struct stat a, b;
    return fd >= 0 && name && stat(name, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* f)
{
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real)
        real = (size_t(*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    if (size && count && isFull(fileno(f)) && refused(size * count)) {
        errno = ENOSPC;
        return 0;
    }
    return real(data, size, count, f);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (size && isFull(fd) && refused(size)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size);
}
