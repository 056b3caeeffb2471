/*
 * Sets what a virtual container shows and turns change notices into background runs. The
 * initialize overloads end in two that write the source fields: whole catalogues (mode 1) or a
 * list of containers (mode 2, or 3 when recursive). Snooper callbacks add to `pending` or raise
 * structureChanged under the asset's lock and start a timer, whose timeout, revalidate, hands the
 * asset to TMMangler. `state` is 0 while a full listing is due, 2 while a recheck is due and 1
 * when neither is. The differences a run finds go out in two notifications, which walk the
 * requestors.
 */
#include "Asset/NContainerAsset.h"

#include "Asset/AssetRequestor.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/FSCleanerAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/NamedAllocators.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Tasks/TMMangler.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

Allocator* NContainerAsset::s_allocator = nullptr;

namespace {

// The option flag of settings that can change whether a version satisfies a refinement.
const unsigned int kRefinedOptionFlag = 0x40000;

// Constructing this object while the library loads is what registers the factory, so it must stay
// although nothing refers to it by name.
const AllocatorRegistration s_registration(&NContainerAllocatorRegistration::createAllocator);

// No present option of the main layer affects refinements: the change is of no interest.
bool ignoredChange(Settings* settings)
{
    // Without settings or main-layer options nothing can be ruled out, so the change counts as
    // relevant.
    if (!settings)
        return false;
    SettingsLayer* main = settings->layerByID(0);
    if (!main || !main->options)
        return false;
    // With any = 0x40001 the mask leaves 0x40000 and the change is followed up; with any = 0x3 it
    // leaves 0 and the change is dropped.
    unsigned int any = 0, none = 0;
    main->options->flagsPresent(any, none);
    return (any & kRefinedOptionFlag) == 0;
}

} // namespace

Allocator* NContainerAllocatorRegistration::createAllocator()
{
    return new NContainerAllocator(&NContainerAsset::s_allocator, QStringLiteral("NContainer"), 2147483647);
}

// Lives beside the container it builds, so the allocators do not depend on the container's code.
Asset* NContainerAllocator::create(DbID id)
{
    // The asset is returned even when initialize gives up early; it then has no containers and no
    // refinement, and its run lists nothing.
    auto* asset = new NContainerAsset;
    asset->setDbId(id);
    asset->initialize(id);
    return asset;
}

NContainerAsset::NContainerAsset() : IoAsset(BaseAssetPtr(), s_allocator)
{
    // Single shot with no delay: starting it again before it fires only restarts it, so a burst of
    // notices ends in one revalidate.
    revalidateTimer.setSingleShot(true);
    revalidateTimer.setInterval(0);
    connect(&revalidateTimer, &QTimer::timeout, this, &NContainerAsset::revalidate);
}

NContainerAsset::~NContainerAsset()
{
    cleaner.reset();
}

bool NContainerAsset::valid() { return state.load() == 1; }

int NContainerAsset::removeReference()
{
    // Once the release is handed over, the base class must not be called too, or one reference
    // would be dropped twice.
    int left = 0;
    return handReleaseToOwnThread(this, left) ? left : IoAsset::removeReference();
}

bool NContainerAsset::hasRefinementText() const { return !refinements.isEmpty(); }

bool NContainerAsset::containsTheWorld()
{
    QMutexLocker locker(lock());
    return mode == 1 && !hasRefinementText();
}

// ---------------------------------------------------------------- initialisations

void NContainerAsset::initialize(DbID container)
{
    if (container.db == 0 || !DbManager::instance()->connection(container.db))
        return;
    QString description;
    {
        BSqlQuery query(container.db, false);
        const QString text = QStringLiteral("select description from ContainerInfo where id = ?");
        query.prepare(text);
        query.addBindValue(container.id);
        if (!query.exec() || !query.next()) {
            qDebug().noquote() << "No records returned by query " + text;
            return;
        }
        description = query.value(0).toString();
    }
    if (!description.isEmpty()) {
        // A saved search: its stored condition over its catalogue (all open ones for all-ones).
        RefinementStrings saved;
        saved.insert(container.db, RefinementCondition(description));
        // The list stays empty for the all-ones db, and the overload then fills it with the
        // mounted catalogues.
        QList<unsigned long long> list;
        if (container.db != ~0ull)
            list << container.db;
        initialize(saved, list);
    } else {
        initialize(RefinementStrings(), QList<DbID>() << container, false);
    }
    // The overload called above takes this lock itself and emits its signals after releasing it,
    // so the lock is taken here just for this one write.
    QMutexLocker locker(lock());
    initialContainer = container;
}

void NContainerAsset::initialize(HID entry)
{
    if (entry.db == 0 || !DbManager::instance()->connection(entry.db))
        return;
    // Stays 0 when the entry is not found, and the container lookup that follows then has id 0 to
    // search for.
    quint64 id = 0;
    {
        BSqlQuery query(entry.db, false);
        query.prepare(QStringLiteral("select id from Container where hid = ?"));
        query.addBindValue(entry.hid);
        if (query.exec() && query.next())
            id = query.value(0).toULongLong();
    }
    initialize(DbID(entry.db, id));
}

void NContainerAsset::setRefinements(const RefinementStrings& r, bool& changed)
{
    // Compared before the assignment below, which would make both sides equal. The casts select
    // QMap's own comparison.
    changed = !(static_cast<const QMap<unsigned long long, RefinementCondition>&>(refinements) ==
                static_cast<const QMap<unsigned long long, RefinementCondition>&>(r));
    refinements = r;
}

void NContainerAsset::initialize(const RefinementStrings& r, const QList<unsigned long long>& dbs)
{
    bool changed = false;
    bool worldChanged = false;
    {
        QMutexLocker locker(lock());
        singleContainer = DbID();
        singleInTemporaryCatalogue = false;
        isSingleContainer = false;
        setRefinements(r, changed);
        catalogues = dbs;
        containers.clear();
        mode = 1;
        // Resolved once, at this moment: a catalogue mounted later does not join the list by
        // itself.
        if (catalogues.isEmpty())
            for (DbIndex db : DbManager::instance()->mounted())
                catalogues << db;
        worldChanged = !wholeCatalogues;
        wholeCatalogues = true;
    }
    // Emitted after the lock is released, because a directly connected slot may call
    // containsTheWorld, which takes the same lock.
    if (worldChanged)
        emit containsTheWorldChanged(true);
    if (changed)
        emit refinementsChanged();
}

void NContainerAsset::initialize(const RefinementStrings& r, const QList<DbID>& list, bool recursive)
{
    bool changed = false;
    bool worldChanged = false;
    {
        QMutexLocker locker(lock());
        singleContainer = DbID();
        singleInTemporaryCatalogue = false;
        isSingleContainer = false;
        setRefinements(r, changed);
        containers = list;
        catalogues.clear();
        // When the containers are expanded, 3 follows every sub-container and 2 just those whose
        // pathID is 0.
        mode = recursive ? 3 : 2;
        worldChanged = wholeCatalogues;
        wholeCatalogues = false;
        if (!hasRefinementText() && list.size() == 1 && !recursive) {
            isSingleContainer = true;
            singleContainer = list.first();
            // While s_tmpDb is 0, a container with db 0 would compare equal to it; the second test
            // rules that out. When the flag is set, the first full listing waits for an
            // FSCleanerAsset on this container.
            singleInTemporaryCatalogue = singleContainer.db == DbManager::s_tmpDb && DbManager::s_tmpDb != 0;
        }
    }
    if (worldChanged)
        emit containsTheWorldChanged(false);
    if (changed)
        emit refinementsChanged();
}

// ---------------------------------------------------------------- change notifications

void NContainerAsset::startRevalidateTimer()
{
    // Callbacks come on the reporting thread; the timer belongs to the asset's own thread.
    if (QThread::currentThread() == revalidateTimer.thread())
        revalidateTimer.start();
    else
        QMetaObject::invokeMethod(&revalidateTimer, "start", Qt::QueuedConnection);
}

void NContainerAsset::retryLater()
{
    // Called from the run on a worker, so the start is queued to the timer's thread. The timer is
    // also the context object: if it is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(
        &revalidateTimer, [this] { revalidateTimer.start(kUnreadableRetryMs); }, Qt::QueuedConnection);
}

void NContainerAsset::snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>& version,
                                             Settings* settings)
{
    if (ignoredChange(settings) || version.isNull())
        return;
    QMutexLocker locker(lock());
    // One version can be shown by several entries, for example in two containers, and each of them
    // has to be checked again.
    const QList<HID> entries = childEntries.values(version->dbId());
    if (entries.isEmpty())
        return;
    pending += entries;
    startRevalidateTimer();
}

void NContainerAsset::snoopedSettingsChanged(const QList<DbID>& versions, Settings* settings)
{
    if (ignoredChange(settings))
        return;
    QMutexLocker locker(lock());
    bool queued = false;
    for (const DbID& v : versions) {
        const QList<HID> entries = childEntries.values(v);
        pending += entries;
        queued = queued || !entries.isEmpty();
    }
    if (queued)
        startRevalidateTimer();
}

void NContainerAsset::snoopedVersionsMastersDirty(const QList<DbID>&) {}

// The content is a map keyed by entry and the listing statement has no ordering, so a new user
// order changes nothing here.
void NContainerAsset::snoopedContainerUserOrderChanged(DbID) {}

void NContainerAsset::snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                                    const QList<ContainerChildItem>& items)
{
    QMutexLocker locker(lock());
    const bool covered = !container.isNull() && coveredContainers.contains(container->dbId());
    for (const ContainerChildItem& item : items) {
        // A sub-container (type 4) added to a covered container may widen the set of covered
        // containers, which takes a full listing. Other items are just queued: the recheck
        // statement itself leaves out entries outside the source.
        if (item.type == 4 && covered && mode != 1)
            structureChanged = true;
        else
            pending.append(item.hid);
    }
    startRevalidateTimer();
}

void NContainerAsset::snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>& container,
                                                      const QList<ContainerChildItem>& items)
{
    QMutexLocker locker(lock());
    const bool covered = !container.isNull() && coveredContainers.contains(container->dbId());
    for (const ContainerChildItem& item : items) {
        // A removed child that is itself covered takes the entries below it along, so the coverage
        // is rebuilt. An item taken from a covered container needs just its own entry checked.
        if (coveredContainers.contains(item.childID) && mode != 1)
            structureChanged = true;
        else if (covered)
            pending.append(item.hid);
    }
    startRevalidateTimer();
}

void NContainerAsset::revalidate()
{
    // The start in retryLater leaves the interval at 200 ms; without this line later plain starts
    // would wait that long too.
    revalidateTimer.setInterval(0);
    QMutexLocker locker(lock());
    // A run still in the queue needs no second one: it goes on until `pending` is empty and
    // structureChanged is down, even if it starts from state 1.
    TMResource* queue = resource();
    if (queue && queue->isQueued(this))
        return;
    // A run under way takes up the queued entries before it ends. A second run beside it would
    // clear the members the first is listing and announce its own difference, so entries the
    // first had found would never reach the requestors.
    if (isActive())
        return;
    // Only the queued entries are looked at again; a due full listing stays due.
    if (state.load() == 1)
        state.store(2);
    TMMangler::instance()->run(this, true);
}

void NContainerAsset::reinitialized()
{
    {
        // The wait comes before the lock is taken, since a run needs that same lock to finish.
        AutoUser user;
        waitBlock(user);
    }
    QMutex* m = lock();
    m->lock();
    // A full pass enters rows but removes none, so the old entries are queued for the recheck that
    // follows it. With entries 1 and 2 shown and 2 gone from the catalogue, the full pass enters 1
    // again and the recheck drops 2.
    pending = content.keys();
    state.store(0);
    waitRedispatchLocked();
    m->unlock();
}

void NContainerAsset::sendChildrenAdded(NCPairList* pairs)
{
    AssetHub::instance()->send(new NotifyNCChidrenAdded(this, pairs));
}

void NContainerAsset::sendChildrenRemoved(NCPairList* pairs)
{
    AssetHub::instance()->send(new NotifyNCChidrenRemoved(this, pairs));
}

void NotifyNCChidrenAdded::run()
{
    AssetPtr<NContainerAsset> held(m_asset);
    AssetCallbackList walk(held);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->containerChildrenAdded(held, *m_pairs);
    // Requestors are given the list itself, which ends here, so they must copy what they want to
    // keep. The pointer is cleared because the destructor deletes it as well, for a notice that
    // never ran.
    delete m_pairs;
    m_pairs = nullptr;
}

void NotifyNCChidrenRemoved::run()
{
    AssetPtr<NContainerAsset> held(m_asset);
    AssetCallbackList walk(held);
    while (walk.next())
        if (AssetRequestor* r = walk.requestor())
            r->containerChildrenRemoved(held, *m_pairs);
    // Cleared after the delete for the same reason as in the notice for added entries.
    delete m_pairs;
    m_pairs = nullptr;
}
