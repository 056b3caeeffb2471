#include "Options/OptionServices.h"

#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginManager.h"

#include <QLocale>
#include <QStringList>

// Without a plug-in manager no group is known: every grouped field of a packet then counts as
// one of a missing plug-in, and is kept for the next export.
int optionPluginGroupId(const QString& group)
{
    return globals && globals->pluginManager ? globals->pluginManager->groupId(group) : -1;
}

QString optionPluginGroupName(int owner)
{
    return globals && globals->pluginManager ? globals->pluginManager->groupName(owner) : QString();
}

void registerPluginOptions()
{
    // Loading a plug-in makes the hub; without one there is nobody to ask.
    if (PluginHubImpl* hub = PluginHubImpl::existing())
        hub->registerPluginOptions();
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
