// Included by a test file that is also built against the AVX2 engine: that build of its tests (its
// vector rows) runs only where the processor has AVX2.
#pragma once

#include <gtest/gtest.h>

#ifdef LMV_TEST_AVX2_BUILD
namespace avx2only {
class Avx2Only : public ::testing::Environment {
    void SetUp() override
    {
        if (!__builtin_cpu_supports("avx2"))
            GTEST_SKIP() << "no AVX2 on this processor";
    }
};
inline const auto* const kAvx2Only = ::testing::AddGlobalTestEnvironment(new Avx2Only);
}  // namespace avx2only
#endif
