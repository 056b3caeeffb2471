/*
 * Finds the coloured pupil inside the marked eye areas and drains its colour from the buffered
 * tiles. run() steps through New, Gathering, Ready and Done: it waits for the tiles the areas
 * touch, then correctAreas() builds a mask per area, recolours the pixels and keeps both the
 * original and the corrected samples. deliver() hands the result to a tile, but only in Done.
 * m_lock guards the areas, patches and originals and is taken before a tile's wait-list lock;
 * invalidate() sets New, which sends the next run back to the start.
 */
#include "Pipe/RedeyeRenderer.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/CExtent3D.h"
#include "Pipe/CKMeans.h"
#include "Pipe/CMask08.h"
#include "Utilities/ColourMaths.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/RedeyeTrackTrans.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace {
const QString kSource = QStringLiteral("src/Pipe/RedeyeRenderer");
// The pass that corrected a "RedeyeBuf" tile's image; a render of the tile drops it.
const QString kCorrected = QStringLiteral("RedeyeCorrected");


constexpr int kClusters = 5;
constexpr double kClusterThreshold = 0.001;
constexpr float kSampleScale = 1.0f / 65535.0f;

int bufStep(const AssetPtr<TileStack>& stack)
{
    if (stack.isNull() || !stack->pipe().hasFilter(QStringLiteral("RedeyeBuf")))
        return -1;
    return stack->pipe().filter(QStringLiteral("RedeyeBuf"))->step();
}

Allocator* rendererAllocator()
{
    Allocator* a = MemoryManager::instance()->getAllocatorByName(QStringLiteral("UncompressedRawData"));
    return a ? a : Asset::s_allocator;
}

double display(uint16_t s) { return double(float(s) * kSampleScale); }

uint16_t sample(double v)
{
    // Truncates, so 0.5 gives 32767.5 and is stored as 32767; results outside 0 to 1 clamp to the
    // ends instead of wrapping in the 16-bit cast.
    const double s = std::trunc(v * 65535.0);
    return uint16_t(std::min(65535.0, std::max(0.0, s)));
}

// The image pixels a tile's buffer holds, border included.
QRect bufferRect(const StackTile& tile, const BImage& image)
{
    return QRect(tile.x() - image.padWidth, tile.y() - image.padLines, image.paddedWidth(), image.paddedHeight());
}

uint16_t* plane(BImage* image, int c) { return reinterpret_cast<uint16_t*>(image->data8 + size_t(c) * image->planeBytes); }

// Visits every buffer pixel of each tile inside the area, each tile under its wait-list mutex:
// visit(mask x, mask y, red, green, blue samples).
void tilePass(QList<AssetPtr<StackTile>>& tiles, const QRect& area,
              const std::function<void(int, int, uint16_t&, uint16_t&, uint16_t&)>& visit)
{
    for (AssetPtr<StackTile>& entry : tiles) {
        if (entry.isNull())
            throw BError(QStringLiteral("tile is NULL"), IBError::NullTile, kSource, __LINE__);
        AssetPtr<StackTile> tile = entry;
        QMutexLocker lock(tile->waitList()->lock());
        // A missing or invalid tile ends the whole pass: run() catches the error and finishes with
        // its type.
        if (!tile->valid())
            throw BError(QStringLiteral("tile is not valid"), IBError::InvalidTile, kSource, __LINE__);
        BImage* image = tile->image();
        if (!image)
            throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
        const QRect buffer = bufferRect(*tile, *image);
        // Borders of neighbouring tiles can overlap, so a pixel may be visited once per tile. The
        // mask coordinates depend on the area alone, so each copy of the pixel gets the same mask
        // value.
        const QRect part = buffer.intersected(area);
        if (part.isEmpty())
            continue;
        uint16_t* r = plane(image, 0);
        uint16_t* g = plane(image, 1);
        uint16_t* b = plane(image, 2);
        const size_t row = size_t(image->rowBytes / 2);
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                const size_t i = size_t(y - buffer.top()) * row + size_t(x - buffer.left());
                visit(x - area.left(), y - area.top(), r[i], g[i], b[i]);
            }
    }
}

// Gives the version's settings back on every way out.
struct SettingsHold
{
    AssetPtr<TileStack> stack;
    AssetPtr<VersionAsset> version;
    ProcessingSettings* settings = nullptr;
    explicit SettingsHold(const AssetPtr<TileStack>& s) : stack(s), version(s->version())
    {
        // The destructor picks its release call by the same version member, so the settings go
        // back to the object that lent them.
        settings = version.isNull() ? stack->acquireSettings() : version->processingSettingsAcquire();
    }
    ~SettingsHold()
    {
        if (version.isNull())
            stack->releaseSettings(settings);
        else if (settings)
            version->processingSettingsRelease(settings);
    }
    SettingsHold(const SettingsHold&) = delete;
    SettingsHold& operator=(const SettingsHold&) = delete;
};
} // namespace

RedeyeRenderer::RedeyeRenderer(const AssetPtr<TileStack>& stack)
    : Renderer(stack, bufStep(stack), rendererAllocator())
{
}

RedeyeRenderer::~RedeyeRenderer() = default;

void RedeyeRenderer::invalidate()
{
    QMutexLocker lock(&m_lock);
    // Set under m_lock, so a correction or delivery in progress finishes first. Clearing m_areas
    // is what makes the next getRedeyeTileList() read the track again, since it parses only when
    // the list is empty.
    m_state.store(New);
    m_areas.clear();
    m_patches.clear(); // the originals stay until the next pass puts them back
}

QList<RedeyeRect> RedeyeRenderer::areas()
{
    QMutexLocker lock(&m_lock);
    return m_areas;
}

QString RedeyeRenderer::chooseTrack(const OptionList& options, const QRect& crop, QSize size)
{
    bool found = false;
    QString track;
    // A crop of 3000 x 2000 and a size of 1500 x 1000 both give 1.5, so the crop track is tried
    // first. A null crop gives 0 / 0, a NaN that fails the comparison below, and the choice starts
    // at the second track.
    const float cropAspect = float(crop.right() + 1 - crop.left()) / float(crop.bottom() + 1 - crop.top());
    const float imageAspect = float(size.width()) / float(size.height());
    const float diff = cropAspect - imageAspect;
    if (std::fabs(double(diff)) < 0.01)
        track = options.getString(OptionId::kRedeyeTrackCrop, 0, found);
    if (track.isEmpty())
        track = options.getString(OptionId::kRedeyeTrackStra, 0, found);
    if (track.isEmpty())
        track = options.getString(OptionId::kRedeyeTrack, 0, found);
    return track;
}

void RedeyeRenderer::getRedeyeRectList(const ProcessingSettings& settings)
{
    SettingsLayer* main = settings.layerByID(0);
    if (!main || !main->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    AssetPtr<TileStack> s = stack();
    const QSize size = s->sizeAt(step());
    const QRect crop = s->version().isNull() ? QRect() : s->version()->cropRect();
    RedeyeTrackTrans trans(chooseTrack(*main->options, crop, size), size);
    trans.transToRedeyeRect(m_areas);
}

void RedeyeRenderer::getRedeyeTileList(const ProcessingSettings& settings, QList<BaseAssetPtr>& tiles)
{
    QMutexLocker lock(&m_lock);
    if (m_areas.isEmpty())
        getRedeyeRectList(settings);
    getRedeyeTileList(tiles);
}

// Callers hold m_lock, as this reads m_areas without taking it. An eye that spans four tiles adds
// four entries; a tile shared by two eyes is listed once, which keeps keepPixels() from saving its
// patches twice.
void RedeyeRenderer::getRedeyeTileList(QList<BaseAssetPtr>& tiles)
{
    AssetPtr<TileStack> s = stack();
    if (s.isNull() || step() < 0)
        return;
    for (const RedeyeRect& area : qAsConst(m_areas))
        for (const AssetPtr<StackTile>& t : s->tilesIn(area.box, step())) {
            const BaseAssetPtr p(t);
            if (!tiles.contains(p))
                tiles.append(p);
        }
}

TMReturnStatus RedeyeRenderer::run()
{
    // Uses held from the gathering through the correction: no tile is purged between them.
    AutoUser users;
    try {
        // A run never resumes in state 2: the uses of the last gathering are gone.
        int expected = Ready;
        m_state.compare_exchange_strong(expected, Gathering);
        for (;;) {
            switch (m_state.load()) {
            case New: {
                int from = New;
                m_state.compare_exchange_strong(from, Gathering);
                break;
            }
            case Gathering: {
                AssetPtr<TileStack> s = stack();
                if (s.isNull())
                    return finishRun(IBError::NullTile);
                QList<BaseAssetPtr> tiles;
                {
                    // The settings are held only while the snapshot and the tile list are made,
                    // and are given back before the waits below can block.
                    SettingsHold hold(s);
                    if (!hold.settings)
                        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource,
                                     __LINE__);
                    const ProcessingSettings snapshot(static_cast<Settings*>(hold.settings));
                    getRedeyeTileList(snapshot, tiles);
                }
                for (const BaseAssetPtr& t : qAsConst(tiles)) {
                    users.record(t.asset());
                    if (t->valid())
                        continue;
                    TMWaitList* list = t->waitRedispatch();
                    if (!t->valid())
                        throw TMReturnStatus(TMReturnStatus::Blocked, list);
                    list->lock()->unlock();
                }
                int from = Gathering;
                // If invalidate() stored New during the wait, this exchange fails, the state stays
                // New and the loop gathers again with fresh areas.
                m_state.compare_exchange_strong(from, Ready);
                break;
            }
            case Ready:
                correctAreas();
                break;
            default:
                return finishRun(0);
            }
        }
    } catch (TMReturnStatus& status) {
        return status;
    } catch (BError& e) {
        qDebug() << "Red eye rendered failed:" << e.message();
        // 0 is what a finished pass reports, so an error whose type is 0 is turned into 1.
        return finishRun(e.type() != 0 ? int(e.type()) : 1);
    } catch (std::bad_alloc&) {
        // The masks of a huge area: fails like any other error instead of ending the task thread.
        qDebug() << "Red eye rendered failed: out of memory";
        return finishRun(1);
    }
}

void RedeyeRenderer::correctAreas()
{
    AssetPtr<TileStack> s = stack();
    QMutexLocker lock(&m_lock);
    // The state is checked again under the lock, because invalidate() may have emptied m_areas
    // since the switch read it; run() then loops back to New.
    if (m_state.load() != Ready)
        return;
    // The order matters. Originals go back while m_generation still matches the stamps on the
    // tiles; the number then rises, the uncorrected pixels are saved, and only after that are the
    // areas recoloured. Otherwise a second pass would work on pixels already corrected and save
    // those as originals.
    restoreOriginals();
    ++m_generation;
    m_originals = keepPixels();
    for (const RedeyeRect& area : qAsConst(m_areas)) {
        QList<AssetPtr<StackTile>> tiles = s->tilesIn(area.box, step());
        removeRedeye(area.box, tiles);
    }
    // A buffer tile rendered again (purged, or given away to its "Redeye" tile) takes these
    // without another pass.
    m_patches = keepPixels();
    int from = Ready;
    m_state.compare_exchange_strong(from, Done);
}

QMap<RedeyeRenderer::Cell, QVector<RedeyeRenderer::Patch>> RedeyeRenderer::keepPixels()
{
    QMap<Cell, QVector<Patch>> kept;
    QList<BaseAssetPtr> touched;
    getRedeyeTileList(touched);
    for (const BaseAssetPtr& p : qAsConst(touched)) {
        StackTile* tile = p.tile();
        if (!tile)
            continue;
        QMutexLocker lock(tile->waitList()->lock());
        BImage* image = tile->image();
        if (!image)
            continue;
        const QRect buffer = bufferRect(*tile, *image);
        QVector<Patch>& patches = kept[Cell(tile->column(), tile->row())];
        for (const RedeyeRect& area : qAsConst(m_areas)) {
            const QRect part = buffer.intersected(area.box);
            if (part.isEmpty())
                continue;
            Patch patch;
            patch.rect = part.translated(-buffer.topLeft());
            // Holds three planes in turn, row after row and without row padding; writePatches()
            // reads them back in this order. A 40 x 40 part takes 4800 samples.
            patch.samples.reserve(size_t(part.width()) * part.height() * 3);
            for (int c = 0; c < 3; ++c) {
                const uint16_t* src = plane(image, c);
                for (int y = patch.rect.top(); y <= patch.rect.bottom(); ++y) {
                    const uint16_t* row = src + size_t(y) * (image->rowBytes / 2) + patch.rect.left();
                    patch.samples.insert(patch.samples.end(), row, row + patch.rect.width());
                }
            }
            patches.append(std::move(patch));
        }
        // The stamp tells restoreOriginals() and deliver() which pass this image belongs to. It is
        // already set when the originals are saved, ahead of the recolouring, but deliver() cannot
        // see it early because m_lock is held for the whole pass.
        tile->setValue(kCorrected, m_generation);
    }
    return kept;
}

void RedeyeRenderer::restoreOriginals()
{
    AssetPtr<TileStack> s = stack();
    for (auto it = m_originals.constBegin(); it != m_originals.constEnd(); ++it) {
        AssetPtr<StackTile> tile = s->tileAt(it.key().first, it.key().second, step());
        if (tile.isNull())
            continue;
        QMutexLocker lock(tile->waitList()->lock());
        // A tile rendered since the pass has lost its stamp and holds fresh pixels, so the saved
        // ones must not overwrite them.
        if (!tile->image() || tile->value(kCorrected).toInt() != m_generation)
            continue;
        writePatches(tile->image(), it.value());
        tile->setValue(kCorrected, 0);
    }
    m_originals.clear();
}

bool RedeyeRenderer::deliver(StackTile& tile, StackTile* buffer)
{
    QMutexLocker lock(&m_lock);
    if (m_state.load() != Done)
        return false;
    if (buffer) {
        QMutexLocker bufferLock(buffer->waitList()->lock());
        BImage* corrected = buffer->image();
        if (corrected && buffer->valid() && buffer->value(kCorrected).toInt() == m_generation) {
            // The buffer tile gives up its image here, so it has none afterwards and a further
            // delivery for this position goes through m_patches.
            tile.setImage(corrected, false);
            buffer->setImage(nullptr, true);
            delete corrected;
            return true;
        }
    }
    // Reached when the buffer was rendered anew or has no image. A cell without patches leaves the
    // tile as it is and still counts as delivered.
    const auto it = m_patches.constFind(Cell(tile.column(), tile.row()));
    if (it != m_patches.constEnd())
        writePatches(tile.image(), it.value());
    return true;
}

void RedeyeRenderer::writePatches(BImage* image, const QVector<Patch>& patches)
{
    if (!image || image->numChannels < 3 || image->bytesPerChannel != 2)
        return;
    const QRect bounds(0, 0, image->paddedWidth(), image->paddedHeight());
    for (const Patch& patch : patches) {
        if (!bounds.contains(patch.rect))
            continue;
        const uint16_t* src = patch.samples.data();
        for (int c = 0; c < 3; ++c) {
            uint16_t* dst = plane(image, c);
            for (int y = patch.rect.top(); y <= patch.rect.bottom(); ++y, src += patch.rect.width())
                std::memcpy(dst + size_t(y) * (image->rowBytes / 2) + patch.rect.left(), src,
                            size_t(patch.rect.width()) * 2);
        }
    }
}

void RedeyeRenderer::removeRedeye(QRect area, QList<AssetPtr<StackTile>>& tiles)
{
    // right() is left + width - 1, so the mask is one pixel wider and taller than the area: a
    // 40-pixel box gives 41 x 41.
    CMask08 mask(area.right() - area.left() + 2, area.bottom() - area.top() + 2, 0, area.left(), area.top());
    buildMask(mask, tiles, area);
    tilePass(tiles, area, [&mask](int u, int v, uint16_t& r, uint16_t& g, uint16_t& b) {
        // 0 leaves the samples exactly as they were; a trip through display() and sample() could
        // alter them by truncation.
        const unsigned char m = mask.getValue(u, v);
        if (m == 0)
            return;
        double dr = display(r), dg = display(g), db = display(b);
        removeRedEyeColor(dr, dg, db, CastFFtoReal64(m));
        r = sample(dr);
        g = sample(dg);
        b = sample(db);
    });
}

void RedeyeRenderer::buildMask(CMask08& mask, QList<AssetPtr<StackTile>>& tiles, QRect area)
{
    const int xs = mask.getXSize(), ys = mask.getYSize();
    const int n = xs;
    const int c = n / 2;
    CKMeans kmeans(xs * ys, kClusters, 3);
    CMask08 lm(xs, ys, 0, mask.xMaskToImage(0), mask.yMaskToImage(0));
    CMask08 am(lm), bm(lm);

    tilePass(tiles, area, [&](int u, int v, uint16_t& r, uint16_t& g, uint16_t& b) {
        double L, A, B;
        RGBDtoLab(display(r), display(g), display(b), L, A, B);
        unsigned char lb, ab, bb;
        EncodeLab(L, A, B, lb, ab, bb, false);
        lm.setValueConditional(u, v, lb);
        am.setValueConditional(u, v, ab);
        bm.setValueConditional(u, v, bb);
    });
    am.blur(2);
    am.blur(2);
    bm.blur(2);
    bm.blur(2);
    auto lab = [&](int u, int v, double& L, double& A, double& B) {
        DecodeLab(lm.getValue(u, v), am.getValue(u, v), bm.getValue(u, v), L, A, B, false);
    };

    // getMeanID() is read back below with the index v * xs + u, so the vectors must be added row
    // by row in this order.
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u) {
            double p[3];
            lab(u, v, p[0], p[1], p[2]);
            kmeans.addNewVector(p);
        }
    kmeans.runKMeans(kClusterThreshold);
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u)
            mask.setValue(u, v, (unsigned char)std::max(0, kmeans.getMeanID(v * xs + u)));

    // The most colourful cluster near the centre, and its pixel nearest the centre.
    double best = -1e20;
    unsigned char cluster = mask.getValue(c, c);
    for (int v = c - 3; v <= c + 3; ++v)
        for (int u = c - 3; u <= c + 3; ++u) {
            double L, A, B, r, g, bl;
            lab(u, v, L, A, B);
            LabtoRGBL(L, A, B, r, g, bl);
            // The spread of the linear RGB values measures colourfulness: (0.6, 0.1, 0.1) scores
            // 0.5 and a grey highlight 0, so a glint in the pupil does not decide the cluster when
            // a coloured pixel is near.
            const double colour = std::max(r, std::max(g, bl)) - std::min(r, std::min(g, bl));
            if (colour > best) {
                best = colour;
                cluster = mask.getValue(u, v);
            }
        }
    int sx = c, sy = c, nearest = 10000;
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u) {
            if (mask.getValue(u, v) != cluster)
                continue;
            const int d2 = (u - c) * (u - c) + (v - c) * (v - c);
            if (d2 < nearest) {
                nearest = d2;
                sx = u;
                sy = v;
            }
        }
    // From here on the mask no longer holds cluster numbers: the code below reads non-zero as part
    // of the pupil found from this seed.
    mask.seed(sx, sy, 255, 0);

    // The colours are collected before the mask is dilated, so the added rim cannot widen the
    // range it is then measured against.
    CExtent3D range;
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u)
            if (mask.getValue(u, v) != 0) {
                double L, A, B;
                lab(u, v, L, A, B);
                range.AddNewPoint(L, A, B);
            }
    mask.dilate();
    mask.dilate();
    mask.removeHoles(255);

    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u) {
            double L, A, B;
            lab(u, v, L, A, B);
            const double d = range.MeasureDistance(L, A, B);
            // Distance 0 gives weight 1, 5 gives 0.5, and 10 or more gives 0. The min() below lets
            // the weight lower a mask value but never raise it.
            const double w = std::min(1.0, std::max(0.0, (d - 10) / -10.0));
            mask.setValue(u, v, std::min(mask.getValue(u, v), CastReal64toFF(w)));
        }

    // The weighting can cut the mask into islands. A second mask finds what is still linked to the
    // seed, because seeding the first one would overwrite its weights.
    CMask08 connected(xs, ys, 0, mask.xMaskToImage(0), mask.yMaskToImage(0));
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u)
            connected.setValue(u, v, mask.getValue(u, v) != 0 ? 128 : 0);
    connected.seed(sx, sy, 255, 0);
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u)
            if (connected.getValue(u, v) == 0)
                mask.setValue(u, v, 0);
    mask.removeHoles(255);

    const int cx = xs / 2, cy = ys / 2;
    // For a 41-wide mask outer is 19 and inner 9.5: full strength up to 9.5 pixels from the
    // centre, 0.5 at 14.25 and none from 19 on.
    const double outer = double(xs / 2 - 1), inner = outer / 2;
    for (int v = 0; v < ys; ++v)
        for (int u = 0; u < xs; ++u) {
            double w = 0.5;
            // A mask 2 or 3 pixels wide has outer and inner both at 0; the test avoids dividing by
            // zero and keeps the weight at 0.5.
            if (std::fabs(outer - inner) > 1e-10) {
                const double r = std::sqrt(double((u - cx) * (u - cx) + (v - cy) * (v - cy)));
                w = std::min(1.0, std::max(0.0, (outer - r) / (outer - inner)));
            }
            mask.setValue(u, v, std::min(mask.getValue(u, v), CastReal64toFF(w)));
        }
    // Blurred last, so that the hard edges left by the cuts above fade out.
    mask.blur(2);
}

void RedeyeRenderer::removeRedEyeColor(double& r, double& g, double& b, double strength)
{
    double rl, gl, bl;
    RGBDtoRGBL(r, g, b, rl, gl, bl);
    const double L = RGBLGetL(rl, gl, bl);
    const double ch = RGBLGetC(rl, gl, bl);
    // The target is one grey value for all three channels, darker the stronger the chroma: ch 40
    // gives 0.6 L, and from 100 up it is black. A strength of 0.5 moves each channel half way
    // there, in linear values.
    const double t = L * std::min(1.0, std::max(0.0, 1 - 0.01 * ch));
    const double s = std::min(1.0, std::max(0.0, strength));
    rl += (t - rl) * s;
    gl += (t - gl) * s;
    bl += (t - bl) * s;
    r = LtoD(rl);
    g = LtoD(gl);
    b = LtoD(bl);
}
