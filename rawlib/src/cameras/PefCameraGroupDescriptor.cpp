/*
 * Decides whether a file belongs to this camera group, opening it only when its suffix is dng and
 * then judging by the TIFF make tag.
 */
#include "cameras/PefCameraGroupDescriptor.h"
#include "lmv/RegularTiff.h"

#include "CameraReader/CameraReaderPlugin.h"

#include <QFile>

PefCameraGroupDescriptor::PefCameraGroupDescriptor(QString const& qualName, QString const& maker,
                                                   QString const& extension, QString const& extension1,
                                                   QString const& fileFilter)
    : CameraGroupDescriptor(qualName, maker, extension, extension1, fileFilter)
{
}

bool PefCameraGroupDescriptor::handlesFile(QString const& path) const
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    if (suffix != QLatin1String("dng"))
        return true;
    // A DNG that cannot be opened, or that has no make, is declined.
    TiffHandle tif(lmv::openRegularTiff(QFile::encodeName(path).constData()));
    if (!tif)
        return false;
    char* make = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_MAKE, &make) != 1 || !make)
        return false;
    // The make text belongs to the open TIFF, so it is copied here. "PENTAX" passes, while "PENTAX
    // RICOH IMAGING" contains "pentax" too and needs the exclusion below.
    const QString lower = QString::fromLatin1(make).toLower();
    return (lower.contains(QLatin1String("pentax")) || lower.contains(QLatin1String("samsung")))
           && !lower.contains(QLatin1String("pentax ricoh"));
}
