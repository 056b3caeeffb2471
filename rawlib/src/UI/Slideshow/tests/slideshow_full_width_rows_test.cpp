// The rows of the slideshow pages that run across the page: the title's text field and the
// layout page's dividing line start in the first column and cover every column of their grid.
#include "UI/Slideshow/SlideshowForms.h"
#include "GridCell.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "../../../../testsupport/OffscreenTestMain.h"

namespace {

using slideshowtest::Cell;
using slideshowtest::cellOf;

void expectAcross(QGridLayout* grid, QWidget* w, const char* what)
{
    const Cell s = cellOf(grid, w);
    ASSERT_GE(s.row, 0) << what << " is not in the grid";
    EXPECT_EQ(s.column, 0) << what;
    EXPECT_EQ(s.columns, grid->columnCount()) << what;
}

TEST(SlideshowFullWidthRows, TheTitleFieldAndTheDividingLineRunAcrossTheirPage)
{
    QWidget titlePage, layoutPage;
    Ui_SlideshowTitle title;
    title.setupUi(&titlePage);
    Ui_SlideshowLayout layout;
    layout.setupUi(&layoutPage);
    expectAcross(title.gridLayout, title.txtTitle, "the title field");
    expectAcross(layout.gridLayout, layout.line, "the dividing line");

    // Laid out, the title field starts where the title switch starts.
    titlePage.resize(400, 300);
    titlePage.show();
    title.gridLayout->activate();
    EXPECT_EQ(title.txtTitle->geometry().left(), title.chkTitle->geometry().left());
}

} // namespace

LMV_OFFSCREEN_TEST_MAIN(QApplication)
