/*
 * Loads one noise profile into an engine asset and filters pixel buffers with it. The allocator
 * parses a name, builds the engine and remembers it by name; run then waits for the automatic
 * profile and copies it, and removeNoise passes the copy to the library. Only engines with an
 * automatic profile become valid through run. The engine lock guards the copied profile between
 * run and removeNoise, while the allocator's own lock guards the name map.
 */
#include "Asset/NoiseEngineAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstring>

Allocator* NoiseEngineAsset::s_allocator = nullptr;

static AllocatorRegistration s_noiseEngineRegistration(&NoiseEngineAllocatorRegistration::createAllocator);

namespace {
Allocator* engineAllocator()
{
    // The slot may still be empty when the first engine is built, so the memory manager is asked
    // for and the slot read again. If it is still empty, the engine falls back to the general
    // asset allocator.
    if (!NoiseEngineAsset::s_allocator)
        MemoryManager::instance();
    return NoiseEngineAsset::s_allocator ? NoiseEngineAsset::s_allocator : Asset::s_allocator;
}
} // namespace

NoiseEngineAsset::NoiseEngineAsset(QString name, QString profileName, int mip)
    : IoAsset(BaseAssetPtr(), engineAllocator()), m_profileName(std::move(profileName)), m_mip(mip),
      m_name(std::move(name))
{
}

NoiseEngineAsset::NoiseEngineAsset(QString name, const AssetPtr<AutoNoiseProfileAsset>& profile)
    : IoAsset(BaseAssetPtr(), engineAllocator()), m_profileAsset(profile),
      m_mip(profile.isNull() ? 0 : profile->mip()), m_name(std::move(name))
{
}

NoiseEngineAsset::~NoiseEngineAsset() = default;

// Ends with 1 for an engine without an automatic profile. A missing master or master file ends it
// with 0, yet the engine stays invalid. Otherwise it blocks until the profile is valid and is then
// run again to copy it.
TMReturnStatus NoiseEngineAsset::run()
{
    if (!m_name.startsWith(QLatin1String("auto")) || m_profileAsset.isNull())
        return finishRun(1);
    AssetPtr<ImageMasterAsset> master = m_profileAsset->imageMaster();
    if (master.isNull() || !master->fileExists()) {
        touch();
        return finishRun(0);
    }
    // A profile that failed ends the run with its error: asking it again would only restart it.
    const int woken = wakeError();
    if (woken != 0 && woken != 4242)
        return finishRun(woken);
    AutoUser user;
    user.record(m_profileAsset.get());
    // The wait list comes back locked, and it is fetched before valid() is asked so that the
    // profile cannot finish unnoticed in between. The blocked return hands the list on still
    // locked; the other path unlocks it here.
    TMWaitList* list = m_profileAsset->waitRedispatch();
    if (!m_profileAsset->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
    {
        QMutexLocker lock(&m_engineLock);
        m_profileAsset->getLmvProfile(m_profile);
        // A profile equal to the invalid one still makes the engine valid, but not usable, and
        // removeNoise then refuses to work.
        m_usable = memcmp(m_profile.bytes, AutoNoiseProfileAsset::m_InvalidLMVProfile.bytes, sizeof(LMVNProfile)) != 0;
    }
    m_valid = true;
    touch();
    return finishRun(0);
}

// Returns 4 with the pixels untouched when there is no usable profile, work record or library
// entry; otherwise the library's own result. The lock is held through the filter call, so one
// engine filters one buffer at a time.
int NoiseEngineAsset::removeNoise(void* work, LMVNParams* params, unsigned char* pixels)
{
    QMutexLocker lock(&m_engineLock);
    if (!m_usable)
        return 4;
    const auto* w = static_cast<const LmvNoiseWork*>(work);
    NoiseLibraryEntries::FilterImage filter = NoiseLibraryEntries::filterImage();
    if (!w || !filter)
        return 4;
    // The rectangle is inclusive: left 0 and right 1023 give a width of 1024. With a height of 768
    // the size argument is 1024 * 768 * 3 / 1000000 = 2.359296, and the stride is 6144 bytes, 6
    // for each pixel.
    const int width = w->right - w->left + 1, height = w->bottom - w->top + 1;
    return filter(params, 0, pixels, (unsigned long)w->flags, width, height, double(width) * height * 3 / 1000000.0,
                  6 * width, nullptr, nullptr, &m_profile);
}

// ------------------------------------------------------------------------------- allocator

NoiseEngineAllocator::NoiseEngineAllocator(Allocator** slot)
    : CachingAllocator(slot, 50, 50, 50, false, QStringLiteral("NoiseEngine"))
{
}

NoiseEngineAllocator::~NoiseEngineAllocator() = default;

NoiseEngineAllocator* NoiseEngineAllocator::instance()
{
    MemoryManager::instance();
    return dynamic_cast<NoiseEngineAllocator*>(NoiseEngineAsset::s_allocator);
}

BaseAssetPtr NoiseEngineAllocator::findAsset(const QString& name)
{
    // Stays locked through create, which takes the same recursive lock again, so one name is not
    // built by two threads at once.
    QMutexLocker lock(&m_lock);
    auto it = m_byName.constFind(name);
    if (it != m_byName.constEnd())
        return BaseAssetPtr(it.value());
    return BaseAssetPtr(create(name));
}

NoiseEngineAsset* NoiseEngineAllocator::create(const QString& name)
{
    QMutexLocker lock(&m_lock);
    ++m_creates;
    // For "auto:1:25:3:0:2" the master is DbID(1, 25), and 0 and 2 select its noise profile; the
    // third number is not read here. An empty number counts as 0.
    static const QRegularExpression automatic(QStringLiteral("^auto:(\\d*):(\\d*):(\\d*):(\\d*):(\\d*)$"));
    // The first group is greedy, so only the last colon splits: "a:b:3" is profile "a:b" with
    // number 3. A name starting with "auto" that fails the pattern above can land here too, and
    // its run ends with 1.
    static const QRegularExpression named(QStringLiteral("^(.*):(\\d*)$"));
    NoiseEngineAsset* engine = nullptr;
    const QRegularExpressionMatch a = automatic.match(name);
    if (a.hasMatch()) {
        const DbID id(a.captured(1).toULongLong(), a.captured(2).toULongLong());
        AssetManager* assets = AssetManager::instance();
        AssetPtr<ImageMasterAsset> master(assets ? assets->getAsset(id, "", false) : AssetRef());
        // A master the catalogue cannot supply gives no engine.
        if (master.isNull())
            return nullptr;
        AssetPtr<AutoNoiseProfileAsset> profile(
            AssetRef(master->autoNoiseProfileAsset(a.captured(4).toInt(), a.captured(5).toInt())));
        engine = new NoiseEngineAsset(name, profile);
    } else {
        const QRegularExpressionMatch n = named.match(name);
        if (!n.hasMatch())
            return nullptr;
        const QString profileName = n.captured(1);
        const int number = n.captured(2).toInt();
        // Both values go into a single arg call, so a "%2" inside the profile name is not
        // replaced.
        engine = new NoiseEngineAsset(QStringLiteral("%1:%2")
            .arg(profileName, QString::number(number)), profileName, number);
    }
    m_byName.insert(engine->name(), engine);
    return engine;
}

void NoiseEngineAllocator::registerAsset(Asset* a) { CachingAllocator::registerAsset(a); }

void NoiseEngineAllocator::unregisterAsset(Asset* a)
{
    // Locks the list itself, because doDelete here deletes without holding the list lock.
    QMutexLocker lock(&m_listLock);
    if (!inList(a))
        return;
    removeLink(a);
    testPurgeDown(a);
    testCacheDown(a);
}

bool NoiseEngineAllocator::preDelete(Asset* a)
{
    QMutexLocker lock(&m_lock);
    if (a->refs() != 0)
        return false;
    // Searches by pointer, so only the entry of this very engine is removed, whatever its key.
    for (auto it = m_byName.begin(); it != m_byName.end(); ++it)
        if (it.value() == a) {
            m_byName.erase(it);
            break;
        }
    return true;
}

void NoiseEngineAllocator::doDelete(Asset* a)
{
    delete a;
    if (!m_derefIdle.load())
        doDelayedDeref();
}

int NoiseEngineAllocator::namedCount()
{
    QMutexLocker lock(&m_lock);
    return m_byName.size();
}

Allocator* NoiseEngineAllocatorRegistration::createAllocator() { return new NoiseEngineAllocator(&NoiseEngineAsset::s_allocator); }

// The version's lookup of an engine by name.
BaseAssetPtr findNoiseEngineAsset(const QString& key)
{
    NoiseEngineAllocator* allocator = NoiseEngineAllocator::instance();
    return allocator ? allocator->findAsset(key) : BaseAssetPtr();
}

#include "CameraReader/CameraReader.h"

// The camera's preset noise profile name, empty when it has none.
QString presetNoiseProfile(CameraReader* reader)
{
    QString name;
    if (!reader || !reader->getPresetNoiseProfile(name))
        return QString();
    return name;
}
