// The listing run of the virtual container: one statement per catalogue, full and re-check
// passes, and the difference with the previous content posted to the requestors.

#include "Asset/NContainerAsset.h"

#include "DbManager/DbManager.h"
#include "Asset/FSCleanerAsset.h"

#include <QDebug>
#include <QSqlError>

namespace {

QString idList(const QList<quint64>& ids)
{
    QString text;
    for (quint64 id : ids)
        text += QString::number(id) + QLatin1Char(',');
    if (!text.isEmpty())
        text[text.size() - 1] = QLatin1Char(' ');
    return text;
}

} // namespace

void NContainerAsset::addContainersRecursive(DbID container)
{
    QMap<unsigned long long, QList<DbID>> byCatalogue;
    QMap<DbID, bool> covered;
    int expandMode = 0;
    {
        QMutexLocker locker(lock());
        byCatalogue = coveredByCatalogue;
        covered = coveredContainers;
        expandMode = mode;
    }
    expand(container, byCatalogue, covered, expandMode);
    QMutexLocker locker(lock());
    coveredByCatalogue = byCatalogue;
    coveredContainers = covered;
}

void NContainerAsset::expand(DbID container, QMap<unsigned long long, QList<DbID>>& byCatalogue,
                             QMap<DbID, bool>& covered, int expandMode)
{
    if (container.db == 0 || container.id == 0)
        return;
    // Each container once: a cycle in a damaged catalogue must not recurse without end.
    if (covered.contains(container))
        return;
    byCatalogue[container.db].append(container);
    covered.insert(container, true);
    if (!DbManager::instance()->connection(container.db))
        return;
    QList<QPair<quint64, quint64>> subs;
    {
        BSqlQuery query(container.db, false);
        query.prepare(QStringLiteral("select ContainerInfo.pathID, Container.childId from ContainerInfo, Container where "
                                     "Container.id=? and Container.type=4 and containerinfo.id=container.childid and "
                                     "Container.remove=0 and ContainerInfo.remove=0"));
        query.addBindValue(container.id);
        if (!query.exec()) {
            qDebug() << "NContainerAsset::addContainersRecursive() SQL Error:" << query.lastError().text();
            return;
        }
        while (query.next())
            subs.append(qMakePair(query.value(0).toULongLong(), query.value(1).toULongLong()));
    }
    for (const auto& sub : subs)
        if (expandMode == 3 || (expandMode == 2 && sub.first == 0))
            expand(DbID(container.db, sub.second), byCatalogue, covered, expandMode);
}

bool NContainerAsset::list(unsigned long long db, const QList<quint64>& pendingIds, Rows& rows, bool recheck)
{
    QString sql = QStringLiteral("select C.hid, C.childID, C.type from Container C where ");
    QVariantList values;
    {
        QMutexLocker locker(lock());
        // A queued entry of a catalogue the source does not cover is not listed, whatever
        // refinement that catalogue has.
        if (!coveredByCatalogue.contains(db))
            return true;
        QList<quint64> ids;
        for (const DbID& c : coveredByCatalogue.value(db))
            ids << c.id;
        const QString containerList = idList(ids);
        const auto refinement = refinements.constFind(db);
        const bool refined = refinement != refinements.constEnd();
        if (!wholeCatalogues) {
            sql += containerList.isEmpty() ? QStringLiteral("0") : QStringLiteral("C.id in (") + containerList + ')';
            if (refined)
                sql += QStringLiteral(" and ");
        }
        if (refined) {
            // An empty condition is "unrestricted", not an empty operand.
            sql += refinement->operand();
            values = refinement->values;
        } else if (containerList.isEmpty()) {
            sql += QStringLiteral("0");
        }
    }
    sql += QStringLiteral(" and C.remove = 0");
    if (recheck)
        sql += QStringLiteral(" and C.hid in (") + idList(pendingIds) + ')';

    // A catalogue that was closed holds no entries any more.
    if (!DbManager::instance()->connection(db))
        return true;
    BSqlQuery query(db, false);
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok) {
        if (recheck) {
            qDebug().noquote() << "NContainerAsset::run() SQL Error: " + query.lastError().text();
        } else {
            QString seen = query.lastQuery();
            seen.replace(QLatin1Char('%'), QLatin1Char('*'));
            qDebug().noquote() << "NContainerAsset::run() SQL Error:" << seen;
            qDebug().noquote() << query.lastError().text();
        }
        // Only a catalogue held elsewhere is worth another look; a statement the catalogue
        // cannot answer at all (a damaged file) lists nothing, as it always did, rather than
        // being tried again for ever.
        return !query.heldElsewhere();
    }
    while (query.next()) {
        Row row;
        row.child = DbID(db, query.value(1).toULongLong());
        row.type = query.value(2).toInt();
        rows.insert(HID(db, query.value(0).toULongLong()), row);
    }
    return true;
}

void NContainerAsset::enter(const HID& entry, const Row& row, bool full)
{
    if (full)
        content.insert(entry, row.child);
    const QList<HID> shown = childEntries.values(row.child);
    if (!shown.contains(entry))
        childEntries.insert(row.child, entry);
    if (row.type != 2)
        nonVersionChildren.insert(row.child, true);
}

bool NContainerAsset::fullPass()
{
    QList<DbID> sources;
    QList<unsigned long long> dbs;
    int expandMode = 0;
    {
        QMutexLocker locker(lock());
        coveredByCatalogue.clear();
        coveredContainers.clear();
        sources = containers;
        dbs = catalogues;
        expandMode = mode;
    }
    QMap<unsigned long long, QList<DbID>> byCatalogue;
    QMap<DbID, bool> covered;
    if (expandMode == 1) {
        for (unsigned long long db : dbs)
            byCatalogue.insert(db, QList<DbID>());
    } else {
        for (const DbID& c : sources)
            expand(c, byCatalogue, covered, expandMode);
    }
    {
        QMutexLocker locker(lock());
        coveredByCatalogue = byCatalogue;
        coveredContainers = covered;
    }
    bool read = true;
    for (auto it = byCatalogue.constBegin(); it != byCatalogue.constEnd(); ++it) {
        Rows rows;
        if (!list(it.key(), QList<quint64>(), rows, false)) {
            read = false;
            continue;
        }
        QMutexLocker locker(lock());
        for (auto r = rows.constBegin(); r != rows.constEnd(); ++r)
            enter(r.key(), r.value(), true);
    }
    return read;
}

bool NContainerAsset::recheckPass()
{
    QMap<unsigned long long, QList<quint64>> byCatalogue;
    {
        QMutexLocker locker(lock());
        for (const HID& h : qAsConst(pending))
            if (!byCatalogue.value(h.db).contains(h.hid))
                byCatalogue[h.db].append(h.hid);
        pending.clear();
    }
    bool read = true;
    for (auto it = byCatalogue.constBegin(); it != byCatalogue.constEnd(); ++it) {
        Rows rows;
        // A statement that failed lists nothing: taken as the answer, it would drop every
        // entry looked at (rows lost from the grid for good). They wait for the next look.
        if (!list(it.key(), it.value(), rows, true)) {
            QMutexLocker locker(lock());
            for (quint64 hid : it.value())
                pending.append(HID(it.key(), hid));
            read = false;
            continue;
        }
        QMutexLocker locker(lock());
        for (quint64 hid : it.value()) {
            const HID entry(it.key(), hid);
            const auto found = rows.constFind(entry);
            const auto present = content.constFind(entry);
            if (present != content.constEnd() && found == rows.constEnd()) {
                childEntries.remove(present.value(), entry);
                content.remove(entry);
            } else if (present == content.constEnd() && found != rows.constEnd()) {
                enter(entry, found.value(), true);
            }
        }
    }
    return read;
}

TMReturnStatus NContainerAsset::run()
{
    AutoUser user;
    QMutex* m = lock();
    m->lock();
    QMap<HID, DbID> previous = content;

    const bool listing = !containers.isEmpty() || hasRefinementText();
    if (!listing) {
        state.store(1);
    } else if (state.load() == 0 && singleInTemporaryCatalogue) {
        if (cleaner.isNull())
            cleaner = AssetPtr<FSCleanerAsset>(new FSCleanerAsset(singleContainer));
        AssetPtr<FSCleanerAsset> held = cleaner;
        m->unlock();
        user.record(held.get());
        TMWaitList* waiting = held->waitRedispatch();
        // A cleaner that failed is not waited on again: the folder is listed as it is.
        if (!held->valid() && wakeError() == 0)
            return TMReturnStatus(TMReturnStatus::Blocked, waiting);
        waiting->lock()->unlock();
        user.clear();
        held.reset();
        m->lock();
        cleaner.reset();
        singleInTemporaryCatalogue = false;
    }

    bool unreadable = false;
    for (;;) {
        while (listing) {
            if (state.load() == 2 && structureChanged) {
                structureChanged = false;
                state.store(0);
                coveredByCatalogue.clear();
                coveredContainers.clear();
                content.clear();
                childEntries.clear();
                pending.clear();
                nonVersionChildren.clear();
            }
            const int due = state.load();
            m->unlock();
            bool read = true;
            if (due == 2)
                read = recheckPass();
            else if (due == 0)
                read = fullPass();
            m->lock();
            if (!read) {
                // A full listing that failed stays due; a recheck's entries are back in `pending`.
                state.store(due == 0 ? 0 : 1);
                unreadable = true;
                break;
            }
            state.store(1);
            if (pending.isEmpty() && !structureChanged)
                break;
            state.store(2);
        }

        auto* removed = new NCPairList;
        auto* added = new NCPairList;
        for (auto it = previous.constBegin(); it != previous.constEnd(); ++it)
            if (!content.contains(it.key()))
                removed->append(qMakePair(it.key(), it.value()));
        for (auto it = content.constBegin(); it != content.constEnd(); ++it)
            if (!previous.contains(it.key()))
                added->append(qMakePair(it.key(), it.value()));
        if (!removed->isEmpty() || !added->isEmpty())
            versionStrings.clear();
        if (!removed->isEmpty())
            sendChildrenRemoved(removed);
        else
            delete removed;
        if (!added->isEmpty()) {
            // The sizes are read on the catalogue's connection, which a command may hold while it
            // tells the snoopers (who take this lock): they are read without the lock.
            m->unlock();
            addItemSizeInfo(added);
            m->lock();
            sendChildrenAdded(added);
        } else {
            delete added;
        }
        // Entries queued while the sizes were read are this run's too (no second run starts
        // beside it): they are looked at again and their difference announced.
        if (unreadable || !listing || (pending.isEmpty() && !structureChanged))
            break;
        state.store(2);
        previous = content;
    }
    if (unreadable)
        retryLater();
    waitList()->setError(0);
    return TMReturnStatus(TMReturnStatus::Done, waitList());
}
