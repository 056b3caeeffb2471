#include "cameras/DngReader.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader/WhiteBalanceCoordinates.h"
#include "ICCManager/Matrix3.h"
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
    // The lights of the presets (eWbMode 0 to 5); the as-shot white is the engine's own.
    static const int kTemperatures[6] = {3000, 4200, 5200, 6000, 7000, 5400};
    if (mode < 0 || mode > 5)
        return -1;
    return getWBForTemperature(kTemperatures[mode], 0, r, g, b);
}

int DngReader::getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b)
{
    if (kelvin <= 0 || !m_route.load())
        return -1;
    double x = 0, y = 0, neutral[3];
    DNG::get_xy_coord(double(kelvin), double(tint), x, y);
    if (!CameraProfileBuilder::neutralForWhite(matricesOf(m_route.layout()), x, y, neutral))
        return -1;
    // In the units of the engine's as-shot multipliers (0.25 for green), as the reading of a
    // white given as chromaticity makes them.
    r = float(0.25 * neutral[1] / neutral[0]);
    g = 0.25f;
    b = float(0.25 * neutral[1] / neutral[2]);
    return 1;
}

int DngReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    if (!(r > 0) || !(g > 0) || !(b > 0) || !m_route.load())
        return -1;
    const double neutral[3] = {double(g) / double(r), 1.0, double(g) / double(b)};
    double toCamera[9], toXyz[9];
    if (!CameraProfileBuilder::matrixForNeutral(matricesOf(m_route.layout()), neutral, toCamera) ||
        !matrix3::invert(toCamera, toXyz))
        return -1;
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = toXyz[i * 3] * neutral[0] + toXyz[i * 3 + 1] * neutral[1] + toXyz[i * 3 + 2] * neutral[2];
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (!(sum > 0))
        return -1;
    double T = 0, t = 0;
    DNG::getTemp(xyz[0] / sum, xyz[1] / sum, T, t);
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
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be opened");
    DngLayout layout;
    QString error;
    return DngLayoutReader::read(file, layout, error) ? QString() : error;
}
