// The crop of an image document as the crop panel sets it (on/off, flips, rotation and a
// rectangle relative to the image), and the flips-and-rotation model that turns it into a view
// transform. Both are plain values.
#pragma once

#include "LMVRecords.h"

#include <QRectF>
#include <QTransform>

class CropSettings {
public:
    CropSettings() = default;

    bool operator==(const CropSettings& other) const;
    bool operator!=(const CropSettings& other) const { return !(*this == other); }

    // The platform's crop record: the whole, unrotated image unless cropping is on.
    LMVCropSettings toLMVSettings() const;

    bool enabled = false;
    bool flipH = false;
    bool flipV = false;
    double angle = 0.0;
    QRectF cropRect{0.0, 0.0, 1.0, 1.0};
};

class TransformModel {
public:
    TransformModel();
    explicit TransformModel(const CropSettings& settings);

    // A flip asked for on screen is stored relative to the unrotated image: between 0 and 180
    // degrees the screen's horizontal is the image's vertical.
    void flipH();
    void flipV();
    void rotate(float degrees);

    bool isFlipH() const { return m_flipH; }
    bool isFlipV() const { return m_flipV; }
    float rotationAngle() const { return m_angle; }

    QTransform getTransformation() const;
    QTransform getRotationMatrix() const;
    // Flips and angle only; the centre and size are left to the caller.
    LMVCropSettings getLMVCropSettings() const;

private:
    bool m_flipH = false;
    bool m_flipV = false;
    float m_angle = 0.0f;
    const QTransform m_mirrorH;
    const QTransform m_mirrorV;
};
