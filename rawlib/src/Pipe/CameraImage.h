/*
 * Holds a plain pointer to the image; when `owned` is false, the image must outlive this object
 * and someone else deletes it.
 */
#pragma once
// ICameraImage over a BImage, deleting the image with itself when it owns it.

#include "Pipe/ICameraImage.h"

class BImage;

class CameraImage : public ICameraImage
{
public:
    CameraImage(BImage* image, bool owned);
    ~CameraImage() override;
    // Copying is barred because two owning copies would delete the same image twice.
    CameraImage(const CameraImage&) = delete;
    CameraImage& operator=(const CameraImage&) = delete;

    BImage* image() const { return m_image; }
    int width() const override;
    int height() const override;
    int paddedWidth() const override;
    int paddedHeight() const override;
    int planeWords() const override;
    int rowWords() const override;
    int nextPixel16() const override;
    uint16_t* scanLine16(int row) const override;

private:
    BImage* m_image;
    bool m_owned;
};
