// The main window's removal, rename and metadata merge run through the grid's dispatcher over an
// imported catalogue: the confirmations with their texts, declined and accepted, one undo step
// with the next active thumbnail, a derived version removed without asking, a context item that
// is not visible removing nothing, the rename dialog's fields reaching the command, and the merge
// with its progress, run and cancelled.
#include "ActionGridFixture.h"

#include "DbManager/DbManager.h"
#include "Rename/Rename.h"
#include "UI/Rename/RenameDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

using namespace menugrid;

namespace {

using Actions = ActionGrid;

// Takes two neighbouring masters through a declined and then an accepted removal, and undoes it.
// The first id given to selectHot is the hot one, so a is hot, b is its neighbour and goes too,
// and the third thumbnail is the first survivor after them.
TEST_F(Actions, RemovingMastersAsksAndIsOneStepWithTheNextThumbnailActive)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    const HID a = view->m_hids[at[0]], b = view->m_hids[at[1]], after = view->m_hids[at[2]];
    Commander* commander = Commander::instance();
    QString text, option, accept;
    auto read = [&](QDialog* d) {
        auto* dual = dynamic_cast<CDualWarningDialog*>(d);
        // A failed ASSERT in a lambda leaves only that lambda. The caller still goes on to
        // reject(), so an unexpected dialog is closed all the same and trigger() can return.
        ASSERT_TRUE(dual);
        text = dual->lblInfoText->text();
        option = dual->optionBox()->text();
        accept = dual->btnAccept->text();
    };
    {
        // The answer has to be in place before trigger(), because the dialog is answered while
        // that call is still running. Its block ends before the next answer is made, so the two do
        // not both act on one dialog.
        DialogAnswer no([&](QDialog* d) { read(d); d->reject(); });
        selectHot({a, b});
        trigger(W::ACT_REMOVE_VERSION);
        EXPECT_EQ(no.seen, 1);
    }
    EXPECT_EQ(text, "<p>2 Master Version(s) are selected.</p>This will remove all of the versions derived from the "
                    "master version, even if they are in a different folder.");
    EXPECT_TRUE(option.startsWith("Move Master Files to Trash")) << option.toStdString();
    EXPECT_EQ(accept, "Remove Versions");
    EXPECT_EQ(commander->count(), 0) << "declined: nothing changes";
    EXPECT_TRUE(live(a) && live(b));

    // The path is worked out while the version is still live, since it is needed after the removal
    // to look for the file.
    const QString file = library + "/in/alpha/" + photoOf(versionOfRow(a))->file;
    ASSERT_TRUE(QFile::exists(file));
    {
        DialogAnswer yes([&](QDialog* d) { d->accept(); });
        // The selection is not made again: the declined run has to have left it as it was.
        trigger(W::ACT_REMOVE_VERSION);
        EXPECT_EQ(yes.seen, 1);
    }
    EXPECT_EQ(commander->count(), 1) << "the removal and the new active thumbnail are one step";
    EXPECT_EQ(commander->undoText(), "Remove version");
    EXPECT_FALSE(live(a));
    EXPECT_FALSE(live(b));
    EXPECT_TRUE(QFile::exists(file)) << "the option to move the files to the trash was off";
    EXPECT_EQ(view->m_selection.hotness().hid, after) << "the next survivor after the hot thumbnail";
    commander->undo();
    EXPECT_TRUE(live(a) && live(b));
    // Undo brings back the active thumbnail as well as the versions, because both belong to the
    // one step.
    EXPECT_EQ(view->m_selection.hotness().hid, a);
}

// Which thumbnail is active once the hot one is removed: the survivor after it, and the one before
// it at the grid's end.
TEST_F(Actions, AfterARemovalTheNeighbourOfTheHotThumbnailInTheGridIsActive)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    // The case at the grid's end needs a last entry that is valid and has no entry in
    // m_stackOfHid.
    ASSERT_TRUE(view->m_hids.last().isValid() && !view->m_stackOfHid.contains(view->m_hids.last()));
    // m_hids can hold invalid entries, so the walk goes back from the last but one until it meets
    // a valid one. With a single entry it starts at -1, the loop does not run, and the ASSERT
    // below stops the test.
    int beforeLast = view->m_hids.size() - 2;
    while (beforeLast >= 0 && !view->m_hids[beforeLast].isValid())
        --beforeLast;
    ASSERT_GE(beforeLast, 0);

    struct Case {
        const char* name;
        HID hot;
        HID active;
    };
    // The ids are copied before anything is removed, and each round ends with an undo, so the
    // second case starts from the full grid again.
    const Case cases[] = {
        {"in the middle", view->m_hids[at[1]], view->m_hids[at[2]]},
        {"the last", view->m_hids.last(), view->m_hids[beforeLast]},
    };
    Commander* commander = Commander::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            DialogAnswer yes([&](QDialog* d) { d->accept(); });
            selectHot({c.hot});
            trigger(W::ACT_REMOVE_VERSION);
        }
        EXPECT_FALSE(live(c.hot));
        EXPECT_EQ(view->m_selection.hotness().hid, c.active);
        commander->undo();
        EXPECT_TRUE(live(c.hot));
    }
}

TEST_F(Actions, MastersOfTheCacheCatalogueAreDeletedAsFilesAfterTheirOwnQuestion)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    const DbIndex savedTmp = DbManager::s_tmpDb;
    // s_tmpDb is static and outlives the test, so the saved value is put back as soon as the
    // dialog has been answered.
    DbManager::s_tmpDb = db; // as if the folder were browsed
    QString text, accept;
    bool plain = false;
    {
        DialogAnswer no([&](QDialog* d) {
            auto* warning = dynamic_cast<CWarningDialog*>(d);
            // Both casts are needed: the dialog has to be a warning, and not the kind with an
            // option box that the removal from an ordinary catalogue shows.
            plain = warning && !dynamic_cast<CDualWarningDialog*>(d);
            if (warning) {
                text = warning->lblInfoText->text();
                accept = warning->btnAccept->text();
            }
            // Called for whatever dialog appears, so one of another type is closed too and the
            // test goes on to fail on its checks.
            d->reject();
        });
        selectHot({view->m_hids[at[0]]});
        trigger(W::ACT_REMOVE_VERSION);
        EXPECT_EQ(no.seen, 1);
    }
    DbManager::s_tmpDb = savedTmp;
    EXPECT_TRUE(plain) << "no option: the files go";
    EXPECT_EQ(text, "<p>1 Master Version(s) are selected.</p>This will delete and move the selected Master Files to "
                    "your computer's Trash Can, and will remove all of the versions derived from the selected master "
                    "versions.");
    EXPECT_EQ(accept, "Delete Master Files");
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_TRUE(live(view->m_hids[at[0]]));
}

TEST_F(Actions, ADerivedVersionGoesWithoutAskingAndItsMasterBecomesActive)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    const HID master = view->m_hids[at[0]];
    selectHot({master});
    trigger(W::ACT_NEW_VERSION_FROM_CURRENT);
    ASSERT_EQ(view->m_specialVersions.size(), 1);
    const HID derived = view->m_specialVersions.first();
    // The new version is listed in m_specialVersions at once, but its place in the grid can come
    // later. It has to be there before it can be selected.
    ASSERT_TRUE(spinUntil([&] { return view->m_indexOfHid.contains(derived); }));
    Commander* commander = Commander::instance();
    // Counted after the version was made, so the difference of one below is the removal alone.
    const int steps = commander->count();
    // No dialog is expected, but if one came it would be rejected instead of holding up the run,
    // and seen would report it.
    DialogAnswer none([](QDialog* d) { d->reject(); });
    selectHot({derived});
    trigger(W::ACT_REMOVE_VERSION);
    EXPECT_EQ(none.seen, 0) << "no master selected: no confirmation";
    EXPECT_EQ(commander->count(), steps + 1);
    EXPECT_FALSE(live(derived));
    EXPECT_TRUE(live(master));
    EXPECT_EQ(view->m_selection.hotness().hid, master);
}

TEST_F(Actions, AContextItemOutsideTheSelectionIsNotVisibleAndRemovesNothing)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    qInstallMessageHandler(keepMessage);
    DialogAnswer none([](QDialog* d) { d->reject(); });
    selectHot({view->m_hids[at[0]]});
    // The context item is set by hand to the second thumbnail while only the first is selected, so
    // the command gets a target that is not part of the selection.
    view->m_contextHid = view->m_hids[at[1]];
    view->m_contextVersion = versionOfRow(view->m_hids[at[1]]);
    trigger(W::ACT_REMOVE_VERSION);
    EXPECT_EQ(none.seen, 0) << "its master adds nothing to the count";
    EXPECT_EQ(Commander::instance()->count(), 0);
    EXPECT_TRUE(live(view->m_hids[at[1]]));
    // The command clears the context item even when it removes nothing, so a later command does
    // not act on it.
    EXPECT_FALSE(view->m_contextHid.isValid());
    EXPECT_TRUE(messages().join('\n').contains("Remove Version command")) << messages().join('\n').toStdString();
}

TEST_F(Actions, RenameRunsTheDialogAndItsFieldsReachTheCommand)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    const HID a = view->m_hids[at[0]];
    // Each call reads the catalogue again, so the comparisons see the stored name and not a cached
    // one. A failed query or a missing row gives an empty string.
    auto name = [&] {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select name from Version where id = ?"));
        q.addBindValue(versionOfRow(a).id);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    };
    const QString before = name();
    Rename renamer;
    Rename* savedRename = globals->rename;
    globals->rename = &renamer;
    selectHot({a});
    Commander* commander = Commander::instance();
    {
        DialogAnswer cancel([](QDialog* d) { d->reject(); });
        trigger(W::ACT_RENAME_VERSION);
        EXPECT_EQ(cancel.seen, 1);
    }
    EXPECT_EQ(commander->count(), 0);
    {
        DialogAnswer ok([](QDialog* d) {
            auto* rename = dynamic_cast<RenameDialog*>(d);
            ASSERT_TRUE(rename);
            rename->renameStringEdit->setText(QStringLiteral("Harbour"));
            // done(1) closes the dialog with the value of QDialog::Accepted without going through
            // accept().
            d->done(1);
        });
        trigger(W::ACT_RENAME_VERSION);
        EXPECT_EQ(ok.seen, 1);
    }
    EXPECT_EQ(commander->count(), 1);
    EXPECT_EQ(commander->undoText(), "Rename version");
    EXPECT_EQ(name(), "Harbour.jpg") << "the name from the dialog's field, the extension kept";
    EXPECT_TRUE(QFile::exists(library + "/in/alpha/Harbour.jpg"));
    commander->undo();
    EXPECT_EQ(name(), before);
    EXPECT_TRUE(QFile::exists(library + "/in/alpha/" + before));
    // The undo stack is shared and outlives renamer, so it is emptied while renamer still exists,
    // and no rename stays behind to be redone later.
    commander->clear();
    globals->rename = savedRename;
}

TEST_F(Actions, MergeReadsEachMasterOnceAndACancelMergesNone)
{
    show(folders[0]);
    const QList<int> at = threeInARow();
    ASSERT_EQ(at.size(), 3);
    const HID a = view->m_hids[at[0]], b = view->m_hids[at[1]];
    // A second version of a: its master is read once, for both of its versions.
    selectHot({a});
    trigger(W::ACT_NEW_VERSION_FROM_CURRENT);
    ASSERT_EQ(view->m_specialVersions.size(), 1);
    const HID derived = view->m_specialVersions.first();
    ASSERT_TRUE(spinUntil([&] { return view->m_indexOfHid.contains(derived); }));
    Commander* commander = Commander::instance();
    // Making the second version is a step of its own. With the stack emptied, the counts and texts
    // below belong to the merge alone.
    commander->clear();
    qInstallMessageHandler(keepMessage);

    selectHot({a, derived, b});
    // Cancelled as soon as its progress dialog is titled, before the first id is collected.
    struct Cancel : QObject {
        // Installed on the application, the filter sees the events of all objects in the main
        // thread, so it picks out the progress dialog by type. It returns false so that each event
        // still reaches its object.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::WindowTitleChange)
                if (auto* progress = qobject_cast<QProgressDialog*>(o))
                    progress->cancel();
            return false;
        }
    } cancel;
    qApp->installEventFilter(&cancel);
    trigger(W::ACT_MERGE_EXTERNAL_METADATA);
    // Removed before the second run, which would otherwise be cancelled in the same way.
    qApp->removeEventFilter(&cancel);
    EXPECT_EQ(commander->count(), 0) << "no master merged";
    EXPECT_TRUE(messages().join('\n').contains("Reload meta data error :  57005")) << messages().join('\n').toStdString();

    // The first run's error would still be in the list and make the last check fail.
    messages().clear();
    trigger(W::ACT_MERGE_EXTERNAL_METADATA);
    QStringList reloads;
    for (int i = 0; i < commander->count(); ++i)
        reloads << commander->command(i)->text();
    EXPECT_EQ(reloads, (QStringList{"Reload Metadata", "Reload Metadata", "Reload Metadata"}))
        << "two masters: a's two versions and b's one";
    EXPECT_FALSE(messages().join('\n').contains("Reload meta data error"));
}

// With every thumbnail of the grid removed there is no neighbour to make active: none is.
TEST_F(Actions, RemovingEveryThumbnailOfTheGridLeavesNoneActive)
{
    show(folders[0]);
    QList<HID> all;
    for (const HID& h : qAsConst(view->m_hids))
        if (h.isValid())
            all << h;
    ASSERT_GE(all.size(), 2);
    // For thumbnails 0, 1, 2 the list becomes 1, 2, 0, so thumbnail 1 is hot and has neighbours on
    // both sides that go as well. This is why at least two are required: with one, the rotation
    // would change nothing.
    std::rotate(all.begin(), all.begin() + 1, all.end()); // the hot one is not the first of the grid
    {
        DialogAnswer yes([&](QDialog* d) { d->accept(); });
        selectHot(all);
        trigger(W::ACT_REMOVE_VERSION);
        EXPECT_EQ(yes.seen, 1);
    }
    for (const HID& h : qAsConst(all))
        EXPECT_FALSE(live(h));
    EXPECT_FALSE(view->m_selection.hotness().hid.isValid()) << "no thumbnail is left to be active";
    // A single undo brings all of them back, so the removal of the whole grid is one step too.
    Commander::instance()->undo();
    for (const HID& h : qAsConst(all))
        EXPECT_TRUE(live(h));
}

} // namespace
