#include "cameras/ImageDataCheck.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/CheckedTiff.h"
#include "cameras/DngReader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

namespace {

const uint16_t kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325;

// The first directory's strips (or tiles) each lie within the file.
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
    return QString();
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
    const QString truncated = QStringLiteral("'%1' is a truncated JPEG file").arg(name);
    bool frame = false, scan = false;
    qint64 at = 2;
    for (;;) {
        if (at >= size)
            return truncated;
        if (p[at] != 0xFF)
            return QStringLiteral("'%1' is a damaged JPEG file: no marker at offset %2").arg(name).arg(at);
        while (at < size && p[at] == 0xFF)
            ++at; // fill bytes
        if (at >= size)
            return truncated;
        const int marker = p[at++];
        if (marker == 0xD9) {
            if (!frame || !scan)
                return QStringLiteral("'%1' holds no JPEG image").arg(name);
            return QString();
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > size)
            return truncated;
        const qint64 length = qint64(p[at]) << 8 | p[at + 1];
        if (length < 2)
            return QStringLiteral("'%1' is a damaged JPEG file: a segment of %2 bytes").arg(name).arg(length);
        if (at + length > size)
            return truncated;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            frame = true;
        at += length;
        if (marker != 0xDA)
            continue;
        scan = true;
        // The entropy-coded data runs to the next marker: 0xFF that is neither a stuffed zero nor
        // a restart marker.
        for (;;) {
            const void* ff = std::memchr(p + at, 0xFF, size_t(size - at));
            if (!ff)
                return truncated;
            at = static_cast<const unsigned char*>(ff) - p;
            if (at + 1 >= size)
                return truncated;
            const int next = p[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
}

QString ImageDataCheck::refusal(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString suffix = info.suffix().toLower();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("'%1' cannot be opened").arg(name);
    if (file.size() == 0)
        return QStringLiteral("the file is empty");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        const qint64 size = file.size();
        if (size > std::numeric_limits<int>::max())
            return QStringLiteral("'%1' cannot be read: the file is larger than 2 GiB").arg(name);
        uchar* mapped = file.map(0, size);
        if (!mapped)
            return QStringLiteral("'%1' cannot be read").arg(name);
        const QString why = jpegRefusal(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(size)), name);
        file.unmap(mapped);
        return why;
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
