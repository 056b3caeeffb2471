#pragma once
// The process-wide registry of allocators by caption, built on first use from the factories
// registered while the library loads, and the memory budget they size their limits from.

#include "Asset/Allocator.h"

#include <QList>
#include <QMap>
#include <QString>

class MemoryManager
{
public:
    typedef Allocator* (*Factory)();

    static MemoryManager* instance();
    static void registerAllocator(Factory factory);
    static QList<Factory>& registrations();

    Allocator* getAllocatorByName(const QString& name) const;
    void setCachePreference(double preference);
    void derefAll();
    static double detectMemorySize();
    QList<Allocator*> allocators() const { return m_allocators.values(); }

    // Requested limit scaled by the given factors: truncated, saturating at 2147483647.
    static int scaledLimit(double requested, double factor1, double factor2);

    static double s_size;
    static double s_sizePreference;
    static double s_cachePreference;

private:
    MemoryManager();
    QMap<QString, Allocator*> m_allocators;
};

// Registers a factory while the library loads: `static AllocatorRegistration r(&create);`
struct AllocatorRegistration
{
    explicit AllocatorRegistration(MemoryManager::Factory f) { MemoryManager::registerAllocator(f); }
};

struct AssetAllocatorRegistration
{
    static Allocator* createAllocator();
    static Allocator* createHeavyAllocator();
};
