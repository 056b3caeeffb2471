/*
 * Implements a tree whose nodes own their children and whose check marks live in the leaves. A
 * node with children computes its state from the marks of its direct children, and setting its
 * state writes those marks, so the two directions stay in step. Neither goes deeper than one
 * level, which suits groups holding plain options.
 */
#include "UI/SettingsTree/CSettingsItem.h"

CSettingsInfo::CSettingsInfo(int id, int owner, const QString& name, const QString& displayName,
                             const QString& description)
    : id(id), owner(owner), name(name), displayName(displayName), description(description)
{
}

bool CSettingsInfo::operator==(const CSettingsInfo& other) const
{
    return id == other.id && owner == other.owner && enabled == other.enabled
        && defaultEnabled == other.defaultEnabled && name == other.name && displayName == other.displayName
        && description == other.description;
}

QString CSettingsInfo::debugString() const
{
    return QStringLiteral("id = %1, owner = %2, name = %3, desc = %4, enabled = %5")
        .arg(QString::number(id), QString::number(owner), name, description, QString::number(enabled ? 1 : 0));
}

CSettingsItem::CSettingsItem(const CSettingsInfo& info, CSettingsItem* parent) : m_info(info), m_parent(parent) {}

CSettingsItem::~CSettingsItem()
{
    qDeleteAll(m_children);
}

// Takes ownership, as the destructor deletes the children. The child's parent pointer is not set
// here, so it must be given to the child's constructor or row() answers 0.
void CSettingsItem::addChild(CSettingsItem* child)
{
    m_children.append(child);
    m_hasChildren = true;
}

int CSettingsItem::row() const
{
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<CSettingsItem*>(this));
}

Qt::CheckState CSettingsItem::isEnabled() const
{
    if (!m_hasChildren)
        return m_info.enabled ? Qt::Checked : Qt::Unchecked;
    int on = 0;
    for (const CSettingsItem* child : m_children)
        if (child->m_info.enabled)
            ++on;
    if (on == 0)
        return Qt::Unchecked;
    // With two of three children marked the result is partial.
    return on == m_children.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void CSettingsItem::setEnabled(Qt::CheckState state)
{
    if (!m_hasChildren) {
        // A leaf has two states only, so a partial request marks it.
        m_info.enabled = state != Qt::Unchecked;
        return;
    }
    bool anyDefault = false;
    for (const CSettingsItem* child : m_children)
        anyDefault = anyDefault || child->m_info.defaultEnabled;
    // A partial state returns to the default selection when there is one.
    for (CSettingsItem* child : m_children)
        child->m_info.enabled = state == Qt::PartiallyChecked && anyDefault ? child->m_info.defaultEnabled
                                                                            : state != Qt::Unchecked;
}
