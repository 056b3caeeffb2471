#include "cameras/CRWReader.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

#include <QDebug>

CRWReader::CRWReader(ICameraReaderEngine* engine) : CanonReader(engine) {}

int CRWReader::readExif(ICameraImageExifList* list)
{
    if (!list || !engine())
        return -1;
    TIFF* thm = engine()->openThm();
    if (!thm)
        return -1; // no side file: the engine reads what it can from the file itself
    // The list's loader closes the handle.
    if (list->loadExifCommon(thm) != 0) {
        qDebug() << "CanonCRW: cannot read the EXIF of the side file of" << QString(engine()->fileName());
        return 0;
    }
    const int rc = parseMaker(list);
    engine()->applyDeclaredMargins();
    if (rc == -1 && !engine()->parseMakerDefault(list))
        return 0;
    return rc == 0 ? 0 : 1;
}
