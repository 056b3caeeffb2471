/*
 * Waits for a tiled image to become ready, then writes the first channel of its pixels as a grey
 * TIFF. While the image is not ready, run() returns Blocked with the image's wait list; a later
 * run finds the image valid, or ends with the error it was woken with. The writing gathers all
 * tiles into one buffer, encodes that into a temporary file beside the target and renames it over
 * the target, so a failure on the way leaves an existing file as it was.
 */
#include "UI/Panels/RegionDebugImage.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BTiledImageAsset.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <tiffio.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

RegionDebugImageAsset::RegionDebugImageAsset(const BaseAssetPtr& image, const QString& fileName)
    : Asset(BaseAssetPtr(), Asset::s_allocator), m_image(image), m_fileName(fileName)
{
}

TMReturnStatus RegionDebugImageAsset::run()
{
    if (m_image.isNull())
        return finishRun(1);
    if (!m_image->valid()) {
        // Woken with the image's error: nothing to write.
        if (m_waited && wakeError() != 0)
            return finishRun(wakeError());
        // The image is recorded in the AutoUser before the wait list is asked for.
        AutoUser user;
        user.record(m_image.asset());
        TMWaitList* list = m_image->waitRedispatch();
        // Checked a second time because the image may have become ready since the first check. If
        // so there is nothing to wait for, and the list, which comes back locked, is unlocked here
        // before writing goes on.
        if (!m_image->valid()) {
            m_waited = true;
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        list->lock()->unlock();
    }
    auto* tiled = dynamic_cast<BaseTiledImageAsset*>(m_image.asset());
    const bool ok = tiled && writeGreyTiff(tiled, filePath());
    if (!ok)
        qDebug() << "RegionDebugImageAsset: could not write" << filePath();
    // The image is needed no longer, so the reference is dropped whether or not the write worked.
    // A further run would find it null and finish with 1.
    m_image = BaseAssetPtr();
    m_valid = ok;
    touch();
    return finishRun(ok ? 0 : 1);
}

bool RegionDebugImageAsset::writeGreyTiff(BaseTiledImageAsset* image, const QString& path)
{
    const int w = image->width;
    const int h = image->height;
    const int bytes = image->bytesPerChannel;
    if (w <= 0 || h <= 0 || (bytes != 1 && bytes != 2) || image->numChannels < 1)
        return false;

    // Every sample first: a missing tile fails before anything is written.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(bytes));
    for (int i = 0; i < image->tileCount(); ++i) {
        auto* tile = dynamic_cast<BImageTileAsset*>(image->tileAt(i));
        BImage* img = tile ? tile->image() : nullptr;
        if (!img || !img->data8)
            return false;
        // Tiles may reach past the image's edge, so rows and columns are clipped. With w = 1000, a
        // tile 256 wide at tileX 768 copies only 232 samples per row.
        for (int y = 0; y < tile->height && tile->tileY + y < h; ++y) {
            const uint8_t* row = img->data8 + size_t(y) * size_t(img->rowBytes);
            uint8_t* out = pixels.data() + (size_t(tile->tileY + y) * size_t(w) + size_t(tile->tileX)) * size_t(bytes);
            const int n = qMin(tile->width, w - tile->tileX);
            // Stepping by numChannels in the source and by one sample in the output keeps only the
            // first channel of each pixel.
            for (int x = 0; x < n; ++x)
                for (int b = 0; b < bytes; ++b)
                    out[size_t(x) * bytes + b] = row[(size_t(x) * image->numChannels) * bytes + b];
        }
    }

    // The temporary file lies in the target's own folder because rename() cannot move a file
    // between file systems.
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.region_debug_XXXXXX.tiff"));
    if (!temp.open())
        return false;
    // TIFFClose() closes the descriptor it was given, so it gets a duplicate and the
    // QTemporaryFile keeps its own.
    TIFF* tif = TIFFFdOpen(dup(temp.handle()), QFile::encodeName(temp.fileName()).constData(), "w");
    if (!tif)
        return false;
    // A strip holds about 64 KB: 4000 samples of 2 bytes make 8000 bytes a row and so 8 rows a
    // strip. A row longer than 65536 bytes would give 0, hence the minimum of 1.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w)) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * bytes)) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(qMax(1, 65536 / (w * bytes))));
    for (int y = 0; ok && y < h; ++y)
        ok = TIFFWriteScanline(tif, pixels.data() + size_t(y) * size_t(w) * size_t(bytes), uint32_t(y), 0) == 1;
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (!ok || !temp.flush() || QFileInfo(temp.fileName()).size() <= 0)
        return false;
    // The finished file replaces the target in one step.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // Needed only after the rename; on the earlier returns auto-remove is still on and deletes the
    // unfinished file.
    temp.setAutoRemove(false);
    return true;
}
