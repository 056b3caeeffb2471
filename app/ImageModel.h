// The geometry that every view of one document shares: the sizes of its two resolutions, the
// crop transform (rotation and flips) with the view transform derived from it, and the crop in
// relative units and in view pixels of each resolution. A child of its document.
#pragma once

#include <QObject>
#include <QRectF>
#include <QSize>
#include <QTransform>

class CropSettings;

class ImageModel : public QObject {
    Q_OBJECT
public:
    explicit ImageModel(QObject* parent = nullptr);

    // Rotation and flips of the settings when cropping is on; identity and no crop otherwise.
    void applyCrop(const CropSettings& settings);

    QRectF cropRectFullRes() const { return m_cropFullRes; }
    QRectF cropRectLowRes() const { return m_cropLowRes; }
    QTransform viewTransform() const { return m_viewTransform; }
    QTransform transform() const { return m_transform; }
    bool hasCrop() const { return m_crop.width() > 0.0 && m_crop.height() > 0.0; }

signals:
    void requestCropChange();
    void requestTransformChange();

public slots:
    void setCrop(const QRectF& cropRect);
    void setTransform(const QTransform& transform);
    void setSize(const QSize& lowRes, const QSize& fullRes);

private:
    void calcViewTransform();
    void calcCroppedSizes();

    QTransform m_transform;
    QTransform m_viewTransform;
    QRectF m_crop{0.0, 0.0, 0.0, 0.0};
    QRectF m_cropLowRes{0.0, 0.0, 0.0, 0.0};
    QRectF m_cropFullRes{0.0, 0.0, 0.0, 0.0};
    QSize m_sizeLowRes{-1, -1};
    QSize m_sizeFullRes{-1, -1};
};
