// The keyword, keyword set and metadata models: Qt's model tester while the controllers change
// the trees through commands, undo and redo; the drag formats and refused drops; shortcut
// conflicts with queues and actions; the sort order of the field proxy.
#include "KeywordUiSupport.h"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "UI/Keywords/CIptcDataModel.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Keywords/CIptcDataSetModel.h"
#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"

#include <QSignalSpy>
#include "Keywords/CKeywordSet.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "Keywords/CKeywordSetsController.h"
#include "UI/Panels/CShortcutWidget.h"
#include "UI/Keywords/KeywordDrag.h"
#include "UI/Preferences/ShortcutSettingsDelegate.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeView>

#include <functional>
#include <memory>

using kwui::dump;

using kwtest::kw;

namespace {

// Builds a parentless keyword that serves to name one already in the tree: ";Places;Europe;Paris"
// gives the name "Paris" and keeps the whole string as its internal path. The leading semicolon
// belongs to the path form that keywordList() returns, so expected lists can be written the same
// way.
QObject* entry(const QString& path)
{
    auto* e = new CKeyword(path.split(QLatin1Char(';')).last(), nullptr, false);
    e->setInternalPath(path);
    return e;
}

// The metadata counterpart of entry(): the key "Headline" gives the internal path ";Headline", the
// form in which iptcDataList() reports it. No display label is set here, so a label seen in a dump
// does not come from this helper.
QObject* member(const QString& key)
{
    auto* m = new CIptcData(key, nullptr);
    m->setInternalPath(QLatin1Char(';') + key);
    return m;
}

// The models start empty. fill() is called by each test rather than from SetUp(), so a test can
// attach model testers first and have the very first insertions checked as well.
class KeywordModels : public kwui::ManagerFolder
{
protected:
    // Places(Europe(Paris,Rome)),Animals(Dogs) and the sets Travel (Paris, Dogs) and Pets (Dogs).
    void fill()
    {
        // The tree comes first, because the set entries below refer to its keywords by path. An
        // index of -1 appends. A failed ASSERT in this helper returns from fill() and does not
        // stop the calling test, so later failures there may only be the consequence of one here.
        ASSERT_TRUE(keywords->addKeywords({kw("Places", {kw("Europe", {kw("Paris"), kw("Rome")})}),
                                           kw("Animals", {kw("Dogs")})},
                                          keywords->getRoot(), -1));
        // Several sets dropped at once land in reverse order: one at a time.
        ASSERT_TRUE(sets->addSets({new CKeywordSet("Travel")}, -1));
        ASSERT_TRUE(sets->addSets({new CKeywordSet("Pets")}, -1));
        // Dogs goes into both sets and Rome into none. The tests build on this: a keyword shared
        // by two sets, one held by a single set, and one whose set count is empty.
        ASSERT_TRUE(sets->addKeywords({entry(";Places;Europe;Paris"), entry(";Animals;Dogs")}, sets->findSet("Travel"), -1));
        ASSERT_TRUE(sets->addKeywords({entry(";Animals;Dogs")}, sets->findSet("Pets"), -1));
    }
    // A null second argument asks for the row of the set itself; passing one of its keywords gives
    // that entry's row. The index is looked up afresh on each call, so call it again with the
    // current name after a rename, a move or a removal.
    QModelIndex setRow(const char* name) { return setModel->createModelIndex(sets->findSet(name), nullptr); }
};

using Tester = QAbstractItemModelTester;
// In this mode an inconsistency found by the tester ends the process through qFatal instead of
// being counted as a failed expectation, so a broken begin/end pair or a wrong row shows at the
// change that caused it.
const auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

} // namespace

// Runs one long chain of edits, in which each step relies on the tree left by the one before, then
// walks the undo stack to the bottom and back up. The testers listen throughout, so each signal
// sent by an undo or a redo is checked as strictly as those of the first run.
TEST_F(KeywordModels, TesterHoldsWhileKeywordsAndSetsChangeThroughCommandsUndoAndRedo)
{
    // Attached before fill(), while both models are still empty, so the insertion of the starting
    // data is under test too.
    Tester a(kwModel, kFatal);
    Tester b(setModel, kFatal);
    Commander* stack = Commander::instance();
    fill();
    const QString tree = "Places(Europe(Paris,Rome)),Animals(Dogs)";
    EXPECT_EQ(dump(kwModel), tree);
    EXPECT_EQ(dump(setModel), "Travel(Paris,Dogs),Pets(Dogs)");

    // Rename through the model, move, private flag, a new keyword beside the selection, removal.
    ASSERT_TRUE(kwModel->setData(at("Places;Europe;Rome"), "Roma"));
    // The entry only names the keyword by its path. Dogs leaves Animals and becomes row 0 of
    // Places, so from here on its path is ";Places;Dogs".
    ASSERT_TRUE(keywords->moveKeywords({entry(";Animals;Dogs")}, keywords->findKeyword("Places"), 0));
    // Column 2 holds the private flag as a check state. The flag starts unchecked, so this is a
    // real change.
    ASSERT_TRUE(kwModel->setData(at("Places;Dogs").sibling(at("Places;Dogs").row(), 2), Qt::Checked, Qt::CheckStateRole));
    // The window's selection decides where addKeyword() inserts. With Europe selected the new
    // keyword becomes its sibling under Places, not its child.
    view->keywordTreeView->selectionModel()->select(at("Places;Europe"), QItemSelectionModel::ClearAndSelect |
                                                                             QItemSelectionModel::Rows);
    keywords->addKeyword();
    keywords->addChildKeyword();
    // The new keyword opens for editing and so becomes the selection: the child goes under it.
    EXPECT_EQ(dump(kwModel), "Places(Dogs,Europe(Paris,Roma),New Keyword(New Keyword)),Animals");
    // The set dump prints names, and neither the rename of Rome, which is in no set, nor the move
    // of Dogs alters a name shown here. The paths have to be checked separately.
    EXPECT_EQ(dump(setModel), "Travel(Paris,Dogs),Pets(Dogs)");
    // The entry for Dogs has followed the move from ";Animals;Dogs" to ";Places;Dogs". Without
    // that, the set would point at a place in the tree that no longer holds the keyword.
    EXPECT_EQ(sets->findSet("Travel")->keywordList(), (QStringList{";Places;Europe;Paris", ";Places;Dogs"}));
    // Both new keywords bear the same name, so the path has to spell out the inner one. Its
    // removal leaves the outer New Keyword in place.
    view->keywordTreeView->selectionModel()->select(at("Places;New Keyword;New Keyword"),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keywords->removeKeyword();
    EXPECT_EQ(dump(kwModel), "Places(Dogs,Europe(Paris,Roma),New Keyword),Animals");

    // Sets: rename, hotkey, move, removal of a set and of an entry through the window's selection.
    ASSERT_TRUE(setModel->setData(setRow("Pets"), "Animals only"));
    // Column 1 of a set row takes the shortcut as text. The row is looked up anew because
    // sibling() needs both an index and its row number.
    ASSERT_TRUE(setModel->setData(setRow("Travel").sibling(setRow("Travel").row(), 1), "Ctrl+1"));
    CKeywordSet moved("Animals only");  // a move takes nothing over: found by its name
    // The list holds the address of a local object, which works because the controller finds the
    // real set by name and does not keep this one. Index 0 puts it before Travel.
    ASSERT_TRUE(sets->moveSets({&moved}, 0));
    // Inserted at 0, Roma pushes Paris to position 1 and Dogs to position 2. The selection below
    // counts on those positions.
    ASSERT_TRUE(sets->addKeywords({entry(";Places;Europe;Roma")}, sets->findSet("Travel"), 0));
    EXPECT_EQ(dump(setModel), "Animals only(Dogs),Travel(Roma,Paris,Dogs)");
    // The first call clears the old selection and the second, without Clear, adds to it, so a
    // whole set and a single entry of another set are selected together. keyword(1) of Travel is
    // Paris, now that Roma stands at 0.
    view->setsTreeView->selectionModel()->select(setRow("Animals only"),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->setsTreeView->selectionModel()->select(setModel->createModelIndex(sets->findSet("Travel"),
                                                                            sets->findSet("Travel")->keyword(1)),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // One call handles both kinds of row: the selected set goes with its contents, while from
    // Travel only the selected entry goes, leaving Roma and Dogs.
    sets->removeSets();
    EXPECT_EQ(dump(setModel), "Travel(Roma,Dogs)");
    sets->addSet();
    EXPECT_EQ(setModel->rowCount(), 2);

    // All the way back and forth again.
    const int steps = stack->index();
    const QString finalKeywords = dump(kwModel);
    const QString finalSets = dump(setModel);
    // Each undo must lower the index by exactly one. Stopping at the first mismatch names the
    // command at fault and also keeps the loop from running forever on an undo that does not move
    // the index.
    while (stack->canUndo()) {
        const int at = stack->index();
        stack->undo();
        ASSERT_EQ(stack->index(), at - 1) << stack->text(at - 1).toStdString();
    }
    // fill() went through commands as well, so undoing to the bottom takes away the starting data
    // too, not just the later edits.
    EXPECT_EQ(dump(kwModel), "");
    EXPECT_EQ(dump(setModel), "");
    // Bounded by the remembered index rather than by canRedo(), so the redo ends exactly at the
    // state in which the two final dumps were taken.
    while (stack->index() < steps) {
        const int at = stack->index();
        stack->redo();
        ASSERT_EQ(stack->index(), at + 1);
    }
    EXPECT_EQ(dump(kwModel), finalKeywords);
    EXPECT_EQ(dump(setModel), finalSets);

    // A deleted tree keyword takes its set entries along.
    view->keywordTreeView->selectionModel()->select(at("Places;Dogs"), QItemSelectionModel::ClearAndSelect |
                                                                           QItemSelectionModel::Rows);
    keywords->removeKeyword();
    EXPECT_EQ(dump(kwModel), "Places(Europe(Paris,Roma),New Keyword),Animals");
    // "Travel(Roma" is 11 characters long, so this compares only the start of the dump and would
    // also accept further entries after Roma. The keyword list on the next line proves that Dogs
    // is gone.
    EXPECT_EQ(dump(setModel).left(11), "Travel(Roma");
    EXPECT_EQ(sets->findSet("Travel")->keywordList(), QStringList{";Places;Europe;Roma"});
}

// Reads the models without changing them. The keyword columns are name, shortcut, private flag and
// set count, in that order, and the tests reach the last three through sibling() from the name
// cell.
TEST_F(KeywordModels, ColumnsRolesAndFlags)
{
    fill();
    const QModelIndex dogs = at("Animals;Dogs");
    const QModelIndex rome = at("Places;Europe;Rome");
    // The invisible root maps to the invalid index, as Qt expects of a tree model. Top-level
    // keywords therefore have an invalid parent.
    EXPECT_FALSE(kwModel->createModelIndex(keywords->getRoot()).isValid());
    EXPECT_EQ(kwModel->rowCount(), 2);
    EXPECT_EQ(kwModel->columnCount(), 4);
    // Dogs was put into Travel and Pets by fill(), hence 2. Rome is in neither set and shows an
    // empty string, which is still a valid QVariant and not a missing value.
    EXPECT_EQ(dogs.sibling(dogs.row(), 3).data().toString(), "2") << "held by two sets";
    EXPECT_EQ(rome.sibling(rome.row(), 3).data(), QVariant(QString())) << "an empty list shows no 0";
    EXPECT_EQ(dogs.sibling(dogs.row(), 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The private column answers the check state role alone of these two. Display text here would
    // be drawn beside the check box.
    EXPECT_FALSE(dogs.sibling(dogs.row(), 2).data(Qt::DisplayRole).isValid());
    EXPECT_FALSE(dogs.data(Qt::ToolTipRole).isValid());
    EXPECT_TRUE(dogs.sibling(dogs.row(), 1).data(Qt::UserRole).value<QKeySequence>().isEmpty());
    // The area outside the rows accepts drops and nothing else. Without this flag a view would not
    // offer a drop at the top level.
    EXPECT_EQ(kwModel->flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_TRUE(kwModel->flags(dogs) & Qt::ItemIsEditable);
    // The private flag is toggled through its check box, so the cell is checkable but opens no
    // editor.
    EXPECT_FALSE(kwModel->flags(dogs.sibling(dogs.row(), 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(kwModel->flags(dogs.sibling(dogs.row(), 2)) & Qt::ItemIsUserCheckable);
    const QStringList headers{"Keywords", "Shortcut", "Private", "Sets"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(kwModel->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_FALSE(kwModel->headerData(0, Qt::Vertical).isValid());

    // The private flag set to what it is already pushes nothing.
    const int before = Commander::instance()->count();
    // Dogs is already unchecked, so setData() reports false and the command count stays the same.
    // An empty step on the undo stack would make an undo appear to do nothing.
    EXPECT_FALSE(kwModel->setData(dogs.sibling(dogs.row(), 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(Commander::instance()->count(), before);

    // Sets: tooltip, greyed keyword shortcut, flags.
    const QModelIndex paris = setModel->createModelIndex(sets->findSet("Travel"), sets->findSet("Travel")->keyword(0));
    // The tooltip shows the path without the leading semicolon that the stored
    // ";Places;Europe;Paris" has. It tells apart entries that share a name but stand in different
    // branches.
    EXPECT_EQ(paris.data(Qt::ToolTipRole).toString(), "Places;Europe;Paris");
    EXPECT_EQ(setModel->index(0, 0, setRow("Pets")).data(Qt::ToolTipRole).toString(), "Animals;Dogs");
    // An entry's shortcut belongs to the tree keyword, so it is drawn in the palette's disabled
    // text colour. A set's own shortcut returns no colour and keeps the view's default.
    EXPECT_EQ(paris.sibling(paris.row(), 1).data(Qt::ForegroundRole).value<QColor>(),
              view->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_FALSE(setRow("Travel").sibling(setRow("Travel").row(), 1).data(Qt::ForegroundRole).isValid());
    // Compared with EQ and not by single bits, so the entry is also shown to be neither editable
    // nor a drop target. That matches the refused setData() below and the refused drop onto an
    // entry in the drag test.
    EXPECT_EQ(setModel->flags(paris), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    EXPECT_TRUE(setModel->flags(setRow("Travel")) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(setModel->setData(paris, "renamed"));
    EXPECT_EQ(setModel->headerData(0, Qt::Horizontal).toString(), "Sets/Keywords");
    // Position 0 of Travel is Paris, which Pets does not hold. The mismatched pair gives row -1
    // and not the row the keyword has in its real set.
    EXPECT_EQ(setModel->createModelIndex(sets->findSet("Pets"), sets->findSet("Travel")->keyword(0)).row(), -1);
}

// A change of keywords redraws every column of their rows (a set count or a shortcut changes too).
TEST_F(KeywordModels, AChangeNoticeCoversTheFourColumnsOfTheRows)
{
    fill();
    const QModelIndex paris = at("Places;Europe;Paris"), rome = at("Places;Europe;Rome");
    QList<QPair<QModelIndex, QModelIndex>> notices;
    QObject::connect(kwModel, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { notices.append({a, b}); });
    QSignalSpy resets(kwModel, &QAbstractItemModel::modelReset);
    // This is the model's own overload taking a first and last keyword, not the signal itself. It
    // turns the pair into index ranges, one signal for each column.
    kwModel->dataChanged(keywords->findKeyword("Places;Europe;Paris"), keywords->findKeyword("Places;Europe;Rome"));
    // Paris and Rome are rows 0 and 1 of Europe, so each of the four signals spans both rows of a
    // single column: first the names, then shortcuts, private flags and counts.
    ASSERT_EQ(notices.size(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(notices[c].first, paris.sibling(paris.row(), c)) << c;
        EXPECT_EQ(notices[c].second, rome.sibling(rome.row(), c)) << c;
    }
    EXPECT_EQ(resets.count(), 0);
    // Without a first keyword there is no range to name, so the model resets once. The number of
    // dataChanged notices stays at 4, which shows that the reset replaces them.
    kwModel->dataChanged(nullptr, keywords->findKeyword("Places;Europe;Rome"));
    EXPECT_EQ(resets.count(), 1) << "no first keyword: the whole model";
    EXPECT_EQ(notices.size(), 4);
}

// A set's own change (its name, its shortcut, an entry added) redraws both columns of its row;
// a keyword's change redraws both cells of each set entry that shows it, and only those.
TEST_F(KeywordModels, SetAndEntryChangesRedrawBothColumnsOfTheirRowsOnly)
{
    fill();
    QList<QPair<QModelIndex, QModelIndex>> notices;
    QObject::connect(setModel, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { notices.append({a, b}); });
    // The expected notices for one row: two signals, one for each column, where the top left and
    // bottom right corner are the same cell.
    auto cells = [&](const QModelIndex& row) {
        return QList<QPair<QModelIndex, QModelIndex>>{{row.sibling(row.row(), 0), row.sibling(row.row(), 0)},
                                                      {row.sibling(row.row(), 1), row.sibling(row.row(), 1)}};
    };
    CKeywordSet* travel = sets->findSet("Travel");
    CKeywordSet* pets = sets->findSet("Pets");
    // The cases run in order and lean on each other: the first renames Travel, so later ones look
    // for Trips, and the repeated shortcut needs the one set just before. The expected indexes are
    // functions because they can be worked out only after the change has run.
    const struct {
        const char* change;
        std::function<void()> run;
        std::function<QList<QPair<QModelIndex, QModelIndex>>()> want;
    } cases[] = {
        {"renamed", [&] { sets->setItemName(travel, "Trips"); }, [&] { return cells(setRow("Trips")); }},
        {"shortcut", [&] { sets->setItemHotkey(pets, QKeySequence("Ctrl+5")); }, [&] { return cells(setRow("Pets")); }},
        {"the same shortcut again", [&] { sets->setItemHotkey(pets, QKeySequence("Ctrl+5")); }, [&] {
             return QList<QPair<QModelIndex, QModelIndex>>();
         }},
        {"no set", [&] { sets->setItemName(nullptr, "x"); }, [&] { return QList<QPair<QModelIndex, QModelIndex>>(); }},
        {"a keyword's shortcut",
         [&] {
             // Setting the hotkey on the keyword does not go through the set controller, so the
             // second call is what tells it to redraw the entries showing that keyword.
             CKeyword* dogs = keywords->findKeyword("Animals;Dogs");
             dogs->setHotkey(QKeySequence("Ctrl+6"));
             sets->updateKeywordHotkey(dogs);
         },
         [&] {
             // Dogs is in both sets: each entry's two cells, the sets' own rows untouched.
             QList<QPair<QModelIndex, QModelIndex>> both;
             // Notices are compared by position, so this follows the order of the sets in the
             // model: Trips, then Pets. Two entries with two cells each make four notices.
             for (CKeywordSet* s : {sets->findSet("Trips"), pets})
                 both << cells(setModel->createModelIndex(s, s->findKeyword(";Animals;Dogs")));
             return both;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        notices.clear();
        c.run();
        const auto want = c.want();
        // Must stop the test on a mismatch, since the loop below reads both lists up to the same
        // size.
        ASSERT_EQ(notices.size(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            // Two invalid indexes compare equal, so a failed lookup on both sides would pass the
            // comparison below without this check.
            EXPECT_TRUE(want[i].first.isValid()) << i;
            EXPECT_EQ(notices[i].first, want[i].first) << i;
            EXPECT_EQ(notices[i].second, want[i].second) << i;
        }
    }
    EXPECT_EQ(travel->name(), QStringLiteral("Trips"));
    // A set the model does not hold has no row to redraw.
    CKeywordSet stray("Stray");
    notices.clear();
    setModel->dataChanged(&stray, nullptr);
    EXPECT_TRUE(notices.isEmpty());
}

// Takes the keyword documents through copy, move and refusal in a single tree that grows as it
// goes. Later expectations contain the result of earlier drops, so the order of the blocks
// matters.
TEST_F(KeywordModels, KeywordDragsRoundTripAndRefusedDropsChangeNothing)
{
    fill();
    const QModelIndex europe = at("Places;Europe");
    // A whole row: four cells, one keyword carried with its subtree.
    QModelIndexList row;
    // A view that selects whole rows hands over one index for each column. mimeData() must fold
    // the four cells of Europe into one keyword, or a single drag would insert it four times.
    for (int c = 0; c < 4; ++c)
        row << europe.sibling(europe.row(), c);
    std::unique_ptr<QMimeData> data(kwModel->mimeData(row));
    ASSERT_TRUE(data);
    EXPECT_EQ(kwModel->mimeTypes(), (QStringList{"application/dorrin-keyword-list", "text/plain"}));
    const QByteArray doc = data->data("application/dorrin-keyword-list");
    // Three elements: Europe itself, Paris and Rome. Four cells carried separately would have
    // given twelve.
    EXPECT_EQ(doc.count("<CKeyword "), 3) << doc.toStdString();
    EXPECT_TRUE(doc.contains("\n <CKeyword")) << "indent 1";
    EXPECT_TRUE(data->text().contains("\n  <CKeyword")) << "indent 2";
    EXPECT_EQ(kwModel->mimeData({}), nullptr);

    // Copy at the top level: a second Europe with its children.
    ASSERT_TRUE(kwModel->dropMimeData(data.get(), Qt::CopyAction, -1, 0, QModelIndex()));
    EXPECT_EQ(dump(kwModel), "Places(Europe(Paris,Rome)),Animals(Dogs),Europe(Paris,Rome)");

    // Plain text alone: the keyword model takes it, the set models do not.
    QMimeData text;
    // Both formats hold the same kind of document and differ in indentation, so the text can be
    // edited and dropped by itself. Renaming Europe to Asia makes the result easy to tell from the
    // earlier copy.
    text.setText(data->text().replace("Europe", "Asia"));
    EXPECT_FALSE(setModel->dropMimeData(&text, Qt::CopyAction, -1, 0, setRow("Travel")));
    // A link, or no data at all, is no drop onto a set: refused (a true would let a move's source delete).
    const QStringList travel = sets->findSet("Travel")->keywordList();
    EXPECT_FALSE(setModel->dropMimeData(data.get(), Qt::LinkAction, -1, 0, setRow("Travel")));
    EXPECT_FALSE(setModel->dropMimeData(nullptr, Qt::MoveAction, -1, 0, setRow("Travel")));
    EXPECT_EQ(sets->findSet("Travel")->keywordList(), travel);
    ASSERT_TRUE(kwModel->dropMimeData(&text, Qt::CopyAction, -1, 0, at("Animals")));
    EXPECT_EQ(dump(kwModel), "Places(Europe(Paris,Rome)),Animals(Dogs,Asia(Paris,Rome)),Europe(Paris,Rome)");
    QMimeData other;
    // A bare path is plain text but no keyword document, so the type alone does not get a drop
    // accepted.
    other.setText("Places;Europe");
    EXPECT_FALSE(kwModel->dropMimeData(&other, Qt::CopyAction, -1, 0, QModelIndex()));
    EXPECT_FALSE(kwModel->dropMimeData(data.get(), Qt::LinkAction, -1, 0, QModelIndex()));

    // A move within the tree moves once; the view's removal request that follows removes nothing.
    const int before = Commander::instance()->count();
    std::unique_ptr<QMimeData> dogs(kwModel->mimeData({at("Animals;Dogs")}));
    ASSERT_TRUE(kwModel->dropMimeData(dogs.get(), Qt::MoveAction, 0, 0, at("Places")));
    // After a successful move Qt's view asks the source model to remove the dragged rows. Dogs has
    // already left Animals, so row 0 there is now Asia; carrying out the request would delete the
    // wrong keyword. The model answers true and leaves the tree alone.
    EXPECT_TRUE(kwModel->removeRows(0, 1, at("Animals")));
    EXPECT_EQ(dump(kwModel), "Places(Dogs,Europe(Paris,Rome)),Animals(Asia(Paris,Rome)),Europe(Paris,Rome)");
    // The move is a single command, so one undo takes back both the removal from Animals and the
    // insertion under Places.
    EXPECT_EQ(Commander::instance()->count(), before + 1);
    EXPECT_EQ(sets->findSet("Pets")->keywordList(), QStringList{";Places;Dogs"});

    // A move to the same parent is refused.
    std::unique_ptr<QMimeData> again(kwModel->mimeData({at("Places;Dogs")}));
    const QString shape = dump(kwModel);
    EXPECT_FALSE(kwModel->dropMimeData(again.get(), Qt::MoveAction, -1, 0, at("Places")));
    EXPECT_EQ(dump(kwModel), shape);

    // Keywords dropped onto a set, between its rows; refused onto a keyword row's parent-less place.
    std::unique_ptr<QMimeData> rome(kwModel->mimeData({at("Places;Europe;Rome")}));
    // Row 1 with the set as parent means between its entries: Paris is at 0 and Dogs at 1, so Rome
    // lands between them and Dogs moves to 2.
    ASSERT_TRUE(setModel->dropMimeData(rome.get(), Qt::CopyAction, 1, 0, setRow("Travel")));
    EXPECT_EQ(dump(setModel), "Travel(Paris,Rome,Dogs),Pets(Dogs)");
    // Keywords dropped at the top level have no set to go into, and an entry is a leaf that cannot
    // hold others. Both are refused and the dump below stays the same.
    EXPECT_FALSE(setModel->dropMimeData(rome.get(), Qt::CopyAction, -1, 0, QModelIndex()));
    EXPECT_FALSE(setModel->dropMimeData(rome.get(), Qt::CopyAction, -1, 0,
                                        setModel->index(0, 0, setRow("Travel"))));
    EXPECT_EQ(dump(setModel), "Travel(Paris,Rome,Dogs),Pets(Dogs)");
}

namespace {
// Qt takes a plain function pointer as message handler, so it cannot capture a local list; the
// messages are collected in a variable at namespace scope.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }
} // namespace

// Text nested past the reader's bound is no drop: nothing is added, nothing is pushed, and the
// status line says why.
TEST_F(KeywordModels, AKeywordDocumentPastTheBoundIsRefusedWithAMessage)
{
    fill();
    const QString shape = dump(kwModel);
    const int commands = Commander::instance()->count();
    QByteArray body;
    // Counting from 0 to 64 inclusive opens 65 nested keywords, one more than the 64 levels named
    // in the message.
    for (int i = 0; i <= 64; ++i)
        body += "<CKeyword name=\"deep\" isPrivate=\"false\" path=\"\" isExpanded=\"false\" hotkey=\"\">";
    for (int i = 0; i <= 64; ++i)
        body += "</CKeyword>";
    QMimeData text;
    text.setText(QString::fromUtf8("<!DOCTYPE PropertyScribe><PropertyScribe version=\"1\">" + body + "</PropertyScribe>"));
    g_messages.clear();
    // Installed for the drop alone and put back before anything is checked, so messages from other
    // code, or a failing expectation, do not run through this collector.
    const QtMessageHandler previous = qInstallMessageHandler(&keepMessage);
    const bool dropped = kwModel->dropMimeData(&text, Qt::CopyAction, -1, 0, QModelIndex());
    qInstallMessageHandler(previous);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(dump(kwModel), shape);
    EXPECT_EQ(Commander::instance()->count(), commands);
    // filter() keeps the messages that contain this text. Exactly one is wanted: none would leave
    // the user without a reason, two would report one drop twice.
    EXPECT_EQ(g_messages.filter("The dropped items were not added: it nests more than 64 levels deep.").size(), 1)
        << g_messages.join('\n').toStdString();
}

// Covers the set model's two kinds of drag: whole sets as a set document, single entries as a
// keyword list that can also be dropped onto a set. The format decides which places accept the
// drop.
TEST_F(KeywordModels, SetDragsRoundTripAndRefusedDropsChangeNothing)
{
    fill();
    // Both cells of the Travel row are handed over, as a row selection does, and must still give a
    // single set in the document.
    std::unique_ptr<QMimeData> travel(setModel->mimeData({setRow("Travel"), setRow("Travel").sibling(setRow("Travel").row(), 1)}));
    ASSERT_TRUE(travel);
    EXPECT_TRUE(travel->hasFormat("application/dorrin-kwset-list"));
    EXPECT_FALSE(travel->hasFormat("application/dorrin-keyword-list"));
    EXPECT_EQ(travel->data("application/dorrin-kwset-list").count("<CKeywordSet "), 1);

    // Entries only: a keyword list; mixed: no drag.
    const QModelIndex paris = setModel->index(0, 0, setRow("Travel"));
    std::unique_ptr<QMimeData> entries(setModel->mimeData({paris}));
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->hasFormat("application/dorrin-keyword-list"));
    // A set and an entry have no common format, so a mixed selection gives no data at all rather
    // than silently leaving one kind out.
    EXPECT_EQ(setModel->mimeData({paris, setRow("Pets")}), nullptr);
    EXPECT_EQ(setModel->mimeData({}), nullptr);

    // A set onto a set row is refused; between rows it lands there, renamed apart by the command.
    const QString before = dump(setModel);
    EXPECT_FALSE(setModel->dropMimeData(travel.get(), Qt::CopyAction, -1, 0, setRow("Pets")));
    EXPECT_EQ(dump(setModel), before);
    // Row 1 at the top level is the gap between Travel and Pets. The copy is therefore found by
    // position with getSet(1), without relying on the new name it was given.
    ASSERT_TRUE(setModel->dropMimeData(travel.get(), Qt::CopyAction, 1, 0, QModelIndex()));
    EXPECT_EQ(setModel->rowCount(), 3);
    EXPECT_EQ(sets->getSet(1)->keywordList(), (QStringList{";Places;Europe;Paris", ";Animals;Dogs"}));
    // An entry dragged onto another set is copied there.
    ASSERT_TRUE(setModel->dropMimeData(entries.get(), Qt::CopyAction, -1, 0, setRow("Pets")));
    EXPECT_EQ(sets->findSet("Pets")->keywordList(), (QStringList{";Animals;Dogs", ";Places;Europe;Paris"}));
    // Moving the sets: the last to the top.
    std::unique_ptr<QMimeData> pets(setModel->mimeData({setRow("Pets")}));
    // Pets is the last of three sets at this point. After the move it is at position 0 and the
    // others follow it.
    ASSERT_TRUE(setModel->dropMimeData(pets.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(sets->getSet(0)->name(), "Pets");
    // The keyword model ignores set documents.
    EXPECT_FALSE(kwModel->dropMimeData(pets.get(), Qt::CopyAction, -1, 0, QModelIndex()));
}

TEST_F(KeywordModels, ShortcutHeldByTheWebQueueAsksAndMovesItOnlyWhenAccepted)
{
    fill();
    MainWindowDouble window;
    // Gives the test a main window to ask about shortcuts. It has to be in place before setData(),
    // because without one a shortcut counts as free and no question is asked.
    mainDouble() = &window;
    globals->mainWindow = &window.window;
    const QModelIndex paris = at("Places;Europe;Paris");
    const QModelIndex cell = paris.sibling(paris.row(), 1);
    const int before = Commander::instance()->count();
    {
        // Answers the warning with no and records what it said. The braces end it before the
        // second one starts, so each answer covers a single attempt.
        kwui::WarningAnswers no(false);
        EXPECT_FALSE(kwModel->setData(cell, "Ctrl+W"));
        EXPECT_EQ(no.messages, QStringList{"This shortcut is already assigned to Web"});
        EXPECT_EQ(no.headings, QStringList{"Replace existing shortcut?"});
        EXPECT_EQ(no.buttons, QStringList{"Replace"});
    }
    // A refusal must leave all sides as they were: no call to the queue, its key kept, the keyword
    // still without a shortcut, and no command pushed.
    EXPECT_TRUE(window.queueCalls.isEmpty());
    EXPECT_EQ(window.webKey, QKeySequence("Ctrl+W"));
    EXPECT_TRUE(keywords->findKeyword("Places;Europe;Paris")->hotkey().isEmpty());
    EXPECT_EQ(Commander::instance()->count(), before);
    {
        kwui::WarningAnswers yes(true);
        EXPECT_TRUE(kwModel->setData(cell, "Ctrl+W"));
        EXPECT_EQ(yes.messages.size(), 1);
    }
    // The one recorded call names the Web queue with nothing after the equals sign: the queue
    // gives up its key before or as the keyword takes it, so the two never end up sharing Ctrl+W.
    EXPECT_EQ(window.queueCalls, QStringList{"Batch|Web="});
    EXPECT_EQ(keywords->findKeyword("Places;Europe;Paris")->hotkey(), QKeySequence("Ctrl+W"));
    // The set entry follows the keyword's shortcut.
    EXPECT_EQ(sets->findSet("Travel")->keyword(0)->hotkey(), QKeySequence("Ctrl+W"));
}

// The same question as for a queue, but the holder is an action of the main window. Accepting
// empties the action's own shortcut, since Qt treats a key held by two as ambiguous.
TEST_F(KeywordModels, ShortcutHeldByAnActionClearsTheActionOnAcceptance)
{
    fill();
    MainWindowDouble window;
    mainDouble() = &window;
    globals->mainWindow = &window.window;
    const QModelIndex rome = at("Places;Europe;Rome");
    {
        kwui::WarningAnswers yes(true);
        EXPECT_TRUE(kwModel->setData(rome.sibling(rome.row(), 1), "Ctrl+R"));
        EXPECT_EQ(yes.messages, QStringList{"This shortcut is already assigned to Rotate Left"});
    }
    EXPECT_TRUE(window.actions["Rotate Left"]->shortcut().isEmpty());
    EXPECT_EQ(keywords->findKeyword("Places;Europe;Rome")->hotkey(), QKeySequence("Ctrl+R"));
    // A free key asks nothing.
    kwui::WarningAnswers none(false);
    // Rome gives up Ctrl+R for a free key. The answer is set to no, so a question asked by mistake
    // would show in the messages and also make setData() fail.
    EXPECT_TRUE(kwModel->setData(rome.sibling(rome.row(), 1), "Ctrl+Alt+R"));
    EXPECT_TRUE(none.messages.isEmpty());
    EXPECT_EQ(keywords->findKeyword("Places;Europe;Rome")->hotkey(), QKeySequence("Ctrl+Alt+R"));
}

TEST_F(KeywordModels, WithoutAMainWindowEveryShortcutIsFree)
{
    fill();
    globals->mainWindow = nullptr;
    kwui::WarningAnswers none(false);
    const QModelIndex dogs = at("Animals;Dogs");
    // Ctrl+W is the key that the Web queue holds in the test above. With no window there is nobody
    // to hold it, so it is set without a question.
    EXPECT_TRUE(kwModel->setData(dogs.sibling(dogs.row(), 1), "Ctrl+W"));
    EXPECT_TRUE(none.messages.isEmpty());
    EXPECT_EQ(keywords->findKeyword("Animals;Dogs")->hotkey(), QKeySequence("Ctrl+W"));
}

// Drives the shortcut delegate by hand as a view would: create the editor, put text in it, write
// it back to the model. The case to protect is an empty text, which has to clear the shortcut and
// not count as no input.
TEST_F(KeywordModels, TheShortcutEditorCommitsSetAndClearedSetShortcuts)
{
    fill();
    ShortcutSettingsDelegate delegate;
    QWidget host;
    const QModelIndex cell = setRow("Travel").sibling(setRow("Travel").row(), 1);
    // Makes a new editor for each commit. The cast relies on the delegate creating a
    // CShortcutWidget for the shortcut column, and the cell index stays usable because no row is
    // added or moved in between.
    auto commit = [&](const QString& text) {
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, QStyleOptionViewItem(), cell));
        static_cast<CShortcutWidget*>(editor.get())->setText(text);
        delegate.setModelData(editor.get(), setModel, cell);
    };
    // The text is given in the platform's native form, which on macOS differs from "Ctrl+5". The
    // model must still end up with the same key sequence.
    commit(QKeySequence("Ctrl+5").toString(QKeySequence::NativeText));
    EXPECT_EQ(sets->findSet("Travel")->hotkey(), QKeySequence("Ctrl+5"));
    EXPECT_EQ(cell.data(Qt::UserRole).value<QKeySequence>(), QKeySequence("Ctrl+5"));
    commit(QString());
    EXPECT_TRUE(sets->findSet("Travel")->hotkey().isEmpty()) << "a cleared shortcut is committed";
    // And back through undo.
    Commander::instance()->undo();
    // One undo takes back the clearing alone, so Ctrl+5 returns. Had the two commits been merged
    // into one step, the shortcut would be empty here.
    EXPECT_EQ(sets->findSet("Travel")->hotkey(), QKeySequence("Ctrl+5"));
}

// ---- metadata models ----

class IptcModels : public kwtest::UserFolder
{
protected:
    // The base folder is set up before the manager is created, and the main window is set to null
    // so that nothing left by another test is consulted. The three pointers are fetched from the
    // manager and must not be used once it is reset.
    void SetUp() override
    {
        kwtest::UserFolder::SetUp();
        globals->mainWindow = nullptr;
        manager.reset(new CIptcDataManager);
        data = manager->dataController();
        sets = manager->setController();
        view = manager->view();
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the manager with its models goes first, while the folder set up
        // by the base class is still there.
        manager.reset();
        kwtest::UserFolder::TearDown();
    }
    QModelIndex field(const QString& key)
    {
        // The window shows the fields through the sorting proxy, so an index of the source model
        // has to be mapped before it is used with the view or with the proxy's mimeData().
        return view->proxyModel()->mapFromSource(view->iptcDataModel()->createModelIndex(data->findIptcData(key)));
    }
    QModelIndex setRow(const char* name)
    {
        return view->iptcDataSetModel()->createModelIndex(sets->findSet(name), nullptr);
    }

    std::unique_ptr<CIptcDataManager> manager;
    CIptcDataController* data = nullptr;
    CIptcDataSetController* sets = nullptr;
    CIptcDataManagerWidget* view = nullptr;
};

// The metadata version of the keyword run above, with a third tester on the proxy, which has to
// pass the source model's resets on correctly.
TEST_F(IptcModels, TesterHoldsWhileFieldsAndSetsChangeThroughCommandsUndoAndRedo)
{
    Tester a(view->iptcDataModel(), kFatal);
    Tester b(view->proxyModel(), kFatal);
    Tester c(view->iptcDataSetModel(), kFatal);
    CIptcDataSetModel* setModel = view->iptcDataSetModel();
    EXPECT_EQ(view->proxyModel()->rowCount(), 0) << "empty until the window is first shown";
    ASSERT_TRUE(data->loadIptcData());
    // The second load must replace the 87 fields. If it added to them, the count below would be
    // 174.
    EXPECT_EQ(view->proxyModel()->rowCount(), 87);
    ASSERT_TRUE(data->loadIptcData()) << "a refill resets";
    EXPECT_EQ(view->iptcDataModel()->rowCount(), 87);

    ASSERT_TRUE(sets->addSets({new CIptcDataSet("Caption")}, -1));
    ASSERT_TRUE(sets->addSets({new CIptcDataSet("Rights")}, -1));
    ASSERT_TRUE(sets->addIptcData({member("Headline"), member("Credit")}, sets->findSet("Caption"), -1));
    ASSERT_TRUE(sets->addIptcData({member("rights")}, sets->findSet("Rights"), 0));
    sets->synchronizeIptcData();
    EXPECT_EQ(dump(setModel), "Caption(IPTC:Headline,IPTC:Credit),Rights(IPTC:Copyright)");
    ASSERT_TRUE(setModel->setData(setRow("Rights"), "Legal"));
    CIptcDataSet moved("Legal");  // a move takes nothing over: found by its name
    ASSERT_TRUE(sets->moveSets({&moved}, 0));
    EXPECT_EQ(dump(setModel), "Legal(IPTC:Copyright),Caption(IPTC:Headline,IPTC:Credit)");
    // Row 1 of Caption is Credit. With an entry selected, removeSets() takes that entry and leaves
    // the set; the next selection is a whole set, and the same call then removes it.
    view->setsTreeView->selectionModel()->select(setModel->index(1, 0, setRow("Caption")),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sets->removeSets();
    EXPECT_EQ(dump(setModel), "Legal(IPTC:Copyright),Caption(IPTC:Headline)");
    view->setsTreeView->selectionModel()->select(setRow("Legal"),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sets->removeSets();
    EXPECT_EQ(dump(setModel), "Caption(IPTC:Headline)");

    Commander* stack = Commander::instance();
    const int steps = stack->index();
    while (stack->canUndo()) {
        const int at = stack->index();
        stack->undo();
        ASSERT_EQ(stack->index(), at - 1) << stack->text(at - 1).toStdString();
    }
    // The fields were loaded into a different model; this checks that the sets and their members
    // are entirely undone.
    EXPECT_EQ(dump(setModel), "");
    while (stack->index() < steps) {
        const int at = stack->index();
        stack->redo();
        ASSERT_EQ(stack->index(), at + 1);
    }
    EXPECT_EQ(dump(setModel), "Caption(IPTC:Headline)");
}

TEST_F(IptcModels, DragsRoundTripAndTheFieldTreeTakesNoDrop)
{
    data->loadIptcData();
    sets->synchronizeIptcData();
    ASSERT_TRUE(sets->addSets({new CIptcDataSet("Caption")}, -1));
    CIptcDataModel* fields = view->iptcDataModel();
    CIptcDataSetModel* setModel = view->iptcDataSetModel();
    // The two models differ in their second type: fields offer plain text as well, while the set
    // model deals in its own set documents and takes no text.
    EXPECT_EQ(fields->mimeTypes(), (QStringList{"application/dorrin-iptcdata-list", "text/plain"}));
    EXPECT_EQ(setModel->mimeTypes(),
              (QStringList{"application/dorrin-iptcdata-list", "application/dorrin-iptcdataset-list"}));

    // Through the proxy, as the view drags.
    std::unique_ptr<QMimeData> drag(view->proxyModel()->mimeData({field("Headline"), field("City")}));
    // The indexes come from field() and so belong to the proxy, which has to translate them and
    // pass on the source model's data unchanged.
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->data("application/dorrin-iptcdata-list").count("<CIptcData "), 2);
    EXPECT_TRUE(drag->text().contains("\n  <CIptcData"));
    // The field list is fixed, so it refuses drops directly and through the proxy alike.
    EXPECT_FALSE(fields->dropMimeData(drag.get(), Qt::CopyAction, -1, 0, QModelIndex()));
    EXPECT_FALSE(view->proxyModel()->dropMimeData(drag.get(), Qt::CopyAction, -1, 0, QModelIndex()));
    EXPECT_FALSE(setModel->dropMimeData(drag.get(), Qt::CopyAction, -1, 0, QModelIndex())) << "not onto the top level";
    // Move: the controller refuses; copy: added; the field tree keeps its items either way.
    EXPECT_FALSE(setModel->dropMimeData(drag.get(), Qt::MoveAction, -1, 0, setRow("Caption")));
    ASSERT_TRUE(setModel->dropMimeData(drag.get(), Qt::CopyAction, -1, 0, setRow("Caption")));
    // What a view would ask for after a move. The model answers true but keeps its rows, so the
    // count is still 87 and no field is lost to a drag.
    EXPECT_TRUE(fields->removeRows(0, 2, QModelIndex()));
    EXPECT_EQ(fields->rowCount(), 87);
    EXPECT_EQ(sets->findSet("Caption")->iptcDataList(), (QStringList{";Headline", ";City"}));
    EXPECT_EQ(dump(setModel), "Caption(IPTC:Headline,IPTC:City)");
    // Plain text is refused by the set model.
    QMimeData text;
    text.setText(drag->text());
    EXPECT_FALSE(setModel->dropMimeData(&text, Qt::CopyAction, -1, 0, setRow("Caption")));

    // Sets: a set document copies at the top level only; a mixed selection drags nothing.
    std::unique_ptr<QMimeData> caption(setModel->mimeData({setRow("Caption")}));
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->hasFormat("application/dorrin-iptcdataset-list"));
    // Sets do not nest: the document that is refused on the Caption row is accepted in the next
    // step at the top level, where it becomes the second set.
    EXPECT_FALSE(setModel->dropMimeData(caption.get(), Qt::CopyAction, -1, 0, setRow("Caption")));
    ASSERT_TRUE(setModel->dropMimeData(caption.get(), Qt::CopyAction, -1, 0, QModelIndex()));
    EXPECT_EQ(setModel->rowCount(), 2);
    EXPECT_EQ(sets->getSet(1)->iptcDataList(), (QStringList{";Headline", ";City"}));
    EXPECT_EQ(setModel->mimeData({setRow("Caption"), setModel->index(0, 0, setRow("Caption"))}), nullptr);
    std::unique_ptr<QMimeData> item(setModel->mimeData({setModel->index(0, 0, setRow("Caption"))}));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->hasFormat("application/dorrin-iptcdata-list"));

    // Flags and edits.
    EXPECT_FALSE(fields->flags(field("Headline")) & Qt::ItemIsEditable);
    // An entry shows the name of a field and cannot be renamed in a set, while the set's own name
    // is editable. setData() refuses the entry by itself as well, without relying on the flags.
    EXPECT_FALSE(setModel->flags(setModel->index(0, 0, setRow("Caption"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(setModel->flags(setRow("Caption")) & Qt::ItemIsEditable);
    EXPECT_FALSE(setModel->setData(setModel->index(0, 0, setRow("Caption")), "x"));
    EXPECT_EQ(fields->headerData(0, Qt::Horizontal).toString(), "Metadata");
    EXPECT_EQ(setModel->headerData(0, Qt::Horizontal).toString(), "Metadata Sets");
}

TEST(IptcProxy, SortsByPlainCodeUnits)
{
    // This test has no fixture, so it asks for the application object itself before it creates any
    // models.
    kwtest::app();
    CIptcDataController data;
    QList<CIptcData*> nodes;
    // The literal is split after the two escaped bytes because a hex escape takes in as many hex
    // digits as follow, and the c of "clair" is one. The bytes are the UTF-8 form of a capital E
    // with an acute accent.
    for (const char* label : {"alpha", "Item 2", "Zeta", "Item 10", "\xc3\x89" "clair", "Beta"}) {
        auto* node = new CIptcData(QString::fromUtf8(label), nullptr);
        node->setDisplayLabel(QString::fromUtf8(label));
        nodes << node;
    }
    data.doAddIptcData(data.getRoot(), nodes, -1);
    // Declared after the controller and before the proxy, so that on leaving the test each object
    // is destroyed before the one it was built on.
    CIptcDataModel model(&data);
    CIptcDataProxyModel proxy(&data);
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < proxy.rowCount(); ++r)
        order << proxy.index(r, 0).data().toString();
    // Ordered by the value of each character: B is 66, I 73, Z 90, a 97 and the accented E 201.
    // Capitals thus come before small letters, and "Item 10" before "Item 2" because the character
    // 1 is less than 2. Neither the locale, nor case, nor the value of the number plays a part.
    EXPECT_EQ(order, (QStringList{"Beta", "Item 10", "Item 2", "Zeta", "alpha", QString::fromUtf8("\xc3\x89" "clair")}));
}

// An index outside a set's range appends. The model must then announce the row where the entry
// really lands, as views and persistent indexes shift their rows by what is announced.
TEST_F(KeywordModels, EntriesDroppedPastTheEndAreAnnouncedWhereTheyLand)
{
    Tester a(setModel, kFatal);
    fill();
    // An expanded view keeps its own record of the rows and updates it from the model's signals,
    // so it joins the tester as a second listener.
    QTreeView tree;
    tree.setModel(setModel);
    tree.expandAll();
    // Pets has one entry, so index 7 is past its end and Rome lands in row 1.
    ASSERT_TRUE(sets->addKeywords({entry(";Places;Europe;Rome")}, sets->findSet("Pets"), 7));
    // A persistent index is moved by the announced insertions. If the next one were announced
    // before row 0 but appended, this index would move to row 1 and no longer read Dogs.
    const QPersistentModelIndex dogs = setModel->index(0, 0, setRow("Pets"));
    ASSERT_TRUE(sets->addKeywords({entry(";Places;Europe")}, sets->findSet("Pets"), -3));
    EXPECT_EQ(dump(setModel), "Travel(Paris,Dogs),Pets(Dogs,Rome,Europe)");
    EXPECT_EQ(dogs.data().toString(), "Dogs") << "rows before the appended ones keep their place";
    EXPECT_EQ(setModel->rowCount(setRow("Pets")), 3);
    // The completer offers the window's keyword tree.
    std::unique_ptr<CKeywordCompleter> completer(keywords->createCompleter(nullptr));
    EXPECT_EQ(completer->model(), kwModel);
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
}

TEST_F(IptcModels, MembersDroppedPastTheEndAreAnnouncedWhereTheyLand)
{
    Tester a(view->iptcDataSetModel(), kFatal);
    data->loadIptcData();
    ASSERT_TRUE(sets->addSets({new CIptcDataSet("Caption")}, -1));
    // The set is still empty, so index 5 comes down to row 0.
    ASSERT_TRUE(sets->addIptcData({member("Headline")}, sets->findSet("Caption"), 5));
    const QPersistentModelIndex headline = view->iptcDataSetModel()->index(0, 0, setRow("Caption"));
    ASSERT_TRUE(sets->addIptcData({member("Source")}, sets->findSet("Caption"), -2));
    EXPECT_EQ(headline.data().toString(), "IPTC:Headline");
    // With two members present, index 9 becomes 2. City and Credit take rows 2 and 3 and keep the
    // order in which they were given.
    ASSERT_TRUE(sets->addIptcData({member("City"), member("Credit")}, sets->findSet("Caption"), 9));
    EXPECT_EQ(dump(view->iptcDataSetModel()), "Caption(IPTC:Headline,IPTC:Source,IPTC:City,IPTC:Credit)");
}

// A keyword or set made by its Add button becomes the current row of its tree with its name open.
TEST_F(KeywordModels, ANewKeywordOrSetOpensItsNameInTheWindow)
{
    fill();
    keywords->addKeyword();
    // Nothing is selected after fill(), so the new keyword goes to the top level, unlike the
    // earlier test where the selected Europe placed it under Places.
    const QModelIndex keyword = at("New Keyword");
    ASSERT_TRUE(keyword.isValid());
    EXPECT_EQ(view->keywordTreeView->currentIndex(), keyword);
    // The view returns a widget for this index only while one is placed there, here the editor for
    // the name. Being the current row alone would not show that editing has started.
    EXPECT_NE(view->keywordTreeView->indexWidget(keyword), nullptr) << "no name editor";
    sets->addSet();
    const QModelIndex set = setRow("New Set");
    ASSERT_TRUE(set.isValid());
    EXPECT_EQ(view->setsTreeView->currentIndex(), set);
    EXPECT_NE(view->setsTreeView->indexWidget(set), nullptr) << "no name editor";
}

TEST_F(IptcModels, ANewSetOpensItsNameInTheWindow)
{
    // No fields are loaded here: a set can be created and opened for naming while the field list
    // is still empty.
    sets->addSet();
    const QModelIndex set = setRow("New Set");
    ASSERT_TRUE(set.isValid());
    EXPECT_EQ(view->setsTreeView->currentIndex(), set);
    EXPECT_NE(view->setsTreeView->indexWidget(set), nullptr) << "no name editor";
}
