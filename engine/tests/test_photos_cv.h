// The test photographs as OpenCV blue-green-red matrices, for the face and clip-art tests.
#pragma once

#include <opencv2/core.hpp>

#include "test_photos.h"

namespace testphotos {

inline cv::Mat loadBgr(const char* name)
{
    const Rgb8 rgb = photo(name);
    cv::Mat m(rgb.height, rgb.width, CV_8UC3);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* s = &rgb.rgb[((size_t)y * rgb.width + x) * 3];
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(s[2], s[1], s[0]);
        }
    return m;
}

}  // namespace testphotos
