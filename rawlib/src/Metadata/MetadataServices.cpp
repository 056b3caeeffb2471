#include "Metadata/MetadataServices.h"

#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Options/OptionServices.h"

#include <QObject>
#include <QRegExp>

const char* const kColourLabelNames[6] = {"", "Red", "Yellow", "Green", "Blue", "Purple"};

BModulator& metadataConverter()
{
    if (globals && globals->modulator)
        return *globals->modulator;
    return optionValueConverter();
}

QString metadataDateFormat()
{
    if (globals && !globals->dateFormat.isEmpty())
        return globals->dateFormat;
    return QStringLiteral("yyyy-MM-dd h:mm:ss a");
}

QString withoutLanguageTag(const QString& value, bool bareTagIsEmpty)
{
    const int bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0 && !bareTagIsEmpty)
        return value;
    if (QRegExp(QStringLiteral("[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}")).exactMatch(bar < 0 ? value : value.left(bar)))
        return bar < 0 ? QString() : value.mid(bar + 1);
    return value;
}

QString translated(const char* text)
{
    return QObject::staticMetaObject.tr(text, nullptr);
}
