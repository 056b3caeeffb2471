/*
 * Keeps one process-wide map from entry to picture size; lookups and inserts take the same mutex,
 * so a reader gets all three values from one record.
 */
#include "Asset/ItemSizeTable.h"

ItemSizeTable* ItemSizeTable::instance()
{
    static ItemSizeTable s_table;
    return &s_table;
}

bool ItemSizeTable::getItemSize(HID entry, unsigned& width, unsigned& height, bool& upright)
{
    ItemSizeTable* table = instance();
    QMutexLocker lock(&table->m_lock);
    auto it = table->m_sizes.constFind(entry);
    // On a miss the caller's variables keep their old values.
    if (it == table->m_sizes.constEnd())
        return false;
    width = it->width;
    height = it->height;
    upright = it->upright;
    return true;
}

bool ItemSizeTable::contains(HID entry)
{
    QMutexLocker lock(&m_lock);
    return m_sizes.contains(entry);
}

void ItemSizeTable::set(HID entry, const ItemSize& size)
{
    QMutexLocker lock(&m_lock);
    m_sizes.insert(entry, size);
}
