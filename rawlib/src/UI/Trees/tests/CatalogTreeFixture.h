#pragma once
// A catalogue on disk filled by the folder import job from generated photographs, seen through
// the catalogue tree model: a widget application, the support folder's images, and the tree's
// rows as text ("label" per row, children indented by two spaces).
#include "../../../Asset/tests/ImportJobFixture.h"

#include "Commands/Commander.h"
#include "UI/Trees/DBModel.h"
#include "DbManager/DbManager.h"

#include <QApplication>
#include <QSortFilterProxyModel>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QApplication* treeApp()
{
    static int argc = 1;
    static char name[] = "rawlib_catalog_tree_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return app;
}

class CatalogTree : public ImportJob
{
protected:
    void SetUp() override
    {
        treeApp();
        ImportJob::SetUp();
        DbManager::instance()->mount(db);
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        DbManager::instance()->unmount(db);
        QCoreApplication::processEvents();
        ImportJob::TearDown();
    }

    // Writes a photograph for every relative name below `root`.
    void photos(const QString& root, const QStringList& names)
    {
        int seed = 1;
        for (const QString& name : names) {
            const QString path = root + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).path());
            ASSERT_TRUE(importfixture::writeJpeg(path, "Acme Co.", "X-100", 1, "2021:06:05 10:20:30", seed++));
        }
    }
    // Imports the source folder into the catalogue: copied (1) below the library folder, or in
    // place where the photographs lie (2).
    void import(int moveCopy)
    {
        const unsigned long long container = moveCopy == 2 ? 1 : containerFor(library, db);
        ASSERT_NE(container, 0u);
        ASSERT_EQ(runJob(newJob(settings(moveCopy, container))), 0);
        QCoreApplication::processEvents();
    }

    // The catalogue's own top-level row.
    QModelIndex catalogRow(QAbstractItemModel& model)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row, 0);
            auto* item = static_cast<DBItem*>(at.internalPointer());
            if (item && item->containerId() == DbID(db, 1))
                return at;
        }
        return QModelIndex();
    }
    // The rows below `at` as "label" lines, every level loaded, once the folders that were not
    // loaded yet have their names.
    static QStringList dump(QAbstractItemModel& model, const QModelIndex& at)
    {
        spinUntil([&] { return !rows(model, at).join('|').endsWith(' ') && !rows(model, at).contains(QString()); });
        return rows(model, at);
    }
    static QStringList rows(QAbstractItemModel& model, const QModelIndex& at, const QString& indent = QString())
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(at); ++row) {
            const QModelIndex child = model.index(row, 0, at);
            out << indent + child.data().toString();
            out << rows(model, child, indent + QStringLiteral("  "));
        }
        return out;
    }
    // The first row below `at` (at any depth) whose label is `label`.
    static QModelIndex find(QAbstractItemModel& model, const QModelIndex& at, const QString& label)
    {
        for (int row = 0; row < model.rowCount(at); ++row) {
            const QModelIndex child = model.index(row, 0, at);
            if (child.data().toString() == label)
                return child;
            const QModelIndex deeper = find(model, child, label);
            if (deeper.isValid())
                return deeper;
        }
        return QModelIndex();
    }
    // The catalogue folder of a disk folder, made when missing.
    DbID folderOf(const QString& path) { return DbID(db, containerFor(path, db)); }
    bool exec(const QString& sql)
    {
        BSqlQuery q(db, true);
        return q.exec(sql);
    }
    QString catalogName() { return DbManager::instance()->spec(db).localName.toQString(); }
};

#include "Commands/DBFolderCommands.h"

// The in-place catalogue of the tree tests: P1/P2/P3 holding Q1 (two photographs) and Q2 (one).
class ImportedTree : public CatalogTree
{
protected:
    void SetUp() override
    {
        CatalogTree::SetUp();
        photos(source, {"P1/P2/P3/Q1/a.jpg", "P1/P2/P3/Q1/c.jpg", "P1/P2/P3/Q2/b.jpg"});
        import(2);
        top = QDir::cleanPath(dir.path()).section(QLatin1Char('/'), 1, 1);
    }
    // A catalogue folder made by the New Library Folder command; its id.
    DbID newFolder(const DbID& parent, const QString& name)
    {
        try {
            EXPECT_TRUE(Commander::instance()->push(new DBNewFolderCommand(parent, BString(name))));
        } catch (int code) {
            ADD_FAILURE() << "new folder failed " << code;
        }
        QCoreApplication::processEvents();
        return DbID(db, scalar(QStringLiteral("select i.id from ContainerInfo i join Paths p on p.id = i.pathID "
                                              "where i.parentID = %1 and p.nodeName = '%2' and i.remove = 0")
                                   .arg(parent.id)
                                   .arg(name))
                            .toULongLong());
    }
    DbID folderNamed(const QString& name)
    {
        return DbID(db, scalar(QStringLiteral("select i.id from ContainerInfo i join Paths p on p.id = i.pathID "
                                              "where p.nodeName = '%1' and i.remove = 0")
                                   .arg(name))
                            .toULongLong());
    }
    // The first component of the test folder's path, the managed folder the chain hangs from.
    QString top;
};
