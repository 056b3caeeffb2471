// The side files of a catalogue (the metadata index, the thumbnails, the settings), checked as
// the catalogue is opened: a file that is not a database, is cut short or lacks its tables
// refuses the open, with its name and the reason, before anything is written to any file. An
// empty file of a catalogue that holds nothing it would keep gets its tables again.
#include "Catalogue/AssetDB.h"

#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Utilities/UserPrompt.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

namespace {

struct SideFile
{
    const char* file;
    const char* schema;
    QStringList tables;
    // Rows of the main file that live on in this one: while any is there, an empty file is a
    // lost one.
    const char* needed;
};

const QList<SideFile>& sideFiles()
{
    static const QList<SideFile> files{
        {"meta", "metaDb", {"MetaData", "Browse"}, "select count(*) from Version"},
        {"thumbs", "thumbDb", {"Thumb"}, "select count(*) from Master where coalesce(thumbID, 0) != 0"},
        {"settings", "settingsDb", {"Settings", "NewSettings", "NewSettingsMulti", "History", "Revision"},
         "select count(*) from Version"},
    };
    return files;
}

QMutex s_refusalLock;
QString s_refusal;

void noteRefusal(const QString& text)
{
    QMutexLocker lock(&s_refusalLock);
    s_refusal = text;
}

quint32 bigEndian(const QByteArray& b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uchar(b.at(at + i));
    return v;
}

// What the file's own bytes say against it: a header that is no database's, or fewer bytes
// than the header counts. Empty when they agree.
QString headerDamage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read");
    const qint64 size = file.size();
    if (size == 0)
        return QString();
    const QByteArray head = file.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("it is not a database file (its header is damaged)");
    quint32 pageSize = bigEndian(head, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = bigEndian(head, 28, 4);
    // The page count holds only while the change counter matches the version it was written at.
    const bool countValid = pages != 0 && bigEndian(head, 24, 4) == bigEndian(head, 92, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("it is not a database file (its header is damaged)");
    if (countValid && qint64(pages) * pageSize > size)
        return QStringLiteral("it is cut short (%1 of its %2 bytes are left)")
            .arg(QString::number(size), QString::number(qint64(pages) * pageSize));
    return QString();
}

bool holdsRows(DbIndex db, const char* sql)
{
    BSqlQuery query(db, false);
    return !AssetDB::runQuiet(query, QLatin1String(sql)) || !query.next() || query.value(0).toLongLong() != 0;
}

// An empty file whose rows the catalogue never needed takes its tables again.
bool remakeTables(DbIndex db, const SideFile& side)
{
    AssetManager* assets = AssetManager::instance();
    const QString file = QLatin1String(side.file);
    if (file == QLatin1String("thumbs"))
        return assets->thumbTable.initialize(db);
    if (file == QLatin1String("settings"))
        return assets->settingsTable.initialize(db) && assets->newSettingsTable.initialize(db) &&
               assets->historyTable.initialize(db) && assets->revisionTable.initialize(db);
    if (!assets->metaDataTable.initialize(db) || !assets->browseTable.initialize(db))
        return false;
    // The file serves whatever set-up could not add now: the next open tries again.
    if (!AssetDB::checkSetup(db))
        qDebug("The catalogue's root container or metadata root could not be made");
    return true;
}

// Why the side file cannot serve the catalogue, empty when it can.
QString damage(DbIndex db, const QString& folder, const SideFile& side, const QSet<QString>& attached)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(side.file);
    if (!QFile::exists(path))
        return QStringLiteral("it is missing");
    if (!attached.contains(QLatin1String(side.schema))) {
        const QString why = headerDamage(path);
        return why.isEmpty() ? QStringLiteral("it cannot be opened as a database") : why;
    }
    // The first read rolls back a journal that a killed run left, before the bytes are weighed.
    QSet<QString> tables;
    {
        BSqlQuery query(db, false);
        if (!AssetDB::runQuiet(query, QStringLiteral("select name from %1.sqlite_master where type = 'table'")
                                          .arg(QLatin1String(side.schema)))) {
            const QString why = headerDamage(path);
            return why.isEmpty() ? query.lastError().databaseText() : why;
        }
        while (query.next())
            tables.insert(query.value(0).toString());
    }
    const QString why = headerDamage(path);
    if (!why.isEmpty())
        return why;
    if (tables.isEmpty()) {
        if (holdsRows(db, side.needed))
            return QStringLiteral("it is empty, though the catalogue holds rows kept in it");
        return remakeTables(db, side) ? QString() : QStringLiteral("its tables could not be made again");
    }
    for (const QString& table : side.tables)
        if (!tables.contains(table))
            return QStringLiteral("its table %1 is missing").arg(table);
    return QString();
}

} // namespace

QString AssetDB::lastOpenRefusal()
{
    QMutexLocker lock(&s_refusalLock);
    return s_refusal;
}

void AssetDB::noteOpenRefusal(const QString& text) { noteRefusal(text); }

QString AssetDB::fileErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case EROFS:
        return QStringLiteral("the file system is read-only");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QList<AssetDB::FileDamage> AssetDB::checkFiles(const QString& folder, bool full)
{
    QList<FileDamage> damaged;
    for (const char* name : {"base", "meta", "thumbs", "settings"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        const QFileInfo info(path);
        if (!info.exists() || info.size() == 0)
            continue;
        // The file's bytes are weighed only after SQLite has opened it and rolled back the journal
        // that a killed run left: until then a file may well be shorter than its header says.
        FileDamage d{path, QString(), 0, false};
        // SQLITE_BUSY, with its extended codes: another program holds the file locked.
        auto busy = [&d](const QSqlError& e) {
            const int code = e.nativeErrorCode().toInt() & 0xff;
            if (code == 5)
                d.busy = true;
            return d.busy;
        };
        const QString connection = QStringLiteral("catalogue-check-%1").arg(QLatin1String(name));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            QString notRead;
            if (!db.open()) {
                notRead = db.lastError().databaseText();
                busy(db.lastError());
            } else {
                QSqlQuery first(db);
                if (!first.exec(QStringLiteral("select count(*) from sqlite_master"))) {
                    notRead = first.lastError().databaseText();
                    busy(first.lastError());
                }
            }
            if (d.busy) {
                d.found = notRead;
            } else if (!notRead.isEmpty()) {
                d.found = headerDamage(path);
                if (d.found.isEmpty())
                    d.found = notRead;
            } else {
                QSqlQuery check(db);
                if (!check.exec(full ? QStringLiteral("PRAGMA integrity_check(100)")
                                     : QStringLiteral("PRAGMA quick_check(100)"))) {
                    d.found = check.lastError().databaseText();
                    busy(check.lastError());
                } else {
                    // A row may hold several findings, one a line, after the name of the schema;
                    // a check that stops on the damage says so after its rows.
                    while (check.next()) {
                        for (const QString& line : check.value(0).toString().split(QLatin1Char('\n'))) {
                            const QString finding = line.simplified();
                            if (finding.isEmpty() || finding == QLatin1String("ok") ||
                                finding.startsWith(QLatin1String("*** in database")))
                                continue;
                            if (d.found.isEmpty())
                                d.found = finding;
                            ++d.findings;
                        }
                    }
                    if (d.found.isEmpty() && check.lastError().type() != QSqlError::NoError) {
                        d.found = check.lastError().databaseText();
                        busy(check.lastError());
                    }
                }
                if (d.found.isEmpty())
                    d.found = headerDamage(path);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (d.found.isEmpty())
            continue;
        d.findings = qMax(d.findings, 1);
        damaged << d;
    }
    return damaged;
}

void AssetDB::noteMainFileRefusal(unsigned long long db, const QSqlError& error)
{
    const QString path = QString(DbManager::instance()->spec(db).url) + QStringLiteral("/base");
    QString why = headerDamage(path);
    const QString code = error.nativeErrorCode();
    if (why.isEmpty() && (code == QLatin1String("11") || code == QLatin1String("26")))
        why = error.databaseText();
    noteRefusal(why.isEmpty() ? QStringLiteral("its file 'base' cannot be read: %1").arg(error.databaseText())
                              : QStringLiteral("its file 'base' is damaged: %1").arg(why));
}

bool AssetDB::checkSideFiles(unsigned long long db)
{
    noteRefusal(QString());
    const DbSpec spec = DbManager::instance()->spec(db);
    const QString folder = QString(spec.url);
    QSet<QString> attached;
    {
        BSqlQuery query(db, false);
        if (runQuiet(query, QStringLiteral("PRAGMA database_list")))
            while (query.next())
                attached.insert(query.value(1).toString());
    }
    for (const SideFile& side : sideFiles()) {
        const QString why = damage(db, folder, side, attached);
        if (why.isEmpty())
            continue;
        const QString line = QStringLiteral("its file '%1' is damaged: %2").arg(QLatin1String(side.file), why);
        noteRefusal(line);
        showWarningBox(QObject::tr("Damaged Catalog"),
                       QObject::tr("The catalog '%1' (%2) cannot be opened: %3.").arg(QString(spec.localName), folder,
                                                                                      line),
                       QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    return true;
}
