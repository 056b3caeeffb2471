#pragma once
// Keeps at most three version preview writers running, fed from a queue of version ids.
#include "Asset/AssetRequestor.h"

#include <QMap>
#include <QMutex>

class VersionAsset;

class PreviewRequestor : public AssetRequestor
{
public:
    static PreviewRequestor* instance();

    void addVersion(DbID id);
    void addVersion(const AssetPtr<VersionAsset>& version);
    void assetComplete(const BaseAssetPtr& asset, int error) override;

    int pendingCount();
    int inFlightCount();

    static const int kMaxInFlight = 3;

private:
    PreviewRequestor() { setBasePriority(110000); }
    void sendOne();
    bool sendVersion(const AssetPtr<VersionAsset>& version);

    QMap<DbID, DbID> m_pending;
    QMap<DbID, DbID> m_inFlight;
    QMutex m_mutex;
};
