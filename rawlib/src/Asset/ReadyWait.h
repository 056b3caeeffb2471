#pragma once
// Asks an asset's requestors, one at a time from the highest base priority down, whether they
// are ready for a change; answers may arrive later through the event loop. GUI thread only.

#include "Asset/AssetHub.h"

#include <QMultiMap>
#include <QObject>

class ReadyWait : public QObject
{
    Q_OBJECT
public:
    enum ReadyStates { NotReady = 0, ReadyStop = 1, Ready = 2 };

    explicit ReadyWait(Asset* asset);
    ~ReadyWait() override;

    void go();
    void submitState(TMRequestor* requestor, ReadyStates state);
    bool isActive() const { return m_active; }

private:
    void ask();
    void finish();

    QMultiMap<int, AssetRequestor*> m_byPriority;
    QMultiMap<int, AssetRequestor*>::iterator m_current;
    Asset* m_asset;
    AssetCallbackList* m_walker = nullptr;
    bool m_active = false;
    bool m_limited = false;
    int m_limit = -1;
};
