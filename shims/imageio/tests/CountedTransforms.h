// The transforms lcms makes, counted: the program's calls come here first, then go to lcms.
// Included by one source of a test program.
#pragma once

#include <lcms2.h>

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<int> g_made{0};
}
extern "C" cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE in, cmsUInt32Number inFormat, cmsHPROFILE out,
                                            cmsUInt32Number outFormat, cmsUInt32Number intent, cmsUInt32Number flags)
{
    using Make = cmsHTRANSFORM (*)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                   cmsUInt32Number);
    static const Make lcms = reinterpret_cast<Make>(dlsym(RTLD_NEXT, "cmsCreateTransform"));
    ++g_made;
    return lcms(in, inFormat, out, outFormat, intent, flags);
}
