// A change of the catalogue tree's selected folders as an undoable step: folders are kept by
// container id, so a folder removed meanwhile is left out and a re-sorted tree still gets the
// same folders back; the first redo after the push changes only the thumbnail selection.
#include "BrowsingViewDoubles.h"

#include "Commands/Commander.h"
#include "Commands/DBSelectionCommand.h"

#include <gtest/gtest.h>

namespace {

using viewdoubles::record;

const DbID kA(1, 21), kB(1, 22), kC(1, 23);

class TreeSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgetApp();
        Commander::instance()->clear();
        views.reset(new BrowsingViews({{kA, "a"}, {kB, "b"}, {kC, "c"}}, {}));
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        views.reset();
    }
    QItemSelection rows(const QList<DbID>& ids)
    {
        QItemSelection selection;
        for (const DbID& id : ids)
            selection.select(views->row(id), views->row(id));
        return selection;
    }
    // The user selects `after` in the tree, then the step is made and pushed.
    DBSelectionCommand* change(const QList<DbID>& before, const QList<DbID>& after)
    {
        views->tree.selectionModel()->QItemSelectionModel::select(rows(after), QItemSelectionModel::ClearAndSelect);
        auto* command = new DBSelectionCommand(views->thumbs.m_selection, rows(before), rows(after), &views->tree);
        command->workingList()->addItem(SelectionRecord(HID(1, 301), kB, DbID(1, 401)));
        command->finalize();
        record().log.clear();
        Commander::instance()->push(command);
        return command;
    }

    std::unique_ptr<BrowsingViews> views;
};

TEST_F(TreeSelection, RecordsContainerIdsAndTheFirstRedoLeavesTheTree)
{
    DBSelectionCommand* command = change({kA}, {kB, kC});
    EXPECT_EQ(command->idsBefore(), QList<DbID>{kA});
    EXPECT_EQ(command->idsAfter(), (QList<DbID>{kB, kC}));
    EXPECT_TRUE(record().log.isEmpty());
    EXPECT_EQ(views->thumbs.m_selection.selectedRecords().size(), 1);

    Commander::instance()->undo();
    EXPECT_EQ(views->tree.selectedContainerIds(), QList<DbID>{kA});
    EXPECT_TRUE(views->thumbs.m_selection.selectedRecords().isEmpty());
    Commander::instance()->redo();
    EXPECT_EQ(views->tree.selectedContainerIds(), (QList<DbID>{kB, kC}));
    EXPECT_EQ(views->thumbs.m_selection.selectedRecords().size(), 1);
}

TEST_F(TreeSelection, RemovedFolderIsLeftOutOfTheRestoredSelection)
{
    change({kA, kB}, {kC});
    views->dbModel.remove(kB);
    Commander::instance()->undo();
    EXPECT_EQ(views->tree.selectedContainerIds(), QList<DbID>{kA});
}

TEST_F(TreeSelection, SortingBetweenChangeAndUndoKeepsTheFolders)
{
    change({kA, kB}, {kC});
    // "a" becomes the last row: rows and indexes move, ids do not.
    views->dbModel.rename(0, "z");
    ASSERT_EQ(views->row(kA).row(), 2);
    Commander::instance()->undo();
    QList<DbID> selected = views->tree.selectedContainerIds();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<DbID>{kA, kB}));
}

TEST_F(TreeSelection, RowWithoutContainerIsKeptAsAZeroId)
{
    views->dbModel.items[1]->container.reset();
    const QModelIndex plain = views->proxy.mapFromSource(views->dbModel.index(1, 0));
    DBSelectionCommand second(views->thumbs.m_selection, QItemSelection(plain, plain), QItemSelection(), &views->tree);
    EXPECT_EQ(second.idsBefore(), QList<DbID>{DbID()});
}

} // namespace
