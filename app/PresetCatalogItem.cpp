/*
 * Keeps the ordered child lists and parent links of the preset tree. A node destroys its children
 * with itself, so a child must leave the list before it is deleted on its own.
 */
#include "PresetCatalogItem.h"

#include <algorithm>

PresetCatalogItem::~PresetCatalogItem()
{
    qDeleteAll(m_children);
}

PresetCatalogItem* PresetCatalogItem::child(int row) const
{
    return row >= 0 && row < m_children.size() ? m_children[row] : nullptr;
}

int PresetCatalogItem::row() const
{
    // Gives -1 for a node removed by takeChild(), because its parent link still points at a list
    // it is no longer in.
    return m_parent ? m_parent->m_children.indexOf(const_cast<PresetCatalogItem*>(this)) : 0;
}

void PresetCatalogItem::appendChild(PresetCatalogItem* item)
{
    insertChild(m_children.size(), item);
}

void PresetCatalogItem::insertChild(int row, PresetCatalogItem* item)
{
    if (!item)
        return;
    // With three children, row 9 is clamped to 3 and appends, and row -2 becomes 0.
    m_children.insert(std::clamp(row, 0, int(m_children.size())), item);
    item->m_parent = this;
}

void PresetCatalogItem::takeChild(PresetCatalogItem* item)
{
    m_children.removeOne(item);
}

void PresetCatalogItem::deleteChild(PresetCatalogItem* item)
{
    if (item && m_children.removeOne(item))
        item->m_parent = nullptr;
}

template <typename Match>
PresetCatalogItem* PresetCatalogItem::find(const Match& match, bool recursive) const
{
    for (PresetCatalogItem* c : m_children) {
        if (match(c))
            return c;
        // Passing false ends the search at the grandchildren; a child's own children are tried
        // before its next sibling.
        if (recursive)
            if (PresetCatalogItem* hit = c->find(match, false))
                return hit;
    }
    return nullptr;
}

PresetCatalogItem* PresetCatalogItem::findChild(void* data, bool recursive) const
{
    return find([data](const PresetCatalogItem* c) { return c->userData() == data; }, recursive);
}

PresetCatalogItem* PresetCatalogItem::findChild(const QVariant& value, bool recursive) const
{
    return find([&value](const PresetCatalogItem* c) { return c->displayData() == value; }, recursive);
}
