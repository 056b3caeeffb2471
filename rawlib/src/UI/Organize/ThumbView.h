#pragma once
// The thumbnail grid. Only what the container selection controller and the thumbnail path, data
// and image loaders use is declared so far; the grid comes with the organize window.

#include "DbID.h"
#include "NContainerAsset.h"
#include "SelectionList.h"

#include <QGraphicsView>
#include <QMap>
#include <QMutex>

class ThumbFilter;
class ThumbItem;

class ThumbView : public QGraphicsView
{
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;

    // Shows the versions of that virtual container.
    void setContainer(AssetPtr<NContainerAsset> container);

    // The shown items by entry; guarded by m_itemLock against the grid's assets.
    QMap<HID, ThumbItem*> m_items;
    QMutex m_itemLock;
    // The view's own selection; every selection command is built against it.
    SelectionList m_selection;
    // The filter whose output list the grid shows (the slideshow reads it too); set by the
    // organize window.
    ThumbFilter* thumbFilter() const { return m_thumbFilter; }
    ThumbFilter* m_thumbFilter = nullptr;

signals:
    // The loaders filled items in: the scene is refreshed on the GUI thread.
    void doSceneUpdate();
};
