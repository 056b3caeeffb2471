#pragma once
// A tile image as the raw reader engine sees it: 16-bit samples reached by word offsets.

#include <cstdint>

class ICameraImage
{
public:
    virtual ~ICameraImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Visible size plus twice the pad.
    virtual int paddedWidth() const = 0;
    virtual int paddedHeight() const = 0;
    // Samples between the planes of one pixel, between rows and between adjacent pixels.
    virtual int planeWords() const = 0;
    virtual int rowWords() const = 0;
    virtual int nextPixel16() const = 0;
    // The first sample of a visible row; border rows are reached with negative offsets from row 0.
    virtual uint16_t* scanLine16(int row) const = 0;
};
