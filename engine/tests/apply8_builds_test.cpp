// The plain and the AVX2 engine builds correct an 8-bit photograph to the same byte with every
// built-in preset: the vector paths round exactly as the plain ones.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "LMV.h"
#include "LmvLibraryNames.h"
#include "calc_test_photo.h"

namespace {

struct EngineLibrary {
    void* lib = nullptr;
    decltype(&LMV_CreateEngine) create = nullptr;
    decltype(&LMV_DestroyEngine) destroy = nullptr;
    decltype(&LMV_Calc) calc = nullptr;
    decltype(&LMV_Apply) apply = nullptr;
    decltype(&LMV_SetParam) setParam = nullptr;
    decltype(&LMV_ReleaseProfile) release = nullptr;
    explicit EngineLibrary(const char* name)
    {
        const std::string path = std::string(LMV_STAGE_DIR) + "/lib/lumivant/" + name;
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "LMV_CreateEngine"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "LMV_DestroyEngine"));
        calc = reinterpret_cast<decltype(calc)>(dlsym(lib, "LMV_Calc"));
        apply = reinterpret_cast<decltype(apply)>(dlsym(lib, "LMV_Apply"));
        setParam = reinterpret_cast<decltype(setParam)>(dlsym(lib, "LMV_SetParam"));
        release = reinterpret_cast<decltype(release)>(dlsym(lib, "LMV_ReleaseProfile"));
    }
    ~EngineLibrary()
    {
        if (lib)
            dlclose(lib);
    }
    bool ok() const { return create && destroy && calc && apply && setParam && release; }

    std::vector<uint8_t> correct(const calctest::Rgb8& photo, int preset)
    {
        // Four bytes a pixel with alpha, rows padded: the 16-pixel groups of the 4-byte layout.
        const int stride = photo.width * 4 + 8;
        std::vector<uint8_t> bytes((size_t)stride * photo.height, 0x33);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                for (int c = 0; c < 3; ++c)
                    bytes[(size_t)y * stride + x * 4 + c] = photo.rgb[((size_t)y * photo.width + x) * 3 + c];
        LMVIMAGE image{photo.width, photo.height, stride, LMV_PF_RGBA8, bytes.data()};
        LMVENGINE* engine = create();
        LMVPROFILE* profile = calc(&image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
        LMVPARAM param;
        setParam(&param, preset);
        EXPECT_GE(apply(&image, engine, profile, &param, nullptr, 100, nullptr), 0);
        release(profile);
        destroy(engine);
        return bytes;
    }
};

TEST(EngineBuilds, CorrectionsAreByteIdentical)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    EngineLibrary plain(LMV_ENGINE_LIB_NAME), avx(LMV_ENGINE_AVX_LIB_NAME);
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(avx.ok());
    const calctest::Rgb8 photo = calctest::photo("astronaut.png");
    ASSERT_GT(photo.width, 0);
    for (int preset = 0; preset <= 8; ++preset)
        EXPECT_EQ(plain.correct(photo, preset), avx.correct(photo, preset)) << "preset " << preset;
}

}  // namespace
