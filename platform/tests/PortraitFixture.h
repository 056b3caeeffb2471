// The one-face test photograph as an 8-bit RGB buffer, where its eyes are, and red pupils
// painted into them.
#pragma once

#include "FaceDetector.h"
#include "ImageIO.h"
#include "LMV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Reads the test photograph, has the detector find the face and eyes in a grey version of it, and
// lets a test redden the pupils and measure how red they are afterwards. load() comes first, since
// painting and measuring both walk the eye rectangles it stores. They share radius() and the same
// disc test, so the measure covers exactly the painted pixels. The measured image is a parameter,
// and must have the pixel size of rgb and 8-bit samples for the positions to match.
struct Portrait {
    lmv::imageio::Image rgb;
    std::vector<lmv::facekit::Rect> eyes;  // left to right
    lmv::facekit::Rect face;

    // Failures are recorded with EXPECT_ because the fatal ASSERT_ forms need a function returning
    // void; a test may therefore go on with no eyes.
    static Portrait load()
    {
        Portrait p;
        std::string error;
        EXPECT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png", p.rgb, error))
            << error;
        std::vector<uint8_t> grey(size_t(p.rgb.width) * size_t(p.rgb.height));
        for (int y = 0; y < p.rgb.height; ++y)
            for (int x = 0; x < p.rgb.width; ++x) {
                const uint8_t* px = p.rgb.row(y) + size_t(x) * p.rgb.bytesPerPixel();
                // The weights add up to 256, so the shift by 8 keeps white at 255 and the sum fits
                // a byte.
                grey[size_t(y) * size_t(p.rgb.width) + size_t(x)] = uint8_t((px[0] * 77 + px[1] * 150 + px[2] * 29) >> 8);
            }
        lmv::facekit::FaceDetector detector;
        const auto faces = detector.detect(grey.data(), p.rgb.width, p.rgb.height, p.rgb.width);
        EXPECT_EQ(faces.size(), 1u);
        if (!faces.empty()) {
            p.face = faces[0].face;
            p.eyes = faces[0].eyes;
        }
        EXPECT_EQ(p.eyes.size(), 2u);
        return p;
    }

    // An eye 60 wide gives 10, one 12 wide gives 3 instead of 2.
    int radius() const { return eyes.empty() ? 4 : std::max(3, eyes[0].width / 6); }

    // Red discs over both pupils.
    void paintRedPupils()
    {
        for (const auto& eye : eyes)
            for (int y = eye.centreY() - radius(); y <= eye.centreY() + radius(); ++y)
                for (int x = eye.centreX() - radius(); x <= eye.centreX() + radius(); ++x)
                    if (std::hypot(x - eye.centreX(), y - eye.centreY()) <= radius()) {
                        uint8_t* px = rgb.row(y) + size_t(x) * rgb.bytesPerPixel();
                        // This colour has a redness of 210 - 45 = 165.
                        px[0] = 210;
                        px[1] = 40;
                        px[2] = 45;
                    }
    }

    // Mean redness (red above the larger of green and blue) of the painted discs.
    double pupilRedness(const lmv::imageio::Image& img) const
    {
        double sum = 0;
        int n = 0;
        for (const auto& eye : eyes)
            for (int y = eye.centreY() - radius(); y <= eye.centreY() + radius(); ++y)
                for (int x = eye.centreX() - radius(); x <= eye.centreX() + radius(); ++x)
                    if (std::hypot(x - eye.centreX(), y - eye.centreY()) <= radius()) {
                        const uint8_t* px = img.row(y) + size_t(x) * img.bytesPerPixel();
                        // Clamped per pixel, so a bluish or greenish pixel cannot cancel a red
                        // one.
                        sum += std::max(0, int(px[0]) - std::max(int(px[1]), int(px[2])));
                        ++n;
                    }
        return n ? sum / n : 0;
    }

    // The result points into the pixels of img, which must outlive it and not be reallocated.
    static LumivantImageTransfer view(lmv::imageio::Image& img)
    {
        LumivantImageTransfer t{};
        t.iFormat = img.bitsPerSample == 16 ? 1 : 0;
        t.iWidth = img.width;
        t.iHeight = img.height;
        t.iStride = int32_t(img.stride);
        t.iColumnStep = int32_t(img.bytesPerPixel());
        // Bytes per sample: the planes start at 0, 1, 2 for 8 bits and at 0, 2, 4 for 16.
        const int sample = img.bitsPerSample / 8;
        t.pRed = img.pixels.data();
        t.pGreen = t.pRed + sample;
        t.pBlue = t.pRed + 2 * sample;
        return t;
    }

    // A copy at half the size (every second pixel of every second row).
    static lmv::imageio::Image half(const lmv::imageio::Image& img)
    {
        lmv::imageio::Image out;
        // Odd sizes round down: 5 columns become 2, read from columns 0 and 2.
        out.allocate(img.width / 2, img.height / 2, img.channels, img.bitsPerSample);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                memcpy(out.row(y) + size_t(x) * out.bytesPerPixel(), img.row(2 * y) + size_t(2 * x) * img.bytesPerPixel(),
                       img.bytesPerPixel());
        return out;
    }
};
