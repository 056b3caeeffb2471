/*
 * Keeps an owned tree of named nodes and resolves names and ';' paths in it. The child list gives
 * order and ownership, and a name index beside it serves the lookups, so a change to one must be
 * made to the other. Insertions go through addChild(), except in the copying constructor, which
 * fills both itself.
 */
#include "Keywords/CIptcData.h"

CIptcData::CIptcData(QString name, CIptcData* parent, bool) : m_name(name), m_parent(parent) {}

CIptcData::CIptcData(CIptcData* other)
{
    if (!other)
        return;
    m_name = other->m_name;
    m_isExpanded = other->m_isExpanded;
    m_internalPath = other->m_internalPath;
    m_owningSet = other->m_owningSet;
    for (CIptcData* child : other->m_children) {
        auto* copied = new CIptcData(child);
        // The recursive copy leaves its own parent null, so the link to this node is made here.
        copied->m_parent = this;
        m_children.append(copied);
        m_nameIndex.insert(copied->m_name, copied);
    }
}

CIptcData::~CIptcData()
{
    qDeleteAll(m_children);
}

CIptcData* CIptcData::createIptcData()
{
    return new CIptcData(QString(), nullptr);
}

ITreeObject* CIptcData::child(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

void CIptcData::addChild(ITreeObject* child, int index)
{
    auto* node = static_cast<CIptcData*>(child);
    if (!node)
        return;
    if (index < 0 || index >= m_children.size())
        m_children.append(node);
    else
        m_children.insert(index, node);
    node->m_parent = this;
    m_nameIndex.insert(node->m_name, node);
}

void CIptcData::addChildren(QList<CIptcData*> list, int row)
{
    if (row >= 0 && row < m_children.size()) {
        // Inserting backwards at one fixed row keeps the list's order: A, B put at row 1 of x, y
        // gives x, B, y and then x, A, B, y.
        for (int i = list.size() - 1; i >= 0; --i)
            addChild(list.at(i), row);
    } else {
        for (CIptcData* node : list)
            addChild(node, -1);
    }
}

void CIptcData::clearChildren()
{
    const QList<CIptcData*> children = m_children;
    m_children.clear();
    m_nameIndex.clear();
    qDeleteAll(children);
}

int CIptcData::row() const
{
    if (!m_parent)
        return 0;
    // A node whose parent does not list it, as with a set member, gets -1.
    return m_parent->m_children.indexOf(const_cast<CIptcData*>(this));
}

QList<CIptcData*> CIptcData::findChild(QString name) const
{
    return m_nameIndex.values(name);
}

CIptcData* CIptcData::find(QStringList& names) const
{
    if (names.isEmpty())
        return nullptr;
    const QList<CIptcData*> candidates = findChild(names.takeFirst());
    if (candidates.isEmpty())
        return nullptr;
    if (names.isEmpty())
        return candidates.first();
    // Equal names may occur on one level, so each candidate is tried with its own copy of the
    // remaining names, because find() consumes the list it is given.
    for (CIptcData* candidate : candidates) {
        QStringList rest = names;
        if (CIptcData* found = candidate->find(rest))
            return found;
    }
    return nullptr;
}

void CIptcData::setName(QString name)
{
    // A set member has a parent that does not list it; the check keeps such a member out of that
    // parent's index. The index entry is removed under the old name, so m_name changes last.
    if (m_parent && m_parent->m_children.contains(this)) {
        m_parent->m_nameIndex.remove(m_name, this);
        m_parent->m_nameIndex.insert(name, this);
    }
    m_name = name;
}

QString CIptcData::path() const
{
    // A node without a parent yields "" whatever its name; a child of the root yields ";Headline".
    if (!m_parent)
        return QString(QLatin1String(""));
    return m_parent->path() + QLatin1Char(';') + m_name;
}
