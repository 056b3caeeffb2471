// The working table of the thumbnail list model: construction, the container's rows coming and
// going, the table rebuild with its two sort keys, and the output list.
#include "Browse/ThumbFilter.h"

#include "Utilities/BError.h"
#include "DbManager/DbManager.h"
#include "Globals/GlobalsServices.h"
#include "Browser/SortFields.h"

#include <QDebug>
#include <QSqlError>

namespace {

// Row ids joined by ",": only numbers ever reach an IN list.
QString joined(const QList<quint64>& ids)
{
    QString text;
    for (quint64 id : ids) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(id);
    }
    return text;
}

// Splits a mixed list, since each statement names one catalogue. A key appears only together with
// its first id, so the IN lists built from the result are never empty.
QMap<unsigned long long, QList<quint64>> byCatalogue(const QList<HID>& hids)
{
    QMap<unsigned long long, QList<quint64>> out;
    for (const HID& h : hids)
        out[h.db].append(h.hid);
    return out;
}

// Column order shared by the inserts and by the copy from the old table. The two selects that read
// a catalogue spell out their fifteen values by hand, so a new column must go into both at the
// same position, and into the create statement.
const char* const kColumns = "hiddb, hidid, idid, parentid, type, parentIsStack, s1, os1, s2, os2, userOrder, rating, "
                             "label, tag, selected";

} // namespace

ThumbFilter::ThumbFilter() : QObject(nullptr)
{
    // The object's address keeps the names of living filters apart. It must be set before
    // initializeTable(), which builds its SQL from it.
    tableName = QStringLiteral("sf%1").arg(quintptr(this));
    // With a zero interval and a single shot, the timer fires once control is back in the event
    // loop, so a burst of notices ends in one postUpdate() instead of one rebuild per notice.
    updateTimer.setSingleShot(true);
    updateTimer.setInterval(0);
    containerInfoTimer.setSingleShot(true);
    containerInfoTimer.setInterval(0);
    initializeTable();
    connect(&updateTimer, &QTimer::timeout, this, &ThumbFilter::postUpdate);
    connect(&containerInfoTimer, &QTimer::timeout, this, &ThumbFilter::postContainerInfoUpdate);
    // The widget is known here only as a QObject, so the connection goes by signal and slot names,
    // which are matched at run time.
    if (QObject* counter = GlobalsServices::imageCountWidget())
        connect(this, SIGNAL(containerChanged()), counter, SLOT(imageCountChanged()));
    connect(DbManager::instance(), &DbManager::databaseUnmounted, this,
            [this](DbIndex db) { catalogueUnmounted(db); });
}

ThumbFilter::~ThumbFilter()
{
    run(QStringLiteral("drop table temp.%1").arg(tableName));
    delete entries;
    entries = nullptr;
    if (!container.isNull())
        removeAsset(container);
}

// A failure is logged and reported, not thrown. The callers in the rebuild ignore the result, so
// one failed statement does not stop the steps after it.
bool ThumbFilter::run(const QString& sql, bool logText)
{
    BSqlQuery query(connection, false);
    if (connection.exec(query, sql))
        return true;
    qDebug().noquote() << query.lastError().text();
    if (logText)
        qDebug().noquote() << sql;
    return false;
}

// Needs an open connection as well as a mounted catalogue. Number 0 never passes as the temporary
// catalogue, even while s_tmpDb is itself 0.
bool ThumbFilter::readable(unsigned long long db)
{
    DbManager* manager = DbManager::instance();
    // The temporary catalogue is never mounted, yet a browsed folder's versions live in it.
    return manager->connection(db) && (manager->mounted().contains(db) || (db != 0 && db == DbManager::s_tmpDb));
}

// Matters on a partial rebuild, where rows of this catalogue were already copied over from the old
// table. After a full one there is usually nothing to delete.
void ThumbFilter::dropCatalogue(unsigned long long db)
{
    run(QStringLiteral("delete from temp.%1 where hiddb = %2").arg(tableName, QString::number(db)));
}

// The rows are not deleted here: the rebuild finds the catalogue unreadable and leaves them out.
// With no rows in the table the rebuild is spared.
void ThumbFilter::catalogueUnmounted(unsigned long long db)
{
    int rows = 0;
    {
        BSqlQuery query(connection, false);
        if (connection.exec(query, QStringLiteral("select count(*) from temp.%1 where hiddb = %2")
            .arg(tableName, QString::number(db))) &&
            query.next())
            rows = query.value(0).toInt();
    }
    // The count's statement has ended first: one left open keeps the working table from being
    // renamed, and every catalogue the rebuild attaches locked against its writers.
    if (rows > 0)
        repopulateTable();
}

void ThumbFilter::initializeTable()
{
    // A sort key can be a number or text. SQLite's integer affinity stores '12' as 12 but keeps
    // 'Paris' as text, which NOCASE then compares without regard to case. The affinity also makes
    // tests such as s1='-1' match the number -1.
    run(QStringLiteral("create temporary table temp.%1 (hiddb integer, hidid integer, idid integer, parentid integer, "
                       "type integer, parentIsStack integer, s1 integer COLLATE NOCASE, os1 integer, s2 integer COLLATE "
                       "NOCASE, os2 integer, userOrder integer, rating integer, label integer, tag integer, selected "
                       "integer)")
            .arg(tableName));
    createIndexes();
}

void ThumbFilter::createIndexes()
{
    run(QStringLiteral("create index hiddb_parentid_idx on %1 (hiddb, parentid)").arg(tableName));
    run(QStringLiteral("create index hiddb_idid_idx on %1 (hiddb, idid)").arg(tableName));
    run(QStringLiteral("create index idid_idx on %1 (idid)").arg(tableName));
}

void ThumbFilter::dropIndexes()
{
    run(QStringLiteral("drop index hiddb_parentid_idx"));
    run(QStringLiteral("drop index hiddb_idid_idx"));
    run(QStringLiteral("drop index idid_idx"));
}

// ---------------------------------------------------------------- the container

void ThumbFilter::setContainer(const AssetPtr<NContainerAsset>& c)
{
    // The old container is left before the new one is taken, so this filter is registered with one
    // container at a time, the one the destructor later removes itself from.
    if (!container.isNull()) {
        removeAsset(container);
        container.reset();
    }
    container = c;
    if (container.isNull())
        return;
    // Registration comes before the content is read: a child that arrives in between may be
    // announced twice, which postUpdate() tolerates, but is not missed. The call after it returns
    // a locked list, which has to be released at once.
    addAsset(container, 0);
    container->waitRedispatch()->lock()->unlock();
    // The lock stays held through containerChildrenAdded(), which only queues ids and starts the
    // timer. postUpdate() takes the same lock, but later, from the event loop.
    QMutexLocker lock(container->lock());
    if (container->content.isEmpty())
        return;
    QList<QPair<HID, DbID>> pairs;
    for (auto it = container->content.constBegin(); it != container->content.constEnd(); ++it)
        pairs.append(qMakePair(it.key(), it.value()));
    containerChildrenAdded(container, pairs);
}

// Also the second chance for queued rows: postUpdate() leaves them queued while the container is
// not valid, and this restarts the timer once it completes. With nothing queued, that run returns
// at once.
void ThumbFilter::assetComplete(const BaseAssetPtr& asset, int)
{
    if (dynamic_cast<NContainerAsset*>(asset.asset()))
        updateTimer.start();
}

void ThumbFilter::containerChildrenAdded(const AssetPtr<NContainerAsset>&, const QList<QPair<HID, DbID>>& children)
{
    for (const auto& pair : children)
        pendingAdded[pair.first.db].append(pair.first);
    updateTimer.start();
}

void ThumbFilter::containerChildrenRemoved(const AssetPtr<NContainerAsset>&, const QList<QPair<HID, DbID>>& children)
{
    for (const auto& pair : children)
        pendingRemoved.append(pair.first);
    updateTimer.start();
}

// A changed row can be queued as an added one because postUpdate() deletes an existing row before
// it inserts it, so its values and sort keys are read afresh.
void ThumbFilter::containerChildrenChanged(const AssetPtr<NContainerAsset>& c, const QList<QPair<HID, DbID>>& children)
{
    containerChildrenAdded(c, children);
}

void ThumbFilter::postUpdate()
{
    if (pendingAdded.isEmpty() && pendingRemoved.isEmpty() && pendingChanged.isEmpty())
        return;
    if (!container.isNull()) {
        QMutexLocker lock(container->lock());
        if (!container->valid())
            return;
    }
    // An item both removed and changed must not come back through the change, so the removals win
    // first. With 7 removed and 7 and 9 changed, 7 is only deleted, while 9 is deleted and read
    // again.
    for (const HID& h : qAsConst(pendingRemoved))
        pendingChanged.remove(h);
    for (auto it = pendingChanged.constBegin(); it != pendingChanged.constEnd(); ++it) {
        pendingRemoved.append(it.key());
        pendingAdded[it.key().db].append(it.key());
    }
    pendingChanged.clear();

    const auto removals = byCatalogue(pendingRemoved);
    for (auto it = removals.constBegin(); it != removals.constEnd(); ++it)
        run(QStringLiteral("delete from temp.%1 where hiddb=%2 and hidid in (%3)")
                .arg(tableName, QString::number(it.key()), joined(it.value())));
    pendingRemoved.clear();

    for (auto it = pendingAdded.constBegin(); it != pendingAdded.constEnd(); ++it) {
        const unsigned long long db = it.key();
        // A catalogue that went away while its rows waited is skipped: its rows are not read.
        if (!readable(db))
            continue;
        QList<quint64> ids;
        for (const HID& h : it.value())
            if (!ids.contains(h.hid))
                ids.append(h.hid);
        const QString list = joined(ids);
        // A row announced twice (the container's listing and its notice) enters once.
        run(QStringLiteral("delete from temp.%1 where hiddb=%2 and hidid in (%3)")
            .arg(tableName, QString::number(db), list));
        try {
            // The second query keeps the catalogue locked while the filter's own connection has it
            // attached under the name db plus its number, as in db5.Container. The attachment is
            // undone on the error path too.
            BSqlQuery hold(db, true);
            hold.connection().lockExclusive();
            connection.use(db);
            // The four sort columns start at -1, the mark for a row without keys. The
            // repopulateTable() call at the end of this method picks out the marked rows and fills
            // them in.
            run(QStringLiteral("insert into temp.%1 (%4) select %2, C.hid, C.childid, C.id, C.type, D.isStack, -1, -1, "
                               "-1, -1, C.userOrder, V.rating, V.label, V.tag, 0 from db%2.Container C, db%2.Version V, "
                               "db%2.Container D where C.hid in (%3) and V.id = C.childID and D.childID=C.id")
                    .arg(tableName, QString::number(db), list, QLatin1String(kColumns)));
            connection.unuse();
            hold.connection().unlockExclusive();
        } catch (const IBError& e) {
            qDebug().noquote() << "ThumbFilter: catalogue" << db << "not readable:" << e.errorMessage();
            connection.unuse();
        }
    }
    pendingAdded.clear();
    repopulateTable();
    // The rebuild has just refreshed the container info, so a refresh still noted as due is no
    // longer needed.
    containerInfoDirty = false;
}

// ---------------------------------------------------------------- the table rebuild

void ThumbFilter::repopulateTable()
{
    // Index names do not contain the table's name, and a renamed table keeps its indexes. They
    // have to go first, or initializeTable() would find the names taken.
    dropIndexes();
    run(QStringLiteral("alter table temp.%1 rename to %1_old").arg(tableName));
    initializeTable();
    // New sort fields make every stored key stale, so all rows are read again. Otherwise rows with
    // a key are copied and only those marked -1 are read: with 1000 sorted rows and 3 new ones,
    // the catalogues are asked for 3. A row whose real key is -1 is simply read each time.
    const bool full = sort1 != populatedSort1 || sort2 != populatedSort2 || forceFullRebuild;
    forceFullRebuild = false;

    QList<unsigned long long> dbs;
    {
        BSqlQuery query(connection, false);
        if (connection.exec(query, QStringLiteral("select distinct hiddb from temp.%1_old").arg(tableName)))
            while (query.next())
                dbs.append(query.value(0).toULongLong());
        else
            qDebug().noquote() << query.lastError().text();
    }
    if (!full)
        run(QStringLiteral("insert into temp.%1 (%2)  select %2 from temp.%1_old where s1!='-1'")
                .arg(tableName, QLatin1String(kColumns)));

    const QList<SortField> fields = SortFields::instance()->list();
    bool visited = false;
    for (unsigned long long db : qAsConst(dbs)) {
        if (!readable(db)) {
            // The catalogue went away: its rows leave the list instead of failing the pass.
            dropCatalogue(db);
            continue;
        }
        try {
            BSqlQuery hold(db, true);
            hold.connection().lockExclusive();
            connection.use(db);
            QString expression[2], join[2];
            const int keys[2] = {sort1, sort2};
            const char* aliases[2] = {"A", "B"};
            for (int k = 0; k < 2; ++k) {
                const SortField field = fields.value(keys[k]);
                // Other fields carry an SQL expression that goes into the select as it stands, so
                // it can use the aliases C, V and D of that statement.
                if (field.type != SortField::ExifKey) {
                    expression[k] = field.data.toString();
                    continue;
                }
                // The id of a metadata path is looked up anew for each catalogue, as each has its
                // own Metadata table. If the lookup fails or finds nothing, the key becomes the
                // constant '1', so these rows tie and the next sort column decides.
                BSqlQuery lookup(connection, false);
                lookup.prepare(QStringLiteral("select id from db%1_meta.Metadata where path=?").arg(db));
                lookup.addBindValue(QStringLiteral("Root of All Meta;EXIF;") + field.data.toString());
                if (!connection.exec(lookup)) {
                    qDebug().noquote() << lookup.lastQuery();
                    qDebug().noquote() << lookup.lastError().text();
                }
                if (lookup.next()) {
                    const QString alias = QLatin1String(aliases[k]);
                    expression[k] = alias + QStringLiteral(".value");
                    // The left join keeps versions that lack this value. The plus sign stops
                    // SQLite from using an index on id, which leaves the childID term to find the
                    // rows. Aliases A and B let both sort keys join the same table.
                    join[k] = QStringLiteral("left join db%2_meta.Browse %1 on (%1.childID = C.childid and +%1.id = %3)")
                                  .arg(alias, QString::number(db), QString::number(lookup.value(0).toULongLong()));
                } else {
                    expression[k] = QStringLiteral("'1'");
                }
            }
            const QString which = full ? QStringLiteral("select hidid from temp.%1_old where hiddb = %2")
                                       : QStringLiteral("select hidid from temp.%1_old where s1='-1' and hiddb = %2");
            const QString sql =
                QStringLiteral("insert into temp.%1 (") + QLatin1String(kColumns) +
                QStringLiteral(") select %2, C.hid, C.childid, C.id, C.type, D.isStack, %3, %3, %4, %4, C.userOrder, "
                               "V.rating, V.label, V.tag, 0 from db%2.Container C, db%2.Version V, db%2.Container D %5 "
                               "%6 where C.hid in (") +
                which + QStringLiteral(") and V.id = C.childID and D.childID=C.id");
            // All six values go in through one arg() call, which replaces them in a single sweep.
            // Chained calls would also replace a percent mark followed by a digit inside an
            // inserted expression.
            const QString text = sql.arg(tableName, QString::number(db), expression[0], expression[1], join[0], join[1]);
            run(text);
            connection.unuse();
            hold.connection().unlockExclusive();
            visited = true;
        } catch (const IBError& e) {
            qDebug().noquote() << "ThumbFilter: catalogue" << db << "not readable:" << e.errorMessage();
            connection.unuse();
            dropCatalogue(db);
        }
    }
    // Rows read from a catalogue come in with selected 0, so the marks are set again from the
    // selection. Copied rows brought theirs along, which is why nothing is done when no catalogue
    // was read.
    if (visited && selection) {
        QList<HID> selected;
        for (const SelectionRecord& r : selection->selectedRecords())
            selected.append(r.hid);
        const auto marks = byCatalogue(selected);
        for (auto it = marks.constBegin(); it != marks.constEnd(); ++it)
            run(QStringLiteral("update temp.%1 set selected='1' where hiddb='%2'and hidid in (%3)")
                    .arg(tableName, QString::number(it.key()), joined(it.value())));
    }
    run(QStringLiteral("drop table temp.%1_old").arg(tableName));
    if (full) {
        populatedSort1 = sort1;
        populatedSort2 = sort2;
    }
    // The output list comes last because it queries the finished table and then tells the
    // listeners.
    repopulateContainerInfo();
    doStackLovin();
    rebuildOutputList();
}

void ThumbFilter::rebuildOutputList()
{
    // Counted without the filter but over the same pairs the query below groups by, so it is an
    // upper bound for the rows that query can return.
    int total = 0;
    {
        BSqlQuery query(connection, false);
        if (connection.exec(query,
                            QStringLiteral("select count(*) from (select distinct hiddb, idid from temp.%1)").arg(tableName)) &&
            query.next())
            total = query.value(0).toInt();
    }
    // Grouping by catalogue and idid lists a version once even when several container rows lead to
    // it. Equal sort keys fall back to the parent and then to the user's order.
    const QString sql = QStringLiteral("Select hiddb, hidid, idid, parentid, type, parentIsStack from temp.%1 where %4 %5 "
                                       "order by s1 %2, s2 %3, parentid asc, userOrder asc")
                            .arg(tableName, order1 ? QStringLiteral("desc") : QStringLiteral("asc"),
                                 order2 ? QStringLiteral("desc") : QStringLiteral("asc"), createFilterString(filterSpec),
                                 QStringLiteral("group by hiddb, idid"));
    // The old vector dies here, so a pointer or reference into it must not be kept across a
    // rebuild.
    delete entries;
    entries = new QVector<FilterEntry>(total);
    listed.clear();
    {
        BSqlQuery query(connection, false);
        if (!connection.exec(query, sql)) {
            qDebug().noquote() << query.lastError().text();
            qDebug().noquote() << sql;
        } else {
            int i = 0;
            while (query.next() && i < total) {
                const quint64 db = query.value(0).toULongLong();
                FilterEntry& e = (*entries)[i++];
                e.hid = HID(db, query.value(1).toULongLong());
                e.id = DbID(db, query.value(2).toULongLong());
                e.parentId = DbID(db, query.value(3).toULongLong());
                e.kind = query.value(4).toInt() == 2 ? 1 : 3;
                listed.insert(e.hid, true);
            }
        }
    }
    // Done before the signal, so listeners find the entries, the listed map and the visible
    // selection already renewed.
    updateSelectionListVisible();
    emit containerChanged();
}

// ---------------------------------------------------------------- sort, order and filter

void ThumbFilter::setSort1(int sort)
{
    if (sort == sort1 || sort < 0 || sort >= SortFields::instance()->list().size())
        return;
    sort1 = sort;
    repopulateTable();
}

void ThumbFilter::setSort2(int sort)
{
    if (sort == sort2 || sort < 0 || sort >= SortFields::instance()->list().size())
        return;
    sort2 = sort;
    repopulateTable();
}

// Direction appears only in the order clause of the output query, so the stored keys stay valid
// and the table needs no rebuild.
void ThumbFilter::setOrder1(ThumbFilter::SortOrder order)
{
    if (order == order1)
        return;
    order1 = order;
    rebuildOutputList();
}

void ThumbFilter::setOrder2(ThumbFilter::SortOrder order)
{
    if (order == order2)
        return;
    order2 = order;
    rebuildOutputList();
}

// Sets both directions with one rebuild of the list, where calling the two single setters could
// cost two.
void ThumbFilter::setOrders(ThumbFilter::SortOrder order)
{
    if (order == order1 && order == order2)
        return;
    order1 = order2 = order;
    rebuildOutputList();
}

void ThumbFilter::setFilterSpec(FilterSpec filter)
{
    filterSpec = filter;
    doStackLovin();
    rebuildOutputList();
}

// The user order was copied into the table when the rows were read, and a partial rebuild would
// carry the old numbers along. The flag forces a fresh read although the sort fields are the same.
void ThumbFilter::reloadUserOrder()
{
    forceFullRebuild = true;
    repopulateTable();
}

QString ThumbFilter::createFilterString(FilterSpec spec)
{
    // Each value owns one mask bit: ratings 0 to 5 use bits 1 to 6, labels bits 7 to 12, tags 0 to
    // 2 bits 13 to 15. Bits 4 and 5 give (rating = '3' or rating = '4').
    auto part = [&spec](int firstBit, int values, const char* column) {
        QString text = QStringLiteral("(");
        int added = 0;
        for (int v = 0; v < values; ++v) {
            if (spec.mask & (1u << (firstBit + v))) {
                text += QLatin1String(column) + QStringLiteral(" = '") + QString::number(v) + QStringLiteral("' or ");
                ++added;
            }
        }
        // None or all of the values chosen means no restriction, so the column drops out.
        // Otherwise the last " or ", four characters, is cut off.
        if (added == 0 || added == values)
            return QString();
        text.chop(4);
        return text + QLatin1Char(')');
    };
    const QString parts[3] = {part(1, 6, "rating"), part(7, 6, "label"), part(13, 3, "tag")};
    // Both joiners are five characters long, the first thanks to its second blank, so the same
    // chop(5) removes either one from the end.
    const QString joiner = spec.matchAny ? QStringLiteral(" or  ") : QStringLiteral(" and ");
    QString text = QStringLiteral("(");
    bool any = false;
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        text += p + joiner;
        any = true;
    }
    // The text always follows "where", so an empty filter still has to yield a condition, here one
    // that is true for each row.
    if (!any)
        return QStringLiteral("1");
    text.chop(5);
    // Since "and" binds tighter than "or" in SQL, this term stands beside the whole filter: a
    // selected row is listed even if it meets none of the other conditions.
    if (spec.includeSelected)
        text += QStringLiteral(" or selected = '1'");
    return text + QLatin1Char(')');
}
