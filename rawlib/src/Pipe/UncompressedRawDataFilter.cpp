#include "Pipe/UncompressedRawDataFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BufferedPointer.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/PreScalingFilter.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>
#include <algorithm>
#include <vector>

namespace {

const QString kFile = QStringLiteral("src/Pipe/UncompressedRawDataFilter");

AssetPtr<UnCompressedRawDataAsset> samplesOf(const PipeSettings& pipe)
{
    const AssetPtr<VersionAsset>& version = pipe.version();
    AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
    return master.isNull() ? AssetPtr<UnCompressedRawDataAsset>() : master->unCompressedRawDataAsset();
}

// The decoded samples as the reader's binning reads them: through a buffered pointer only.
class RawSamples : public ICameraImageUncompressedRawData
{
public:
    explicit RawSamples(TBufferedPointer<unsigned short>& samples) : m_samples(samples) {}
    bool hasBufferedPointer() const override { return true; }
    unsigned short* rawData() const override { return nullptr; }
    IMemoryBufferPtr<unsigned short>* rawBufferedPointer() const override
    {
        return new MemoryBufferPtrImpl<unsigned short>(new TBufferedPointer<unsigned short>(m_samples), true);
    }

private:
    TBufferedPointer<unsigned short>& m_samples;
};

// Pipe settings that also give the master's EXIF list, from which binning takes the ISO.
class BinSettings : public CameraImagePipeSettings
{
public:
    BinSettings(const PipeSettings* settings, ExifList* exif) : CameraImagePipeSettings(settings), m_exif(exif) {}
    ICameraImageExifList* exifList() const override
    {
        return m_exif ? new CameraImageExifList(m_exif, false) : nullptr;
    }

private:
    ExifList* m_exif;
};

class BinTile : public CameraImageTile
{
public:
    BinTile(StackTile* tile, const PipeSettings* settings, ExifList* exif)
        : CameraImageTile(tile), m_settings(settings), m_exif(exif)
    {
    }
    QSharedPointer<ICameraImagePipeSettings> pipeSettings() override
    {
        return QSharedPointer<ICameraImagePipeSettings>(new BinSettings(m_settings, m_exif));
    }

private:
    const PipeSettings* m_settings;
    ExifList* m_exif;
};

// A reader that has a camera type may not have read its file's layout yet (raw size, clip
// and phase): it is set up from the EXIF list once, before the step asks it any of those.
CameraReader* setUpReader(const PipeSettings& pipe)
{
    PreScalingFilter::validateCameraReader(pipe);
    CameraReaderAsset* a = PipeCameraReader::asset(pipe);
    if (!a)
        return nullptr;
    {
        QMutexLocker lock(&a->readerLock);
        CameraReader* r = a->cameraReader();
        if (!r || r->setupDone())
            return r;
    }
    const AssetPtr<VersionAsset>& version = pipe.version();
    AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
    AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
    AutoUser users;
    if (!exif.isNull())
        exif->waitBlock(users); // never while holding the reader's lock
    QMutexLocker lock(&a->readerLock);
    CameraReader* r = a->cameraReader();
    if (r && !r->setupDone() && !exif.isNull() && exif->exifList)
        a->parseMakerAndSetupFromExif(exif->exifList);
    return r;
}

} // namespace

int UncompressedRawDataFilter::mosaicBorder(const PipeSettings& pipe) { return 2 * pipe.tilePad(); }

int UncompressedRawDataFilter::mirrorEven(int i, int n)
{
    if (n <= 0)
        return 0;
    if (n == 1)
        return 0;
    // Reflection about the end samples keeps the parity; a few rounds cover any border of
    // images smaller than the border.
    for (int round = 0; round < 64 && (i < 0 || i >= n); ++round)
        i = i < 0 ? -i : 2 * (n - 1) - i;
    if (i < 0 || i >= n) // a single column cannot keep both parities
        i = (i & 1) && n > 1 ? 1 : 0;
    return i;
}

int UncompressedRawDataFilter::mirrorInPhase(int i, int n, int period)
{
    const int m = mirrorEven(i, n);
    if (period <= 2 || n < period || (i >= 0 && i < n))
        return m;
    // The sample of i's phase nearest to the reflection, on the inner side.
    if (i < 0) {
        const int up = ((i - m) % period + period) % period;
        return m + up < n ? m + up : m + up - period;
    }
    const int down = ((m - i) % period + period) % period;
    return m - down >= 0 ? m - down : m - down + period;
}

bool UncompressedRawDataFilter::needsToRun(const ProcessingSettings&, const PipeSettings& pipe)
{
    return pipe.fileType() == PipeSettings::CameraRaw;
}

QSize UncompressedRawDataFilter::size(const ProcessingSettings&, const PipeSettings& pipe, const QSize& in)
{
    // Asked while the stack works out its steps: an unsupported camera is reported by the tiles.
    CameraReader* r = nullptr;
    try {
        r = setUpReader(pipe);
    } catch (const BError& e) {
        qDebug().noquote() << "UncompressedRawDataFilter::size -" << e.message();
        return in;
    }
    // A reader that could not read its layout (a family it cannot decode) keeps the master's
    // size, so that the tiles exist to report why nothing develops.
    const QSize mipSize = r ? r->getMipSize(pipe.mip()) : QSize();
    if (!mipSize.isEmpty())
        return mipSize;
    AssetPtr<ImageMasterAsset> master = pipe.version().isNull() ? AssetPtr<ImageMasterAsset>()
                                                                 : pipe.version()->imageMaster();
    return master.isNull() || !in.isEmpty() ? in : master->mipSize(pipe.mip());
}

QList<BaseAssetPtr> UncompressedRawDataFilter::prerequisites(const ProcessingSettings&, const PipeSettings& pipe,
                                                             StackTile&)
{
    AssetPtr<UnCompressedRawDataAsset> samples = samplesOf(pipe);
    if (samples.isNull())
        return {};
    return {samples};
}

void UncompressedRawDataFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    CameraReader* reader = setUpReader(pipe);
    if (!reader)
        throw BError(QCoreApplication::translate("UncompressedRawDataFilter", "The image has no camera reader"),
                     IBError::NullCameraReader, kFile, __LINE__);
    AssetPtr<UnCompressedRawDataAsset> samples = samplesOf(pipe);
    if (samples.isNull() || !samples->valid() || samples->samples.size() == 0)
        throw BError(QCoreApplication::translate("UncompressedRawDataFilter", "The raw data could not be decoded"),
                     IBError::NullImage, kFile, __LINE__);

    const int W = reader->rawWidth(), H = reader->rawHeight();
    if (W <= 0 || H <= 0 || uint64_t(W) * uint64_t(H) > samples->samples.size())
        throw BError(QCoreApplication::translate("UncompressedRawDataFilter", "The raw data does not fit the image size"),
                     IBError::InvalidImageSize, kFile, __LINE__);

    if (pipe.mip() > 0) {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        AssetPtr<ImageMasterAsset> master = pipe.version()->imageMaster();
        AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
        AutoUser users;
        if (!exif.isNull())
            exif->waitBlock(users);
        RawSamples raw(samples->samples);
        BinTile adapter(&tile, &pipe, exif.isNull() ? nullptr : exif->exifList);
        if (!reader->runBin(raw, &adapter))
            throw BError(QCoreApplication::translate("UncompressedRawDataFilter", "The raw data could not be binned"),
                         IBError::InvalidTile, kFile, __LINE__);
        return;
    }

    const int border = mosaicBorder(pipe);
    tile.ensureImageValid(1, pipe.tileSize(), 1, 2, true, border);
    BImage* image = tile.image();
    if (!image)
        throw BError(QStringLiteral("StackTile's image is NULL"), IBError::NullImage, kFile, __LINE__);
    const QRect clip = reader->rawClipRect();
    const int x0 = clip.left() + tile.x() - image->padWidth;
    const int y0 = clip.top() + tile.y() - image->padLines;
    const int cols = image->paddedWidth(), rows = image->paddedHeight();

    // The border beyond the clip is the clip mirrored, never the samples around it: those are
    // often masked (black) or unexposed, and a demosaic reaching into them leaves a coloured
    // rim along the picture's edges.
    const QRect area = clip.intersected(QRect(0, 0, W, H)).isEmpty() ? QRect(0, 0, W, H)
                                                                      : clip.intersected(QRect(0, 0, W, H));
    // An X-Trans layout repeats every six samples: its border keeps the phase modulo six.
    const int period = reader->isXtransFilter() ? 6 : 2;
    // The raw column of each of the tile's columns, the same on every row; only the span of
    // them is read from each raw row.
    std::vector<int> source(static_cast<size_t>(cols));
    int first = W, last = -1;
    for (int k = 0; k < cols; ++k) {
        const int rx = x0 + k - area.left();
        const int x = area.left() + (rx >= 0 && rx < area.width() ? rx : mirrorInPhase(rx, area.width(), period));
        source[size_t(k)] = x;
        first = std::min(first, x);
        last = std::max(last, x);
    }
    TBufferedPointer<unsigned short> cursor(samples->samples);
    std::vector<unsigned short> line(static_cast<size_t>(W));
    const size_t rowWords = size_t(image->rowBytes) / 2;
    for (int j = 0; j < rows && last >= first; ++j) {
        const int ry = area.top() + mirrorInPhase(y0 + j - area.top(), area.height(), period);
        cursor.seek(uint64_t(ry) * uint64_t(W) + uint64_t(first));
        cursor.copyTo(line.data() + first, (unsigned long)(last - first + 1));
        uint16_t* out = image->data16 + size_t(j) * rowWords;
        for (int k = 0; k < cols; ++k)
            out[k] = line[size_t(source[size_t(k)])];
    }
    // The colour phase as seen from the buffer's first padded sample.
    tile.setValue(QStringLiteral("dataFormat"), int(reader->dataFormat()));
    tile.setValue(QStringLiteral("grx"), (reader->grx() - x0) & 1);
    tile.setValue(QStringLiteral("gry"), (reader->gry() - y0) & 1);
    // The steps that read the mosaic as a 2x2 pattern leave an X-Trans one alone.
    tile.setValue(QStringLiteral("xtrans"), reader->isXtransFilter());
}

PipeFilter* PipeFilterFactories::createRawDataFilter() { return new UncompressedRawDataFilter; }
