#pragma once
// One rendered region of a view image: a task that grabs the view tiles covering the region
// from a tile list, starts them, completes once they have all finished, and can afterwards have
// the pipeline prefetch a one-tile margin around the region.

#include "Asset/Asset.h"

#include <QList>
#include <QMutex>
#include <QRect>
#include <QElapsedTimer>
#include <QWaitCondition>

class ViewImage;
class ViewTile;
class ViewTileList;

class ViewFrame : public Asset
{
public:
    explicit ViewFrame(ViewImage* owner);
    ~ViewFrame() override;

    void release();
    void setTileList(ViewTileList* list);
    void setRoi(QRect roi);
    bool isCompatibleWith(QRect rect) const;
    void startTiles();
    void startBorderTiles();
    void startBorder();
    void cancel() {}
    // Waits until the main and border tiles have been grabbed.
    void waitTilesStarted();

    static double cost(QRect rect, ViewTileList* list);

    bool valid() override { return m_valid; }
    TMResource* resource() const override;
    TMReturnStatus run() override;
    void queued() override;
    void dequeued() override;

    ViewImage* owner;
    QRect roi;
    bool failed = false;
    bool blocking = false;
    ViewTileList* tileList = nullptr;
    QList<ViewTile*> tiles;
    QList<ViewTile*> borderTiles;
    void setValid(bool v) { m_valid = v; }

private:
    // r in list pixels (the unity scale undone), clipped; and the margin around it.
    QRect listRect(QRect rect) const;
    QMutex m_lock;
    QWaitCondition m_wake;
    int m_tilesPending = 0;
    int m_tilesStarted = 0;
    QList<TmTask*> m_dependencies;
    std::atomic<bool> m_valid{true};
    QElapsedTimer m_start;
};
