#pragma once
// Collects settings changes of versions and, two seconds after the last change, starts each
// changed version's settings writer; dirty versions then get their preview rewritten.
#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>

class VersionAsset;
class VSettingsWriterAsset;

class SettingsRequestor : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    // Made on the GUI thread by the library's start-up: its timer lives there.
    static SettingsRequestor* instance();

    void addVersion(const AssetPtr<VersionAsset>& version);
    void resetTimer();
    void assetComplete(const BaseAssetPtr& asset, int error) override;

    int queuedCount();
    int inFlightCount();
    int nextRelativePriority();
    const QTimer& timer() const { return m_timer; }
    // The clock that stamps the changes: the system's when none is set (a test sets its own).
    static std::atomic<QDateTime (*)()> s_clock;

public Q_SLOTS:
    void timeUp();

private:
    SettingsRequestor();

    QMap<DbID, AssetPtr<VersionAsset>> m_queued;
    QMap<DbID, QDateTime> m_stamps;
    QMap<DbID, AssetPtr<VSettingsWriterAsset>> m_inFlight;
    QMutex m_mutex;
    int m_nextRelative = -1;
    QTimer m_timer;
};

// Restarts the settings requestor's timer on the GUI thread.
class SendSettingsRequesterTimer : public AssetNotification
{
public:
    void run() override;
};
