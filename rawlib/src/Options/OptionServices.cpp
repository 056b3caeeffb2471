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
