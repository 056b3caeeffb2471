/*
 * Draws a version's thumbnail into a QImage in screen colours, from the stored thumbnail's tile
 * stack or from the live pipe. run can be entered many times: it picks a stack and region, asks
 * for the tiles, waits for them and converts row by row, while m_stack and m_tiles remember how
 * far a blocked run came. A run that ends lets both go, so a later one starts afresh. The data
 * lock guards the image, the wait list's lock the waiter.
 */
#include "Asset/ThumbQImageAsset.h"

#include "Asset/AssetWaits.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/MonitorConversion.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileAskAgain.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionThumbAsset.h"
#include "Asset/VersionWriterAsset.h"

#include <QDebug>

#include <vector>

ThumbQImageAsset::ThumbQImageAsset(const AssetPtr<VersionAsset>& version)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_version(version)
{
    if (!version.isNull())
        m_thumbnail = version->thumb();
}

ThumbQImageAsset::~ThumbQImageAsset()
{
    notifyWaiter();
    releaseTiles();
}

namespace {
const int kAskAgainLimit = 20;
}

// Drawn live at the level the stored thumbnail is written at.
int ThumbQImageAsset::liveMipLevel(const QSize& size) { return VersionWriterAsset::thumbnailLevel(size); }

void ThumbQImageAsset::setWaiter(const BaseAssetPtr& waiter)
{
    QMutexLocker lock(waitList()->lock());
    m_waiter = waiter;
}

QImage ThumbQImageAsset::image()
{
    // The copy shares its pixels; a later drawing detaches in scanLine, so the caller's image does
    // not change.
    QMutexLocker lock(dataLock());
    return m_image;
}

void ThumbQImageAsset::notifyWaiter()
{
    // Declared outside the block so that this reference is dropped after the lock is released. The
    // member is emptied under the lock, so one setWaiter brings at most one call, however often
    // this runs.
    BaseAssetPtr waiter;
    {
        QMutexLocker lock(waitList()->lock());
        waiter.operator=(m_waiter);
        m_waiter.reset();
        if (!waiter.isNull())
            thumbImageComplete(waiter.asset(), this);
    }
}

void ThumbQImageAsset::dequeued()
{
    notifyWaiter();
    Asset::dequeued();
}

void ThumbQImageAsset::releaseTiles()
{
    // Undoes the addDependent of run; clearing m_stack too makes the next run choose its source
    // again.
    for (AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
    m_tiles.clear();
    m_stack.reset();
}

TMReturnStatus ThumbQImageAsset::finishWith(int error)
{
    notifyWaiter();
    releaseTiles();
    {
        // After a failure that ends here, image() gives a null image, not the pixels of an earlier
        // drawing.
        QMutexLocker lock(dataLock());
        m_image = QImage();
    }
    return finishRun(error);
}

TMReturnStatus ThumbQImageAsset::run()
{
    if (const int woken = wakeError()) {
        const bool askAgain = isAskAgainCode(woken);
        // Codes that ask for another try are borne 20 times and the 21st ends the run; another
        // error ends it at once. The count starts over after a drawn image or on giving up here.
        if (!askAgain || ++m_askedAgain > kAskAgainLimit) {
            m_askedAgain = 0;
            return finishWith(woken);
        }
    }
    AutoUser user;
    TMReturnStatus blocked;

    if (m_stack.isNull()) {
        Asset* thumbAsset = m_thumbnail.asset();
        auto* thumb = dynamic_cast<VersionThumbAsset*>(thumbAsset);
        if (!thumb || m_version.isNull()) {
            m_valid = true;
            touch();
            return finishRun(0);
        }
        user.record(thumb);
        // The list comes back locked. The blocked return passes it on that way; the branches below
        // unlock it themselves, the live one before it waits for other assets.
        TMWaitList* list = thumb->waitRedispatch();
        if (!thumb->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        const VersionThumbAsset::ThumbSource state = thumb->state();
        if (state == VersionThumbAsset::ThumbLivePipe) {
            list->lock()->unlock();
            AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
            if (master.isNull())
                return finishWith(1);
            if (!waitAssetValid(user, master.get(), blocked))
                return blocked;
            AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
            if (reader.isNull())
                return finishWith(1);
            if (!waitAssetValid(user, reader.get(), blocked))
                return blocked;
            QSize full;
            {
                // Given back however the size ends: a step that throws on settings it cannot read
                // must not leave the snapshot held past the version.
                struct Held
                {
                    VersionAsset* version;
                    ProcessingSettings* snapshot;
                    ~Held() { version->processingSettingsRelease(snapshot); }
                } held{m_version.get(), m_version->processingSettingsAcquire()};
                AssetPtr<TileStack> top = m_version->tileStack(0);
                if (!top.isNull())
                    full = top->size();
            }
            const int level = liveMipLevel(full);
            m_stack = m_version->tileStack(level);
            // At level 3, 6000 x 4000 gives the corner (749, 499), a region of 750 x 500, as QRect
            // counts both corners in. Without a top stack the size stays (-1, -1) and the region
            // comes out empty, which ends the run below without a drawing.
            m_region = QRect(QPoint(0, 0), QPoint((full.width() >> level) - 1, (full.height() >> level) - 1));
        } else if (state != VersionThumbAsset::ThumbNone) {
            m_stack = thumb->tileStack();
            list->lock()->unlock();
            if (!m_stack.isNull()) {
                const QSize s = m_stack->size();
                m_region = QRect(0, 0, s.width(), s.height());
            }
        } else {
            list->lock()->unlock();
        }
        if (m_stack.isNull() || m_region.isEmpty()) {
            m_stack.reset();
            m_valid = true;
            touch();
            return finishRun(0);
        }
    }

    {
        QMutexLocker lock(dataLock());
        if (m_image.size() != m_region.size())
            m_image = QImage(m_region.size(), QImage::Format_RGB32);
    }

    // Filled once per drawing, so a resumed run does not add itself to the tiles again. The tiles
    // are all asked for here before the wait for the first one begins, so they can be made side by
    // side.
    if (m_tiles.isEmpty()) {
        m_tiles = m_stack->tilesIn(m_region, -1);
        for (int i = m_tiles.size() - 1; i >= 0; --i) {
            StackTile* tile = m_tiles.at(i).get();
            if (!tile)
                continue;
            tile->addDependent(this, -1);
            TMWaitList* list = tile->waitRedispatch();
            list->lock()->unlock();
        }
    }
    for (const AssetPtr<StackTile>& tile : qAsConst(m_tiles))
        if (!tile.isNull() && !waitAssetValid(user, tile.get(), blocked))
            return blocked;

    notifyWaiter();

    // The tiles hold the numbers of their colour space, not the screen's.
    MonitorConversion::Converter screen(MonitorConversion::stackProfile(*m_stack));
    try {
        QMutexLocker lock(dataLock());
        AssetPtr<StackTile> tile;
        const int right = m_region.right();
        std::vector<uint16_t> line(size_t(m_region.width()) * 3);
        for (int y = 0; y < m_region.height(); ++y) {
            const int sy = m_region.top() + y;
            uint16_t* rgb = line.data();
            // -1 forces a lookup at the start of each row; after that a tile is kept up to its
            // right edge. One at x = 256 that is 256 wide serves up to 511.
            int tileRight = -1;
            for (int x = m_region.left(); x <= right; ++x) {
                if (x > tileRight || tile.isNull() || sy < tile->y() || sy >= tile->y() + m_stack->tileSize().height()) {
                    tile = m_stack->tileAtXY(x, sy);
                    if (tile.isNull())
                        throw BError(QStringLiteral("tile is NULL"), IBError::NullTile);
                    if (!tile->valid())
                        throw BError(QStringLiteral("tile is not valid"), IBError::InvalidTile);
                    if (!tile->image())
                        throw BError(QStringLiteral("image is NULL"), IBError::NullImage);
                    tileRight = tile->x() + m_stack->tileSize().width() - 1;
                }
                BImage* img = tile->image();
                if (img->bytesPerChannel == 2) {
                    const uint16_t* row = img->row16(sy - tile->y()) + size_t(x - tile->x()) * img->nextPixel16;
                    // Channels lie in separate planes; with fewer than three, the step of 0 reads
                    // the first channel three times, which gives grey.
                    const size_t plane = img->numChannels >= 3 ? size_t(img->planeWords()) : 0;
                    for (int c = 0; c < 3; ++c)
                        *rgb++ = row[size_t(c) * plane];
                } else {
                    const uint8_t* row = img->row8(sy - tile->y()) + size_t(x - tile->x()) * img->nextPixel;
                    const size_t plane = img->numChannels >= 3 ? size_t(img->planeBytes) : 0;
                    // 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128
                    // becomes 32896.
                    for (int c = 0; c < 3; ++c)
                        *rgb++ = uint16_t(row[size_t(c) * plane] * 257);
                }
            }
            screen.convert(line.data(), m_region.width(), reinterpret_cast<QRgb*>(m_image.scanLine(y)));
        }
    } catch (const IBError& e) {
        // The tile checks above end up here; the error's type becomes the run's result and m_valid
        // is not set.
        qDebug().noquote() << QStringLiteral("Get thumbnail QImage failed: \"%1\"").arg(e.errorMessage());
        releaseTiles();
        notifyWaiter();
        return finishRun(int(e.type()));
    }

    releaseTiles();
    m_askedAgain = 0;
    m_valid = true;
    touch();
    return finishRun(0);
}
