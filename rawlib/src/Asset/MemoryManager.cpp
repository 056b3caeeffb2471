#include "Asset/MemoryManager.h"
#include "lmv/BoundedSetting.h"

#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"

#include <QDebug>

#include <cstdlib>

double MemoryManager::s_size = 1.0;
double MemoryManager::s_sizePreference = 1.0;
double MemoryManager::s_cachePreference = 0.5;

QList<MemoryManager::Factory>& MemoryManager::registrations()
{
    static QList<Factory> s_list;
    return s_list;
}

void MemoryManager::registerAllocator(Factory factory) { registrations().append(factory); }

Allocator* AssetAllocatorRegistration::createAllocator()
{
    return new AnonAllocator(&Asset::s_allocator, 2147483647u, true, QStringLiteral("Asset"));
}

Allocator* AssetAllocatorRegistration::createHeavyAllocator()
{
    return new AnonAllocator(&Asset::s_heavyAllocator, 2147483647u, false, QStringLiteral("Heavy Asset"));
}

namespace {
// The asset framework's own allocators, registered when the library loads (in this order).
const AllocatorRegistration s_assetRegistration(&AssetAllocatorRegistration::createAllocator);
const AllocatorRegistration s_heavyRegistration(&AssetAllocatorRegistration::createHeavyAllocator);

const QString kSeparator = QString(52, QLatin1Char('='));
} // namespace

MemoryManager* MemoryManager::instance()
{
    static MemoryManager* s_manager = new MemoryManager;
    return s_manager;
}

MemoryManager::MemoryManager()
{
    if (const char* m = std::getenv("MEMORY"))
        qDebug("MEMORY=%s", m);
    if (const char* k = std::getenv("KSPMEMORY")) {
        qDebug("MEMORY=%s", k);
        // The image pool counts its budget in 31 bits, and past 25 times the size it wraps round.
        s_sizePreference = lmv::realFrom(QString::fromLocal8Bit(k), QStringLiteral("KSPMEMORY"), 1.0, 0.0, 25.0);
    }
    s_size = 0.5;
    qDebug().nospace() << "Memory: " << s_size;
    qDebug("%s", qPrintable(kSeparator));
    const QList<Factory> factories = registrations();
    for (Factory f : factories) {
        Allocator* a = f();
        // A later allocator of a name takes the name (a test's own budget). The one it replaces is
        // kept, as every allocator is, for the life of the process: its slot may have been read.
        if (Allocator* replaced = m_allocators.value(a->caption(), nullptr)) {
            static QList<Allocator*>* s_replaced = new QList<Allocator*>;
            s_replaced->append(replaced);
        }
        m_allocators.insert(a->caption(), a);
        qDebug("%s", qPrintable(kSeparator));
    }
    registrations().clear();
}

Allocator* MemoryManager::getAllocatorByName(const QString& name) const
{
    return m_allocators.value(name, nullptr);
}

void MemoryManager::setCachePreference(double preference)
{
    s_cachePreference = preference;
    for (Allocator* a : m_allocators)
        a->sizeFactorChanged();
}

void MemoryManager::derefAll()
{
    for (Allocator* a : m_allocators) {
        if (auto* c = dynamic_cast<CachingAllocator*>(a))
            c->derefAll();
        a->sizeFactorChanged();
    }
}

double MemoryManager::detectMemorySize()
{
    if (const char* m = std::getenv("MEMORY")) {
        qDebug("MEMORY=%s", m);
        // Only reported, in megabytes: no machine has more than 16 TiB, and a word reads as 0.
        return lmv::realFrom(QString::fromLocal8Bit(m), QStringLiteral("MEMORY"), 0.0, 0.0, 16777216.0);
    }
    return 2048.0;
}

int MemoryManager::scaledLimit(double requested, double factor1, double factor2)
{
    double v = requested * factor1 * factor2;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int>(v);
}
