// Metadata operations of the processing option list: the metadata kept apart from the development
// settings (cleared, merged, copied as the data of one photograph), tool resets and group copies;
// and the change list that carries a set of changed options.
#include "Options/OptionList.h"

namespace {

// The IPTC fields, in the order they are cleared.
const int kIptcIds[] = {126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 144, 145,
                        146, 228, 229, 230, 231, 232, 233, 334, 335, 336, 337, 338, 339, 340, 143};
// 1101 and 1103 have no option: the coordinate texts carry their hemisphere.
const int kGpsIds[] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1129, 1128, 1118};
// What belongs to the one photograph besides its GPS fields: dates, lens and lens-derived
// corrections, as-shot white balance and rotation.
const int kImageSpecificIds[] = {126, 127, 111, 197, 198, 199, 110, 108, 109, 207, 88, 87, 62};

} // namespace

void OptionList::clearMetaData()
{
    for (int i = 0; metadataNames[i]; ++i)
        clear(QString::fromLatin1(metadataNames[i]), kspOptionOwner);
}

void OptionList::clearIPTC()
{
    for (int id : kIptcIds)
        clear(id, kspOptionOwner);
}

void OptionList::clearGPS()
{
    for (int id : kGpsIds)
        clear(id, kspOptionOwner);
}

void OptionList::mergeMetaData(OptionList* other)
{
    if (!other)
        return;
    for (int i = 0; metadataNames[i]; ++i) {
        const QString name = QString::fromLatin1(metadataNames[i]);
        if (contains(name, kspOptionOwner) || !other->contains(name, kspOptionOwner))
            continue;
        bool found = false;
        switch (getType(name, kspOptionOwner, found)) {
        case OptionTable::IntType:
            setInt(name, kspOptionOwner, other->getInt(name));
            break;
        case OptionTable::DoubleType:
            setDouble(name, kspOptionOwner, other->getDouble(name));
            break;
        case OptionTable::BoolType:
            setBool(name, kspOptionOwner, other->getBool(name));
            break;
        case OptionTable::StringType:
            setString(name, kspOptionOwner, other->getString(name));
            break;
        default:
            qDebug() << "Unknown option type for option " << name;
            break;
        }
    }
}

void OptionList::copyImageSpecificData(OptionList* source)
{
    if (!source)
        return;
    for (int id : kGpsIds)
        if (source->contains(id, kspOptionOwner))
            copyOption(source, id, kspOptionOwner);
    for (int id : kImageSpecificIds)
        if (source->contains(id, kspOptionOwner))
            copyOption(source, id, kspOptionOwner);
    // Label, rating and pick tag travel whenever the source holds them: a version's own marks
    // belong to the photograph, whatever their value.
    for (int id : {226, 171, 2}) {
        bool found = false;
        source->getInt(id, kspOptionOwner, found);
        if (found)
            copyOption(source, id, kspOptionOwner);
    }
}

OptionList* OptionList::mergedWithDefault()
{
    OptionList* merged = new OptionList(true);
    if (s_table && s_table->defaultList())
        merged->init(*s_table->defaultList());
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (contains(d->id, d->owner))
            merged->copyOption(this, d->id, d->owner);
    }
    return merged;
}

bool OptionList::resetToDefaults(int first, int last, int owner)
{
    if (!s_table || !s_table->defaultList())
        return false;
    for (int id = first; id < last; ++id)
        copyOption(s_table->defaultList(), id, owner);
    return true;
}

bool OptionList::resetToDefaults(const std::vector<int>& ids, int owner)
{
    if (!s_table || !s_table->defaultList())
        return false;
    for (int id : ids)
        copyOption(s_table->defaultList(), id, owner);
    return true;
}

void OptionList::optionsWithGroup(const QString& group, OptionList& target)
{
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (contains(d->id, d->owner) && d->group == group)
            target.copyOption(this, d->id, d->owner);
    }
}

OptionChangeList::OptionChangeList(bool unused) : OptionList(false)
{
    (void)unused;
    clearAll();
}

bool OptionChangeList::containsHash(BString* hash) const
{
    return hash && m_hashes.contains(*hash);
}

BString* OptionChangeList::firstHash()
{
    m_cursor = 0;
    return m_hashes.isEmpty() ? nullptr : &m_hashes[0];
}

BString* OptionChangeList::nextHash()
{
    if (m_cursor < 0 || m_cursor >= m_hashes.size())
        return nullptr;
    ++m_cursor;
    return m_cursor < m_hashes.size() ? &m_hashes[m_cursor] : nullptr;
}
