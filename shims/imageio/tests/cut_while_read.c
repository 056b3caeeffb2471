/* Preloaded by the tests of a file cut short while it is read: the file named by LMV_CUT_FILE is
 * truncated to LMV_CUT_AT bytes the moment a reader first maps it or first reads a byte at or past
 * that length, as another program rewriting it would. A reader that maps the file then dies with
 * SIGBUS; one that reads it meets its end early. With LMV_CUT_ON=map only a map cuts it: a file
 * left whole was mapped by no reader. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#pragma GCC visibility push(default)

static int g_cut = 0;

static int isTarget(int fd)
{
    const char* name = getenv("LMV_CUT_FILE");
    struct stat a, b;
    return !g_cut && fd >= 0 && name && stat(name, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

static off_t cutAt(void)
{
    const char* at = getenv("LMV_CUT_AT");
    return at ? (off_t)strtoll(at, NULL, 10) : 0;
}

static void cut(void)
{
    g_cut = 1;
    if (truncate(getenv("LMV_CUT_FILE"), cutAt()) != 0)
        _exit(99);
}

static int onMapOnly(void)
{
    const char* on = getenv("LMV_CUT_ON");
    return on && on[0] == 'm';
}

static void beforeRead(int fd, off_t from, size_t n)
{
    if (n > 0 && !onMapOnly() && isTarget(fd) && from >= 0 && from + (off_t)n > cutAt())
        cut();
}

ssize_t read(int fd, void* buf, size_t n)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    beforeRead(fd, lseek(fd, 0, SEEK_CUR), n);
    return real(fd, buf, n);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t at)
{
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
    beforeRead(fd, at, n);
    return real(fd, buf, n, at);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) { return pread64(fd, buf, n, at); }

/* stdio's own reads do not come through read(): the stream's position tells. */
size_t fread(void* buf, size_t size, size_t n, FILE* f)
{
    static size_t (*real)(void*, size_t, size_t, FILE*);
    if (!real)
        real = (size_t(*)(void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fread");
    beforeRead(fileno(f), ftello(f), size * n);
    return real(buf, size, n, f);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    static void* (*real)(void*, size_t, int, int, int, off_t);
    if (!real)
        real = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap64");
    void* mapped = real(addr, length, prot, flags, fd, offset);
    if (mapped != MAP_FAILED && isTarget(fd))
        cut();
    return mapped;
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap64(addr, length, prot, flags, fd, offset);
}
