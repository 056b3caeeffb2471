#pragma once
// The correction-engine step: corrects each tile with the older apply routines and the
// statistics and switches of the version's statistics asset, so that all tiles of an image are
// corrected alike. No pipe of the library holds it; a test pipe or a plug-in registers it under
// "Lumivant" with `create`.

#include "Pipe/LayerFilter.h"
#include "Asset/LumivantClassic.h"

struct LVCallerData_tag;

class LumivantFilter : public LayerFilter
{
public:
    static PipeFilter* create() { return new LumivantFilter; }

    QString name() const override { return QStringLiteral("Lumivant"); }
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

    // A padded 16-bit planar image into a planar transfer.
    static int copyToLmvImage(lvclassic::LumivantImageTransfer* transfer, BImage* image, const QSize& activeSize,
                              int border);
    // The caller data's region of its tiles into a planar transfer, or into an interleaved blob.
    static int copyToLmvImage(lvclassic::LumivantImageTransfer* transfer, const LVCallerData_tag& data);
    static int copyToLmvImage(lvclassic::LUMIVANTIMAGEBLOB* blob, const LVCallerData_tag& data);
    static int copyFromLmvImage(const lvclassic::LumivantImageTransfer* transfer, BImage* image);
    static void freePlanes(lvclassic::LumivantImageTransfer* transfer);

    // The statistics' map scale and the sharpening's detail scale for an analysis at `assetMip`
    // and a pipe at `pipeMip`.
    static float mapScale(int assetMip, int pipeMip);
    static float detailScale(int pipeMip);
};
