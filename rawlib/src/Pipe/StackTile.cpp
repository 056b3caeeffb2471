/*
 * Holds one tile of a pipe step and renders it on request. run gathers the tiles the step's filter
 * needs, returns blocked until they are valid, starts the tile from its input's image and calls
 * the filter. A blocked or yielded run keeps what it gathered, so the next call goes on from
 * there; a finished or failed one releases it and stores the revision and error. The tile counts
 * as valid only while that revision is no older than its step's. m_tileLock guards the image
 * pointers, the prerequisite list, the revision and the keyed values, and is not held while other
 * assets are called.
 */
#include "Pipe/StackTile.h"
#include "Plugins/PluginTileImpl.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Tasks/TMMangler.h"
#include "Pipe/TileStack.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {
// Gives the stack's settings snapshot back however the run ends.
struct SettingsHold
{
    TileStack* stack;
    ProcessingSettings* settings;
    explicit SettingsHold(TileStack* s) : stack(s), settings(s->acquireSettings()) {}
    ~SettingsHold() { stack->releaseSettings(settings); }
    // A copy would release the same settings twice.
    SettingsHold(const SettingsHold&) = delete;
    SettingsHold& operator=(const SettingsHold&) = delete;
};
} // namespace

StackTile::StackTile(TileStack* stack, int step, int column, int row, Allocator* allocator, bool cachedBuffer)
    : Asset(BaseAssetPtr(stack), allocator), m_stack(stack), m_step(step), m_column(column), m_row(row),
      m_x(column * stack->tileSize().width()), m_y(row * stack->tileSize().height()), m_cachedBuffer(cachedBuffer)
{
}

StackTile::~StackTile()
{
    delete m_proxy;
    // The tiles this one depends on hold it as a dependent, so it has to leave their lists before
    // it goes.
    releasePrerequisites();
    regionUsers.clear();
    delete m_image;
    delete m_tempImage;
    delete m_mainLayerImage;
    for (BImage*& a : m_alphaImages)
        delete a;
}

QString StackTile::caption() { return QStringLiteral("StackTile"); }

AssetPtr<TileStack> StackTile::stack() const { return AssetPtr<TileStack>(m_stack); }

QSize StackTile::activeSize() const
{
    if (!m_stack)
        throw BError(QStringLiteral("Stack in StackTile is null"), IBError::NullTile, QStringLiteral("src/Pipe/StackTile"),
                     __LINE__);
    const QSize ts = m_stack->tileSize();
    const QSize size = m_stack->sizeAt(m_step);
    // Tiles at the right and bottom edges are cut to the image. With a width of 1000 and tiles of
    // 256, column 3 starts at 768 and has 232 active pixels; column 4 would start at 1024 and gets
    // 0.
    return QSize(qBound(0, size.width() - m_x, ts.width()), qBound(0, size.height() - m_y, ts.height()));
}

bool StackTile::valid()
{
    QMutexLocker lock(&m_tileLock);
    // Stored revisions of failed, purged or emptied tiles are -1, which the test for a positive
    // value rejects.
    return m_image && m_renderedRevision > 0 && m_renderedRevision >= m_stack->stepRevision(m_step);
}

int StackTile::renderedRevision() const
{
    QMutexLocker lock(&m_tileLock);
    return m_renderedRevision;
}

int StackTile::workingSpace() const
{
    QMutexLocker lock(&m_tileLock);
    return m_workingSpace;
}

// Drops only the rendered image; the temporary, main layer and alpha images stay.
void StackTile::purge()
{
    QMutexLocker lock(&m_tileLock);
    delete m_image;
    m_image = nullptr;
    m_renderedRevision = -1;
}

BImage* StackTile::image() const
{
    // The lock covers fetching the pointer, not its use. A caller must keep the tile from being
    // purged while it works on the pixels.
    QMutexLocker lock(&m_tileLock);
    return m_image;
}

void StackTile::setImage(BImage* image, bool adopt)
{
    // An adopted image belongs to the tile from here on; otherwise its pixels are copied and the
    // caller keeps it.
    if (adopt) {
        QMutexLocker lock(&m_tileLock);
        m_image = image;
        return;
    }
    if (!image)
        return;
    // Takes m_tileLock itself, so it has to come before the lock below.
    ensureImageValid(image->stripeCount, QSize(image->width, image->height), image->numChannels,
                     image->bytesPerChannel, image->planar, image->padWidth);
    QMutexLocker lock(&m_tileLock);
    m_image->copy(image);
}

// Hands the image over to the caller. The tile is no longer valid afterwards and must be rendered
// again before anyone else can read it.
BImage* StackTile::takeImage()
{
    QMutexLocker lock(&m_tileLock);
    BImage* taken = m_image;
    m_image = nullptr;
    m_renderedRevision = -1;
    return taken;
}

void StackTile::ensureImageValid(int stripes, const PipeSettings& settings, int channels, int bytesPerSample,
                                 bool planar)
{
    ensureImageValid(stripes, settings.tileSize(), channels, bytesPerSample, planar, settings.tilePad());
}

void StackTile::ensureImageValid(int stripes, QSize size, int channels, int bytesPerSample, bool planar, int pad)
{
    QMutexLocker lock(&m_tileLock);
    // A buffer that fits is kept with its contents, which is how a filter that calls this in its
    // run still finds the input placed there.
    if (m_image && m_image->isFormat(stripes, size.width(), size.height(), channels, bytesPerSample, planar, pad))
        return;
    // Allocated before the old image is deleted, so a failed allocation leaves the tile unchanged.
    BImage* fresh = new BImage(stripes, size.width(), size.height(), channels, bytesPerSample, planar, pad);
    delete m_image;
    m_image = fresh;
}

BImage* StackTile::tempImage()
{
    QMutexLocker lock(&m_tileLock);
    // Made on first use in the size and channel layout of the current image, always planar, and
    // kept until the tile is destroyed. Without an image it takes the stack's tile size with three
    // 16-bit channels.
    if (!m_tempImage) {
        if (m_image)
            m_tempImage = new BImage(1, m_image->width, m_image->height, m_image->numChannels,
                                     m_image->bytesPerChannel, true, m_image->padWidth);
        else
            m_tempImage = new BImage(1, m_stack->tileSize().width(), m_stack->tileSize().height(), 3, 2, true,
                                     m_stack->tilePad());
    }
    return m_tempImage;
}

BImage* StackTile::mainLayerImage() const
{
    QMutexLocker lock(&m_tileLock);
    return m_mainLayerImage;
}

void StackTile::copyIntoMainLayerImage(BImage* image)
{
    if (!image)
        return;
    QMutexLocker lock(&m_tileLock);
    if (!m_mainLayerImage ||
        !m_mainLayerImage->isFormat(image->stripeCount, image->width, image->height, image->numChannels,
                                    image->bytesPerChannel, image->planar, image->padWidth)) {
        BImage* fresh = BImage::imageWithFormat(image);
        delete m_mainLayerImage;
        m_mainLayerImage = fresh;
    }
    m_mainLayerImage->copy(image);
}

PluginTile_0* StackTile::proxy()
{
    QMutexLocker lock(&m_tileLock);
    // Later calls return the same object, which the tile deletes in its destructor.
    if (!m_proxy)
        m_proxy = new PluginTileImpl(this);
    return m_proxy;
}

BImage* StackTile::alphaImage(int position) const
{
    if (position < 0 || position >= kAlphaSlots) {
        qDebug("StackTile::alphaImage: no layer position %d", position);
        return nullptr;
    }
    QMutexLocker lock(&m_tileLock);
    return m_alphaImages[position];
}

// The tile takes ownership and deletes the mask it replaces; setting the same image again keeps
// it. With a position out of range nothing is taken over, and the image stays the caller's.
void StackTile::setAlphaImage(int position, BImage* image)
{
    if (position < 0 || position >= kAlphaSlots)
        return;
    QMutexLocker lock(&m_tileLock);
    if (m_alphaImages[position] != image)
        delete m_alphaImages[position];
    m_alphaImages[position] = image;
}

void StackTile::checkPixelFormat()
{
    PipeFilter* f = m_stack->pipe().filterAt(m_step);
    if (!f)
        return;
    // Pixel format 1 stands for 16-bit samples; other values ask for floats.
    const bool wantFloat = f->pixelFormat() != 1;
    QMutexLocker lock(&m_tileLock);
    BImage* img = m_image;
    if (!img || (wantFloat ? img->bytesPerChannel == 4 : img->bytesPerChannel == 2))
        return;
    // The scale is the white point of the step, or of the nearest step before that sets one.
    int wp = 0;
    const QVector<int> wps = m_stack->whitePoints();
    // With white points 0, 4095, 0 and a tile at step 2, the search passes the 0 and stops at
    // 4095. Should none be set, 65535 is used.
    for (int s = qMin(m_step, wps.size() - 1); s >= 0 && wp == 0; --s)
        wp = wps.at(s);
    const float scale = wp > 0 ? float(wp) : 65535.0f;
    BImage* out = new BImage(img->stripeCount, img->width, img->height, img->numChannels, wantFloat ? 4 : 2,
                             img->planar, img->padWidth);
    const int n = img->numChannels;
    for (int y = 0; y < img->height; ++y)
        for (int c = 0; c < n; ++c)
            for (int x = 0; x < img->width; ++x) {
                // In a planar image a channel starts a whole plane further on; in an interleaved
                // one it starts one sample further on.
                const size_t si = img->planar ? size_t(c) * img->planeBytes : size_t(c) * img->bytesPerChannel;
                const size_t di = out->planar ? size_t(c) * out->planeBytes : size_t(c) * out->bytesPerChannel;
                const uint8_t* s = img->row8(y) + si + size_t(x) * img->nextPixel * img->bytesPerChannel;
                uint8_t* d = out->row8(y) + di + size_t(x) * out->nextPixel * out->bytesPerChannel;
                if (wantFloat) {
                    uint16_t v;
                    std::memcpy(&v, s, 2);
                    const float fv = float(v) / scale;
                    std::memcpy(d, &fv, 4);
                } else {
                    float fv;
                    std::memcpy(&fv, s, 4);
                    // Adding 0.5 rounds to the nearest value, and the limits stop out-of-range
                    // floats from wrapping. With a white point of 4095, 0.5 becomes 2047.5 + 0.5 =
                    // 2048.
                    const float v = std::min(65535.0f, std::max(0.0f, fv * scale + 0.5f));
                    const uint16_t u = uint16_t(v);
                    std::memcpy(d, &u, 2);
                }
            }
    delete m_image;
    m_image = out;
}

QList<BaseAssetPtr> StackTile::prerequisites() const
{
    QMutexLocker lock(&m_tileLock);
    return m_prerequisites;
}

// For a filter that finds in the middle of its run that it needs another tile. The tile is
// registered like a gathered one, so releasePrerequisites also undoes it, and validate asks for
// its rendering. The filter must then leave its run, as the pixels may not be there yet.
void StackTile::addLatePrerequisite(const BaseAssetPtr& asset)
{
    Asset* a = asset.asset();
    if (!a)
        return;
    {
        QMutexLocker lock(&m_tileLock);
        m_prerequisites.append(asset);
    }
    m_prerequisiteUsers.record(a);
    a->addDependent(this, 0);
    a->validate();
}

void StackTile::holdWhileBlocked(const BaseAssetPtr& asset) { m_blockedOnHold = asset; }

void StackTile::setRenderedRevision(int revision, int error)
{
    int e = error;
    // The revision is the one the run started with. If the step has moved on since, say from 7 to
    // 8, the result is marked stale and -1 is stored, so the tile is not taken as valid.
    if (e == 0 && m_stack->stepRevision(m_step) > revision)
        e = kStaleRevision;
    {
        QMutexLocker lock(&m_tileLock);
        m_renderedRevision = e == 0 ? revision : -1;
        m_workingSpace = m_stack->workingSpace();
    }
    waitList()->setError(e);
}

QVariant StackTile::value(const QString& key) const
{
    QMutexLocker lock(&m_tileLock);
    return m_values.value(key);
}

void StackTile::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_tileLock);
    m_values.insert(key, value);
}

bool StackTile::hasValue(const QString& key) const
{
    QMutexLocker lock(&m_tileLock);
    return m_values.contains(key);
}

void StackTile::releasePrerequisites()
{
    QList<BaseAssetPtr> held;
    {
        QMutexLocker lock(&m_tileLock);
        // The list is moved out under the lock and walked without it, so m_tileLock is not held
        // while other assets are called.
        held.swap(m_prerequisites);
    }
    if (!m_input.isNull())
        held.append(m_input);
    for (const BaseAssetPtr& p : held)
        if (p.asset())
            p->removeDependent(this);
    m_input.reset();
    m_prerequisiteUsers.clear();
    // Makes the next run gather again instead of relying on links that no longer exist.
    m_gathered = false;
}

void StackTile::startRender(int revision)
{
    releasePrerequisites();
    alphaState = 0;
    renderedRegions.clear();
    {
        QMutexLocker lock(&m_tileLock);
        m_values.clear();
        // The masks were made from the previous settings: kept, a layer's old fill or regions
        // would stay applied, and the layer filters only make an image where none is.
        for (BImage*& a : m_alphaImages) {
            delete a;
            a = nullptr;
        }
    }
    // Remembered so that a resumed run can tell whether the settings changed while it was blocked.
    m_gatherRevision = revision;
}

TMReturnStatus StackTile::run()
{
    if (m_cachedBuffer) // filled by its renderer; nothing to run
        return TMReturnStatus(TMReturnStatus::Done, nullptr);

    AutoUser self; // no purge while the tile renders
    self.record(this);
    // What the last run blocked on: no longer waited for once the tile runs again.
    const BaseAssetPtr lastBlockedOn = std::move(m_blockedOnHold);
    // Read before the settings are acquired. A change in between then makes the result look too
    // old, which costs a new render, rather than too new, which would keep wrong pixels.
    const int revision = m_stack->revision();
    SettingsHold hold(m_stack);
    const ProcessingSettings& ps = *hold.settings;
    const PipeSettings& pipe = m_stack->pipeSettings();
    PipeFilter* f = m_stack->pipe().filterAt(m_step);
    int error = 0;
    try {
        if (!f)
            throw BError(QStringLiteral("No filter at the tile's step"), IBError::NullTile,
                         QStringLiteral("src/Pipe/StackTile"), __LINE__);
        // An error a prerequisite woke us with ends this render with it.
        const int woken = wakeError();
        // A stale or timed-out prerequisite is no failure: the loop below simply asks for it
        // again. A wake error counts only if this tile had gathered something to wait for.
        if (woken != 0 && woken != kStaleRevision && woken != TMMangler::kTimeoutError && m_gathered)
            throw BError(QStringLiteral("A prerequisite of the tile failed"), IBError::eType(woken),
                         QStringLiteral("src/Pipe/StackTile"), __LINE__);

        // A run resumed at the same revision skips this and keeps its prerequisites, including
        // those added late.
        if (!m_gathered || m_gatherRevision != revision) {
            startRender(revision);
            // A tile held from before the settings shrank the image (a crop) may lie outside it
            // now: it has no input to start from, and a filter would run without an image.
            if (activeSize().isEmpty())
                throw BError(QStringLiteral("The tile lies outside the image"), IBError::InvalidTile,
                             QStringLiteral("src/Pipe/StackTile"), __LINE__);
            QList<BaseAssetPtr> pre = f->prerequisites(ps, pipe, *this);
            BaseAssetPtr input;
            // A pixel source makes its own image, and a large-radius filter reads its source
            // through its prerequisites, so neither gets an input tile.
            if (!f->isPixelSource(ps, pipe) && !f->isLargeRadius(ps, pipe)) {
                const int prev = m_stack->runningStep(m_step - 1);
                if (prev >= 0)
                    input = m_stack->tileAt(m_column, m_row, prev);
            }
            {
                QMutexLocker lock(&m_tileLock);
                // Holds only what the filter asked for. The input is kept apart in m_input, so a
                // filter that reads prerequisites() does not see it there.
                m_prerequisites = pre;
            }
            m_input = input;
            if (!input.isNull())
                pre.append(input);
            for (const BaseAssetPtr& p : pre)
                if (Asset* a = p.asset()) {
                    m_prerequisiteUsers.record(a);
                    a->addDependent(this, 0);
                }
            m_gathered = true;
        }

        QList<BaseAssetPtr> waitFor = prerequisites();
        if (!m_input.isNull())
            waitFor.append(m_input);
        // A prerequisite queued here is what this tile then waits for: this worker runs it next.
        TMMangler::DeferDispatch defer;
        for (const BaseAssetPtr& p : qAsConst(waitFor)) {
            Asset* a = p.asset();
            if (!a || a->valid())
                continue;
            TMWaitList* list = a->waitRedispatch(); // locked; runs the asset when it is idle
            // The asset may have become valid before its list was locked. Without this second test
            // the tile could wait for a wake-up that has already happened.
            if (a->valid()) {
                list->lock()->unlock();
                continue;
            }
            // The list stays locked and travels with the status; only the branch above, which goes
            // on, unlocks it.
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        defer.release();

        // A filter working in place starts from a copy of its input, or from the input's own
        // image where nothing else reads that tile.
        if (StackTile* in = m_input.tile()) {
            // A renderer's buffer is never rendered again: always copied.
            const bool takes = m_stack->handsOnImages() && f->readsOnlyItsInput() && !in->isCachedBuffer();
            // Taking the image saves a copy but leaves the input tile invalid, hence the demand
            // that the filter reads nothing else.
            BImage* src = takes ? in->takeImage() : in->image();
            if (!src)
                throw BError(QStringLiteral("StackTile's image is NULL"), IBError::NullImage,
                             QStringLiteral("src/Pipe/StackTile"), __LINE__);
            if (takes) {
                QMutexLocker lock(&m_tileLock);
                delete m_image;
                m_image = src;
            } else {
                setImage(src, false);
            }
        }
        f->run(ps, pipe, *this);
    } catch (TMReturnStatus& status) {
        // Blocked and yielded runs leave here with prerequisites and revision untouched, while the
        // settings and the use of the tile are released by their destructors.
        return status;
    } catch (BError& e) {
        qDebug() << "StackTile: step" << m_step << e.message();
        // An error without a type becomes 1, because setRenderedRevision takes 0 as success.
        error = e.type() != 0 ? int(e.type()) : 1;
    }
    releasePrerequisites();
    // The list is locked before the result is stored, so the revision and the error change
    // together for those who check under that lock. It is handed back in the status still locked.
    waitList()->lock()->lock();
    setRenderedRevision(revision, error);
    return TMReturnStatus(TMReturnStatus::Done, waitList());
}
