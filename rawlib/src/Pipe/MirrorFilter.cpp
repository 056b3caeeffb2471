/*
 * Writes output column X from input column w - 1 - X, where w is the width of the step before, and
 * leaves the rows where they are. needsToRun() decides from the first layer's options, and
 * transform() gives the same flip as a matrix. prerequisites() names the tiles of the step before
 * that lie under the mirrored columns; run() waits for its sources, copies the samples plane by
 * plane and then fills the columns beyond the image from the row it has just written.
 */
#include "Pipe/MirrorFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/LayerFilter.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QRect>

#include <cstring>
#include <map>

MirrorFilter::~MirrorFilter() = default;

bool MirrorFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    // value() gives null when there are no layers, which counts as not mirrored, just like a layer
    // without the option.
    SettingsLayer* main = ps.layers.value(0, nullptr);
    if (!main || !main->options || !main->options->contains(OptionId::kBMirrorOn, 0))
        return false;
    bool found = false;
    return main->options->getBool(OptionId::kBMirrorOn, 0, found);
}

QTransform MirrorFilter::transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    if (!needsToRun(ps, pipe))
        return QTransform();
    // Maps x to w - x on pixel edges: with a width of 1000 the pixel spanning 0 to 1 lands on 999
    // to 1000.
    return QTransform(-1, 0, 0, 1, in.width(), 0);
}

QList<BaseAssetPtr> MirrorFilter::prerequisites(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    TileStack* stack = tile.stackPointer();
    if (!stack || step() < 1)
        return {};
    const int w = stack->sizeAt(step() - 1).width();
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    // The pad widens the columns but not the rows. With w 1000, tile width 256, pad 8 and x 256,
    // columns 248 to 519 mirror to 480 to 751, which lie in grid columns 1 and 2.
    const int left = tile.x() - b, right = tile.x() + ts.width() - 1 + b;
    const QRect mirrored(QPoint(w - 1 - right, tile.y()), QPoint(w - 1 - left, tile.y() + ts.height() - 1));
    QList<BaseAssetPtr> out;
    for (const AssetPtr<StackTile>& t : stack->tilesIn(mirrored, step() - 1))
        out.append(t);
    return out;
}

void MirrorFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    AutoUser users;
    for (const BaseAssetPtr& p : tile.prerequisites())
        LayerFilter::waitValid(p.asset(), users);
    TileStack* stack = tile.stackPointer();
    if (!stack)
        return;
    const QSize in = stack->sizeAt(step() - 1);
    const int w = in.width();
    const QSize ts = pipe.tileSize();
    const int tw = ts.width();

    // The source tiles of this grid row whose columns the mirrored tile reads (at most three).
    std::map<int, AssetPtr<StackTile>> sources;
    tile.ensureImageValid(1, pipe, 3, 2, true);
    BImage* out = tile.image();
    if (!out)
        return;
    const int b = out->padWidth;
    const int fLeft = std::max(0, w - 1 - (tile.x() + tw - 1 + b)), fRight = std::min(w - 1, w - 1 - (tile.x() - b));
    // The empty range needs its own test, since a small negative fRight would divide to column 0.
    for (int col = fLeft / tw; fLeft <= fRight && col <= fRight / tw; ++col) {
        AssetPtr<StackTile> t = stack->tileAt(col, tile.row(), step() - 1);
        if (t.isNull())
            continue;
        LayerFilter::waitValid(t.get(), users);
        sources[col] = t;
    }

    const int rows = out->paddedHeight();
    const size_t oPlane = size_t(out->planeWords()), oRow = size_t(out->rowWords());
    const int x0 = tile.x() - b, x1 = tile.x() + tw + b - 1;
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < rows; ++j) {
            uint16_t* o = out->data16 + c * oPlane + size_t(j) * oRow; // o[0] is image column x0
            for (int X = std::max(0, x0); X <= std::min(w - 1, x1); ++X) {
                // With w 1000, tw 256 and a pad of 8, X 300 reads S 699 from col 2, at lx 187 + 8
                // = 195.
                const int S = w - 1 - X, col = S / tw;
                auto it = sources.find(col);
                BImage* src = it == sources.end() ? nullptr : it->second->image();
                if (!src)
                    continue;
                // Same grid row, so the same padded row of the source tile.
                const int lx = S - col * tw + src->padWidth;
                o[X - x0] = src->data16[c * size_t(src->planeWords()) + size_t(j) * src->rowWords() + lx];
            }
            // The reflections outside the image, after the row's copy.
            for (int X = x0; X < 0 && X <= x1; ++X) {
                // Column -1 copies column 0 and -3 copies 2, provided the source column lies
                // within this tile's padded row.
                const int from = -1 - X;
                if (from <= x1 && from < w)
                    o[X - x0] = o[from - x0];
            }
            for (int X = std::max(w, x0); X <= std::min(w - 1 + b, x1); ++X) {
                // Column w copies w - 1, and w + 2 copies w - 3.
                const int from = 2 * w - 1 - X;
                if (from >= x0 && from >= 0)
                    o[X - x0] = o[from - x0];
            }
        }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createMirrorFilter() { return new MirrorFilter; }
