// Picture tiles, their groups and the category views: tile geometry and star, grid packing,
// expanding, the arrow-key moves, selection expanding a collapsed group, resets in row order.
#include "LooksModel.h"
#include "LooksThumbnailCategoryView.h"
#include "ThumbnailCategoryViewForm.h"
#include "ThumbnailGroup.h"
#include "ThumbnailGroupForm.h"
#include "ThumbnailWidget.h"
#include "ThumbnailWidgetForm.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests check widgets against the model and selection behind them. In the view tests a model
// reset makes the view build one widget per group and per tile, which are then looked up by model
// index. Key presses go to the view and are read back from the selection model, while presses on a
// tile are read back from the model's current look. Expansion is held by the group object in the
// model, and the group widget's checked state is expected to follow it.
TEST(ThumbnailWidget, PictureAreaFollowsTheAspectRatio)
{
    struct Case {
        QSize image;
        // The width stays 120 and the height follows the picture: 300 by 200 gives 120 * 200 / 300
        // = 80, and 200 by 300 gives 180.
        int height;
    } cases[] = {{{300, 200}, 80}, {{200, 300}, 180}, {{100, 100}, 120}};
    for (const Case& c : cases) {
        ThumbnailWidget tile("Look");
        QImage image(c.image, QImage::Format_RGB32);
        image.fill(Qt::red);
        tile.setThumbnail(image);
        EXPECT_EQ(tile.form()->thumbnailPlaceholder->width(), 120);
        EXPECT_EQ(tile.form()->thumbnailPlaceholder->height(), c.height) << c.image.width();
    }
    ThumbnailWidget tile("Look");
    // A null image has no aspect ratio to follow, so the area must keep the height it had.
    const int before = tile.form()->thumbnailPlaceholder->height();
    tile.setThumbnail(QImage());
    EXPECT_EQ(tile.form()->thumbnailPlaceholder->height(), before);
}

TEST(ThumbnailWidget, StarIsSilentWhenSetAndReportsClicks)
{
    ThumbnailWidget tile("A rather long look name that cannot fit");
    // The shortened label ends in the single ellipsis character, not in three dots.
    EXPECT_TRUE(tile.labelText().endsWith(QChar(0x2026)));
    QSignalSpy favorite(&tile, &ThumbnailWidget::favorite);
    tile.setStarred(true);
    EXPECT_TRUE(tile.isStarred());
    EXPECT_EQ(favorite.count(), 0);
    // Back to unstarred, so that the click below turns the star on and reports true. The count of
    // exactly one afterwards also shows that this call was silent.
    tile.setStarred(false);
    tile.form()->starButton->click();
    ASSERT_EQ(favorite.count(), 1);
    EXPECT_TRUE(favorite.first().at(0).toBool());
}

TEST(ThumbnailGroup, GridPacksTwoColumnsAndAgainAfterARemoval)
{
    ThumbnailGroup group;
    QList<QWidget*> tiles;
    // Tile i belongs in column i % 2 and row i / 2, so tile 3 lands at column 1, row 1 and tile 4
    // alone at column 0, row 2.
    for (int i = 0; i < 5; ++i) {
        tiles << new QWidget(group.form()->contentsFrame);
        group.addPreviewItem(tiles.last());
    }
    // Gives the cell as a point with x as the column and y as the row. The spans are read because
    // the layout call demands them, and are then ignored.
    auto cell = [&](QWidget* w) {
        int row, column, rs, cs;
        group.form()->gridLayout->getItemPosition(group.form()->gridLayout->indexOf(w), &row, &column, &rs, &cs);
        return QPoint(column, row);
    };
    EXPECT_EQ(cell(tiles[3]), QPoint(1, 1));
    EXPECT_EQ(cell(tiles[4]), QPoint(0, 2));
    // Deleting a widget takes it out of its layout but leaves its cell empty; reposition() has to
    // close the gap. takeAt() also shifts the list, so tiles[1] below is the tile that was third.
    delete tiles.takeAt(1);
    group.reposition();
    EXPECT_EQ(group.form()->gridLayout->count(), 4);
    EXPECT_EQ(cell(tiles[0]), QPoint(0, 0));
    EXPECT_EQ(cell(tiles[1]), QPoint(1, 0));
    EXPECT_EQ(cell(tiles[2]), QPoint(0, 1));
    EXPECT_EQ(cell(tiles[3]), QPoint(1, 1));
}

TEST(ThumbnailGroup, StartsCollapsedAndTheApplyButtonStaysEnabled)
{
    ThumbnailGroup group;
    EXPECT_FALSE(group.isChecked());
    EXPECT_TRUE(group.form()->contentsFrame->isHidden());
    // The top margin tells the two states apart: 1 while collapsed, 15 once expanded.
    EXPECT_EQ(group.form()->verticalLayout->contentsMargins(), QMargins(0, 1, 0, 0));
    group.setIsCategoryItem(true);
    ASSERT_NE(group.applyButton(), nullptr);
    group.expand();
    EXPECT_EQ(group.form()->verticalLayout->contentsMargins(), QMargins(0, 15, 0, 0));
    EXPECT_TRUE(group.isChecked());
    group.collapse();
    // Collapsing hides the contents, yet the group's preset can still be applied from its button.
    EXPECT_TRUE(group.applyButton()->isEnabled());
}

// A group widget reports what the user wants through signals and leaves its own checked state
// alone. Whoever listens decides and then calls expand() or collapse(), so with no listener here
// the group stays unchecked throughout.
TEST(ThumbnailGroup, PressesOnlyAskForAState)
{
    ThumbnailGroup group;
    group.setTitle("Group");
    group.resize(300, 100);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    QSignalSpy expanded(&group, &ThumbnailGroup::expandedChanged);
    QSignalSpy selected(&group, &ThumbnailGroup::selected);
    QTest::mouseDClick(&group, Qt::RightButton, {}, QPoint(150, 5));
    QTest::mousePress(&group, Qt::RightButton, {}, QPoint(150, 5));
    EXPECT_EQ(expanded.count() + selected.count(), 0);
    QTest::mousePress(&group, Qt::LeftButton, {}, QPoint(250, 50));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(group.isChecked());
    QTest::mouseDClick(&group, Qt::LeftButton, {}, QPoint(250, 50));
    // At least one request is needed, and the last must ask for expansion, as the group is still
    // collapsed.
    ASSERT_GE(expanded.count(), 1);
    EXPECT_TRUE(expanded.last().at(0).toBool());
    EXPECT_FALSE(group.isChecked());
}

// Makes the protected reset calls of the item model reachable. The data stays as it is, so a reset
// only forces the attached view to build its widgets again.
class ResettableModel : public LooksModel {
public:
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
};

// Look groups of five and four items (A, B) and one empty group (C) in a temporary folder.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<LookGroup*> groups{group("A", 5), group("B", 4), group("C", 0)};
        // The view is attached before the groups arrive, so that it hears the reset they cause.
        view.setModel(&model);
        model.setGroups(groups);  // a reset: the view builds its widgets
    }
    void TearDown() override
    {
        for (LookGroup* g : owned) {
            qDeleteAll(g->looks());
            delete g;
        }
    }
    // Writes n small files under Output/<name> and has the group read from that folder: group("A",
    // 5) makes A0.cube to A4.cube. With n at 0 the folder exists but is empty, which gives a group
    // without tiles. The group is also put in the owned list, from which TearDown() deletes it.
    LookGroup* group(const QString& name, int n)
    {
        QDir().mkpath(dir.path() + "/Output/" + name);
        for (int i = 0; i < n; ++i) {
            QFile file(dir.path() + QStringLiteral("/Output/%1/%1%2.cube").arg(name).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write("LUT_3D_SIZE 2\n");
        }
        LookGroup* g = LookGroup::fromPath(dir.path(), "Output/" + name, "");
        owned.append(g);
        return g;
    }
    // Without an item, or with a negative one, this is the row of the group itself; otherwise it
    // is the item's row beneath that group.
    QModelIndex at(int g, int item = -1)
    {
        const QModelIndex group = model.index(g, 0);
        return item < 0 ? group : model.index(item, 0, group);
    }
    void setCurrent(const QModelIndex& i)
    {
        // Selects the index as well as making it current, and drops the earlier selection, so each
        // call starts from a single selected row.
        view.selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    }
    // The same role holds a LookGroup on group rows and a Look on the rows beneath them, so the
    // index must be a group's. Expanding through this object goes by way of the model side, not
    // the widget.
    ExpandableGroup* groupObject(int g) { return model.index(g, 0).data(Qt::UserRole + 1).value<LookGroup*>(); }
    QTemporaryDir dir;
    QList<LookGroup*> owned;
    ResettableModel model;
    // Declared after the model, so it is destroyed before the model it shows.
    LooksThumbnailCategoryView view;
};

TEST_F(ViewFixture, ResetBuildsGroupsAndTilesInRowOrder)
{
    ASSERT_EQ(view.groupWidgets().size(), 3);
    // Five, four and no tiles; the empty group still gets a widget of its own.
    EXPECT_EQ(view.tileWidgets().size(), 9);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(view.form()->verticalLayout_2->indexOf(view.groupWidgets().value(at(g))), g);
    ThumbnailGroup* a = view.groupWidgets().value(at(0));
    for (int r = 0; r < 5; ++r) {
        int row, column, rs, cs;
        a->form()->gridLayout->getItemPosition(a->form()->gridLayout->indexOf(view.tileWidgets().value(at(0, r))),
                                               &row, &column, &rs, &cs);
        // Row 3 of the model, for example, must sit at column 1, row 1.
        EXPECT_EQ(QPoint(column, row), QPoint(r % 2, r / 2)) << r;
    }
    // A second reset empties the maps at once and builds them again.
    QPointer<ThumbnailGroup> old = a;
    model.reset();
    EXPECT_EQ(view.groupWidgets().size(), 3);
    EXPECT_FALSE(view.groupWidgets().values().contains(old.data()));
    // The old widgets leave the maps at once but are deleted later. No event loop runs here, so
    // their deferred deletion has to be delivered by hand before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

// Tiles built anew (a reset while thumbnails are still being rendered) show each look as it
// stands: its picture, whether it is still loading, whether it is a favourite.
TEST_F(ViewFixture, TilesBuiltAnewShowEachLooksPictureLoadingAndStar)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    model.setThumbnail(at(0, 1), picture, true);
    model.setThumbnail(at(0, 2), picture, false);
    // Loading without any picture yet: the tile must show the animation and still report a null
    // thumbnail.
    model.setThumbnail(at(1, 0), QImage(), true);
    model.setFavorite(at(1, 3), true);
    // Confirms that the state reached the old tile, so that the checks after the reset are about
    // the new tiles alone.
    ASSERT_TRUE(view.tileWidgets().value(at(0, 1))->loadingIndicator());
    model.reset();
    struct Case {
        int group, item;
        bool loading, starred, pictured;
    } cases[] = {
        {0, 0, false, false, false}, {0, 1, true, false, true}, {0, 2, false, false, true},
        {1, 0, true, false, false},  {1, 3, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(QString::number(c.group), QString::number(c.item)).toStdString());
        ThumbnailWidget* tile = view.tileWidgets().value(at(c.group, c.item));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->loadingIndicator(), c.loading);
        EXPECT_EQ(tile->isStarred(), c.starred);
        EXPECT_EQ(!tile->thumbnail().isNull(), c.pictured);
    }
}

TEST_F(ViewFixture, ArrowKeysMoveAsTheGridLiesAndTouchNothingElse)
{
    // Both groups are opened first, since on a collapsed group's row Right would expand it and
    // Down would skip its tiles.
    groupObject(0)->expand();
    groupObject(1)->expand();
    struct Case {
        int fromGroup, fromItem;
        Qt::Key key;
        // An item of -1 stands for the group's own row. Five tiles lie as 0 1, 2 3 and 4, so Down
        // from 3 falls back to 4, the only tile in the last row, and Down from 4 goes on to the
        // next group's row. Up from a group's row enters the last tile of the expanded group
        // before it, here 0/4.
        int toGroup, toItem;
    } cases[] = {
        // Group of five.
        {0, 3, Qt::Key_Down, 0, 4}, {0, 2, Qt::Key_Down, 0, 4}, {0, 4, Qt::Key_Down, 1, -1},
        {0, 1, Qt::Key_Down, 0, 3}, {0, 0, Qt::Key_Up, 0, -1},  {0, 3, Qt::Key_Up, 0, 1},
        {0, 0, Qt::Key_Left, 0, -1}, {0, 4, Qt::Key_Right, 1, -1}, {0, 2, Qt::Key_Right, 0, 3},
        {0, 1, Qt::Key_Left, 0, 0},  {0, 3, Qt::Key_Left, 0, 2},   {0, 3, Qt::Key_Right, 0, 4},
        {0, 2, Qt::Key_Up, 0, 0},    {0, 1, Qt::Key_Up, 0, -1},
        // Group of four.
        {1, 2, Qt::Key_Down, 2, -1}, {1, 1, Qt::Key_Down, 1, 3}, {1, 3, Qt::Key_Down, 2, -1},
        {1, 3, Qt::Key_Right, 2, -1}, {1, 2, Qt::Key_Right, 1, 3},
        {1, -1, Qt::Key_Up, 0, 4},  {1, -1, Qt::Key_Down, 1, 0}, {1, -1, Qt::Key_Right, 1, 0},
        // Edges: nothing to move to.
        {0, -1, Qt::Key_Up, 0, -1}, {1, 1, Qt::Key_Escape, 1, 1},
    };
    for (const Case& c : cases) {
        // Every case sets its own starting point, so none depends on where the one before ended.
        setCurrent(at(c.fromGroup, c.fromItem));
        QTest::keyClick(&view, c.key);
        EXPECT_EQ(view.selectionModel()->currentIndex(), at(c.toGroup, c.toItem))
            << c.fromGroup << "/" << c.fromItem << " key " << c.key;
    }
    // The empty last group: Right or Down on it, expanded, changes nothing.
    groupObject(2)->expand();
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        setCurrent(at(2));
        QTest::keyClick(&view, key);
        EXPECT_EQ(view.selectionModel()->currentIndex(), at(2));
    }
}

TEST_F(ViewFixture, LeftAndRightOnAGroupRowCollapseAndExpandFirst)
{
    setCurrent(at(1));
    QTest::keyClick(&view, Qt::Key_Right);
    // The first Right only expands and the current row stays; the second one steps into the first
    // tile.
    EXPECT_TRUE(groupObject(1)->isExpanded());
    EXPECT_TRUE(view.groupWidgets().value(at(1))->isChecked());
    EXPECT_EQ(view.selectionModel()->currentIndex(), at(1));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.selectionModel()->currentIndex(), at(1, 0));
    setCurrent(at(1));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_FALSE(groupObject(1)->isExpanded());
    QTest::keyClick(&view, Qt::Key_Down);  // collapsed: on to the next group
    EXPECT_EQ(view.selectionModel()->currentIndex(), at(2));
}

TEST_F(ViewFixture, SelectingATileOfACollapsedGroupExpandsItAndChoosesTheLook)
{
    ASSERT_FALSE(groupObject(1)->isExpanded());
    // One change of the current index has to do four things: expand the group object, check its
    // widget, mark the tile and make the look the model's current one.
    setCurrent(at(1, 2));
    EXPECT_TRUE(groupObject(1)->isExpanded());
    EXPECT_TRUE(view.groupWidgets().value(at(1))->isChecked());
    EXPECT_TRUE(view.tileWidgets().value(at(1, 2))->property("itemSelected").toBool());
    EXPECT_EQ(model.currentLook(), at(1, 2));
    // Pressing the chosen look's tile un-chooses it; again chooses it.
    ThumbnailWidget* tile = view.tileWidgets().value(at(1, 2));
    // Emitting the tile's signal stands in for a mouse press on it.
    emit tile->selected();
    EXPECT_FALSE(model.currentLook().isValid());
    EXPECT_FALSE(tile->property("itemSelected").toBool());
    emit tile->selected();
    EXPECT_EQ(model.currentLook(), at(1, 2));
}

TEST_F(ViewFixture, RemovingTheCurrentTileLeavesNoGap)
{
    groupObject(0)->expand();
    setCurrent(at(0, 1));
    // Fetched as a LookGroup because the helper's base type is not enough for removing a look.
    LookGroup* a = model.index(0, 0).data(Qt::UserRole + 1).value<LookGroup*>();
    a->removeLook(at(0, 1));
    EXPECT_EQ(view.tileWidgets().size(), 8);
    ThumbnailGroup* widget = view.groupWidgets().value(at(0));
    EXPECT_EQ(widget->form()->gridLayout->count(), 4);
    // The fourth layout item must be at column 1, row 1: the four remaining tiles fill two full
    // rows, with no hole where the removed one was.
    int row, column, rs, cs;
    widget->form()->gridLayout->getItemPosition(3, &row, &column, &rs, &cs);
    EXPECT_EQ(QPoint(column, row), QPoint(1, 1));
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

TEST_F(ViewFixture, FavouriteLooksShowACheckedStarFromTheStart)
{
    Look* look = at(0, 0).data(Qt::UserRole + 1).value<Look*>();
    // Set on the look itself, not through the model; the tiles built by the reset must read it
    // from there.
    look->setFavorite(true);
    model.reset();
    EXPECT_TRUE(view.tileWidgets().value(at(0, 0))->isStarred());
    EXPECT_FALSE(view.tileWidgets().value(at(0, 1))->isStarred());
    EXPECT_EQ(view.tileWidgets().value(at(0, 0))->toolTip(), QStringLiteral("<p>%1</p>").arg(look->name()));
}

}  // namespace

// ---- presets ------------------------------------------------------------------------------
#include "CategoryBroadcaster.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"
#include "PresetThumbnailCategoryView.h"

#include <QPushButton>

#include <memory>

namespace {

TEST(PresetThumbnails, KeysAnnouncePresetsTooltipsAndTheSceneGroup)
{
    PresetGroup* scene = presetview::userGroup("Scene", {"Auto"});
    scene->setCategoryGroup(true);
    PresetGroup* mine = presetview::userGroup("Mine", {"Plain", "Described"});
    std::unique_ptr<PresetGroup> ownScene(scene), ownMine(mine);  // outlive the model and the view
    mine->preset(1)->descriptions.insert(QStringLiteral("user"), QStringLiteral("Warm & soft"));
    PresetModel model;
    PresetThumbnailCategoryView view;
    view.setModel(&model);
    model.setPresetGroups({scene, mine});
    ASSERT_EQ(view.groupWidgets().size(), 2);
    // The rows are found by name, so the test does not rest on the order in which the model keeps
    // its groups.
    const QModelIndex sceneRow = model.findGroup("Scene"), mineRow = model.findGroup("Mine");

    // Scene group: apply button, and the match follows the broadcaster.
    ThumbnailGroup* sceneWidget = view.groupWidgets().value(sceneRow);
    ASSERT_NE(sceneWidget->applyButton(), nullptr);
    QSignalSpy apply(&view, &ThumbnailCategoryView::requestCategoryPreset);
    sceneWidget->applyButton()->click();
    EXPECT_EQ(apply.count(), 1);
    EXPECT_EQ(view.groupWidgets().value(mineRow)->applyButton(), nullptr);
    // The broadcaster is one shared instance that outlasts this test. Setting empty presets
    // further down checks that the match is taken back, and also leaves no preset of this test
    // behind in it.
    CategoryBroadcaster::instance()->setCurrentImagePresets(scene->preset(0), scene->preset(0));
    EXPECT_TRUE(sceneWidget->property("categoryMatches").toBool());
    CategoryBroadcaster::instance()->setCurrentImagePresets({}, {});
    EXPECT_FALSE(sceneWidget->property("categoryMatches").toBool());

    // Tooltips.
    EXPECT_EQ(view.tileWidgets().value(model.index(0, 0, mineRow))->toolTip(), QStringLiteral("<p>Plain</p>"));
    // A preset with a description gets its name in bold and a second paragraph; one without shows
    // just the name.
    EXPECT_TRUE(view.tileWidgets().value(model.index(1, 0, mineRow))->toolTip().startsWith("<p><b>Described</b></p><p>"));

    // A key move onto a tile announces its preset; group rows announce nothing.
    QSignalSpy selected(&view, &PresetThumbnailCategoryView::presetSelected);
    // The group must be open, or Down from its row would go on to the next group instead of into
    // its first tile.
    mine->expand();
    view.selectionModel()->setCurrentIndex(mineRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    EXPECT_EQ(selected.count(), 0);
    QTest::keyClick(&view, Qt::Key_Down);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().at(0).value<QSharedPointer<Preset>>(), mine->preset(0));
}

}  // namespace

namespace {

// The apply button sits in the group's top right corner: whether the group is made a category
// item before it has its size or after, and whenever the group is resized.
TEST(ThumbnailGroup, TheApplyButtonSitsInTheTopRightCorner)
{
    // The button's left edge is the group's width less its own. It needs the button to exist, so
    // each use comes after the check for null.
    const auto corner = [](const ThumbnailGroup& group) {
        return QPoint(group.width() - group.applyButton()->width(), 0);
    };
    {
        SCOPED_TRACE("made a category item once shown and sized");
        QWidget window;
        auto* group = new ThumbnailGroup(&window);
        window.resize(400, 300);
        window.show();
        group->show();
        group->resize(230, 60);
        // A minimum size could keep the group wider than asked, and the fixed positions below
        // would then mean nothing.
        ASSERT_EQ(group->width(), 230);
        // No resize follows at first, so making the group a category item must itself place the
        // button, using the current width.
        group->setIsCategoryItem(true);
        ASSERT_NE(group->applyButton(), nullptr);
        EXPECT_EQ(group->applyButton()->pos(), corner(*group));
        // 230 less a button 20 wide; the same 20 gives 290 for a width of 310 and 130 for 150.
        EXPECT_EQ(group->applyButton()->pos().x(), 210);
        group->resize(310, 60);
        EXPECT_EQ(group->applyButton()->pos(), QPoint(290, 0));
        group->resize(150, 60);
        EXPECT_EQ(group->applyButton()->pos(), QPoint(130, 0));
    }
    {
        SCOPED_TRACE("made a category item before it is shown");
        QWidget window;
        auto* group = new ThumbnailGroup(&window);
        group->setIsCategoryItem(true);
        ASSERT_NE(group->applyButton(), nullptr);
        // The button already exists when the group gets its size, so here it is the resize that
        // must bring it to 260 - 20 = 240.
        group->resize(260, 60);
        window.resize(400, 300);
        window.show();
        group->show();
        ASSERT_EQ(group->width(), 260);
        EXPECT_EQ(group->applyButton()->pos(), QPoint(240, 0));
    }
}

}  // namespace
