// Geometry of the compact image and the loan of its buffer.

#include "Utilities/Image/CImage.h"

CImage::CImage(int width, int height, int numChannels, int bytesPerChannel, bool planar,
               CLManager::BufferLocation location)
    : width(width), height(height), numChannels(numChannels), bytesPerChannel(bytesPerChannel), planar(planar)
{
    // planeBytes is the step from a sample to the same pixel's next channel in either layout. For
    // 4 by 3 pixels with 3 channels of 2 bytes, planar gives rowBytes 8 and planeBytes 24,
    // interleaved gives 24 and 2, and totalBytes is 72 both times.
    if (planar) {
        rowBytes = width * bytesPerChannel;
        planeBytes = width * height * bytesPerChannel;
    } else {
        rowBytes = width * numChannels * bytesPerChannel;
        planeBytes = bytesPerChannel;
    }
    totalBytes = width * height * bytesPerChannel * numChannels;
    buffer = CLManager::instance()->getBufferPrivate(location, unsigned(totalBytes));
}

CImage::~CImage()
{
    CLManager::instance()->freeBufferPrivate(buffer);
}

bool CImage::isFormat(int w, int h, int channels, int bytes, bool isPlanar, CLManager::BufferLocation location) const
{
    // The location counts as part of the format, so an image of equal geometry held elsewhere does
    // not match.
    return width == w && height == h && numChannels == channels && bytesPerChannel == bytes && planar == isPlanar
        && buffer && buffer->location == location;
}

CImage* CImage::create(CImage* source)
{
    if (!source)
        return nullptr;
    return create(source, source->buffer->location, 0);
}

CImage* CImage::create(CImage* source, CLManager::BufferLocation location, int bytesPerChannel)
{
    if (!source)
        return nullptr;
    // Takes over geometry and layout but copies no pixels; the caller owns the new image.
    return new CImage(source->width, source->height, source->numChannels,
                      bytesPerChannel ? bytesPerChannel : source->bytesPerChannel, source->planar, location);
}
