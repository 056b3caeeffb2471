/*
 * Supplies the metadata code with its converter, date format, shared patterns and texts freed of
 * their language tag. Converter and date format come from globals when it exists and holds them,
 * otherwise from a fallback. withoutLanguageTag matches through compiledPattern, whose table is
 * built on the first call.
 */
#include "Metadata/MetadataServices.h"

#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Options/OptionServices.h"

#include <QObject>
#include <QRegularExpression>

#include <array>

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

const QRegularExpression& compiledPattern(MetadataPattern which)
{
    // The first caller builds the table while concurrent callers wait. Its order must follow
    // MetadataPattern, whose values are the indexes.
    static const std::array<QRegularExpression, 4> s_patterns = [] {
        std::array<QRegularExpression, 4> p = {
            QRegularExpression(QStringLiteral("([0-9]{1,4}-[0-9]{1,2}-[0-9]{1,2})( |T)+([0-9]{1,2}\\:[0-9]{1,2}\\:[0-9]{1,2})"
                                              "\\.?([0-9]*)?([\\+\\-][0-9\\:]+)?(Z)?")),
            QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}"))),
            QRegularExpression(QStringLiteral("[*?<>|:/\\\\\"]")),
            QRegularExpression(QStringLiteral("[*?<>|:\"]")),
        };
        // Compiled now, before any thread matches.
        for (const QRegularExpression& e : p)
            e.optimize();
        return p;
    }();
    return s_patterns[size_t(which)];
}

QString withoutLanguageTag(const QString& value, bool bareTagIsEmpty)
{
    const int bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0 && !bareTagIsEmpty)
        return value;
    // Only the part before the first bar is tested, so "x-default|a|b" gives "a|b". Without a bar,
    // this line is reached only with the flag set.
    if (compiledPattern(MetadataPattern::LanguageTag).match(bar < 0 ? value : value.left(bar)).hasMatch())
        return bar < 0 ? QString() : value.mid(bar + 1);
    return value;
}

QString translated(const char* text)
{
    return QObject::staticMetaObject.tr(text, nullptr);
}
