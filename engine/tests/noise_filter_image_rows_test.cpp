// The noise filter writes the image's rows and no others: the rows of a larger buffer below the
// image are the caller's and stay as they were, and filtering in place gives the bytes that
// filtering into rows of their own gives, in one piece or in several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "KnownProfiles.h"
#include "nr.h"
#include "noise_photo.h"

using namespace noisetest;

namespace {

struct Case {
    int width, height;
    double stripMegabytes;
};

const Case kCases[] = {
    {64, 48, 0.0},     // one piece, a multiple of 16 rows
    {70, 53, 0.0},     // one piece, rounded up to 64 rows inside
    {200, 600, 0.15},  // three pieces by the strip size
    {300, 2001, 0.0},  // four overlapping pieces
};

std::vector<uint8_t> noisyPicture(int w, int h)
{
    std::vector<uint8_t> clean(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                clean[(size_t(y) * w + x) * 3 + c] = uint8_t(40 + (x * 3 + y * 2 + 37 * c) % 170);
    return withNoise(Rgb8{w, h, clean}, 6.0, 11).pixels;
}

TEST(NoiseFilterImageRows, RowsBelowTheImageAreLeftAndInPlaceEqualsRowsOfTheirOwn)
{
    LMVNProfile profile;
    GetProfileParams(6, &profile);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", strips of " << c.stripMegabytes);
        const int w = c.width, h = c.height, stride = w * 3;
        const std::vector<uint8_t> picture = noisyPicture(w, h);
        // The image is the top of a buffer with two rows more.
        std::vector<uint8_t> buffer(size_t(stride) * (h + 2));
        std::memcpy(buffer.data(), picture.data(), picture.size());
        for (size_t i = picture.size(); i < buffer.size(); ++i)
            buffer[i] = uint8_t(i * 13 + 5);
        const std::vector<uint8_t> before = buffer;
        LMVNParams params{-1, 0, 60, 10, nullptr};
        ASSERT_EQ(0, NoiseFilter(&params, 0, buffer.data(), 1, w, h, c.stripMegabytes, stride, nullptr, nullptr,
                                 &profile.sigma[0][0][0]));
        EXPECT_TRUE(std::equal(buffer.begin() + picture.size(), buffer.end(), before.begin() + picture.size()))
            << "a row below the image was written";
        EXPECT_FALSE(std::equal(picture.begin(), picture.end(), buffer.begin())) << "nothing was filtered";

        // The same picture read from its rows and written to rows elsewhere.
        std::vector<std::vector<uint8_t>> rows(size_t(h), std::vector<uint8_t>(size_t(stride), 0));
        std::vector<unsigned char*> out;
        for (auto& r : rows)
            out.push_back(r.data());
        LMVNParams again{-1, 0, 60, 10, nullptr};
        ASSERT_EQ(0, NoiseFilterRows(&again, 0, picture.data(), out.data(), 1, w, h, stride, c.stripMegabytes,
                                     nullptr, &profile.sigma[0][0][0], nullptr));
        int differing = 0;
        for (int y = 0; y < h; ++y)
            differing += std::memcmp(rows[size_t(y)].data(), buffer.data() + size_t(y) * stride, size_t(stride)) != 0;
        EXPECT_EQ(0, differing) << "rows differ between filtering in place and into other rows";
    }
}

}  // namespace
