/*
 * Collects option definitions in a fixed array, then freezes them and works out where each value
 * lies in a shared byte block. The typed additions all go through add(), which files a definition
 * under its (id, owner) and (name, owner) pairs. finalize() assigns the offsets and fills the
 * default list, so every addition must come before it. lookUp() turns an id and owner into an
 * array index, and accessors such as nameFromId() take that index, not the id. The variant
 * converters at the end belong to the process, not to a table, and have their own lock.
 */
#include "Options/OptionTable.h"

#include "Options/BaseOptionList.h"

#include <QDebug>
#include <QMetaType>
#include <QReadWriteLock>

#include <algorithm>

OptionTable::OptionTable()
{
    std::fill(std::begin(m_definitions), std::end(m_definitions), nullptr);
    // -1 means that an option has no slot, which holds for all of them until finalize() runs.
    std::fill(std::begin(m_offsets), std::end(m_offsets), -1);
}

OptionTable::~OptionTable()
{
    // The table owns its definitions; entries from m_count on are still null.
    for (int i = 0; i < m_count; ++i)
        delete m_definitions[i];
    delete m_defaultList;
}

// A repeated (id, owner) pair or an addition to a final table ends the process through qFatal(),
// while a full table or a repeated name merely refuses the option with null. The capacity test
// comes first, so a full table answers null in the fatal cases too.
OptionDefinition* OptionTable::add(const char* operation, int id, int owner, const QString& name,
                                   const QString& displayName, const QString& group, const QString& description,
                                   const QString& filter, unsigned int flags, optionType type)
{
    if (m_count == kCapacity) {
        qDebug("%s() - no room left in the option table", operation);
        return nullptr;
    }
    if (m_keyIndex.contains(qMakePair(id, owner)))
        qFatal("Tried to index the same option twice: %s", name.toLocal8Bit().constData());
    if (m_final)
        qFatal("Tried to add an index to a final table: %s", name.toLocal8Bit().constData());
    // Two owners may use the same name; only the pair of name and owner must be unique.
    if (m_nameIndex.contains(qMakePair(name, owner))) {
        qDebug().noquote() << "Option group - " + group + " - already contains an option with name - " + name;
        qDebug("  Option was not registered.");
        return nullptr;
    }
    auto* d = new OptionDefinition;
    d->name = name;
    d->displayName = displayName;
    d->group = group;
    d->description = description;
    d->filter = filter;
    d->flags = flags;
    d->id = id;
    d->owner = owner;
    d->type = type;
    m_definitions[m_count] = d;
    // The key leads to the array index, which is the count before it grows.
    m_keyIndex.insert(qMakePair(id, owner), m_count);
    ++m_count;
    // The name leads to the id, not the index, so going from a name to a definition takes
    // idFromName() and then lookUp().
    m_nameIndex.insert(qMakePair(name, owner), id);
    return d;
}

bool OptionTable::addInt(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                         const QString& description, const QString& filter, int defaultValue, unsigned int flags)
{
    OptionDefinition* d = add("addInt", id, owner, name, displayName, group, description, filter, flags, IntType);
    // add() has already stored the definition; the default is filled in afterwards and reaches the
    // default list in finalize().
    if (d)
        d->defaultInt = defaultValue;
    return d != nullptr;
}

bool OptionTable::addDouble(int id, int owner, const QString& name, const QString& displayName,
                            const QString& group, const QString& description, const QString& filter,
                            double defaultValue, unsigned int flags)
{
    OptionDefinition* d =
        add("addDouble", id, owner, name, displayName, group, description, filter, flags, DoubleType);
    if (d)
        d->defaultDouble = defaultValue;
    return d != nullptr;
}

bool OptionTable::addBool(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                          const QString& description, const QString& filter, bool defaultValue, unsigned int flags)
{
    OptionDefinition* d = add("addBool", id, owner, name, displayName, group, description, filter, flags, BoolType);
    if (d)
        d->defaultBool = defaultValue;
    return d != nullptr;
}

bool OptionTable::addString(int id, int owner, const QString& name, const QString& displayName,
                            const QString& group, const QString& description, const QString& filter,
                            const QString& defaultValue, unsigned int flags)
{
    OptionDefinition* d =
        add("addString", id, owner, name, displayName, group, description, filter, flags, StringType);
    if (d)
        d->defaultString = defaultValue;
    return d != nullptr;
}

bool OptionTable::addVariant(int id, int owner, const QString& name, const QString& displayName,
                             const QString& group, const QString& description, const QString& filter,
                             const QVariant& defaultValue, unsigned int flags)
{
    OptionDefinition* d =
        add("addVariant", id, owner, name, displayName, group, description, filter, flags, VariantType);
    if (d)
        d->defaultVariant = defaultValue;
    return d != nullptr;
}

// Example with three bools, two texts, one int and one double: the bools take 0 to 2, the texts 4
// and 8, the int 12, the double 16, and the block is 24 bytes. Within a type, slots follow the
// order of registration.
bool OptionTable::finalize()
{
    if (m_final)
        qFatal("Tried to finalize a final table");

    // Bools first, one byte each; then the 4-byte slots of texts and variants, then ints;
    // doubles last, aligned to 8.
    int position = 0;
    for (int i = 0; i < m_count; ++i)
        if (m_definitions[i]->type == BoolType)
            m_offsets[i] = position++;
    // Moves to the next multiple of 4 strictly above the bools' end: 3 becomes 4, 4 becomes 8, and
    // with no bools the first slot is at 4.
    position = (position + 4) & ~3;
    for (int i = 0; i < m_count; ++i)
        if (m_definitions[i]->type == StringType || m_definitions[i]->type == VariantType) {
            m_offsets[i] = position;
            position += 4;
        }
    for (int i = 0; i < m_count; ++i)
        if (m_definitions[i]->type == IntType) {
            m_offsets[i] = position;
            position += 4;
        }
    // Rounds up to a multiple of 8 and leaves an exact multiple alone: 12 becomes 16, 16 stays.
    position = (position + 7) & ~7;
    for (int i = 0; i < m_count; ++i)
        if (m_definitions[i]->type == DoubleType) {
            m_offsets[i] = position;
            position += 8;
        }
    m_staticBlockSize = position;

    m_final = true;
    m_nameIndex.squeeze();

    // Offsets, block size and the final flag are set before the list is made, so its constructor
    // and setters see the finished layout.
    m_defaultList = new BaseOptionList(this);
    for (int i = 0; i < m_count; ++i) {
        const OptionDefinition* d = m_definitions[i];
        switch (d->type) {
        case IntType:
            m_defaultList->setInt(d->id, d->owner, d->defaultInt, false);
            break;
        case DoubleType:
            m_defaultList->setDouble(d->id, d->owner, d->defaultDouble, false);
            break;
        case BoolType:
            m_defaultList->setBool(d->id, d->owner, d->defaultBool, false);
            break;
        case StringType:
            m_defaultList->setString(d->id, d->owner, d->defaultString, false);
            break;
        case VariantType:
            m_defaultList->setVariant(d->id, d->owner, d->defaultVariant, false);
            break;
        default:
            break;
        }
    }
    return true;
}

// Returns the array index, or -1 for an unknown pair. A negative argument is only logged; the
// search still runs.
int OptionTable::lookUp(int id, int owner) const
{
    if (id < 0 || owner < 0)
        qDebug() << "id or owner < in lookup" << id << owner;
    return m_keyIndex.value(qMakePair(id, owner), -1);
}

int OptionTable::idFromName(const QString& name, int owner) const
{
    if (m_nameIndex.isEmpty())
        return -1;
    return m_nameIndex.value(qMakePair(name, owner), -1);
}

bool OptionTable::getIdGroup(int index, int& id, int& owner) const
{
    const OptionDefinition* d = definition(index);
    if (!d)
        return false;
    id = d->id;
    owner = d->owner;
    return true;
}

// Takes an index from lookUp(). A failed look-up can be passed straight on, since definition()
// answers -1 with null and the result is then an empty text.
QString OptionTable::nameFromId(int index) const
{
    const OptionDefinition* d = definition(index);
    return d ? d->name : QString();
}

QString OptionTable::displayNameFromId(int index) const
{
    const OptionDefinition* d = definition(index);
    return d ? d->displayName : QString();
}

QString OptionTable::groupFromId(int index) const
{
    const OptionDefinition* d = definition(index);
    return d ? d->group : QString();
}

// Names come in registration order, and one used by two owners appears twice.
QStringList OptionTable::properties()
{
    QStringList names;
    names.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        names << m_definitions[i]->name;
    return names;
}

void OptionTable::dumpTable()
{
    // A walk for the debugger: the type word of each definition, written nowhere.
    static const char* const words[] = {"other", "int", "double", "bool", "string", "variant"};
    for (int i = 0; i < m_count; ++i) {
        int type = m_definitions[i]->type;
        const char* word = type >= IntType && type <= VariantType ? words[type] : words[0];
        (void)word;
    }
}

namespace {

// Lock and map are function-local statics, built on first use, so a converter may be registered
// even while other static objects are being set up.
QReadWriteLock& converterLock()
{
    static QReadWriteLock lock;
    return lock;
}

QHash<int, QString (*)(const QVariant&)>& converters()
{
    static QHash<int, QString (*)(const QVariant&)> map;
    return map;
}

} // namespace

// Registering a type again replaces its earlier function.
void registerVariantToStringFunction(int typeId, QString (*function)(const QVariant&))
{
    QWriteLocker lock(&converterLock());
    converters().insert(typeId, function);
}

QString variantToString(const QVariant& value)
{
    int type = value.userType();
    // Built-in types, and an invalid variant as well, convert through Qt; only registered user
    // types need the map.
    if (type < QMetaType::User)
        return value.toString();
    // The read lock is held while the converter runs, so a converter must not call
    // registerVariantToStringFunction(), which would wait for the same lock.
    QReadLocker lock(&converterLock());
    auto function = converters().value(type, nullptr);
    if (function)
        return function(value);
    qDebug("No registered function to convert Variant of type \"%s\" to QString", QMetaType::typeName(type));
    return QString();
}
