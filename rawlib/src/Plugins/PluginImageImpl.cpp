/*
 * Answers a plug-in's questions about an image by reading the wrapped BImage on each call, so the
 * view holds no pixels or sizes of its own. The pointers it hands out lead straight into the
 * image's buffer: writes through them change the image, and they are of use only as long as that
 * buffer exists.
 */
#include "Plugins/PluginImageImpl.h"

#include "Utilities/Image/BImage.h"

unsigned char* PluginImageImpl::data8()
{
    return m_image->data8;
}

// Same address as data8, merely typed for 16-bit samples; nothing is converted, so bytesPerChannel
// should be checked first.
unsigned short* PluginImageImpl::data16()
{
    return reinterpret_cast<unsigned short*>(m_image->data8);
}

int PluginImageImpl::width()
{
    return m_image->width;
}

int PluginImageImpl::height()
{
    return m_image->height;
}

int PluginImageImpl::paddedWidth()
{
    return m_image->paddedWidth();
}

int PluginImageImpl::paddedHeight()
{
    return m_image->paddedHeight();
}

int PluginImageImpl::pad()
{
    return m_image->padWidth;
}

int PluginImageImpl::bytesPerChannel()
{
    return m_image->bytesPerChannel;
}

int PluginImageImpl::numChannels()
{
    return m_image->numChannels;
}

bool PluginImageImpl::planer()
{
    return m_image->planar;
}

int PluginImageImpl::rowBytes()
{
    return m_image->rowBytes;
}

int PluginImageImpl::planeBytes()
{
    return m_image->planeBytes;
}

int PluginImageImpl::rowWords()
{
    return m_image->rowWords();
}

int PluginImageImpl::planeWords()
{
    return m_image->planeWords();
}

int PluginImageImpl::nextPixel()
{
    return m_image->nextPixel;
}

int PluginImageImpl::nextPixel16()
{
    return m_image->nextPixel16;
}

// The row is used as an index without a range check, so the caller must keep to rows the table
// holds.
unsigned char* PluginImageImpl::scanLine(int row)
{
    return m_image->rowTable[row];
}

unsigned short* PluginImageImpl::scanLine16(int row)
{
    return reinterpret_cast<unsigned short*>(m_image->rowTable[row]);
}

float* PluginImageImpl::scanLineF32(int row)
{
    return reinterpret_cast<float*>(m_image->rowTable[row]);
}

bool PluginImageImpl::copy(PluginImage_0* source)
{
    // The cast yields null for a null source as well as for a foreign implementation, so one test
    // covers both.
    PluginImageImpl* own = dynamic_cast<PluginImageImpl*>(source);
    if (!own || !own->m_image)
        return false;
    return m_image->copy(own->m_image);
}
