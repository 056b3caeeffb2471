#include "Asset/DNGWriter.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifFieldInfo.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/SafeFileCommit.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "CameraReader.Utils/WhiteBalanceLookupTable.h"

#include <QDebug>
#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <vector>

namespace {

// Holds a libtiff handle and the temporary file until the file is committed.
struct Output
{
    TIFF* tif = nullptr;
    QString tempPath;
    ~Output()
    {
        if (tif)
            TIFFClose(tif);
        if (!tempPath.isEmpty())
            SafeFileCommit::discard(tempPath);
    }
};

// Gains the decoder applied per CFA colour (red, green, blue): the reader's white balance unless
// the library's switches turned gains off.
void appliedGains(CameraReader& reader, float gains[3])
{
    const float* wb = reader.whitebal();
    const bool applied = WhiteBalanceLookupTable::currentSwitches().applyGains;
    gains[0] = applied ? wb[0] : 1.0f;
    gains[1] = applied ? 0.5f * (wb[1] + wb[2]) : 1.0f;
    gains[2] = applied ? wb[3] : 1.0f;
    for (int c = 0; c < 3; ++c)
        if (!(gains[c] > 0.0f))
            gains[c] = 1.0f;
}

// CFA colour (0 red, 1 green, 2 blue) of raw (x, y) by the reader's phase.
uint8_t colourAt(const CameraReader& reader, int x, int y)
{
    const bool redRow = (y & 1) == reader.gry();
    const bool green = redRow ? (x & 1) == reader.grx() : (x & 1) != reader.grx();
    if (green)
        return 1;
    return redRow ? 0 : 2;
}

} // namespace

DNGWriter::DNGWriter(const AssetPtr<ImageMasterAsset>& master, BString fileName)
    : IoAsset(BaseAssetPtr(), Asset::s_allocator), m_master(master), m_target(fileName)
{
}

DNGWriter::~DNGWriter() = default;

QString DNGWriter::writtenName() const
{
    QMutexLocker lock(&m_writtenLock);
    return m_written;
}

TMReturnStatus DNGWriter::fail(const char* line)
{
    qDebug("%s", line);
    return finishRun(1);
}

TMReturnStatus DNGWriter::run()
{
    if (m_target.toQString().isEmpty())
        return fail("DNGWriter::run() - no file name");
    if (m_master.isNull())
        return fail("DNGWriter::run() - no image master");
    // A reader or sample asset that failed ends the writer with its code; waiting on it again
    // would only run the failed asset again.
    if (const int woken = wakeError())
        return finishRun(woken);
    return writeFile();
}

TMReturnStatus DNGWriter::writeFile()
{
    AutoUser user;
    auto ready = [&](Asset* needed, TMReturnStatus& blocked) {
        user.record(needed);
        TMWaitList* list = needed->waitRedispatch();
        if (!needed->valid()) {
            blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
            return false;
        }
        list->lock()->unlock();
        return true;
    };
    TMReturnStatus blocked;

    AssetPtr<CameraReaderAsset> readerAsset = m_master->cameraReaderAsset();
    if (readerAsset.isNull())
        return fail("DNGWriter::run() - no camera reader");
    if (!ready(readerAsset.get(), blocked))
        return blocked;
    CameraReader* reader = readerAsset->cameraReader();
    if (!reader)
        return fail("DNGWriter::run() - no camera reader");

    AssetPtr<UnCompressedRawDataAsset> raw = m_master->unCompressedRawDataAsset();
    if (raw.isNull())
        return fail("DNGWriter::run() - unable to get uncompressed raw data");
    if (!ready(raw.get(), blocked))
        return blocked;
    AssetPtr<ExifAsset> exif = m_master->exifAsset();
    if (!exif.isNull() && !ready(exif.get(), blocked))
        return blocked;

    QMutexLocker readerLock(&readerAsset->readerLock);
    const int width = reader->rawWidth(), height = reader->rawHeight();
    // Rendered files (JPEG, TIFF) carry RGB samples, not a sensor mosaic.
    if (reader->dataFormat() != kDataFormatMosaic || width <= 0 || height <= 0)
        return fail("DNGWriter::run() - unable to get uncompressed raw data");
    TBufferedPointer<unsigned short> samples(raw->samples);
    if (samples.size() < uint64_t(width) * uint64_t(height))
        return fail("DNGWriter::run() - unable to get uncompressed raw data");

    tag_dngcamerainfo& info = reader->dngInfo();
    QByteArray make, model;
    if (!exif.isNull() && exif->exifList) {
        bool found = false;
        make = exif->exifList->getString(QStringLiteral("TIFFTAG_MAKE"), 0, found).toQString().toLatin1();
        model = exif->exifList->getString(QStringLiteral("TIFFTAG_MODEL"), 0, found).toQString().toLatin1();
    }
    if (make.isEmpty())
        make = reader->make().toLatin1();
    if (model.isEmpty())
        model = reader->model().toLatin1();

    Output out;
    {
        QFile file;
        if (!SafeFileCommit::openTemporary(m_target.toQString(), file, out.tempPath))
            return fail("Tiff FDOpen Failed");
    }
    out.tif = TIFFOpen(QFile::encodeName(out.tempPath).constData(), reader->isBigEndian() ? "w+b" : "w+l");
    if (!out.tif)
        return fail("Tiff FDOpen Failed");
    TIFF* tif = out.tif;
    TIFFMergeFieldInfo(tif, xtiffFieldInfo, xtiffFieldInfoCount);

    // A tag libtiff refused would be missing from the file (its sizes, its colour data): such a
    // file is not made.
    bool tagsSet = true;
    const auto set = [&](auto... values) {
        if (TIFFSetField(tif, values...) != 1)
            tagsSet = false;
    };
    set(TIFFTAG_SUBFILETYPE, uint32_t(0));
    set(TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    set(TIFFTAG_IMAGEWIDTH, uint32_t(width));
    set(TIFFTAG_IMAGELENGTH, uint32_t(height));
    set(TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    set(TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    set(TIFFTAG_PHOTOMETRIC, uint16_t(32803));
    set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    set(TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    set(TIFFTAG_ORIENTATION, uint16_t(std::max<int>(1, std::min<int>(8, info.orientation))));
    if (!make.isEmpty())
        set(TIFFTAG_MAKE, make.constData());
    if (!model.isEmpty())
        set(TIFFTAG_MODEL, model.constData());

    // The CFA pattern starts at the active area (the reader's clip). A 2x2 Bayer pattern is taken
    // from the reader's phase there; other patterns are written as the reader gives them.
    QRect clip = reader->rawClipRect() & QRect(0, 0, width, height);
    if (clip.isEmpty())
        clip = QRect(0, 0, width, height);
    const bool bayer = !reader->isXtransFilter() && info.cfaRepeatRows == 2 && info.cfaRepeatCols == 2;
    std::vector<uint8_t> pattern;
    uint16_t repeat[2] = {2, 2};
    if (bayer || !info.cfaPattern || info.cfaRepeatRows == 0 || info.cfaRepeatCols == 0) {
        for (int i = 0; i < 4; ++i)
            pattern.push_back(colourAt(*reader, clip.left() + i % 2, clip.top() + i / 2));
    } else {
        repeat[0] = info.cfaRepeatRows;
        repeat[1] = info.cfaRepeatCols;
        pattern.assign(info.cfaPattern, info.cfaPattern + size_t(repeat[0]) * repeat[1]);
    }
    set(TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    set(TIFFTAG_CFAPATTERN, int(pattern.size()), pattern.data());
    // No checkpoint of the directory here: writing it twice turns the 16-bit arrays set so far
    // (the CFA repeat) into the host's byte order in a big-endian file.

    set(TIFFTAG_DNGVERSION, info.version);
    const QByteArray unique = info.uniqueCameraModel.toLocal8Bit();
    set(TIFFTAG_UNIQUECAMERAMODEL, unique.constData());
    const uint32_t white = kWhiteLevel;
    set(TIFFTAG_WHITELEVEL, 1, &white);
    if (info.colorMatrix1 && info.colorMatrix1Rows && info.colorMatrix1Cols)
        set(TIFFTAG_COLORMATRIX1, int(info.colorMatrix1Rows) * info.colorMatrix1Cols, info.colorMatrix1);
    if (info.colorMatrix2 && info.colorMatrix2Rows && info.colorMatrix2Cols)
        set(TIFFTAG_COLORMATRIX2, int(info.colorMatrix2Rows) * info.colorMatrix2Cols, info.colorMatrix2);
    if (info.calibrationIlluminant1)
        set(TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(info.calibrationIlluminant1));
    if (info.calibrationIlluminant2)
        set(TIFFTAG_CALIBRATIONILLUMINANT2, uint16_t(info.calibrationIlluminant2));

    // The stored samples carry the gains, so the neutral in their space carries them too.
    float gains[3];
    appliedGains(*reader, gains);
    float neutral[3];
    float peak = 0;
    for (int c = 0; c < 3; ++c) {
        neutral[c] = (info.asShotNeutral[c] > 0 ? info.asShotNeutral[c] : 1.0f) * gains[c];
        peak = std::max(peak, neutral[c]);
    }
    for (float& n : neutral)
        n /= peak;
    set(TIFFTAG_ANALOGBALANCE, 3, gains);
    set(TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    const uint32_t active[4] = {uint32_t(clip.top()), uint32_t(clip.left()), uint32_t(clip.bottom() + 1),
                                uint32_t(clip.right() + 1)};
    set(TIFFTAG_ACTIVEAREA, active);
    if (!tagsSet)
        return fail("A DNG tag could not be set");
    const bool swap = reader->isBigEndian() != (Q_BYTE_ORDER == Q_BIG_ENDIAN);
    readerLock.unlock();

    // One strip in the file's byte order, written in pieces (raw strip writes append).
    std::vector<uint16_t> chunk(size_t(width) * size_t(std::min(height, int(kRowsPerChunk))));
    for (int y = 0; y < height; y += kRowsPerChunk) {
        const int rows = std::min(int(kRowsPerChunk), height - y);
        const size_t n = size_t(width) * size_t(rows);
        samples.seek(uint64_t(y) * uint64_t(width));
        samples.copyTo(chunk.data(), (unsigned long)n);
        if (swap)
            for (size_t i = 0; i < n; ++i)
                chunk[i] = uint16_t((chunk[i] >> 8) | (chunk[i] << 8));
        if (TIFFWriteRawStrip(tif, 0, chunk.data(), tmsize_t(n * 2)) != tmsize_t(n * 2))
            return fail("DNGWriter::run() - write failed");
    }
    const bool flushed = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    out.tif = nullptr;
    if (!flushed)
        return fail("DNGWriter::run() - write failed");

    QString name = m_target.toQString();
    const QString temp = out.tempPath;
    out.tempPath.clear();
    if (!SafeFileCommit::commit(temp, name, false))
        return fail("DNGWriter::run() - write failed");
    {
        QMutexLocker lock(&m_writtenLock);
        m_written = name;
    }
    touch();
    return finishRun(0);
}
