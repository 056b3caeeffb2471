/*
 * Builds, searches and takes apart the keyword tree. A node files its children twice, in an
 * ordered list that gives the rows and in a multimap by name that serves lookups, so adding or
 * taking out a child has to change both, and a rename re-files it in the map. Paths run both ways:
 * path() climbs to the root to write one, find() descends through the name index to resolve one.
 * Taking a child out hands it to the caller, while removing it deletes it with its subtree.
 */
#include "Keywords/CKeyword.h"

#include "Keywords/CKeywordAction.h"

#include <QVarLengthArray>

CKeyword::CKeyword(QString name, CKeyword* parent, bool isPrivate)
    : m_name(name), m_isPrivate(isPrivate), m_parent(parent)
{
}

CKeyword::CKeyword(CKeyword* other)
{
    copy(other);
}

CKeyword::~CKeyword()
{
    qDeleteAll(m_children);
    delete m_action;
}

CKeyword* CKeyword::createKeyword()
{
    return new CKeyword(QString(), nullptr, false);
}

void CKeyword::copy(CKeyword* other)
{
    if (!other)
        return;
    m_name = other->m_name;
    m_isPrivate = other->m_isPrivate;
    m_isExpanded = other->m_isExpanded;
    m_hotkey = other->m_hotkey;
    m_internalPath = other->m_internalPath;
    // The set pointer is copied as it is; CKeywordSet::addKeyword overwrites it when the copy
    // becomes an entry.
    m_owningSet = other->m_owningSet;
    m_nameIndex.clear();
    for (CKeyword* child : other->m_children) {
        auto* copied = new CKeyword(child);
        // The copy constructor leaves the parent null; without this line path() would treat the
        // child as a root and return an empty string.
        copied->m_parent = this;
        m_children.append(copied);
        m_nameIndex.insert(copied->m_name, copied);
    }
}

ITreeObject* CKeyword::child(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

void CKeyword::addChild(ITreeObject* child, int index)
{
    // The cast is unchecked, so a node passed in has to be a CKeyword.
    CKeyword* keyword = static_cast<CKeyword*>(child);
    if (!keyword)
        return;
    // An index outside the list appends, be it -1 or the size itself.
    if (index < 0 || index >= m_children.size())
        m_children.append(keyword);
    else
        m_children.insert(index, keyword);
    keyword->m_parent = this;
    m_nameIndex.insert(keyword->m_name, keyword);
}

int CKeyword::row() const
{
    if (!m_parent)
        return 0;
    // Gives -1 for a keyword whose recorded parent does not list it, as with a set entry.
    return m_parent->m_children.indexOf(const_cast<CKeyword*>(this));
}

void CKeyword::addChildren(QList<CKeyword*> list, int index)
{
    if (index >= 0 && index < m_children.size()) {
        // Inserting back to front at one index keeps the order: A, B put at 1 into X, Y gives X,
        // B, Y and then X, A, B, Y.
        for (int i = list.size() - 1; i >= 0; --i)
            addChild(list.at(i), index);
    } else {
        for (CKeyword* keyword : list)
            addChild(keyword, -1);
    }
}

void CKeyword::addChildren(QList<QObject*> list, int index)
{
    QList<CKeyword*> keywords;
    for (QObject* object : list)
        if (auto* keyword = qobject_cast<CKeyword*>(object))
            keywords.append(keyword);
    addChildren(keywords, index);
}

// Returns the child even if it was not in the list, so the result does not prove that it was one.
// Its parent pointer stays as it was until addChild or setParent changes it.
CKeyword* CKeyword::takeChild(CKeyword* child)
{
    if (!child)
        return nullptr;
    if (m_children.removeAll(child) > 0) {
        // Filed under its name, or under another one when updateChildName re-filed it.
        const QList<QString> keys = m_nameIndex.keys(child);
        for (const QString& key : keys)
            m_nameIndex.remove(key, child);
    }
    return child;
}

void CKeyword::removeChild(CKeyword* child)
{
    if (!child || !m_children.contains(child))
        return;
    delete takeChild(child);
}

void CKeyword::updateChildName(CKeyword* child, QString newName)
{
    if (!child || !m_children.contains(child))
        return;
    const QList<QString> keys = m_nameIndex.keys(child);
    for (const QString& key : keys)
        m_nameIndex.remove(key, child);
    m_nameIndex.insert(newName, child);
}

void CKeyword::setName(QString name)
{
    // A set entry can point to a parent that does not list it and must not get into that parent's
    // index.
    if (m_parent && m_parent->m_children.contains(this))
        m_parent->updateChildName(this, name);
    m_name = name;
}

QList<CKeyword*> CKeyword::findChild(QString name) const
{
    // QMultiMap returns the values of one key newest first, so among children of the same name
    // find() tries the last filed one first.
    return m_nameIndex.values(name);
}

CKeyword* CKeyword::find(QStringList& segments) const
{
    if (segments.isEmpty())
        return nullptr;
    const QString head = segments.takeFirst();
    const QList<CKeyword*> candidates = findChild(head);
    if (!candidates.isEmpty()) {
        if (segments.isEmpty())
            return candidates.first();
        for (CKeyword* candidate : candidates) {
            // Each candidate gets its own list, because find() takes the first segment off the one
            // it is given.
            QStringList rest = segments;
            if (CKeyword* found = candidate->find(rest))
                return found;
        }
    }
    if (segments.isEmpty())
        return nullptr;
    // A level whose own name holds ";" spans several segments.
    QStringList rest = segments;
    // With a level "A;B" above "C", the segments A, B, C find no "A"; the key grows to "A;B",
    // which matches, and C is left for the next level.
    QString key = head + QLatin1Char(';') + rest.takeFirst();
    for (;;) {
        const QList<CKeyword*> joined = findChild(key);
        if (joined.isEmpty()) {
            if (rest.isEmpty())
                return nullptr;
            key += QLatin1Char(';') + rest.takeFirst();
            continue;
        }
        if (rest.isEmpty())
            return joined.first();
        for (CKeyword* candidate : joined) {
            QStringList remaining = rest;
            if (CKeyword* found = candidate->find(remaining))
                return found;
        }
        return nullptr;
    }
}

bool CKeyword::isAncestorOf(const CKeyword* keyword) const
{
    // The walk starts at the parent, so a keyword does not count as its own ancestor.
    for (const CKeyword* k = keyword ? keyword->m_parent : nullptr; k; k = k->m_parent)
        if (k == this)
            return true;
    return false;
}

QString CKeyword::path() const
{
    // One walk up to the root and one join: asked of every keyword of a tree being read, a path
    // built level by level from the parent's would copy it once per level.
    QVarLengthArray<const CKeyword*, 16> levels;
    int length = 0;
    // The root ends the walk and adds nothing, so a keyword without a parent has an empty path.
    // For ";Animals;Dogs" the length comes to 5 + 8 = 13.
    for (const CKeyword* k = this; k->m_parent; k = k->m_parent) {
        levels.append(k);
        length += k->m_name.size() + 1;
    }
    QString path(QLatin1String(""));
    path.reserve(length);
    for (int i = levels.size() - 1; i >= 0; --i) {
        path += QLatin1Char(';');
        path += levels[i]->m_name;
    }
    return path;
}

void CKeyword::resetInternalPath(CKeyword* keyword)
{
    if (!keyword)
        return;
    // Neither addChild nor setName refreshes this record, so it keeps the old place after a move
    // or rename until it is set again.
    keyword->m_internalPath = keyword->path();
    for (CKeyword* child : keyword->m_children)
        resetInternalPath(child);
}

void CKeyword::addSet(CKeywordSet* set)
{
    if (set && !m_sets.contains(set))
        m_sets.append(set);
}

void CKeyword::removeSet(CKeywordSet* set)
{
    m_sets.removeAll(set);
}

void CKeyword::setAction(CKeywordAction* action)
{
    // Setting the same action again must not delete it.
    if (action == m_action)
        return;
    delete m_action;
    m_action = action;
}
