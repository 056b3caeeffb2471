/*
 * Holds one catalogue version's row and hands out the child assets that depend on it: settings,
 * writers, thumbnails, previews, tile stacks, region images and exposure tables. A child is made
 * when first asked for and kept in a slot until nobody else refers to it. dataLock() guards the
 * row, the slots and the two counters m_depth and m_sweep. Methods that need the master or its
 * camera reader to be ready go through waitReady(), which in a task may throw a Blocked status, so
 * their callers must be able to start over.
 */
#include "Asset/VersionAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionIds.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/ReadyWait.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionChildFactories.h"

#include <QDebug>

Allocator* VersionAsset::s_allocator = nullptr;

// This version has no parent asset; it keeps its master through m_master instead. Without an
// allocator argument it takes the version allocator, or the general one while that is not set.
VersionAsset::VersionAsset(const AssetPtr<ImageMasterAsset>& master, Allocator* allocator)
    : IoAsset(BaseAssetPtr(), allocator ? allocator : (s_allocator ? s_allocator : Asset::s_allocator)),
      m_master(master)
{
    // The slots live from here to the destructor, so tileStack() can dereference them unchecked;
    // an empty one holds no child.
    for (auto& row : m_stacks)
        for (auto& slot : row)
            slot = new ChildAssetPtr<TileStack>(this);
    m_readyWait = new ReadyWait(this);
}

// Knows only the id. The master is looked up by imageMaster() once the row names one.
VersionAsset::VersionAsset(const BaseAssetPtr& parent, Allocator* allocator, const DbID& id)
    : IoAsset(parent, allocator ? allocator : (s_allocator ? s_allocator : Asset::s_allocator))
{
    for (auto& row : m_stacks)
        for (auto& slot : row)
            slot = new ChildAssetPtr<TileStack>(this);
    m_readyWait = new ReadyWait(this);
    setDbId(id);
    m_row.id = id;
}

VersionAsset::~VersionAsset()
{
    {
        QMutexLocker lock(&m_snapshotLock);
        // Whoever still refers to the snapshot would be left with freed memory, so the program
        // stops instead.
        if (m_snapshot && m_snapshot->refCount != 0)
            qFatal("The whole plan doesn't work");
        delete m_snapshot;
        m_snapshot = nullptr;
    }
    {
        QWriteLocker lock(&curveLock);
        // The tables are plain arrays owned by this asset, hence delete[] under the write lock
        // before the container forgets them.
        for (unsigned short* table : qAsConst(curveTables))
            delete[] table;
        curveTables.clear();
    }
    delete m_readyWait;
    m_master.reset();
    for (auto& row : m_stacks)
        for (auto& slot : row)
            delete slot;
    m_regionSources.clear();
    m_regionAlphas.clear();
    m_exposure.clear();
}

// ---------------------------------------------------------------- row and loading

VersionTableItem VersionAsset::row()
{
    QMutexLocker lock(dataLock());
    // A copy, so the caller's row stays consistent while another thread replaces this one.
    return m_row;
}

void VersionAsset::setRow(const VersionTableItem& item)
{
    QMutexLocker lock(dataLock());
    m_row = item;
    // The asset's own id follows the row's, so the two cannot disagree.
    setDbId(item.id);
}

void VersionAsset::setValid(bool loaded)
{
    QMutexLocker lock(dataLock());
    m_loaded = loaded;
}

bool VersionAsset::valid()
{
    QMutexLocker lock(dataLock());
    // Having been loaded is not enough: a row lacking a valid master or settings id keeps the
    // version invalid.
    return m_loaded && m_row.id.isValid() && m_row.masterID.isValid() && m_row.settingID.isValid();
}

AssetPtr<ImageMasterAsset> VersionAsset::imageMaster()
{
    QMutexLocker lock(dataLock());
    // Looked up on the first call that finds a valid master id, then kept. Until then the answer
    // is null.
    if (m_master.isNull() && m_row.masterID.isValid())
        m_master = AssetPtr<ImageMasterAsset>(AssetManager::instance()->getAsset(m_row.masterID, "", false));
    return m_master;
}

TMReturnStatus VersionAsset::run()
{
    if (imageMaster().isNull()) {
        qDebug("VersionAsset::run() - no image master");
        return finishRun(1);
    }
    // The row is read into a local item with the lock released, so other threads are not held up
    // by the database.
    VersionTableItem item;
    {
        QMutexLocker lock(dataLock());
        item.id = m_row.id;
    }
    if (!item.id.isValid()) {
        qDebug("VersionAsset::run() - invalid table item id");
        return finishRun(1);
    }
    if (!AssetManager::instance()->versionTable.getItem(item)) {
        qDebug("VersionAsset::run() - unable to get item");
        return finishRun(1);
    }
    {
        QMutexLocker lock(dataLock());
        // Row and flag change under one lock, so valid() cannot see the flag beside the old row.
        m_row = item;
        m_loaded = true;
    }
    touch();
    return finishRun(0);
}

// ---------------------------------------------------------------- children

template <class Make> BaseAssetPtr VersionAsset::childIn(ChildAssetPtr<Asset>& slot, Make make)
{
    AutoUser user;
    user.record(this);
    // The lock covers both the making of the child and the taking of the returned reference. Two
    // threads therefore get the same child, and a sweep cannot release it before the caller holds
    // it.
    QMutexLocker lock(dataLock());
    if (slot.isNull())
        slot.set(make());
    return BaseAssetPtr(slot.get());
}

AssetPtr<SettingsAsset> VersionAsset::settingsAsset()
{
    AutoUser user;
    user.record(this);
    QMutexLocker lock(dataLock());
    // Creates the settings if there are none; hasSettingsAsset() asks without that effect.
    if (m_settingsAsset.isNull())
        m_settingsAsset.set(new SettingsAsset(AssetPtr<VersionAsset>(this)));
    return AssetPtr<SettingsAsset>(static_cast<SettingsAsset*>(m_settingsAsset.get()));
}

bool VersionAsset::hasSettingsAsset()
{
    QMutexLocker lock(dataLock());
    return !m_settingsAsset.isNull();
}

AssetPtr<VersionWriterAsset> VersionAsset::versionWriterAsset()
{
    AutoUser user;
    user.record(this);
    QMutexLocker lock(dataLock());
    if (m_versionWriter.isNull())
        m_versionWriter.set(new VersionWriterAsset(BaseAssetPtr(this)));
    return AssetPtr<VersionWriterAsset>(m_versionWriter.get());
}

AssetPtr<VSettingsWriterAsset> VersionAsset::vSettingsWriterAsset()
{
    AutoUser user;
    user.record(this);
    QMutexLocker lock(dataLock());
    // One writer per version: later requests get the same one for as long as its slot is filled.
    if (m_settingsWriter.isNull())
        m_settingsWriter.set(new VSettingsWriterAsset(BaseAssetPtr(this)));
    return AssetPtr<VSettingsWriterAsset>(m_settingsWriter.get());
}

namespace {
int pipeStep(const char* name)
{
    ImagePipeline* pipe = Pipe::instance();
    const QString n = QString::fromLatin1(name);
    // -1 stands for a missing pipe as well as a missing filter.
    return pipe && pipe->hasFilter(n) ? pipe->filter(n)->step() : -1;
}
} // namespace

BaseAssetPtr VersionAsset::thumb()
{
    return childIn(m_thumb, [this] { return makeVersionThumbAsset(AssetPtr<VersionAsset>(this)); });
}

BaseAssetPtr VersionAsset::thumbJpeg()
{
    return childIn(m_thumbJpeg, [this] { return makeVersionThumbJpegAsset(AssetPtr<VersionAsset>(this)); });
}

BaseAssetPtr VersionAsset::preview()
{
    return childIn(m_preview, [this] { return makeVersionPreviewAsset(AssetPtr<VersionAsset>(this)); });
}

BaseAssetPtr VersionAsset::previewJpeg()
{
    return childIn(m_previewJpeg, [this] { return makeVersionPreviewJpegAsset(AssetPtr<VersionAsset>(this)); });
}

BaseAssetPtr VersionAsset::autoLevelHistogram()
{
    // The histogram is taken at the step before "AutoLevel": with that filter at step 12, step 11
    // is passed on.
    return childIn(m_histogram,
                   [this] { return makeHistogramAsset(AssetPtr<VersionAsset>(this), pipeStep("AutoLevel") - 1, 4); });
}

BaseAssetPtr VersionAsset::lumivant(bool applyCrop)
{
    // Without a "Lumivant" step (only a plug-in adds one) there are no statistics to gather.
    const int step = pipeStep("Lumivant");
    if (step < 0)
        return BaseAssetPtr();
    // Cropped statistics use slot 0 and uncropped ones slot 1, so neither replaces the other.
    // Capturing by reference is enough because childIn() calls the function before it returns.
    return childIn(m_lumivant[applyCrop ? 0 : 1],
                   [&] { return makeLumivantAsset(AssetPtr<VersionAsset>(this), step - 1, applyCrop); });
}

BaseAssetPtr VersionAsset::pluginData()
{
    return childIn(m_pluginData, [this] { return makePluginDataAsset(AssetPtr<VersionAsset>(this)); });
}

BaseAssetPtr VersionAsset::regionSourceImgAsset(CShapeRegion* region, const QRect& photograph)
{
    if (!region)
        return BaseAssetPtr();
    QMutexLocker lock(dataLock());
    // The key covers the region and the photograph's rectangle, so the same region on another
    // rectangle gets an image of its own.
    const BString key = shapeRegionCacheID(region, photograph);
    auto& entry = m_regionSources[key];
    if (!entry)
        entry = std::make_shared<ChildAssetPtr<Asset>>(this);
    // Releasing a child empties its slot but leaves the map entry, so a known key can need a new
    // asset too.
    if (entry->isNull())
        entry->set(makeRegionSourceImgAsset(region, AssetPtr<VersionAsset>(this), photograph));
    return BaseAssetPtr(entry->get());
}

BaseAssetPtr VersionAsset::regionAlphaImgAsset(CShapeRegion* region, const QRect& photograph)
{
    if (!region)
        return BaseAssetPtr();
    QMutexLocker lock(dataLock());
    const BString key = shapeRegionCacheID(region, photograph);
    auto& entry = m_regionAlphas[key];
    if (!entry)
        entry = std::make_shared<ChildAssetPtr<Asset>>(this);
    if (entry->isNull()) {
        // Takes dataLock() again while it is held here, so the lock has to be a recursive one.
        BaseAssetPtr source = regionSourceImgAsset(region, photograph);
        entry->set(makeRegionAlphaImgAsset(region, source, AssetPtr<VersionAsset>(this)));
    }
    return BaseAssetPtr(entry->get());
}

BaseAssetPtr VersionAsset::exposureLut(const SettingsLayer* layer, const CameraReader* reader, bool flag)
{
    if (!layer || !reader)
        return BaseAssetPtr();
    // The layer comes from a render's snapshot: its own position is the key. The live settings
    // are not consulted; they change under their own lock while tiles render.
    const int position = layer->layerPos;
    QMutexLocker lock(dataLock());
    auto& entry = m_exposure[position];
    if (!entry)
        entry = std::make_shared<ChildAssetPtr<Asset>>(this);
    // Reused only while it still matches the layer, reader and flag. Otherwise the slot gets a new
    // table, and the old one lasts as long as others refer to it.
    if (!entry->isNull() && exposureLutIsIdentical(entry->get(), layer, reader, flag))
        return BaseAssetPtr(entry->get());
    entry->set(makeExposureLutAsset(layer, reader, flag, AssetPtr<VersionAsset>(this)));
    return BaseAssetPtr(entry->get());
}

// Picks the key under which the engine is shared. An automatic engine belongs to one master and
// mip level: database 1, id 42, mip 2 gives "auto:1:42:2". A profile engine's key has no id, only
// the name and ":2", so photographs with the same profile share it.
BaseAssetPtr VersionAsset::noiseEngineAsset(const ProcessingSettings* snapshot, int mip)
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (!snapshot || master.isNull())
        return BaseAssetPtr();
    const DbID id = master->dbId();
    const QString automatic = QStringLiteral("auto:%1:%2:%3")
        .arg(QString::number(id.db), QString::number(id.id), QString::number(mip));
    SettingsLayer* main = snapshot->layerByID(0);
    OptionList* options = main ? main->options : nullptr;
    bool found = false;
    // The automatic option wins over a profile that is also set.
    if (options && options->getBool(OptionId::kBnnAuto, 0, found))
        return findNoiseEngineAsset(automatic);
    // simplified() strips white space, so a profile of blanks counts as empty and the camera's
    // preset is tried next.
    QString profile = options ? QString(options->getString(OptionId::kBnnProfile, 0, found)).simplified() : QString();
    if (profile.isEmpty()) {
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        // The preset depends on the camera reader, which must be valid first; in a task this may
        // throw out of the method.
        waitReady(reader.get());
        profile = presetNoiseProfile(reader->cameraReader());
        if (profile.isEmpty())
            return findNoiseEngineAsset(automatic);
    }
    return findNoiseEngineAsset(profile + QStringLiteral(":%1").arg(mip));
}

// Always automatic; the settings are not consulted. The third number takes the place the mip level
// has in the other key: first 3, second 4 and third 2 for id 42 of database 1 give
// "auto:1:42:2:3:4".
BaseAssetPtr VersionAsset::noiseEngineAsset(const ProcessingSettings*, int first, int second, int third)
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return BaseAssetPtr();
    const DbID id = master->dbId();
    return findNoiseEngineAsset(
        QStringLiteral("auto:%1:%2:%3:%4:%5")
            .arg(QString::number(id.db),
                 QString::number(id.id),
                 QString::number(third),
                 QString::number(first),
                 QString::number(second)));
}

// Waits for an asset: the GUI (or any non-task) thread blocks, a task yields.
void VersionAsset::waitReady(Asset* asset)
{
    if (!asset)
        return;
    AutoUser user;
    user.record(asset);
    if (TMMangler::instance()->isGui()) {
        asset->waitBlock(user);
        return;
    }
    // Returns with the list's lock held. The thrown status takes the list along still locked, so
    // the asset cannot become ready unnoticed before the task waits on it; a valid asset needs no
    // wait and the lock is released.
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid())
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
}

// ---------------------------------------------------------------- tile stacks

AssetPtr<TileStack> VersionAsset::tileStack(int mip, bool crop)
{
    AutoUser user;
    user.record(this);
    // The value at entry, to which the handlers below set m_depth back if an exception skips the
    // decrement.
    int depth;
    {
        QMutexLocker lock(dataLock());
        depth = m_depth;
    }
    try {
        AssetPtr<ImageMasterAsset> master = imageMaster();
        if (master.isNull())
            return AssetPtr<TileStack>();
        // Both waits come before dataLock() is taken: blocking with it held would stall other
        // threads that need this version, even for a call to valid().
        waitReady(master.get());
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        waitReady(reader.get());

        QMutexLocker lock(dataLock());
        // Counts stacks under construction. As the lock is held, a value above zero means that
        // this thread came back here from one of the factories below, and the program stops rather
        // than recurse.
        if (m_depth++ > 0)
            qFatal("Can not access tiles while the image is being constructed.");
        if (mip < 0 || mip >= kMips)
            qFatal("Invalid mip level");
        ChildAssetPtr<TileStack>& slot = *m_stacks[crop ? 0 : 1][mip];
        if (!slot.isNull()) {
            --m_depth;
            return AssetPtr<TileStack>(slot.get());
        }
        AssetPtr<TileStack> stack(new TileStack(AssetPtr<VersionAsset>(this), mip, crop));
        slot.set(stack.get());
        // Only the full-size level can have a renderer for the file format, chosen by the master's
        // camera name; other names get none. A factory may also answer null, and then no child is
        // added.
        if (mip == 0) {
            const QString camera = master->row().camera.toQString();
            if (camera == QLatin1String("GenericJpeg")) {
                if (Asset* r = makeJpegRenderer(stack))
                    stack->addChildAsset(QStringLiteral("JpegRenderer"), BaseAssetPtr(r));
            } else if (camera == QLatin1String("GenericTiff")) {
                if (Asset* r = makeTiffRenderer(stack))
                    stack->addChildAsset(QStringLiteral("TiffRenderer"), BaseAssetPtr(r));
            }
        }
        // Asked for at every mip level, unlike the renderers above.
        if (Asset* r = makeHealingRenderer(stack))
            stack->addChildAsset(QStringLiteral("HealingRenderer"), BaseAssetPtr(r));
        --m_depth;
        // Released early so that touch() runs without this version's lock.
        lock.unlock();
        stack->touch();
        return stack;
    } catch (const TMReturnStatus& status) {
        qDebug("throw TMReturnStatus: VersionAsset::tileStack");
        // Unwinding has already released the lock taken inside the try block, so it is taken anew.
        // The status is then passed on for the calling task to wait on.
        QMutexLocker lock(dataLock());
        m_depth = depth;
        throw TMReturnStatus(status);
    } catch (...) {
        qDebug("throw: VersionAsset::tileStack");
        QMutexLocker lock(dataLock());
        m_depth = depth;
        throw;
    }
}

BString VersionAsset::readerName()
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    return master.isNull() ? BString() : master->row().camera;
}

BaseAssetPtr VersionAsset::cameraReaderAsset()
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    return master.isNull() ? BaseAssetPtr() : BaseAssetPtr(master->cameraReaderAsset());
}

// ---------------------------------------------------------------- releasing children

bool VersionAsset::releaseChildren(Asset* child)
{
    // Works in two ways, both with dataLock() held by the caller. Given a child, it empties the
    // slot holding that child and stops there; given null, it goes through all slots and empties
    // those whose child nobody else refers to.
    bool released = false;
    auto visit = [&](auto& slot) {
        if (slot.isNull())
            return false;
        // A count of 1 is the slot's own reference.
        if (child ? slot.asset() == child : slot->refs() == 1) {
            slot.set(nullptr);
            released = true;
            return true;
        }
        return false;
    };
    ChildAssetPtr<Asset>* singles[] = {&m_settingsAsset, &m_thumbJpeg, &m_thumb, &m_previewJpeg, &m_preview,
                                       &m_histogram, &m_lumivant[0], &m_lumivant[1], &m_pluginData};
    // The test of `child` ends a search at its first hit; a sweep has none and carries on to the
    // last slot.
    if (visit(*singles[0]) && child)
        return true;
    if (visit(m_versionWriter) && child)
        return true;
    if (visit(m_settingsWriter) && child)
        return true;
    for (int i = 1; i < int(sizeof(singles) / sizeof(singles[0])); ++i)
        if (visit(*singles[i]) && child)
            return true;
    for (auto& row : m_stacks)
        for (auto* slot : row)
            if (visit(*slot) && child)
                return true;
    for (auto* map : {&m_regionSources, &m_regionAlphas})
        for (auto& entry : *map)
            if (entry && visit(*entry) && child)
                return true;
    for (auto& entry : m_exposure)
        if (entry && visit(*entry) && child)
            return true;
    return released;
}

void VersionAsset::singleRefChild(Asset* child)
{
    if (!child)
        return;
    // Letting go of the child may drop the last other reference to this version. Declared before
    // the lock, `hold` is destroyed after it, so the mutex is unlocked while the version still
    // exists.
    BaseAssetPtr hold(this);
    QMutexLocker lock(dataLock());
    Allocator* childAllocator = child->allocator();
    // While the version is in use beyond `hold`, children of a lightweight allocator stay in their
    // slots for the next request.
    const bool inUse = effectiveRefs() >= 2;
    if (!(inUse && childAllocator && childAllocator->lightweightAssets()))
        releaseChildren(child);
}

void VersionAsset::effectiveZeroRefs()
{
    {
        QMutexLocker lock(dataLock());
        // m_sweep is the child count the last sweep started from. An equal count means nothing has
        // changed since, which also ends calls that a running sweep sets off itself.
        if (m_sweep == childRefs())
            return;
        // Nothing to sweep, or no reference left to the version: the count is noted and no child
        // is touched.
        if (childRefs() == 0 || refs() == 0) {
            m_sweep = childRefs();
            return;
        }
    }
    BaseAssetPtr hold(this);
    QMutexLocker lock(dataLock());
    // A released child may have held the last other reference to a sibling, so the sweep repeats
    // until the count settles. From 5, a sweep that leaves 3 is followed by another; if that one
    // also ends at 3, the loop stops.
    while (m_sweep != childRefs()) {
        m_sweep = childRefs();
        releaseChildren(nullptr);
    }
}

void VersionAsset::purge()
{
    {
        QWriteLocker lock(&curveLock);
        for (unsigned short* table : qAsConst(curveTables))
            delete[] table;
        curveTables.clear();
    }
    {
        QMutexLocker lock(dataLock());
        // Any value other than the current count would do: with 3 children counted, 4 makes
        // effectiveZeroRefs() sweep although nothing has changed since the last time.
        m_sweep = childRefs() + 1;
    }
    effectiveZeroRefs();
}
