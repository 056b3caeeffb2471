// Older layouts of a catalogue folder brought to the current names, and the purge of removed rows
// of the cache catalogue after a cache cleaning.
#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"
#include "Utilities/UserPrompt.h"
#include "Navigation/CacheReducer.h"
#include "Globals/GlobalsServices.h"

#include <QDebug>
#include <QSqlError>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {
const char* const kPurged[] = {"ID",       "MasterFile", "Master",  "Exif",        "Version",  "Paths",
                               "Container", "ContainerInfo", "Root", "Settings",   "NewSettings",
                               "NewSettingsMulti", "History", "Revision", "thumb", "metadata", "browse"};
} // namespace

bool DbManager::updateDbFileFormat(DbSpec& spec)
{
    const QString url = spec.url;
    const QFileInfo target(url);
    const bool isFile = target.isFile();
    const QString folder = isFile ? target.absolutePath()
                                  : QFileInfo(url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/')).absolutePath();
    const QString name = QFileInfo(folder).fileName();
    QString stem;
    bool ask = true;
    if (isFile) {
        if (folder.endsWith(target.fileName())) {
            stem = target.fileName();
        } else if (target.fileName() == QLatin1String("cachedb") && folder.endsWith(QLatin1String("cache"))) {
            stem = QStringLiteral("cachedb");
            ask = false;
        } else {
            return true;
        }
    } else {
        const QFileInfo entry(QDir(folder).filePath(name));
        if (name.isEmpty() || !entry.exists())
            return true;
        if (entry.isDir()) {
            if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("assets")))) {
                qDebug("database upgraded failed.  'Assets' exists");
                return false;
            }
            if (QDir(folder).rename(name, QStringLiteral("assets"))) {
                qDebug("detected and fixed an incompatable catalog format");
                return true;
            }
            qDebug("detected but could not fix an incompatable catalog format");
            return false;
        }
        stem = name;
    }
    // A folder that already holds its main database is in the current layout: an entry named like
    // the folder beside it is a stray file, not an older layout, and nothing is renamed or asked.
    const bool current = QFileInfo(QDir(folder).filePath(QStringLiteral("base"))).isFile();
    if (!current && ask &&
        showWarningBox(QObject::tr("Catalog Update"),
                       QObject::tr("The catalog '%1' (%2) needs to be updated. The catalog will not be available until "
                                   "the update is performed. Update now?")
                           .arg(QString(spec.localName), url),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return false;
    // Each rename on its own: one that fails (its new name taken) is skipped and the open goes on
    // with the files there are, so a stray entry never keeps the catalogue from opening.
    QDir dir(folder);
    const QList<QPair<QString, QString>> renames{{stem, QStringLiteral("base")},
                                                 {stem + QStringLiteral("_meta"), QStringLiteral("meta")},
                                                 {stem + QStringLiteral("_settings"), QStringLiteral("settings")},
                                                 {stem + QStringLiteral("_thumbs"), QStringLiteral("thumbs")}};
    for (const auto& r : renames) {
        if (!current && dir.exists(r.first) && !dir.rename(r.first, r.second))
            qDebug().noquote() << "could not rename" << dir.filePath(r.first) << "to" << r.second;
    }
    const QString located = QDir(folder).absolutePath();
    if (current && located == url)
        return true;
    spec.url = located;
    if (spec.id != 0) {
        BSqlQuery query(m_root, false);
        // The catalogue is where it is now; a row left behind is found again by the folder form.
        if (!AssetDB::run(query, QStringLiteral("update DB set url=? where id = ?"),
                          {QString(spec.url), AssetDB::key(spec.id)}))
            qDebug().noquote() << "could not record the new location" << spec.url;
    }
    return true;
}

bool DbManager::purgeRemoved(const DbSpec& spec)
{
    GlobalsServices::showMessage(QObject::tr("Scheduled cache cleaning"), 4000);
    if (!reduceCache(spec))
        return true;
    BSqlQuery query(spec.index, true);
    // One level: the purge of one table never goes without that of the rows that point into it.
    TransactionLevel level(query);
    bool ok = true;
    for (const char* table : kPurged) {
        if (!AssetDB::runQuiet(query, QStringLiteral("delete from %1 where remove = 1;").arg(QLatin1String(table)))) {
            qDebug().noquote() << query.lastError().text() << query.lastQuery();
            ok = false;
            continue;
        }
        if (AssetDB::runQuiet(query, QStringLiteral("select changes()")) && query.next() && query.value(0).toInt() > 0)
            qDebug() << "  removed" << query.value(0).toInt() << "from" << table;
    }
    if (!ok) {
        (void)level.rollback(); // failing already; the handle logs a refused one
        return false;
    }
    qDebug("DB Purge Complete");
    return level.commit();
}
