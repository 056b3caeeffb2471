#pragma once
// Allocators that keep their assets in one list ordered by use: only the first `purgeLimit`
// counted from the most recently used keep their data (the rest form the purge zone), and a
// caching allocator also keeps the first `cacheCount` alive with a reference of its own.
// Purges and cache releases are queued under the list lock and run after it is released,
// since releasing a reference may delete the asset, which calls back into the allocator.

#include "Asset/Allocator.h"

#include <QList>
#include <QMutex>
#include <QObject>

class QTimer;

class AnonAllocator : public QObject, public Allocator
{
    Q_OBJECT
public:
    AnonAllocator(Allocator** slot, unsigned int purgeLimit, bool lightweight, QString name);
    ~AnonAllocator() override;

    QString caption() override { return m_name; }
    QString status() override;
    void sizeFactorChanged() override {}
    void registerAsset(Asset* a) override;
    void unregisterAsset(Asset* a) override;
    bool easyDelete() override { return true; }
    bool preDelete(Asset*) override { return true; }
    void doDelete(Asset*) override {}
    void touchAsset(Asset* a) override;
    void untouchAsset(Asset* a) override;
    void purgedChanged(Asset* a, bool purged) override;
    bool lightweightAssets() override { return m_lightweight; }

    // Book-keeping views for diagnostics and tests.
    int count();
    int purgeLimit();
    QList<Asset*> listFromHead();
    Asset* purgeMark();
    int purgeQueueSize();

public Q_SLOTS:
    void audit();

protected:
    // List operations; all but purgeAsset and doDelayedPurge need listLock held.
    void pushLinkHead(Asset* a);
    void pushLinkTail(Asset* a);
    void removeLink(Asset* a);
    void newItemPurgeTail();
    void testPurgeTail();
    void testPurgeDown(Asset* a);
    void purgeUp();
    void purgeAsset(Asset* a);
    void doDelayedPurge();
    // Whether the asset stands in the list (named kinds enter only through their lookup).
    bool inList(Asset* a) const;

    QMutex m_listLock;
    int m_purgeLimit;
    bool m_lightweight;
    QString m_name;
    int m_count = 0;
    Asset* m_head = nullptr;
    Asset* m_tail = nullptr;
    Asset* m_purgeMark = nullptr;
    QList<Asset*> m_purgeQueue;
    // The next audit, a child so that it goes with the allocator (a free single-shot timer is
    // lost when no event loop ever fires it).
    QTimer* m_auditTimer = nullptr;
    QMutex m_purgeQueueLock;
    std::atomic<bool> m_purgeIdle{true};
};

// Pipeline tiles: the purge limit can be lowered for a while when large buffers are pinned.
class StackTileAllocator : public AnonAllocator
{
    Q_OBJECT
public:
    // `poolBlocks` is the image pool's block count: the limit never exceeds twice that.
    StackTileAllocator(Allocator** slot, unsigned int purgeLimit, bool lightweight, QString name,
                       unsigned int poolBlocks);
    void pin(int tiles);
    void unpin(int tiles);
    int reserved();
    int pinned();

private:
    int m_reserved = 0;
    int m_pinned = 0;
};

class CachingAllocator : public AnonAllocator
{
    Q_OBJECT
public:
    CachingAllocator(Allocator** slot, unsigned int purgeLimit, unsigned int cacheSize,
                     unsigned int cacheMinimum, bool lightweight, QString name);

    QString caption() override { return m_name; }
    QString status() override;
    void sizeFactorChanged() override {}
    void registerAsset(Asset* a) override;
    void unregisterAsset(Asset* a) override;
    void touchAsset(Asset* a) override;

    void derefAll();
    int cacheCount() const { return m_cacheCount; }
    Asset* cacheMark();
    int derefQueueSize();

protected:
    void referenceAsset(Asset* a);
    void dereferenceAsset(Asset* a);
    void cacheUp();
    void testCacheDown(Asset* a);
    void newItemCacheTail();
    void doDelayedDeref();

    std::atomic<bool> m_derefIdle{true};
    int m_cacheCount;
    Asset* m_cacheMark = nullptr;
    QList<Asset*> m_derefQueue;
    QMutex m_derefQueueLock;
};
