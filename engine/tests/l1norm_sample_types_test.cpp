// The smoothing's entry point smooths a plane of every sample type, along its rows and along its
// columns: a row (100, 0, 0) with a = 0.5 becomes (68, 26, 14) in fixed point (its sign kept for
// signed samples), and the exact weighted means in floating point, whichever way it lies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Contrast.h"
#include "ContrastTask.h"

namespace {

constexpr float kA = 0.5f;

std::vector<float> smoothed(int type, int width, int height, float first)
{
    const int n = width > height ? width : height;
    std::vector<uint16_t> q15(n);
    std::vector<float> tf(n);
    L1NormTable(kA, n, nullptr, q15.data());
    L1NormTable(kA, n, tf.data(), nullptr);
    const void* table = type == L1NormTask::kFloat ? static_cast<const void*>(tf.data()) : q15.data();
    const size_t count = size_t(width) * height;
    std::vector<float> out(count);
    auto run = [&](auto* plane) {
        plane[0] = static_cast<std::remove_reference_t<decltype(plane[0])>>(first);
        L1NormTask::DoL1NormTasksOn(plane, width, height, width, table, kA, type, 1, 1);
        for (size_t i = 0; i < count; ++i)
            out[i] = float(plane[i]);
    };
    switch (type) {
    case L1NormTask::kUnsigned8: {
        std::vector<uint8_t> p(count, 0);
        run(p.data());
        break;
    }
    case L1NormTask::kSigned8: {
        std::vector<int8_t> p(count, 0);
        run(p.data());
        break;
    }
    case L1NormTask::kSigned16: {
        std::vector<int16_t> p(count, 0);
        run(p.data());
        break;
    }
    default: {
        std::vector<float> p(count, 0.0f);
        run(p.data());
        break;
    }
    }
    return out;
}

TEST(L1NormSampleTypes, EveryTypeIsSmoothedAlongRowsAndColumns)
{
    const float f1 = (100.0f / 3.0f + 50.0f / 7.0f) / 1.5f;
    const float exact[3] = {(100.0f + 0.5f * (100.0f / 3.0f + 50.0f / 7.0f)) / 1.75f, f1, 100.0f / 7.0f};
    struct Case {
        const char* name;
        int type;
        float first;
        float expected[3];
        float tolerance;
    } cases[] = {
        {"unsigned 8", L1NormTask::kUnsigned8, 100, {68, 26, 14}, 0},
        {"signed 8", L1NormTask::kSigned8, -100, {-70, -28, -15}, 0},
        {"signed 16", L1NormTask::kSigned16, -100, {-70, -28, -15}, 0},
        {"float", L1NormTask::kFloat, 100, {exact[0], exact[1], exact[2]}, 1e-4f},
    };
    for (const Case& c : cases)
        for (bool row : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (row ? " row" : " column"));
            const std::vector<float> got = smoothed(c.type, row ? 3 : 1, row ? 1 : 3, c.first);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << i;
        }
}

// On a plane of several rows and columns the impulse spreads both ways: the sample below the
// corner and the one beside it take the same share.
TEST(L1NormSampleTypes, AnImpulseSpreadsAlongBothDirections)
{
    for (int type : {int(L1NormTask::kUnsigned8), int(L1NormTask::kSigned8), int(L1NormTask::kSigned16),
                     int(L1NormTask::kFloat)}) {
        SCOPED_TRACE(type);
        const float first = type == L1NormTask::kUnsigned8 || type == L1NormTask::kFloat ? 100.0f : -100.0f;
        const std::vector<float> got = smoothed(type, 4, 4, first);
        EXPECT_NE(got[1], 0.0f);
        EXPECT_NE(got[4], 0.0f);
        EXPECT_NEAR(got[1], got[4], type == L1NormTask::kFloat ? 1e-4f : 1.0f);
        EXPECT_NE(got[5], 0.0f);
        EXPECT_LT(std::fabs(got[0]), 100.0f);
    }
}

}  // namespace
