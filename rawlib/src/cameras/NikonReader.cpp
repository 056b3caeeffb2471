/*
 * Supplies the shared raw reader with the Nikon table and maker name, and replaces its EXIF step
 * with one that falls back from the directory parser to libtiff.
 */
#include "cameras/NikonReader.h"

#include "cameras/CameraTableRow.h"
#include "CameraReader/ICameraReaderEngine.h"

#include <QDebug>

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/NikonCameras.inc"
};
} // namespace

NikonReader::NikonReader(ICameraReaderEngine* engine) : CameraRawReader(engine, "Nikon", {QStringLiteral("Nikon")}) {}

const CameraTableRow* NikonReader::builtinCameras() { return kCameras; }

const CameraTableRow* NikonReader::cameras() const { return kCameras; }

// Returns -1 without a list or an engine, 1 when EXIF was read and 0 when it was not.
int NikonReader::readExif(ICameraImageExifList* list)
{
    if (!list || !engine())
        return -1;
    // The directory parser would read damaged EXIF directories in part.
    if (exifDamaged(list))
        return 0;
    if (engine()->readTifferExif(list))
        return 1;
    // The handle only proves that libtiff can open an EXIF directory; it is closed before the
    // engine reads the common tags.
    TIFF* exif = engine()->openExif();
    if (!exif)
        return 0;
    TIFFClose(exif);
    qDebug() << "Nikon: reading the common EXIF of" << QString(engine()->fileName()) << "through libtiff";
    return engine()->readCommonExif(list) ? 1 : 0;
}
