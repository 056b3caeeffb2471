#pragma once
// The two loaders of a thumbnail grid: one reads the few per-version values its items draw
// straight from the catalogue, the other starts the items' thumbnail images, at most four at a
// time. Both serve the items on screen first, work in passes until every item has what it
// needs, and are restarted by the view whenever it has placed its items again.

#include "Asset/Asset.h"
#include "Catalogue/DbID.h"

#include <QMap>
#include <QPair>
#include <QSet>

#include <atomic>

class ThumbItem;
class ThumbQImageAsset;
class ThumbView;

class ThumbDataAsset : public Asset
{
public:
    explicit ThumbDataAsset(ThumbView* view);

    bool valid() override { return done.load(); }
    TMReturnStatus run() override;
    void restart();

    ThumbView* view;
    // Raised by the view as it goes: a run started later (an image finishing restarts the
    // loader) must not reach it.
    std::atomic<bool> viewGone{false};
    std::atomic<bool> done{false};
    // Assigned by the view under its item lock: whether each item is on screen.
    QMap<HID, bool> onScreen;

private:
    // Items the catalogue answered nothing for in a pass whose statements all succeeded: they
    // are not asked again, so the loader ends.
    QSet<HID> m_unanswered;
    bool m_restarted = false;
};

class ThumbThumbAsset : public Asset
{
public:
    explicit ThumbThumbAsset(ThumbView* view);
    ~ThumbThumbAsset() override;

    bool valid() override { return done.load(); }
    TMReturnStatus run() override;
    void restart();
    // The image finished, was taken off the queue or is being destroyed (its wait-list lock is
    // held): its slot is free and the loader runs again.
    void thumbComplete(ThumbQImageAsset* image);

    static const int kMaxInFlight = 4;

    ThumbView* view;
    // As for the data loader.
    std::atomic<bool> viewGone{false};
    QMap<HID, bool> onScreen;
    std::atomic<bool> done{false};
    // Images started and not finished; guarded by the wait-list lock.
    QMap<HID, QPair<ThumbItem*, AssetPtr<ThumbQImageAsset>>> inFlight;

    int inFlightCount();

private:
    // Freed slots' images, released by the next run rather than under the image's own lock.
    QList<AssetPtr<ThumbQImageAsset>> m_finished;
    bool m_restarted = false;
};
