/* Preloaded into a program by the tests that check it gives back what it takes of lcms: counts
 * the transforms and profiles the program makes and those it deletes and closes, and at exit writes
 * "transforms MADE DELETED profiles OPENED CLOSED" to the file named by LMV_LCMS_HANDLES_FILE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <lcms2.h>
#include <stdio.h>
#include <stdlib.h>

#pragma GCC visibility push(default)

static long transformsMade, transformsDeleted, profilesOpened, profilesClosed;

static void* next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f)
        abort();
    return f;
}

/* lcms makes and deletes transforms and profiles of its own through the same calls: only the
 * program's are counted. */
static int byProgram(void* caller, void* real)
{
    Dl_info a, b;
    return !(dladdr(caller, &a) && dladdr(real, &b) && a.dli_fbase == b.dli_fbase);
}

cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                 cmsUInt32Number outputFormat, cmsUInt32Number intent, cmsUInt32Number flags)
{
    static cmsHTRANSFORM (*real)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                 cmsUInt32Number);
    if (!real)
        real = (cmsHTRANSFORM(*)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                 cmsUInt32Number))next("cmsCreateTransform");
    cmsHTRANSFORM t = real(input, inputFormat, output, outputFormat, intent, flags);
    transformsMade += t != NULL && byProgram(__builtin_return_address(0), (void*)real);
    return t;
}

void cmsDeleteTransform(cmsHTRANSFORM t)
{
    static void (*real)(cmsHTRANSFORM);
    if (!real)
        real = (void (*)(cmsHTRANSFORM))next("cmsDeleteTransform");
    transformsDeleted += t != NULL && byProgram(__builtin_return_address(0), (void*)real);
    real(t);
}

cmsHPROFILE cmsOpenProfileFromMem(const void* data, cmsUInt32Number size)
{
    static cmsHPROFILE (*real)(const void*, cmsUInt32Number);
    if (!real)
        real = (cmsHPROFILE(*)(const void*, cmsUInt32Number))next("cmsOpenProfileFromMem");
    cmsHPROFILE p = real(data, size);
    profilesOpened += p != NULL && byProgram(__builtin_return_address(0), (void*)real);
    return p;
}

cmsHPROFILE cmsCreate_sRGBProfile(void)
{
    static cmsHPROFILE (*real)(void);
    if (!real)
        real = (cmsHPROFILE(*)(void))next("cmsCreate_sRGBProfile");
    cmsHPROFILE p = real();
    profilesOpened += p != NULL && byProgram(__builtin_return_address(0), (void*)real);
    return p;
}

cmsBool cmsCloseProfile(cmsHPROFILE p)
{
    static cmsBool (*real)(cmsHPROFILE);
    if (!real)
        real = (cmsBool(*)(cmsHPROFILE))next("cmsCloseProfile");
    profilesClosed += p != NULL && byProgram(__builtin_return_address(0), (void*)real);
    return real(p);
}

__attribute__((destructor)) static void report(void)
{
    const char* path = getenv("LMV_LCMS_HANDLES_FILE");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (!f)
        return;
    fprintf(f, "transforms %ld %ld profiles %ld %ld\n", transformsMade, transformsDeleted, profilesOpened,
            profilesClosed);
    fclose(f);
}
