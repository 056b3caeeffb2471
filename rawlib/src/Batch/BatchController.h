#pragma once
// The older slot batch controller: a fixed number of slots (the batch flight), each running one
// batch asset at a time, filled round-robin from the registered queues. It starts work only when
// asked (startOne) and from the completion of assets it started itself.

#include "Asset/AssetRequestor.h"

#include <QElapsedTimer>
#include <QVector>

class BatchAsset;
class BatchItem;
class BatchQueue;

class BatchController : public AssetRequestor
{
public:
    BatchController();
    ~BatchController() override;

    void setupFlight();
    void startOne();
    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void cancel(BatchItem* item);
    int timePerItem();
    bool canExit();

    int slotCount() const { return m_slots; }
    int completedCount() const { return m_completed; }
    struct Slot {
        AssetPtr<BatchAsset> asset;
        BatchItem* item = nullptr;
        BatchQueue* queue = nullptr;
        int rank = -1;
        int busy = 0;
    };
    const Slot& slot(int i) const { return m_slot.at(i); }

private:
    QVector<Slot> m_slot;
    int m_slots = 0;
    QElapsedTimer m_timer;
    bool m_timerRunning = false;
    int m_completed = 0;
    int m_position = 0; // index into the global queue list, kept between calls
};
