// Questions about the options of a list, and every read and write by option name.
#include "Options/BaseOptionList.h"

#include <set>

// Answers questions about options and routes access by name to access by id. Questions about one
// option look up its definition in the table and give a neutral answer for an unknown one, such as
// NoType or an empty string. Questions about the whole list walk the table by index and count only
// options present in this list. The calls by name turn the name into an id through idFromName and
// leave the type and key checks to the id forms; the shortest ones also fix the owner to 0.
int BaseOptionList::getType(int id, int owner, bool& found) const
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    found = d != nullptr;
    return d ? d->type : OptionTable::NoType;
}

QString BaseOptionList::getName(int id, int owner) const
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    return d ? d->name : QString();
}

QString BaseOptionList::getDisplayName(int id, int owner) const
{
    if (id < 0)
        return QString();
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    return d ? d->displayName : QString();
}

QString BaseOptionList::getGroup(int id, int owner) const
{
    // groupName passes on the id of an unknown name without a test, so -1 has to end in an empty
    // string here.
    if (id < 0)
        return QString();
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    return d ? d->group : QString();
}

QString BaseOptionList::getDescription(int id, int owner, bool& found) const
{
    // Cleared before the early return, so the caller's flag is set on every path out.
    found = false;
    if (id < 0)
        return QString();
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    found = d != nullptr;
    return d ? d->description : QString();
}

bool BaseOptionList::layered(int id, int owner) const
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    // An unknown option counts as layered, whereas global and isVariableSize answer false for one.
    return !d || !(d->flags & OptionTable::NotLayered);
}

bool BaseOptionList::global(int id, int owner) const
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    return d && (d->flags & OptionTable::Global);
}

bool BaseOptionList::isVariableSize(int id, int owner)
{
    const OptionTable* t = constTable();
    const OptionDefinition* d = t ? t->definition(t->lookUp(id, owner)) : nullptr;
    return d && (d->type == OptionTable::StringType || d->type == OptionTable::VariantType);
}

void BaseOptionList::flagsPresent(unsigned int& any, unsigned int& none) const
{
    any = 0;
    // Starts with the low 27 bits set and loses each flag that a present option carries. With two
    // present options flagged 1 and 4, any ends as 5 and none as 0x7FFFFFA. A list that holds
    // nothing gives 0 and 0x7FFFFFF.
    none = 0x7FFFFFF;
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i)
        if (present(i)) {
            any |= t->definition(i)->flags;
            none &= ~t->definition(i)->flags;
        }
}

bool BaseOptionList::groupPresent(QString group, int owner) const
{
    (void)owner; // options of every owner count
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i)
        if (present(i) && t->definition(i)->group == group)
            return true;
    return false;
}

QStringList BaseOptionList::filtersPresent() const
{
    // The set drops repeated filters and sorts them, so the result follows string order and not
    // table order.
    std::set<QString> filters;
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i)
        if (present(i) && !t->definition(i)->filter.isEmpty())
            filters.insert(t->definition(i)->filter);
    QStringList list;
    for (const QString& f : filters)
        list << f;
    return list;
}

QStringList BaseOptionList::properties()
{
    OptionTable* t = table();
    // The answer comes from the table, whatever options this list holds.
    return t ? t->properties() : QStringList();
}

// By name -------------------------------------------------------------------------------------

int BaseOptionList::idFromName(const QString& name, int owner) const
{
    // Without a table the answer is -1, the same id that contains treats as an unknown name.
    const OptionTable* t = constTable();
    return t ? t->idFromName(name, owner) : -1;
}

// The setters by name do not test the id themselves. An unknown name, or an option of another
// type, is refused by the id form, whose false is passed back. They pass markAbsent as false in
// every case.
bool BaseOptionList::setInt(const QString& name, int owner, int value)
{
    return setInt(idFromName(name, owner), owner, value, false);
}

bool BaseOptionList::setDouble(const QString& name, int owner, double value)
{
    return setDouble(idFromName(name, owner), owner, value, false);
}

bool BaseOptionList::setBool(const QString& name, int owner, bool value)
{
    return setBool(idFromName(name, owner), owner, value, false);
}

bool BaseOptionList::setString(const QString& name, int owner, QString value)
{
    return setString(idFromName(name, owner), owner, value, false);
}

bool BaseOptionList::setVariant(const QString& name, int owner, QVariant value)
{
    return setVariant(idFromName(name, owner), owner, value, false);
}

bool BaseOptionList::clear(const QString& name, int owner)
{
    return clear(idFromName(name, owner), owner);
}

bool BaseOptionList::contains(const QString& name, int owner) const
{
    int id = idFromName(name, owner);
    // An unknown name is answered here, before the id form is asked.
    return id != -1 && contains(id, owner);
}

// The getters with a found flag hand it straight to the id form, so its meaning is the same for
// both ways of access.
int BaseOptionList::getInt(const QString& name, int owner, bool& found) const
{
    return getInt(idFromName(name, owner), owner, found);
}

double BaseOptionList::getDouble(const QString& name, int owner, bool& found) const
{
    return getDouble(idFromName(name, owner), owner, found);
}

bool BaseOptionList::getBool(const QString& name, int owner, bool& found) const
{
    return getBool(idFromName(name, owner), owner, found);
}

BString BaseOptionList::getString(const QString& name, int owner, bool& found) const
{
    return getString(idFromName(name, owner), owner, found);
}

QVariant BaseOptionList::getVariant(const QString& name, int owner, bool& found) const
{
    return getVariant(idFromName(name, owner), owner, found);
}

int BaseOptionList::getType(const QString& name, int owner, bool& found) const
{
    return getType(idFromName(name, owner), owner, found);
}

QString BaseOptionList::getDescription(const QString& name, int owner, bool& found) const
{
    return getDescription(idFromName(name, owner), owner, found);
}

// The forms with a name alone read owner 0 and drop the found flag. Code that must know what the
// getter reported, or that reads a plug-in's option, needs the longer form.
int BaseOptionList::getInt(const QString& name) const
{
    bool found;
    return getInt(name, kspOptionOwner, found);
}

double BaseOptionList::getDouble(const QString& name) const
{
    bool found;
    return getDouble(name, kspOptionOwner, found);
}

bool BaseOptionList::getBool(const QString& name) const
{
    bool found;
    return getBool(name, kspOptionOwner, found);
}

BString BaseOptionList::getString(const QString& name) const
{
    bool found;
    return getString(name, kspOptionOwner, found);
}

QVariant BaseOptionList::getVariant(const QString& name) const
{
    bool found;
    return getVariant(name, kspOptionOwner, found);
}

int BaseOptionList::getType(const QString& name) const
{
    bool found;
    // The dropped flag loses nothing here, since an unknown name still shows as NoType.
    return getType(name, kspOptionOwner, found);
}

QString BaseOptionList::getDescription(const QString& name) const
{
    bool found;
    // An empty result can mean an unknown name or an option whose description is empty.
    return getDescription(name, kspOptionOwner, found);
}

QString BaseOptionList::groupName(const QString& name, int owner) const
{
    // importXMP uses this to choose the rules for a field by its group.
    return getGroup(idFromName(name, owner), owner);
}
