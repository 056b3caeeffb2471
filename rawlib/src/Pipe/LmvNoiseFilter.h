#pragma once
// Noise removal in the post pipe through the noise library: each tile is gathered with a
// 16-pixel border from the previous step's tiles into one 16-bit RGB buffer, filtered by the
// version's noise engine and written back (its own pixels only).

#include "Pipe/LayerFilter.h"
#include "Asset/NoiseLibrary.h"

#include <QRect>

struct LmvNoiseWork;

class LmvNoiseFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("OrvalisLMVNoise"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return true; }
    bool isLargeRadius(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    bool needsMainLayerCopy() const override { return true; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    static void readTiledBuf(void* work, LmvNPixel* out);
    static void writeTiledBuf(void* work, LmvNPixel* in);

    static constexpr int kBorder = 16;
    static constexpr int kRowMultiple = 32;
    // R: the tile grown by the border, clipped to the image, its height rounded up to 32 rows.
    static QRect processingRect(const QRect& tile, const QSize& image);
};
