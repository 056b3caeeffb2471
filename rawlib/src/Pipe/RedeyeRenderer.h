#pragma once
// Corrects the marked eyes of a tile stack once: reads the eye areas from the version's red-eye
// track, waits for the "RedeyeBuf" tiles they touch and recolours each area's pupil in place. A
// child asset "RedeyeRenderer" of the stack; the "Redeye" step of each tile copies the result.
//
// Lock order: the stack's wait-list mutex (only to find or create the renderer), then the
// renderer's lock, then one tile's wait-list mutex at a time.

#include "Pipe/RedeyeRect.h"
#include "Pipe/Renderer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QRect>
#include <QVector>

#include <atomic>
#include <vector>

class BImage;
class CMask08;
class OptionList;
class ProcessingSettings;
class StackTile;

class RedeyeRenderer : public Renderer
{
public:
    enum State { New = 0, Gathering = 1, Ready = 2, Done = 3 };

    explicit RedeyeRenderer(const AssetPtr<TileStack>& stack);
    ~RedeyeRenderer() override;

    TMReturnStatus run() override;
    bool valid() override { return m_state.load() == Done; }
    QString caption() override { return QStringLiteral("RedeyeRenderer"); }
    void queueTile(int, int) override {}

    // Back to state 0 with no areas: the next run reads the settings again.
    void invalidate();
    int state() const { return m_state.load(); }
    QList<RedeyeRect> areas();

    // Fills the area list (the lock held, the list empty). Throws BError 1002 without options.
    void getRedeyeRectList(const ProcessingSettings& settings);
    // Under the lock: the areas (read first when there are none), then the touched tiles.
    void getRedeyeTileList(const ProcessingSettings& settings, QList<BaseAssetPtr>& tiles);
    // The tiles of the renderer's step that the areas touch, first seen first; no lock taken.
    void getRedeyeTileList(QList<BaseAssetPtr>& tiles);

    void removeRedeye(QRect area, QList<AssetPtr<StackTile>>& tiles);
    void buildMask(CMask08& mask, QList<AssetPtr<StackTile>>& tiles, QRect area);
    static void removeRedEyeColor(double& r, double& g, double& b, double strength);

    // The track the areas come from: the crop's when the image has the crop's aspect (within
    // 0.01), else the straightened one, else the original one.
    static QString chooseTrack(const OptionList& options, const QRect& crop, QSize size);

    // Gives the "Redeye" tile the corrected pixels of its cell: the buffer tile's image while it
    // still holds this pass's correction (the buffer then lets it go), else the kept corrected
    // pixels written over the tile's own copy of the buffer. False while the renderer is not done.
    bool deliver(StackTile& tile, StackTile* buffer);

private:
    struct Patch
    {
        QRect rect; // buffer pixels of the tile
        std::vector<uint16_t> samples; // three planes, rows of rect
    };
    using Cell = QPair<int, int>;

    void correctAreas();
    // Copies of the areas' pixels in every touched tile.
    QMap<Cell, QVector<Patch>> keepPixels();
    // Puts back the pixels of tiles that still hold an earlier pass's correction.
    void restoreOriginals();
    static void writePatches(BImage* image, const QVector<Patch>& patches);

    std::atomic<int> m_state{New};
    QMutex m_lock;
    QList<RedeyeRect> m_areas;
    int m_generation = 0;
    QMap<Cell, QVector<Patch>> m_patches;   // corrected pixels of the last pass
    QMap<Cell, QVector<Patch>> m_originals; // the same pixels before it
};
