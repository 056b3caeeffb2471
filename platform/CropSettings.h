// The save path's crop: the rectangle is given on the source image before any flip, and the
// output is made by cropping, then turning (whole quarter turns only), then mirroring.
// LMVCropSettings (LMVRecords.h) is the interface's form, which mirrors first.
#pragma once

#include "LMVRecords.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>

// In the platform's namespace: the documents have a crop model of the same name.
namespace lmvplatform {

class CropSettings {
public:
    // The whole frame when `record` is null; otherwise the record in this class's convention.
    explicit CropSettings(const LMVCropSettings* record = nullptr);
    CropSettings(const CropSettings& other) = default;
    CropSettings& operator=(const CropSettings& other) = default;

    static std::unique_ptr<CropSettings> initWithLMVCropSettings(const LMVCropSettings* record);
    static std::unique_ptr<CropSettings> initWithCropSettings(const CropSettings& other);

    bool bFlipX() const { return m_flipX; }
    bool bFlipY() const { return m_flipY; }
    float crop_alpha() const { return m_alpha; }
    float crop_center_x() const { return m_centerX; }
    float crop_center_y() const { return m_centerY; }
    float crop_w() const { return m_w; }
    float crop_h() const { return m_h; }
    void setBFlipX(bool v) { m_flipX = v; }
    void setBFlipY(bool v) { m_flipY = v; }
    void setCrop_alpha(float v) { m_alpha = v; }
    void setCrop_center_x(float v) { m_centerX = v; }
    void setCrop_center_y(float v) { m_centerY = v; }
    void setCrop_w(float v) { m_w = v; }
    void setCrop_h(float v) { m_h = v; }

    // Normalises the stored angle into 0..360 and returns its whole quarter turns (0..4).
    int getNumber90Rotations();
    bool isFullCrop() const;
    bool needCropRotate();
    QSizeF getCropRotateSizeForImageSize(double width, double height);
    QRectF getCropRectInImageSize(double width, double height) const;
    QRectF getRectInImageSize(double width, double height) const;
    QPointF flipRotateAroundUnitCenter(QPointF p) const;
    QRectF getRectInRotatedImageRect(const QRectF& rect);
    QRectF getRectRotatedAround(QRectF rect, QPointF pivot);
    QRectF getRectRotatedBackAround(QRectF rect, QPointF pivot);

    // `crop`, chosen on the upright view, expressed in the pixel frame in which the file
    // stores the image under EXIF `orientation`. Null when `crop` is null.
    static std::unique_ptr<CropSettings> getCropSettingsForEXIFOrientation(
        int orientation, const CropSettings* crop, QSizeF imageSize);

private:
    bool m_flipX = false;
    bool m_flipY = false;
    float m_alpha = 0.0f;
    float m_centerX = 0.5f;
    float m_centerY = 0.5f;
    float m_w = 1.0f;
    float m_h = 1.0f;
};

} // namespace lmvplatform
