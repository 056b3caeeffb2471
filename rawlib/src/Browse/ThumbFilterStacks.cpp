// The thumbnail list model's stacks, selection marks and snooped catalogue changes.
#include "Browse/ThumbFilter.h"

#include "Utilities/BError.h"
#include "DbManager/DbManager.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Browser/SortFields.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QSqlError>

namespace {

// The option flag the option catalogue gives the metadata options (flag, keywords, rating,
// label, lens and the IPTC fields).
const unsigned int kMetadataOptionFlag = 0x40000;

// "1,2,3 " as the catalogue's statements write their IN lists: numbers only.
QString idList(const QList<quint64>& ids)
{
    QString text;
    for (quint64 id : ids)
        text += QString::number(id) + QLatin1Char(',');
    // The last comma becomes the closing space: ids 4 and 7 give "4,7 ". An empty list gives empty
    // text.
    if (!text.isEmpty())
        text[text.size() - 1] = QLatin1Char(' ');
    return text;
}

// Row numbers are only unique within one catalogue, so the records are split by catalogue and each
// statement can name one hiddb with its own IN list.
QMap<unsigned long long, QList<quint64>> groupRecords(const QList<SelectionRecord>& records)
{
    QMap<unsigned long long, QList<quint64>> out;
    for (const SelectionRecord& r : records)
        out[r.hid.db].append(r.hid.hid);
    return out;
}

} // namespace

// Takes the stacks from the working table, then asks each readable catalogue for their open state
// and size. Entries are inserted or overwritten here, not removed.
void ThumbFilter::repopulateContainerInfo()
{
    QMap<unsigned long long, QList<quint64>> stacks;
    {
        BSqlQuery query(connection, false);
        if (connection.exec(query, QStringLiteral("select distinct hiddb, parentid from temp.%1 where parentIsStack = 1")
                                       .arg(tableName)))
            while (query.next())
                stacks[query.value(0).toULongLong()].append(query.value(1).toULongLong());
    }
    for (auto it = stacks.constBegin(); it != stacks.constEnd(); ++it) {
        const unsigned long long db = it.key();
        if (!readable(db))
            continue;
        QString list = QStringLiteral("(");
        for (quint64 id : it.value())
            list += QString::number(id) + QLatin1Char(',');
        // A key exists only once an id was appended to it, so there is always a trailing comma to
        // cut.
        list.chop(1);
        list += QLatin1Char(')');
        // An IBError from one catalogue leaves its remaining stacks' entries as they were, and the
        // loop goes on with the next catalogue.
        try {
            BSqlQuery query(db, false);
            // The join yields one line per child row not marked removed, so the count is the
            // stack's live size: three live members give 3. A stack without live members gives no
            // line and so no entry.
            if (!query.exec(QStringLiteral("select CI.id, CI.open, count(CI.id) from ContainerInfo CI INNER JOIN Container "
                                           "C ON CI.id = C.id where CI.id in %1 and C.remove = 0 group by CI.id")
                                .arg(list)))
                continue;
            while (query.next()) {
                ContainerInfo info;
                info.isStack = true;
                info.open = query.value(1).toInt() != 0;
                info.count = query.value(2).toInt();
                containerInfo.insert(DbID(db, query.value(0).toULongLong()), info);
            }
        } catch (const IBError&) {
        }
    }
}

// Makes each stack sort as one block. The first row of the stack that passes the filter is its
// top, and updateStack() copies the top's keys to all the stack's rows.
void ThumbFilter::doStackLovin()
{
    struct Row {
        quint64 db, hid, parent;
    };
    // The rows are collected first so that the select is closed before updateStack() writes to the
    // same table and attaches catalogues.
    QList<Row> rows;
    {
        BSqlQuery query(connection, false);
        if (!connection.exec(query, QStringLiteral("select hiddb, hidid, parentid from temp.%1 where parentIsStack = 1 and "
                                                   "%2 order by parentid, userOrder, hidid")
                                        .arg(tableName, createFilterString(filterSpec))))
            qDebug().noquote() << query.lastError().text();
        else
            while (query.next())
                rows.append({query.value(0).toULongLong(), query.value(1).toULongLong(), query.value(2).toULongLong()});
    }
    // Within a stack the lowest userOrder comes first, and hidid settles ties. For rows of one
    // catalogue with parents 5, 5, 9, rows 0 and 2 are the tops and row 1 is passed over.
    for (int i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i].db != rows[i - 1].db || rows[i].parent != rows[i - 1].parent)
            updateStack(HID(rows[i].db, rows[i].hid), DbID(rows[i].db, rows[i].parent));
    // updateStack() leaves its catalogue attached, so stacks of one catalogue share a single
    // attach. The detach comes here, after the last of them.
    connection.unuse();
}

// Reads the top's keys from os1 and os2 and writes them to s1 and s2 of every row of the stack,
// including rows the filter hides. The os columns stay untouched, so the method can run again with
// another top after the filter changes.
void ThumbFilter::updateStack(HID top, DbID stack)
{
    QVariant k1, k2;
    {
        BSqlQuery query(connection, false);
        if (!connection.exec(query, QStringLiteral("select os1, os2 from temp.%1 where hiddb = %2 and hidid = %3")
                                        .arg(tableName, QString::number(top.db), QString::number(top.hid))) ||
            !query.next()) {
            qWarning("Stack filtering error");
            return;
        }
        k1 = query.value(0);
        k2 = query.value(1);
    }
    // The manual order is recognised by its kind rather than its (translated) name.
    const QList<SortField> fields = SortFields::instance()->list();
    // QList::value() returns a default-built field for an index outside the list, so a bad sort
    // number does not crash here.
    const bool custom1 = fields.value(populatedSort1).type == SortField::ManualOrder;
    const bool custom2 = fields.value(populatedSort2).type == SortField::ManualOrder;
    // In manual order the top's own userOrder only ranks it inside the stack. The stack's place
    // among its neighbours is the userOrder of the row that has the stack as its child, so that
    // value replaces the key. Only the key that sorts manually is replaced; the other keeps the
    // top's value.
    if ((custom1 || custom2) && readable(stack.db)) {
        connection.use(stack.db);
        quint64 hid = 0;
        bool found = false;
        {
            BSqlQuery query(connection, false);
            if (connection.exec(query, QStringLiteral("select C.hid from db%2.Container C where C.childID ='%1'")
                                           .arg(QString::number(stack.id), QString::number(stack.db))) &&
                query.next()) {
                hid = query.value(0).toULongLong();
                found = true;
            }
        }
        // If no row holds the stack as a child, the top's own keys stay in use.
        if (found) {
            BSqlQuery query(connection, false);
            if (connection.exec(query, QStringLiteral("select C.userOrder from db%2.Container C where C.hid ='%1'")
                                           .arg(QString::number(hid), QString::number(stack.db))) &&
                query.next()) {
                if (custom1)
                    k1 = query.value(0);
                if (custom2)
                    k2 = query.value(0);
            }
        }
    }
    BSqlQuery update(connection, false);
    // The keys are bound rather than written into the text, so a text key needs no quoting and a
    // null key stays null. The names and ids put into the text are the table's name and plain
    // numbers.
    update.prepare(QStringLiteral("update temp.%1 set s1 = ?, s2 = ? where hiddb = %2 and parentid = %3")
                       .arg(tableName, QString::number(stack.db), QString::number(stack.id)));
    update.addBindValue(k1);
    update.addBindValue(k2);
    if (!connection.exec(update)) {
        qDebug().noquote() << update.lastError().text();
        qDebug().noquote() << update.lastQuery();
    }
}

void ThumbFilter::postContainerInfoUpdate()
{
    if (!containerInfoDirty)
        return;
    // Cleared first: a notice that comes while this one is announced asks for another pass.
    containerInfoDirty = false;
    // The map is refreshed before the signal, so a listener that asks stackIsOpen() or
    // stackCount() gets the new state.
    repopulateContainerInfo();
    updateSelectionListVisible();
    emit containerChanged();
}

// Marks each selected record visible or hidden, depending on whether its row is selected in the
// table and passes the filter.
void ThumbFilter::updateSelectionListVisible()
{
    if (!selection)
        return;
    // The grouping returns one row per version. If a version has two selected rows, only one of
    // their hids gets into the shown set.
    const QString sql = QStringLiteral("Select hiddb, hidid, idid from temp.%1 where (%4 and selected = 1) %5")
                            .arg(tableName, createFilterString(filterSpec), QStringLiteral("group by hiddb, idid"));
    QMap<HID, bool> shown;
    {
        BSqlQuery query(connection, false);
        // After a failed select the marks stay as they were; going on with an empty set would hide
        // the whole selection.
        if (!connection.exec(query, sql)) {
            qDebug().noquote() << query.lastError().text();
            qDebug().noquote() << sql;
            return;
        }
        while (query.next())
            shown.insert(HID(query.value(0).toULongLong(), query.value(1).toULongLong()), true);
    }
    selection->beginChange();
    // A local copy, so the loop walks a fixed list whatever setVisible() does to the selection's
    // own.
    const QList<SelectionRecord> records = selection->selectedRecords();
    for (const SelectionRecord& r : records)
        selection->setVisible(r.hid, shown.contains(r.hid));
    selection->endChange();
}

void ThumbFilter::updateSelection(QList<SelectionRecord>& added, QList<SelectionRecord>& removed,
                                  QList<SelectionRecord>&)
{
    // Brings the selected column in line with the selection and rebuilds the output list only if
    // the change can alter which rows pass the filter.
    const QString filter = createFilterString(filterSpec);
    bool rebuild = false;
    // Counts how many of the changed rows pass the filter and asks for a rebuild unless all do. It
    // is called while the rows are marked unselected, so it shows whether they are listed on their
    // own merit or only because selected rows stay visible. If 3 rows change and 2 pass, the third
    // depends on its mark and the list must be rebuilt.
    auto countDiffers = [&](unsigned long long db, const QString& list, int expected) {
        BSqlQuery query(connection, false);
        if (connection.exec(query, QStringLiteral("select count(*) from temp.%1 where hiddb = %2 and hidid in (%3) and %4")
                                       .arg(tableName, QString::number(db), list, filter)) &&
            query.next() && query.value(0).toInt() != expected)
            rebuild = true;
    };
    if (!added.isEmpty()) {
        const auto groups = groupRecords(added);
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            const QString list = idList(it.value());
            // Counted before the update, while the added rows still carry selected = 0.
            countDiffers(it.key(), list, it.value().size());
            run(QStringLiteral("update temp.%1 set selected = 1 where hiddb = %2 and hidid in (%3)")
                    .arg(tableName, QString::number(it.key()), list));
        }
    }
    if (!removed.isEmpty()) {
        const auto groups = groupRecords(removed);
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            const QString list = idList(it.value());
            run(QStringLiteral("update temp.%1 set selected = 0 where hiddb = %2 and hidid in (%3)")
                    .arg(tableName, QString::number(it.key()), list));
            // Counted after the update, for the same reason: the removed rows must already carry
            // selected = 0.
            countDiffers(it.key(), list, it.value().size());
        }
    }
    if (rebuild)
        rebuildOutputList();
    if (!pendingRemoved.isEmpty())
        updateTimer.start();
}

// ---------------------------------------------------------------- snooped changes

void ThumbFilter::snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>& version,
                                         Settings* settings)
{
    // A change without any metadata option is dropped before the table is searched. With null
    // settings, no layer 0 or no options there is nothing to judge by, so the notice is treated as
    // relevant.
    if (settings) {
        SettingsLayer* main = settings->layerByID(0);
        if (main && main->options) {
            unsigned int present = 0, absent = 0;
            main->options->flagsPresent(present, absent);
            if (!(present & kMetadataOptionFlag))
                return;
        }
    }
    if (version.isNull())
        return;
    const DbID id = version->dbId();
    BSqlQuery query(connection, false);
    bool any = false;
    if (connection.exec(query, QStringLiteral("select hidid from temp.%1 where hiddb='%2' and idid='%3'")
                                   .arg(tableName, QString::number(id.db), QString::number(id.id))))
        while (query.next()) {
            // A version can have several rows, and each is queued under its own hid. The map folds
            // repeated notices for a row into one entry.
            pendingChanged.insert(HID(id.db, query.value(0).toULongLong()), false);
            any = true;
        }
    // Starting a running QTimer begins its interval again, so notices in quick succession end in
    // one pass.
    if (any)
        updateTimer.start();
}

void ThumbFilter::snoopedSettingsChanged(const QList<DbID>& versions, Settings*)
{
    // The bulk form of the notice: one select per catalogue instead of one per version, and no
    // look at the options. A select that fails skips only its own catalogue.
    QMap<unsigned long long, QList<quint64>> groups;
    for (const DbID& v : versions)
        groups[v.db].append(v.id);
    bool any = false;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        BSqlQuery query(connection, false);
        if (!connection.exec(query, QStringLiteral("select hidid from temp.%1 where hiddb='%2' and idid in (%3)")
                                        .arg(tableName, QString::number(it.key()), idList(it.value()))))
            continue;
        while (query.next()) {
            pendingChanged.insert(HID(it.key(), query.value(0).toULongLong()), false);
            any = true;
        }
    }
    if (any)
        updateTimer.start();
}

void ThumbFilter::snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& items)
{
    bool any = false;
    for (const ContainerChildItem& item : items)
        if (listed.contains(item.hid)) {
            pendingAdded[item.hid.db].append(item.hid);
            any = true;
        }
    if (any)
        updateTimer.start();
}

void ThumbFilter::snoopedContainerChildrenRemoved(const AssetPtr<ContainerAsset>&, const QList<ContainerChildItem>& items)
{
    // Rows are only queued here; the table is left alone until the update pass.
    bool any = false;
    for (const ContainerChildItem& item : items)
        if (listed.contains(item.hid)) {
            pendingRemoved.append(item.hid);
            any = true;
        }
    if (any)
        updateTimer.start();
}

// Handled at once instead of through a timer. The id is not compared, so a new order in any
// container triggers the reload.
void ThumbFilter::snoopedContainerUserOrderChanged(DbID) { reloadUserOrder(); }

void ThumbFilter::snoopedStackStateChanged(const DbID&, bool)
{
    // postContainerInfoUpdate() does nothing without this flag, so setting it must go with
    // starting the timer. Several stacks toggled together share one pass.
    containerInfoDirty = true;
    containerInfoTimer.start();
}
