/*
 * Finds the masters of one container whose files are no longer on disk and deletes them from the
 * catalogue. run() is a state machine driven by m_step: when it has to wait for another asset it
 * returns Blocked, and the next call resumes at the same step with what the members have gathered
 * so far. The steps load the container, copy its child list, collect the masters including those
 * inside stacks, and resolve each master's folder and file name. removeMissing() then deletes the
 * missing ones in a single transaction.
 */
#include "Asset/FSCleanerAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Asset/ImageMasterAllocator.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"

#include <QDebug>
#include <QFileInfo>
#include <QReadLocker>
#include <QSqlError>

namespace {

// Builds the text for an SQL "in (...)", for instance 3,7,12. An empty list gives empty text.
QString idList(const QList<quint64>& ids)
{
    QStringList parts;
    for (quint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

void logFailure(const QSqlQuery& query, int line)
{
    qDebug() << __FILE__ << line;
    qDebug() << query.lastQuery();
    qDebug() << query.lastError().text();
}

// An id of 0 means no id: a null column reads as 0, so a version without a thumbnail, say, adds
// nothing. Duplicates are dropped, since several versions may name the same row.
void appendUnique(QList<quint64>& list, quint64 id)
{
    if (id != 0 && !list.contains(id))
        list.append(id);
}

} // namespace

FSCleanerAsset::FSCleanerAsset(DbID container) : IoAsset(BaseAssetPtr(), Asset::s_heavyAllocator), m_containerId(container)
{
}

FSCleanerAsset::~FSCleanerAsset()
{
    m_paths.clear();
    m_container.reset();
}

bool FSCleanerAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

// Returns null when the asset is valid, with the list's lock released. Otherwise the list is
// returned still locked, and the caller must pass it on in a Blocked status.
TMWaitList* FSCleanerAsset::waitOn(Asset* asset, AutoUser& user)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid())
        return list;
    list->lock()->unlock();
    return nullptr;
}

// m_valid is set before touch() and finishRun(), so whoever is woken by the end of the run already
// sees the asset valid.
TMReturnStatus FSCleanerAsset::finish(int error)
{
    if (error == 0) {
        QMutexLocker lock(dataLock());
        m_valid = true;
    }
    touch();
    return finishRun(error);
}

TMReturnStatus FSCleanerAsset::run()
{
    AutoUser user;
    AssetManager* assets = AssetManager::instance();
    if (m_step == 4)
        return finish(0);
    if (m_step == 0) {
        // m_step stays 0 while the container loads, so a wake comes back through here and looks it
        // up again by id.
        m_container = AssetPtr<ContainerAsset>(assets->getAsset(m_containerId, "", false));
        if (m_container.isNull()) {
            qDebug() << "FSCleanerAsset::run() no container";
            return finishRun(1);
        }
        // A container that failed to load is not waited on again and again.
        if (wakeError() != 0 && !m_container->valid()) {
            qDebug() << "FSCleanerAsset::run() no container";
            return finishRun(1);
        }
        if (TMWaitList* list = waitOn(m_container.get(), user))
            return TMReturnStatus(TMReturnStatus::Blocked, list);
        m_step = 1;
    }
    if (m_step == 1) {
        if (m_childItems.isEmpty()) {
            // The copy is taken under the container's own lock; the later steps work on it without
            // holding that lock.
            QMutexLocker lock(m_container->dataLock());
            m_childItems = m_container->item.childItemMap();
        }
        if (m_childItems.isEmpty()) {
            m_step = 4;
            return finish(0);
        }
        m_step = 2;
    }
    if (m_step == 2) {
        AssetPtr<PathAsset> folder = m_container->pathAsset();
        // A wake with an error skips the wait, so a folder that fails to load does not keep this
        // step from going on.
        if (!folder.isNull() && wakeError() == 0) {
            if (TMWaitList* list = waitOn(folder.get(), user))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        // m_masters serves as a set: a master with two versions in the container, or one inside
        // and one outside a stack, is looked up once.
        for (const ContainerChildItem& child : qAsConst(m_childItems)) {
            if (child.type == 2) {
                m_masters.insert(child.master, true);
            } else if (child.type == 4 && child.isStack) {
                ContainerItem stack;
                stack.id = child.childID;
                // Unread, the stack's masters are not looked at by this cleaning.
                (void)assets->containerTable.getItem(stack);
                for (const ContainerChildItem& member : stack.childItemMap())
                    if (member.type == 2)
                        m_masters.insert(member.master, true);
            }
        }
        m_step = 3;
    }
    if (m_step == 3) {
        const unsigned long long db = m_containerId.db;
        // This step is entered again after each wait on a folder. The flag keeps the queries from
        // running a second time and the maps from being filled twice.
        if (!m_pathsLooked) {
            m_pathsLooked = true;
            BSqlQuery query(db, false);
            if (!query.prepare(QStringLiteral("select filename, pathID from MasterFile where id = ? limit 1"))) {
                logFailure(query, __LINE__);
                return finishRun(1);
            }
            auto* paths = dynamic_cast<PathAllocator*>(
                MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
            for (auto it = m_masters.constBegin(); it != m_masters.constEnd(); ++it) {
                query.bindValue(0, it.key().id);
                if (!query.exec()) {
                    logFailure(query, __LINE__);
                    return finishRun(1);
                }
                // A master without a MasterFile row stays out of m_masterFiles, so it is not
                // counted as missing.
                if (!query.next())
                    continue;
                const DbID pathId(db, query.value(1).toULongLong());
                m_masterFiles.insert(it.key(), qMakePair(pathId, BString(query.value(0).toString())));
                if (!m_paths.contains(pathId) && paths)
                    m_paths.insert(pathId, AssetPtr<PathAsset>(AssetRef(paths->findAsset(pathId))));
            }
        }
        // Waits for one folder at a time; each wake comes back to this loop and passes over the
        // folders that are valid by then.
        for (const AssetPtr<PathAsset>& path : qAsConst(m_paths)) {
            if (path.isNull() || path->valid())
                continue;
            if (TMWaitList* list = waitOn(path.get(), user))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        if (!m_paths.isEmpty() || !m_masterFiles.isEmpty()) {
            QReadLocker hold(&PathAsset::s_rwlock);
            // Remembers the last folder, so the path is expanded again only when the id changes:
            // masters in folders 5, 5, 8 need two expansions.
            DbID lastId;
            QString lastPath;
            for (auto it = m_masterFiles.constBegin(); it != m_masterFiles.constEnd(); ++it) {
                const DbID pathId = it.value().first;
                if (!(pathId == lastId)) {
                    const AssetPtr<PathAsset> path = m_paths.value(pathId);
                    // A master whose folder is no folder of the catalogue any more is missing.
                    lastPath = path.isNull() || !path->valid()
                                   ? QString()
                                   : QString(DbManager::instance()->expandFilesystemPath(db, path->getPath()));
                    lastId = pathId;
                }
                if (lastPath.isEmpty()) {
                    m_missing.append(it.key());
                    continue;
                }
                QString file = lastPath;
                if (!file.endsWith(QLatin1Char('/')))
                    file += QLatin1Char('/');
                file += QString(it.value().second);
                // exists() follows symbolic links, so a link whose target is gone counts as
                // missing too.
                if (!QFileInfo::exists(file))
                    m_missing.append(it.key());
            }
            m_paths.clear();
        }
        // A failed removal ends the run with an error and leaves m_valid false.
        if (!m_missing.isEmpty() && !removeMissing())
            return finishRun(1);
    }
    return finish(0);
}

// Gathers the ids that hang on the missing masters first and deletes afterwards, because the rows
// that lead to them are among those deleted. A failure in the transaction's own statements rolls
// the whole removal back and returns false.
bool FSCleanerAsset::removeMissing()
{
    const unsigned long long db = m_containerId.db;
    BSqlQuery query(db, true);
    TransactionLevel level(query, true);
    // Logs before rolling back, while the query still holds the failed statement and its error. It
    // returns false so that a caller can write return fail(__LINE__).
    auto fail = [&](int line) {
        logFailure(query, line);
        (void)level.rollback(); // failing already; the handle logs a refused one
        return false;
    };

    QList<quint64> versions, thumbs, settings, masters;
    // Every version of a missing master goes, not only its first.
    if (!query.prepare(QStringLiteral("select thumbID, settingID, importSettingID, id from Version where masterID = ?")))
        return fail(__LINE__);
    // The statement is prepared once and run per master. One version can yield up to three
    // settings ids: its own setting, the import setting and the version id itself.
    for (const DbID& master : qAsConst(m_missing)) {
        query.bindValue(0, master.id);
        if (!query.exec())
            return fail(__LINE__);
        while (query.next()) {
            appendUnique(thumbs, query.value(0).toULongLong());
            appendUnique(settings, query.value(1).toULongLong());
            appendUnique(settings, query.value(2).toULongLong());
            appendUnique(versions, query.value(3).toULongLong());
            // The version's live settings are kept under its own id.
            appendUnique(settings, query.value(3).toULongLong());
        }
        appendUnique(masters, master.id);
    }
    const QString versionIds = idList(versions);

    // The containers holding these versions must be read before the delete below, which removes
    // the rows that link them.
    QList<quint64> parents;
    if (!query.exec(QStringLiteral("select distinct id from Container where childID in (%1)").arg(versionIds)))
        return fail(__LINE__);
    while (query.next())
        appendUnique(parents, query.value(0).toULongLong());

    // Renames the cached master assets, so "a.raw" is kept as "a.raw.dead" and a lookup by the
    // real name and folder no longer finds it. This has to come before the MasterFile rows are
    // deleted, as the names are read from them. A failed query here is logged and does not stop
    // the removal.
    if (auto* allocator = dynamic_cast<ImageMasterAllocator*>(
            MemoryManager::instance()->getAllocatorByName(QStringLiteral("ImageMaster")))) {
        BSqlQuery names(db, true);
        if (names.exec(QStringLiteral("select filename, pathid from MasterFile where id in (%1)").arg(idList(masters)))) {
            while (names.next()) {
                const BString name(names.value(0).toString());
                const DbID folder(db, names.value(1).toULongLong());
                BaseAssetPtr cached = allocator->findAsset(name, folder);
                if (!cached.isNull())
                    allocator->rekey(cached.asset(), BString(QString(name) + QStringLiteral(".dead")), folder);
            }
        } else {
            logFailure(names, __LINE__);
        }
    }

    if (!query.exec(QStringLiteral("delete from Container where childID in (%1)").arg(versionIds)))
        return fail(__LINE__);

    // Only the stacks that kept no member go; a stack with a surviving member stays as it is.
    QList<quint64> emptied;
    // Runs after the versions' rows are gone, so the count shows what is left. The first query
    // picks out stacks, known by pathID 0; a container with a folder is kept even when empty. The
    // second counts members not flagged as removed, a null flag counting as not removed: a stack
    // of three that lost all three gives 0 and goes, one that lost two gives 1 and stays.
    for (quint64 parent : qAsConst(parents)) {
        if (!query.exec(QStringLiteral("select count(*) from ContainerInfo where id = %1 and pathID = 0").arg(parent)) ||
            !query.next())
            return fail(__LINE__);
        if (query.value(0).toInt() == 0)
            continue;
        if (!query.exec(QStringLiteral("select count(*) from Container where id = %1 and coalesce(remove, 0) = 0")
                            .arg(parent)) ||
            !query.next())
            return fail(__LINE__);
        if (query.value(0).toInt() == 0)
            emptied.append(parent);
    }
    const QString emptiedIds = idList(emptied);
    const QString settingIds = idList(settings);
    const QString masterIds = idList(masters);
    // Emptied stacks are first taken out of the containers that hold them, then lose their own
    // row. Settings, history, browse entries and thumbnails follow, and the Version rows go before
    // the Master and MasterFile rows they depend on. The settings, metadata and thumbnail tables
    // are reached over the same connection, so one transaction covers them all.
    const QStringList statements = {
        QStringLiteral("delete from Container where isStack = 1 and childID in (%1)").arg(emptiedIds),
        QStringLiteral("delete from ContainerInfo where pathID = 0 and id in (%1)").arg(emptiedIds),
        QStringLiteral("delete from settingsDb.NewSettings where settingsID in (%1)").arg(settingIds),
        QStringLiteral("delete from settingsDb.NewSettingsMulti where settingsID in (%1)").arg(settingIds),
        QStringLiteral("delete from settingsDb.History where settingsID in (%1)").arg(settingIds),
        QStringLiteral("delete from metaDb.Browse where childID in (%1)").arg(versionIds),
        QStringLiteral("delete from thumbDb.Thumb where id in (%1)").arg(idList(thumbs)),
        QStringLiteral("delete from Version where id in (%1)").arg(versionIds),
        QStringLiteral("delete from Master where id in (%1)").arg(masterIds),
        QStringLiteral("delete from MasterFile where id in (%1)").arg(masterIds),
    };
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return fail(__LINE__);
    }
    // A refused commit is reported like a failed statement, so run() ends with an error and not as
    // a finished cleaning.
    if (!level.commit()) {
        logFailure(query, __LINE__);
        return false;
    }
    return true;
}
