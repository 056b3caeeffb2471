/* Preloaded into lmv-import by the tests: every opening of the path LMV_TEST_OPEN_REFUSED names fails
   with EACCES although the file's permissions let it be read, as a security module's refusal does.
   Other files open as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int refused(const char* path)
{
    const char* name = getenv("LMV_TEST_OPEN_REFUSED");
    return name && *name && path && strcmp(path, name) == 0;
}

static mode_t modeOf(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    static int (*next)(const char*, int, ...) = NULL;
    if (!next)
        next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return next(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...)
{
    static int (*next)(const char*, int, ...) = NULL;
    if (!next)
        next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return next(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...)
{
    static int (*next)(int, const char*, int, ...) = NULL;
    if (!next)
        next = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return next(dir, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dir, const char* path, int flags, ...)
{
    static int (*next)(int, const char*, int, ...) = NULL;
    if (!next)
        next = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat64");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return next(dir, path, flags, mode);
}
