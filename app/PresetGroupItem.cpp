/*
 * Presents a group as a tree row that reads the group live through a weak pointer, so the row
 * turns blank and uneditable once the group is deleted.
 */
#include "PresetGroupItem.h"

#include "PresetGroup.h"

PresetGroupItem::PresetGroupItem(PresetGroup* group) : m_group(group) {}

void* PresetGroupItem::userData() const
{
    return m_group.data();
}

QVariant PresetGroupItem::displayData() const
{
    return m_group ? QVariant(m_group->name()) : QVariant();
}

bool PresetGroupItem::setDisplayData(const QVariant& value)
{
    if (!m_group || !m_group->names().contains(QStringLiteral("user")))
        return false;
    // Replaces the "user" entry only; names in other languages stay.
    m_group->setName(value.toString(), QStringLiteral("user"));
    return true;
}

Qt::ItemFlags PresetGroupItem::flags() const
{
    if (!m_group || m_group->isReadOnly())
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}
