#pragma once
// The imported library of the version command tests with what the copy and move tests share:
// catalogue folders (plain, or referencing their disk folder), stacks made by deriving versions,
// previews on disk, the master file the catalogue names, and undo and redo on the command stack
// with their reported result.
#include "Commands/NewVersionCommand.h"
#include "VersionCommandFixture.h"

#include <QFile>

class CopyMoveFixture : public VersionCommands
{
protected:
    // A catalogue folder for `path`; with `referencing` it references that disk folder.
    DbID folder(const QString& path, bool referencing)
    {
        QDir().mkpath(path);
        const unsigned long long id = containerFor(path, db);
        EXPECT_NE(id, 0u);
        const DbID container(db, id);
        if (referencing) {
            EXPECT_TRUE(exec(QStringLiteral("update ContainerInfo set reference = pathID where id = %1").arg(id)));
            AssetPtr<ContainerAsset> c(AssetManager::instance()->getAsset(container, "", false));
            AutoUser user;
            c->waitBlock(user);
            QMutexLocker lock(c->dataLock());
            c->item.reference = c->item.pathID;
        }
        return container;
    }

    // A new version of `name`'s version, stacked with it.
    SelectionRecord derive(const QString& name)
    {
        auto* cmd = new NewVersionCommand(select({item(name)}), NewVersionCommand::FromCurrent);
        cmd->finalize();
        EXPECT_TRUE(Commander::instance()->push(cmd));
        const DbID made = cmd->records().first().newVersionRow.childID;
        Commander::instance()->clear();
        return item(one("select name from Version where id = ?", {qlonglong(made.id)}).toString());
    }

    // "file name@path id" of the version's master as the catalogue names it.
    QString masterFile(const SelectionRecord& r)
    {
        return one("select f.filename || '@' || f.pathID from Version v join MasterFile f on f.id = v.masterID "
                   "where v.id = ?",
                   {qlonglong(r.id.id)})
            .toString();
    }
    QString pathIdOf(const QString& path)
    {
        return one("select pathID from ContainerInfo where id = ?", {qlonglong(containerFor(path, db))}).toString();
    }
    // The container that holds the row.
    DbID placeOf(const SelectionRecord& r)
    {
        return DbID(db, one("select id from Container where hid = ? and remove = 0", {qlonglong(r.hid.hid)}).toULongLong());
    }
    // The file the version's master asset reads.
    QString masterPath(const SelectionRecord& r)
    {
        AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(r.id, "", false));
        if (version.isNull())
            return QString();
        AutoUser user;
        version->waitBlock(user);
        return version->imageMaster()->filePathName().toQString();
    }

    // Writes the version's preview into the cache of the folder at `path`; its relative name.
    QString makePreview(const SelectionRecord& r, const QString& path, const QByteArray& bytes)
    {
        AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(r.id, "", false));
        AutoUser user;
        version->waitBlock(user);
        const QString uuid = QFileInfo(version->row().uuid.toQString()).fileName();
        const QString cache = path + QStringLiteral("/.cache.noindex");
        QDir().mkpath(cache);
        QFile f(cache + QLatin1Char('/') + uuid + QStringLiteral(".prv.noindex"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QStringLiteral(".cache.noindex/") + uuid + QStringLiteral(".prv.noindex");
    }

    // The stack's step; false when the command reported a failure.
    bool undo() { return step(true); }
    bool redo() { return step(false); }
    bool step(bool back)
    {
        Commander* stack = Commander::instance();
        bool failed = false;
        auto mark = [&](const BUndoCommand*) { failed = true; };
        const auto c = back ? QObject::connect(stack, &BUndoStack::undoFailed, mark)
                            : QObject::connect(stack, &BUndoStack::redoFailed, mark);
        back ? stack->undo() : stack->redo();
        QObject::disconnect(c);
        return !failed;
    }
    QString in() const { return library + QStringLiteral("/in"); }
    // A file map with one entry renamed, as a move leaves it.
    static QMap<QString, QByteArray> moved(QMap<QString, QByteArray> files, const QString& from, const QString& to)
    {
        files.insert(to, files.take(from));
        return files;
    }
};
