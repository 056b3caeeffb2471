#include "cameras/CameraRawReader.h"

#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "TIFF/TiffClientIo.h"
#include "lmv/RegularQFile.h"

#include <QFile>

CameraRawReader::CameraRawReader(ICameraReaderEngine* engine, const char* family, QStringList makers)
    : m_engine(engine), m_route(engine, family, std::move(makers))
{
}

bool CameraRawReader::exifDamaged(ICameraImageExifList* list) const
{
    QFile file(QString(m_engine->fileName()));
    if (!lmv::openRegular(file))
        return false;
    // Containers with a header of their own (a heap, a maker's mark) are not judged here.
    const QByteArray head = file.peek(2);
    if (head != "II" && head != "MM")
        return false;
    const QString why = TiffClientIo::exifDamage(file);
    if (why.isEmpty())
        return false;
    list->setExifDamage(QStringLiteral("its EXIF data are damaged: ") + why);
    return true;
}

int CameraRawReader::readExif(ICameraImageExifList* list)
{
    if (!list || !m_engine)
        return -1;
    QString path = QString(m_engine->fileName());
    if (list->loadExif(path) != 0) {
        // What the loader refused as damaged, or could not open and the directory parser would
        // read, is no file without EXIF.
        if (!list->exifDamage().isEmpty() || exifDamaged(list))
            return 0;
        if (!m_engine->readTifferExif(list) && !m_route.fillExif(list))
            return 0;
    }
    const int rc = parseMaker(list);
    m_engine->applyDeclaredMargins();
    if (rc == -1 && !m_engine->parseMakerDefault(list))
        return 0;
    return 1;
}
