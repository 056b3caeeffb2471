// Profiles the colour-profile tests share: the test data's files and wide spaces made by lcms.
#pragma once

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "ImageIO.h"

namespace profiletest {

inline std::vector<uint8_t> ProfileFile(const char* name)
{
    std::ifstream f(std::string(LMV_TESTDATA_DIR) + "/profiles/" + name, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    EXPECT_GT(bytes.size(), 128u) << name;
    return bytes;
}

// The profile's bytes; the profile is closed.
inline std::vector<uint8_t> Saved(cmsHPROFILE p)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// A wide space of the given gamma: two gammas give profiles of one size.
inline std::vector<uint8_t> WideOfGamma(double gamma)
{
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(curve);
    return Saved(p);
}

// The 3,144-byte sRGB profile astronaut.png carries: the one cameras and editors write.
inline std::vector<uint8_t> CommonSrgb()
{
    lmv::imageio::Image img;
    lmv::imageio::SourceInfo info;
    std::string error;
    EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", img, info, error)) << error;
    EXPECT_EQ(info.iccProfile.size(), 3144u);
    return info.iccProfile;
}

// What lcms makes of the image row by row with a transform made for it alone: the conversion as
// it was before any shortcut.
inline lmv::imageio::Image RowByRow(lmv::imageio::Image img, const std::vector<uint8_t>& from,
                                    const std::vector<uint8_t>& to)
{
    cmsHPROFILE a = from.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = to.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    const bool is16 = img.bitsPerSample == 16;
    const cmsUInt32Number format =
        img.channels == 4 ? (is16 ? TYPE_RGBA_16 : TYPE_RGBA_8) : (is16 ? TYPE_RGB_16 : TYPE_RGB_8);
    cmsHTRANSFORM t = cmsCreateTransform(a, format, b, format, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_BLACKPOINTCOMPENSATION);
    EXPECT_NE(t, nullptr);
    for (int y = 0; y < img.height; ++y)
        cmsDoTransform(t, img.row(y), img.row(y), cmsUInt32Number(img.width));
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return img;
}

inline bool SameBytes(const lmv::imageio::Image& a, const lmv::imageio::Image& b)
{
    const size_t bytes = size_t(a.width) * a.channels * (a.bitsPerSample / 8);
    for (int y = 0; y < a.height; ++y)
        if (!std::equal(a.row(y), a.row(y) + bytes, b.row(y)))
            return false;
    return true;
}

// `n` threads of their own for the conversion's bands.
inline lmv::imageio::ParallelJobs Threads(int n)
{
    lmv::imageio::ParallelJobs jobs;
    jobs.threads = n;
    jobs.run = [](int count, const std::function<void(int)>& job) {
        std::vector<std::thread> threads;
        for (int i = 1; i < count; ++i)
            threads.emplace_back(job, i);
        job(0);
        for (std::thread& t : threads)
            t.join();
    };
    return jobs;
}

}  // namespace profiletest
