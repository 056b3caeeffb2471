// The plain and the AVX2 engine builds measure an image to the same bit: the analysis is defined
// to the rounding, so the instruction set must not change a statistic.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "Calculate.h"
#include "LmvLibraryNames.h"
#include "calc_test_photo.h"

namespace {

struct Engine {
    void* lib = nullptr;
    void* (*calc)(void*, int, int, int (*)(int, int, void*), void*, int) = nullptr;
    void (*release)(LVIMAGEPARAM*) = nullptr;
    // A library that does not load leaves calc and release null, and so does a symbol that is not
    // found. The test has to check both pointers before it calls through them.
    explicit Engine(const char* name)
    {
        const std::string path = std::string(LMV_STAGE_DIR) + "/lib/lumivant/" + name;
        // Both builds export the same names. RTLD_LOCAL keeps each library's symbols to its own
        // handle.
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        calc = reinterpret_cast<decltype(calc)>(dlsym(lib, "CalcImageBlobParam"));
        release = reinterpret_cast<decltype(release)>(dlsym(lib, "_FreeImageParam"));
    }
    ~Engine()
    {
        if (lib)
            dlclose(lib);
    }
};

TEST(EngineBuilds, StatisticsAreBitIdentical)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    Engine plain(LMV_ENGINE_LIB_NAME), avx(LMV_ENGINE_AVX_LIB_NAME);
    ASSERT_TRUE(plain.calc && plain.release);
    ASSERT_TRUE(avx.calc && avx.release);
    for (const char* name : {"coffee.png", "astronaut.png"}) {
        // Each engine gets its own copy of the photograph, so nothing one does to the samples can
        // reach the other.
        calctest::Blob8 a(calctest::photo(name)), b(calctest::photo(name));
        auto* pa = static_cast<LVIMAGEPARAM*>(plain.calc(&a.blob, 0x80, 1, nullptr, nullptr, 4));
        auto* pb = static_cast<LVIMAGEPARAM*>(avx.calc(&b.blob, 0x80, 1, nullptr, nullptr, 4));
        // Values up to 3 are codes and not addresses, so they are ruled out before the record is
        // read.
        ASSERT_GT(reinterpret_cast<intptr_t>(pa), 3) << name;
        ASSERT_GT(reinterpret_cast<intptr_t>(pb), 3) << name;
        EXPECT_EQ(0, memcmp(pa->fTintGain, pb->fTintGain, sizeof pa->fTintGain)) << name;
        // Compares the bytes from iPercentileLevel up to iFAEFaceStrength, so moving a field in
        // the record changes what is covered.
        EXPECT_EQ(0, memcmp(pa->iPercentileLevel, pb->iPercentileLevel,
                            offsetof(LVIMAGEPARAM, iFAEFaceStrength) - offsetof(LVIMAGEPARAM, iPercentileLevel)))
            << name;
        EXPECT_EQ(0, memcmp(&pa->dBrightShare, &pb->dBrightShare, 90 * sizeof(double))) << name;
        // Each record goes back to the library that made it, while that library is still loaded.
        plain.release(pa);
        avx.release(pb);
    }
}

}  // namespace
