// The data loader of the thumbnail grid: per pass, the items without their values (on screen
// first), four statements per catalogue, and the values written into the items under the view's
// item lock.
#include "Browse/ThumbLoaders.h"

#include "Utilities/BError.h"
#include "DbManager/DbManager.h"
#include "Asset/ThumbViewServices.h"

#include <QVariant>

#include <algorithm>

namespace {

// Holds the answer for one catalogue, keyed by bare row ids; run() adds the catalogue number again
// when it builds each HID. An item may own several settings rows, hence a list, while names and
// masters keep one entry per id.
struct Collected {
    QList<QPair<quint64, QPair<QString, int>>> settings; // hid, (name, value)
    QMap<quint64, QString> names;
    QMap<quint64, QPair<quint64, bool>> masters; // hid -> (master version hid, reference)
};

// The four statements of one catalogue; false when one of them failed.
bool readCatalogue(unsigned long long db, const QList<quint64>& hids, Collected& out)
{
    QString where = QStringLiteral("where C.hid in (");
    for (int i = 0; i < hids.size(); ++i)
        where += (i ? QStringLiteral(",") : QString()) + QString::number(hids[i]);
    where += QLatin1Char(')');
    if (!DbManager::instance()->connection(db))
        return false;
    try {
        BSqlQuery query(db, false);
        bool ok = query.exec(QStringLiteral("select C.hid, S.name, S.value from Container C INNER JOIN version V ON "
                                            "C.childID=V.id INNER JOIN NewSettings S ON V.settingID=S.settingsID %1 and "
                                            "S.name in ('autorotate','rating','tag','label','hasSettings','cropon') and "
                                            "S.layer='0'")
                                 .arg(where));
        while (ok && query.next())
            out.settings.append(qMakePair(query.value(0).toULongLong(),
                                          qMakePair(query.value(1).toString(), query.value(2).toInt())));
        // The constant 'metaDirty' in the name column gives these rows the same shape as real
        // settings, so they share one list. An item with a master but no NewSettings rows still
        // counts as answered through this row.
        const bool dirty = query.exec(QStringLiteral("select C.hid, 'metaDirty', M.dirty from Container C INNER JOIN "
                                                     "version V ON C.childID=V.id INNER JOIN Master M ON V.masterID=M.id %1")
                                          .arg(where));
        while (dirty && query.next())
            out.settings.append(qMakePair(query.value(0).toULongLong(),
                                          qMakePair(query.value(1).toString(), query.value(2).toInt())));
        const bool named =
            query.exec(QStringLiteral("select C.hid, V.name from Container C INNER JOIN version V ON C.childID=V.id %1")
                           .arg(where));
        while (named && query.next())
            out.names.insert(query.value(0).toULongLong(), query.value(1).toString());
        const bool mastered = query.exec(QStringLiteral("select C.hid, M.masterVersionHID ,M.reference from Container C "
                                                        "INNER JOIN master M ON C.master=M.id %1")
                                             .arg(where));
        while (mastered && query.next())
            out.masters.insert(query.value(0).toULongLong(),
                               qMakePair(query.value(1).toULongLong(), query.value(2).toBool()));
        return ok && dirty && named && mastered;
    } catch (const IBError&) {
        return false;
    }
}

} // namespace

// The view is kept as a plain pointer, so run() looks at viewGone at the start of each pass before
// it goes through the pointer.
ThumbDataAsset::ThumbDataAsset(ThumbView* v) : Asset(BaseAssetPtr(), Asset::s_allocator), view(v) {}

// Both flags change under the wait list's lock, the one run() takes to clear m_restarted. A
// restart during a pass is thus noticed when that pass finds nothing left to load. The set
// m_unanswered is not emptied here.
void ThumbDataAsset::restart()
{
    QMutex* lock = waitList()->lock();
    lock->lock();
    done.store(false);
    m_restarted = true;
    waitRedispatchLocked();
    lock->unlock();
}

TMReturnStatus ThumbDataAsset::run()
{
    for (;;) {
        if (viewGone.load()) {
            TMReturnStatus status = finishRun(0);
            done.store(true);
            touch();
            return status;
        }
        {
            QMutexLocker lock(waitList()->lock());
            m_restarted = false;
        }
        // Ids are gathered per catalogue because each statement reads a single one. One group is
        // loaded per pass: while a single on-screen item lacks its values, the off-screen ones
        // wait, and the next pass sorts the items anew.
        QMap<unsigned long long, QList<quint64>> on, off;
        {
            QMutexLocker lock(ThumbViewServices::itemLock(view));
            const QMap<HID, ThumbItem*>& items = ThumbViewServices::items(view);
            for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
                if (!it.value() || ThumbViewServices::hasSettings(it.value()) || m_unanswered.contains(it.key()))
                    continue;
                (onScreen.value(it.key()) ? on : off)[it.key().db].append(it.key().hid);
            }
        }
        const QMap<unsigned long long, QList<quint64>>& group = on.isEmpty() ? off : on;
        if (group.isEmpty()) {
            TMReturnStatus status = finishRun(0);
            // finishRun() comes back with its list locked, as the unlock below shows. The repeat
            // path has to release that lock itself before it starts another pass; the normal path
            // returns with the status as it is.
            if (m_restarted) {
                // The view placed its items again while this pass walked them: walk once more.
                status.list->lock()->unlock();
                continue;
            }
            done.store(true);
            touch();
            return status;
        }
        for (auto it = group.constBegin(); it != group.constEnd(); ++it) {
            const unsigned long long db = it.key();
            Collected got;
            const bool complete = readCatalogue(db, it.value(), got);
            // Brings the rows of one item together; being stable, the sort keeps the statement
            // order within an item. Rows (7, rating), (9, tag), (7, metaDirty) become 7 rating, 7
            // metaDirty, 9 tag.
            std::stable_sort(got.settings.begin(), got.settings.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QSet<quint64> answered;
            // The database was read without this lock, so items may have gone since they were
            // collected. Each one is looked up again, and an id that is no longer in the map is
            // skipped.
            QMutexLocker lock(ThumbViewServices::itemLock(view));
            const QMap<HID, ThumbItem*>& items = ThumbViewServices::items(view);
            for (const auto& s : qAsConst(got.settings)) {
                answered.insert(s.first);
                if (ThumbItem* item = items.value(HID(db, s.first)))
                    ThumbViewServices::setSettings(item, s.second.first, s.second.second);
            }
            for (auto n = got.names.constBegin(); n != got.names.constEnd(); ++n)
                if (ThumbItem* item = items.value(HID(db, n.key())))
                    ThumbViewServices::setFilename(item, n.value());
            for (auto m = got.masters.constBegin(); m != got.masters.constEnd(); ++m)
                if (ThumbItem* item = items.value(HID(db, m.key())))
                    ThumbViewServices::setMasterVersionHid(item, HID(db, m.value().first), m.value().second);
            // Ids without a settings row are remembered, or each later pass would collect them
            // again and the loop would not end. If 5 and 6 were asked and only 5 came back, 6 is
            // skipped from now on. After a failed statement, silence proves nothing, so no id is
            // recorded.
            if (complete)
                for (quint64 hid : it.value())
                    if (!answered.contains(hid))
                        m_unanswered.insert(HID(db, hid));
        }
        // Called once per pass, after the item lock of the last catalogue was released at the end
        // of its loop turn.
        ThumbViewServices::updateScene(view);
    }
}
