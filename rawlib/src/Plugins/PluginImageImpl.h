#pragma once
// The plug-in view of one image buffer; every BImage makes its own in each constructor.

#include "Plugins/kit/PluginViews_0.h"

class BImage;

class PluginImageImpl : public PluginImage_0
{
public:
    explicit PluginImageImpl(BImage* image) : m_image(image) {}

    unsigned char* data8() override;
    unsigned short* data16() override;
    int width() override;
    int height() override;
    int paddedWidth() override;
    int paddedHeight() override;
    int pad() override;
    int bytesPerChannel() override;
    int numChannels() override;
    bool planer() override;
    int rowBytes() override;
    // From one channel's sample to the next: a plane for planar images, a sample for interleaved.
    int planeBytes() override;
    int rowWords() override;
    int planeWords() override;
    int nextPixel() override;
    int nextPixel16() override;
    unsigned char* scanLine(int row) override;
    unsigned short* scanLine16(int row) override;
    float* scanLineF32(int row) override;
    // false for a null source or one that is no image of the library.
    bool copy(PluginImage_0* source) override;

    BImage* image() const { return m_image; }

private:
    BImage* m_image;
};
