/*
 * Resizes an image by the camera reader's horizontal and vertical scale factors, with bilinear
 * sampling. The reader may first need its camera set up from the Exif data, so
 * validateCameraReader() runs before the factors are read, both in needsToRun() and in
 * createTransform(). size(), prerequisites() and run() go through createTransform(), which keeps
 * output size, source tiles and sampling on the same mapping; the latter two use its inverse.
 */
#include "Pipe/PreScalingFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/StackTile.h"
#include "Tasks/TMMangler.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

CameraReader* PreScalingFilter::reader(const PipeSettings& pipe)
{
    CameraReaderAsset* a = PipeCameraReader::asset(pipe);
    if (!a)
        return nullptr;
    QMutexLocker lock(&a->readerLock);
    return a->cameraReader();
}

void PreScalingFilter::validateCameraReader(const PipeSettings& pipe)
{
    CameraReaderAsset* a = PipeCameraReader::asset(pipe);
    if (!a)
        return;
    AutoUser users;
    a->waitBlock(users);
    // In the GUI an invalid reader asset gets past this point; elsewhere it ends here with an
    // exception.
    if (!TMMangler::instance()->isGui() && !a->valid())
        throw BError(QCoreApplication::translate("PreScalingFilter", "Not supported camera!"),
                     IBError::NullCameraReader, QStringLiteral("src/Pipe/PreScalingFilter"), __LINE__);
    QMutexLocker lock(&a->readerLock);
    CameraReader* r = a->cameraReader();
    // An empty camera type marks a reader not yet set up from Exif, so the work below is skipped
    // once it is done.
    if (!r || !r->cameraType().isEmpty())
        return;
    lock.unlock(); // never held while blocking on another asset
    const AssetPtr<VersionAsset>& version = pipe.version();
    AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
    AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
    if (exif.isNull()) {
        qDebug() << "PreScalingFilter::needsToRun() - no exif";
        return;
    }
    exif->waitBlock(users);
    lock.relock();
    // Another thread may have set the reader up meanwhile.
    if (a->cameraReader() && a->cameraReader()->cameraType().isEmpty() && exif->exifList)
        a->parseMakerAndSetupFromExif(exif->exifList);
}

bool PreScalingFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    // Asked while a stack works out its steps, where an exception would end the task thread:
    // an unsupported camera does not run this step (its tiles' raw data step reports it).
    try {
        validateCameraReader(pipe);
    } catch (const BError& e) {
        qDebug().noquote() << "PreScalingFilter::needsToRun -" << e.message();
        return false;
    }
    CameraReader* r = reader(pipe);
    if (!r)
        return false;
    return r->scaleX() != 1.0 || r->scaleY() != 1.0;
}

QTransform PreScalingFilter::scaling(double sx, double sy, const QSize& size)
{
    const int W = size.width(), H = size.height();
    const int cx = W / 2, cy = H / 2;
    // Scales about the whole-number centre and then shifts by half the growth, which puts the
    // corner back at the origin for even sizes. With sx = 1.5, W = 100 gives -75 + 25 + 50 = 0,
    // while W = 101 gives -75 + 25.25 + 50 = 0.25.
    const double dx = -sx * cx + (sx * W - W) / 2.0 + cx;
    const double dy = -sy * cy + (sy * H - H) / 2.0 + cy;
    return QTransform(sx, 0, 0, sy, dx, dy);
}

QTransform PreScalingFilter::createTransform(const ProcessingSettings&, const PipeSettings& pipe,
                                             const QSize& size) const
{
    // Can throw for an unsupported camera; needsToRun() catches that in its own check, but size(),
    // prerequisites() and run() pass it on.
    validateCameraReader(pipe);
    CameraReader* r = reader(pipe);
    if (!r)
        return {};
    return scaling(r->scaleX(), r->scaleY(), size);
}

QSize PreScalingFilter::size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    return createTransform(ps, pipe, in).mapRect(QRect(QPoint(0, 0), in)).size();
}

QList<BaseAssetPtr> PreScalingFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                    StackTile& tile)
{
    TileStack* stack = tile.stackPointer();
    if (!stack || step() < 1)
        return {};
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    const QRect padded(tile.x() - b, tile.y() - b, ts.width() + 2 * b, ts.height() + 2 * b);
    const QTransform inverse = createTransform(ps, pipe, stack->sizeAt(step() - 1)).inverted();
    // The margin of 2 covers the right and lower neighbours that the bilinear step reads and the
    // rounding to whole pixels.
    const QRect source = inverse.mapRect(padded).adjusted(-2, -2, 2, 2);
    QList<BaseAssetPtr> out;
    for (const AssetPtr<StackTile>& t : stack->tilesIn(source, step() - 1))
        out.append(t);
    return out;
}

void PreScalingFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    tile.ensureImageValid(1, pipe, 3, 2, true);
    AutoUser users;
    for (const BaseAssetPtr& p : tile.prerequisites())
        LayerFilter::waitValid(p.asset(), users);
    BImage* out = tile.image();
    TileStack* stack = tile.stackPointer();
    if (!out || !stack)
        return;
    const QSize in = stack->sizeAt(step() - 1);
    const int W = in.width(), H = in.height();
    const QTransform inverse = createTransform(ps, pipe, in).inverted();
    const int b = out->padWidth;
    const int rows = out->height + 2 * out->padLines, cols = out->width + 2 * out->padWidth;
    // Strides are in bytes and the samples have 16 bits, so they are halved for pointer steps.
    const size_t oPlane = size_t(out->planeBytes) / 2;

    AssetPtr<StackTile> source;
    BImage* src = nullptr;
    QRect sourceArea;
    for (int j = 0; j < rows; ++j) {
        uint16_t* o = out->data16 + size_t(j) * (out->rowBytes / 2);
        for (int k = 0; k < cols; ++k) {
            const double X = tile.x() - b + k, Y = tile.y() - out->padLines + j;
            double px = 0, py = 0;
            inverse.map(X, Y, &px, &py);
            const double tx = std::trunc(px), ty = std::trunc(py);
            // The negated test also catches NaN. Truncation goes towards zero, so px = -0.25 still
            // passes with ix = 0 and fx = -0.25, which extrapolates from the first two samples.
            if (!(tx >= 0 && ty >= 0 && tx < W && ty < H)) {
                o[k] = o[k + oPlane] = o[k + 2 * oPlane] = kOutside;
                continue;
            }
            const int ix = int(tx), iy = int(ty);
            // The last source tile is reused until a position leaves its active area. On the last
            // active column or row the neighbours p[1] and p[rowWords] come from the tile's pad,
            // so source tiles need a pad of at least 1.
            if (!src || !sourceArea.contains(ix, iy)) {
                source = stack->tileAtXY(ix, iy, step() - 1);
                src = source.isNull() ? nullptr : source->image();
                if (!src) {
                    o[k] = o[k + oPlane] = o[k + 2 * oPlane] = kOutside;
                    continue;
                }
                sourceArea = QRect(QPoint(source->x(), source->y()), source->activeSize());
            }
            const int sx = ix - source->x() + src->padWidth, sy = iy - source->y() + src->padLines;
            const size_t rowWords = size_t(src->rowBytes) / 2, plane = size_t(src->planeBytes) / 2;
            const double fx = px - ix, fy = py - iy;
            for (int c = 0; c < 3; ++c) {
                const uint16_t* p = src->data16 + c * plane + size_t(sy) * rowWords + size_t(sx);
                // fx = 0.25 between 100 and 200 gives 125 within a row, and fy blends the two rows
                // in the same way.
                const double v = (p[0] * (1 - fx) + p[1] * fx) * (1 - fy) +
                                 (p[rowWords] * (1 - fx) + p[rowWords + 1] * fx) * fy;
                // The clamp matters where the weights extrapolate and v can leave the 16-bit
                // range.
                o[k + c * oPlane] = v <= 0 ? 0 : (v >= 65535 ? 65535 : uint16_t(v));
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createPreScalingFilter() { return new PreScalingFilter; }
