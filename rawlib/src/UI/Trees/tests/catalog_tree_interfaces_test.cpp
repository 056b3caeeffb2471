// The meta-object interfaces of the catalogue tree classes, the sidecar watcher and the platform
// folder tree: bases, casts, every own signal and slot with its access and parameter names, no
// properties or enumerators; and the connections that other code relies on.
#include "CatalogTreeFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "UI/Trees/FileWatcher.h"
#include "UI/Trees/MacDirectoryView.h"

#include <QMetaMethod>

#include <gtest/gtest.h>

namespace {

// "access kind signature names" for each method the class adds to its base.
QStringList ownMethods(const QMetaObject& meta)
{
    QStringList out;
    // methodOffset() is the number of inherited methods, so the walk starts at the first one the
    // class adds. The meta-object numbers a class's signals before its slots, and the result keeps
    // that order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        const char* access = m.access() == QMetaMethod::Public ? "public" : m.access() == QMetaMethod::Protected ? "protected" : "private";
        const char* kind = m.methodType() == QMetaMethod::Signal ? "signal" : m.methodType() == QMetaMethod::Slot ? "slot" : "method";
        QStringList names;
        for (const QByteArray& n : m.parameterNames())
            names << QString::fromLatin1(n);
        // A parameter declared without a name comes back as an empty string, so
        // unmountDatabase(bool) leaves the fourth part empty. Trimming removes the space left
        // before it and gives "public slot unmountDatabase(bool)".
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(access, kind, QString::fromLatin1(m.methodSignature()), names.join(QLatin1Char(',')))
                   .trimmed();
    }
    return out;
}

// One row of the expectation table. The methods are compared as an ordered list, so they have to
// stand in meta-object order, signals first and then slots as declared.
struct Interface {
    const QMetaObject* meta;
    const char* className;
    const QMetaObject* base;
    QStringList methods;
};

class CatalogTreeInterfaces : public CatalogTree
{
};

TEST_F(CatalogTreeInterfaces, MetaObjectsListExactlyTheirSignalsAndSlots)
{
    // Adding, renaming or reordering a signal or slot of these classes, or naming a parameter that
    // had no name, has to be matched here. An entry without trailing words stands for a method
    // that has no parameters or leaves them unnamed.
    const Interface interfaces[] = {
        {&FileWatcher::staticMetaObject, "FileWatcher", &QObject::staticMetaObject,
         {"public slot fileChanged(QString) sPath", "public slot updateFiles()", "public slot updateIgnoredFiles()"}},
        {&DBView::staticMetaObject, "DBView", &QTreeView::staticMetaObject,
         {"public signal containerSelectionChanged(QWidget*,bool) view,addSelection",
          "public signal unmountDatabase(DbIndex) db", "public slot beginReOpen(QModelIndex) m",
          "public slot endReOpen()", "public slot RemoveEmptyFolder()", "public slot PathRemapPropertiesDialog()",
          "public slot ShowLocation()", "public slot unmountDatabase(bool)", "public slot doSendToBatch(QAction*) action",
          "public slot outputXMPs()",
          "protected slot selectionChanged(QItemSelection,QItemSelection) selected,deselected",
          "protected slot actionTriggered(bool) state", "protected slot expanded(QModelIndex) index",
          "protected slot collapsed(QModelIndex) index", "protected slot recursiveClicked()"}},
        {&DBItem::staticMetaObject, "DBItem", &QObject::staticMetaObject, {"public signal itemChanged(DBItem*) i"}},
        {&RootDBItem::staticMetaObject, "RootDBItem", &DBItem::staticMetaObject,
         {"public slot databaseMounted(DbIndex) index", "public slot databaseUnmounted(DbIndex) index"}},
        {&DBModel::staticMetaObject, "DBModel", &QAbstractItemModel::staticMetaObject,
         {"public signal beginReOpen(QModelIndex) m", "public signal endReOpen()",
          "public slot itemChanged(DBItem*) i"}},
        {&DBSelectionModel::staticMetaObject, "DBSelectionModel", &QItemSelectionModel::staticMetaObject,
         {"public slot select(QItemSelection,QItemSelectionModel::SelectionFlags) selection,command"}},
        {&DBDialog::staticMetaObject, "DBDialog", &QDialog::staticMetaObject,
         {"public slot newCatalogTriggered()", "public slot openCatalogTriggered()"}},
        {&MacDirectoryView::staticMetaObject, "MacDirectoryView", &DirectoryView::staticMetaObject,
         {"protected slot slotFolderExpanded(QTreeWidgetItem*) item",
          "protected slot slotFolderCollapsed(QTreeWidgetItem*) item"}},
    };
    for (const Interface& i : interfaces) {
        SCOPED_TRACE(i.className);
        EXPECT_STREQ(i.meta->className(), i.className);
        // Compares addresses: superClass() has to be the very meta-object of the listed base, so a
        // class put in between that has a meta-object of its own would show up here.
        EXPECT_EQ(i.meta->superClass(), i.base);
        EXPECT_EQ(ownMethods(*i.meta), i.methods);
        // The offset counts what is inherited and the count includes the class's own, so they are
        // equal exactly when the class adds none. With one inherited property, an own one would
        // give 1 against 2.
        EXPECT_EQ(i.meta->propertyOffset(), i.meta->propertyCount());
        EXPECT_EQ(i.meta->enumeratorOffset(), i.meta->enumeratorCount());
        EXPECT_EQ(i.meta->classInfoOffset(), i.meta->classInfoCount());
    }
}

TEST_F(CatalogTreeInterfaces, CastsReachEveryBase)
{
    DBView view(nullptr, "catalogs");
    EXPECT_EQ(view.qt_metacast("DBView"), static_cast<void*>(&view));
    // qt_metacast returns an untyped pointer, so it has to point at the Oner part already. That
    // part may lie at another address than the view, hence the inner cast to Oner before the one
    // to void.
    EXPECT_EQ(view.qt_metacast("Oner"), static_cast<void*>(static_cast<Oner*>(&view)));
    // Its key is the tree's: the last catalogue tree made is the one.
    EXPECT_TRUE(view.theOne());

    DBModel model;
    RootDBItem* root = model.rootItem();
    // Stops here on null, because the lines below call through the pointer.
    ASSERT_NE(root, nullptr);
    for (const char* name : {"RootDBItem", "DBItem"})
        EXPECT_EQ(root->qt_metacast(name), static_cast<void*>(root)) << name;
    EXPECT_EQ(root->qt_metacast("AssetRequestor"), static_cast<void*>(static_cast<AssetRequestor*>(root)));
    // A plain item is no RootDBItem, so asking for the derived class must give null, while the
    // AssetRequestor part that both kinds have is still found.
    DBItem plain;
    EXPECT_EQ(plain.qt_metacast("RootDBItem"), nullptr);
    EXPECT_EQ(plain.qt_metacast("AssetRequestor"), static_cast<void*>(static_cast<AssetRequestor*>(&plain)));

    // Also needs instance() to give the same object at both calls, as the addresses would differ
    // otherwise.
    EXPECT_EQ(FileWatcher::instance().qt_metacast("FileWatcher"), static_cast<void*>(&FileWatcher::instance()));
    MacDirectoryView tree(nullptr, "Directory View", true);
    EXPECT_EQ(tree.qt_metacast("MacDirectoryView"), static_cast<void*>(&tree));
    EXPECT_EQ(tree.qt_metacast("DirectoryView"), static_cast<void*>(static_cast<DirectoryView*>(&tree)));
}

TEST_F(CatalogTreeInterfaces, SmallMembers)
{
    DBModel model;
    EXPECT_EQ(model.supportedDragActions(), Qt::MoveAction);
    EXPECT_EQ(model.supportedDropActions(), Qt::MoveAction);
    DBItem item;
    // Two values make columns 0 and 1 valid. The loop below tries the column before the first, the
    // one just past the end and one far beyond, which must each give an invalid QVariant.
    item.itemData = {QStringLiteral("name"), 7};
    EXPECT_EQ(item.data(0).toString(), "name");
    EXPECT_EQ(item.data(1).toInt(), 7);
    for (int column : {-1, 2, 100})
        EXPECT_FALSE(item.data(column).isValid()) << column;
}

TEST_F(CatalogTreeInterfaces, ASelectionByIndexPassesThroughTheSelectionOverride)
{
    DBModel model;
    DBView view(nullptr, "catalogs");
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    view.setModel(&proxy);
    DBSelectionModel selection(&proxy, &view);
    // With no row, the index taken next would be invalid and the test would select nothing.
    ASSERT_GT(proxy.rowCount(), 0);
    // The index has to come from the proxy, since that is the model the selection was made for;
    // one of the source model would not belong to it.
    const QModelIndex first = proxy.index(0, 0);
    // Through the base's slot by name, as the views call it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&selection, "select", Q_ARG(QModelIndex, first),
                                          Q_ARG(QItemSelectionModel::SelectionFlags, QItemSelectionModel::ClearAndSelect)));
    // QItemSelectionModel turns a single index into a QItemSelection and passes it to the virtual
    // overload, the one DBSelectionModel declares as its own slot. The row ends up selected only
    // if that override hands the selection on.
    EXPECT_TRUE(selection.isSelected(first));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
