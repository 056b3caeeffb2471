// The option and add-option tables of the function-table interface. A plug-in handle is a
// plug-in number; 0 stands for group 0, the library's own options.
#include "Plugins/FunctionTables.h"

#include "Utilities/BString.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"

#include <QCoreApplication>

namespace {
// A list handle is an address, unlike the plug-in handle beside it, and callers test it for 0
// first.
BaseOptionList* list(BHandle h)
{
    return reinterpret_cast<BaseOptionList*>(h);
}

// The group of a plug-in handle; false for a number that is not registered.
bool groupOf(BHandle plugin, int& group)
{
    group = 0;
    if (plugin == 0)
        return true;
    // Without globals or a manager the lookup ends in null, so a call made that early is treated
    // like one with an unregistered plug-in.
    PluginLibrary* library = globals && globals->pluginManager ? globals->pluginManager->lib(int(plugin)) : nullptr;
    if (!library)
        return false;
    // Options are addressed by id and group together, so two plug-ins in different groups can use
    // the same id without meeting.
    group = library->groupId;
    return true;
}

// Setters change only a registered plug-in's options, and only in a list they were given.
bool pluginGroup(BHandle plugin, int& group)
{
    // The test for 0 comes first and keeps plug-ins from writing the library's own options, which
    // they can still read through groupOf(). On that path group is not set, so callers use it only
    // after a true result.
    return plugin != 0 && groupOf(plugin, group);
}

// Shared by the four add functions; the type of value decides which kind of option is registered.
// The plug-in has to be known to the manager already, since its group number and translation
// context come from there. Returns 0 when the option was added, and -1 when the plug-in is unknown
// or madd() refuses.
template <class Value>
int addOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
              const char* description, const Value& value, int attributes)
{
    PluginLibrary* library = globals && globals->pluginManager ? globals->pluginManager->lib(int(plugin)) : nullptr;
    if (!library)
        return -1;
    const int groupId = library->groupId;
    // The named QByteArray has to outlive both translate() calls, which receive a pointer into it.
    const QByteArray context = globals->pluginManager->groupName(groupId).toLatin1();
    const QString display = QCoreApplication::translate(context.constData(), label ? label : "");
    const QString text = QCoreApplication::translate(context.constData(), description ? description : "");
    // Only the label and the description are translated. Name and group go in as given, so a
    // lookup by name does not depend on the user's language.
    const bool added = OptionList::madd(id, groupId, QString::fromLatin1(name ? name : ""), display,
                                        QString::fromLatin1(group ? group : ""), text, value, value,
                                        unsigned(attributes), QStringLiteral("Positive Vignette"));
    return added ? 0 : -1;
}
} // namespace

bool BOptionListContains(BHandle l, int id, BHandle plugin)
{
    int group;
    // The order of the tests matters: groupOf() has to succeed before group holds a value that
    // contains() can use.
    return l && groupOf(plugin, group) && list(l)->contains(id, group);
}

void BSetOptionBool(BHandle l, int id, BHandle plugin, bool value)
{
    int group;
    // A 0 list, plug-in 0 or an unregistered plug-in makes this a silent no-op, as in the other
    // setters; the caller gets no sign of it.
    if (l && pluginGroup(plugin, group))
        list(l)->setBool(id, group, value, false);
}

bool BGetOptionBool(BHandle l, int id, BHandle plugin, bool& value)
{
    int group;
    if (!l || !groupOf(plugin, group))
        return false;
    bool found = false;
    value = list(l)->getBool(id, group, found);
    return found;
}

void BSetOptionString(BHandle l, int id, BHandle plugin, BHandle string)
{
    int group;
    if (l && string && pluginGroup(plugin, group))
        list(l)->setString(id, group, reinterpret_cast<BString*>(string)->toQString(), false);
}

bool BGetOptionString(BHandle l, int id, BHandle plugin, BHandle string)
{
    int group;
    if (!l || !string || !groupOf(plugin, group))
        return false;
    bool found = false;
    *reinterpret_cast<BString*>(string) = list(l)->getString(id, group, found);
    // The string has been overwritten by now even if found is false, so the caller must not take
    // its content as the option's value without this result.
    return found;
}

void BSetOptionDouble(BHandle l, int id, BHandle plugin, double value)
{
    int group;
    if (l && pluginGroup(plugin, group))
        list(l)->setDouble(id, group, value, false);
}

bool BGetOptionDouble(BHandle l, int id, BHandle plugin, double& value)
{
    int group;
    if (!l || !groupOf(plugin, group))
        return false;
    bool found = false;
    value = list(l)->getDouble(id, group, found);
    return found;
}

void BSetOptionInt(BHandle l, int id, BHandle plugin, int value)
{
    int group;
    if (l && pluginGroup(plugin, group))
        list(l)->setInt(id, group, value, false);
}

bool BGetOptionInt(BHandle l, int id, BHandle plugin, int& value)
{
    int group;
    if (!l || !groupOf(plugin, group))
        return false;
    bool found = false;
    value = list(l)->getInt(id, group, found);
    return found;
}

int BGetOptionIDByName(BHandle name, int group)
{
    // Names are resolved against the default list, so the caller needs no option list of its own.
    // Until the table exists the answer is -1.
    BaseOptionList* defaults = OptionList::s_ZeroTable ? OptionList::s_ZeroTable->defaultList() : nullptr;
    if (!name || !defaults)
        return -1;
    return defaults->idFromName(reinterpret_cast<BString*>(name)->toQString(), group);
}

void initBOptionsFunctions(BOptionsFunctions& t)
{
    t.contains = &BOptionListContains;
    t.setBool = &BSetOptionBool;
    t.getBool = &BGetOptionBool;
    t.setString = &BSetOptionString;
    t.getString = &BGetOptionString;
    t.setDouble = &BSetOptionDouble;
    t.getDouble = &BGetOptionDouble;
    t.setInt = &BSetOptionInt;
    t.getInt = &BGetOptionInt;
    t.idByName = &BGetOptionIDByName;
}

// ---- adding options ----

int BAddBoolOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                   const char* description, int defaultValue, int attributes)
{
    // The comparison turns the int into a bool, which selects the boolean form of addOption(): 2
    // and 1 both register true. Passing the int itself would register an integer option.
    return addOption(plugin, id, name, label, group, description, defaultValue != 0, attributes);
}

int BAddIntOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                  const char* description, int defaultValue, int attributes)
{
    return addOption(plugin, id, name, label, group, description, defaultValue, attributes);
}

int BAddDoubleOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                     const char* description, double defaultValue, int attributes)
{
    return addOption(plugin, id, name, label, group, description, defaultValue, attributes);
}

int BAddStringOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                     const char* description, const char* defaultValue, int attributes)
{
    // The conversion to QString makes this a string option rather than one holding a char pointer.
    // A null default becomes the empty string.
    return addOption(plugin, id, name, label, group, description, QString::fromLatin1(defaultValue ? defaultValue : ""),
                     attributes);
}

void initBAddOptionFunctions(BAddOptionFunctions& t)
{
    t.addBool = &BAddBoolOption;
    t.addInt = &BAddIntOption;
    t.addDouble = &BAddDoubleOption;
    t.addString = &BAddStringOption;
}
