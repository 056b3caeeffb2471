// Creation and checks of catalogue schemas and of the root database.
#include "Catalogue/AssetDB.h"

#include "Asset/AssetManager.h"
#include "Utilities/BUuid.h"
#include "Utilities/UserPrompt.h"
#include "Catalogue/DBUpdate.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Utilities/Product.h"

#include <QApplication>
#include <QSqlError>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>

#include <memory>

namespace {
// checkSetup looks this text up in the path table and adds it when absent. Both uses must keep the
// same spelling, or a second root path row would appear beside the first.
const char* const kCatalogRootAssets = "__CATALOG_ROOT__/assets";
// Guarded by "if not exists", so running the root set-up again leaves the rows of an existing DB
// table in place.
const char* const kRootTable = "create table if not exists DB ( \t\tid INTEGER PRIMARY KEY AUTOINCREMENT, \t\tlocalName "
                               "TEXT, \t\tname TEXT, \t\tguid TEXT, \t\turl TEXT, \t\tmounted INTEGER)";

// A progress box for an update, when widgets can be shown.
std::unique_ptr<QProgressDialog> upgradeProgress(const QString& label)
{
    // The cast gives null for a plain QCoreApplication and for no application at all. The callers
    // pass progress.get() on, so the update then runs with a null dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Minimum and maximum are both 0, which Qt shows as a busy bar with no percentage until a
    // range is set.
    std::unique_ptr<QProgressDialog> dialog(new QProgressDialog(label, QString(), 0, 0, nullptr));
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    // In milliseconds: an update that is over in less time does not flash a box at the user.
    dialog->setMinimumDuration(750);
    return dialog;
}
} // namespace

// Builds an empty catalogue for db, with the guid and name taken from spec. True means that every
// step succeeded and the commit did too.
bool AssetDB::initializeDb(unsigned long long db, const DbSpec& spec)
{
    AssetManager* assets = AssetManager::instance();
    BSqlQuery query(db, true);
    // One level over the whole set-up, the schema version last: a catalogue cut short by a crash
    // is never stamped current.
    // A step that fails ends the set-up: the level goes back with it.
    TransactionLevel level(query);
    // The chain stops at the first step that answers false. The Info table comes first because the
    // properties are written into it, and checkSetup comes after the tables because it adds rows
    // to the container, path and metadata tables.
    const bool ok = assets->infoTable.initialize(query) &&
                    assets->infoTable.setProperty(db, QStringLiteral("guid"), spec.guid.toString()) &&
                    assets->infoTable.setProperty(db, QStringLiteral("dbname"), QString(spec.name)) &&
                    assets->idTable.initialize(db) && assets->settingsTable.initialize(db) &&
                    assets->masterFileTable.initialize(db) && assets->masterTable.initialize(db) &&
                    assets->thumbTable.initialize(db) && assets->exifTable.initialize(db) &&
                    assets->versionTable.initialize(db) && assets->pathTable.initialize(db) &&
                    assets->containerTable.initialize(db) && assets->containerInfoTable.initialize(db) &&
                    assets->rootTable.initialize(db) && assets->browseTable.initialize(db) &&
                    assets->metaDataTable.initialize(db) && assets->importMasterTable.initialize(db) &&
                    assets->newSettingsTable.initialize(db) && assets->historyTable.initialize(db) &&
                    assets->revisionTable.initialize(db) && checkSetup(db) &&
                    assets->infoTable.setProperty(db, QStringLiteral("SchemaVersion"),
                                                  QString::number(DBUpdate::kSchemaVersion));
    if (!ok) {
        qDebug("The catalogue's tables could not be set up");
        return false;
    }
    return level.commit();
}

// Ensures the two roots a catalogue needs: container 1 with its path, and the metadata root with
// its children. Each half starts with a lookup and adds nothing when that succeeds, so the method
// can run again on a complete catalogue. From initializeDb it opens its level within the one
// already open there.
bool AssetDB::checkSetup(unsigned long long db)
{
    AssetManager* assets = AssetManager::instance();
    BSqlQuery query(db, true);
    TransactionLevel level(query);
    ContainerItem root;
    root.id = DbID(db, 1);
    // Id 1 is fixed for the root container: the file opener asks for the same id as the top of the
    // temporary catalogue.
    if (!assets->containerInfoTable.getItem(root)) {
        // An ID row that an earlier set-up left serves the same id: its refusal is no failure.
        (void)assets->idTable.addID(IDTable::Container, db, 1);
        // The assets folder is made again by each write into it, which says when it cannot be.
        (void)checkAndCreate(QDir(QString(DbManager::instance()->spec(db).url)).absoluteFilePath(QStringLiteral("assets")));
        // Whichever of the two calls succeeds has to leave the row's id in path, because the
        // container below is tied to it through pathID.
        PathTableItem path;
        if (!assets->pathTable.doesPathExist(path, db, BString(kCatalogRootAssets)) &&
            !assets->pathTable.addItems(path, db, BString(kCatalogRootAssets)))
            return false;
        ContainerItem container;
        container.id = DbID(db, 1);
        container.pathID = path.id;
        // The root has no container above it, so parent and top item carry id 0 of this catalogue
        // and not the root's own id 1.
        container.parentID = DbID(db, 0);
        container.topItemID = DbID(db, 0);
        container.open = false;
        if (!assets->containerInfoTable.addItem(container, IDTable::Container, db))
            return false;
    }
    MetaDataTable& meta = assets->metaDataTable;
    // The root node stands for the whole block: once it is found, its children are not looked at.
    // That works because root and children are written under one level, so a failure in
    // addChildren returns before the commit and the next call starts from the lookup again.
    if (!meta.isIDValid(meta.getIDForPath(BString("Root of all Meta"), db))) {
        MetaTableItem metaRoot;
        if (!meta.getMetaRoot(metaRoot, db))
            return false;
        // The DbIDs are left empty because these nodes have no rows yet. Each entry pairs a name
        // with a second text, such as "Keywords" with "KW".
        QList<MetaChildItem> children{
            MetaChildItem(DbID(), BString("Keywords"), BString("KW"), 0),
            MetaChildItem(DbID(), BString("Rating"), BString("RATING"), 0),
            MetaChildItem(DbID(), BString("Color Label"), BString("LABEL"), 0),
            MetaChildItem(DbID(), BString("Tag"), BString("TAG"), 0),
            MetaChildItem(DbID(), BString("EXIF"), BString("EXIF"), 0),
            MetaChildItem(DbID(), BString("IPTC"), BString("IPTC"), 0)};
        if (!meta.addChildren(metaRoot, children, false))
            return false;
    }
    return level.commit();
}

// Decides whether a catalogue may be opened; false keeps it closed. The checks go from cheap to
// costly: a readable Info table, the side files, the clean-up of imports and revisions, and last
// the schema version, which may lead to a question and an update.
bool AssetDB::validateDb(unsigned long long db)
{
    {
        // The inner block ends this query before the side files are checked and an update may
        // rewrite the schema.
        BSqlQuery query(db, false);
        // Just a probe: the count is not read, what matters is whether the statement runs. Its
        // error is handed on so that the refusal can be recorded for this catalogue.
        if (!runQuiet(query, QStringLiteral("select count(*) from Info"))) {
            noteMainFileRefusal(db, query.lastError());
            return false;
        }
    }
    if (!checkSideFiles(db))
        return false;
    // s_removeImports is set by validateRootdb, so the root database has to be validated before
    // the catalogues for the user's choice to count here.
    AssetManager::instance()->importMasterTable.cleanUp(db, !s_removeImports);
    // Unread, the numbering starts again at its start: a number already taken is then refused by
    // its insert, so no revision is overwritten (run() logs the failure).
    (void)AssetManager::instance()->revisionTable.initRevisions(db);
    const DbSpec spec = DbManager::instance()->spec(db);
    const QString localName = spec.localName;
    const QString url = spec.url;
    // 0 opens the catalogue, 1 asks for an update first, 2 and 3 refuse it with a message. Other
    // answers open it as 0 does.
    switch (DBUpdate::instance()->NeedsToUpdate(db)) {
    case 0:
        return true;
    case 2:
        showWarningBox(QObject::tr("Updated Catalog"),
                       QObject::tr("The catalog '%1' (%2) was last used by a newer version of Kestravon.  The updated "
                                   "catalog cannot be opened with this version of Kestravon.")
                           .arg(localName, url),
                       QMessageBox::Ok, QMessageBox::Ok);
        return false;
    case 3:
        showWarningBox(QObject::tr("Incompatible Catalog"),
                       QObject::tr("The catalog '%1' (%2) is not compatible with this vesrsion and will not be opened.")
                           .arg(localName, url),
                       QMessageBox::Ok, QMessageBox::Ok);
        return false;
    case 1: {
        // The cache is updated without a question and without a message on failure; the result of
        // the update is the answer.
        if (localName == QLatin1String("cachedb")) {
            auto progress = upgradeProgress(QObject::tr("Upgrading Cache..."));
            return DBUpdate::instance()->Update(db, false, progress.get());
        }
        const int answer = showWarningBox(
            QObject::tr("Catalog Update"),
            QObject::tr("The catalog '%1' (%2) needs to be updated. The catalog will not be available until the update "
                        "is performed. Update now?")
                .arg(localName, url),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any answer but Yes leaves the catalogue as it is and closed. The question comes again
        // the next time it is validated.
        if (answer != QMessageBox::Yes)
            return false;
        auto progress = upgradeProgress(QObject::tr("Upgrading Catalog..."));
        if (DBUpdate::instance()->Update(db, false, progress.get()))
            return true;
        showWarningBox(QObject::tr("Catalog Update"),
                       QObject::tr("Unable to read the catalog. The catalog might be corrupted."), QMessageBox::Ok,
                       QMessageBox::Ok);
        return false;
    }
    default:
        return true;
    }
}

// Works on the connection it is given, not on a catalogue id. The result is true only when the
// tables, both properties and the commit all succeeded.
bool AssetDB::initializeRootdb(DbConnection& connection)
{
    AssetManager* assets = AssetManager::instance();
    {
        BSqlQuery query(connection, true);
        // A database made before keeps its own encoding.
        (void)runQuiet(query, QStringLiteral("PRAGMA encoding = \"UTF-16le\""));
    }
    BSqlQuery query(connection, true);
    // One level: a root database cut short is not stamped current, so the next start makes it again.
    // Each table is made whatever another's answer; only a whole set is stamped current.
    TransactionLevel level(query);
    bool ok = run(query, QLatin1String(kRootTable));
    {
        BSqlQuery info(connection, true);
        // The call stands to the left of "&& ok" here and below, so it still runs after an earlier
        // failure. Turned round, the first false would skip the remaining tables.
        ok = assets->infoTable.initialize(info) && ok;
    }
    ok = assets->importJobTable.initialize() && ok;
    ok = assets->importPreviewTable.initialize() && ok;
    ok = assets->xmpExportTable.initialize() && ok;
    ok = assets->bXmpExportTable.initialize() && ok;
    // Drawn anew at each set-up. validateRootdb fills it in later when the stored value is missing
    // or unreadable.
    ok = assets->infoTable.setProperty(connection, QStringLiteral("StationID"), BUuid::createUuid().toString()) && ok;
    if (ok)
        ok = assets->infoTable.setProperty(connection, QStringLiteral("SchemaVersion"),
                                           QString::number(DBUpdate::kSchemaVersion));
    // The commit comes first and does not depend on ok. If, say, the import preview table fails,
    // the other tables are kept, SchemaVersion stays unwritten and the caller gets false.
    return level.commit() && ok;
}

// Settles what becomes of unfinished imports, tidies the import and export tables accordingly,
// makes sure of a station id and then updates the schema. It also leaves its decision in
// s_removeImports for validateDb.
bool AssetDB::validateRootdb()
{
    AssetManager* assets = AssetManager::instance();
    DbConnection& root = DbManager::instance()->rootConnection();
    // globals may be null, and the flag is then false. The blocks below that test justInstalled
    // can therefore use globals without a check of their own.
    const bool justInstalled =
        globals && globals->settings.value(QStringLiteral("camera/install/justInstalled"), false).toBool();
    if (justInstalled) {
        s_removeImports = true;
        globals->clearCatalogueCache = true;
    } else if (globals && (globals->checkImportsAtStart || globals->recoverImportsAtStart)) {
        // Rows of both tables are added up: 2 previews and 1 job give 3. A table that cannot be
        // read adds nothing.
        int pending = 0;
        {
            BSqlQuery query(root, false);
            for (const char* sql : {"select count(*) from ImportPreview", "select count(*) from ImportJob"})
                if (runQuiet(query, QLatin1String(sql)) && query.next())
                    pending += query.value(0).toInt();
        }
        // With checkImportsAtStart alone the question needs pending rows; with
        // recoverImportsAtStart it is asked even when the count is 0.
        if (pending > 0 || globals->recoverImportsAtStart) {
            const QString product = Product::applicationNameShortWithVersion();
            // Without widgets nobody can be asked, and the pending imports are kept.
            bool resume = true;
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                UserPrompt::Warning question;
                question.heading = QObject::tr("A problem occurred the last time %1 was running. For example, a "
                                               "corrupt or unreadable file might have caused the application to shut "
                                               "down.")
                                       .arg(product);
                question.id = QStringLiteral("crash.continueImport");
                question.parent = globals->dialogParent();
                question.message = QObject::tr("Do you want %1 to return to the last set of files you were working "
                                               "with (Resume) or  do you want to clear the last action (Cancel)? ")
                                       .arg(product);
                question.acceptText = QObject::tr("Resume");
                question.cancelText = QObject::tr("Cancel");
                question.offerHide = false;
                resume = UserPrompt::run(question);
            }
            if (resume) {
                globals->recoverImportsAtStart = false;
                globals->clearCatalogueCache = false;
            } else {
                // Cancel also invalidates the stored selection and writes that out at once, so the
                // next start does not go back to the set the user just gave up.
                globals->settings.setValue(QStringLiteral("LastSelection/active"), QStringLiteral("Invalid"));
                globals->settings.sync();
                s_removeImports = true;
            }
        }
    }
    // The argument is the negated flag: false after a fresh installation or a Cancel, true
    // otherwise. The four tables must get the same value, or jobs and previews would be treated
    // differently.
    assets->importJobTable.cleanUp(!s_removeImports);
    assets->importPreviewTable.cleanUp(!s_removeImports);
    assets->xmpExportTable.cleanUp(!s_removeImports);
    assets->bXmpExportTable.cleanUp(!s_removeImports);
    if (justInstalled) {
        // Cleared after the four clean-ups, so a run that ends before this point finds the flag
        // still set and does the work again.
        globals->settings.setValue(QStringLiteral("camera/install/justInstalled"), false);
        globals->settings.sync(); // on disk at once: a crash later in this run must not drop the next run's work
    }
    // Without its station id no catalogue can be locked: the root database is set up again.
    if (QUuid(assets->infoTable.property(root, QStringLiteral("StationID")).toString()).isNull() &&
        !assets->infoTable.setProperty(root, QStringLiteral("StationID"), BUuid::createUuid().toString()))
        return false;
    // The root database is updated without a question or a progress box. Its schema comes last,
    // after the station id is known to be stored.
    return DBUpdate::instance()->Update(root, true);
}
