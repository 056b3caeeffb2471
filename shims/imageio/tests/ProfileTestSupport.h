// Profiles the colour-profile tests share: the test data's files and wide spaces made by lcms.
#pragma once

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

}  // namespace profiletest
