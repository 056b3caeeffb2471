#include "Commands/RenameVersionCommand.h"

#include "Catalogue/AssetDB.h"
#include "Catalogue/ContainerTable.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/MasterFileTable.h"
#include "Asset/PathAsset.h"
#include "Rename/Rename.h"
#include "Asset/VersionAsset.h"
#include "Commands/VersionCommandSupport.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QThread>

using namespace versioncommands;

std::function<int(const QString&, const QString&)> RenameVersionCommand::s_askRenameProblem;
std::function<bool(const QString&, const QString&)> RenameVersionCommand::s_renameFile;
int RenameVersionCommand::s_replayPauseMs = 1000;

namespace {

void say(const QString& text)
{
    qDebug().noquote() << text;
}

struct PlanningEnded {
};

struct Move {
    DbID version;
    QString from;
    QString to;
};

bool renameOnDisk(const QString& from, const QString& to)
{
    if (RenameVersionCommand::s_renameFile)
        return RenameVersionCommand::s_renameFile(from, to);
    // A rename never replaces a file that is already there.
    if (QFileInfo::exists(to))
        return false;
    QFile file(from);
    if (file.rename(to))
        return true;
    say(QStringLiteral("File error %1 : %2").arg(QString::number(int(file.error())), file.errorString()));
    return false;
}

int askProblem(const QString& from, const QString& to)
{
    if (RenameVersionCommand::s_askRenameProblem)
        return RenameVersionCommand::s_askRenameProblem(from, to);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return RenameVersionCommand::Abort;
    const QMessageBox::StandardButton b = QMessageBox::critical(
        nullptr, globals ? globals->dialogTitle() : QCoreApplication::applicationName(),
        QStringLiteral("There was a problem renaming %1 to %2").arg(from, to),
        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry);
    if (b == QMessageBox::Retry)
        return RenameVersionCommand::Retry;
    if (b == QMessageBox::Ignore)
        return RenameVersionCommand::Ignore;
    return RenameVersionCommand::Abort;
}

// A replayed move: five attempts, a pause after each.
bool moveWithRetries(const QString& from, const QString& to)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const bool ok = renameOnDisk(from, to);
        if (RenameVersionCommand::s_replayPauseMs > 0)
            QThread::msleep(RenameVersionCommand::s_replayPauseMs);
        if (ok)
            return true;
    }
    return false;
}

// Moves back what an Abort leaves done: five attempts each, a pause only after a failure.
void moveBack(const QList<QPair<BString, BString>>& done)
{
    for (int i = done.size() - 1; i >= 0; --i) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (renameOnDisk(done.at(i).second.toQString(), done.at(i).first.toQString()))
                break;
            if (RenameVersionCommand::s_replayPauseMs > 0)
                QThread::msleep(RenameVersionCommand::s_replayPauseMs);
        }
    }
}

// One plain file name: no separator, no NUL, not "." or "..".
bool isOneFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString completeBaseName(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString suffixOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

RenameVersionCommand::RenameVersionCommand(const SelectionList& selection, const BString& tmpl, bool childMode,
                                           int sequenceStart, QString jobName)
    : SelectionCommand(selection)
{
    AssetManager* tables = AssetManager::instance();
    if (tmpl.isEmpty()) {
        say(QStringLiteral("No rename string"));
        throw 1;
    }
    Rename* renamer = globals ? globals->rename : nullptr;
    if (!renamer) {
        say(QStringLiteral("RenameVersionCommand without a renamer"));
        throw 1;
    }

    // Work list: (version, hid); in child mode each master once, by its own item.
    QList<QPair<DbID, HID>> work;
    for (const SelectionRecord& r : selection.selectedRecords()) {
        if (!childMode) {
            work.append(qMakePair(r.id, r.hid));
            continue;
        }
        AssetPtr<VersionAsset> version = live<VersionAsset>(r.id);
        AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
        if (!ready(master)) {
            say(QStringLiteral("RenameVersionCommand failed to get version"));
            throw 1;
        }
        ContainerChildItem own;
        own.hid = master->row().masterVersionHID;
        if (own.hid.isNull() || !tables->containerTable.getItemByHid(own)) {
            say(QStringLiteral("New Version failed to get hid info"));
            throw 1;
        }
        bool listed = false;
        for (const auto& entry : qAsConst(work))
            listed = listed || entry.first == own.childID;
        if (!listed)
            work.append(qMakePair(own.childID, own.hid));
    }
    if (m_working)
        m_working->setList(selection.selectedRecords());

    renamer->sessionStart(false, true);
    renamer->m_hash[QStringLiteral("rseq")] = sequenceStart;
    renamer->sessionEnd();

    QMap<DbID, QString> names;
    QList<Move> moves;
    QMap<DbID, QPair<MasterFileTableItem, MasterFileTableItem>> masterFiles; // by version
    QMap<DbID, DbID> masterOf;                                               // version -> master
    QMap<DbID, QString> derivedNames;
    QSet<QString> plannedFileNames;
    QMap<DbID, QString> imageDestination;
    const QString tmplText = tmpl.toQString();
    try {
        for (const auto& entry : qAsConst(work)) {
            AssetPtr<VersionAsset> version = live<VersionAsset>(entry.first);
            if (version.isNull()) {
                say(QStringLiteral("RenameVersionCommand failed to get version"));
                throw PlanningEnded();
            }
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            if (!ready(master)) {
                say(QStringLiteral("RenameVersionCommand failed to get master"));
                throw PlanningEnded();
            }
            AssetPtr<ExifAsset> exif = master->exifAsset();
            if (exif.isNull()) {
                say(QStringLiteral("No EXIF asset"));
                throw PlanningEnded();
            }
            if (!ready(exif)) {
                say(QStringLiteral("RenameVersionCommand failed to validate EXIF"));
                throw PlanningEnded();
            }
            QString templ = tmplText;
            renamer->m_jobName = jobName;
            renamer->sessionStart(false, false);
            const QString generated = renamer->generateFilename(master, version, &templ, nullptr, true);
            renamer->sessionEnd();
            // A name that is not one file name would reach outside the folder: refused.
            if (!isOneFileName(generated)) {
                say(QStringLiteral("RenameVersionCommand refused the name \"%1\"").arg(generated));
                continue;
            }
            masterOf.insert(entry.first, master->dbId());
            if (entry.second != master->row().masterVersionHID) {
                names.insert(entry.first, generated);
                continue;
            }

            AssetPtr<PathAsset> folderAsset = master->pathAsset();
            if (!ready(folderAsset)) {
                say(QStringLiteral("RenameVersionCommand Version command failed to validate master's path asset"));
                throw PlanningEnded();
            }
            QString folder;
            {
                QReadLocker lock(&PathAsset::s_rwlock);
                folder = DbManager::instance()->expandFilesystemPath(folderAsset->dbId().db, folderAsset->getPath())
                             .toQString() +
                         QLatin1Char('/');
            }
            const QString oldPath = master->filePathName().toQString();
            const MasterFileTableItem oldRow = tables->masterFileTable.getItem(master->dbId());
            const QString newBase = completeBaseName(folder + generated);
            const QString oldBase = completeBaseName(oldPath);
            if (newBase == oldBase)
                continue; // nothing to rename; the next entries go on
            const QString ext = suffixOf(oldPath);
            QString first = ext;
            if (tmplText.endsWith(QLatin1String("[>oext]")))
                first = ext.toUpper();
            else if (tmplText.endsWith(QLatin1String("[<oext]")))
                first = ext.toLower();
            const QStringList entries = {QLatin1Char('.') + first,
                                         QLatin1Char('.') + first + QStringLiteral(".xmp"),
                                         QLatin1Char('.') + first + QStringLiteral(".dor"),
                                         QStringLiteral(".xmp"),
                                         QStringLiteral(".thm"),
                                         QStringLiteral(".wav"),
                                         QStringLiteral(".XMP"),
                                         QStringLiteral(".THM"),
                                         QStringLiteral(".WAV")};
            // A stem is free only when every destination of the set is.
            QString stem = newBase;
            for (int n = 1;; ++n) {
                bool free = !plannedFileNames.contains(stem + entries.first());
                for (const QString& e : entries)
                    free = free && !QFileInfo::exists(folder + stem + e);
                if (free)
                    break;
                stem = newBase + QLatin1Char('_') + QString::number(n);
            }
            const QString taken = stem + entries.first();
            plannedFileNames.insert(taken);
            names.insert(entry.first, taken);
            MasterFileTableItem newRow = oldRow;
            newRow.setFilename(taken);
            masterFiles.insert(entry.first, qMakePair(oldRow, newRow));
            imageDestination.insert(entry.first, folder + taken);
            const QString oldStem = folder + oldBase;
            for (int j = 0; j < entries.size(); ++j) {
                QString from;
                if (j == 0)
                    from = oldStem + QLatin1Char('.') + ext;
                else if (j == 1)
                    from = oldStem + QLatin1Char('.') + ext + QStringLiteral(".xmp");
                else if (j == 2)
                    from = oldStem + QLatin1Char('.') + ext + QStringLiteral(".dor");
                else
                    from = oldStem + entries.at(j);
                if (QFileInfo::exists(from))
                    moves.append(Move{entry.first, from, folder + stem + entries.at(j)});
            }
            if (childMode) {
                const QList<DbID> versions = master->versions();
                for (int k = 0; k < versions.size(); ++k)
                    derivedNames.insert(versions.at(k), k == 0 ? stem : stem + QStringLiteral("_v%1").arg(k + 1));
            }
        }
    } catch (const PlanningEnded&) {
        // Planning stopped: nothing has moved, so nothing is kept.
        return;
    }

    // Execution, by version id.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const DbID vid = it.key();
        AssetPtr<VersionAsset> version = live<VersionAsset>(vid);
        if (version.isNull())
            continue;
        BUndoData rec;
        rec.m_db = vid.db;
        BSqlQuery query(vid.db, true);
        TransactionLevel level(query);
        VersionTableItem before = version->row();
        VersionTableItem after = before;
        after.name = BString(it.value());
        rec.m_versionRows.insert(vid, qMakePair(before, after));
        for (const ContainerChildItem& row : tables->containerTable.getCCIsByID(vid)) {
            ContainerChildItem renamed = row;
            renamed.name = BString(it.value());
            rec.m_childRows.append(qMakePair(row, renamed));
        }
        bool imageMoved = false;
        bool aborted = false;
        for (int i = moves.size() - 1; i >= 0 && !aborted; --i) {
            const Move& m = moves.at(i);
            if (m.version != vid)
                continue;
            if (!QFileInfo::exists(m.from))
                continue;
            for (;;) {
                if (renameOnDisk(m.from, m.to)) {
                    say(QStringLiteral("Successfully renamed %1 to\n\t%2").arg(m.from, m.to));
                    rec.m_filesMoved.append(qMakePair(BString(m.from), BString(m.to)));
                    if (m.to == imageDestination.value(vid))
                        imageMoved = true;
                    break;
                }
                const int answer = askProblem(m.from, m.to);
                if (answer == Retry)
                    continue;
                if (answer == Abort)
                    aborted = true;
                break;
            }
        }
        if (aborted) {
            (void)level.rollback(); // failing already; the handle logs a refused one
            moveBack(rec.m_filesMoved);
            moveAllBack();
            m_records.clear();
            return;
        }
        // The catalogue names the new file only when it is there.
        if (imageMoved)
            rec.m_masterFileRows.insert(masterOf.value(vid), masterFiles.value(vid));
        const bool temporary = vid.db == 1;
        if ((temporary || (globals && globals->DoAllowCatalogXMPCreation)) &&
            !rec.m_xmpMasters.contains(masterOf.value(vid)))
            rec.m_xmpMasters.append(masterOf.value(vid));
        (void)level.commit(); // it only read: the record's rows are written by the first redo
        m_records.insert(vid, rec);
    }
    for (auto it = derivedNames.constBegin(); it != derivedNames.constEnd(); ++it) {
        if (m_records.contains(it.key()))
            continue;
        AssetPtr<VersionAsset> version = live<VersionAsset>(it.key());
        if (version.isNull())
            continue;
        BUndoData& rec = m_records[it.key()];
        rec.m_db = it.key().db;
        VersionTableItem before = version->row();
        VersionTableItem after = before;
        after.name = BString(it.value());
        rec.m_versionRows.insert(it.key(), qMakePair(before, after));
    }
}

RenameVersionCommand::~RenameVersionCommand() = default;

void RenameVersionCommand::moveAllBack()
{
    for (auto it = m_records.constBegin(); it != m_records.constEnd(); ++it)
        moveBack(it.value().m_filesMoved);
}

bool RenameVersionCommand::replayMoves(const BUndoData& record, bool forward)
{
    bool all = true;
    if (forward) {
        for (const auto& move : record.m_filesMoved) {
            if (!moveWithRetries(move.first.toQString(), move.second.toQString())) {
                say(QStringLiteral("Redo rename failed to move %1\n\tto:%2").arg(QString(move.first), QString(move.second)));
                all = false;
            }
        }
    } else {
        for (int i = record.m_filesMoved.size() - 1; i >= 0; --i) {
            const auto& move = record.m_filesMoved.at(i);
            if (!moveWithRetries(move.second.toQString(), move.first.toQString())) {
                say(QStringLiteral("Undo rename failed to move %1\n\tto:%2").arg(QString(move.second), QString(move.first)));
                all = false;
            }
        }
    }
    return all;
}

bool RenameVersionCommand::redo()
{
    const bool first = m_filesMoved;
    m_filesMoved = false;
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        const bool moved = first || replayMoves(it.value(), true);
        if (!moved || !it.value().redo()) {
            say(QStringLiteral("RenameVersionCommand::redo() error. Aborting"));
            // The stack drops a command whose first run fails: the sets already written and
            // every moved file go back with it, so the catalogue names only files that exist.
            if (first) {
                for (auto done = it; done != m_records.begin();) {
                    --done;
                    if (!done.value().undo())
                        say(QStringLiteral("RenameVersionCommand::redo() could not take back a renamed version"));
                }
                moveAllBack();
            }
            return false;
        }
    }
    SelectionCommand::redo();
    return true;
}

bool RenameVersionCommand::undo()
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (!replayMoves(it.value(), false) || !it.value().undo()) {
            say(QStringLiteral("RenameVersionCommand::undo() error. Aborting"));
            return false;
        }
    }
    SelectionCommand::undo();
    return true;
}
