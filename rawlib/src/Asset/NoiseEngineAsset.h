#pragma once
// One noise profile ready for removal, and the removal of noise from a pixel buffer through the
// noise library. Engines are named and cached by the "NoiseEngine" allocator: "auto:<db>:<id>:
// <n>:<mip>:<preset>" names the automatic profile of a master, "<profile>:<n>" a named one.

#include "Asset/AutoNoiseProfileAsset.h"
#include "Asset/IoAsset.h"
#include "Asset/NoiseLibrary.h"
#include "Asset/NamedAllocators.h"

#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

class NoiseEngineAsset : public IoAsset
{
public:
    NoiseEngineAsset(QString name, QString profileName, int mip);
    NoiseEngineAsset(QString name, const AssetPtr<AutoNoiseProfileAsset>& profile);
    ~NoiseEngineAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return m_valid; }

    // `work` is the noise filter's work record (flags and processing rectangle are read).
    int removeNoise(void* work, LMVNParams* params, unsigned char* pixels);

    const QString& name() const { return m_name; }
    const QString& profileName() const { return m_profileName; }
    int mip() const { return m_mip; }
    bool usable() const { return m_usable; }
    AssetPtr<AutoNoiseProfileAsset> profileAsset() const { return m_profileAsset; }

    static Allocator* s_allocator;

private:
    bool m_usable = false;
    bool m_valid = false;
    QString m_profileName;
    AssetPtr<AutoNoiseProfileAsset> m_profileAsset;
    int m_mip = 0;
    QString m_name;
    QMutex m_engineLock;
    LMVNProfile m_profile = {};
};

// The work record of the engine noise filter, as removeNoise reads it.
struct LmvNoiseWork {
    void* source;          // BImage*
    void* destination;     // BImage*
    int flags;             // pixel-format flags of the buffer
    void* rect;            // TileProcessingRect*
    int left, top, right, bottom;             // processing rectangle R, inclusive
    int tileLeft, tileTop, tileRight, tileBottom; // the tile's own rectangle T
    bool eightBit;         // the tile planes hold 8-bit samples
};

class NoiseEngineAllocator : public CachingAllocator
{
    Q_OBJECT
public:
    NoiseEngineAllocator(Allocator** slot);
    ~NoiseEngineAllocator() override;

    BaseAssetPtr findAsset(const QString& name);
    NoiseEngineAsset* create(const QString& name);
    void registerAsset(Asset* a) override;
    void unregisterAsset(Asset* a) override;
    bool preDelete(Asset* a) override;
    void doDelete(Asset* a) override;
    bool easyDelete() override { return false; }

    int namedCount();
    // Counts calls of create (for the cache's behaviour).
    int createCount() const { return m_creates; }

    static NoiseEngineAllocator* instance();

private:
    QRecursiveMutex m_lock;
    QMap<QString, NoiseEngineAsset*> m_byName;
    int m_creates = 0;
};

struct NoiseEngineAllocatorRegistration
{
    static Allocator* createAllocator();
};
