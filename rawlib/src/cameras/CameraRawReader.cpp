#include "cameras/CameraRawReader.h"

#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "CameraReader/ICameraReaderEngine.h"

CameraRawReader::CameraRawReader(ICameraReaderEngine* engine, const char* family, QStringList makers)
    : m_engine(engine), m_route(engine, family, std::move(makers))
{
}

int CameraRawReader::readExif(ICameraImageExifList* list)
{
    if (!list || !m_engine)
        return -1;
    QString path = QString(m_engine->fileName());
    if (list->loadExif(path) != 0 && !m_engine->readTifferExif(list) && !m_route.fillExif(list))
        return 0;
    const int rc = parseMaker(list);
    m_engine->applyDeclaredMargins();
    if (rc == -1 && !m_engine->parseMakerDefault(list))
        return 0;
    return 1;
}
