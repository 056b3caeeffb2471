#include "UI/Tools/CropSettings.h"

#include <QStringList>

#include <cmath>

QString CropSettings::number(double v) { return QString::number(v, 'g', 6); }

QString CropSettings::toString() const
{
    return name + QLatin1Char(';') + number(width) + QLatin1Char(';') + number(height) + QLatin1Char(';') +
           number(double(dpi)) + QLatin1Char(';') + (isAspect ? QStringLiteral("Aspect") : QStringLiteral("Size"));
}

bool CropSettings::fromString(const QString& text)
{
    const QStringList f = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (f.size() != 5)
        return false;
    // QString::toFloat reads the C locale and ignores surrounding blanks; a non-number gives 0.
    // A line whose sizes or resolution the crop tool cannot take ("inf", "nan", a negative size, a
    // resolution of 0 or less, or past kMostSize) is refused: the tool multiplies them into pixels.
    auto in = [](const QString& field, float* v, bool zeroTaken) {
        *v = field.trimmed().toFloat();
        return std::isfinite(*v) && (zeroTaken ? *v >= 0 : *v > 0) && *v <= kMostSize;
    };
    float w = 0, h = 0, d = 0;
    if (!in(f.at(1), &w, true) || !in(f.at(2), &h, true) || !in(f.at(3), &d, false))
        return false;
    name = f.at(0);
    width = double(w);
    height = double(h);
    dpi = d;
    isAspect = f.at(4) == QLatin1String("Aspect");
    style = isAspect ? 0 : 1;
    return true;
}
