#include "cameras/ImageDataCheck.h"
#include "lmv/RegularQFile.h"
#include "lmv/RegularTiff.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/CheckedTiff.h"
#include "cameras/DngReader.h"
#include "Utilities/Jpeg/JpegDecompressor.h"

#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const uint16_t kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325;
// Most pixels a byte of JPEG data holds in a real file (arithmetic-coded flat areas).
const uint64_t kJpegPixelsPerByte = 4096;

// libtiff's first error on the handle, its warnings dropped: the reason a piece gave.
int keepFirstError(TIFF*, void* reason, const char*, const char* format, va_list ap)
{
    auto* text = static_cast<QString*>(reason);
    if (text->isEmpty()) {
        char buffer[512];
        vsnprintf(buffer, sizeof buffer, format, ap);
        *text = QString::fromLocal8Bit(buffer);
    }
    return 1;
}
int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Pieces larger than this are left to the reader's own decode (real files' tiles and strips are
// a few MiB at most; a header may claim gigabytes).
const tmsize_t kLargestCheckedPiece = tmsize_t(64) << 20;

// Every strip (or tile) of the first directory decodes: data that lies within the file may
// still be unreadable, and a reader past it would show made-up pixels.
QString undecodablePiece(const QString& path, const QString& name, const QString& piece)
{
    QString reason;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &reason);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
    TIFF* tif = lmv::openRegularTiff(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return QStringLiteral("'%1' is a damaged TIFF file: %2")
            .arg(name, reason.isEmpty() ? QStringLiteral("its directory cannot be read") : reason);
    reason.clear(); // what the directory gave rise to is not about the pixels
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const tmsize_t bytes = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    QString why;
    if (bytes > 0 && bytes <= kLargestCheckedPiece) {
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        for (uint32_t i = 0; i < count && why.isEmpty(); ++i) {
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, buffer.data(), bytes)
                                       : TIFFReadEncodedStrip(tif, i, buffer.data(), bytes);
            if (got < 0 || !reason.isEmpty())
                why = QStringLiteral("'%1' is a damaged TIFF file: %2 %3 cannot be read (%4)")
                          .arg(name, piece)
                          .arg(i)
                          .arg(reason.isEmpty() ? QStringLiteral("its data is not valid") : reason);
        }
    }
    TIFFClose(tif);
    return why;
}

// The first directory's strips (or tiles) each lie within the file, and decode.
QString tiffRefusal(const QString& path, const QString& name)
{
    CheckedTiff tiff(path);
    QList<CheckedTiff::Entry> ifd0;
    if (!tiff.open())
        return QStringLiteral("'%1' is not a TIFF file").arg(name);
    if (!tiff.directory(tiff.firstIfd(), tiff.size(), ifd0))
        return QStringLiteral("'%1' is a damaged TIFF file: its first directory lies outside the file").arg(name);
    const bool tiled = CheckedTiff::find(ifd0, kTileOffsets) != nullptr;
    const CheckedTiff::Entry* offsets = CheckedTiff::find(ifd0, tiled ? kTileOffsets : kStripOffsets);
    const CheckedTiff::Entry* counts = CheckedTiff::find(ifd0, tiled ? kTileByteCounts : kStripByteCounts);
    const QString piece = QLatin1String(tiled ? "tile" : "strip");
    QList<uint64_t> at, bytes;
    if (!offsets || !counts || !tiff.numbers(*offsets, at) || !tiff.numbers(*counts, bytes) ||
        at.size() != bytes.size() || at.isEmpty())
        return QStringLiteral("'%1' is a damaged TIFF file: the places of its %2s cannot be read").arg(name, piece);
    for (int i = 0; i < at.size(); ++i)
        if (at[i] > tiff.size() || bytes[i] > tiff.size() - at[i])
            return QStringLiteral("'%1' is a truncated TIFF file: %2 %3 (%4 bytes at offset %5) lies past the end of "
                                  "the file (%6 bytes)")
                .arg(name, piece)
                .arg(i)
                .arg(bytes[i])
                .arg(at[i])
                .arg(tiff.size());
    return undecodablePiece(path, name, piece);
}

// LibRaw unpacks the file in full; compressed X-Trans data, which the library decodes itself,
// has to begin within the file.
QString makersRawRefusal(const QString& path, const QString& name)
{
    LibRawSource source;
    if (source.openFile(path) && source.info().compressedXtrans) {
        const CameraRawInfo& info = source.info();
        return info.dataOffset > 0 && info.dataOffset < QFileInfo(path).size()
                   ? QString()
                   : QStringLiteral("the raw data of '%1' is damaged: its data lies outside the file").arg(name);
    }
    return CameraRawRoute::refusal(path);
}

} // namespace

QString ImageDataCheck::jpegRefusal(const QByteArray& bytes, const QString& name)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 3 || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF)
        return QStringLiteral("'%1' is not a JPEG file").arg(name);
    // The reader's own decoder reads every coefficient; an eighth of the size spares most of the
    // inverse transform. What it meets of missing data it only warns of.
    JpegDecompressor decoder;
    QString why;
    try {
        decoder.create();
        decoder.setSourceMemory(const_cast<unsigned char*>(p), static_cast<unsigned long>(size));
        decoder.readHeader(true);
        const uint64_t pixels = uint64_t(decoder.imageWidth()) * decoder.imageHeight();
        if (pixels > uint64_t(size) * kJpegPixelsPerByte)
            return QStringLiteral("'%1' is a damaged JPEG file: its header claims %2 x %3 pixels, more than the file "
                                  "can hold")
                .arg(name)
                .arg(decoder.imageWidth())
                .arg(decoder.imageHeight());
        decoder.setScaleNum(1);
        decoder.setScaleDenom(8);
        decoder.start();
        std::vector<unsigned char> row(size_t(decoder.outputWidth()) * size_t(decoder.outputComponetsNumber()));
        unsigned char* rows[1] = {row.data()};
        while (decoder.outputScanline() < decoder.outputHeight() &&
               decoder.damage() == JpegDecompressor::Damage::None)
            decoder.readScanlines(rows, 1);
        if (decoder.damage() == JpegDecompressor::Damage::None)
            decoder.finish();
    } catch (const LibjpegError& e) {
        // A file that ends inside its headers says so rather than what the codec made of the end.
        if (decoder.damage() == JpegDecompressor::Damage::None)
            why = decoder.codec()->err->msg_code == JERR_NO_IMAGE || decoder.codec()->err->msg_code == JERR_SOF_NO_SOS
                      ? QStringLiteral("'%1' holds no JPEG image").arg(name)
                      : QStringLiteral("'%1' is a damaged JPEG file: %2").arg(name, QString::fromLatin1(e.what()));
    }
    switch (decoder.damage()) {
    case JpegDecompressor::Damage::None: break;
    case JpegDecompressor::Damage::Truncated: return QStringLiteral("'%1' is a truncated JPEG file").arg(name);
    case JpegDecompressor::Damage::EndsEarly:
        return QStringLiteral("'%1' is a damaged JPEG file: its image data end before the picture does (the header "
                              "gives %2 x %3 pixels)")
            .arg(name)
            .arg(decoder.imageWidth())
            .arg(decoder.imageHeight());
    case JpegDecompressor::Damage::Corrupt:
        return QStringLiteral("'%1' is a damaged JPEG file: its image data are corrupt (a restart marker is missing)")
            .arg(name);
    }
    return why;
}

QString ImageDataCheck::refusal(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString suffix = info.suffix().toLower();
    QFile file(path);
    QString notOpened;
    if (!lmv::openRegular(file, &notOpened))
        return QStringLiteral("'%1' %2").arg(name, notOpened);
    if (file.size() == 0)
        return QStringLiteral("the file is empty");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        const qint64 size = file.size();
        if (size > std::numeric_limits<int>::max())
            return QStringLiteral("'%1' cannot be read: the file is larger than 2 GiB").arg(name);
        // Read, not mapped: a map of a file cut short while it is read kills the reader.
        const QByteArray bytes = file.readAll();
        if (bytes.size() != size)
            return QStringLiteral("'%1' cannot be read: it was cut short while it was read").arg(name);
        return jpegRefusal(bytes, name);
    }
    file.close();
    if (suffix == QLatin1String("dng"))
        return DngReader::refusal(path);
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return CameraRawRoute::carriesMakersRaw(path) ? makersRawRefusal(path, name) : tiffRefusal(path, name);
    if (!CameraRawRoute::makersForSuffix(suffix).isEmpty())
        return makersRawRefusal(path, name);
    return QString();
}
