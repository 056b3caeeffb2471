#include "cameras/DngReader.h"

#include "cameras/CameraProfileBuilder.h"
#include "cameras/CameraTableRow.h"
#include "cameras/DngLayout.h"

#include <QFile>
#include <QHash>
#include <mutex>

namespace DNG {
void get_xy_coord(double temperature, double tint, double& x, double& y);
}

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

int DngReader::getWB(float& r, float& g, float& b, int mode)
{
    // The lights of the presets (eWbMode 0 to 5); the as-shot white is the engine's own.
    static const double kTemperatures[6] = {3000, 4200, 5200, 6000, 7000, 5400};
    if (mode < 0 || mode > 5 || !m_route.load())
        return -1;
    const DngLayout& l = m_route.layout();
    CameraProfileBuilder::Input input;
    input.colorMatrix1 = l.colorMatrix1;
    input.colorMatrix2 = l.colorMatrix2;
    input.illuminant1 = l.illuminant1;
    input.illuminant2 = l.illuminant2;
    double x = 0, y = 0, neutral[3];
    DNG::get_xy_coord(kTemperatures[mode], 0, x, y);
    if (!CameraProfileBuilder::neutralForWhite(input, x, y, neutral))
        return -1;
    // In the units of the engine's as-shot multipliers (0.25 for green), as the reading of a
    // white given as chromaticity makes them.
    r = float(0.25 * neutral[1] / neutral[0]);
    g = 0.25f;
    b = float(0.25 * neutral[1] / neutral[2]);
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
