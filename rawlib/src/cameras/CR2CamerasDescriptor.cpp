#include "cameras/CR2CamerasDescriptor.h"

#include "cameras/CameraRawRoute.h"
#include "cameras/CheckedTiff.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>

namespace {

const uint16_t kTagMake = 271;
const uint16_t kTagModel = 272;
const uint16_t kTagExifIfd = 34665;
const uint16_t kTagMakerNote = 37500;
const uint16_t kTagCanonJpeg = 129;

} // namespace

CR2CamerasDescriptor::CR2CamerasDescriptor(QString const& qualName, QString const& maker, QString const& extension,
                                           QString const& extension1, QString const& fileFilter)
    : CameraGroupDescriptor(qualName, maker, extension, extension1, fileFilter)
{
}

bool CR2CamerasDescriptor::handlesExtension(QString const& ext) const
{
    return ext == QLatin1String(".CR2") || ext == QLatin1String(".TIF");
}

bool CR2CamerasDescriptor::handlesFile(QString const& path) const
{
    if (path.simplified().toUpper().endsWith(QLatin1String(".CR2")))
        return true;
    // The CFA TIFF of an early body carries no maker-note JPEG: LibRaw knows it as Canon's.
    return carriesCanonJpeg(path) || CameraRawRoute::carriesMakersRaw(path);
}

bool CR2CamerasDescriptor::carriesCanonJpeg(QString const& path)
{
    CheckedTiff tiff(path);
    if (!tiff.open())
        return false;
    QList<CheckedTiff::Entry> ifd0;
    if (!tiff.directory(tiff.firstIfd(), tiff.size(), ifd0))
        return false;
    if (!tiff.ascii(CheckedTiff::find(ifd0, kTagMake)).startsWith(QLatin1String("canon"), Qt::CaseInsensitive))
        return false;
    if (tiff.ascii(CheckedTiff::find(ifd0, kTagModel)).isEmpty())
        return false;
    const CheckedTiff::Entry* exifPointer = CheckedTiff::find(ifd0, kTagExifIfd);
    if (!exifPointer)
        return false;
    QList<CheckedTiff::Entry> exif;
    if (!tiff.directory(tiff.firstLong(*exifPointer), tiff.size(), exif))
        return false;
    const CheckedTiff::Entry* makerNote = CheckedTiff::find(exif, kTagMakerNote);
    if (!makerNote || makerNote->valueOffset + makerNote->length > tiff.size())
        return false;
    // The maker note is a directory of its own, lying inside the note's bytes.
    QList<CheckedTiff::Entry> notes;
    if (!tiff.directory(makerNote->valueOffset, makerNote->valueOffset + makerNote->length, notes))
        return false;
    const CheckedTiff::Entry* jpeg = CheckedTiff::find(notes, kTagCanonJpeg);
    if (!jpeg)
        return false;
    QByteArray soi;
    if (!tiff.read(tiff.firstLong(*jpeg), 2, soi))
        return false;
    return uchar(soi[0]) == 0xFF && uchar(soi[1]) == 0xD8;
}
