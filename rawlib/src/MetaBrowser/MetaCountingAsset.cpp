/*
 * Keeps, for each expanded metadata path, how many versions carry each value below it, either for
 * one container's members or for the whole of the mounted catalogues. Requests from signals, path
 * changes and the class-wide calls are collected in pending lists and flags, and a short timer or
 * a direct call then schedules a run with the task manager. The run takes the pending work, counts
 * on private copies with SQL per catalogue, and publishes the result under m_dataLock, which the
 * accessors also take. The wait list's lock guards the changes of run state, so work filed during
 * a run is either picked up by it or retried afterwards.
 */
#include "MetaBrowser/MetaCountingAsset.h"

#include "Utilities/BError.h"
#include "DbManager/DbManager.h"
#include "MetaBrowser/MetaDataPathCache.h"

#include <QDebug>
#include <QSet>
#include <QThread>

// The constructor enters each counter here and the destructor takes it out. file() walks this list
// to reach them.
QList<MetaCountingAsset*> MetaCountingAsset::s_instances;
QMutex MetaCountingAsset::s_instancesLock;

namespace {

// Stored paths begin with this text, while the paths used as keys here leave it out: the key
// ";A;B" is stored as "Root of All Meta;A;B".
const QString kRoot = QStringLiteral("Root of All Meta");
// Bound values per classification statement, below every SQLite build's limit.
const int kBatch = 500;

QString idList(const QList<DbID>& ids)
{
    QString text;
    for (const DbID& id : ids)
        text += QStringLiteral("%1,").arg(id.id);
    // Drops the last comma: ids 4 and 9 build "4,9," and return "4,9".
    text.chop(1);
    return text;
}

// (value, count) rows of one count statement; none when it fails or the catalogue is gone.
QList<QPair<QString, quint32>> countRows(quint64 db, quint64 node, const QList<DbID>* versions)
{
    // A null list means no restriction, while an empty one means no versions and so no rows.
    // Confusing the two would count the whole catalogue for an empty container. The count is of
    // distinct child ids, so a version with several browse rows for one value adds 1.
    QList<QPair<QString, quint32>> rows;
    if (versions && versions->isEmpty())
        return rows;
    try {
        BSqlQuery query(db, false);
        const QString sql = versions
                                ? QStringLiteral("select value, count(distinct childid) from browse where id='%1' and "
                                                 "remove='0' and childid in (%2) group by value")
                                      .arg(QString::number(node), idList(*versions))
                                : QStringLiteral("select value, count(distinct childid) from browse where id='%1' and "
                                                 "remove='0' group by value")
                                      .arg(node);
        if (query.exec(sql))
            while (query.next())
                rows.append(qMakePair(query.value(0).toString(), query.value(1).toUInt()));
    } catch (const IBError&) {
    }
    return rows;
}

} // namespace

MetaCountingAsset::MetaCountingAsset(MetaDataModel* model)
    : QObject(nullptr), Asset(BaseAssetPtr(), Asset::s_allocator), m_model(model)
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(200);
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(20);
    connect(&m_retryTimer, &QTimer::timeout, this, &MetaCountingAsset::doRestartAsset);
    connect(&m_quietTimer, &QTimer::timeout, this, &MetaCountingAsset::doRestartAsset);
    connect(DbManager::instance(), &DbManager::databaseMounted, this, &MetaCountingAsset::handleMount);
    connect(DbManager::instance(), &DbManager::databaseUnmounted, this, &MetaCountingAsset::handleUnmount);
    QMutexLocker lock(&s_instancesLock);
    // Registered last, so that file(), called from another thread, finds the timers and
    // connections already set up.
    s_instances.append(this);
}

MetaCountingAsset::~MetaCountingAsset()
{
    {
        QMutexLocker lock(&s_instancesLock);
        s_instances.removeAll(this);
    }
    if (!m_container.isNull())
        removeAsset(m_container);
}

// The timers belong to this object's thread, and Qt requires a timer to be stopped there. The
// release is therefore offered to handReleaseToOwnThread first, and the base class drops the
// reference here only when that returns false.
int MetaCountingAsset::removeReference()
{
    int left = 0;
    return handReleaseToOwnThread(this, left) ? left : Asset::removeReference();
}

void MetaCountingAsset::shutDown()
{
    // Cleared first, so that a timer start still queued from another thread leads to a
    // doRestartAsset() that returns at once.
    m_restartPending.store(false);
    m_retryTimer.stop();
    m_quietTimer.stop();
    disconnect(DbManager::instance(), nullptr, this, nullptr);
    if (!m_container.isNull())
        disconnect(m_container.get(), nullptr, this, nullptr);
}

// ---------------------------------------------------------------- accessors

int MetaCountingAsset::count(const QString& path)
{
    QMutexLocker lock(&m_dataLock);
    // An unknown path reads as 0. The run drops zero counts from the map, so the two cases look
    // alike to the caller.
    return m_counts.value(path, 0);
}

bool MetaCountingAsset::hasChildren(const QString& path)
{
    QMutexLocker lock(&m_dataLock);
    return m_hasChildren.value(path, false);
}

QString MetaCountingAsset::type(const QString& path)
{
    QMutexLocker lock(&m_dataLock);
    return m_types.value(path);
}

bool MetaCountingAsset::pathIsActive(const QString& path)
{
    QMutexLocker lock(&m_dataLock);
    return m_activePaths.contains(path);
}

// ---------------------------------------------------------------- requests

void MetaCountingAsset::request()
{
    // Both timers restart with each request, so a burst becomes one run: requests at 0, 10 and 15
    // ms let the quiet timer fire at about 35 ms. A QTimer can only be started in its own thread,
    // hence the queued call from others.
    m_restartPending.store(true);
    auto restartTimers = [this] {
        m_retryTimer.start();
        m_quietTimer.stop();
        m_quietTimer.start();
    };
    if (QThread::currentThread() == thread())
        restartTimers();
    else
        QMetaObject::invokeMethod(this, restartTimers, Qt::QueuedConnection);
}

// Called by either timer or directly from file(), on whatever thread that runs. The timers are
// touched directly only on their own thread.
void MetaCountingAsset::doRestartAsset()
{
    if (!m_restartPending.load())
        return;
    const bool own = QThread::currentThread() == thread();
    if (own) {
        m_retryTimer.stop();
        m_quietTimer.stop();
    }
    m_restartPending.store(false);
    // Callers file their work before they get here, and run() looks for new versions under this
    // same lock before it stores Counted. A state other than Counted therefore means that the
    // request must be kept and tried again in 200 ms.
    QMutexLocker lock(waitList()->lock());
    if (m_runState.load() == Counted) {
        m_runState.store(UpdateScheduled);
        if (!isActive())
            TMMangler::instance()->run(this, true);
        return;
    }
    // A run is pending or in progress: ask again until it has finished.
    m_restartPending.store(true);
    if (own)
        m_retryTimer.start();
    else
        QMetaObject::invokeMethod(&m_retryTimer, "start", Qt::QueuedConnection);
}

void MetaCountingAsset::restartAsset(bool fullReset)
{
    if (fullReset) {
        // run() reads and clears this flag under the same lock, so a reset asked for during a run
        // is seen at its end.
        QMutexLocker lock(waitList()->lock());
        m_fullResetPending = true;
    }
    request();
}

void MetaCountingAsset::restartAsset() { restartAsset(false); }

// The argument is not needed, as run() asks the container itself whether it contains the world.
void MetaCountingAsset::countEverything(bool) { request(); }

void MetaCountingAsset::recount() { restartAsset(true); }

void MetaCountingAsset::handleMount(DbIndex)
{
    // Totals over everything are sums over the mounted catalogues, so a change in that set calls
    // for a count from the start.
    if (m_countsEverything.load())
        restartAsset(true);
}

void MetaCountingAsset::handleUnmount(DbIndex)
{
    if (m_countsEverything.load())
        restartAsset(true);
}

void MetaCountingAsset::addPath(const QString& path)
{
    {
        QMutexLocker lock(&m_dataLock);
        // A path already counted or already queued needs no further run.
        if (m_activePaths.contains(path) || m_pathsToAdd.contains(path))
            return;
        m_pathsToAdd.append(path);
    }
    request();
}

void MetaCountingAsset::removePath(const QString& path)
{
    bool active = false;
    {
        QMutexLocker lock(&m_dataLock);
        // A path that was still waiting has no counts to undo, so taking it off the queue is
        // enough. Only an active one needs a run to collapse it.
        m_pathsToAdd.removeAll(path);
        active = m_activePaths.contains(path);
        if (active)
            m_pathsToRemove.append(path);
    }
    if (active)
        request();
}

void MetaCountingAsset::containerChildrenAdded(const AssetPtr<NContainerAsset>&, const NCPairList& members)
{
    {
        QMutexLocker lock(&m_dataLock);
        // Grouped by catalogue because ids are counted with one statement per catalogue database.
        for (const auto& pair : members)
            m_pendingAdded[pair.second.db].append(pair.second);
    }
    request();
}

void MetaCountingAsset::containerChildrenRemoved(const AssetPtr<NContainerAsset>&, const NCPairList& members)
{
    {
        QMutexLocker lock(&m_dataLock);
        for (const auto& pair : members)
            m_pendingRemoved[pair.second.db].append(pair.second);
    }
    request();
}

void MetaCountingAsset::setContainer(const AssetPtr<NContainerAsset>& container)
{
    AutoUser user;
    BMutexLocker own;
    waitBlock(user, &own);
    if (!m_container.isNull()) {
        disconnect(m_container.get(), nullptr, this, nullptr);
        removeAsset(m_container);
        m_container.reset();
    }
    m_container = container;
    if (!m_container.isNull())
        addAsset(m_container, 0);
    {
        // The old counts describe another set of versions, so the next run must start afresh
        // instead of adding to them.
        QMutexLocker lock(waitList()->lock());
        m_fullResetPending = true;
        m_runState.store(NeedsFullCount);
    }
    if (!m_container.isNull()) {
        connect(m_container.get(), &NContainerAsset::containsTheWorldChanged, this, &MetaCountingAsset::countEverything);
        // recount also has a static overload that takes versions. The cast picks the one without
        // arguments, which asks for a full reset.
        connect(m_container.get(), &NContainerAsset::refinementsChanged, this,
                static_cast<void (MetaCountingAsset::*)()>(&MetaCountingAsset::recount));
    }
    // waitRedispatch() gives back its list with the lock held, so it has to be released here.
    waitRedispatch()->lock()->unlock();
}

// ---------------------------------------------------------------- class-wide changes

void MetaCountingAsset::file(const QList<DbID>& versions, bool force, bool add)
{
    // Held for the whole loop. A counter being destroyed must take this lock to leave the list, so
    // it cannot go away while it is being used here.
    QMutexLocker registry(&s_instancesLock);
    for (MetaCountingAsset* instance : qAsConst(s_instances)) {
        {
            QMutexLocker lock(&instance->m_dataLock);
            const bool everything = instance->m_countsEverything.load();
            QSet<DbID> members;
            // Versions are normally filtered by membership. A forced addition skips the test, so
            // it also enters counters whose container does not list the version yet. Removals are
            // not forced. The container's lock is taken inside m_dataLock, the same order as in
            // run() through members().
            if (!everything && !(add && force) && !instance->m_container.isNull()) {
                QMutexLocker containerLock(instance->m_container->lock());
                for (const DbID& v : versions)
                    if (instance->m_container->childEntries.contains(v))
                        members.insert(v);
            }
            ByCatalogue& pending = add ? instance->m_pendingAdded : instance->m_pendingRemoved;
            for (const DbID& v : versions)
                if (everything || (add && force) || members.contains(v))
                    pending[v.db].append(v);
        }
        // Goes to doRestartAsset() directly, without the quiet time of request(), because the
        // caller waits on the counter just below.
        instance->m_restartPending.store(true);
        instance->doRestartAsset();
        AutoUser user;
        instance->waitBlock(user);
    }
}

void MetaCountingAsset::recount(QList<DbID> versions, bool force) { file(versions, force, true); }

void MetaCountingAsset::uncount(QList<DbID> versions) { file(versions, false, false); }

// ---------------------------------------------------------------- the run

MetaCountingAsset::ByCatalogue MetaCountingAsset::members()
{
    ByCatalogue out;
    if (m_container.isNull())
        return out;
    QMutexLocker lock(m_container->lock());
    // childEntries can hold a child several times, so the unique keys are taken and each version
    // is listed once. Children that are not versions are left out.
    for (const DbID& id : m_container->childEntries.uniqueKeys())
        if (!m_container->nonVersionChildren.contains(id))
            out[id.db].append(id);
    return out;
}

void MetaCountingAsset::loadTopLevel(QMap<QString, int>& counts, QMap<QString, bool>& hasChildren,
                                     QMap<QString, QString>& types)
{
    const QList<DbIndex> mounted = DbManager::instance()->mounted();
    if (mounted.isEmpty())
        return;
    try {
        // The top level is read from the first mounted catalogue alone. These rows carry kNoNumber
        // in place of a count.
        BSqlQuery query(mounted.first(), false);
        if (!query.exec(QStringLiteral("select id from metadata where path='Root of All Meta'")) || !query.next())
            return;
        const quint64 root = query.value(0).toULongLong();
        if (!query.exec(QStringLiteral("select value, type from metadata where parent='%1'").arg(root)))
            return;
        while (query.next()) {
            const QString path = QLatin1Char(';') + query.value(0).toString();
            counts[path] = kNoNumber;
            hasChildren[path] = true;
            types[path] = query.value(1).toString();
        }
    } catch (const IBError&) {
    }
}

TMReturnStatus MetaCountingAsset::run()
{
    QMutexLocker own(dataLock());
    AssetPtr<NContainerAsset> container = m_container;
    if (container.isNull()) {
        TMReturnStatus status = finishRun(0);
        m_runState.store(Counted);
        return status;
    }
    AutoUser user;
    user.record(container.get());
    TMWaitList* containerList = container->waitRedispatch();
    if (!container->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, containerList);
    // The Blocked return above passes the list on with its lock still held. From here on the
    // container is valid and the lock must be released.
    containerList->lock()->unlock();

    const bool world = container->containsTheWorld();
    {
        QMutexLocker lock(waitList()->lock());
        // Switching between everything and a member list changes what each number is based on, so
        // old counts cannot be adjusted and a full count is forced.
        if (world != m_countsEverything.load()) {
            m_countsEverything.store(world);
            m_fullResetPending = true;
        }
        if (m_fullResetPending) {
            m_runState.store(NeedsFullCount);
            m_fullResetPending = false;
        }
    }

    for (;;) {
        ByCatalogue added, removed, memberSet;
        QList<QString> toAdd, toRemove;
        QMap<QString, int> counts;
        QMap<QString, bool> flags, active;
        QMap<QString, QString> types;
        const bool full = m_runState.load() == NeedsFullCount;
        {
            // Swapping leaves the pending lists empty, so whatever is filed from now on belongs to
            // the next cycle. The maps are copied so that readers are not held up while the SQL
            // runs.
            QMutexLocker lock(&m_dataLock);
            added.swap(m_pendingAdded);
            removed.swap(m_pendingRemoved);
            toAdd.swap(m_pathsToAdd);
            toRemove.swap(m_pathsToRemove);
            counts = m_counts;
            flags = m_hasChildren;
            active = m_activePaths;
            if (!world && (!toAdd.isEmpty() || full))
                memberSet = members();
        }
        if (full) {
            counts.clear();
            added.clear();
            removed.clear();
            m_collapsedPaths.clear();
            loadTopLevel(counts, flags, types);
            // A full count over everything has no version list, so the active paths are queued as
            // if newly expanded. For a container the whole membership is treated as added, and the
            // incremental pass builds the totals up from the cleared map.
            if (world) {
                for (auto it = active.constBegin(); it != active.constEnd(); ++it)
                    toAdd.append(it.key());
                active.clear();
            } else {
                added = memberSet;
            }
        }

        QMutex* waitLock = waitList()->lock();
        waitLock->lock();
        // Collapse: a path and every active path that begins with its text leave the active set.
        for (const QString& p : qAsConst(toRemove)) {
            // The value in m_collapsedPaths is how many collapses hold a path out. With ";A" and
            // ";A;B" active, removing ";A" enters both at 0 and then raises both to 1. Had ";A;B"
            // been collapsed by itself before, it would now stand at 2.
            active.remove(p);
            if (!m_collapsedPaths.contains(p))
                m_collapsedPaths.insert(p, 0);
            for (auto it = active.begin(); it != active.end();) {
                if (it.key().startsWith(p)) {
                    if (!m_collapsedPaths.contains(it.key()))
                        m_collapsedPaths.insert(it.key(), 0);
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = m_collapsedPaths.begin(); it != m_collapsedPaths.end(); ++it)
                if (it.key().startsWith(p))
                    ++it.value();
        }
        // Re-expand: paths held out only by this one come back.
        const QList<QString> expanded = toAdd;
        // Runs over a copy because toAdd grows in the loop. Expanding ";A" takes ";A;B" from 1 to
        // 0 and brings it back, while from 2 it drops to 1 and stays collapsed.
        for (const QString& p : expanded) {
            m_collapsedPaths.remove(p);
            for (auto it = m_collapsedPaths.begin(); it != m_collapsedPaths.end();) {
                if (it.key().startsWith(p) && --it.value() == 0) {
                    toAdd.append(it.key());
                    it = m_collapsedPaths.erase(it);
                } else {
                    ++it;
                }
            }
        }

        const QList<DbIndex> mounted = DbManager::instance()->mounted();
        // Incremental pass over the active paths.
        if (!added.isEmpty() || !removed.isEmpty()) {
            // Must come before the new paths become active. Those are counted over the full member
            // set, which can already hold the added versions, and would otherwise count them
            // twice.
            for (auto p = active.constBegin(); p != active.constEnd(); ++p) {
                for (DbIndex db : mounted) {
                    // Node ids differ between catalogues, and 0 means that this one does not know
                    // the path.
                    const quint64 node = MetaDataPathCache::metaId(db, p.key());
                    if (!node)
                        continue;
                    const QList<DbID> plus = added.value(db), minus = removed.value(db);
                    if (!plus.isEmpty())
                        for (const auto& row : countRows(db, node, &plus))
                            counts[p.key() + QLatin1Char(';') + row.first] += int(row.second);
                    if (!minus.isEmpty())
                        for (const auto& row : countRows(db, node, &minus))
                            counts[p.key() + QLatin1Char(';') + row.first] -= int(row.second);
                }
            }
        }
        // Newly active paths, counted afresh and summed over the catalogues.
        for (const QString& p : qAsConst(toAdd)) {
            // A path can be queued twice, by its own request and by the expansion of its parent.
            // The second is skipped.
            if (active.contains(p))
                continue;
            active.insert(p, true);
            QSet<QString> met;
            for (DbIndex db : mounted) {
                const quint64 node = MetaDataPathCache::metaId(db, p);
                if (!node)
                    continue;
                const QList<DbID> inDb = memberSet.value(db);
                for (const auto& row : countRows(db, node, world ? nullptr : &inDb)) {
                    const QString key = p + QLatin1Char(';') + row.first;
                    // Collapsing leaves old counts in the map, so the first row met for a key
                    // resets it. With an old 7 and catalogues giving 4 and 2, the result is 6 and
                    // not 13.
                    if (!met.contains(key)) {
                        counts[key] = 0;
                        met.insert(key);
                    }
                    counts[key] += int(row.second);
                }
            }
        }
        // Tidy: zero counts leave; every counted path is classified as node or value.
        QStringList check;
        for (auto it = counts.begin(); it != counts.end();) {
            if (it.value() == 0) {
                it = counts.erase(it);
            } else {
                check << it.key();
                ++it;
            }
        }
        for (auto it = flags.begin(); it != flags.end();)
            it = counts.contains(it.key()) ? std::next(it) : flags.erase(it);
        // Counted paths start out as plain values, and those found in some catalogue's metadata
        // table are then marked as nodes.
        for (const QString& path : qAsConst(check))
            flags[path] = false;
        for (DbIndex db : mounted) {
            // With 1200 paths the batches hold 500, 500 and 200. A batch whose statement fails is
            // passed over and the next one still runs.
            for (int from = 0; from < check.size(); from += kBatch) {
                const QStringList part = check.mid(from, kBatch);
                try {
                    BSqlQuery query(db, false);
                    QString sql = QStringLiteral("select path, type from metadata where path in (");
                    for (int i = 0; i < part.size(); ++i)
                        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
                    sql += QLatin1Char(')');
                    query.prepare(sql);
                    // Keyword texts are the user's: bound, never pasted into the statement.
                    for (const QString& path : part)
                        query.addBindValue(kRoot + path);
                    if (!query.exec())
                        continue;
                    while (query.next()) {
                        // Cuts off the root: "Root of All Meta;A;B" becomes ";A;B", the form used
                        // as key in the maps.
                        const QString key = QLatin1Char(';') + query.value(0).toString().section(QLatin1Char(';'), 1);
                        flags[key] = true;
                        types[key] = query.value(1).toString();
                    }
                } catch (const IBError&) {
                }
            }
        }
        waitLock->unlock();

        {
            // Counts, flags and active paths are replaced together, so they belong to the same
            // cycle. Types are merged instead, and earlier entries remain.
            QMutexLocker lock(&m_dataLock);
            m_counts = counts;
            m_hasChildren = flags;
            m_activePaths = active;
            for (auto it = types.constBegin(); it != types.constEnd(); ++it)
                m_types.insert(it.key(), it.value());
        }

        // This lock is still held at both returns below, as with the Blocked return above. The
        // path that continues must release it, because the next cycle locks it again.
        waitLock->lock();
        if (m_fullResetPending) {
            m_runState.store(NeedsFullCount);
            m_fullResetPending = false;
            waitList()->setError(0);
            return TMReturnStatus(TMReturnStatus::Yield, waitList());
        }
        bool more = false;
        {
            QMutexLocker lock(&m_dataLock);
            // Only versions are checked here. Paths queued meanwhile are left to the restart that
            // their own request asked for.
            more = !m_pendingAdded.isEmpty() || !m_pendingRemoved.isEmpty();
        }
        if (more) {
            // The versions filed meanwhile are added to what this cycle counted.
            m_runState.store(UpdateScheduled);
            waitLock->unlock();
            continue;
        }
        // Only from this state can doRestartAsset() schedule another run.
        m_runState.store(Counted);
        waitList()->setError(0);
        touch();
        return TMReturnStatus(TMReturnStatus::Done, waitList());
    }
}
