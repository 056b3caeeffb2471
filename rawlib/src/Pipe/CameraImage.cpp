/*
 * Forwards geometry queries to the wrapped image without a null test, so m_image must be valid for
 * every call except destruction.
 */
#include "Pipe/CameraImage.h"

#include "Utilities/Image/BImage.h"

CameraImage::CameraImage(BImage* image, bool owned) : m_image(image), m_owned(owned) {}

CameraImage::~CameraImage()
{
    if (m_owned)
        delete m_image;
}

int CameraImage::width() const { return m_image->width; }

int CameraImage::height() const { return m_image->height; }

int CameraImage::paddedWidth() const { return m_image->paddedWidth(); }

int CameraImage::paddedHeight() const { return m_image->paddedHeight(); }

int CameraImage::planeWords() const { return m_image->planeWords(); }

int CameraImage::rowWords() const { return m_image->rowWords(); }

int CameraImage::nextPixel16() const { return m_image->nextPixel16; }

// Row -1 lies one rowWords before row 0, row height one after the last. Nothing checks the
// padding's depth, so callers must stay within the allocated border.
uint16_t* CameraImage::scanLine16(int row) const
{
    if (row >= 0 && row < m_image->height)
        return m_image->row16(row);
    // Border rows lie beyond the first or the last visible row, a whole row apart.
    if (row < 0)
        return m_image->row16(0) + row * m_image->rowWords();
    return m_image->row16(m_image->height - 1) + (row - m_image->height + 1) * m_image->rowWords();
}
