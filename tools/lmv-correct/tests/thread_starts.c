/* Preloaded into lmv-correct by the tests: counts the threads the process starts and, when it exits,
   writes the count and the pieces of work its work pool handed to threads (-1 without a pool) to
   the file LMV_TEST_THREAD_STARTS names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>

static atomic_long starts;

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                          void* (*run)(void*), void* arg)
{
    static int (*next)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) = NULL;
    if (!next)
        next = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT, "pthread_create");
    const int rc = next(thread, attr, run, arg);
    if (rc == 0)
        atomic_fetch_add(&starts, 1);
    return rc;
}

__attribute__((destructor)) static void writeCount(void)
{
    const char* path = getenv("LMV_TEST_THREAD_STARTS");
    long (*handedOut)(void) = (long (*)(void))dlsym(RTLD_DEFAULT, "LmvWorkHandedOut");
    FILE* f = path && *path ? fopen(path, "w") : NULL;
    if (f) {
        fprintf(f, "%ld %ld\n", atomic_load(&starts), handedOut ? handedOut() : -1L);
        fclose(f);
    }
}
