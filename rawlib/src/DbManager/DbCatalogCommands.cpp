// Opening a catalogue from its folder alone, and the File menu's New and Open catalogue commands.
#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"
#include "Utilities/BUuid.h"
#include "Utilities/UserPrompt.h"
#include "Commands/Commander.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
const char* const kIdentityConnection = "url_open_tmp";
const char* const kLastLocation = "/LastPrompt/dbLocation";

struct Identity
{
    QUuid guid;
    QString name;
};

// The catalogue's identifier and name from the Info table of its own database file: "base", or
// in the older layout the file named like the folder. Read-only, so a folder without a catalogue
// gets no empty database; with a busy time-out, so a catalogue being written is waited for.
bool readIdentity(const QString& folder, Identity& identity)
{
    QString file = QDir(folder).absoluteFilePath(QStringLiteral("base"));
    if (!QFileInfo::exists(file))
        file = QDir(folder).absoluteFilePath(QFileInfo(folder).fileName());
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kIdentityConnection));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (QFileInfo(file).isFile() && db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select value from info where key='guid'")) && query.next()) {
                identity.guid = QUuid(query.value(0).toString());
                if (query.exec(QStringLiteral("select value from info where key='dbname'")) && query.next()) {
                    identity.name = query.value(0).toString();
                    ok = true;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kIdentityConnection));
    return ok;
}

int criticalBox(QWidget* parent, const QString& title, const QString& text)
{
    qDebug().noquote() << title << text;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QMessageBox::Ok;
    return QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

QWidget* dialogParent() { return globals ? globals->dialogParent() : nullptr; }

QString lastLocation()
{
    return globals ? globals->settings.value(QLatin1String(kLastLocation), QString()).toString() : QString();
}

void setLastLocation(const QString& chosen)
{
    if (globals)
        globals->settings.setValue(QLatin1String(kLastLocation), QFileInfo(chosen).absolutePath());
}

// The remembered folder, else the default catalogue folder (made when missing). A default folder
// that cannot be made gives an empty start when `emptyOnFailure`.
QString startingFolder(bool emptyOnFailure)
{
    const QString remembered = lastLocation();
    if (!remembered.isEmpty() && QFileInfo::exists(remembered))
        return QFileInfo(remembered).absoluteFilePath();
    QString folder = globals ? QString(globals->catalogFolder) : QString();
    if (!QFileInfo::exists(folder) && !mkdirRecursive(folder) && emptyOnFailure)
        folder.clear();
    return folder.isEmpty() ? folder : QFileInfo(folder).absoluteFilePath();
}
} // namespace

DbIndex DbManager::open(const BString& url, bool registerCatalog)
{
    const QString folder = QString(url);
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return 0;
    QString inUse;
    DbIndex known = 0;
    unsigned long long rowId = 0;
    Identity identity;
    {
        QMutexLocker open(&m_openLock);
        QMutexLocker lock(&m_specLock);
        if (!readIdentity(folder, identity))
            return 0;
        known = m_guidToIndex.value(identity.guid, 0);
        if (known != 0) {
            if (m_mounted.contains(known)) {
                const DbSpec& k = m_specs.at(int(known));
                inUse = tr("The catalog (\"%1\" @ %2) is already in use as \"%3\" (\"%4\" @ %5).")
                            .arg(identity.name, folder, QString(k.localName), QString(k.name), QString(k.url));
            }
        } else {
            BSqlQuery query(m_root, false);
            if (AssetDB::run(query, QStringLiteral("select id, url from DB where guid = ?"),
                             {identity.guid.toString()}) &&
                query.next()) {
                if (query.value(1).toString() == folder)
                    rowId = query.value(0).toULongLong();
                else // a stale registration that stays is looked past the same way next time (run() logs it)
                    (void)AssetDB::run(query, QStringLiteral("delete from DB where guid = ?"),
                                       {identity.guid.toString()});
            }
        }
    }
    // Shown with the locks free: the box's event loop may run queries, which take them.
    if (!inUse.isEmpty())
        showWarningBox(tr("Catalog in Use"), inUse, QMessageBox::Ok, QMessageBox::Ok);
    if (known != 0)
        return known;
    if (rowId != 0)
        return open(rowId);
    if (!registerCatalog)
        return 0;
    return open(BString(identity.name), BString(identity.name), identity.guid, url, true, false, false);
}

void DbManager::newCatalog(bool)
{
    const QString start = startingFolder(true);
    const QString chosen = QFileDialog::getExistingDirectory(dialogParent(), tr("Create and Choose new Catalog Folder"),
                                                             start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    for (const QString& entry : QDir(chosen).entryList()) {
        if (entry.isEmpty() || entry == QLatin1String(".") || entry == QLatin1String(".."))
            continue;
        criticalBox(dialogParent(), tr("Cannot create a new catalog."),
                    tr("The folder specified for the new catalog is not empty.\n New Catalog cancelled.\n\n") + chosen);
        return;
    }
    const QString name = QFileInfo(chosen).fileName();
    const DbIndex index = open(BString(name), BString(name), BUuid::createUuid(), BString(chosen), true, false, true);
    if (index != 0) {
        mount(index);
        Commander::instance()->showMessage(tr("Created new catalog: ") + name, 3, false);
    } else {
        criticalBox(dialogParent(), tr("Cannot create a new catalog."),
                    tr("Unable to create new catalog file.\n New Catalog cancelled.\n\n") + chosen);
    }
    setLastLocation(chosen);
}

void DbManager::openCatalog(bool)
{
    const QString start = startingFolder(false);
    for (;;) {
        const QString chosen = QFileDialog::getExistingDirectory(dialogParent(), tr("Open existing Catalog Folder"),
                                                                 start, QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty())
            return;
        qDebug().noquote() << "Trying to open " << chosen;
        const DbIndex index = open(BString(chosen), true);
        if (index != 0) {
            mount(index);
            Commander::instance()->showMessage(tr("Opened Catalog: ") + chosen, 3, false);
            // The open placed the lock; a refusal now is told to the user by lockCatalog itself.
            (void)lockCatalog(spec(index));
            setLastLocation(chosen);
            return;
        }
        criticalBox(dialogParent(), tr("Cannot open catalog."), tr("Unable to open a catalog at:\n") + chosen);
    }
}
