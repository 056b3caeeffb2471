// The slideshow panel's four hand-written pages: hidden transition controls, what each switch
// enables, the spin boxes' ranges and corrections.
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/Slideshow/SlideshowForms.h"
#include "SlideshowPages.h"
#include "GridCell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QSet>

#include <gtest/gtest.h>

// Builds the slideshow panel's four form pages and checks them as plain widgets, with no
// controller or settings behind them. The first three tests set up pages of their own and flip
// switches or type values there; the others read the pages and forms that the PagesTest fixture
// provides. Those later tests walk each page's direct children, so a control that is added,
// renamed or moved usually has to be entered in the expected lists too. Grid positions come from
// cellOf, which expectReadingOrder and the cell checks share.
class SlideshowForms : public slideshowtest::PagesTest
{
};

TEST_F(SlideshowForms, PlaybackHidesTheTransitionControls)
{
    // The form object only holds pointers; the controls themselves are children of the page and
    // live as long as it does.
    QWidget page;
    Ui_SlideshowPlayback ui;
    ui.setupUi(&page);
    // isVisible() is false for every child of a window that was never shown, so without this call
    // the checks for hidden controls would pass whatever the form does.
    page.show();
    EXPECT_EQ(page.objectName(), QStringLiteral("SlideshowPlayback"));
    // The casts give the braced list a single element type, which the loop needs to deduce it. The
    // object name in the message tells which control failed.
    for (QWidget* w : {static_cast<QWidget*>(ui.chkTransitionEffect), static_cast<QWidget*>(ui.label_3),
                       static_cast<QWidget*>(ui.cbbxTransition), static_cast<QWidget*>(ui.label_2),
                       static_cast<QWidget*>(ui.sldrTransitionDuration),
                       static_cast<QWidget*>(ui.txtTransitionDuration)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // A control that does show proves that the six above are hidden themselves and not merely on
    // an unshown page.
    EXPECT_TRUE(ui.chkAutoAdvance->isVisible());
    // The form itself puts no transitions into the box.
    EXPECT_EQ(ui.cbbxTransition->count(), 0);
    EXPECT_EQ(ui.chkAutoAdvance->text(), QStringLiteral("Auto Advance"));

    // A check box emits toggled only when its state changes. Going on first makes the following
    // off a real change, whatever state the form starts in.
    ui.chkAutoAdvance->setChecked(true);
    ui.chkAutoAdvance->setChecked(false);
    EXPECT_FALSE(ui.sldrSlideDuration->isEnabled());
    EXPECT_FALSE(ui.label->isEnabled());
    // The spin box is not tied to the switch: only the slider and its label go grey.
    EXPECT_TRUE(ui.txtSlideDuration->isEnabled());

    // Two decimals, steps of 0.1, 0 to 30.
    ui.txtSlideDuration->setValue(1.0);
    // One step adds 0.1, so 1.0 becomes 1.1, and the two decimals make the text "1.10".
    ui.txtSlideDuration->stepUp();
    EXPECT_DOUBLE_EQ(ui.txtSlideDuration->value(), 1.1);
    EXPECT_EQ(ui.txtSlideDuration->text(), QStringLiteral("1.10"));
    // A value past the end is clamped, not refused: 31.0 gives 30.0 and does not leave the 1.1
    // from before.
    ui.txtSlideDuration->setValue(31.0);
    EXPECT_DOUBLE_EQ(ui.txtSlideDuration->value(), 30.0);
    EXPECT_EQ(ui.txtSlideDuration->size(), QSize(48, 20));
}

TEST_F(SlideshowForms, LayoutFrameSwitchAndPixelBoxes)
{
    QWidget page;
    Ui_SlideshowLayout ui;
    ui.setupUi(&page);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Layout"));
    ui.chkFrame->setChecked(true);
    ui.chkFrame->setChecked(false);
    // The frame switch governs the two sliders and their labels. The spin boxes and the colour
    // well in the next loop must stay usable while it is off.
    for (QWidget* w : {static_cast<QWidget*>(ui.label), static_cast<QWidget*>(ui.sldrFrameWidth),
                       static_cast<QWidget*>(ui.label_2), static_cast<QWidget*>(ui.sldrFrameHeight)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : {static_cast<QWidget*>(ui.txtFrameWidth), static_cast<QWidget*>(ui.txtFrameHeight),
                       static_cast<QWidget*>(ui.clrFrame)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    EXPECT_EQ(ui.sldrFrameWidth->maximum(), 99);
    EXPECT_EQ(ui.txtFrameHeight->maximum(), 99);
    EXPECT_EQ(ui.sldrBackgroundBottom->maximum(), 300);
    QSpinBox* box = ui.txtBackgroundLeft;
    EXPECT_EQ(box->maximum(), 300);
    box->setValue(120);
    // One past the maximum. Starting from 120 tells clamping, which gives 300, from ignoring the
    // call, which would leave 120.
    box->setValue(301);
    EXPECT_EQ(box->value(), 300);
    // Back to a value that is neither end of the range, so that a fallback to the minimum or
    // maximum cannot pass for the previous value.
    box->setValue(120);
    // Typed text that is no valid number falls back to the previous value.
    QLineEdit* edit = box->findChild<QLineEdit*>();
    // The spin box keeps its editor as a child widget. Stopping here avoids using a null pointer
    // below.
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("abc"));
    // Setting the text from code does not emit editingFinished, so the signal is raised by name.
    QMetaObject::invokeMethod(edit, "editingFinished");
    EXPECT_EQ(box->value(), 120);
    EXPECT_EQ(box->correctionMode(), QAbstractSpinBox::CorrectToPreviousValue);
    // Despite its prefix chkBackground is a QLabel, a heading with no state to check or clear.
    EXPECT_EQ(ui.chkBackground->text(), QStringLiteral("Background"));
    // Compared as text: the same colour written in another way would fail here.
    EXPECT_EQ(ui.line->styleSheet(), QStringLiteral("background-color:#141414"));
    EXPECT_EQ(ui.clrFrame->toolTip(), QStringLiteral("Color Well. Select an adjustment color."));
    // The tab order goes from the switch straight to the width slider, although the frame's colour
    // well sits in the same grid row as the switch.
    EXPECT_EQ(ui.chkFrame->nextInFocusChain()->objectName(), QStringLiteral("sldrFrameWidth"));
}

TEST_F(SlideshowForms, TitleAndExifSwitches)
{
    QWidget titlePage;
    Ui_SlideshowTitle title;
    title.setupUi(&titlePage);
    title.chkTitle->setChecked(true);
    title.chkTitle->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(title.chkInset), static_cast<QWidget*>(title.label),
                       static_cast<QWidget*>(title.btnFont), static_cast<QWidget*>(title.txtTitle),
                       static_cast<QWidget*>(title.positionGrid)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The colour well is the one control checked here that does not follow the title switch.
    EXPECT_TRUE(title.clrColor->isEnabled());
    EXPECT_EQ(title.positionGrid->toolTip(), QStringLiteral("Position Grid"));

    QWidget exifPage;
    Ui_SlideshowExif exif;
    exif.setupUi(&exifPage);
    EXPECT_EQ(exif.btnAdd->text(), QStringLiteral("+"));
    EXPECT_EQ(exif.btnRemove->text(), QStringLiteral("-"));
    // Several rows can be selected together, which the panel's remove button relies on to take
    // them out in one click.
    EXPECT_EQ(exif.listView->selectionMode(), QAbstractItemView::ExtendedSelection);
    // An entry too long for the list loses its beginning, so its end stays readable.
    EXPECT_EQ(exif.listView->textElideMode(), Qt::ElideLeft);
    exif.chkExif->setChecked(true);
    exif.chkExif->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(exif.chkInset), static_cast<QWidget*>(exif.label),
                       static_cast<QWidget*>(exif.positionGrid), static_cast<QWidget*>(exif.btnFont),
                       static_cast<QWidget*>(exif.listView), static_cast<QWidget*>(exif.btnAdd),
                       static_cast<QWidget*>(exif.btnRemove)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(exif.clrColor->isEnabled());
}

// As on the designer's forms, every control of a page carries a name of its own: style sheets
// and look-ups by name reach it through that name.
TEST_F(SlideshowForms, EveryControlOfAPageHasANameOfItsOwn)
{
    for (QWidget* page : {&playbackPage, &layoutPage, &titlePage, &exifPage}) {
        SCOPED_TRACE(page->objectName().toStdString());
        // Direct children only: compound controls such as spin boxes contain widgets of their own,
        // whose names the page does not choose.
        const QList<QWidget*> controls = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // A page that was never filled would pass the loop below without checking anything.
        EXPECT_GT(controls.size(), 5);
        QSet<QString> names;
        for (QWidget* w : controls) {
            // An unnamed control can only be reported by its class.
            EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
            EXPECT_TRUE(!names.contains(w->objectName())) << "twice: " << w->objectName().toStdString();
            names.insert(w->objectName());
        }
    }
    // Names are unique within a page, not across pages: both of these have a positionGrid, so a
    // look-up has to start from the right page.
    EXPECT_EQ(titlePage.findChild<CPositionGrid*>(QStringLiteral("positionGrid")), title.positionGrid);
    EXPECT_EQ(exifPage.findChild<CPositionGrid*>(QStringLiteral("positionGrid")), exif.positionGrid);
}

namespace {

using slideshowtest::Cell;
using slideshowtest::cellOf;

// The page's controls, named in reading order, lie in its grid in that order (row by row, left to
// right) and cover no cell twice.
void expectReadingOrder(QWidget* page, QGridLayout* grid, const QStringList& names)
{
    SCOPED_TRACE(page->objectName().toStdString());
    // Every cell taken by the controls visited so far, as row and column.
    QSet<QPair<int, int>> covered;
    // The first control is compared with a default Cell, which therefore has to sort before row 0,
    // column 0 for a control there to pass.
    Cell previous;
    for (const QString& name : names) {
        QWidget* w = page->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next page.
        ASSERT_NE(w, nullptr) << name.toStdString();
        const Cell c = cellOf(grid, w);
        ASSERT_GE(c.row, 0) << name.toStdString() << " is not in the grid";
        // Rows decide first, then columns: after a control at 2,0 one at 2,1 or 3,0 is in order,
        // while one at 1,4 is not. Only starting cells count, so a control beside the lower half
        // of a tall one still follows it.
        EXPECT_TRUE(c.row > previous.row || (c.row == previous.row && c.column > previous.column))
            << name.toStdString() << " at " << c.row << "," << c.column << " comes before the control named ahead of it";
        // Marks the whole span: a control at 1,0 with two rows and three columns takes six cells,
        // from 1,0 to 2,2.
        for (int r = c.row; r < c.row + c.rows; ++r)
            for (int k = c.column; k < c.column + c.columns; ++k) {
                EXPECT_FALSE(covered.contains({r, k})) << name.toStdString() << " covers a taken cell " << r << "," << k;
                covered.insert({r, k});
            }
        previous = c;
    }
}

} // namespace

TEST_F(SlideshowForms, EachPageLaysItsControlsOutInReadingOrder)
{
    // The lists follow the position on the page, not the numbers in the names: label_3 comes
    // before label_2. A control left out of a list is not checked here.
    expectReadingOrder(&playbackPage, playback.gridLayout,
                       {"chkAutoAdvance", "label", "sldrSlideDuration", "txtSlideDuration", "chkTransitionEffect", "label_3",
                        "cbbxTransition", "label_2", "sldrTransitionDuration", "txtTransitionDuration"});
    expectReadingOrder(&layoutPage, layout.gridLayout,
                       {"chkFrame", "clrFrame", "label", "sldrFrameWidth", "txtFrameWidth", "label_2", "sldrFrameHeight",
                        "txtFrameHeight", "line", "chkBackground", "clrBackground", "label_Left", "sldrBackgroundLeft",
                        "txtBackgroundLeft", "label_4", "sldrBackgroundRight", "txtBackgroundRight", "label_6",
                        "sldrBackgroundTop", "txtBackgroundTop", "label_5", "sldrBackgroundBottom", "txtBackgroundBottom",
                        "chkShowGuides"});
    expectReadingOrder(&titlePage, title.gridLayout,
                       {"chkTitle", "label", "positionGrid", "chkInset", "btnFont", "clrColor", "txtTitle"});
    expectReadingOrder(&exifPage, exif.gridLayout,
                       {"chkExif", "label", "positionGrid", "chkInset", "btnFont", "clrColor", "listView", "btnAdd",
                        "btnRemove"});

    // What the pages say of particular cells.
    EXPECT_EQ(cellOf(playback.gridLayout, playback.chkAutoAdvance).columns, 3);
    EXPECT_EQ(cellOf(layout.gridLayout, layout.clrFrame).row, cellOf(layout.gridLayout, layout.chkFrame).row);
    EXPECT_EQ(cellOf(layout.gridLayout, layout.clrBackground).row, cellOf(layout.gridLayout, layout.chkBackground).row);
    EXPECT_EQ(cellOf(layout.gridLayout, layout.line).columns, layout.gridLayout->columnCount()) << "the line runs across";
    EXPECT_EQ(cellOf(title.gridLayout, title.positionGrid).rows, 2);
    EXPECT_EQ(cellOf(title.gridLayout, title.btnFont).row, cellOf(title.gridLayout, title.clrColor).row);
    EXPECT_EQ(cellOf(title.gridLayout, title.txtTitle).columns, 4);
    EXPECT_EQ(cellOf(exif.gridLayout, exif.positionGrid).rows, 3);
    EXPECT_EQ(cellOf(exif.gridLayout, exif.btnFont).row, cellOf(exif.gridLayout, exif.clrColor).row);
    // The inset switch sits in the row directly above the font button.
    EXPECT_EQ(cellOf(exif.gridLayout, exif.chkInset).row + 1, cellOf(exif.gridLayout, exif.btnFont).row);
    const Cell add = cellOf(exif.gridLayout, exif.btnAdd), remove = cellOf(exif.gridLayout, exif.btnRemove),
               list = cellOf(exif.gridLayout, exif.listView);
    EXPECT_EQ(remove.row, add.row + 1);
    EXPECT_EQ(remove.column, add.column);
    // Start column plus span is the first column past the list: a list at column 0 that spans
    // three ends before column 3.
    EXPECT_EQ(add.column, list.column + list.columns) << "beside the list";
}

// Every label and switch of each page says what it is, and the page's title: an unlisted one or
// one left without its text fails.
TEST_F(SlideshowForms, EveryLabelAndSwitchOfAPageSaysWhatItIs)
{
    // The expected window title of a page and its texts, keyed by object name.
    struct Page {
        QWidget* page;
        QString title;
        QMap<QString, QString> texts;
    };
    const Page pages[] = {
        {&playbackPage,
         "Form",
         {{"chkAutoAdvance", "Auto Advance"},
          {"label", "Duration"},
          {"chkTransitionEffect", "Transition Effect"},
          {"label_3", "Transition"},
          {"label_2", "Duration"}}},
        {&layoutPage,
         "Layout",
         {{"chkFrame", "Frame"},
          {"label", "Width"},
          {"label_2", "Height"},
          {"chkBackground", "Background"},
          {"label_Left", "Left"},
          {"label_4", "Right"},
          {"label_6", "Top"},
          {"label_5", "Bottom"},
          {"chkShowGuides", "Show Guides"}}},
        {&titlePage, "Form", {{"chkTitle", "Title"}, {"label", "Position"}, {"chkInset", "Inset"}, {"btnFont", "Font"}}},
        {&exifPage,
         "Form",
         {{"chkExif", "EXIF"},
          {"label", "Position"},
          {"chkInset", "Inset"},
          {"btnFont", "Font"},
          {"btnAdd", "+"},
          {"btnRemove", "-"}}},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.page->objectName().toStdString());
        EXPECT_EQ(p.page->windowTitle(), p.title);
        QMap<QString, QString> seen;
        for (QWidget* w : p.page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Sliders, spin boxes, text fields and lists match neither cast and are left out. A
            // colour well is skipped even if it counts as a button, because it is described by its
            // tool tip, checked further down.
            if (auto* l = qobject_cast<QLabel*>(w))
                seen.insert(w->objectName(), l->text());
            else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<CColorWell*>(w))
                seen.insert(w->objectName(), b->text());
        }
        // Comparing whole maps catches a missing control, an extra one and a changed text alike.
        EXPECT_EQ(seen, p.texts);
    }
    for (QWidget* well : {static_cast<QWidget*>(layout.clrFrame), static_cast<QWidget*>(layout.clrBackground),
                          static_cast<QWidget*>(title.clrColor), static_cast<QWidget*>(exif.clrColor)})
    {
        SCOPED_TRACE(well->objectName().toStdString());
        EXPECT_EQ(well->toolTip(), QStringLiteral("Color Well. Select an adjustment color."));
        EXPECT_EQ(well->whatsThis(), QStringLiteral("The Color Well lets you choose an adjustment color."));
    }
    for (QWidget* grid : {static_cast<QWidget*>(title.positionGrid), static_cast<QWidget*>(exif.positionGrid)})
    {
        EXPECT_EQ(grid->toolTip(), QStringLiteral("Position Grid"));
        EXPECT_EQ(grid->whatsThis(), QStringLiteral("The Position Grid widget lets you choose one of nine positions."));
    }
}

int main(int argc, char** argv)
{
    // Widgets can only be created once the application object exists. Made first, it also takes
    // Qt's own options out of argv before the test library reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
