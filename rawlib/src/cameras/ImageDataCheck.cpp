#include "cameras/ImageDataCheck.h"
#include "lmv/RegularQFile.h"
#include "lmv/RegularTiff.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/CheckedTiff.h"
#include "cameras/DngLayout.h"
#include "cameras/DngReader.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"
#include "Pipe/TiffRows.h"
#include "Utilities/Jpeg/JpegDecompressor.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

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

// The strips of a BigTIFF's first directory, as libtiff reads them, each within the file.
bool bigTiffStripsWithinFile(const QString& path, const QString& name, QList<uint64_t>& bytes, QString& why)
{
    QString reason;
    TIFFOpenOptions* options = TiffRows::openOptions(&reason);
    TIFF* tif = lmv::openRegularTiff(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        why = QStringLiteral("'%1' is a damaged TIFF file: %2")
                  .arg(name, reason.isEmpty() ? QStringLiteral("its directory cannot be read") : reason);
        return false;
    }
    const uint64_t size = uint64_t(QFileInfo(path).size());
    const QString piece = QLatin1String(TIFFIsTiled(tif) ? "tile" : "strip");
    const uint32_t count = TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < count && why.isEmpty(); ++i) {
        int failed = 0;
        const uint64_t at = TIFFGetStrileOffsetWithErr(tif, i, &failed);
        const uint64_t length = failed ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &failed);
        if (failed)
            why = QStringLiteral("'%1' is a damaged TIFF file: the places of its %2s cannot be read").arg(name, piece);
        else if (at > size || length > size - at)
            why = QStringLiteral("'%1' is a truncated TIFF file: %2 %3 (%4 bytes at offset %5) lies past the end of "
                                 "the file (%6 bytes)")
                      .arg(name,
                           piece,
                           QString::number(i),
                           QString::number(length),
                           QString::number(at),
                           QString::number(size));
        else
            bytes.append(length);
    }
    TIFFClose(tif);
    return why.isEmpty();
}

// The strips of the first directory, each of which lies within the file; false with the reason.
bool stripsWithinFile(const QString& path, const QString& name, QList<uint64_t>& bytes, QString& why)
{
    CheckedTiff tiff(path);
    QList<CheckedTiff::Entry> ifd0;
    if (!tiff.open()) {
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
        if (head == QByteArray("II+\0", 4) || head == QByteArray("MM\0+", 4))
            return bigTiffStripsWithinFile(path, name, bytes, why);
        why = QStringLiteral("'%1' is not a TIFF file").arg(name);
        return false;
    }
    if (tiff.firstIfd() + 2 > tiff.size()) {
        why = QStringLiteral("'%1' is a damaged TIFF file: its first directory lies outside the file").arg(name);
        return false;
    }
    // Entries of a type no reader knows are passed over, as libtiff does.
    if (!tiff.directory(tiff.firstIfd(), tiff.size(), ifd0, true)) {
        why = QStringLiteral("'%1' is a damaged TIFF file: its first directory is empty or runs past the end of "
                             "the file")
                  .arg(name);
        return false;
    }
    const bool tiled = CheckedTiff::find(ifd0, kTileOffsets) != nullptr;
    const CheckedTiff::Entry* offsets = CheckedTiff::find(ifd0, tiled ? kTileOffsets : kStripOffsets);
    const CheckedTiff::Entry* counts = CheckedTiff::find(ifd0, tiled ? kTileByteCounts : kStripByteCounts);
    const QString piece = QLatin1String(tiled ? "tile" : "strip");
    QList<uint64_t> at;
    if (!offsets || !counts || !tiff.numbers(*offsets, at) || !tiff.numbers(*counts, bytes) ||
        at.size() != bytes.size() || at.isEmpty()) {
        why = QStringLiteral("'%1' is a damaged TIFF file: the places of its %2s cannot be read").arg(name, piece);
        return false;
    }
    for (int i = 0; i < at.size(); ++i)
        if (at[i] > tiff.size() || bytes[i] > tiff.size() - at[i]) {
            why = QStringLiteral("'%1' is a truncated TIFF file: %2 %3 (%4 bytes at offset %5) lies past the end of "
                                 "the file (%6 bytes)")
                      .arg(name,
                           piece,
                           QString::number(i),
                           QString::number(bytes[i]),
                           QString::number(at[i]),
                           QString::number(tiff.size()));
            return false;
        }
    return true;
}

// A TIFF is taken when its strips lie within the file, its layout is one the renderer renders
// (its sizes fitting the data it holds), and every row of it decodes, read as the renderer reads
// it: any error libtiff reports during the read refuses the file, whatever its call returned.
QString tiffRefusal(const QString& path, const QString& name)
{
    QList<uint64_t> pieceBytes;
    QString why;
    if (!stripsWithinFile(path, name, pieceBytes, why))
        return why;
    QString reason;
    TIFFOpenOptions* options = TiffRows::openOptions(&reason);
    TIFF* tif = lmv::openRegularTiff(QFile::encodeName(path).constData(), "rC", options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return QStringLiteral("'%1' is a damaged TIFF file: %2")
            .arg(name, reason.isEmpty() ? QStringLiteral("its directory cannot be read") : reason);
    // Damage the directory gave rise to (a tag cut off) refuses the file as the strips' does.
    TiffRows rows;
    const QString layout = rows.begin(tif, &reason);
    if (!layout.isEmpty()) {
        why = rows.damagedLayout()
                  ? QStringLiteral("'%1' is a damaged TIFF file: %2").arg(name, layout)
                  : QStringLiteral("'%1' is a TIFF file of a layout that is not supported: %2").arg(name, layout);
    } else {
        std::vector<uint8_t> row(size_t(rows.rowBytes()));
        while (rows.row() < rows.height() && why.isEmpty())
            if (!rows.next(row.data()))
                why = QStringLiteral("'%1' is a damaged TIFF file: strip %2 cannot be read (%3)")
                          .arg(name,
                               QString::number(rows.strip()),
                               reason.isEmpty() ? QStringLiteral("its data is not valid") : reason);
    }
    rows.end();
    TIFFClose(tif);
    return why;
}

// LibRaw unpacks the file in full; compressed X-Trans data, which the library decodes itself,
// has to begin within the file.
QString makersRawRefusal(const QString& path, const QString& name)
{
    CameraRawInfo info;
    if (CameraRawRoute::identify(path, info) && info.compressedXtrans) {
        return info.dataOffset > 0 && info.dataOffset < QFileInfo(path).size()
                   ? QString()
                   : QStringLiteral("the raw data of '%1' is damaged: its data lies outside the file").arg(name);
    }
    return CameraRawRoute::refusal(path);
}

} // namespace

namespace {

// What a libjpeg error says of a valid file whose kind the decoder does not take (a precision,
// colour model or coding it has no code for), in words; empty for an error of damaged data.
QString notSupported(const jpeg_decompress_struct& codec)
{
    const jpeg_error_mgr& err = *codec.err;
    switch (err.msg_code) {
    case JERR_BAD_PRECISION:
        return QStringLiteral("%1-bit samples").arg(err.msg_parm.i[0]);
    case JERR_CONVERSION_NOTIMPL:
        return codec.jpeg_color_space == JCS_CMYK   ? QStringLiteral("CMYK colours")
               : codec.jpeg_color_space == JCS_YCCK ? QStringLiteral("YCCK colours")
                                                    : QStringLiteral("its colour model");
    case JERR_SOF_UNSUPPORTED:
        return QStringLiteral("its coding process (SOF type 0x%1)").arg(err.msg_parm.i[0], 2, 16, QLatin1Char('0'));
    case JERR_ARITH_NOTIMPL:
        return QStringLiteral("arithmetic coding");
    case JERR_EMPTY_IMAGE:
        return QStringLiteral("its height given after its image data");
    case JERR_IMAGE_TOO_BIG:
        return QStringLiteral("more than %1 pixels a side").arg(err.msg_parm.i[0]);
    case JERR_COMPONENT_COUNT:
        return QStringLiteral("%1 colour components").arg(err.msg_parm.i[0]);
    case JERR_CCIR601_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_BAD_DCTSIZE: {
        char text[JMSG_LENGTH_MAX];
        (*err.format_message)(reinterpret_cast<j_common_ptr>(const_cast<jpeg_decompress_struct*>(&codec)), text);
        return QString::fromLatin1(text);
    }
    default:
        return QString();
    }
}

// A JPEG file's bytes decoded by the reader's own decoder, as the renderer decodes them (into
// RGB), reading every coefficient to the end marker; the picture at 1 / `scale` into `picture`
// when one is asked for. Why it cannot be read, empty when it can.
QString decodeJpeg(const QByteArray& bytes, const QString& name, unsigned scale, QImage* picture)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 3 || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF)
        return QStringLiteral("'%1' is not a JPEG file").arg(name);
    // What the decoder meets of missing data it only warns of.
    JpegDecompressor decoder;
    QString why;
    QImage out;
    try {
        decoder.create();
        decoder.setSourceMemory(const_cast<unsigned char*>(p), static_cast<unsigned long>(size));
        decoder.readHeader(true);
        const uint64_t pixels = uint64_t(decoder.imageWidth()) * decoder.imageHeight();
        if (pixels > uint64_t(size) * kJpegPixelsPerByte)
            return QStringLiteral("'%1' is a damaged JPEG file: its header claims %2 x %3 pixels, more than the file "
                                  "can hold")
                .arg(name, QString::number(decoder.imageWidth()), QString::number(decoder.imageHeight()));
        decoder.setOutputColorSpace(JCS_RGB);
        decoder.setScaleNum(1);
        decoder.setScaleDenom(scale);
        decoder.start();
        std::vector<unsigned char> row(size_t(decoder.outputWidth()) * size_t(decoder.outputComponetsNumber()));
        if (picture)
            out = QImage(int(decoder.outputWidth()), int(decoder.outputHeight()), QImage::Format_RGB888);
        if (picture && out.isNull())
            return QStringLiteral("'%1' cannot be read: memory for its picture could not be had").arg(name);
        while (decoder.outputScanline() < decoder.outputHeight() &&
               decoder.damage() == JpegDecompressor::Damage::None) {
            unsigned char* rows[1] = {picture ? out.scanLine(int(decoder.outputScanline())) : row.data()};
            decoder.readScanlines(rows, 1);
        }
        if (decoder.damage() == JpegDecompressor::Damage::None)
            decoder.finish();
    } catch (const LibjpegError& e) {
        // A file that ends inside its headers says so rather than what the codec made of the end.
        const jpeg_decompress_struct& codec = *decoder.codec();
        if (decoder.damage() == JpegDecompressor::Damage::None) {
            const QString kind = notSupported(codec);
            if (codec.err->msg_code == JERR_NO_IMAGE || codec.err->msg_code == JERR_SOF_NO_SOS)
                why = QStringLiteral("'%1' holds no JPEG image").arg(name);
            else if (!kind.isEmpty())
                why = QStringLiteral("'%1' is a JPEG file of a kind that is not supported: %2").arg(name, kind);
            else
                why = QStringLiteral("'%1' is a damaged JPEG file: %2").arg(name, QString::fromLatin1(e.what()));
        }
    }
    switch (decoder.damage()) {
    case JpegDecompressor::Damage::None: break;
    case JpegDecompressor::Damage::Truncated: return QStringLiteral("'%1' is a truncated JPEG file").arg(name);
    case JpegDecompressor::Damage::EndsEarly:
        return QStringLiteral("'%1' is a damaged JPEG file: its image data end before the picture does (the header "
                              "gives %2 x %3 pixels)")
            .arg(name, QString::number(decoder.imageWidth()), QString::number(decoder.imageHeight()));
    case JpegDecompressor::Damage::Corrupt:
        return QStringLiteral("'%1' is a damaged JPEG file: its image data are corrupt (%2)")
            .arg(name, QString::fromLatin1(decoder.damageReason()));
    }
    if (why.isEmpty() && picture)
        *picture = out;
    return why;
}

} // namespace

QString ImageDataCheck::jpegRefusal(const QByteArray& bytes, const QString& name)
{
    // An eighth of the size spares most of the inverse transform.
    return decodeJpeg(bytes, name, 8, nullptr);
}

QImage ImageDataCheck::jpegPicture(const QByteArray& bytes, QString& why)
{
    QImage picture;
    why = decodeJpeg(bytes, QStringLiteral("the picture"), 1, &picture);
    return why.isEmpty() ? picture : QImage();
}

QString ImageDataCheck::sizeRefusal(const QString& name, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return QString();
    if (width >= kMinSide && height >= kMinSide && width <= kMaxSide && height <= kMaxSide &&
        width * height <= kMaxPixels)
        return QString();
    return QStringLiteral("'%1' is a photograph of %2 x %3 pixels, a size that is not supported (%4 to %5 pixels a "
                          "side, %6 in all)")
        .arg(name, QString::number(width), QString::number(height), QString::number(kMinSide),
             QString::number(kMaxSide), QString::number(kMaxPixels));
}

QString ImageDataCheck::losslessJpegRefusal(QIODevice& file, const DngLayout& l)
{
    if (l.compression != 7 || l.pieces.isEmpty())
        return QString();
    // The decoder takes the raw size from a reader: one of the layout's size, as the route has.
    CameraReader engine(nullptr, nullptr, BString());
    engine.setRawWidth(l.width);
    engine.setRawHeight(l.height);
    CLosslessJpegDngDecoder jpeg(&engine);
    std::vector<unsigned char> bytes;
    std::vector<uint16_t> values;
    for (int n = 0; n < l.pieces.size(); ++n) {
        const DngPiece& p = l.pieces.at(n);
        const QString piece = QStringLiteral("%1 %2 of %3")
                                  .arg(QLatin1String(l.tiled ? "tile" : "strip"),
                                       QString::number(n),
                                       QString::number(l.pieces.size()));
        if (p.length == 0 || p.length > 0x7fffffff || p.width <= 0 || p.rows <= 0 || l.width <= 0)
            return QStringLiteral("its lossless JPEG data is damaged: %1 has no data a decoder can take").arg(piece);
        bytes.resize(size_t(p.length));
        if (!file.seek(qint64(p.offset)) ||
            file.read(reinterpret_cast<char*>(bytes.data()), qint64(p.length)) != qint64(p.length))
            return QStringLiteral("its lossless JPEG data cannot be read: %1").arg(piece);
        // The decoder lays the piece's samples out in rows of the raw width, with a spare row.
        const uint64_t rows = uint64_t(p.width) * uint64_t(p.rows) / uint64_t(l.width) + 2;
        values.assign(size_t(rows * uint64_t(l.width)), 0);
        bool decoded = false;
        try {
            decoded = jpeg.decode(bytes.data(), int(bytes.size()), reinterpret_cast<unsigned char*>(values.data()),
                                  int(std::min<uint64_t>(uint64_t(values.size()) * 2, 0x7fffffff)), nullptr);
        } catch (...) {
            decoded = false;
        }
        if (!decoded)
            return QStringLiteral("its lossless JPEG data is damaged: %1 cannot be decoded").arg(piece);
    }
    return QString();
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
