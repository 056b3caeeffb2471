// The page grid: cell placement, pages shown in cells, the active cell and its frame, presses on
// active and inactive cells (the correction follows the activation, and a rebuild in between is
// harmless), the parameter contract and the zoom lock keeping regions and sliders in step.
#include "ImageModel.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "PageItemWidgetForm.h"
#include "Preset.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "SingleImageArea.h"
#include "ViewTestHelpers.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Drives a PageGridView directly, with no main window behind it. Tests hand the grid generated
// pages through displayImages, make one image current through setCurrentImage, then read the cells
// back or count emitted signals with QSignalSpy. A freshly filled page of several cells has no
// active cell, so what depends on one comes after setCurrentImage. Calling displayImages with
// other counts replaces the cells, so cell pointers are taken once the page is built. Checks on
// pixels and shown regions also need an exposed window and a viewtest::drain() first.
QList<SharedLmvImage> documents(int n)
{
    QList<SharedLmvImage> list;
    // Even indices get 4000x3000 with 1000x750, odd ones 2000x1500 with 500x375. Neighbouring
    // cells thus hold images of different size but equal 4:3 shape, so a region in pixels does not
    // mean the same part of both.
    for (int i = 0; i < n; ++i)
        list << viewtest::document(i % 2 ? QSize(2000, 1500) : QSize(4000, 3000),
                                   i % 2 ? QSize(500, 375) : QSize(1000, 750));
    return list;
}

void dropDeleted()
{
    // Objects passed to deleteLater() die on a DeferredDelete event, which processEvents() alone
    // can leave pending when no event loop runs. Naming the event type forces delivery, and the
    // null receiver means every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The main window's part: a request makes the image current, which activates its cell.
void actLikeTheWindow(PageGridView& grid)
{
    // The connection is direct, so setCurrentImage runs inside the emit, before the button press
    // returns. With the grid as context object, the connection ends together with the grid the
    // lambda refers to.
    QObject::connect(&grid, &PageGridView::requestCurrentImageChange, &grid,
                     [&grid](int, SharedLmvImage image) { grid.setCurrentImage(image); });
}
}  // namespace

TEST(PageGridView, CellsArePlacedRowByRow)
{
    // A new grid is not empty: it starts with one cell in one column, and that cell is active.
    PageGridView grid;
    EXPECT_EQ(grid.cells().size(), 1);
    EXPECT_NE(grid.activeCell(), nullptr);
    EXPECT_EQ(grid.columnCount(), 1);
    // Columns come first, then rows, and the rebuilt page starts without an active cell. With
    // three columns, cell 4 belongs at row 4 / 3 = 1, column 4 % 3 = 1.
    grid.constructPageItems(3, 2, ImageArea::Single);
    ASSERT_EQ(grid.cells().size(), 6);
    EXPECT_EQ(grid.activeCell(), nullptr);
    for (int i = 0; i < 6; ++i) {
        int row = -1, column = -1, rs = 0, cs = 0;
        grid.gridLayout()->getItemPosition(grid.gridLayout()->indexOf(grid.cells().at(i)), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i / 3) << i;
        EXPECT_EQ(column, i % 3) << i;
    }
    QWidget extra;
    // Zero columns and rows are accepted and leave no cells at all, not even the initial one.
    grid.constructPageItems(0, 0, ImageArea::Single);
    EXPECT_TRUE(grid.cells().isEmpty());
}

TEST(PageGridView, PagesFillCellsAndHideTheRest)
{
    PageGridView grid;
    grid.resize(900, 500);
    grid.show();
    const QList<SharedLmvImage> four = documents(4);
    grid.displayImages(four, 3, 2);
    ASSERT_EQ(grid.cells().size(), 6);
    for (int i = 0; i < 6; ++i) {
        PageItemWidget* cell = grid.cells().at(i);
        // isVisibleTo asks whether the cell would show if the grid did, so the answer does not
        // depend on the window really being on screen.
        EXPECT_EQ(cell->isVisibleTo(&grid), i < 4) << i;
        if (i < 4) {
            EXPECT_EQ(cell->lmvImage(), four.at(i));
        } else {
            // A hidden cell keeps its place in the layout; otherwise four images on a 3 by 2 page
            // would spread into the space of the two unused cells.
            EXPECT_TRUE(cell->sizePolicy().retainSizeWhenHidden());
        }
    }
    EXPECT_EQ(grid.activeCell(), nullptr);
    QSignalSpy activated(&grid, &PageGridView::activeImageAreaChanged);
    grid.setCurrentImage(four.at(2));
    EXPECT_EQ(grid.activeCell(), grid.cells().at(2));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.last().at(0).toInt(), 2);
    EXPECT_EQ(activated.last().at(2).value<ImageArea*>(), nullptr);  // none before a rebuilt page's first

    // Same counts, other view mode: the cells stay and keep their mode.
    PageItemWidget* first = grid.cells().at(0);
    // The view mode argument takes effect only when cells are built. Cells are kept while the
    // counts stay at 3 and 2, hence the same pointer and still Single.
    grid.displayImages(documents(2), 3, 2, ImageArea::Double);
    EXPECT_EQ(grid.cells().at(0), first);
    EXPECT_EQ(first->area()->viewMode(), ImageArea::Single);

    // More images than cells: as many as there are cells.
    const QList<SharedLmvImage> eight = documents(8);
    grid.displayImages(eight, 3, 2);
    EXPECT_EQ(grid.pageImages().size(), 6);
    EXPECT_EQ(grid.cells().at(5)->lmvImage(), eight.at(5));
    grid.setCurrentImage(eight.at(7));  // not on the page
    // Still cell 2, chosen earlier for four.at(2): neither the later pages with the same counts
    // nor an image absent from the page has moved it.
    EXPECT_EQ(grid.activeCell(), grid.cells().at(2));
}

// An index that names no cell of the page (before the first, one past the last and beyond)
// activates nothing: the active cell stays and no change is reported.
TEST(PageGridView, AnIndexOffThePageLeavesTheActiveCell)
{
    // One column gives a page of 2 cells and three give 6, so the limits are tried on both shapes.
    for (int columns : {1, 3}) {
        SCOPED_TRACE(columns);
        PageGridView grid;
        const QList<SharedLmvImage> page = documents(columns * 2);
        grid.displayImages(page, columns, 2);
        const int cells = grid.cells().size();
        ASSERT_EQ(cells, columns * 2);
        // The last cell is made active so that activating cell 0 at the end is a real change and
        // has to be reported.
        grid.setCurrentImage(page.last());
        PageItemWidget* active = grid.activeCell();
        ASSERT_NE(active, nullptr);
        QSignalSpy activated(&grid, &PageGridView::activeImageAreaChanged);
        // For the page of 6 these are -1, 6, 7 and 56; 6 is the first index past the last cell,
        // where a check using <= would slip.
        for (int index : {-1, cells, cells + 1, cells + 50}) {
            SCOPED_TRACE(index);
            grid.setActivePageItem(index);
            // The third argument is the cell index, so both ways of activating by index have to
            // hold the same limits.
            grid.currentFileIndexChanged(0, 0, index);
            EXPECT_EQ(grid.activeCell(), active);
            EXPECT_EQ(activated.count(), 0);
        }
        grid.currentFileIndexChanged(0, 0, 0);  // a cell of the page still activates
        EXPECT_EQ(grid.activeCell(), grid.cells().at(0));
        EXPECT_EQ(activated.count(), 1);
    }
}

TEST(PageGridView, APressOnTheActiveCellIsReportedAndChanges)
{
    PageGridView grid;
    const QList<SharedLmvImage> page = documents(6);
    grid.displayImages(page, 3, 2);
    grid.setCurrentImage(page.at(1));
    QStringList order;
    // Both handlers append to one list because two separate spies could count the signals but not
    // tell which came first.
    QObject::connect(&grid, &PageGridView::quickCorrectChanged, [&] { order << "report"; });
    QObject::connect(&grid, &PageGridView::changed, [&](bool moving) { order << (moving ? "moving" : "changed"); });
    QSignalSpy requests(&grid, &PageGridView::requestCurrentImageChange);
    QSignalSpy reports(&grid, &PageGridView::quickCorrectChanged);
    // The button's clicked signal carries the mouse button and the modifiers. Emitting it directly
    // needs no mouse event and no shown window.
    emit grid.cells().at(1)->form()->redChannelButton->clicked(Qt::RightButton, Qt::ShiftModifier);
    // The report has to precede the change, and the change arrives with moving false, as a
    // finished one.
    EXPECT_EQ(order, (QStringList{"report", "changed"}));
    EXPECT_EQ(reports.last().at(0).value<QuickCorrectAction>(), QC_RED);
    EXPECT_EQ(reports.last().at(1).toInt(), int(Qt::RightButton));
    EXPECT_EQ(reports.last().at(2).toInt(), int(Qt::ShiftModifier));
    // The pressed cell is already current, so nothing is asked of the window.
    EXPECT_EQ(requests.count(), 0);
}

TEST(PageGridView, APressOnAnInactiveCellCorrectsItOnceItIsCurrent)
{
    PageGridView grid;
    const QList<SharedLmvImage> page = documents(6);
    grid.displayImages(page, 3, 2);
    grid.setCurrentImage(page.at(0));
    QSignalSpy requests(&grid, &PageGridView::requestCurrentImageChange);
    QSignalSpy reports(&grid, &PageGridView::quickCorrectChanged);
    QSignalSpy changed(&grid, &PageGridView::changed);
    // Cell 4 is pressed while cell 0 is active: the grid only asks for image 4 to become current
    // and holds the correction back until that happens.
    emit grid.cells().at(4)->form()->exposureButton->clicked(Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.last().at(0).toInt(), 4);
    EXPECT_EQ(requests.last().at(1).value<SharedLmvImage>(), page.at(4));
    EXPECT_EQ(reports.count(), 0);
    grid.setCurrentImage(page.at(2));  // another cell: still waiting
    EXPECT_EQ(reports.count(), 0);
    grid.setCurrentImage(page.at(4));
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last().at(0).value<QuickCorrectAction>(), QC_EXPOSURE);
    EXPECT_EQ(reports.last().at(1).toInt(), int(Qt::LeftButton));
    // Unlike a press on the active cell, a correction delivered by the activation is reported
    // without a changed signal.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(grid.waitingCorrections(), 0);
    // Leaving cell 4 and coming back must not replay the correction, which was used up by the
    // first activation.
    grid.setCurrentImage(page.at(0));
    grid.setCurrentImage(page.at(4));
    EXPECT_EQ(reports.count(), 1);  // once

    // Through the window's connection the request activates at once.
    actLikeTheWindow(grid);
    // The whole chain now runs within this emit: press, request, setCurrentImage, activation,
    // report. That is why the count reaches 2 with no further call here.
    emit grid.cells().at(5)->form()->blueChannelButton->clicked(Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(grid.activeCell(), grid.cells().at(5));
    ASSERT_EQ(reports.count(), 2);
    EXPECT_EQ(reports.last().at(0).value<QuickCorrectAction>(), QC_BLUE);
}

TEST(PageGridView, APageRebuildBeforeTheActivationIsHarmless)
{
    PageGridView grid;
    const QList<SharedLmvImage> page = documents(6);
    grid.displayImages(page, 3, 2);
    grid.setCurrentImage(page.at(0));
    QSignalSpy reports(&grid, &PageGridView::quickCorrectChanged);
    emit grid.cells().at(3)->form()->strengthButton->clicked(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(grid.waitingCorrections(), 1);

    // A page of another size arrives first; its cells replace the pressed one.
    const QList<SharedLmvImage> single = documents(1);
    // Going from 6 cells to 1 rebuilds the page, and the waiting correction is dropped along with
    // its cell.
    grid.displayImages(single, 1, 1);
    EXPECT_EQ(grid.waitingCorrections(), 0);
    // The pressed cell must really be destroyed before the next activation, so that anything still
    // referring to it would show up there.
    dropDeleted();  // the old cells are gone now
    grid.setCurrentImage(single.at(0));
    EXPECT_EQ(grid.activeCell(), grid.cells().at(0));
    EXPECT_EQ(reports.count(), 0);  // the correction was meant for an image no longer shown
    // The new cell is active, so its press is reported at once; dropping the old correction has
    // not disturbed later ones.
    emit grid.cells().at(0)->form()->strengthButton->clicked(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(reports.count(), 1);
}

TEST(PageGridView, ParameterContractOnTheActiveCell)
{
    PageGridView grid;
    const QList<SharedLmvImage> page = documents(2);
    grid.displayImages(page, 3, 2);
    QLMVParams stack(4);
    *stack.params(0) = LMV::DEFAULT_PARAMS;
    stack.params(0)->iDeltaR = 12;
    stack.params(0)->iDeltaG = -3;
    stack.params(0)->iDeltaB = 200;
    stack.params(0)->strength = 80;
    stack.params(0)->ASSOn = true;
    grid.readParams(&stack);  // no active cell yet: nothing
    grid.setCurrentImage(page.at(1));
    PageItemWidget* cell = grid.cells().at(1);
    QSignalSpy changed(&grid, &PageGridView::changed);
    grid.readParams(&stack);
    EXPECT_EQ(cell->quickCorrectValue(QC_RED), 12);
    // The params' strength field feeds the exposure button, not the strength button. ASSOn is set,
    // but no detected exposure has arrived yet, so the stored 80 is shown.
    EXPECT_EQ(cell->quickCorrectValue(QC_EXPOSURE), 80);
    EXPECT_EQ(cell->form()->redChannelButton->text(), QStringLiteral("12"));
    EXPECT_EQ(cell->form()->exposureButton->text(), QStringLiteral("E: 80"));
    LMVDetector detector{};
    detector.bAutoExposureDone = true;
    detector.nAutoexposure = 170;
    // With ASSOn set, the detected exposure takes the place of the stored strength: 170 is shown,
    // limited to 150.
    grid.postApply(&stack, &detector);
    EXPECT_EQ(cell->quickCorrectValue(QC_EXPOSURE), 150);  // capped
    // Reading the params again does not bring back their 80, because the detected value outlasts
    // the read for as long as ASSOn is set.
    grid.readParams(&stack);
    EXPECT_EQ(cell->quickCorrectValue(QC_EXPOSURE), 170 > 150 ? 150 : 170);
    // Clearing ASSOn is what returns the button to the stored strength.
    stack.params(0)->ASSOn = false;
    grid.readParams(&stack);
    EXPECT_EQ(cell->quickCorrectValue(QC_EXPOSURE), 80);
    // The limit of 150 has no mirror image on the negative side: -170 comes back unchanged.
    cell->setQuickCorrectValue(QC_EXPOSURE, -170);
    EXPECT_EQ(cell->quickCorrectValue(QC_EXPOSURE), -170);
    grid.setQuickCorrectValue(QC_STRENGTH, 140);
    EXPECT_EQ(cell->form()->strengthButton->text(), QStringLiteral("S: 140"));
    // The spy has been listening since before the first effective read, so this covers every read,
    // postApply and setter above: none counts as a user's change.
    EXPECT_EQ(changed.count(), 0);

    QLMVParams out(4);
    *out.params(0) = LMV::DEFAULT_PARAMS;
    const LMVParams before = *out.params(0);
    // Only the three channel deltas are written. The exposure of -170 and the strength of 140
    // shown in the cell must not reach the params, so every other field keeps its default.
    grid.fillParams(&out);
    LMVParams expected = before;
    expected.iDeltaR = 12;
    expected.iDeltaG = -3;
    expected.iDeltaB = 200;
    EXPECT_TRUE(*out.params(0) == expected);
}

TEST(PageGridView, TheActiveCellIsFramedOnlyOnAPageOfSeveral)
{
    PageGridView grid;
    grid.resize(600, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QColor frame(69, 197, 227);
    auto framed = [&](PageItemWidget* cell) {
        const QImage shot = grid.grab().toImage();
        const QPoint corner = cell->imageArea()->mapTo(&grid, QPoint(0, 0));
        // The sample is taken halfway along the top edge and one pixel above the image area, and
        // has to match the frame colour exactly.
        const QPoint onEdge = corner + QPoint(cell->imageArea()->width() / 2, -1);  // the half outside the view
        return shot.pixelColor(onEdge) == frame;
    };
    grid.displayImages(documents(1), 1, 1);
    viewtest::drain();
    EXPECT_FALSE(framed(grid.cells().at(0)));
    const QList<SharedLmvImage> page = documents(6);
    grid.displayImages(page, 3, 2);
    grid.setCurrentImage(page.at(4));
    viewtest::drain();
    EXPECT_TRUE(framed(grid.cells().at(4)));
    EXPECT_FALSE(framed(grid.cells().at(1)));
}

TEST(PageGridView, ZoomLockKeepsRegionsAndSlidersInStep)
{
    PageGridView grid;
    grid.resize(900, 600);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QList<SharedLmvImage> page = documents(3);
    grid.displayImages(page, 3, 1);
    grid.setCurrentImage(page.at(0));
    viewtest::drain();
    // Looks the view up on each call and yields null when the cell shows something other than a
    // single view.
    auto view = [&](int i) { return qobject_cast<SingleImageArea*>(grid.cells().at(i)->area()->imageArea()); };
    ASSERT_NE(view(1), nullptr);
    const QRectF before1 = view(1)->shownRegion();

    // Lock off: nothing follows.
    grid.cells().at(0)->area()->setShownRegion(QRectF(1000, 750, 1000, 750));
    viewtest::drain();
    EXPECT_EQ(view(1)->shownRegion(), before1);

    grid.toggleZoomLock(true);
    // On the 4000x3000 image this region starts at the middle and spans a quarter of each side.
    // The same part of the 2000x1500 image in cell 1 is 1000, 750, 500x375, so the comparison
    // below uses fractions rather than pixels.
    grid.cells().at(0)->area()->setShownRegion(QRectF(2000, 1500, 1000, 750));
    viewtest::drain();
    const QRectF rel0 = view(0)->regionToRelativeCoordinates(view(0)->shownRegion());
    for (int i : {1, 2}) {
        const QRectF rel = view(i)->regionToRelativeCoordinates(view(i)->shownRegion());
        EXPECT_NEAR(rel.x(), rel0.x(), 0.02) << i;
        EXPECT_NEAR(rel.y(), rel0.y(), 0.02) << i;
        EXPECT_NEAR(rel.width(), rel0.width(), 0.02) << i;
    }

    // The split slider at 30 percent of the shown width moves the others to 30 percent of theirs.
    ASSERT_EQ(grid.cells().at(0)->area()->displayMode(), AbstractImageArea::PreviewSlider);
    const QRectF r0 = view(0)->shownRegion();
    // The slider position is in image coordinates, not a fraction: a region starting at 2000 and
    // 1000 wide puts it at 2300, while one starting at 1000 and 500 wide needs 1150.
    view(0)->setSliderPosition(r0.x() + 0.3 * r0.width());
    viewtest::drain();
    for (int i : {1, 2}) {
        const QRectF s = view(i)->shownRegion();
        EXPECT_NEAR((view(i)->sliderPosition() - s.x()) / s.width(), 0.3, 0.02) << i;
    }

    // Switching to Grid keeps the lock, while switching to Single releases it.
    grid.setActiveViewMode(ImageArea::Grid);
    EXPECT_TRUE(grid.zoomLock());
    grid.setActiveViewMode(ImageArea::Single);
    EXPECT_FALSE(grid.zoomLock());
}

// Syncing the region stops at the first other cell without a single view: later cells keep theirs.
TEST(PageGridView, RegionSyncStopsAtACellWithoutASingleView)
{
    PageGridView grid;
    grid.resize(900, 600);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QList<SharedLmvImage> page = documents(3);
    grid.displayImages(page, 3, 1);
    grid.setCurrentImage(page.at(0));
    viewtest::drain();
    auto view = [&](int i) { return qobject_cast<SingleImageArea*>(grid.cells().at(i)->area()->imageArea()); };
    // In Double mode the cell's image area is no SingleImageArea, so the cast gives null. Cell 1
    // lies between the source and cell 2, which makes it the one that stops the sync.
    grid.cells().at(1)->area()->setViewMode(ImageArea::Double);
    ASSERT_EQ(view(1), nullptr);
    ASSERT_NE(view(2), nullptr);
    const QRectF before2 = view(2)->shownRegion();
    grid.toggleZoomLock(true);
    grid.cells().at(0)->area()->setShownRegion(QRectF(2000, 1500, 1000, 750));
    viewtest::drain();
    EXPECT_EQ(view(2)->shownRegion(), before2);
}

TEST(PageGridView, QuickCorrectRowsShowAndHide)
{
    PageGridView grid;
    grid.show();
    const QList<SharedLmvImage> page = documents(6);
    grid.displayImages(page, 3, 2);
    grid.setCurrentImage(page.at(2));
    // The second argument decides whether a hidden row keeps its space. The active cell's row is
    // set afterwards, so its own setting has the last word.
    grid.setVisibleAllQuickCorrectButtons(false, true);
    grid.setVisibleActiveItemQuickCorrectButtons(true, false);
    for (int i = 0; i < 6; ++i) {
        QWidget* row = grid.cells().at(i)->form()->quickCorrectButtons;
        EXPECT_EQ(row->isVisibleTo(&grid), i == 2) << i;
        if (i != 2) {
            EXPECT_TRUE(row->sizePolicy().retainSizeWhenHidden());
        }
    }
    // With the second argument false, hidden rows give their space back.
    grid.setVisibleAllQuickCorrectButtons(false, false);
    EXPECT_FALSE(grid.cells().at(0)->form()->quickCorrectButtons->sizePolicy().retainSizeWhenHidden());
    EXPECT_EQ(grid.cells().at(0)->area()->displayMode(), AbstractImageArea::PreviewSlider);
    EXPECT_EQ(grid.cells().at(0)->form()->strengthButton->accessibleName(),
              QStringLiteral("pageItemWidget/strengthButton"));
}

TEST(PageGridView, CellsShowTheirImagesValues)
{
    SharedLmvImage image = viewtest::document();
    // The uber value fills the strength button, while the strength param set below fills the
    // exposure button, so 140 and 170 must not end up swapped. No image is made current: a cell
    // takes these values from its own image.
    image->setUberValue(140, IMMEDIATE);
    LMVParams p = *image->preset()->params(0);
    p.iDeltaR = -4;
    p.iDeltaB = 9;
    p.ASSOn = false;
    p.strength = 170;
    image->setCorrectionParams(p, QStringLiteral("settings"));
    PageGridView grid;
    grid.displayImages({image}, 1, 1);
    PageItemWidget* cell = grid.cells().at(0);
    EXPECT_EQ(cell->quickCorrectValue(QC_STRENGTH), 140);
    EXPECT_EQ(cell->quickCorrectValue(QC_EXPOSURE), 150);  // capped
    EXPECT_EQ(cell->quickCorrectValue(QC_RED), -4);
    EXPECT_EQ(cell->quickCorrectValue(QC_GREEN), 0);
    EXPECT_EQ(cell->form()->blueChannelButton->text(), QStringLiteral("9"));
    // Unloading empties the image area only.
    cell->unloadItem();
    EXPECT_EQ(cell->area()->lmvImage(), SharedLmvImage());
    EXPECT_EQ(cell->lmvImage(), image);  // the cell keeps its reference
}
