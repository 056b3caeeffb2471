#pragma once
// The "Version" allocator: at most one live version asset per catalogue id, made from its
// Version row on first demand, and the settings operations over the live versions of a list.

#include "Asset/NamedAllocators.h"
#include "Catalogue/VersionTable.h"

#include <QMultiMap>
#include <QPair>

class Settings;
class SettingsAsset;
class VersionAsset;

class VersionAllocator : public DbidNamedAllocator
{
    Q_OBJECT
public:
    VersionAllocator(Allocator** slot, const QString& name, unsigned purgeFactor, unsigned cacheFactor,
                     unsigned cacheMinimum);
    ~VersionAllocator() override;

    BaseAssetPtr findAsset(DbID id) override;
    Asset* create(DbID id) override;
    virtual Asset* create(const BString& name);
    BaseAssetPtr findDeadAsset(DbID id);
    int findAssets(QMultiMap<unsigned long long, QPair<DbID, AssetPtr<VersionAsset>>> map);
    AssetPtr<SettingsAsset> liveSettings(DbID id);
    // Stores the pending settings of the live versions among `ids` and, with `reload`, has them
    // read again. A version whose settings the catalogue refused keeps them live and dirty, for
    // the next write to try again; each such one is answered as "'<photograph>': <why>".
    [[nodiscard]] QStringList writeSettings(bool reload, QList<DbID> ids);
    // What a command tells the user when writeSettings refused some: the action, what was not
    // stored and why.
    static QString notStoredText(const QString& action, const QStringList& failures);
    void fakeSettingsChange(const QList<DbID>& ids, Settings* settings);
    void doGuiSettingsChanged();

    static VersionAllocator* instance();

private:
    // The live version of an id with a reference; empty when it is not live.
    AssetPtr<VersionAsset> live(const DbID& id);
    Asset* build(const VersionTableItem& row, const BaseAssetPtr& master);
};

struct VersionAllocatorRegistration
{
    static Allocator* createAllocator();
};
