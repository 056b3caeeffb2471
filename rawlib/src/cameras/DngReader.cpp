#include "cameras/DngReader.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "cameras/CameraTableRow.h"

#include <QFile>
#include <QHash>
#include <mutex>

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/DngCameras.inc"
};

struct DngSubType
{
    const char* model;
    const char* subType;
};
const DngSubType kSubTypes[] = {
#include "cameras/tables/DngSubTypes.inc"
};

QHash<QString, QString>& subTypesMap()
{
    static QHash<QString, QString> map;
    return map;
}
std::once_flag s_subTypesOnce;
} // namespace

DngReader::DngReader(ICameraReaderEngine* engine) : m_engine(engine), m_route(engine, "DngReader") {}

const CameraTableRow* DngReader::builtinCameras() { return kCameras; }

int DngReader::getOWB(float& r, float& g, float& b)
{
    if (!(m_engine->oWbGreen() > 0.0f) || !(m_engine->oWbRed() > 0.0f) || !(m_engine->oWbBlue() > 0.0f))
        return -1;  // not read yet
    r = m_engine->oWbRed();
    g = m_engine->oWbGreen();
    b = m_engine->oWbBlue();
    return 1;
}

const CameraTableRow* DngReader::cameras() const { return kCameras; }

void DngReader::initSubTypesMap()
{
    std::call_once(s_subTypesOnce, [] {
        QHash<QString, QString>& map = subTypesMap();
        for (const DngSubType& entry : kSubTypes)
            if (entry.model)
                map.insert(QString::fromLatin1(entry.model).simplified(), QString::fromLatin1(entry.subType));
    });
}

void DngReader::initDngSubType(QString const& model)
{
    initSubTypesMap();
    m_subType = subTypesMap().value(model.simplified(), QStringLiteral("kUnknown"));
    setCameraSubType(m_subType);
}

QString DngReader::refusal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be opened");
    DngLayout layout;
    QString error;
    return DngLayoutReader::read(file, layout, error) ? QString() : error;
}
