// The multi-image view's layout of viewports, its overflow line, the cursor table and the
// click that makes another image hot.
#include "../../../Asset/tests/ImportJobFixture.h"

#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "UI/Viewer/MultiImageView.h"
#include "Browser/SelectionList.h"

#include <QApplication>
#include <QGraphicsSimpleTextItem>

namespace {

// Checks the grid arithmetic through static functions alone, then the overflow line and the
// cursors on real views. The view tests share a fixture that creates the application object,
// mounts the import fixture's catalogue and starts in single-image mode, since the mode is a
// global that outlives a test.
void widgets()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "rawlib_multi_image_view_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

TEST(ViewportGrid, ThreeWideImagesInAWideAreaTakeTwoByTwo)
{
    int rows = 0, columns = 0;
    // The grid with the tallest images wins: one row allows 1000 / 3 / 1.5 = 222, two rows 500 / 2
    // = 250, three rows 500 / 3 = 166.
    MultiImageView::chooseGrid(3, 1.5, 1000, 500, rows, columns);
    EXPECT_EQ(rows, 2) << "250 beats 222 and 166";
    EXPECT_EQ(columns, 2);
    const QList<QRectF> cells = MultiImageView::layoutCells(3, 1.5, 1000, 500);
    ASSERT_EQ(cells.size(), 3);
    // The expected cells leave one pixel around the grid: (1000 - 2) / 2 = 499 and (500 - 2) / 2 =
    // 249.
    EXPECT_EQ(cells[0], QRectF(2, 2, 497, 247)) << "cells of 499 x 249 less the 1-pixel border";
    EXPECT_EQ(cells[1], QRectF(501, 2, 497, 247));
    EXPECT_EQ(cells[2], QRectF(2 + 249, 251, 497, 247)) << "the lone image of the last row is centred";
    EXPECT_EQ(MultiImageView::layoutCells(1, 1.5, 800, 600).value(0), QRectF(2, 2, 796, 596));
    MultiImageView::chooseGrid(4, 1.0, 600, 600, rows, columns);
    EXPECT_EQ(rows * 10 + columns, 22);
    // One row and two rows both allow square images of 500.
    MultiImageView::chooseGrid(2, 1.0, 1000, 1000, rows, columns);
    EXPECT_EQ(rows, 1) << "a tie keeps the smaller row count";
    EXPECT_TRUE(MultiImageView::layoutCells(0, 1, 100, 100).isEmpty());
}

class View : public ImportJob
{
protected:
    void SetUp() override
    {
        // Comes first because widgets() keeps an application object that already exists, even one
        // unable to show widgets.
        widgets();
        ImportJob::SetUp();
        DbManager::instance()->mount(db);
        globals->multiView = false;
    }
    void TearDown() override
    {
        Commander::instance()->clear();
        ImportJob::TearDown();
    }
};

TEST_F(View, TenRecordsInMultiModeShowTheOverflowLine)
{
    MultiImageView view(nullptr, nullptr);
    SelectionList list;
    list.beginChange();
    for (int i = 1; i <= 10; ++i) {
        // The version ids 801 to 810 are made up, so no viewport can be built and the overflow
        // line has to count records: 10 less the 6 places leaves 4.
        SelectionRecord r(HID(db, 900 + i), DbID(db, 1), DbID(db, 800 + i));
        r.flags = SelectionRecord::Visible;
        list.addItem(r);
    }
    list.endChange();
    view.setSelectionList(&list);
    EXPECT_TRUE(view.viewportItems().isEmpty()) << "versions the catalogue does not know are skipped";
    EXPECT_FALSE(view.overflowLabel()->isVisible());
    view.doMulti(true);
    EXPECT_TRUE(globals->multiView);
    EXPECT_TRUE(view.overflowLabel()->isVisible());
    EXPECT_EQ(view.overflowLabel()->text(), "and 4 others...");
    // Centred across, at the foot of the grid where earlier releases put it.
    const QRectF area = view.scene()->sceneRect();
    const QRectF b = view.overflowLabel()->boundingRect();
    const QPointF at = view.overflowLabel()->pos();
    EXPECT_DOUBLE_EQ(at.x(), area.left() + (area.width() - b.width()) / 2);
    // For an area 500 high starting at 0 and a label 16 high, this is 500 - 20 - 2 + 2 = 480.
    EXPECT_DOUBLE_EQ(at.y(), area.top() + area.height() - 20 - (20 - b.height()) / 2 + 2);
    view.doMulti(false);
    EXPECT_FALSE(view.overflowLabel()->isVisible());
    // The list is declared after the view and so destroyed before it; detaching keeps the view
    // from outliving a list it is still set to.
    view.setSelectionList(nullptr);
}

TEST_F(View, CursorTableAndTheArrowForOtherModes)
{
    // The click cursors come from the support folder's images.
    const BString savedHome = globals->systemHome;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/support/images"));
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(dir.path() + "/support/images/clickgrey32.png"));
    // The folder is in place only while the view is constructed, so the constructor has to pick up
    // what the click cursors need from it.
    globals->systemHome = BString(dir.path() + "/support");
    MultiImageView view(nullptr, nullptr);
    globals->systemHome = savedHome;
    view.doCursor(DorrinToolBar::CUR_PAN);
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
    view.doCursor(DorrinToolBar::CUR_CIRC);
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    view.doCursor(DorrinToolBar::CUR_ROTATE);
    EXPECT_EQ(view.cursor().shape(), Qt::UpArrowCursor);
    // The up arrow set just before makes the first pass show a real change to the plain arrow.
    for (int mode : {DorrinToolBar::CUR_ZOOM, DorrinToolBar::CUR_CROP, DorrinToolBar::CUR_REDEYE, DorrinToolBar::CUR_MAGNIFY}) {
        view.doCursor(mode);
        EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor) << mode;
    }
    view.doCursor(DorrinToolBar::CUR_CGREY);
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(view.cursor().hotSpot(), QPoint(2, 22));
    // An invalid mode without a tool bar leaves the cursor.
    view.doCursor(-1);
    // The bitmap cursor is still set from the step before, so a fall back to the arrow would show
    // here.
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
}

} // namespace
