/*
 * Works out which option a settings control stands for and which plugin group owns it, from its
 * object name and the properties on it and its parents. Owner ids are 0 for no group and -1 when a
 * group is named but there is no plugin manager to ask.
 */
#include "UI/Settings/SettingsBinding.h"

#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Plugins/PluginManager.h"

#include <QObject>
#include <QVariant>

namespace SettingsBinding {

// sc_hue_slider gives sc_hue; a name without an underscore is returned whole.
QString optionName(const QString& objectName)
{
    const int cut = objectName.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? objectName : objectName.left(cut);
}

Owner walk(QObject* who)
{
    Owner result;
    for (QObject* o = who; o; o = o->parent()) {
        if (o->inherits("SettingsWindow")) {
            result.settingsWindow = o;
            break;
        }
        // The first non-empty value wins, so the nearest object overrides its ancestors; the
        // settings window's own properties aren't read.
        if (result.group.isEmpty())
            result.group = o->property("DORRIN_PLUGIN_GROUP").toString();
        if (result.pluginName.isEmpty())
            result.pluginName = o->property("DORRIN_PLUGIN_NAME").toString();
    }
    return result;
}

int ownerId(const QString& group)
{
    if (group.isEmpty())
        return 0;
    if (!globals || !globals->pluginManager)
        return -1;
    return globals->pluginManager->groupId(group);
}

int ownerOfProperty(const QObject* object)
{
    return object ? ownerId(object->property("DORRIN_PLUGIN_GROUP").toString()) : 0;
}

bool isMetadataOption(int id, int owner)
{
    OptionTable* table = OptionList::s_table;
    if (!table)
        return false;
    const OptionDefinition* d = table->definition(table->lookUp(id, owner));
    return d && (d->flags & OptionTable::MasterMeta);
}
} // namespace SettingsBinding
