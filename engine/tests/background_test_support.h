// Composite photographs for the backdrop tests: a crop of a portrait inside an ellipse, on a
// flat backdrop with slight grain.
#pragma once

#include "LMV.h"

#include <fstream>
#include <string>
#include <vector>

// Builds test pictures whose true backdrop is known pixel by pixel. makeComposite paints a grained
// flat colour, lays an elliptical crop of the portrait over it and clears the matching entries of
// the truth map; platformMaskSettings supplies the mask options used with it. The image view
// points into the pixels of the same object: moving a Composite keeps that link, but a copy's view
// still refers to the source's pixels.
struct Composite {
    int width = 320, height = 240;
    std::vector<uint8_t> pixels;     // format 1 (R, G, B)
    std::vector<uint8_t> backdrop;   // 1 where the backdrop shows
    LMVIMAGE image{};
};

inline Composite makeComposite(int r, int g, int b)
{
    Composite c;
    std::ifstream in(std::string(LMV_TESTDATA_DIR) + "/golden/photo_astronaut_160x180.ppm", std::ios::binary);
    std::string magic;
    int sw = 0, sh = 0, maxval = 0;
    in >> magic >> sw >> sh >> maxval;
    // Takes the single whitespace byte after the maximum value; left in place, it would shift
    // every sample by one channel.
    in.get();
    std::vector<uint8_t> subject(static_cast<size_t>(sw) * sh * 3);
    in.read(reinterpret_cast<char *>(subject.data()), static_cast<std::streamsize>(subject.size()));

    c.pixels.resize(static_cast<size_t>(c.width) * c.height * 3);
    c.backdrop.assign(static_cast<size_t>(c.width) * c.height, 1);
    // A fixed seed gives the same grain on every run, so measured colours can be compared between
    // calls.
    uint32_t seed = 12345;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 30) - 1;  // -1, 0, 1, 2
            uint8_t *p = &c.pixels[(static_cast<size_t>(y) * c.width + x) * 3];
            // Nothing clamps here, so each base colour must lie in 1 to 253: 254 + 2 would wrap to
            // 0.
            p[0] = static_cast<uint8_t>(r + grain);
            p[1] = static_cast<uint8_t>(g + grain);
            p[2] = static_cast<uint8_t>(b + grain);
            // Subject: an ellipse centred at (160, 150), radii 70 and 90, filled from the crop
            // placed at (80, 60).
            const double dx = (x - 160) / 70.0, dy = (y - 150) / 90.0;
            const int sx = x - 80, sy = y - 60;
            // The bounds keep reads inside the crop whatever size its header gives. If the file
            // can't be read, both sizes stay 0 and the picture is all backdrop.
            if (dx * dx + dy * dy <= 1.0 && sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
                const uint8_t *s = &subject[(static_cast<size_t>(sy) * sw + sx) * 3];
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
                c.backdrop[static_cast<size_t>(y) * c.width + x] = 0;
            }
        }
    // Set last, once the pixel vector has its final size, because a later resize could move the
    // data.
    c.image = {c.width, c.height, c.width * 3, LMV_PF_RGB8, c.pixels.data()};
    return c;
}

inline LMVBGMASKPARAM platformMaskSettings()
{
    // Starts from zeroed fields, so options not named below are 0 or off. Version 7 matters, as
    // the mask call refuses 6.
    LMVBGMASKPARAM s{};
    s.iVersion = 7;
    s.iReserved[3] = 0;
    s.iReserved[4] = 100;
    s.bRemoveEnclosedBackdrop = true;
    s.bRemoveSmallBackdrop = false;
    s.iMinBackdropArea = 0;
    s.bRemoveSmallSubject = true;
    s.iMinSubjectArea = 100;
    s.iConnectivity = 4;
    return s;
}
