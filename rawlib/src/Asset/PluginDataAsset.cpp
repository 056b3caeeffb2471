/*
 * Runs plug-ins' data objects as tasks and keeps one wrapper per name for a version. A lookup by
 * name makes the wrapper and adds it to the set, which passes its completion on as a signal. The
 * wrapper's run is a resumable sequence: take the version's settings, collect the prerequisites,
 * wait for them, then call the plug-in. m_step remembers how far it got, since run is entered from
 * the top after each wait. The set's two maps, by name and by data object, change together under
 * m_lock.
 */
#include "Asset/PluginDataAsset.h"

#include "Asset/AnonAllocator.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Plugins/kit/PluginData_0.h"
#include "Plugins/kit/PluginHub_0.h"
#include "Plugins/PluginImageSettingsImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginPipeSettingsImpl.h"
#include "Plugins/PluginTileImpl.h"
#include "Settings/ProcessingSettings.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"

#include <QMutexLocker>

Allocator* PluginDataAsset::s_allocator = nullptr;

Allocator* PluginDataAllocatorRegistration::createAllocator()
{
    return new CachingAllocator(&PluginDataAsset::s_allocator, 3, 6, 8, false, QStringLiteral("PluginData"));
}

static AllocatorRegistration s_pluginDataAllocatorRegistration(&PluginDataAllocatorRegistration::createAllocator);

namespace {
// The slot can still be empty on first use, so the memory manager is asked for first and the slot
// read again; if it stays empty, the general asset allocator serves.
Allocator* pluginDataAllocator()
{
    if (!PluginDataAsset::s_allocator)
        MemoryManager::instance();
    return PluginDataAsset::s_allocator ? PluginDataAsset::s_allocator : Asset::s_allocator;
}
} // namespace

// ---- the wrapper ----

PluginDataWrapperAsset::PluginDataWrapperAsset(const QString& name, PluginData_0* data,
                                               const AssetPtr<TileStack>& stack)
    : Asset(BaseAssetPtr(), Asset::s_allocator),
      m_name(name),
      m_filterName(data ? data->filterName() : QString()),
      m_data(data),
      m_resource(data && data->requiresDisk() ? ResourceManager::io() : ResourceManager::cpu()),
      m_stack(stack)
{
}

PluginDataWrapperAsset::~PluginDataWrapperAsset()
{
    clearPrereqs();
    releaseSettings();
    m_version.reset();
    m_stack.reset();
}

// Makes this wrapper a dependent of each prerequisite and asks for it through waitRedispatch. The
// lists are just unlocked here; the waiting itself happens in step 2 of run.
void PluginDataWrapperAsset::startPrereqs()
{
    for (const BaseAssetPtr& p : qAsConst(m_prerequisites)) {
        if (p.isNull())
            continue;
        p->addDependent(this, -1);
        TMWaitList* list = p->waitRedispatch();
        if (list)
            list->lock()->unlock();
    }
}

void PluginDataWrapperAsset::clearPrereqs()
{
    for (const BaseAssetPtr& p : qAsConst(m_prerequisites))
        if (!p.isNull())
            p->removeDependent(this);
    m_prerequisites.clear();
}

// The settings go back to the version they were acquired from, so this has to come before
// m_version is reset. A second call does nothing, as the pointer is cleared.
void PluginDataWrapperAsset::releaseSettings()
{
    if (m_settings && !m_version.isNull())
        m_version->processingSettingsRelease(m_settings);
    m_settings = nullptr;
}

// Lets go of all that a run gathered and puts m_step back to 0, so a later run starts over.
// m_stack is kept, because that run gets its version from it.
TMReturnStatus PluginDataWrapperAsset::finish(int error)
{
    clearPrereqs();
    releaseSettings();
    m_version.reset();
    m_error = error;
    m_step = 0;
    return finishRun(error);
}

TMReturnStatus PluginDataWrapperAsset::run()
{
    QMutexLocker lock(dataLock());
    // An error brought by the wake counts only once a run is under way; at step 0 it is ignored
    // and the work starts fresh.
    if (wakeError() != 0 && m_step != 0)
        return finish(wakeError());
    if (!m_data || m_stack.isNull())
        return finish(kDataFailed);

    if (m_step == 0) {
        releaseSettings();
        m_version = m_stack->version();
        if (m_version.isNull())
            return finish(kDataFailed);
        m_settings = m_version->processingSettingsAcquire();
        m_error = 0;
        m_step = 1;
    }
    const PluginImageSettings_0& options = *m_settings->proxy();
    const PipeSettings& pipe = m_stack->pipeSettings();

    if (m_step == 1) {
        clearPrereqs();
        AssetPtr<PluginDataAsset> owner(AssetRef(m_version->pluginData()));
        QList<BaseAssetPtr> stacks;
        bool missing = false;
        {
            ThreadSharedAutoUser shared;
            const QList<PluginDependency*> deps = m_data->prerequisites(options, *pipe.proxy());
            for (PluginDependency* d : deps) {
                if (auto* tile = dynamic_cast<PluginTileImpl*>(d)) {
                    m_prerequisites.append(BaseAssetPtr(tile->tile()));
                    BaseAssetPtr stack(tile->tile()->stackPointer());
                    if (!stack.isNull() && !stacks.contains(stack))
                        stacks.append(stack);
                } else if (auto* data = dynamic_cast<PluginData_0*>(d)) {
                    AssetPtr<PluginDataWrapperAsset> w = owner.isNull() ? AssetPtr<PluginDataWrapperAsset>()
                                                                        : owner->wrapper(data);
                    // Data that no wrapper of this version holds can never become ready.
                    if (w.isNull())
                        missing = true;
                    else
                        m_prerequisites.append(w);
                }
            }
        }
        // Stacks go last and once each: two tiles of one stack give tile, tile, stack.
        m_prerequisites.append(stacks);
        if (missing)
            return finish(kDataFailed);
        startPrereqs();
        m_step = 2;
    }

    AutoUser users;
    if (m_step == 2) {
        for (const BaseAssetPtr& p : qAsConst(m_prerequisites)) {
            users.record(p.asset());
            TMWaitList* list = p->waitRedispatch();
            // The list goes out with Blocked without being unlocked, while a ready prerequisite's
            // list is unlocked at once. m_step stays 2, so the next entry checks the prerequisites
            // again from the first.
            if (!p->valid())
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            list->lock()->unlock();
        }
        m_step = 3;
    }

    TileMapper mapper(m_prerequisites, 4);
    PluginPipeSettingsTileMapper view(&pipe, mapper, m_prerequisites);
    int result = 0;
    try {
        result = m_data->run(options, view);
    } catch (const TMReturnStatus& wait) {
        return wait; // the data waits for an asset of its own; this step runs again then
    }
    // A result of 2 asks for another round: from step 0 the settings are acquired anew and the
    // plug-in is asked for its prerequisites again. Of the other results, 1 is success and the
    // rest end in kDataFailed.
    if (result == 2) {
        clearPrereqs();
        m_step = 0;
        return TMReturnStatus(TMReturnStatus::Yield, nullptr);
    }
    m_valid = result == 1;
    return finish(m_valid ? 0 : kDataFailed);
}

// ---- the version's set ----

PluginDataAsset::PluginDataAsset(AssetPtr<VersionAsset> version) : Asset(version, pluginDataAllocator()) {}

PluginDataAsset::~PluginDataAsset()
{
    QMutexLocker lock(&m_lock);
    for (const auto& w : qAsConst(m_byName))
        removeAsset(w);
    m_byName.clear();
    m_byData.clear();
}

AssetPtr<VersionAsset> PluginDataAsset::version() const
{
    return AssetPtr<VersionAsset>(AssetRef(Asset::parent()));
}

// m_lock is held from the lookup to the insert, so two threads asking for the same new name get
// one wrapper.
AssetPtr<PluginDataWrapperAsset> PluginDataAsset::wrapper(const QString& name)
{
    QMutexLocker lock(&m_lock);
    auto cached = m_byName.constFind(name);
    if (cached != m_byName.constEnd())
        return cached.value();
    // The first colon splits the name: "a:b:c" asks plug-in "a" for "b:c".
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0 || !globals || !globals->pluginManager)
        return {};
    PluginLibrary* library = globals->pluginManager->lib(name.left(colon));
    if (!library || !library->plugin)
        return {};
    PluginData_0* data = dynamic_cast<PluginData_0*>(library->plugin->createDependency(name.mid(colon + 1)));
    if (!data)
        return {};
    AssetPtr<VersionAsset> ver = version();
    AssetPtr<TileStack> stack = ver.isNull() ? AssetPtr<TileStack>() : ver->tileStack(4);
    AssetPtr<PluginDataWrapperAsset> w(new PluginDataWrapperAsset(name, data, stack));
    m_byName.insert(name, w);
    m_byData.insert(data, w);
    addAsset(w, 0);
    return w;
}

AssetPtr<PluginDataWrapperAsset> PluginDataAsset::wrapper(PluginData_0* data)
{
    QMutexLocker lock(&m_lock);
    return m_byData.value(data);
}

// With step 3, wrappers whose filters sit at steps 3 and 5 go and one at step 2 stays. A wrapper
// whose filter the pipe does not have stays too.
void PluginDataAsset::invalidate(int step)
{
    QList<QString> dropped;
    {
        QMutexLocker lock(&m_lock);
        Pipe* pipe = Pipe::instance();
        for (auto it = m_byName.begin(); it != m_byName.end();) {
            PipeFilter* filter = pipe ? pipe->filter(it.value()->filterName()) : nullptr;
            if (filter && filter->step() >= step) {
                dropped.append(it.key());
                removeAsset(it.value());
                m_byData.remove(it.value()->data());
                it = m_byName.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Emitted after m_lock is released: the mutex is not recursive, and a directly connected slot
    // may call wrapper() again.
    if (!dropped.isEmpty())
        emit pluginDataDeleted(dropped);
}

void PluginDataAsset::assetComplete(const BaseAssetPtr& asset, int)
{
    if (auto* w = dynamic_cast<PluginDataWrapperAsset*>(asset.asset()))
        emit pluginDataCompleted(w->name());
}

// The set has nothing to compute itself; the wrappers do the work.
TMReturnStatus PluginDataAsset::run()
{
    return finishRun(0);
}

// ---- the version's makers ----

Asset* makePluginDataAsset(const AssetPtr<VersionAsset>& version)
{
    return new PluginDataAsset(version);
}

void invalidatePluginData(Asset* pluginData, int step)
{
    if (auto* data = dynamic_cast<PluginDataAsset*>(pluginData))
        data->invalidate(step);
}
