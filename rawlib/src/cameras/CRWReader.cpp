#include "cameras/CRWReader.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "Metadata/ExifIds.h"
#include "cameras/CiffHeap.h"

#include <QDebug>

CRWReader::CRWReader(ICameraReaderEngine* engine) : CanonReader(engine) {}

int CRWReader::readExif(ICameraImageExifList* list)
{
    if (!list || !engine())
        return -1;
    TIFF* thm = engine()->openThm();
    if (!thm) {
        // No side file: the names come from the heap (the camera table lists them so, LibRaw
        // shortens them), ISO, exposure, lens and date from LibRaw. A heap that names no camera
        // is not given to LibRaw at all (the reader's choice asks every row of the table).
        QString make, model;
        if (!CiffHeap::makeAndModel(QString(engine()->fileName()), make, model) || !route().fillExif(list))
            return 0;
        list->setString(int(ExifId::kMake), 0, make);
        list->setString(int(ExifId::kModel), 0, model);
        const int rc = parseMaker(list);
        engine()->applyDeclaredMargins();
        if (rc == -1 && !engine()->parseMakerDefault(list))
            return 0;
        return 1;
    }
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
