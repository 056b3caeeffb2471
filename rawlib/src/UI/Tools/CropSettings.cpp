#include "UI/Tools/CropSettings.h"

#include <QStringList>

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
    name = f.at(0);
    width = double(f.at(1).trimmed().toFloat());
    height = double(f.at(2).trimmed().toFloat());
    dpi = f.at(3).trimmed().toFloat();
    isAspect = f.at(4) == QLatin1String("Aspect");
    style = isAspect ? 0 : 1;
    return true;
}
