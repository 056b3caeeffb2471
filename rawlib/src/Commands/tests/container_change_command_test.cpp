// The browsing history: each change of what is browsed is one "Change Container" step on the
// command stack, and undo and redo put the catalogue tree, the metadata browser, the search
// field, the folder tree, the tool box tab and the thumbnail selection back through the view
// doubles, with the controller's commands off while they do.
#include "BrowsingViewDoubles.h"
#include "../../Globals/tests/XdgSandbox.h"

#include "Commands/Commander.h"

#include <gtest/gtest.h>

namespace {

using viewdoubles::record;

const DbID kHolidays(1, 11);
const DbID kFamily(1, 12);

class ContainerChange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widgetApp();
        Commander::instance()->clear();
        views.reset(new BrowsingViews({{kHolidays, "Holidays"}, {kFamily, "Family"}},
                                      {";Rating;4", ";Keywords;Dog", ";Keywords;Cat"}));
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        views.reset();
    }

    // Two selected thumbnails in the live list.
    void selectThumbnails()
    {
        SelectionList& live = views->thumbs.m_selection;
        live.beginChange();
        live.addItem(SelectionRecord(HID(1, 101), kHolidays, DbID(1, 201)));
        live.addItem(SelectionRecord(HID(1, 102), kHolidays, DbID(1, 202)));
        live.endChange();
    }
    static RefinementStrings condition(const QString& text)
    {
        RefinementStrings r;
        r.insert(1, RefinementCondition(text, {QStringLiteral("v")}));
        return r;
    }
    int steps() const { return Commander::instance()->count(); }

    std::unique_ptr<BrowsingViews> views;
};

TEST_F(ContainerChange, UndoFromABrowsedFolderRestoresTheCatalogueFolderAndRedoGoesBack)
{
    // Counting follows the catalogue selection, so choosing metadata keeps the folder.
    record().countingSelection = true;
    views->tree.setRecursive(true);
    views->chooseFolders({kHolidays});
    views->chooseMetaPaths({";Rating;4"});
    selectThumbnails();
    const int before = steps();
    record().log.clear();

    views->browseFolder("/photos/2020");
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(Commander::instance()->command(before)->text(), QStringLiteral("Change Container"));
    EXPECT_EQ(views->window.m_browseDir, QStringLiteral("/photos/2020"));
    EXPECT_TRUE(views->tree.selectedContainerIds().isEmpty());
    EXPECT_TRUE(views->metaSelection().isEmpty());
    EXPECT_TRUE(views->thumbs.m_selection.selectedRecords().isEmpty());
    // The push's first redo leaves the views as they are.
    EXPECT_TRUE(record().log.isEmpty()) << record().log.join('|').toStdString();

    record().log.clear();
    Commander::instance()->undo();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(record().log, (QStringList{"tree 11 (off)", "refinements 0 (off)", "meta ;Rating;4 (off)",
                                         "folder cleared (off)", "tab 0"}));
    EXPECT_TRUE(views->tree.isRecursive());
    EXPECT_EQ(views->tree.selectedContainerIds(), QList<DbID>{kHolidays});
    EXPECT_EQ(views->thumbs.m_selection.selectedRecords().size(), 2);
    EXPECT_TRUE(views->controller->commandsEnabled());
    // Enabling the commands again rebuilt the thumbnail view over the restored catalogue folder.
    ASSERT_FALSE(record().shown.isNull());
    EXPECT_EQ(record().shown->containers, QList<DbID>{kHolidays});

    record().log.clear();
    // The real folder tree empties the browsed folder when it clears its selection.
    views->window.m_browseDir.clear();
    Commander::instance()->redo();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(record().log, (QStringList{"tree  (off)", "refinements 0 (off)", "meta  (off)",
                                         "folder /photos/2020 (off)", "tab 1"}));
    EXPECT_EQ(views->window.m_browseDir, QStringLiteral("/photos/2020"));
    EXPECT_TRUE(views->thumbs.m_selection.selectedRecords().isEmpty());
}

TEST_F(ContainerChange, UndoRestoresSearchTextAndRefinementsExactlyIncludingEmptyOnes)
{
    const QList<RefinementStrings> locked{condition("C.childID = ?"), RefinementStrings()};
    const QList<QList<QString>> paths{{";Keywords;Dog"}, {}};
    const QList<QList<QString>> names{{"Dog"}, {}};
    views->lockRefinements(locked, paths, names);
    views->searchFor("dog cat");
    views->lockRefinements({}, {}, {});
    views->searchFor(QString());
    ASSERT_TRUE(views->search.searchString().isEmpty());

    // Back over the emptied search and the removed refinements.
    Commander::instance()->undo();
    EXPECT_EQ(views->search.searchString(), QStringLiteral("dog cat"));
    Commander::instance()->undo();
    EXPECT_EQ(views->browser.m_refinements, locked);
    EXPECT_EQ(views->browser.m_refinementPaths, paths);
    EXPECT_EQ(views->browser.m_refinementNames, names);
    EXPECT_EQ(views->search.searchString(), QStringLiteral("dog cat"));
    Commander::instance()->undo();
    EXPECT_TRUE(views->search.searchString().isEmpty());
    EXPECT_EQ(views->browser.m_refinements, locked);

    Commander::instance()->redo();
    Commander::instance()->redo();
    EXPECT_TRUE(views->browser.m_refinements.isEmpty());
    EXPECT_TRUE(views->browser.m_refinementPaths.isEmpty());
    EXPECT_EQ(views->search.searchString(), QStringLiteral("dog cat"));
}

TEST_F(ContainerChange, RestoringMakesNoNewStepAndDisabledControllerRecordsNothing)
{
    views->chooseFolders({kHolidays});
    views->chooseFolders({kFamily});
    const int made = steps();
    Commander::instance()->undo();
    Commander::instance()->redo();
    EXPECT_EQ(steps(), made);
    EXPECT_EQ(Commander::instance()->index(), made);

    // While the commands are off, neither half of a change does anything.
    views->controller->setCommandsEnabled(false);
    record().log.clear();
    views->chooseFolders({kHolidays});
    views->browseFolder("/elsewhere");
    EXPECT_EQ(steps(), made);
    EXPECT_EQ(views->controller->pendingCommand(), nullptr);
    EXPECT_TRUE(views->window.m_browseDir.isEmpty());
    EXPECT_TRUE(record().log.isEmpty());
}

TEST_F(ContainerChange, FoldersGoneFromTheTreeAreLeftOutOfTheRestoredSelection)
{
    views->chooseFolders({kHolidays, kFamily});
    views->chooseFolders({});
    views->dbModel.remove(kFamily);
    Commander::instance()->undo();
    EXPECT_EQ(views->tree.selectedContainerIds(), QList<DbID>{kHolidays});
}

} // namespace

// Settings of its own: the catalogue tree reads its subfolder switch from them.
LMV_XDG_SANDBOX_MAIN
