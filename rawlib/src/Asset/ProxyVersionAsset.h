#pragma once
// The version behind a file opened through the exported functions: a copy of a catalogue
// version whose settings live only in memory. Setters change them in place and push them, which
// drops the render snapshot and has the proxy's tile stacks render again; nothing is written.

#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"

#include <QMutex>

class ProxyVersionAsset : public VersionAsset
{
public:
    using VersionAsset::VersionAsset;
    ~ProxyVersionAsset() override;

    // A settings asset of the proxy's own, made on first use and kept as a child.
    AssetPtr<SettingsAsset> settingsAsset() override;
    // Stores nothing.
    virtual int write();

    // Waits for the settings, drops the render snapshot and tells every stack handed out so
    // far that the settings changed from the first step on.
    virtual void pushSettings();
    // Drops the settings asset (the next one is read from the catalogue again), then pushes.
    void clearSettingsAsset();

    // The stacks are the base's; the proxy notes which ones were asked for, so that a push
    // reaches them without making the others.
    AssetPtr<TileStack> tileStack(int mip, bool crop) override;
    using VersionAsset::tileStack;

    // The snapshot comes from the proxy's own settings and is renewed only by a push.
    ProcessingSettings* processingSettingsAcquire() override;
    void processingSettingsRelease(ProcessingSettings* settings) override;

    // The proxy's settings are the only copy of the host's changes: they stay while anyone
    // outside holds the proxy and go with the rest of its children.
    void singleRefChild(Asset* child) override;
    void effectiveZeroRefs() override;

private:
    ChildAssetPtr<Asset> m_proxySettings{this};
    QMutex m_proxySnapshotLock;
    ProcessingSettings* m_proxySnapshot = nullptr;
    // Bit (crop ? 0 : 5) + mip for every stack handed out; read and written under dataLock().
    unsigned m_stacksAsked = 0;
};
