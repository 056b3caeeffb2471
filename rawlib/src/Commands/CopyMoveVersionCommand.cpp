// Copy and move of versions. The constructor plans first (which rows, which files, under which
// names), then changes rows, files and master keys in one transaction; the masters are pointed
// at their new files only after those files have arrived, so a failure anywhere puts rows, keys,
// readers and files back together.
#include "Commands/CopyMoveVersionCommand.h"

#include "Catalogue/AssetDB.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/CommandServices.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/ContainerInfoTable.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Catalogue/IDTable.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportFilePlacement.h"
#include "Catalogue/MasterFileTable.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAsset.h"
#include "Commands/VersionCommandSupport.h"

#include "Utilities/UserPrompt.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMultiMap>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <memory>

using namespace versioncommands;

// Copies or moves versions in two stages: plan, then change. Builder reads the selection, decides
// which rows and files go where and checks the destination; then one transaction covers catalogue
// rows, files and master repointing. The catalogue comes before the files because a copied preview
// is named after the version made for it. Each finished step is noted in lists that rollback works
// through. Builder writes straight into the command's per-version records, which undo and redo
// later replay together with the files. Failures travel as thrown ints whose value picks the
// message shown.
std::function<bool(const QString&, const QString&, bool, QString&)> CopyMoveVersionCommand::s_transfer;
std::function<void(const QString&, const QString&, const QString&)> CopyMoveVersionCommand::s_inform;
int CopyMoveVersionCommand::s_retryPauseMs = 1000;

namespace {

void say(const QString& text)
{
    qDebug().noquote() << text;
}

// The value reaches the constructor's handler: 2 means that the user has already been told, 10, 11
// and 12 name a fault of the destination folder, and the others, such as 1 and 4113, share the
// general message.
[[noreturn]] void fail(int value, const QString& text)
{
    say(text);
    throw value;
}

// The one place through which planned files, rollback, undo and redo move or copy a file. When
// s_transfer is set it replaces the file work in all of them.
bool transfer(const QString& from, const QString& to, bool move, QString& error)
{
    if (CopyMoveVersionCommand::s_transfer)
        return CopyMoveVersionCommand::s_transfer(from, to, move, error);
    return move ? ImportFilePlacement::moveVerified(from, to, error)
                : ImportFilePlacement::copyVerified(from, to, error);
}

// Up to five attempts with a pause after each failure.
bool retried(const std::function<bool()>& step)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (step())
            return true;
        // The pause follows the fifth failure too, so at 1000 ms a file that stays locked blocks
        // the calling thread for about five seconds.
        QThread::msleep(ulong(CopyMoveVersionCommand::s_retryPauseMs));
    }
    return false;
}

// Does not wait for the asset to load. Callers pass the result to waitFor before they read from
// it.
template <class T> AssetPtr<T> fetch(const DbID& id)
{
    if (id.isNull())
        return AssetPtr<T>();
    return AssetPtr<T>(AssetManager::instance()->getAsset(id, "", false));
}

template <class T> bool waitFor(const AssetPtr<T>& a)
{
    // Null counts as not ready, so an asset that was not found and one that failed to load are
    // handled by the same test. The answer rests on valid(), not on the result of the wait.
    if (a.isNull())
        return false;
    AutoUser user;
    a->waitBlock(user);
    return a->valid();
}

ContainerItem infoOf(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item;
}

// The container's own fields; a copy of the item carries no children.
QList<ContainerChildItem> childrenOf(const AssetPtr<ContainerAsset>& c)
{
    QMutexLocker lock(c->dataLock());
    return c->item.childItemMap().values();
}

// The MasterFile row of a master, read by its id.
bool masterFileRow(const DbID& id, MasterFileTableItem& row)
{
    // Reads the table directly by the master's id. A failed query and an absent row both answer
    // false: repoint treats that as an error, while fileDates passes the master over.
    BSqlQuery query(id.db, false);
    if (!AssetDB::run(query,
                      QStringLiteral("SELECT filename, pathID, fileDate, xmpDate, uuid FROM MasterFile WHERE id = ?"),
                      {AssetDB::key(id.id)}) ||
        !query.next())
        return false;
    row.id = id;
    row.filename = BString(query.value(0).toString());
    // The column holds the bare number, so the database part of the id is taken from the master.
    row.setPathID(DbID(id.db, query.value(1).toULongLong()), true);
    row.fileDate = BString(query.value(2).toString());
    row.xmpDate = BString(query.value(3).toString());
    row.uuid = BString(query.value(4).toString());
    return true;
}

QString folderOf(const AssetPtr<PathAsset>& path)
{
    QReadLocker lock(&PathAsset::s_rwlock);
    QString d = DbManager::instance()->expandFilesystemPath(path->dbId().db, path->getPath()).toQString();
    // The result always ends in a slash, because planSet joins file names to it without adding
    // one.
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

QString previewName(const QString& folder, const QString& uuid)
{
    const QString dir = folder + QStringLiteral(".cache.noindex");
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(dir);
    // Only the last path component of the uuid is used. Folder /d/ and uuid {ab} give
    // /d/.cache.noindex/{ab}.prv.noindex.
    return dir + QLatin1Char('/') + QFileInfo(uuid).fileName() + QStringLiteral(".prv.noindex");
}

// The text goes to the log first, then to the s_inform hook if one is set. Without a QApplication
// no window can be created, so the log entry is all there is.
void inform(const QString& id, const QString& heading, const QString& text)
{
    say(heading + QStringLiteral(": ") + text);
    if (CopyMoveVersionCommand::s_inform) {
        CopyMoveVersionCommand::s_inform(id, heading, text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    UserPrompt::Warning notice;
    notice.heading = heading;
    notice.id = id;
    notice.parent = globals ? globals->dialogParent() : nullptr;
    notice.message = text;
    notice.inform = true;
    UserPrompt::run(notice);
}

// Logs in every case and shows the box only when a QApplication exists, so a process without
// widgets gets through the failure path.
void critical(const QString& text)
{
    say(text);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, globals ? globals->dialogTitle() : QCoreApplication::applicationName(), text);
}

// One file to transfer. The preview flag also decides what happens when the destination name turns
// out to be taken: a preview gets another name, any other file fails the command.
struct PlannedFile {
    // For a copied preview this leads, through the copies map, to the new version whose uuid names
    // the file.
    DbID key;      // the version the file belongs to
    QString from;
    QString to;    // empty for a copied preview: named after the copy once it exists
    bool preview = false;
};

// The files of one master going to one folder, and where the master itself lands.
struct MasterPlan {
    AssetPtr<ImageMasterAsset> master;
    DbID version;   // whose record notes the master's move
    // True for moves, where the existing master must name its new file. A copy has a master row of
    // its own, so the source master stays as it is.
    bool repoint = false;
    DbID destPathId;
    AssetPtr<PathAsset> destPath;
    QString destFolder;
    // The planned path at first, which copyVersion uses before the file exists. filePass replaces
    // it with the path the master really reached.
    QString masterTo;
    QList<PlannedFile> files;
};

// A change of a container's rows in memory, taken back on failure with the transaction.
struct MemoryChange {
    // The rows are kept as they were handed to the container, with their hids and container id, so
    // that the opposite call can be made with the same list.
    AssetPtr<ContainerAsset> container;
    QList<ContainerChildItem> rows;
    bool added;
};

// A master pointed at its new file, with what to give back on failure.
struct Repointed {
    AssetPtr<ImageMasterAsset> master;
    BString oldName;
    DbID oldPath;
    BString oldFull;
};

// Used in a fixed order: prepare, then run, then rollback if run threw. It works on the command's
// own maps through references, so its results need no handing over, and rollback empties those
// maps again.
class Builder
{
public:
    Builder(SelectionList& selection, const DbID& target, bool keepStacks, bool isMove,
            QMap<DbID, BUndoData>& records, QList<DbID>& copied, QMap<DbID, QList<ContainerChildItem>>& dropped)
        : selection(selection), targetId(target), keepStacks(keepStacks), isMove(isMove), records(records),
          copied(copied), dropped(dropped), tables(AssetManager::instance())
    {
    }

    void prepare();
    void run();
    void rollback();

    QList<SelectionRecord> handledRecords;

private:
    void recordPass();
    void planReferencing(const DbID& v, const AssetPtr<ImageMasterAsset>& master, const ContainerChildItem& row);
    void planIntoCatalogueFolder(const DbID& v, const AssetPtr<ImageMasterAsset>& master,
                                 const ContainerChildItem& row);
    void planSet(MasterPlan& plan, const DbID& v, const ContainerChildItem& row, bool withDor);
    AssetPtr<PathAsset> rowFolder(const ContainerChildItem& row);
    void sourceCheck();
    void cataloguePass();
    void closeGroup(const DbID& source, QList<ContainerChildItem>& group, const QList<DbID>& originals);
    void dropRows();
    bool addRows(const AssetPtr<ContainerAsset>& c, QList<ContainerChildItem>& rows, bool inTransaction);
    void removeRows(const AssetPtr<ContainerAsset>& c, QList<ContainerChildItem> rows);
    void setCopiedMasterVersions(const QList<ContainerChildItem>& group, const QList<HID>& originalHids);
    DbID copyVersion(const DbID& v, const AssetPtr<ImageMasterAsset>& master);
    void filePass();
    void repoint(const MasterPlan& plan);
    void fileDates();
    BUndoData& record(const DbID& v)
    {
        // Creates the record on first use. The version thereby enters the map that undo and redo
        // walk.
        BUndoData& r = records[v];
        r.m_db = targetId.db;
        return r;
    }

    SelectionList& selection;
    DbID targetId;
    bool keepStacks;
    bool isMove;
    QMap<DbID, BUndoData>& records;
    QList<DbID>& copied;
    QMap<DbID, QList<ContainerChildItem>>& dropped;
    AssetManager* tables;
    AutoUser user;

    AssetPtr<ContainerAsset> target;
    // The container that owns the path: the target itself, or the target's parent when the target
    // is a stack. Rows go to targetId, files to this folder.
    DbID folderId;       // F
    DbID referenceId;    // F's reference; null when F is a plain catalogue folder
    AssetPtr<PathAsset> referencePath;
    QString referenceFolder;
    bool destinationChecked = false;

    // What the target listed before any change. It shows which moved versions would end up there
    // twice.
    QMap<DbID, ContainerChildItem> targetRowsByChild;
    QMultiMap<DbID, ContainerChildItem> rowsToHandle;
    QList<ContainerChildItem> rowsToDrop;
    QList<DbID> sourceStacks;
    int duplicates = 0;
    QList<MasterPlan> plans;
    QSet<DbID> plannedMasters;
    // Destination names promised to earlier plans but not yet on disk. Without them two masters
    // called IMG.CR2 from different folders would both plan the same free name.
    QSet<QString> reserved;
    // A file is planned once even if several masters claim it: IMG.CR2 and IMG.JPG in one folder
    // share IMG.xmp, which goes with the master planned first.
    QSet<QString> plannedSources;

    // copies: original version -> copy, and the copy's master with its path
    QMap<DbID, DbID> copies;
    QMap<DbID, DbID> copyMasterOf; // original master -> copy's master
    QList<QPair<DbID, QString>> newMasters;

    QList<QPair<QString, QString>> movedFiles;
    QList<QPair<QString, QString>> copiedFiles;
    QList<Repointed> repointed;
    QList<MemoryChange> memory;
    // Unlike handling, this is not reset when the catalogue pass ends. All file pairs and
    // repointed masters of the file pass are noted in the record of this one version.
    DbID lastHandled;
    DbID handling;
    QList<ContainerChildItem> added; // the rows the last copy group added
    std::unique_ptr<BSqlQuery> query;
    bool inTransaction = false;

public:
    std::unique_ptr<Progress> progress;
};

void Builder::prepare()
{
    target = fetch<ContainerAsset>(targetId);
    if (target.isNull())
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to get target container"));
    if (!waitFor(target))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate target container"));
    // A target without a pathID is a stack, so the folder data come from its parent. With stack 12
    // in folder 7, targetId stays 12 while folderId becomes 7.
    const ContainerItem info = infoOf(target);
    ContainerItem folderInfo = info;
    folderId = targetId;
    if (info.pathID.isNull()) {
        AssetPtr<ContainerAsset> parent = fetch<ContainerAsset>(info.parentID);
        if (!waitFor(parent))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate target container"));
        folderInfo = infoOf(parent);
        folderId = info.parentID;
    }
    if (folderInfo.reference.isValid() && folderInfo.reference.id != 0)
        referenceId = folderInfo.reference;
    for (const ContainerChildItem& child : childrenOf(target))
        targetRowsByChild.insert(child.childID, child);
}

void Builder::run()
{
    const int count = selection.selectedRecords().size();
    progress.reset(new Progress(isMove ? QObject::tr("Moving files") : QObject::tr("Copying files"), count));
    recordPass();
    // Nothing is left to do and the reason is known, so the user is told and 2 is thrown, which
    // ends the command without a second message. When only some versions were duplicates, the
    // command goes on with the rest.
    if (rowsToHandle.isEmpty() && duplicates > 0) {
        if (isMove)
            inform(QStringLiteral("CopyingAllDuplicates"), QObject::tr("No files to move"),
                   QObject::tr("All of the versions in the selection are already in the target folder. No move "
                               "required."));
        else
            inform(QStringLiteral("CopyingAllDuplicates"), QObject::tr("No files to copy"),
                   QObject::tr("All of the versions in the selection are already in the target folder. No copying "
                               "required."));
        throw 2;
    }
    if (duplicates > 0)
        inform(QStringLiteral("CopyingSomeDuplicates"),
               isMove ? QObject::tr("Some versions don't need to be moved")
                      : QObject::tr("Some versions don't need to be copied"),
               QObject::tr(qPrintable(QStringLiteral("%1 versions were already in the target folder, so these will "
                                                     "be skipped.")
                                          .arg(duplicates))));
    // Done before the transaction starts, so a source that cannot be loaded ends the command with
    // no rows or files to put back.
    sourceCheck();

    query.reset(new BSqlQuery(targetId.db, true));
    if (!query->connection().transaction(false))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to begin its transaction"));
    inTransaction = true;
    // The catalogue goes first: the file pass needs the uuids of the copied versions to name their
    // previews, and lastHandled to know where to record the files.
    cataloguePass();
    if (!plans.isEmpty())
        filePass();
    // Needs the copied files in place, because the dates are read from them.
    if (!isMove && referenceId.isValid())
        fileDates();
    // The commit comes after the file work. The flag is cleared only once it has succeeded, so a
    // refused commit still leads rollback to end the transaction and move the files back.
    if (!query->connection().commit())
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to commit"));
    inTransaction = false;
    query.reset();
}

void Builder::recordPass()
{
    // Works on a copy of the list, since the working selection itself is emptied at the end.
    const QList<SelectionRecord> list = selection.selectedRecords();
    for (const SelectionRecord& r : list) {
        if (r.id.db != targetId.db)
            continue;
        handledRecords.append(r);
        AssetPtr<VersionAsset> version = fetch<VersionAsset>(r.id);
        if (version.isNull())
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get version asset"));
        if (!waitFor(version))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get version"));
        ContainerChildItem row;
        row.hid = r.hid;
        if (!tables->containerTable.getItemByHid(row) || row.id.isNull())
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get container child by hid"));
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        if (!waitFor(master) || !waitFor(master->pathAsset()))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get master"));
        // The row already lies in the target container: it is left alone and does not count as a
        // duplicate.
        if (row.id == targetId)
            continue;
        const MasterTableItem masterRow = master->row();
        const bool isMasterVersion = masterRow.masterVersionHID == row.hid;
        const bool exists = master->fileExists() && QFileInfo::exists(master->filePathName().toQString());
        // A plain catalogue folder takes the rows as they are, and files travel only with a move.
        // A folder with a reference to a disk folder is handled by planReferencing, which decides
        // about rows and files together.
        if (referenceId.isNull()) {
            // A master version whose own, not referenced, file is not on disk is left out: there
            // is no file to take along with its row.
            if (!(isMasterVersion && !masterRow.reference && !exists))
                rowsToHandle.insert(row.id, row);
            if (!isMove)
                continue;
            if (isMasterVersion && (masterRow.reference || exists)) {
                planIntoCatalogueFolder(r.id, master, row);
                // The target already lists this version through another row. The master version's
                // row is coming in, so the older row is the one to go.
                if (targetRowsByChild.contains(r.id))
                    rowsToDrop.append(targetRowsByChild.value(r.id));
            } else if (targetRowsByChild.contains(r.id) &&
                       targetRowsByChild.value(r.id).hid == masterRow.masterVersionHID) {
                // The opposite case: the target already holds the master version's row, so the row
                // being moved is the spare one. It is still moved with its group and dropped
                // afterwards.
                rowsToDrop.append(row);
            }
        } else {
            planReferencing(r.id, master, row);
        }
    }
    // The working list ends empty.
    for (const SelectionRecord& r : list)
        selection.removeItem(r);
}

AssetPtr<PathAsset> Builder::rowFolder(const ContainerChildItem& row)
{
    AssetPtr<ContainerAsset> c = fetch<ContainerAsset>(row.id);
    if (!waitFor(c))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to get parent container"));
    ContainerItem info = infoOf(c);
    // A stack has no path, so its parent's is used; one step up is enough for a stack that lies in
    // a folder. The returned asset has been waited for, so planSet can use it directly.
    if (info.pathID.isNull()) {
        c = fetch<ContainerAsset>(info.parentID);
        if (!waitFor(c))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get stack's parent"));
    }
    AssetPtr<PathAsset> p = c->pathAsset();
    if (!waitFor(p))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate parent container's path asset"));
    return p;
}

void Builder::planReferencing(const DbID& v, const AssetPtr<ImageMasterAsset>& master, const ContainerChildItem& row)
{
    const MasterTableItem masterRow = master->row();
    // Browsed folders are catalogued in place, so every master of the temporary catalogue is a
    // reference; its files are the user's own, and a drop onto a disk folder is meant to take them.
    const bool keptInPlace = masterRow.reference && master->dbId().db != DbManager::s_tmpDb;
    // Masters kept in place, masters already planned and masters without a file on disk are passed
    // over without being counted. With three versions of one master selected, the first plans the
    // files and the other two return here.
    if (keptInPlace || plannedMasters.contains(master->dbId()) ||
        !QFileInfo::exists(master->filePathName().toQString()))
        return;
    // The destination is the same for the whole command, so it is checked once, when the first
    // master that needs it turns up.
    if (!destinationChecked) {
        AssetPtr<ContainerAsset> folder = fetch<ContainerAsset>(folderId);
        waitFor(folder);
        const ContainerItem info = infoOf(folder);
        if (info.pathID.isNull() || referenceId.isNull())
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get referenced target's path id"));
        // The order matters: both path assets must load, and referencePath keeps the last one,
        // which is that of referenceId.
        for (const DbID& id : {info.pathID, referenceId}) {
            AssetPtr<PathAsset> p = fetch<PathAsset>(id);
            if (p.isNull())
                fail(1, QStringLiteral("CopyMoveVersionCommand failed to get path asset %1:%2")
                    .arg(QString::number(id.db), QString::number(id.id)));
            if (!waitFor(p))
                fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate target's path asset"));
            referencePath = p;
        }
        QString d;
        {
            QReadLocker lock(&PathAsset::s_rwlock);
            d = DbManager::instance()->expandFilesystemPath(referenceId.db, referencePath->getPath()).toQString();
        }
        const QFileInfo dest(d);
        if (!dest.exists())
            fail(10, QStringLiteral("destination doesn't exist: ") + d);
        if (!dest.isDir())
            fail(11, QStringLiteral("destination is not a folder ") + d);
        // Creating a real file is the test of whether the folder can be written, since permission
        // flags need not tell for network or read-only volumes. The name is 30 characters of a
        // fresh UUID without its opening brace, so a clash with an existing file is not to be
        // expected.
        QFile probe(d + QLatin1Char('/') + QUuid::createUuid().toString().mid(1, 30));
        say(QStringLiteral("probe %1").arg(QFileInfo(probe).absoluteFilePath()));
        if (!probe.open(QIODevice::ReadWrite))
            fail(12, QStringLiteral("destination is read-only ") + d);
        probe.close();
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)probe.remove();
        referenceFolder = d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
        destinationChecked = true;
    }
    // A file of the same name in the folder counts as the version being there already; only names
    // are compared. This raises the duplicate count from which run chooses its message.
    if (QFileInfo::exists(referenceFolder + QFileInfo(master->filePathName().toQString()).fileName())) {
        ++duplicates;
        return;
    }
    plannedMasters.insert(master->dbId());
    // The file belongs to all versions of the master, so all their rows come along, not just the
    // selected one. Selecting one of three versions handles three rows. The hid comparison keeps a
    // row from being entered twice under the same container.
    for (const ContainerChildItem& child : tables->containerTable.getCCIsByID(master->versions())) {
        bool seen = false;
        for (const ContainerChildItem& had : rowsToHandle.values(child.id))
            seen = seen || had.hid == child.hid;
        if (!seen)
            rowsToHandle.insert(child.id, child);
    }
    if (!waitFor(master->pathAsset()))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate master's path asset"));
    MasterPlan plan;
    plan.master = master;
    plan.version = v;
    // A move leads the existing master to the new file; a copy leaves it on the old one.
    plan.repoint = isMove;
    plan.destPathId = referenceId;
    plan.destPath = referencePath;
    plan.destFolder = referenceFolder;
    planSet(plan, v, row, true);
    plans.append(plan);
}

// Reached for moves only, hence the repointing without a test of isMove. The path is that of
// folderId, which differs from the target when the drop was on a stack.
void Builder::planIntoCatalogueFolder(const DbID& v, const AssetPtr<ImageMasterAsset>& master,
                                      const ContainerChildItem& row)
{
    // Onto a stack the files go to the folder that holds it.
    AssetPtr<ContainerAsset> folder = fetch<ContainerAsset>(folderId);
    waitFor(folder);
    const ContainerItem info = infoOf(folder);
    AssetPtr<PathAsset> p = fetch<PathAsset>(info.pathID);
    if (p.isNull())
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to get path asset %1:%2")
                    .arg(QString::number(info.pathID.db), QString::number(info.pathID.id)));
    if (!waitFor(p))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate target's path asset"));
    MasterPlan plan;
    plan.master = master;
    plan.version = v;
    plan.repoint = true;
    plan.destPathId = info.pathID;
    plan.destPath = p;
    plan.destFolder = folderOf(p);
    planSet(plan, v, row, false);
    plans.append(plan);
}

// The master's files with one free name stem for all of them, and its versions' previews.
void Builder::planSet(MasterPlan& plan, const DbID& v, const ContainerChildItem& row, bool withDor)
{
    const AssetPtr<ImageMasterAsset>& master = plan.master;
    AssetPtr<PathAsset> from = rowFolder(row);
    for (const DbID& id : master->versions()) {
        // A version that cannot be loaded costs no more than its preview; the master's files are
        // still planned.
        AssetPtr<VersionAsset> version = fetch<VersionAsset>(id);
        if (!waitFor(version))
            continue;
        QString preview;
        {
            QReadLocker lock(&PathAsset::s_rwlock);
            preview = version->getPreviewFileName(from).toQString();
        }
        if (preview.isEmpty() || !QFileInfo::exists(preview) || plannedSources.contains(preview))
            continue;
        PlannedFile f;
        f.key = id;
        f.from = preview;
        f.preview = true;
        // A moved preview has its final name already. For a copy f.to stays empty, as the new
        // version and its uuid do not exist yet.
        if (isMove) {
            QReadLocker lock(&PathAsset::s_rwlock);
            f.to = version->getPreviewFileName(plan.destPath).toQString();
        }
        plannedSources.insert(preview);
        plan.files.append(f);
    }

    const QString path = master->filePathName().toQString();
    const QFileInfo info(path);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    // For /p/IMG.CR2 the candidates are IMG.CR2, IMG.CR2.xmp, IMG.xmp, IMG.thm and IMG.wav, and
    // with withDor also IMG.CR2.dor. completeBaseName cuts at the last dot, so a.b.CR2 has the
    // stem a.b.
    QStringList set{path, path + QStringLiteral(".xmp"), base + QStringLiteral(".xmp"), base + QStringLiteral(".thm"),
                    base + QStringLiteral(".wav")};
    if (withDor)
        set << path + QStringLiteral(".dor");
    QStringList present;
    for (const QString& p : qAsConst(set)) {
        // Keeps what is on disk and not claimed by an earlier plan. The test against present
        // removes repeats, as when the master's own extension equals one of the side files'.
        if (!plannedSources.contains(p) && !present.contains(p) && QFileInfo::exists(p))
            present << p;
    }
    const QString stem = info.completeBaseName();
    auto nameFor = [&](const QString& p, int n) {
        const QString name = QFileInfo(p).fileName();
        if (n == 0)
            return plan.destFolder + name;
        // The number goes between the stem and the rest of the name, so side files still match
        // their master: with n = 2, IMG.CR2.xmp becomes IMG_2.CR2.xmp.
        return plan.destFolder + stem + QStringLiteral("_%1").arg(n) + name.mid(stem.size());
    };
    // Finds the lowest number under which the whole set is free, 0 being the unchanged names. If
    // IMG.xmp alone is taken, IMG.CR2 moves on to IMG_1.CR2 as well; numbering files one by one
    // would tear the set apart.
    int n = 0;
    for (;; ++n) {
        bool free = true;
        for (const QString& p : qAsConst(present)) {
            const QString to = nameFor(p, n);
            // Moving within one folder keeps every name.
            if (QFileInfo(to).absoluteFilePath() == QFileInfo(p).absoluteFilePath())
                continue;
            if (QFileInfo::exists(to) || reserved.contains(to))
                free = false;
        }
        if (free)
            break;
    }
    for (const QString& p : qAsConst(present)) {
        PlannedFile f;
        f.key = v;
        f.from = p;
        f.to = nameFor(p, n);
        if (QFileInfo(f.to).absoluteFilePath() == QFileInfo(p).absoluteFilePath())
            continue;
        // Reserved at once, so that the next master planned sees this name as taken although no
        // file has been moved yet.
        reserved.insert(f.to);
        plannedSources.insert(p);
        plan.files.append(f);
    }
    // Set even when the master file is not in the list, for instance because it already lies in
    // the destination folder.
    plan.masterTo = nameFor(path, n);
}

void Builder::sourceCheck()
{
    for (const DbID& key : rowsToHandle.uniqueKeys()) {
        AssetPtr<ContainerAsset> c = fetch<ContainerAsset>(key);
        if (c.isNull())
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get parent container"));
        waitFor(c);
        ContainerItem info = infoOf(c);
        if (info.pathID.isNull()) {
            // Notes which sources are stacks. closeGroup relies on this list to decide whether a
            // group gets a stack of its own, so this check has to run before the catalogue pass.
            if (keepStacks && !sourceStacks.contains(key))
                sourceStacks.append(key);
            c = fetch<ContainerAsset>(info.parentID);
            if (!waitFor(c))
                fail(1, QStringLiteral("CopyMoveVersionCommand failed to get stack's parent"));
        }
        if (!waitFor(c->pathAsset()))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to validate parent container's path asset"));
    }
}

void Builder::cataloguePass()
{
    for (const DbID& key : rowsToHandle.uniqueKeys()) {
        QList<ContainerChildItem> group;
        QList<DbID> originals;
        QList<HID> originalHids;
        for (ContainerChildItem w : rowsToHandle.values(key)) {
            // Saved before the hid may be cleared below. It is the only link from a copied row
            // back to the row it was made from.
            originalHids.append(w.hid);
            const DbID v = w.childID;
            handling = v;
            lastHandled = v;
            // Called for its effect: the version gets a record even if nothing is added to it
            // later, so undo and redo visit its dropped rows as well.
            record(v);
            // Copying into a disk folder makes new files, so it needs new versions and masters.
            // Copying into a plain catalogue folder just adds another row for the same version.
            if (!isMove && referenceId.isValid()) {
                AssetPtr<VersionAsset> version = fetch<VersionAsset>(v);
                if (!waitFor(version) || !waitFor(version->imageMaster()))
                    fail(1, QStringLiteral("CopyMoveVersionCommand failed to get version"));
                w.childID = copyVersion(v, version->imageMaster());
                // copyVersion enters the master's copy into this map, so the lookup has to come
                // second.
                w.master = copyMasterOf.value(version->imageMaster()->dbId());
            }
            if (!isMove)
                w.hid = HID();
            group.append(w);
            originals.append(v);
        }
        closeGroup(key, group, originals);
        // Has to follow closeGroup, which leaves in added the new rows with the hids they
        // received.
        if (!isMove && referenceId.isValid())
            setCopiedMasterVersions(added, originalHids);
    }
    if (isMove)
        dropRows();
    handling = DbID();
}

void Builder::closeGroup(const DbID& source, QList<ContainerChildItem>& group, const QList<DbID>& originals)
{
    // Changes that concern the whole group, such as a stack made or dissolved, are noted with the
    // group's last version, so they are replayed once.
    BUndoData& last = record(originals.last());
    DbID entered = targetId;
    // Taken before the rows get their new container id; the source's memory is later cleared of
    // these rows.
    QList<ContainerChildItem> before = group;
    // A new stack is made only for two or more rows from one source stack. A single row enters the
    // target directly, as a stack of one would be dissolved anyway.
    if (sourceStacks.contains(source) && group.size() > 1 && keepStacks) {
        ContainerItem info;
        info.open = true;
        info.parentID = targetId;
        if (!tables->containerInfoTable.addItem(info, IDTable::Container, targetId.db))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to add new stack"));
        ContainerChildItem stackRow;
        stackRow.childID = info.id;
        stackRow.type = 4;
        stackRow.isStack = true;
        stackRow.id = targetId;
        QList<ContainerChildItem> rows{stackRow};
        if (!addRows(target, rows, false))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to add new stack"));
        last.m_containersAdded.insert(info.id, qMakePair(targetId, rows.first().hid));
        ContainerItem stack;
        stack.id = info.id;
        for (ContainerChildItem& w : group)
            w.id = info.id;
        // The members are written straight to the table under the new stack's id. This bypasses
        // addRows, so rollback has no memory change to reverse for them; the transaction covers
        // the rows.
        if (!tables->containerTable.addItem(stack, group, true))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to add new stack"));
        entered = info.id;
    } else {
        for (ContainerChildItem& w : group)
            w.id = targetId;
        if (!addRows(target, group, true))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to add children"));
    }
    // Copied before the group is cleared at the end, for the step that sets the master versions.
    if (!isMove)
        added = group;
    if (isMove) {
        AssetPtr<ContainerAsset> s = fetch<ContainerAsset>(source);
        if (!waitFor(s))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to get parent container"));
        removeRows(s, before);
        // group and originals were filled side by side, so the same index gives the row and the
        // version it came from. The pair names the old and the new container.
        for (int i = 0; i < group.size(); ++i)
            record(originals[i]).m_restoreParents.insert(group[i].hid, qMakePair(source, entered));
        const ContainerItem info = infoOf(s);
        if (info.pathID.isNull()) {
            // The rows left are read from the catalogue: the stack's memory may not hold them all.
            QList<ContainerChildItem> left;
            {
                BSqlQuery q(source.db, false);
                // Runs after the group's rows have been given their new container id. Rows marked
                // as removed do not keep a stack alive.
                if (!AssetDB::run(q, QStringLiteral("SELECT hid FROM Container WHERE id = ? AND remove = 0"),
                                  {AssetDB::key(source.id)}))
                    fail(1, QStringLiteral("CopyMoveVersionCommand failed to read the stack's rows"));
                while (q.next()) {
                    ContainerChildItem c;
                    c.hid = HID(source.db, q.value(0).toULongLong());
                    left.append(c);
                }
            }
            // Unread, a row would be rewritten without the version it names.
            for (ContainerChildItem& c : left)
                if (!tables->containerTable.getItemByHid(c))
                    fail(1, QStringLiteral("CopyMoveVersionCommand failed to read the stack's rows"));
            AssetPtr<ContainerAsset> parent = fetch<ContainerAsset>(info.parentID);
            if (!waitFor(parent))
                fail(1, QStringLiteral("CopyMoveVersionCommand failed to get stack's parent"));
            // With two or more rows left the stack stays. With one, that row moves up to the
            // stack's parent and the stack goes; with none, only the stack goes. Moving two out of
            // a stack of three therefore frees the third.
            if (left.size() == 1) {
                QList<ContainerChildItem> one{left.first()};
                removeRows(s, one);
                one.first().id = info.parentID;
                if (!addRows(parent, one, true))
                    fail(1, QStringLiteral("CopyMoveVersionCommand failed to move the last stack member"));
                last.m_restoreParents.insert(one.first().hid, qMakePair(source, info.parentID));
            }
            if (left.size() <= 1) {
                ContainerChildItem stackRow;
                // The stack's own row is looked up in the parent's memory by the child it names.
                // Its hid is needed both to delete the row and for the record that can bring it
                // back.
                for (const ContainerChildItem& c : childrenOf(parent)) {
                    if (c.childID == source)
                        stackRow = c;
                }
                if (stackRow.hid.isNull())
                    fail(1, QStringLiteral("CopyMoveVersionCommand failed to remove the emptied stack"));
                QList<ContainerChildItem> rows{stackRow};
                removeRows(parent, rows);
                if (!tables->containerTable.removeHID(stackRow.hid) || !tables->containerInfoTable.removeID(source))
                    fail(1, QStringLiteral("CopyMoveVersionCommand failed to remove the emptied stack"));
                last.m_containersRemoved.insert(source, qMakePair(info.parentID, stackRow.hid));
            }
        }
    } else {
        // A copy changes nothing in the source, so the record needs only each new row and the
        // container it entered.
        for (int i = 0; i < group.size(); ++i)
            record(originals[i]).m_childrenAdded.append(qMakePair(group[i].hid, entered));
    }
    group.clear();
}

// Rows a move leaves doubled in T go once every group is in: T keeps one row per version. They
// are kept apart from the record, whose replay of removed versions would remove the versions.
void Builder::dropRows()
{
    if (rowsToDrop.isEmpty())
        return;
    for (ContainerChildItem d : qAsConst(rowsToDrop)) {
        // Read again because the rows were noted during planning. One that is gone or no longer
        // lies in the target needs no dropping.
        if (!tables->containerTable.getItemByHid(d) || d.id != targetId)
            continue;
        QList<ContainerChildItem> one{d};
        removeRows(target, one);
        if (!tables->containerTable.removeHID(d.hid))
            fail(1, QStringLiteral("CopyMoveVersionCommand failed to remove a row"));
        // Entered only after the row has been removed; replayDropped later removes or restores
        // exactly these rows.
        dropped[d.childID].append(d);
    }
    rowsToDrop.clear();
}

bool Builder::addRows(const AssetPtr<ContainerAsset>& c, QList<ContainerChildItem>& rows, bool inTransaction)
{
    if (!c->addChildren(rows, inTransaction, true))
        return false;
    // Noted only on success and after the call, so the entry holds the rows with the hids they
    // were given and rollback can find them.
    memory.append(MemoryChange{c, rows, true});
    return true;
}

void Builder::removeRows(const AssetPtr<ContainerAsset>& c, QList<ContainerChildItem> rows)
{
    // The list is taken by value because the container id is overwritten here, while callers go on
    // using their own rows. Only memory changes; the table rows are dealt with by the caller.
    for (ContainerChildItem& r : rows)
        r.id = c->dbId();
    c->removeChildrenRefs(rows, true, true);
    memory.append(MemoryChange{c, rows, false});
}

// A copied master's master version is the copy of the source master's master version.
void Builder::setCopiedMasterVersions(const QList<ContainerChildItem>& group, const QList<HID>& originalHids)
{
    // If source rows 5 and 6 belong to one master and 5 is its master version, the copy made from
    // 5 becomes the master version of the copied master, and the copy made from 6 changes nothing.
    // group and originalHids must be in the same order for this.
    for (int i = 0; i < group.size() && i < originalHids.size(); ++i) {
        const ContainerChildItem& row = group[i];
        for (auto it = copyMasterOf.constBegin(); it != copyMasterOf.constEnd(); ++it) {
            if (it.value() != row.master)
                continue;
            if (tables->masterTable.getItem(it.key()).masterVersionHID != originalHids[i])
                continue;
            MasterTableItem copy = tables->masterTable.getItem(it.value());
            copy.masterVersionHID = row.hid;
            if (!tables->masterTable.updateItem(copy))
                fail(1, QStringLiteral("CopyMoveVersionCommand failed to set the copy's master version"));
        }
    }
}

// A new master row for the copied file and a version of it with the source's settings, links
// and thumbnails.
DbID Builder::copyVersion(const DbID& v, const AssetPtr<ImageMasterAsset>& master)
{
    VersionTableItem source;
    source.id = v;
    if (!tables->versionTable.getItem(source))
        fail(1, QStringLiteral("New Version Command failed to make new version"));
    DbID settings, importSettings;
    if (source.settingID.isValid())
        importSettings = tables->newSettingsTable.duplicateSettings(source.settingID, DbID(), true);
    QString copyPath;
    // The planned path is needed now, although the file arrives later, because the new master row
    // is made from its name. A master without a plan cannot be copied.
    for (const MasterPlan& plan : qAsConst(plans)) {
        if (plan.master == master)
            copyPath = plan.masterTo;
    }
    if (copyPath.isEmpty())
        fail(1, QStringLiteral("New Version Command failed to make new version"));
    DbID copyMaster = copyMasterOf.value(master->dbId());
    // The first version of a master creates the copied master and later ones find it in the map.
    // Three versions of one file thus give three new versions of a single new master.
    if (copyMaster.isNull()) {
        QString stored;
        {
            QReadLocker lock(&PathAsset::s_rwlock);
            stored = referencePath->getPath().toQString();
        }
        MasterTableItem row = tables->masterTable.getItemOrAdd(BString(QFileInfo(copyPath).fileName()),
                                                               BString(stored), BString(), referenceId, HID());
        if (row.id.isNull())
            fail(1, QStringLiteral("New Version Command failed to make new version"));
        copyMaster = row.id;
        copyMasterOf.insert(master->dbId(), copyMaster);
        newMasters.append(qMakePair(copyMaster, copyPath));
        // The copy's master carries the source master's EXIF data and thumbnail.
        MasterTableItem original = tables->masterTable.getItem(master->dbId());
        if (original.exifID.isValid()) {
            XQString exif = tables->exifTable.getExif(original.exifID);
            row.exifID = tables->exifTable.addExif(exif, targetId.db);
        }
        if (original.thumbID.isValid()) {
            ThumbTable::ThumbTableData blob = tables->thumbTable.getThumb(original.thumbID);
            // Takes charge of the buffer that getThumb handed over, so it is released on every way
            // out, exceptions included.
            std::unique_ptr<unsigned char[]> owned(blob.data);
            if (blob.data && blob.size)
                row.thumbID = tables->thumbTable.addThumb(blob, targetId.db);
        }
        // Left empty for now: the row that will be its master version does not exist until
        // closeGroup has added the group.
        row.masterVersionHID = HID();
        if (!tables->masterTable.updateItem(row))
            fail(1, QStringLiteral("New Version Command failed to make new version"));
    }
    VersionTableItem item;
    item.name = source.name;
    item.masterID = copyMaster;
    item.settingID = settings;
    item.importSettingID = importSettings;
    item.uuid = BString(QUuid::createUuid().toString());
    item.sortdate = source.sortdate;
    // The version is added before its settings because they are stored under its id, which is
    // known only after this call.
    if (!tables->versionTable.addItem(item, targetId.db) || item.id.isNull())
        fail(1, QStringLiteral("New Version Command failed to make new version"));
    // The copy's settings are kept under its own id, where its settings asset, the bulk commands
    // and every reader through settingID meet.
    if (source.settingID.isValid()) {
        settings = item.id;
        if (!tables->newSettingsTable.duplicateSettings(source.settingID, settings, true).isValid() ||
            !tables->settingsTable.addSettings(settings, targetId.db))
            fail(1, QStringLiteral("New Version Command failed to make new version"));
        item.settingID = settings;
    }
    {
        // Copies the Browse entries of the source version inside the database, putting the new
        // version in place of childID. Both ids are plain numbers, so they are set into the text
        // directly.
        BSqlQuery q(targetId.db, true);
        const QString sql = QStringLiteral("INSERT INTO Browse (id,childID,value,master,private,implied,remove) SELECT "
                                           "id,'%1',value,master,private,implied,remove FROM Browse WHERE childID='%2'")
                                .arg(QString::number(item.id.id), QString::number(v.id));
        if (!q.exec(sql)) {
            say(sql);
            fail(1, q.lastError().text());
        }
    }
    // undo and redo use this list to hide the copies' Browse entries and to show them again.
    copied.append(item.id);
    // Rating, label and tag follow the copied settings.
    if (settings.isValid()) {
        QMultiMap<int, NewSettingsItem> items;
        // Unread, the copy keeps the source's rating, label and tag.
        (void)tables->newSettingsTable.getItems(items, settings, 0);
        for (const NewSettingsItem& s : qAsConst(items)) {
            if (s.name == QLatin1String("rating"))
                item.rating = s.value.toInt();
            else if (s.name == QLatin1String("label"))
                item.label = s.value.toInt();
            else if (s.name == QLatin1String("tag"))
                item.tag = s.value.toInt();
        }
    }
    if (source.thumbID.isValid()) {
        ThumbTable::ThumbTableData blob = tables->thumbTable.getThumb(source.thumbID);
        std::unique_ptr<unsigned char[]> owned(blob.data);
        if (blob.data && blob.size) {
            item.thumbID = tables->thumbTable.addThumb(blob, targetId.db);
            if (item.thumbID.isNull())
                fail(1, QStringLiteral("Failure to make new thumbnail"));
        }
    }
    // Second write of the same row: it stores the settings id, rating, label, tag and thumbnail
    // that were set after the version had been added.
    if (!tables->versionTable.updateItem(item))
        fail(1, QStringLiteral("Failure to make new thumbnail vers 2"));
    // Lets the file pass find the copy's uuid from the original version when it names the preview.
    copies.insert(v, item.id);
    return item.id;
}

void Builder::filePass()
{
    int total = 0;
    for (const MasterPlan& plan : qAsConst(plans))
        total += plan.files.size();
    progress.reset(new Progress(isMove ? QObject::tr("Moving files") : QObject::tr("Copying files"), total));
    int done = 0;
    for (MasterPlan& plan : plans) {
        // Taken before the files move, so the master file can be recognised among the plan's files
        // even after it has gone.
        const QString masterPath = QFileInfo(plan.master->filePathName().toQString()).absoluteFilePath();
        for (PlannedFile& f : plan.files) {
            progress->setValue(++done);
            if (!QFileInfo::exists(f.from))
                continue;
            QString to = f.to;
            if (f.preview && !isMove) {
                VersionTableItem copy;
                // A preview whose version was not copied has nothing to be named after and is
                // passed over.
                copy.id = copies.value(f.key);
                if (copy.id.isNull() || !tables->versionTable.getItem(copy))
                    continue;
                to = previewName(plan.destFolder, copy.uuid.toQString());
            }
            if (to.isEmpty())
                continue;
            if (f.preview) {
                const QFileInfo p(to);
                // A preview gives way to a taken name: x.prv.noindex becomes x.prv_1.noindex, then
                // x.prv_2.noindex, always counted from the first name.
                for (int n = 1; QFileInfo::exists(to); ++n)
                    to = QStringLiteral("%1/%2_%3.%4")
                        .arg(p.absolutePath(), p.completeBaseName(), QString::number(n), p.suffix());
            } else if (QFileInfo::exists(to)) {
                // The name was free when planned; something took it since.
                fail(4113, QStringLiteral("File error : destination taken ") + to);
            }
            QString error;
            // The lists below are extended only after a transfer has succeeded, so rollback
            // touches completed files only. A failure stops the whole pass.
            if (!transfer(f.from, to, isMove, error))
                fail(4113, QStringLiteral("File error %1 : %2").arg(f.from, error));
            say(QStringLiteral("%1 %2 to %3").arg(isMove ? "Successfully moved" : "Successfully copied", f.from, to));
            BUndoData& r = record(lastHandled);
            if (isMove) {
                movedFiles.append(qMakePair(f.from, to));
                r.m_filesMoved.append(qMakePair(BString(f.from), BString(to)));
            } else {
                copiedFiles.append(qMakePair(f.from, to));
                r.m_filesCopied.append(qMakePair(BString(f.from), BString(to)));
            }
            // A move is followed by repoint, which reads this path to see where the master file is
            // now.
            if (QFileInfo(f.from).absoluteFilePath() == masterPath)
                plan.masterTo = to;
        }
        // Waits for all files of this master, so its row and reader never name a place the set has
        // not reached.
        if (plan.repoint)
            repoint(plan);
    }
}

// Points a moved master at the file it now is, once its files are there, inside the transaction.
void Builder::repoint(const MasterPlan& plan)
{
    const AssetPtr<ImageMasterAsset>& m = plan.master;
    // Read before the master is rekeyed, since afterwards the master answers with the new place.
    const BString oldFull = m->filePathName();
    if (QFileInfo::exists(oldFull.toQString()) || !QFileInfo::exists(plan.masterTo))
        return; // its file did not move
    // Held over the row, the key and the reader, so no other thread that takes this lock sees the
    // master half changed.
    QMutexLocker lock(m->dataLock());
    MasterFileTableItem row;
    if (!masterFileRow(m->dbId(), row))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to read the master's file row"));
    Repointed back{m, row.filename, row.path.id, oldFull};
    row.setPathID(plan.destPathId, true);
    row.filename = BString(QFileInfo(plan.masterTo).fileName());
    if (!tables->masterFileTable.updateItem(row))
        fail(1, QStringLiteral("CopyMoveVersionCommand failed to write the master's file row"));
    // Entered between the table write and the rekey: a failed write leaves nothing in memory to
    // reverse, and anything later is covered by rollback.
    repointed.append(back);
    m->rekey(row.filename, plan.destPathId);
    AssetPtr<CameraReaderAsset> reader = m->cameraReaderAsset();
    if (!reader.isNull() && reader->cameraReader())
        reader->cameraReader()->setFileName(BString(plan.masterTo));
    lock.unlock();
    // With the file pairs: undo puts the files back before it re-points the master.
    record(lastHandled).m_mastersMoved.insert(
        m->dbId(), qMakePair(qMakePair(back.oldPath, oldFull), qMakePair(plan.destPathId, BString(plan.masterTo))));
}

void Builder::fileDates()
{
    for (const auto& entry : qAsConst(newMasters)) {
        MasterFileTableItem row;
        const BString path(entry.second);
        // Dates are stored only when the copied file is there and the row still bears its name;
        // otherwise they would describe another file.
        if (!masterFileRow(entry.first, row) || !QFileInfo::exists(entry.second) ||
            row.filename.toQString() != QFileInfo(entry.second).fileName())
            continue;
        row.setFileDate(MasterFileTable::readFileDate(path));
        row.setXmpDate(MasterFileTable::readXmpDate(path));
        // Without them the file counts as changed since and is read again: nothing is lost.
        if (!tables->masterFileTable.updateItem(row))
            qDebug() << "The copied master keeps no file dates:" << entry.second;
    }
}

// Puts everything back after a failure inside the transaction.
void Builder::rollback()
{
    // A failure in planning comes here as well, with no transaction open and empty lists, and then
    // passes through without effect.
    if (inTransaction) {
        // Whatever goes wrong here must not stop the steps below, which put masters, rows and
        // files back.
        try {
            (void)query->connection().rollback(); // failing already; the handle logs a refused one
        } catch (...) {
        }
        inTransaction = false;
    }
    query.reset();
    // Goes backwards, so that of several changes to one master the oldest state is the one that
    // remains.
    for (int i = repointed.size() - 1; i >= 0; --i) {
        const Repointed& back = repointed[i];
        QMutexLocker lock(back.master->dataLock());
        back.master->rekey(back.oldName, back.oldPath);
        AssetPtr<CameraReaderAsset> reader = back.master->cameraReaderAsset();
        if (!reader.isNull() && reader->cameraReader())
            reader->cameraReader()->setFileName(back.oldFull);
    }
    repointed.clear();
    // Rows in memory follow the rows of the catalogue back.
    for (int i = memory.size() - 1; i >= 0; --i) {
        MemoryChange& c = memory[i];
        // Each change is answered by its opposite, newest first. A row that left a stack and then
        // entered a folder leaves the folder again before it returns to the stack.
        if (c.added)
            c.container->removeChildrenRefs(c.rows, true, true);
        else
            c.container->addChildrenRefs(c.rows, true);
    }
    memory.clear();
    for (int i = movedFiles.size() - 1; i >= 0; --i) {
        const auto& m = movedFiles.at(i);
        // Each file gets its own series of attempts. One that cannot go back is logged, and the
        // remaining files are still tried.
        if (!retried([&] {
                QString error;
                return transfer(m.second, m.first, true, error);
            }))
            say(QStringLiteral("Could not move back %1 to %2").arg(m.second, m.first));
    }
    for (const auto& c : qAsConst(copiedFiles)) {
        // A copy that is already gone counts as removed, so it costs no further attempts.
        if (!retried([&] { return QFile::remove(c.second) || !QFileInfo::exists(c.second); }))
            say(QStringLiteral("Could not remove the copy %1").arg(c.second));
    }
    movedFiles.clear();
    copiedFiles.clear();
    // Rows made and changed are gone with the transaction: no record may replay them.
    records.clear();
    copied.clear();
    dropped.clear();
}

} // namespace

CopyMoveVersionCommand::CopyMoveVersionCommand(const SelectionList& selection, DbID target, bool keepStacks,
                                               bool isMove, unsigned)
    : SelectionCommand(selection)
{
    Builder builder(*workingList(), target, keepStacks, isMove, m_undoDataByVersion, m_copiedVersions,
                    m_droppedRows);
    // Outside the try block: prepare changes nothing, so its failure goes to the caller with no
    // rollback and no message box.
    builder.prepare();
    try {
        builder.run();
    } catch (int value) {
        // The transaction and the files are dealt with before a message can open, so nothing stays
        // half done while the user reads. The progress display is taken down for the same reason,
        // before the box appears.
        builder.rollback();
        builder.progress.reset();
        if (value == 10)
            critical(QObject::tr("Unable to complete the action.  The destination folder does not exist."));
        else if (value == 11)
            critical(QObject::tr("Unable to complete the action.  The destination was not a valid folder."));
        else if (value == 12)
            critical(QObject::tr("Unable to complete the action.  The destination folder is read-only."));
        else if (value != 2)
            critical(QObject::tr("Unable to complete the action. The versions were not moved or copied."));
        // Passes on the original int, so the caller still receives the value that was thrown.
        throw;
    }
}

CopyMoveVersionCommand::~CopyMoveVersionCommand() = default;

bool CopyMoveVersionCommand::filesCanGo(bool back) const
{
    // Looks at the files of all records before the first one moves, so an undo or redo that cannot
    // work is refused while nothing has changed.
    for (const BUndoData& r : m_undoDataByVersion) {
        for (const auto& m : r.m_filesMoved) {
            // The pairs are stored as (old, new). For undo the file must be at the new place and
            // the old one free; for redo it is the other way round.
            const QString from = (back ? m.second : m.first).toQString();
            const QString to = (back ? m.first : m.second).toQString();
            if (!QFileInfo::exists(from) || QFileInfo::exists(to)) {
                say(QStringLiteral("%1 CopyMoveVersionCommand failed to move %2\n\tto:%3")
                        .arg(back ? QStringLiteral("Undo") : QStringLiteral("Redo"), from, to));
                return false;
            }
        }
        for (const auto& c : r.m_filesCopied) {
            const QString source = c.first.toQString(), copy = c.second.toQString();
            // A copy goes only while its source is there as it was copied: else it is the one left.
            const bool fine = back ? !QFileInfo::exists(copy) || ImportFilePlacement::sameContent(source, copy)
                                   : QFileInfo::exists(source) && !QFileInfo::exists(copy);
            if (!fine) {
                say(QStringLiteral("CopyMoveVersionCommand: the copy %1 of %2 cannot be %3").arg(copy, source,
                        back ? QStringLiteral("removed") : QStringLiteral("made again")));
                return false;
            }
        }
    }
    return true;
}

// Memory follows each row only; the answer says whether every row followed.
bool CopyMoveVersionCommand::replayDropped(const DbID& version, bool back)
{
    AssetManager* tables = AssetManager::instance();
    bool all = true;
    for (ContainerChildItem d : m_droppedRows.value(version)) {
        AssetPtr<ContainerAsset> c = fetch<ContainerAsset>(d.id);
        waitFor(c);
        QList<ContainerChildItem> one{d};
        // The table decides: when it refuses a row, memory is left as it was and the loop goes on
        // to the next one.
        if (!(back ? tables->containerTable.unRemoveHID(d.hid) : tables->containerTable.removeHID(d.hid))) {
            all = false;
            continue;
        }
        // Without a loaded container there is no memory to adjust, and the change in the table is
        // enough.
        if (c.isNull())
            continue;
        if (back)
            c->addChildrenRefs(one, true);
        else
            c->removeChildrenRefs(one, true, true);
    }
    return all;
}

bool CopyMoveVersionCommand::undo()
{
    Progress progress(QObject::tr("Undo moving files"), 0, !m_undoDataByVersion.isEmpty());
    bool ok = filesCanGo(true);
    for (auto it = m_undoDataByVersion.begin(); it != m_undoDataByVersion.end() && ok; ++it) {
        BUndoData& r = it.value();
        // Collects the pairs already moved back for this version, so that a failure in the same
        // record can send them forward again.
        QList<QPair<BString, BString>> back;
        for (const auto& m : qAsConst(r.m_filesMoved)) {
            const QString from = m.second.toQString(), to = m.first.toQString();
            if (!retried([&] {
                    QString error;
                    return transfer(from, to, true, error);
                })) {
                say(QStringLiteral("Undo CopyMoveVersionCommand failed to move %1\n\tto:%2").arg(from, to));
                ok = false;
                break;
            }
            back.append(m);
            progress.advance();
        }
        // Copies are removed only after all moved files of the record are back. A copy that is no
        // longer there counts as removed.
        if (ok) {
            for (const auto& c : qAsConst(r.m_filesCopied)) {
                const QString copy = c.second.toQString();
                if (!retried([&] {
                        say(QStringLiteral("trying to remove ") + copy);
                        return QFile::remove(copy) || !QFileInfo::exists(copy);
                    }))
                    ok = false;
            }
        }
        if (ok) {
            // Dropped rows return before the record is replayed, the reverse of the order in redo.
            // If they cannot, the record is not touched; if the record then fails, they are
            // dropped again.
            ok = replayDropped(it.key(), true) && r.undo();
            if (!ok && !replayDropped(it.key(), false))
                say(QStringLiteral("CopyMoveVersionCommand::undo() could not drop a row again"));
        }
        if (!ok) {
            // The rows still name the new places: the files go there again.
            for (const auto& m : qAsConst(back)) {
                QString error;
                transfer(m.first.toQString(), m.second.toQString(), true, error);
            }
        }
        progress.advance();
    }
    if (ok) {
        // The Browse entries are marked as removed, not deleted, so redo can show them again by
        // clearing the mark.
        for (const DbID& id : qAsConst(m_copiedVersions)) {
            BSqlQuery q(id.db, true);
            if (!q.exec(QStringLiteral("UPDATE Browse SET remove = 1 WHERE childID = %1").arg(id.id)))
                ok = false;
        }
        // The copies leave the metadata browser's numbers with their Browse rows.
        CommandServices::uncountVersions(m_copiedVersions);
    }
    if (ok) {
        SelectionCommand::undo();
    } else {
        say(QStringLiteral("CopyMoveVersionCommand::undo error. Aborting"));
        say(QStringLiteral("CopyMoveVersionCommand::undo() error"));
    }
    return ok;
}

bool CopyMoveVersionCommand::redo()
{
    Progress progress(QObject::tr("Redo moving files"), 0, !m_doneInConstructor);
    // On the first call the files already lie at their new places, which this check would refuse,
    // so it is skipped. The records are still replayed and the counts renewed on that call.
    bool ok = m_doneInConstructor || filesCanGo(false);
    for (auto it = m_undoDataByVersion.begin(); it != m_undoDataByVersion.end() && ok; ++it) {
        BUndoData& r = it.value();
        QList<QPair<BString, BString>> done;
        // Copies made again for this record. If the record fails later they are deleted, while the
        // files in done are moved back.
        QStringList made;
        if (!m_doneInConstructor) {
            for (const auto& m : qAsConst(r.m_filesMoved)) {
                const QString from = m.first.toQString(), to = m.second.toQString();
                if (!retried([&] {
                        QString error;
                        return transfer(from, to, true, error);
                    })) {
                    say(QStringLiteral("Redo CopyMoveVersionCommand failed to move %1\n\tto:%2").arg(from, to));
                    ok = false;
                    break;
                }
                done.append(m);
            }
            for (const auto& c : qAsConst(r.m_filesCopied)) {
                // After a failed move or copy the remaining files of this record are not tried.
                if (!ok)
                    break;
                const QString from = c.first.toQString(), to = c.second.toQString();
                if (!retried([&] {
                        say(QStringLiteral("trying to re-copy %1\t\tto:%2").arg(from, to));
                        QString error;
                        return transfer(from, to, false, error);
                    }))
                    ok = false;
                else
                    made << to;
            }
        }
        if (ok) {
            ok = r.redo();
            // A row that cannot be dropped is only logged: the files and the record have already
            // gone through, and a row too many does not undo them.
            if (ok && !m_doneInConstructor && !replayDropped(it.key(), false))
                say(QStringLiteral("CopyMoveVersionCommand::redo() could not drop a row"));
        }
        if (!ok) {
            for (const auto& m : qAsConst(done)) {
                QString error;
                transfer(m.second.toQString(), m.first.toQString(), true, error);
            }
            for (const QString& copy : qAsConst(made))
                // Clean-up of a temporary or of a failed step: the answer already given stands.
                (void)QFile::remove(copy);
        }
        if (!m_doneInConstructor)
            progress.advance();
    }
    if (ok) {
        for (const DbID& id : qAsConst(m_copiedVersions)) {
            BSqlQuery q(id.db, true);
            if (!q.exec(QStringLiteral("UPDATE Browse SET remove = 0 WHERE childID = %1").arg(id.id)))
                ok = false;
        }
        // On the first redo this enters the copies into the metadata browser's numbers.
        CommandServices::recountVersions(m_copiedVersions);
    }
    if (ok)
        SelectionCommand::redo();
    else
        say(QStringLiteral("CopyMoveVersionCommand::redo() error. Aborting"));
    // Cleared whatever the outcome, so later calls take the full way through the files.
    m_doneInConstructor = false;
    return ok;
}
