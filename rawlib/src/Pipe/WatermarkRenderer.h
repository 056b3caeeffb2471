#pragma once
// Renders one settings layer's watermark at one mip level, once for all tiles of a stack: a
// transparent picture of its final size, stretch, shear, perspective and angle. A child asset
// of the stack under "Watermark_Mip%1_Layer%2".

#include "Pipe/Renderer.h"

#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <atomic>

class OptionList;
class Settings;

class WatermarkRenderer : public Renderer
{
public:
    WatermarkRenderer(const AssetPtr<TileStack>& stack, int layerId);
    ~WatermarkRenderer() override;

    TMReturnStatus run() override;
    bool valid() override { return m_valid.load(); }
    QString caption() override { return QStringLiteral("WatermarkRenderer"); }
    void queueTile(int, int) override {}

    // Invalid with no image: the next run draws again.
    void invalidate();
    int layerId() const { return m_layerId; }
    // Guards the image; the filter holds it while it composites a tile.
    QMutex* mutex() { return &m_mutex; }
    // Read under mutex().
    const QImage& image() const { return m_image; }

    // The image size at the watermark step, turned by `angle` degrees.
    QSize getPhotoSize(int angle);
    double getScale(const OptionList& options, const QRectF& source, int angle);
    QTransform getTransform(const Settings& settings, const OptionList& options, const QRectF& source);
    void drawImageWatermark(const Settings& settings, const OptionList& options);
    void drawTextWatermark(const Settings& settings, const OptionList& options);

private:
    const int m_layerId;
    std::atomic<bool> m_valid{false};
    QMutex m_mutex;
    QImage m_image;
};
