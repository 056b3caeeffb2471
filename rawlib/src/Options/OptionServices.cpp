#include "OptionServices.h"

#include "BModulator.h"

#include <QLocale>
#include <QStringList>

// No plug-in group is known until the plug-in manager answers here: every grouped field of a
// packet then counts as one of a missing plug-in, and is kept for the next export.
int optionPluginGroupId(const QString& group)
{
    (void)group;
    return -1;
}

QString optionPluginGroupName(int owner)
{
    (void)owner;
    return QString();
}

// Weak, so that the utilities' own definition takes its place once it is linked in.
__attribute__((weak)) QString trimKeywordList(QString text)
{
    text = text.simplified().trimmed();
    text.replace(QStringLiteral("; "), QStringLiteral(";"));
    QStringList entries;
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList levels;
        for (const QString& level : entry.simplified().trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString trimmed = level.simplified().trimmed();
            levels << trimmed;
        }
        entries << levels.join(QLatin1Char(';'));
    }
    QString result = entries.join(QLatin1Char(','));
    result.replace(QStringLiteral("; "), QStringLiteral(";"));
    return result;
}

void registerPluginOptions()
{
}

BModulator& optionValueConverter()
{
    static BModulator converter;
    return converter;
}

QString optionUiLanguage()
{
    return QLocale().name().left(2);
}
