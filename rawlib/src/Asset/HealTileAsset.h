#pragma once
// One tile of a heal render. Its first run copies the tile's input; the next renders the heal
// regions' alpha for the tile; every later run is one smoothing pass, numbered by the healing
// renderer, in which each masked pixel becomes the rounded mean of the 16 border pixels of its
// 5 x 5 window, read from the neighbouring heal tiles' previous pass. The final pass (100 and
// above) blends the result into the tile through the alpha.

#include "Asset/Asset.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <atomic>
#include <memory>

class BImage;
class HealingRenderer;
class StackTile;

class HealTileAsset : public Asset
{
public:
    enum Stage { kSetup = 0, kAlpha = 1, kIterate = 2 };
    static constexpr int kFinalPass = 100;
    // The heal tiles of a 3 x 3 neighbourhood by their top-left pixel.
    using Neighbours = QMap<QPair<int, int>, AssetPtr<HealTileAsset>>;

    HealTileAsset(HealingRenderer* renderer, const AssetPtr<StackTile>& input, const AssetPtr<StackTile>& output,
                  bool copyOnly);
    ~HealTileAsset() override;

    bool valid() override { return done.load(); }
    TMReturnStatus run() override;
    QString caption() override { return QStringLiteral("HealTileAsset"); }

    const AssetPtr<StackTile>& inputTile() const { return m_input; }
    const AssetPtr<StackTile>& outputTile() const { return m_output; }
    bool isPassThrough() const { return m_copyOnly; }
    int stage() const { return m_stage; }
    BImage* alphaImage() const { return m_alpha.get(); }

    // The image a pass numbered `pass` reads of this tile.
    BImage* sourceImage(int pass) const;

    std::atomic<int> iteration{0};
    std::atomic<bool> done{false}; // the valid flag; cleared by the renderer before each pass
    std::atomic<bool> abort{false};

private:
    TMReturnStatus runSetup();
    TMReturnStatus runRenderAlpha();
    void runIteration();
    void smoothingPass(int pass);
    // Gathers row b of plane `plane`, columns from .. to - 1, into `ring` (indexed from `from`).
    void copyToBuf(uint16_t* ring, const Neighbours& tiles, int plane, int b, int from, int to, int pass) const;

    int m_stage = kSetup;
    HealingRenderer* m_renderer; // the renderer holds its heal tiles and outlives them
    AssetPtr<StackTile> m_input;
    AssetPtr<StackTile> m_output;
    const bool m_copyOnly;
    std::unique_ptr<BImage> m_alpha;
    QList<int> m_renderedRegions;
    AutoUser m_regionUsers;
    int m_tileW = 0, m_tileH = 0, m_pad = 0;
};
