/*
 * Blends a layer's watermark picture into 16-bit tiles. prerequisitesForLayer() finds or creates a
 * renderer per layer and mip level as a child asset of the stack, and runLayer() picks it out of
 * the tile's prerequisites, blocks until it is valid and draws the part that falls on the padded
 * tile. invalidate() reaches the same renderer through the same key. Tiles whose stack belongs to
 * a Pipe are given no renderer here, and without one runLayer() leaves the pixels alone.
 */
#include "Pipe/WatermarkFilter.h"

#include "Utilities/Image/BImage.h"
#include "Options/OptionList.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Options/OptionIds.h"
#include "Pipe/Watermark.h"
#include "Pipe/WatermarkRenderer.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

using namespace Watermark;

namespace {
bool inMainPipe(const StackTile& tile)
{
    return tile.stackPointer() && dynamic_cast<Pipe*>(&tile.stackPointer()->pipe());
}

int intOption(const OptionList& options, int id)
{
    bool found = false;
    return options.getInt(id, 0, found);
}
} // namespace

WatermarkFilter::~WatermarkFilter() = default;

QString WatermarkFilter::name() const { return QStringLiteral("Watermark"); }

// Layer 2 at mip 1 gives "Watermark_Mip1_Layer2"; creation and invalidation must build the key
// alike or they miss each other.
QString WatermarkFilter::getWatermarkRenderKey(int layerId, int mip)
{
    return QStringLiteral("Watermark_Mip%1_Layer%2").arg(QString::number(mip), QString::number(layerId));
}

// Reaches only the current layer's renderer at the pipe's mip level, and does nothing if none has
// been created yet.
void WatermarkFilter::invalidate(const ProcessingSettings& ps, const PipeSettings& pipe, TileStack& stack)
{
    const QString key = getWatermarkRenderKey(ps.curLayer, pipe.mip());
    if (auto* r = dynamic_cast<WatermarkRenderer*>(stack.childAsset(key).asset()))
        r->invalidate();
}

bool WatermarkFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    return layer && layer->options && isWatermarkPresent(*layer->options);
}

QList<BaseAssetPtr> WatermarkFilter::prerequisitesForLayer(const ProcessingSettings&, const PipeSettings& pipe,
                                                           StackTile& tile, SettingsLayer* layer)
{
    QList<BaseAssetPtr> out;
    if (!layer || inMainPipe(tile))
        return out;
    AssetPtr<TileStack> stack = tile.stack();
    const QString key = getWatermarkRenderKey(layer->layerId, pipe.mip());
    // One renderer per key even when tiles ask at once.
    QMutexLocker lock(stack->waitList()->lock());
    AssetPtr<WatermarkRenderer> r(AssetRef(stack->childAsset(key)));
    if (r.isNull()) {
        stack->addChildAsset(key, BaseAssetPtr(new WatermarkRenderer(stack, layer->layerId)));
        r = AssetPtr<WatermarkRenderer>(AssetRef(stack->childAsset(key)));
    }
    if (!r.isNull())
        out.append(r);
    return out;
}

// Each unit of `r` moves the corner one step back in the order of the alignment codes, so bottom
// left (0) with r = 1 becomes (0 - 1 + 4) % 4 = 3, top left. An odd `r` also swaps the two
// margins.
QRect WatermarkFilter::placement(const OptionList& options, int r, QSize image, QSize size)
{
    QRect rect(QPoint(0, 0), size);
    const int W = image.width(), H = image.height();
    double hf = intOption(options, OptionId::kWatermarkHpos) / 100.0, vf = intOption(options, OptionId::kWatermarkVpos) / 100.0;
    if (r % 2 != 0)
        std::swap(hf, vf);
    const int code = getAlignmentIndexFromUi(options);
    // The centre ignores margins and `r`: a mark 21 wide in an image 100 wide starts at 50 - 10 =
    // 40 and ends at 60.
    if (code == Centre) {
        rect.moveLeft(W / 2 - (size.width() - 1) / 2);
        rect.moveTop(H / 2 - (size.height() - 1) / 2);
        return rect;
    }
    const int k = (code - r + 4) % 4;
    // The remainder can be negative for a large `r` (code 0 with r = 5 gives -1); the mark then
    // stays at the origin.
    if (k < 0)
        return rect;
    // Margins are fractions of the image: at W = 1000 a setting of 25 gives left 250 and right
    // 749, 250 free columns on either side.
    const int left = int(std::trunc(hf * W)), top = int(std::trunc(vf * H));
    // The last column and row inside the image, flush with the edge at a zero margin.
    const int right = int(std::trunc(W - hf * W)) - 1, bottom = int(std::trunc(H - vf * H)) - 1;
    switch (k) {
    case BottomLeft:
        rect.moveLeft(left);
        rect.moveBottom(bottom);
        break;
    case BottomRight:
        rect.moveRight(right);
        rect.moveBottom(bottom);
        break;
    case TopRight:
        rect.moveRight(right);
        rect.moveTop(top);
        break;
    default:
        rect.moveLeft(left);
        rect.moveTop(top);
        break;
    }
    return rect;
}

void WatermarkFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                               SettingsLayer* layer) const
{
    bool found = false;
    if (!layer || !layer->options || !layer->options->getBool(OptionId::kWatermarkEnabled, 0, found))
        return;
    WatermarkRenderer* renderer = nullptr;
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    for (const BaseAssetPtr& p : pre) {
        // Matched by layer id, because several watermark layers can each have a renderer among the
        // prerequisites.
        auto* r = dynamic_cast<WatermarkRenderer*>(p.asset());
        if (r && r->layerId() == layer->layerId) {
            renderer = r;
            break;
        }
    }
    if (!renderer)
        return;
    // The list's lock is held from here, so that validity is tested under it. When blocked it is
    // not released here and the list travels with the exception; otherwise it must be unlocked
    // below.
    TMWaitList* list = renderer->waitRedispatch();
    if (!renderer->valid())
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();

    const int b = pipe.tilePad();
    // The padded tile in image coordinates. QRect corners are inclusive, hence the -1: x = 512,
    // width 512 and a pad of 8 span 504 to 1031, 528 columns.
    const QRect tileRect(QPoint(tile.x() - b, tile.y() - b),
                         QPoint(tile.x() + pipe.tileSize().width() + b - 1, tile.y() + pipe.tileSize().height() + b - 1));
    // Held to the end of the method, since `mark` refers to the renderer's own image.
    QMutexLocker lock(renderer->mutex());
    const QImage& mark = renderer->image();
    if (mark.isNull())
        return;
    SettingsLayer* main = ps.layerByID(0);
    // The rotation comes from the main layer, not from the layer that carries the watermark.
    const int r = main && main->options ? intOption(*main->options, OptionId::kAutorotate) : 0;
    const QSize image = tile.stackPointer()->sizeAt(step());
    QRect rect = placement(*layer->options, r, image, mark.size());
    if (!rect.intersects(tileRect))
        return;
    BImage* img = tile.image();
    if (!img)
        return;
    // From image to buffer coordinates: a mark at x = 600 on a tile rectangle starting at 504
    // begins in column 96. The image's padding has to equal the pipe's tilePad() for this to hold.
    rect.translate(-tileRect.topLeft());
    // The loops below check no bounds; this intersection keeps them inside both the buffer and the
    // mark.
    const QRect clipped = rect.intersected(QRect(0, 0, img->paddedWidth(), img->paddedHeight()));
    if (clipped.isEmpty() || img->numChannels < 3 || img->bytesPerChannel != 2)
        return;
    // A damaged packet's opacity outside 0 ... 100 would wrap the samples.
    const float aop = std::min(1.0f, std::max(0.0f, float(intOption(*layer->options, OptionId::kWatermarkOpacity)) / 100.0f));
    const size_t rowWords = size_t(img->rowBytes / 2), planeWords = size_t(img->planeBytes / 2);
    uint16_t* base = reinterpret_cast<uint16_t*>(img->data8);
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(mark.constScanLine(y - rect.top()));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb c = src[x - rect.left()];
            const float a = (float(qAlpha(c)) / 255.0f) * aop;
            if (a == 0.0f)
                continue;
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int ch = 0; ch < 3; ++ch) {
                uint16_t& old = base[size_t(ch) * planeWords + size_t(y) * rowWords + size_t(x)];
                // Eight-bit colour is scaled by 256, so 200 at a = 0.5 over 10000 gives 25600 +
                // 5000 = 30600. With `a` within 0 to 1 the sum cannot pass 65535.
                old = uint16_t(std::trunc(float(v[ch]) * 256.0f * a + float(old) * (1.0f - a)));
            }
        }
    }
}

PipeFilter* PipeFilterFactories::createWatermarkFilter() { return new WatermarkFilter; }
