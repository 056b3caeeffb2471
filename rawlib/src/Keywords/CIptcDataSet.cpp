/*
 * Holds the members of one set in order and owns them. Members are matched by their stored
 * internal path, not by path(), which depends on a parent that new members do not have yet. Paths
 * go in and out as a string list, while addIptcData() takes over ready-made objects.
 */
#include "Keywords/CIptcDataSet.h"

#include "Keywords/CIptcData.h"

CIptcDataSet::CIptcDataSet(QString name) : m_name(name) {}

CIptcDataSet::CIptcDataSet(const CIptcDataSet* other)
{
    if (!other)
        return;
    m_name = other->m_name;
    m_isExpanded = other->m_isExpanded;
    for (CIptcData* member : other->m_members) {
        auto* copy = new CIptcData(member);
        // The copied member still names the source's set as its owner, so this is overwritten.
        copy->setOwningSet(this);
        m_members.append(copy);
    }
}

CIptcDataSet::~CIptcDataSet()
{
    qDeleteAll(m_members);
}

CIptcDataSet* CIptcDataSet::createIptcDataSet()
{
    return new CIptcDataSet(QString());
}

QStringList CIptcDataSet::iptcDataList() const
{
    QStringList paths;
    for (CIptcData* member : m_members)
        paths.append(member->internalPath());
    return paths;
}

void CIptcDataSet::setIptcDataList(QStringList paths)
{
    qDeleteAll(m_members);
    m_members.clear();
    for (const QString& path : paths) {
        // The name is the last part of the path, "Headline" for ";Headline". Splitting with empty
        // parts kept gives at least one part, so last() is valid even for an empty path.
        auto* member = new CIptcData(path.split(QLatin1Char(';'), Qt::KeepEmptyParts).last(), nullptr);
        member->setInternalPath(path);
        member->setOwningSet(this);
        m_members.append(member);
    }
}

void CIptcDataSet::addIptcData(QList<QObject*> objects, int row)
{
    QList<CIptcData*> items;
    for (QObject* object : objects)
        if (auto* item = qobject_cast<CIptcData*>(object)) {
            item->setOwningSet(this);
            items.append(item);
        }
    if (row >= 0 && row < m_members.size()) {
        // Going backwards at a fixed row keeps the given order.
        for (int i = items.size() - 1; i >= 0; --i)
            m_members.insert(row, items.at(i));
    } else {
        m_members.append(items);
    }
}

CIptcData* CIptcDataSet::findIptcData(QString path) const
{
    for (CIptcData* member : m_members)
        if (member->internalPath() == path)
            return member;
    return nullptr;
}

bool CIptcDataSet::removeIptcData(CIptcData* member)
{
    // Only a member found in this set is deleted; a foreign pointer is left alone and gives false.
    if (!member || m_members.removeAll(member) == 0)
        return false;
    delete member;
    return true;
}

void CIptcDataSet::removeIptcData(QList<CIptcData*>& members)
{
    // The list keeps its pointers, which are dangling for every member removed here.
    for (CIptcData* member : members)
        removeIptcData(member);
}
