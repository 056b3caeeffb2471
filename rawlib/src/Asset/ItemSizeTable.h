#pragma once
// The picture size of every catalogue entry that a virtual container has announced, read by the
// thumbnail view to lay out its items. Written on worker threads, read on the GUI thread.

#include "Catalogue/DbID.h"

#include <QMap>
#include <QMutex>

class ItemSizeTable
{
public:
    struct ItemSize
    {
        quint32 width = 0;
        quint32 height = 0;
        // False when the picture shows turned by a quarter: width and height change places.
        bool upright = true;
    };

    static ItemSizeTable* instance();

    // False when the entry has no record.
    static bool getItemSize(HID entry, unsigned& width, unsigned& height, bool& upright);
    bool contains(HID entry);
    void set(HID entry, const ItemSize& size);

private:
    QMutex m_lock;
    QMap<HID, ItemSize> m_sizes;
};
