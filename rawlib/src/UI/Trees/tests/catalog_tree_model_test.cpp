// The catalogue tree model over a catalogue filled by the in-place folder import job: chain
// collapse, labels, fonts, flags, header data, mounts, and Qt's model tester while the tree
// changes under it.
#include "CatalogTreeFixture.h"

#include "Browser/SelectionList.h"
#include "Commands/DBFolderCommands.h"
#include "Commands/SelectionCommand.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

using Tester = QAbstractItemModelTester;

TEST_F(ImportedTree, AManagedRunOfSingleFoldersShowsItsEndAsDotsAndName)
{
    DBModel model;
    const QModelIndex cat = catalogRow(model);
    ASSERT_TRUE(cat.isValid());
    EXPECT_EQ(cat.data().toString(), catalogName());
    // The disk path from the top folder down to P3 holds one folder at each level.
    EXPECT_EQ(dump(model, cat), (QStringList{top, "  ...P3", "    Q1", "    Q2"}));
    const QModelIndex p3 = find(model, cat, "...P3");
    // The folders left out of a chain are kept by the item above its visible end, here the top
    // folder's row. The internal pointer is a DBItem because the index comes from the model itself
    // and not from a proxy.
    auto* item = static_cast<DBItem*>(p3.parent().internalPointer());
    QStringList skipped;
    for (const auto& c : item->skippedContainers)
        skipped << c->getLastNameInPath().toQString();
    // The folders between the top one and P1 come from the temporary directory's path and depend
    // on the machine, so just the last two names are compared.
    EXPECT_EQ(skipped.mid(skipped.size() - 2), (QStringList{"P1", "P2"}));
    EXPECT_EQ(skipped.last(), "P2");
}

// Below a disk-linked folder, a run of single folders that ends in an empty one shows nothing.
TEST_F(CatalogTree, AManagedRunEndingInAnEmptyFolderGivesNoRows)
{
    photos(source, {"E1/E2/a.jpg"});
    import(2);
    // The path starts with a slash, so section 0 is empty and section 1 is the top folder:
    // "/tmp/abc" gives "tmp".
    const QString top = QDir::cleanPath(dir.path()).section(QLatin1Char('/'), 1, 1);
    {
        // This model is gone before the photograph is removed. The check at the end therefore
        // reads the changed catalogue with a fresh model instead of relying on updates of this
        // one.
        DBModel model;
        EXPECT_EQ(dump(model, catalogRow(model)), (QStringList{top, "  ...E2"}));
    }
    // The photograph leaves the catalogue: its folder is empty now.
    BSqlQuery q(db, false);
    ASSERT_TRUE(q.exec(QStringLiteral("select v.id, c.hid, c.id from Version v join Container c on c.childID = v.id "
                                      "and c.type = 2 where v.remove = 0 and c.remove = 0")));
    ASSERT_TRUE(q.next());
    // The record takes the container row's hid, then the folder, then the version, while the query
    // gives the version first; hence columns 1, 2, 0.
    SelectionRecord r(HID(db, q.value(1).toULongLong()), DbID(db, q.value(2).toULongLong()),
                      DbID(db, q.value(0).toULongLong()));
    r.flags = SelectionRecord::Visible | SelectionRecord::Active;
    SelectionList chosen, none;
    chosen.beginChange();
    chosen.setList({r});
    chosen.endChange();
    try {
        ASSERT_TRUE(Commander::instance()->push(new RemoveVersionCommand(chosen, true, false, false, none)));
    } catch (int code) {
        // The command can throw an int; catching it here puts the code into the failure message.
        FAIL() << "removal failed " << code;
    }
    QCoreApplication::processEvents();
    DBModel model;
    EXPECT_EQ(dump(model, catalogRow(model)), QStringList{top});
}

TEST_F(ImportedTree, FontsFlagsIconsTipsAndHeader)
{
    DBModel model;
    // Gives the bold font a known weight, so that the checks can tell it from the default weight
    // that the row of P3 must keep.
    model.boldFont.setWeight(75);
    const QModelIndex cat = catalogRow(model);
    const QModelIndex q1 = find(model, cat, "Q1");
    const QModelIndex p3 = find(model, cat, "...P3");
    ASSERT_TRUE(q1.isValid());
    // Only photographs: no arrow, and the bold font once the arrow was asked for.
    EXPECT_FALSE(model.hasChildren(q1));
    EXPECT_EQ(q1.data(Qt::FontRole).value<QFont>().weight(), 75);
    // Opened (its rows counted), it keeps the bold font.
    model.rowCount(q1);
    EXPECT_EQ(q1.data(Qt::FontRole).value<QFont>().weight(), 75);
    EXPECT_TRUE(model.hasChildren(p3));
    EXPECT_EQ(p3.data(Qt::FontRole).value<QFont>().weight(), QFont().weight());

    // 45 is 32 + 8 + 4 + 1: enabled, drop enabled, drag enabled and selectable. Editable would add
    // 2. The invalid index gets no flags at all, so nothing can be dropped beside the rows.
    EXPECT_EQ(int(model.flags(cat)), 45);
    EXPECT_EQ(int(model.flags(q1)), 45) << "a disk-linked folder cannot be renamed in place";
    EXPECT_EQ(int(model.flags(QModelIndex())), 0);
    EXPECT_EQ(cat.data(Qt::ToolTipRole).toString(), DbManager::instance()->spec(db).url.toQString());
    EXPECT_EQ(q1.data(Qt::ToolTipRole).toString(), QString());
    // The header text depends on neither section nor orientation: a vertical section 3 still gives
    // "Name". It is the role that decides, and the tool tip role gets nothing.
    EXPECT_EQ(model.headerData(3, Qt::Vertical, Qt::EditRole).toString(), "Name");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.columnCount(cat), 1);
    // The row of P3 has two children, Q1 and Q2, so row 5 is out of range and must give an invalid
    // index.
    EXPECT_FALSE(model.index(5, 0, p3).isValid());
    // An invalid start index searches from the root. Equal indexes mean the same row of the same
    // item, so the search by id and the one by label have to meet; an id without a folder gives an
    // invalid index.
    EXPECT_EQ(model.findID(folderNamed("Q2"), QModelIndex()), find(model, cat, "Q2"));
    EXPECT_FALSE(model.findID(DbID(db, 999999), QModelIndex()).isValid());
}

TEST_F(ImportedTree, APlainChainIsShownWholeAndPlainFoldersAreEditable)
{
    // Folder 1 is the one whose children stand directly below the catalogue row, which is why U1
    // becomes a second row beside the top disk folder.
    const DbID u1 = newFolder(DbID(db, 1), "U1");
    const DbID u2 = newFolder(u1, "U2");
    const DbID u3 = newFolder(u2, "U3");
    newFolder(u3, "V1");
    newFolder(u3, "V2");
    Commander::instance()->clear();
    DBModel model;
    const QModelIndex cat = catalogRow(model);
    // The catalogue row now lists two folders, so no chain below it collapses, disk-linked or not.
    QStringList expected;
    QString indent;
    // The disk path differs per run, so the expected rows are built from it, two spaces deeper for
    // each part. For a source "/a/b" the rows a, b, P1, P2, P3 are indented by 0, 2, 4, 6 and 8,
    // which leaves 10 for Q1 and Q2.
    for (const QString& part : (QDir::cleanPath(source).split('/', Qt::SkipEmptyParts) + QStringList{"P1", "P2", "P3"})) {
        expected << indent + part;
        indent += "  ";
    }
    expected << indent + "Q1" << indent + "Q2" << "U1" << "  U2" << "    U3" << "      V1" << "      V2";
    EXPECT_EQ(dump(model, cat), expected);
    const QModelIndex u1Row = find(model, cat, "U1");
    // 47 is the 45 of a disk-linked folder plus 2 for editable.
    EXPECT_EQ(int(model.flags(u1Row)), 47);
    // Only the edit role renames.
    EXPECT_TRUE(model.setData(u1Row, "Other", Qt::DisplayRole));
    EXPECT_EQ(u1Row.data().toString(), "U1");
    EXPECT_TRUE(model.setData(u1Row, "Renamed", Qt::EditRole));
    EXPECT_EQ(u1Row.data().toString(), "Renamed");
}

TEST_F(ImportedTree, DragDataCarriesTheFolderIds)
{
    DBModel model;
    const QModelIndex cat = catalogRow(model);
    // The caller owns what mimeData() returns. The folders are passed as Q2, Q1, against their
    // order in the tree, to show that the ids keep the order of the indexes.
    std::unique_ptr<QMimeData> data(model.mimeData({find(model, cat, "Q2"), find(model, cat, "Q1")}));
    auto* ids = qobject_cast<ContainerDbIDMime*>(data.get());
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->ids, (QList<DbID>{folderNamed("Q2"), folderNamed("Q1")}));
    // This is the format of Qt's own item models; the ids travel in addition to it.
    EXPECT_TRUE(data->hasFormat("application/x-qabstractitemmodeldatalist"));
    EXPECT_EQ(model.supportedDragActions(), Qt::MoveAction);
    EXPECT_EQ(model.supportedDropActions(), Qt::MoveAction);
}

// Mounting appends one row at the end, unmounting takes that catalogue's row only.
TEST_F(ImportedTree, MountsAndUnmountsUnderTheTester)
{
    DBModel model;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(0);
    // In fatal mode the tester aborts the run at the first broken model rule. One watches the
    // model and one the sorted proxy, which must also cope with rows that it shows in another
    // order.
    Tester plain(&model, Tester::FailureReportingMode::Fatal);
    Tester sorted(&proxy, Tester::FailureReportingMode::Fatal);
    const int before = model.rowCount();
    const DbIndex other = registerTestCatalogue(dir.path() + QStringLiteral("/second"), true, QStringLiteral("Second"));
    ASSERT_NE(other, 0u);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    DbManager::instance()->mount(other);
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. With one row before, the new one must be
    // row 1, which is the end.
    EXPECT_EQ(inserted.first().at(1).toInt(), before);
    EXPECT_EQ(model.rowCount(), before + 1);
    EXPECT_EQ(model.index(before, 0).data().toString(), "Second");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    DbManager::instance()->unmount(other);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), before);
    EXPECT_EQ(model.rowCount(), before);
    EXPECT_TRUE(catalogRow(model).isValid());
}

// Folders added, renamed and removed patch their rows; a change inside a collapsed chain
// rebuilds it, and the chain then ends where the change made it end.
TEST_F(ImportedTree, TheTreeFollowsFolderChangesUnderTheTester)
{
    DBModel model;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(0);
    Tester plain(&model, Tester::FailureReportingMode::Fatal);
    Tester sorted(&proxy, Tester::FailureReportingMode::Fatal);
    const QModelIndex cat = catalogRow(model);
    // Walks the whole tree so that its rows are loaded; the changes below then have to patch
    // existing rows instead of being read with them.
    dump(model, cat);

    const DbID r = newFolder(folderNamed("Q2"), "R");
    EXPECT_EQ(dump(model, cat), (QStringList{top, "  ...P3", "    Q1", "    Q2", "      R"}));
    const QModelIndex rRow = find(model, cat, "R");
    ASSERT_TRUE(rRow.isValid());
    EXPECT_TRUE(model.setData(rRow, "S", Qt::EditRole));
    EXPECT_EQ(find(model, cat, "S").isValid(), true);
    // The command needs the folder and also the hid of the Container row that holds it as a child,
    // which the query looks up by the child's id.
    Commander::instance()->push(new DBRemoveEmptyFolderCommand(r, HID(db, scalar(QStringLiteral(
        "select hid from Container where childID = %1 and type = 4 and remove = 0").arg(r.id)).toULongLong()),
        BString()));
    QCoreApplication::processEvents();
    EXPECT_EQ(dump(model, cat), (QStringList{top, "  ...P3", "    Q1", "    Q2"}));

    QSignalSpy begin(&model, &DBModel::beginReOpen);
    QSignalSpy end(&model, &DBModel::endReOpen);
    // P2 is hidden inside "...P3". With X it holds two folders, so the run of single folders now
    // ends at P2 and P3 becomes an ordinary row below it. The rebuild is announced by exactly one
    // begin and one end.
    newFolder(folderNamed("P2"), "X");
    EXPECT_EQ(begin.count(), 1);
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(dump(model, cat), (QStringList{top, "  ...P2", "    P3", "      Q1", "      Q2", "    X"}));
}

TEST_F(ImportedTree, ChildrenNoticesOfAnUnloadedItemOnlyTellTheItemChanged)
{
    DBModel model;
    const QModelIndex cat = catalogRow(model);
    // The rows of Q1 itself have not been counted here, so its item is still unloaded.
    auto* item = static_cast<DBItem*>(find(model, cat, "Q1").internalPointer());
    QSignalSpy changed(item, &DBItem::itemChanged);
    // An empty list of added children is no change and must stay silent.
    item->containerChildrenAdded(item->container, {});
    EXPECT_EQ(changed.count(), 0);
    ContainerChildItem version;
    // 2 is the type of a Container row whose child is a version, as in the queries on Version
    // above. Such a child may change how the folder looks, so the item reports itself once, but no
    // row appears.
    version.type = 2;
    QSignalSpy rows(&model, &QAbstractItemModel::rowsInserted);
    item->containerChildrenAdded(item->container, {version});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows.count(), 0);
}

} // namespace
