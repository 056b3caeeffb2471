#pragma once
// The base of the filters that apply once per settings layer: the main layer over the whole
// tile, then every enabled adjustment layer through a 16-bit alpha image made from its regions
// and opacity. Everything per tile (alpha images, what is rendered, the copies) lives on the
// StackTile, so one filter object serves every tile at once and a retried run resumes.

#include "Pipe/PipeFilter.h"

class BImage;
class SettingsLayer;

class LayerFilter : public PipeFilter
{
public:
    ~LayerFilter() override;

    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    QList<BaseAssetPtr> prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                      StackTile& tile) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;

    // An adjustment layer reads the tile as it entered the filter (StackTile::mainLayerImage).
    virtual bool needsMainLayerCopy() const { return false; }
    virtual bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                                 SettingsLayer* layer) const = 0;
    virtual QList<BaseAssetPtr> prerequisitesForLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                      StackTile& tile, SettingsLayer* layer);
    // The main layer writes the tile image in place. An adjustment layer either blends through
    // its alpha image itself, or writes the temp image and sets `usesTempImage`.
    virtual void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                          SettingsLayer* layer) const = 0;
    virtual void allocateAlphaImages(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile);
    virtual void renderAlphaImages(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile);
    virtual void addLayerAssets(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                QList<BaseAssetPtr>& list);

    bool needsOriginalImage(const ProcessingSettings& ps, const StackTile& tile) const;

    // dst = ((65535 - a) * dst + a * src) >> 16 over the padded buffer; alpha 0 leaves dst.
    static void doAlphaBlending(BImage* dst, const BImage* src, const BImage* alpha);
    static void blendImagesWithAlpha(BImage* dst, const BImage* src, const BImage* alpha);
    static void doAlphaBlendingSIMD(BImage* dst, const BImage* src, const BImage* alpha);

    // The fill of a layer's alpha image: its opacity (when the layer holds one) in 0..65535.
    static uint16_t opacityFill(const SettingsLayer* layer);
    // A new 1-channel 16-bit alpha image over the padded tile, every sample `fill`.
    static BImage* newAlphaImage(const PipeSettings& pipe, uint16_t fill);
    // Throws TMReturnStatus kind 0 while the asset is not valid (after taking a use on it).
    static void waitValid(Asset* asset, AutoUser& users);
};
