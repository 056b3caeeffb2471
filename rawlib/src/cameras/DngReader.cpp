#include "cameras/DngReader.h"
#include "cameras/ImageDataCheck.h"
#include "lmv/RegularQFile.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "cameras/CameraProfileBuilder.h"
#include "cameras/CameraTableRow.h"
#include "cameras/DngLayout.h"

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

namespace {

CameraProfileBuilder::Input matricesOf(const DngLayout& l)
{
    CameraProfileBuilder::Input input;
    input.colorMatrix1 = l.colorMatrix1;
    input.colorMatrix2 = l.colorMatrix2;
    input.illuminant1 = l.illuminant1;
    input.illuminant2 = l.illuminant2;
    return input;
}

} // namespace

int DngReader::getWB(float& r, float& g, float& b, int mode)
{
    const int kelvin = CameraProfileBuilder::presetTemperature(mode);
    return kelvin > 0 ? getWBForTemperature(kelvin, 0, r, g, b) : -1;
}

int DngReader::getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b)
{
    if (kelvin <= 0 || !m_route.load())
        return -1;
    return CameraProfileBuilder::multipliersForTemperature(matricesOf(m_route.layout()), kelvin, tint, r, g, b) ? 1 : -1;
}

int DngReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    double T = 0, t = 0;
    if (!(r > 0) || !(g > 0) || !(b > 0) || !m_route.load() ||
        !CameraProfileBuilder::temperatureOfMultipliers(matricesOf(m_route.layout()), r, g, b, T, t))
        return -1;
    // As the camera profile's reading does: the engine keeps the temperature, and the tint when
    // the caller does not take it.
    m_engine->setTemp(int(T));
    if (temp)
        *temp = int(T);
    if (tint)
        *tint = int(t);
    else
        m_engine->setTint(int(t));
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
    if (!lmv::openRegular(file))
        return QStringLiteral("the file cannot be opened");
    DngLayout layout;
    QString error;
    if (!DngLayoutReader::read(file, layout, error))
        return error;
    // Data that lies within the file may still not decode: lossless JPEG is decoded whole.
    return ImageDataCheck::losslessJpegRefusal(file, layout);
}
