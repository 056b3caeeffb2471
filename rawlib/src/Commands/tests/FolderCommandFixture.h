#pragma once
// The imported library of the copy and move tests seen as folders: the catalogue's folder rows
// (Paths, ContainerInfo, Container) read by SQL, every directory and file below the test's
// folder with its digest, a fault injected into one table by a trigger, and the children of a
// container asset as memory holds them.
#include "CopyMoveFixture.h"


#include <QDirIterator>
#include <QSet>

class FolderCommands : public CopyMoveFixture
{
protected:
    void TearDown() override
    {
        exec(QStringLiteral("drop trigger if exists injected"));
        CopyMoveFixture::TearDown();
    }

    // Every row of the folder tables, removed ones too, so that ids and hids are compared.
    QStringList folderRows()
    {
        QStringList s;
        s << rows(QStringLiteral("select 'P', id, parentID, nodeName, remove from Paths order by id"));
        s << rows(QStringLiteral("select 'I', id, parentID, pathID, reference, remove from ContainerInfo order by id"));
        s << rows(QStringLiteral("select 'C', hid, id, childID, type, remove from Container where type = 4 order by hid"));
        return s;
    }
    // Directories (with a trailing "/") and files with their digests below `root`, as text; the
    // catalogue's own files and the settings folder are left out.
    QMap<QString, QString> tree(const QString& root)
    {
        QMap<QString, QString> out;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(root).relativeFilePath(path);
            if (name == QLatin1String("cat") || name.startsWith(QLatin1String("cat/")) ||
                name.startsWith(QLatin1String("xdg")))
                continue;
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                out.insert(name + QLatin1Char('/'), QString());
            else
                out.insert(name, QString::fromLatin1(importfixture::digest(path).toHex().left(16)));
        }
        return out;
    }
    QMap<QString, QString> everything() { return tree(dir.path()); }

    // Makes every update of `table` fail until the test ends.
    void failUpdatesOf(const QString& table)
    {
        ASSERT_TRUE(exec(QStringLiteral("create trigger injected before update on %1 begin select raise(abort, "
                                        "'injected'); end")
                             .arg(table)));
    }

    AssetPtr<ContainerAsset> containerAsset(const DbID& id)
    {
        AssetPtr<ContainerAsset> c(AssetManager::instance()->getAsset(id, "", false));
        AutoUser user;
        if (!c.isNull())
            c->waitBlock(user);
        return c;
    }
    // The child ids of a container as its asset holds them.
    QSet<quint64> childrenInMemory(const DbID& id)
    {
        QSet<quint64> out;
        AssetPtr<ContainerAsset> c = containerAsset(id);
        if (c.isNull())
            return out;
        QMutexLocker lock(c->dataLock());
        for (const ContainerChildItem& child : c->item.childItemMap())
            out.insert(child.childID.id);
        return out;
    }
    // The container of a folder of the library, made when missing.
    DbID folderOf(const QString& path) { return DbID(db, containerFor(path, db)); }
    // The hid of the folder's row in its parent.
    HID entryOf(const DbID& folder)
    {
        return HID(db, one("select hid from Container where childID = ? and type = 4 and remove = 0",
                           {qlonglong(folder.id)})
                           .toULongLong());
    }
};
