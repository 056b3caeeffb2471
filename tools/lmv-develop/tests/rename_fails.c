/* Preloaded into lmv-develop by the tests: a rename onto the path LMV_TEST_RENAME_FAILS_TO names
   fails with the error number LMV_TEST_RENAME_ERRNO gives, as a full disk, a quota, a name the file
   system cannot take or another failure of the last step fails it. Other renames go on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Seen by the dynamic linker although the build hides symbols by default. */
__attribute__((visibility("default"))) int rename(const char* from, const char* to)
{
    static int (*next)(const char*, const char*) = NULL;
    if (!next)
        next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const char* refused = getenv("LMV_TEST_RENAME_FAILS_TO");
    const char* number = getenv("LMV_TEST_RENAME_ERRNO");
    if (refused && number && to && strcmp(to, refused) == 0) {
        errno = atoi(number);
        return -1;
    }
    return next(from, to);
}
