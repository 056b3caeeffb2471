/* Preloaded into lmv-import by the tests, for the entries below the folder LMV_TEST_WALK_ROOT (an
   absolute path; the folder itself included):
   - with LMV_TEST_WALK_LOG, every opening, listing, stat and access check of such an entry is
     written to that file, one "call<TAB>path" a line: the entries the run meets, and how;
   - with LMV_TEST_WALK_FAULT set to "kind:path", that entry fails as one of its kind does:
       broken       every call on it, or on anything below it, fails with EIO (a damaged disk);
       closed       a folder that cannot be opened, nor anything below it reached (EACCES), as one
                    closed to its user; its own stat works;
       unenterable  a folder that can be opened and listed, but nothing below it reached, itself
                    through "folder/." included (EACCES), as one readable but not searchable;
       cut          a folder whose listing breaks off at once with EIO;
       shut         a folder that is listed as it is once, and closed (as closed) from the end of that
                    first listing on: what comes after the walk meets a closed folder;
       failing      the same, failing (as broken) from the end of its first listing on;
       firstlook    an entry whose first look (a stat of it, in any form) fails with EIO, while every
                    later one, and every opening, works.
   Everything else goes to the system as it is. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* The wrappers must stand in the library's dynamic symbol table to come before the C library's
   functions; the attribute keeps them there even in a build that hides symbols by default. */
#define EXPORTED __attribute__((visibility("default")))

/* None stands for no fault and also for a setting that faultKind() cannot read, so a misspelt kind
   injects nothing and reports nothing. */
enum Kind { None, Broken, Closed, Unenterable, Cut, Shut, Failing, FirstLook };

/* The fault's entry had its first listing ended (shut, failing), or its first look (firstlook). */
static int s_listed, s_looked;

/* Counted per thread, so that while one thread writes a log line the calls of the others are still
   logged and failed. */
static __thread int s_inside; /* the shim's own calls go straight through */

static void* next(const char* name)
{
    /* RTLD_NEXT searches only the libraries that come after this one. A plain lookup by name would
       find the wrapper itself, which would then call itself without end. */
    return dlsym(RTLD_NEXT, name);
}

/* `path` made absolute (against `dir`, an open folder or AT_FDCWD), with doubled and trailing
   slashes taken out; "/." parts are kept, since a look through a folder is not the folder. */
static int absolute(int dir, const char* path, char* out, size_t size)
{
    /* Stays empty for an absolute path, so that the join below puts nothing in front of it. */
    char base[PATH_MAX] = "";
    if (!path)
        return 0;
    if (path[0] != '/') {
        if (dir == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return 0;
        } else {
            char link[64];
            /* The kernel's link for an open descriptor gives the folder's path, so that a name
               relative to `dir` can be compared as text with the fault's entry. */
            snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
            /* readlink writes no terminator, hence the byte kept free for the one set below. */
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n <= 0)
                return 0;
            base[n] = '\0';
        }
    }
    char joined[2 * PATH_MAX];
    /* The slash goes in only when both halves hold something: base "/t/a" with path "b//c/" gives
       "/t/a/b//c/", which the loops below turn into "/t/a/b/c". Links and ".." parts are not
       resolved. */
    snprintf(joined, sizeof joined, "%s%s%s", base, path[0] && base[0] ? "/" : "", path);
    size_t w = 0;
    /* A slash is dropped when the last character kept is one too. The bound leaves room for the
       terminator, so a longer path is cut to size - 1 characters. */
    for (size_t r = 0; joined[r] && w + 1 < size; ++r)
        if (!(joined[r] == '/' && w > 0 && out[w - 1] == '/'))
            out[w++] = joined[r];
    /* Stops at one character, so that the root folder stays "/" and does not become an empty
       string. */
    while (w > 1 && out[w - 1] == '/')
        --w;
    out[w] = '\0';
    return 1;
}

/* The path of an open descriptor, for calls that carry no name. On 0 `out` holds nothing usable,
   and the callers neither log the call nor fail it. */
static int fdPath(int fd, char* out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    if (n <= 0)
        return 0;
    out[n] = '\0';
    return 1;
}

/* 0: `path` is not `entry`; 1: it is; 2: it lies below it. */
static int relation(const char* path, const char* entry)
{
    /* Compares text only. With the entry "/t/a", the path "/t/a" gives 1, "/t/a/b" and "/t/a/."
       give 2, and "/t/ab" gives 0, because the character after the prefix is neither the end nor a
       slash. To match, `entry` has to be written as absolute() writes paths, without doubled or
       trailing slashes. */
    const size_t n = strlen(entry);
    if (strncmp(path, entry, n) != 0)
        return 0;
    return path[n] == '\0' ? 1 : path[n] == '/' ? 2 : 0;
}

static void logCall(const char* call, const char* path)
{
    const char* root = getenv("LMV_TEST_WALK_ROOT");
    const char* log = getenv("LMV_TEST_WALK_LOG");
    if (!root || !*root || !log || !*log || relation(path, root) == 0)
        return;
    /* The lock orders the threads of this process; O_APPEND puts each line at the end of the file,
       although every call opens the log anew. */
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&lock);
    ++s_inside;
    /* The C library's open is called directly and not through the wrapper, so writing the log is
       never logged or failed itself. */
    int (*realOpen)(const char*, int, ...) = (int (*)(const char*, int, ...))next("open");
    const int fd = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        /* `path` comes from a buffer of PATH_MAX bytes, and the other 64 hold the call's name, the
           tab and the newline, so the line is not cut and n is its true length. One write keeps
           the line in one piece. */
        char line[PATH_MAX + 64];
        const int n = snprintf(line, sizeof line, "%s\t%s\n", call, path);
        (void)!write(fd, line, (size_t)n);
        close(fd);
    }
    --s_inside;
    pthread_mutex_unlock(&lock);
}

/* Reads the variable anew at each call and splits it at the first colon: "closed:/t/a" gives
   Closed and the entry "/t/a", and a later colon stays part of the path. `entry` may be left unset
   when the result is None. */
static enum Kind faultKind(char* entry, size_t size)
{
    const char* fault = getenv("LMV_TEST_WALK_FAULT");
    if (!fault || !*fault)
        return None;
    const char* colon = strchr(fault, ':');
    if (!colon)
        return None;
    snprintf(entry, size, "%s", colon + 1);
    const size_t n = (size_t)(colon - fault);
    /* The length is compared as well as the letters, because strncmp over n characters alone would
       take a shortened "clos" for "closed". */
    if (n == 6 && strncmp(fault, "broken", n) == 0)
        return Broken;
    if (n == 6 && strncmp(fault, "closed", n) == 0)
        return Closed;
    if (n == 11 && strncmp(fault, "unenterable", n) == 0)
        return Unenterable;
    if (n == 3 && strncmp(fault, "cut", n) == 0)
        return Cut;
    if (n == 4 && strncmp(fault, "shut", n) == 0)
        return Shut;
    if (n == 7 && strncmp(fault, "failing", n) == 0)
        return Failing;
    if (n == 9 && strncmp(fault, "firstlook", n) == 0)
        return FirstLook;
    return None;
}

/* The errno a call on `path` fails with (0: none); `opens` for a call that opens it. */
static int failure(const char* call, const char* path, int opens)
{
    if (s_inside)
        return 0;
    /* Logged before the fault is looked up, so that a call about to fail is in the log too. */
    logCall(call, path);
    char entry[PATH_MAX];
    const enum Kind kind = faultKind(entry, sizeof entry);
    /* With None the entry may never have been filled in, so it must not be compared. */
    const int r = kind == None ? 0 : relation(path, entry);
    if (r == 0)
        return 0;
    switch (kind) {
    case Broken:
        return EIO;
    case Closed:
        /* With the entry /t/a, a stat of /t/a passes, while opening /t/a and any call on /t/a/b
           get EACCES. */
        return r == 2 || opens ? EACCES : 0;
    case Unenterable:
        /* absolute() keeps "/.", so "/t/a/." counts as below /t/a and is refused, while opening or
           looking at "/t/a" passes. */
        return r == 2 ? EACCES : 0;
    case Shut:
        /* Until closedir() sets s_listed the folder behaves normally; from then on the test is the
           one for Closed. */
        return __atomic_load_n(&s_listed, __ATOMIC_SEQ_CST) && (r == 2 || opens) ? EACCES : 0;
    case Failing:
        /* Unlike Shut, this fails the folder's own stat as well. */
        return __atomic_load_n(&s_listed, __ATOMIC_SEQ_CST) ? EIO : 0;
    case FirstLook:
        /* The exchange comes last, so that neither an opening nor a call on something below the
           entry uses up the first look. It hands the old 0 to one caller only: of two threads
           looking at once, just one gets EIO. */
        return r == 1 && !opens && !__atomic_exchange_n(&s_looked, 1, __ATOMIC_SEQ_CST) ? EIO : 0;
    /* Cut ends up here: its openings and looks work, and the readdir wrappers make the fault. */
    default:
        return 0;
    }
}

/* A path that cannot be made absolute gives 0, so the real function gets the call unchanged and
   its own result stands. */
static int checked(int dir, const char* path, const char* call, int opens)
{
    char full[PATH_MAX];
    if (!absolute(dir, path, full, sizeof full))
        return 0;
    return failure(call, full, opens);
}

/* Openings. */
static mode_t modeOf(int flags, va_list ap)
{
    /* A mode is passed only with these flags, and reading an argument that was not passed is
       undefined. O_TMPFILE includes the bit of O_DIRECTORY, so the whole mask is compared;
       otherwise opening a folder with O_DIRECTORY would read a missing mode. */
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

/* `name` serves as the wrapper, as the symbol to look up and as the call in the log. The real
   function is looked up at the first call and kept. A fault sets errno and returns -1, as a failed
   system call does, without reaching the system; otherwise the arguments go on, with mode 0 if the
   caller gave none. */
#define OPEN(name)                                                                                           \
    EXPORTED int name(const char* path, int flags, ...)                                                      \
    {                                                                                                        \
        static int (*real)(const char*, int, ...) = NULL;                                                    \
        if (!real)                                                                                           \
            real = (int (*)(const char*, int, ...))next(#name);                                              \
        va_list ap;                                                                                          \
        va_start(ap, flags);                                                                                 \
        const mode_t mode = modeOf(flags, ap);                                                               \
        va_end(ap);                                                                                          \
        const int error = checked(AT_FDCWD, path, #name, 1);                                                 \
        if (error) {                                                                                         \
            errno = error;                                                                                   \
            return -1;                                                                                       \
        }                                                                                                    \
        return real(path, flags, mode);                                                                      \
    }
/* The C library exports both names, and a program's large-file settings decide which it calls, so
   each needs its wrapper. */
OPEN(open)
OPEN(open64)

#define OPEN_AT(name)                                                                                        \
    EXPORTED int name(int dir, const char* path, int flags, ...)                                             \
    {                                                                                                        \
        static int (*real)(int, const char*, int, ...) = NULL;                                               \
        if (!real)                                                                                           \
            real = (int (*)(int, const char*, int, ...))next(#name);                                         \
        va_list ap;                                                                                          \
        va_start(ap, flags);                                                                                 \
        const mode_t mode = modeOf(flags, ap);                                                               \
        va_end(ap);                                                                                          \
        const int error = checked(dir, path, #name, 1);                                                      \
        if (error) {                                                                                         \
            errno = error;                                                                                   \
            return -1;                                                                                       \
        }                                                                                                    \
        return real(dir, path, flags, mode);                                                                 \
    }
OPEN_AT(openat)
OPEN_AT(openat64)

EXPORTED int __open_2(const char* path, int flags)
{
    /* Programs built with the C library's fortified headers call these forms when they pass no
       mode. They go through the wrappers above, so the log shows "open" and not this name. */
    return open(path, flags);
}
EXPORTED int __open64_2(const char* path, int flags)
{
    return open64(path, flags);
}
EXPORTED int __openat_2(int dir, const char* path, int flags)
{
    return openat(dir, path, flags);
}
EXPORTED int __openat64_2(int dir, const char* path, int flags)
{
    return openat64(dir, path, flags);
}

/* The C library's fopen opens its file internally, without passing through the open wrapper, so it
   needs a check of its own. The mode plays no part: opening to write is checked like opening to
   read. */
#define FOPEN(name)                                                                                          \
    EXPORTED FILE* name(const char* path, const char* mode)                                                  \
    {                                                                                                        \
        static FILE* (*real)(const char*, const char*) = NULL;                                               \
        if (!real)                                                                                           \
            real = (FILE * (*)(const char*, const char*)) next(#name);                                       \
        const int error = checked(AT_FDCWD, path, #name, 1);                                                 \
        if (error) {                                                                                         \
            errno = error;                                                                                   \
            return NULL;                                                                                     \
        }                                                                                                    \
        return real(path, mode);                                                                             \
    }
FOPEN(fopen)
FOPEN(fopen64)

/* Listings: the folder of each listing is kept, for a cut one. */
static struct {
    /* Null marks a free slot. Otherwise this is the key by which readdir and closedir, which are
       given no path, find the folder they work on. */
    DIR* dir;
    char path[PATH_MAX];
} s_listings[256];
static pthread_mutex_t s_listingsLock = PTHREAD_MUTEX_INITIALIZER;

static void keepListing(DIR* dir, const char* path)
{
    pthread_mutex_lock(&s_listingsLock);
    /* Takes the first slot that is free or already holds this DIR: the C library can hand out the
       address of a closed listing again, and the new path must then replace the old one. With
       every slot taken by another listing, this one is not kept and the listing faults pass it by. */
    for (size_t i = 0; i < sizeof s_listings / sizeof s_listings[0]; ++i)
        if (!s_listings[i].dir || s_listings[i].dir == dir) {
            s_listings[i].dir = dir;
            snprintf(s_listings[i].path, sizeof s_listings[i].path, "%s", path);
            break;
        }
    pthread_mutex_unlock(&s_listingsLock);
}

static int listingCut(DIR* dir)
{
    char entry[PATH_MAX];
    if (s_inside || faultKind(entry, sizeof entry) != Cut)
        return 0;
    int cut = 0;
    pthread_mutex_lock(&s_listingsLock);
    /* Only the entry itself counts: with "cut:/t/a" a listing of /t/a/b reads on as usual. */
    for (size_t i = 0; i < sizeof s_listings / sizeof s_listings[0]; ++i)
        if (s_listings[i].dir == dir)
            cut = relation(s_listings[i].path, entry) == 1;
    pthread_mutex_unlock(&s_listingsLock);
    return cut;
}

/* The end of a listing of the fault's entry, for the faults that begin there. */
EXPORTED int closedir(DIR* dir)
{
    static int (*real)(DIR*) = NULL;
    if (!real)
        real = (int (*)(DIR*))next("closedir");
    char entry[PATH_MAX];
    const enum Kind kind = s_inside ? None : faultKind(entry, sizeof entry);
    if (kind == Shut || kind == Failing) {
        int ended = 0;
        /* The slot is freed before the listing is really closed. Afterwards another thread could
           be given the same address for a new listing, and its slot would be cleared here. */
        pthread_mutex_lock(&s_listingsLock);
        for (size_t i = 0; i < sizeof s_listings / sizeof s_listings[0]; ++i)
            if (s_listings[i].dir == dir) {
                /* Closing a listing of a folder below the entry frees its slot but does not start
                   the fault. Whether the listing was read to its end is not asked. */
                ended = relation(s_listings[i].path, entry) == 1;
                s_listings[i].dir = NULL;
            }
        pthread_mutex_unlock(&s_listingsLock);
        /* Nothing sets the flag back, so the fault holds for the rest of the process. */
        if (ended)
            __atomic_store_n(&s_listed, 1, __ATOMIC_SEQ_CST);
    }
    return real(dir);
}

EXPORTED DIR* opendir(const char* path)
{
    static DIR* (*real)(const char*) = NULL;
    if (!real)
        real = (DIR * (*)(const char*)) next("opendir");
    char full[PATH_MAX];
    /* Resolved here and not through checked(), because keepListing() needs the path again once the
       folder is open. */
    const int known = absolute(AT_FDCWD, path, full, sizeof full);
    const int error = known ? failure("opendir", full, 1) : 0;
    if (error) {
        errno = error;
        return NULL;
    }
    DIR* dir = real(path);
    if (dir && known)
        keepListing(dir, full);
    return dir;
}

EXPORTED DIR* fdopendir(int fd)
{
    static DIR* (*real)(int) = NULL;
    if (!real)
        real = (DIR * (*)(int)) next("fdopendir");
    /* No fault is injected here, since the opening that gave the descriptor is where it applies.
       The descriptor stays open inside the listing, so its path can still be read afterwards. */
    DIR* dir = real(fd);
    char full[PATH_MAX];
    if (dir && fdPath(fd, full, sizeof full)) {
        logCall("fdopendir", full);
        keepListing(dir, full);
    }
    return dir;
}

EXPORTED struct dirent* readdir(DIR* dir)
{
    static struct dirent* (*real)(DIR*) = NULL;
    if (!real)
        real = (struct dirent * (*)(DIR*)) next("readdir");
    /* A null result means the end as well as an error, and only errno tells them apart, so it must
       be set for the break to show. The very first read fails, before any entry comes out. */
    if (listingCut(dir)) {
        errno = EIO;
        return NULL;
    }
    return real(dir);
}

EXPORTED struct dirent64* readdir64(DIR* dir)
{
    static struct dirent64* (*real)(DIR*) = NULL;
    if (!real)
        real = (struct dirent64 * (*)(DIR*)) next("readdir64");
    if (listingCut(dir)) {
        errno = EIO;
        return NULL;
    }
    return real(dir);
}

/* Looks: stat, lstat, fstatat, statx and access, in each of the forms the C library has. */
#define LOOK(name, type)                                                                                     \
    EXPORTED int name(const char* path, type* st)                                                            \
    {                                                                                                        \
        static int (*real)(const char*, type*) = NULL;                                                       \
        if (!real)                                                                                           \
            real = (int (*)(const char*, type*))next(#name);                                                 \
        const int error = checked(AT_FDCWD, path, #name, 0);                                                 \
        if (error) {                                                                                         \
            errno = error;                                                                                   \
            return -1;                                                                                       \
        }                                                                                                    \
        return real(path, st);                                                                               \
    }
/* Whether a program calls these or the __xstat forms below depends on the C library headers it was
   built with, so both sets are wrapped. */
LOOK(stat, struct stat)
LOOK(stat64, struct stat64)
LOOK(lstat, struct stat)
LOOK(lstat64, struct stat64)

#define OLD_LOOK(name, type)                                                                                 \
    EXPORTED int name(int version, const char* path, type* st)                                               \
    {                                                                                                        \
        static int (*real)(int, const char*, type*) = NULL;                                                  \
        if (!real)                                                                                           \
            real = (int (*)(int, const char*, type*))next(#name);                                            \
        const int error = checked(AT_FDCWD, path, #name, 0);                                                 \
        if (error) {                                                                                         \
            errno = error;                                                                                   \
            return -1;                                                                                       \
        }                                                                                                    \
        return real(version, path, st);                                                                      \
    }
OLD_LOOK(__xstat, struct stat)
OLD_LOOK(__xstat64, struct stat64)
OLD_LOOK(__lxstat, struct stat)
OLD_LOOK(__lxstat64, struct stat64)

static int lookAt(int dir, const char* path, int flags, const char* call)
{
    char full[PATH_MAX];
    /* With AT_EMPTY_PATH an empty path means the descriptor itself, so the path is read from it.
       The other flags play no part: a look that follows links and one that does not are matched by
       the same text. */
    if ((flags & AT_EMPTY_PATH) && path && !*path) {
        if (!fdPath(dir, full, sizeof full))
            return 0;
        return failure(call, full, 0);
    }
    return checked(dir, path, call, 0);
}

#define LOOK_AT(name, type)                                                                                  \
    EXPORTED int name(int dir, const char* path, type* st, int flags)                                        \
    {                                                                                                        \
        static int (*real)(int, const char*, type*, int) = NULL;                                             \
        if (!real)                                                                                           \
            real = (int (*)(int, const char*, type*, int))next(#name);                                       \
        const int error = lookAt(dir, path, flags, #name);                                                   \
        if (error) {                                                                                         \
            errno = error;                                                                                   \
            return -1;                                                                                       \
        }                                                                                                    \
        return real(dir, path, st, flags);                                                                   \
    }
LOOK_AT(fstatat, struct stat)
LOOK_AT(fstatat64, struct stat64)

EXPORTED int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* st)
{
    static int (*real)(int, const char*, int, unsigned int, struct statx*) = NULL;
    if (!real)
        real = (int (*)(int, const char*, int, unsigned int, struct statx*))next("statx");
    const int error = lookAt(dir, path, flags, "statx");
    if (error) {
        errno = error;
        return -1;
    }
    return real(dir, path, flags, mask, st);
}

EXPORTED int access(const char* path, int mode)
{
    static int (*real)(const char*, int) = NULL;
    if (!real)
        real = (int (*)(const char*, int))next("access");
    /* An access check counts as a look and not as an opening: a closed entry still answers for
       itself, and a firstlook entry has its first look used up by it. */
    const int error = checked(AT_FDCWD, path, "access", 0);
    if (error) {
        errno = error;
        return -1;
    }
    return real(path, mode);
}

EXPORTED int faccessat(int dir, const char* path, int mode, int flags)
{
    static int (*real)(int, const char*, int, int) = NULL;
    if (!real)
        real = (int (*)(int, const char*, int, int))next("faccessat");
    /* lookAt() and not checked(), because AT_EMPTY_PATH may be among the flags here too. */
    const int error = lookAt(dir, path, flags, "faccessat");
    if (error) {
        errno = error;
        return -1;
    }
    return real(dir, path, mode, flags);
}
