#include "Pipe/MipFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {
const QString kFile = QStringLiteral("src/Pipe/MipFilter");

// Reflects an index into [0, n) about the first and last pixel.
int reflect(int i, int n)
{
    if (n <= 1)
        return 0;
    // Reflection repeats every 2 (n - 1): brought into one period first, a border far wider than
    // the level (a level a few pixels wide under a whole tile) still lands on its mirror image.
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

// The lowest and highest of reflect(i, n) over i in [first, first + count): the reflection of a
// run of indices is one run again.
std::pair<int, int> reflectedSpan(int first, int count, int n)
{
    int lo = n, hi = -1;
    for (int i = first; i < first + count; ++i) {
        const int r = reflect(i, n);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    return {lo, hi};
}
} // namespace

bool MipFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    return (pipe.fileType() == PipeSettings::Jpeg || pipe.fileType() == PipeSettings::Tiff) && pipe.mip() >= 1 &&
           !pipe.version().isNull();
}

QSize MipFilter::halved(const QSize& size) { return QSize((size.width() + 1) / 2, (size.height() + 1) / 2); }

AssetPtr<TileStack> MipFilter::sourceStack(const PipeSettings& pipe) const
{
    const AssetPtr<VersionAsset>& version = pipe.version();
    if (version.isNull() || pipe.mip() < 1)
        return {};
    return version->tileStack(pipe.mip() - 1, pipe.crop());
}

QSize MipFilter::size(const ProcessingSettings&, const PipeSettings& pipe, const QSize& in)
{
    AssetPtr<TileStack> source = sourceStack(pipe);
    const QSize above = source.isNull() ? QSize() : source->sizeAt(step());
    if (!above.isEmpty())
        return halved(above);
    // A source step that gives no size: the master's own size at this level.
    AssetPtr<ImageMasterAsset> master = pipe.version()->imageMaster();
    return master.isNull() ? in : master->mipSize(pipe.mip());
}

QList<BaseAssetPtr> MipFilter::prerequisites(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    AssetPtr<TileStack> source = sourceStack(pipe);
    TileStack* stack = tile.stackPointer();
    if (source.isNull() || !stack)
        return {};
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    const QSize own = stack->sizeAt(step());
    const QSize above = source->sizeAt(step());
    if (own.isEmpty() || above.isEmpty())
        return {};
    // The source pixels the run reads for the padded tile. Padding past the image's edge is
    // reflected back inside, and a narrow last column or row reflects it past its own tile onto
    // the ones before it: those source tiles must be ready too.
    const std::pair<int, int> xs = reflectedSpan(tile.x() - b, ts.width() + 2 * b, own.width());
    const std::pair<int, int> ys = reflectedSpan(tile.y() - b, ts.height() + 2 * b, own.height());
    const int sx0 = std::min(2 * xs.first, above.width() - 1), sx1 = std::min(2 * xs.second + 1, above.width() - 1);
    const int sy0 = std::min(2 * ys.first, above.height() - 1), sy1 = std::min(2 * ys.second + 1, above.height() - 1);
    const QRect area(QPoint(sx0, sy0), QPoint(sx1, sy1));
    QList<BaseAssetPtr> out;
    // The source stack is held through its tiles' parent pointers.
    for (const AssetPtr<StackTile>& t : source->tilesIn(area, step()))
        out.append(t);
    return out;
}

void MipFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    TileStack* stack = tile.stackPointer();
    AssetPtr<TileStack> source = sourceStack(pipe);
    if (!stack || source.isNull())
        throw BError(QStringLiteral("No stack one level up"), IBError::NullTile, kFile, __LINE__);
    const QSize own = stack->sizeAt(step());
    const QSize above = source->sizeAt(step());
    if (own.isEmpty() || above.isEmpty())
        throw BError(QStringLiteral("The image has no size"), IBError::InvalidImageSize, kFile, __LINE__);
    const int srcStep = source->runningStep(step());

    // Every source tile is valid now (the pipe waited for them); a missing one is an error.
    tile.ensureImageValid(1, pipe, 3, 2, true);
    BImage* out = tile.image();
    const int b = out->padWidth;
    const int rows = out->paddedHeight(), cols = out->paddedWidth();
    const size_t oRow = size_t(out->rowBytes) / 2, oPlane = size_t(out->planeBytes) / 2;

    AssetPtr<StackTile> current;
    BImage* src = nullptr;
    QRect currentArea;
    // One source pixel, channel c; 8-bit sources are widened to 16 bits.
    auto sample = [&](int x, int y, uint32_t* rgb) {
        if (!src || !currentArea.contains(x, y)) {
            current = source->tileAtXY(x, y, srcStep);
            src = current.isNull() ? nullptr : current->image();
            if (!src || !current->valid())
                throw BError(QCoreApplication::translate("MipFilter", "A tile one level up is not ready"),
                             IBError::NullTile, kFile, __LINE__);
            currentArea = QRect(QPoint(current->x(), current->y()), current->activeSize());
        }
        const int sx = x - current->x(), sy = y - current->y();
        for (int c = 0; c < 3; ++c) {
            const uint8_t* row = src->row8(sy) + ptrdiff_t(c) * src->planeBytes;
            if (src->bytesPerChannel == 2)
                rgb[c] += reinterpret_cast<const uint16_t*>(row)[sx];
            else
                rgb[c] += uint32_t(row[sx]) * 257u;
        }
    };
    for (int j = 0; j < rows; ++j) {
        const int Y = reflect(tile.y() - out->padLines + j, own.height());
        const int ya = std::min(2 * Y, above.height() - 1), yb = std::min(2 * Y + 1, above.height() - 1);
        uint16_t* o = out->data16 + size_t(j) * oRow;
        for (int k = 0; k < cols; ++k) {
            const int X = reflect(tile.x() - b + k, own.width());
            const int xa = std::min(2 * X, above.width() - 1), xb = std::min(2 * X + 1, above.width() - 1);
            uint32_t rgb[3] = {0, 0, 0};
            sample(xa, ya, rgb);
            sample(xb, ya, rgb);
            sample(xa, yb, rgb);
            sample(xb, yb, rgb);
            for (int c = 0; c < 3; ++c)
                o[k + c * oPlane] = uint16_t((rgb[c] + 2) / 4);
        }
    }
}

PipeFilter* PipeFilterFactories::createMipFilter() { return new MipFilter; }
