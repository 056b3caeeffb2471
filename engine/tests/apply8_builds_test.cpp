// The plain and the AVX2 engine builds correct an 8-bit photograph to the same byte with every
// built-in preset: the vector paths round exactly as the plain ones.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#include <string>
#include <vector>

#include "LMV.h"
#include "LMVNoise.h"
#include "LmvLibraryNames.h"
#include "calc_test_photo.h"

namespace {

// One engine build loaded at run time, with its entry points held as function pointers so that
// both builds can be called in one process. The pointer types are taken from the header's
// declarations, so a changed signature there carries over to the calls here. The object owns the
// library handle: a copy would close it twice.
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
        // RTLD_LOCAL keeps this build's symbols out of the global scope, since both builds export
        // the same names; each lookup below goes through its own handle. RTLD_NOW makes an
        // unresolved symbol fail here and not in the middle of a correction.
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
    // False after a failed load too, as the pointers then keep their null defaults. Check it
    // before correct(), which calls through them unguarded.
    bool ok() const { return create && destroy && calc && apply && setParam && release; }

    std::vector<uint8_t> correct(const calctest::Rgb8& photo, int preset)
    {
        // Four bytes a pixel with alpha, rows padded: the 16-pixel groups of the 4-byte layout.
        const int stride = photo.width * 4 + 8;
        // Alpha and row padding start as 0x33 and are returned with the colours, so a build that
        // writes to them differently fails the comparison as well. A photo 512 pixels wide gets a
        // stride of 2056 bytes.
        std::vector<uint8_t> bytes((size_t)stride * photo.height, 0x33);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                for (int c = 0; c < 3; ++c)
                    bytes[(size_t)y * stride + x * 4 + c] = photo.rgb[((size_t)y * photo.width + x) * 3 + c];
        LMVIMAGE image{photo.width, photo.height, stride, LMV_PF_RGBA8, bytes.data()};
        LMVENGINE* engine = create();
        // The analysis has to come before the correction, which overwrites the same buffer.
        LMVPROFILE* profile = calc(&image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
        LMVPARAM param;
        setParam(&param, preset);
        EXPECT_GE(apply(&image, engine, profile, &param, nullptr, 100, nullptr), 0);
        // Profile and engine go back to the library that made them, while it is still loaded.
        release(profile);
        destroy(engine);
        return bytes;
    }
};

TEST(EngineBuilds, CorrectionsAreByteIdentical)
{
    __builtin_cpu_init();
    // Checked before the AVX2 build is loaded, as its instructions would fault on a processor
    // without them.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    EngineLibrary plain(LMV_ENGINE_LIB_NAME), avx(LMV_ENGINE_AVX_LIB_NAME);
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(avx.ok());
    const calctest::Rgb8 photo = calctest::photo("astronaut.png");
    ASSERT_GT(photo.width, 0);
    // Each call fills a fresh buffer from the photo, so no preset works on the output of another.
    for (int preset = 0; preset <= 8; ++preset)
        EXPECT_EQ(plain.correct(photo, preset), avx.correct(photo, preset)) << "preset " << preset;
}

// Noise analysis and removal (both builds share no code path for their vector rows): a photograph
// with added noise gives the same two measurements and the same removed pixels.
TEST(EngineBuilds, NoiseAnalysisAndRemovalAreByteIdentical)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    struct Noise {
        void* lib = nullptr;
        decltype(&PrecalcNoise) precalc = nullptr;
        decltype(&RemoveNoisePreset) remove = nullptr;
        decltype(&ReleaseLMVNBLOCK) release = nullptr;
        explicit Noise(const char* name)
        {
            const std::string path = std::string(LMV_STAGE_DIR) + "/lib/lumivant/" + name;
            lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                return;
            precalc = reinterpret_cast<decltype(precalc)>(dlsym(lib, "PrecalcNoise"));
            remove = reinterpret_cast<decltype(remove)>(dlsym(lib, "RemoveNoisePreset"));
            release = reinterpret_cast<decltype(release)>(dlsym(lib, "ReleaseLMVNBLOCK"));
        }
        ~Noise()
        {
            if (lib)
                dlclose(lib);
        }
        // The measured profiles and the image after removal with `preset` on four threads.
        std::vector<uint8_t> run(std::vector<uint8_t> rgb, int width, int height, int preset)
        {
            // The image points into the by-value copy, which removal changes in place; the
            // caller's noisy picture stays the same for the next preset and build.
            LMVIMAGE image{width, height, width * 3, LMV_PF_RGB8, rgb.data()};
            LMVNBLOCK* block = precalc(&image, -1, nullptr);
            EXPECT_NE(block, nullptr);
            if (!block)
                return {};
            // Copies one whole profile element as raw bytes, so even a difference in the lowest
            // bit counts. This must happen before the block is released.
            std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(block->baseProfile),
                                     reinterpret_cast<const uint8_t*>(block->baseProfile + 1));
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(block->sensitiveProfile),
                       reinterpret_cast<const uint8_t*>(block->sensitiveProfile + 1));
            out.push_back(uint8_t(block->baseStatus));
            out.push_back(uint8_t(block->sensitiveStatus));
            out.push_back(uint8_t(remove(&image, block, preset, 0, 0, 4)));
            release(block);
            // Appended only after removal has run, so these are the processed pixels.
            out.insert(out.end(), rgb.begin(), rgb.end());
            return out;
        }
    };
    Noise plain(LMV_ENGINE_LIB_NAME), avx(LMV_ENGINE_AVX_LIB_NAME);
    ASSERT_TRUE(plain.precalc && plain.remove && plain.release);
    ASSERT_TRUE(avx.precalc && avx.remove && avx.release);
    const calctest::Rgb8 photo = calctest::photo("astronaut.png");
    ASSERT_GT(photo.width, 0);
    std::vector<uint8_t> noisy = photo.rgb;
    uint32_t seed = 3;
    for (uint8_t& v : noisy) {
        // A fixed seed gives the same noise on every run. Bits 16 and up are used because the low
        // bits of such a generator repeat quickly. The first step gives 3310558080, shifted 50515,
        // modulo 25 is 15, so the first sample rises by 3. Offsets span -12 to 12, and the clamp
        // keeps 250 + 12 at 255 where a bare cast would wrap to 6.
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(std::min(255, std::max(0, int(v) + int((seed >> 16) % 25) - 12)));
    }
    for (int preset : {1, 3, 4})
        EXPECT_EQ(plain.run(noisy, photo.width, photo.height, preset), avx.run(noisy, photo.width, photo.height, preset))
            << "preset " << preset;
}

}  // namespace
