// Print formats and their layouts (grid, contact sheet, fixed sizes) on whole-millimetre pages,
// the formats' settings with their new and missing defaults, custom layout files, and the fixed
// print sizes lists, the authored ones included.
#include "PrintFixture.h"

#include "Print/FixedSizeData.h"

#include "../../../testsupport/FileSizeLimit.h"

#include <QPainter>
#include <QTextCodec>

#include <cmath>
#include <limits>

namespace {

// Adds nothing to PrintTest; the class only gives these tests their own suite name.
class PrintFormats : public PrintTest
{
};

// Lists the image numbers in the order of the cells, so one comparison checks the number of cells,
// their order and their numbering together.
std::vector<int> imagesOf(PrintLayout* l)
{
    std::vector<int> v;
    for (const PrintCell* c : l->cells)
        v.push_back(c->image);
    return v;
}

} // namespace

TEST_F(PrintFormats, APdfPrinterReportsItsPrintableAreaInWholeMillimetres)
{
    // A4 with 5 mm taken off at both ends of each side: 210 - 10 = 200 and 297 - 10 = 287. Most
    // tests below pass these two numbers to layOut directly and need no printer.
    auto a4 = pdfPrinter(QSizeF(210, 297), 5);
    EXPECT_EQ(a4->widthMM(), 200);
    EXPECT_EQ(a4->heightMM(), 287);
    NxMPrintFormat grid;
    ASSERT_TRUE(grid.regenLayout(a4.get()));
    ASSERT_EQ(grid.layout()->cells.size(), 8);
    // With four rows, cell 4 is the top of the second column. Its width is (200 - 10) / 2 = 95, so
    // it starts at 95 + 10 = 105. Its height is (287 - 3 * 10) / 4 = 64.25, cut to 64. The corners
    // are inclusive, hence 199 and 63.
    EXPECT_EQ(corners(grid.layout()->cells.at(4)), (std::vector<int>{105, 0, 199, 63}));
}

TEST_F(PrintFormats, GridCellsGoColumnByColumnWhileImagesCountRowByRow)
{
    NxMPrintFormat grid; // new: 4 rows, 2 columns, 10 mm, best fit, reduce
    ASSERT_TRUE(grid.layOut(200, 287));
    PrintLayout* l = grid.layout();
    // The list runs down the left column first, then down the right one, while the numbers run
    // across the rows. The cell at index 1 is therefore the second row's left cell and takes image
    // 2. Code that takes a cell's index for its image number would mix up the photographs.
    EXPECT_EQ(imagesOf(l), (std::vector<int>{0, 2, 4, 6, 1, 3, 5, 7}));
    EXPECT_EQ(corners(l->cells.at(0)), (std::vector<int>{0, 0, 94, 63}));
    // The second row starts after one cell and one gap: 64 + 10 = 74, and ends at 74 + 64 - 1 =
    // 137.
    EXPECT_EQ(corners(l->cells.at(1)), (std::vector<int>{0, 74, 94, 137}));
    EXPECT_EQ(corners(l->cells.at(4)), (std::vector<int>{105, 0, 199, 63}));
    for (const PrintCell* c : l->cells) {
        EXPECT_TRUE(c->absolute);
        EXPECT_FALSE(c->caption);
        EXPECT_TRUE(c->bestFit);
        EXPECT_EQ(c->scaleMode, PrintCell::Reduce);
        EXPECT_EQ(c->fontSize, -1);
        EXPECT_EQ(c->rect.width(), 95);
        EXPECT_EQ(c->rect.height(), 64);
    }
    EXPECT_EQ(l->numImages(), 8);
}

TEST_F(PrintFormats, ContactSheetsPutTheCaptionOnTheChosenSide)
{
    ContactPrintFormat sheet; // new: bottom, 20 %
    ASSERT_TRUE(sheet.layOut(200, 287));
    PrintLayout* l = sheet.layout();
    // Eight grid places give two cells each, the image at the even index and its caption right
    // after it. Both carry the same image number.
    ASSERT_EQ(l->cells.size(), 16);
    EXPECT_FALSE(l->cells.at(0)->caption);
    // The caption takes 20 % of the 64 mm cell: 12.8, cut to 12. The image keeps the other 52 (0
    // to 51), and the caption starts right below it at 52, with no gap between the two.
    EXPECT_EQ(corners(l->cells.at(0)), (std::vector<int>{0, 0, 94, 51}));
    EXPECT_TRUE(l->cells.at(1)->caption);
    EXPECT_EQ(corners(l->cells.at(1)), (std::vector<int>{0, 52, 94, 63}));
    EXPECT_EQ(l->cells.at(1)->fontSize, -1);
    EXPECT_EQ(l->cells.at(1)->renameString, QStringLiteral("caption"));
    EXPECT_EQ(l->cells.at(1)->image, 0);
    // Index 2 is the next pair down the same column, so it holds image 2, as in the plain grid.
    EXPECT_EQ(l->cells.at(2)->image, 2);

    struct Case {
        int position, percent;
        std::vector<int> image, caption;
    };
    // One cell covers the whole 200 x 287 page, so the numbers follow from the percentage alone.
    // At the side, 25 % of 200 is 50, which gives a caption from 0 to 49 or from 150 to 199. On
    // top, 10 % of 287 is 28.7, cut to 28, so the caption ends at 27 and the image starts at 28.
    const Case cases[] = {
        {ContactPrintFormat::Left, 25, {50, 0, 199, 286}, {0, 0, 49, 286}},
        {ContactPrintFormat::Right, 25, {0, 0, 149, 286}, {150, 0, 199, 286}},
        {7, 25, {0, 0, 149, 286}, {150, 0, 199, 286}}, // any other value is right
        {ContactPrintFormat::Top, 10, {0, 28, 199, 286}, {0, 0, 199, 27}},
    };
    for (const Case& c : cases) {
        // A single row and column leave no gap to subtract: gaps lie between cells and not around
        // them, so the expected cells reach the edges of the page.
        sheet.rows = sheet.cols = 1;
        sheet.position = c.position;
        sheet.percentCaption = c.percent;
        sheet.fontSize = 12;
        ASSERT_TRUE(sheet.layOut(200, 287));
        ASSERT_EQ(sheet.layout()->cells.size(), 2);
        EXPECT_EQ(corners(sheet.layout()->cells.at(0)), c.image) << c.position;
        EXPECT_EQ(corners(sheet.layout()->cells.at(1)), c.caption) << c.position;
        EXPECT_EQ(sheet.layout()->cells.at(1)->fontSize, 12);
    }
    // The sheet keeps the last case's position and percentage; only the font size changes. The 12
    // used above was kept as it stood, whereas 5 becomes -1.
    sheet.fontSize = 5;
    ASSERT_TRUE(sheet.layOut(200, 287));
    EXPECT_EQ(sheet.layout()->cells.at(1)->fontSize, -1) << "below 6 is fitted";
}

TEST_F(PrintFormats, FixedSizesPackUprightOrLyingPrints)
{
    // Each expected cell holds its four inclusive corners and its image number, in layout order,
    // so a change in the order of the cells fails as well as a change in their places.
    struct Case {
        const char* what;
        double w, h;
        bool mm;
        int scaleMode;
        int pageW, pageH;
        std::vector<std::vector<int>> cells; // left, top, right, bottom, image
    };
    // Sizes are cut to whole millimetres before packing. 3.5 x 5 in is 88.9 x 127 mm, laid out as
    // 88 x 127: two columns and two rows fit on 210 x 297. 4 x 6 in becomes 101 x 152: upright,
    // one print fits with a lying one in the 135 mm below it, and two lying prints stacked also
    // make two, hence the tie. 300 x 400 reduced to a width of 200 is 266.67 high, cut to 266.
    const Case cases[] = {
        {"3.5 x 5 in on A4: four upright", 3.5, 5, false, PrintCell::Crop, 210, 297,
         {{0, 0, 87, 126, 0}, {0, 127, 87, 253, 2}, {88, 0, 175, 126, 1}, {88, 127, 175, 253, 3}}},
        {"4 x 6 in: the tie goes to lying prints", 4, 6, false, PrintCell::Crop, 200, 287,
         {{0, 0, 151, 100, 0}, {0, 101, 151, 201, 1}}},
        {"300 x 400 mm, crop: nothing fits", 300, 400, true, PrintCell::Crop, 200, 287, {}},
        {"300 x 400 mm, reduce: shrunk to the page", 300, 400, true, PrintCell::Reduce, 200, 287,
         {{0, 0, 199, 265, 0}}},
        {"5 x 5 mm prints are laid out as 13 mm", 5, 5, true, PrintCell::Crop, 26, 13,
         {{0, 0, 12, 12, 0}, {13, 0, 25, 12, 1}}},
        {"upright grid with a band of lying prints below", 100, 150, true, PrintCell::Crop, 200, 260,
         {{0, 0, 99, 149, 0}, {100, 0, 199, 149, 1}, {0, 150, 149, 249, 2}}},
    };
    for (const Case& c : cases) {
        FixedSizePrintFormat fixed;
        fixed.width = c.w;
        fixed.height = c.h;
        fixed.millimetres = c.mm;
        fixed.scaleMode = c.scaleMode;
        // The result is true even for the 300 x 400 mm crop, whose layout has no cells. A caller
        // can't read "at least one cell" from a true result here; it has to look at the cells.
        ASSERT_TRUE(fixed.layOut(c.pageW, c.pageH)) << c.what;
        std::vector<std::vector<int>> got;
        for (const PrintCell* cell : fixed.layout()->cells) {
            // In the last case the upright prints fill 2 x 150 mm high places and leave 260 - 150
            // = 110 mm below, enough for one lying 150 x 100 print. It takes the next number, 2,
            // after the upright ones.
            got.push_back({cell->rect.left(), cell->rect.top(), cell->rect.right(), cell->rect.bottom(), cell->image});
            EXPECT_TRUE(cell->bestFit);
            EXPECT_EQ(cell->scaleMode, c.scaleMode);
        }
        EXPECT_EQ(got, c.cells) << c.what;
    }
}

TEST_F(PrintFormats, PicturesPerPageCapsTheCellsAndSingleImageRepeatsTheFirst)
{
    FixedSizePrintFormat fixed;
    fixed.width = 3.5;
    fixed.height = 5;
    // The cap cuts the cell list after it has been numbered. Four prints give 0, 2, 1, 3 in column
    // order; the first three stay and keep their numbers.
    fixed.picsPerPage = 3;
    ASSERT_TRUE(fixed.layOut(210, 297));
    EXPECT_EQ(imagesOf(fixed.layout()), (std::vector<int>{0, 2, 1}));
    // Zero means no cap, so all four cells come back.
    fixed.picsPerPage = 0;
    fixed.singleImage = true;
    ASSERT_TRUE(fixed.layOut(210, 297));
    EXPECT_EQ(imagesOf(fixed.layout()), (std::vector<int>{0, 0, 0, 0}));
    // The count follows from the largest image number and not from the number of cells: four cells
    // showing image 0 need one image.
    EXPECT_EQ(fixed.layout()->numImages(), 1);
}

TEST_F(PrintFormats, EmptyGridsAndShrunkSidesGiveAnEmptyLayoutAndFalse)
{
    NxMPrintFormat grid;
    ContactPrintFormat sheet;
    // A zero in one direction is enough to leave nothing to divide the page into. Formats read
    // from a file without their group end up with such zeros, as the settings test below shows.
    for (auto dims : {std::make_pair(0, 2), std::make_pair(4, 0), std::make_pair(0, 0)}) {
        grid.rows = sheet.rows = dims.first;
        grid.cols = sheet.cols = dims.second;
        EXPECT_FALSE(grid.layOut(200, 287));
        EXPECT_TRUE(grid.layout()->cells.isEmpty());
        EXPECT_FALSE(sheet.layOut(200, 287));
        EXPECT_TRUE(sheet.layout()->cells.isEmpty());
    }
    // Gaps wider than the page leave cells without width.
    grid.rows = 1;
    // Sixteen columns have 15 gaps of 20 mm, which is 300 mm on a page 200 mm wide.
    grid.cols = 16;
    grid.insets = 20;
    EXPECT_FALSE(grid.layOut(200, 287));
    EXPECT_TRUE(grid.layout()->cells.isEmpty());
    sheet.rows = 1;
    sheet.cols = 16;
    sheet.insets = 20;
    EXPECT_FALSE(sheet.layOut(200, 287)) << "a contact sheet whose gaps leave no cell width";
    EXPECT_TRUE(sheet.layout()->cells.isEmpty());
    // The same sum turned round: 15 gaps between 16 rows need 300 mm of a height of 200, while the
    // single column leaves the width no part in the failure.
    sheet.cols = 1;
    sheet.rows = 16;
    EXPECT_FALSE(sheet.layOut(287, 200)) << "nor height";
    EXPECT_TRUE(sheet.layout()->cells.isEmpty());
    // A print 1000 times longer than wide shrinks to a page 200 mm high: its width truncates to 0.
    FixedSizePrintFormat fixed;
    fixed.millimetres = true;
    // 13 mm is the smallest side the format lays out, so the minimum doesn't change this print.
    // Reducing 13000 to 200 divides by 65, and 13 / 65 = 0.2 is cut to 0. The result is false
    // here, unlike that of the crop print too large for its page.
    fixed.width = 13;
    fixed.height = 13000;
    fixed.scaleMode = PrintCell::Reduce;
    EXPECT_FALSE(fixed.layOut(100, 200));
    EXPECT_TRUE(fixed.layout()->cells.isEmpty());
}

TEST_F(PrintFormats, APrinterWithoutPixelsLaysOutNothing)
{
    FixedSizePrintFormat fixed;
    NxMPrintFormat grid;
    ContactPrintFormat sheet;
    // A null printer stands for one without pixels. The three computed formats refuse it, while a
    // custom layout file, tested further down, needs no printer.
    EXPECT_FALSE(fixed.regenLayout(nullptr));
    EXPECT_FALSE(grid.regenLayout(nullptr));
    EXPECT_FALSE(sheet.regenLayout(nullptr));
    // layout() gives an object even after a failed regeneration, so callers can look at its cells
    // without a null check.
    EXPECT_NE(fixed.layout(), nullptr);
    EXPECT_TRUE(fixed.layout()->cells.isEmpty());
    // The layout object stays the same across regenerations.
    PrintLayout* first = grid.layout();
    auto page = pdfPrinter(QSizeF(210, 297), 5);
    ASSERT_TRUE(grid.regenLayout(page.get()));
    // Regenerating replaces the cells and not the layout, so a pointer to the layout stays good.
    // Pointers to its cells must not be kept across the call.
    EXPECT_EQ(grid.layout(), first);
}

TEST_F(PrintFormats, SettingsRoundTripAndMissingKeysTakeTheirDefaults)
{
    const QString path = home.path() + QStringLiteral("/f.queue");
    {
        // The formats that write live in this inner scope; the ones checked below are new objects
        // that can know the values only from the file.
        FixedSizePrintFormat fixed;
        fixed.width = 3.5;
        fixed.height = 5;
        fixed.customWidth = 100;
        fixed.customHeight = 150;
        fixed.picsPerPage = 3;
        fixed.singleImage = true;
        fixed.scaleMode = PrintCell::Reduce;
        // The two unit flags are set to opposite values so that swapping their keys would show.
        fixed.millimetres = false;
        fixed.customMillimetres = true;
        NxMPrintFormat grid;
        grid.rows = 3;
        grid.cols = 5;
        grid.insets = 7;
        grid.bestFit = false;
        grid.scaleMode = PrintCell::Crop;
        ContactPrintFormat sheet;
        // The line break has to survive a format that stores one entry per line.
        sheet.caption = QStringLiteral("[oname]\nline two");
        sheet.position = 2;
        sheet.fontSize = 9;
        BSettings s;
        // All three formats write into the same file. The grid and the contact sheet both have
        // rows, columns and a scale mode, so their keys must stay apart for each to read back its
        // own values.
        s.setFilename(path);
        ASSERT_TRUE(fixed.writeConfig(s));
        ASSERT_TRUE(grid.writeConfig(s));
        ASSERT_TRUE(sheet.writeConfig(s));
        // The text is checked as bytes below, so it has to be on the disk by now.
        ASSERT_TRUE(s.sync());
    }
    const QByteArray text = bytes(path);
    EXPECT_TRUE(text.contains("width=3.5\n")) << text.constData();
    // Whole numbers are stored without a decimal part: 5 and not 5.0.
    EXPECT_TRUE(text.contains("height=5\n"));
    EXPECT_TRUE(text.contains("customunits=mm\n"));
    EXPECT_TRUE(text.contains("units=in\n"));
    BSettings s;
    s.setFilename(path);
    FixedSizePrintFormat fixed;
    NxMPrintFormat grid;
    ContactPrintFormat sheet;
    ASSERT_TRUE(fixed.readConfig(s));
    ASSERT_TRUE(grid.readConfig(s));
    ASSERT_TRUE(sheet.readConfig(s));
    EXPECT_EQ(fixed.width, 3.5);
    EXPECT_EQ(fixed.customHeight, 150);
    EXPECT_EQ(fixed.picsPerPage, 3);
    EXPECT_TRUE(fixed.singleImage);
    EXPECT_EQ(fixed.scaleMode, PrintCell::Reduce);
    EXPECT_FALSE(fixed.millimetres);
    EXPECT_TRUE(fixed.customMillimetres);
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(grid.cols, 5);
    EXPECT_EQ(grid.insets, 7);
    EXPECT_FALSE(grid.bestFit);
    EXPECT_EQ(grid.scaleMode, PrintCell::Crop);
    EXPECT_EQ(sheet.caption, QStringLiteral("[oname]\nline two"));
    EXPECT_EQ(sheet.position, 2);
    EXPECT_EQ(sheet.fontSize, 9);

    // New formats against a file without their groups.
    NxMPrintFormat fresh;
    // These are the values of a newly made format. They differ from what the same fields take when
    // a file lacks their keys.
    EXPECT_EQ(fresh.rows, 4);
    EXPECT_EQ(fresh.cols, 2);
    EXPECT_EQ(fresh.insets, 10);
    // The file has no group for the grid or the contact sheet, and its [fixed] group holds words
    // in capitals and no sizes.
    ASSERT_TRUE(write(home.path() + QStringLiteral("/empty.queue"), "[queue]\ndpi=300\n[fixed]\nscalemode=CROP\nunits=MM\n"));
    BSettings empty;
    empty.setFilename(home.path() + QStringLiteral("/empty.queue"));
    // Reading overwrites the values of the new object even where a key is missing: 4 rows, 2
    // columns and 10 mm all become 0. A grid left like this lays out nothing until its rows and
    // columns are set.
    fresh.readConfig(empty);
    EXPECT_EQ(fresh.rows, 0);
    EXPECT_EQ(fresh.cols, 0);
    EXPECT_EQ(fresh.insets, 0);
    EXPECT_FALSE(fresh.bestFit);
    ContactPrintFormat freshSheet;
    EXPECT_EQ(freshSheet.percentCaption, 20);
    freshSheet.readConfig(empty);
    EXPECT_EQ(freshSheet.percentCaption, 0);
    EXPECT_EQ(freshSheet.position, 0);
    EXPECT_EQ(freshSheet.fontSize, 0);
    EXPECT_TRUE(freshSheet.caption.isEmpty());
    EXPECT_EQ(freshSheet.scaleMode, PrintCell::Reduce);
    FixedSizePrintFormat freshFixed;
    EXPECT_EQ(freshFixed.scaleMode, PrintCell::Crop) << "new";
    freshFixed.readConfig(empty);
    EXPECT_EQ(freshFixed.scaleMode, PrintCell::Reduce) << "only exactly \"crop\" is crop";
    EXPECT_FALSE(freshFixed.millimetres) << "only exactly \"mm\" is millimetres";
    // The fixed size is the exception: its missing width and height become 5 x 7, in inches, and
    // not 0.
    EXPECT_EQ(freshFixed.width, 5.0);
    EXPECT_EQ(freshFixed.height, 7.0);
}

// ---- custom layout files ----

TEST_F(PrintFormats, LayoutFilesAreOfferedByTheirNameInTheCurrentLanguage)
{
    // The files cover both ways a name is found, by the current language's key or by the plain
    // one, and the reasons to leave a file out: no name, another ending, or a leading dot.
    ASSERT_TRUE(write(layouts() + "/b.layout", "[layout]\nname=Both\nname-de=Beide\n"));
    ASSERT_TRUE(write(layouts() + "/A.layout", "[layout]\nname=First\n"));
    ASSERT_TRUE(write(layouts() + "/c.layout", "[layout]\nname-en=English only\n"));
    ASSERT_TRUE(write(layouts() + "/nameless.layout", "[cell1]\ntype=image\n"));
    ASSERT_TRUE(write(layouts() + "/x.txt", "[layout]\nname=Text\n"));
    ASSERT_TRUE(write(layouts() + "/q.queue", "[layout]\nname=Queue\n"));
    ASSERT_TRUE(write(layouts() + "/.hidden.layout", "[layout]\nname=Hidden\n"));
    CurrentLanguage::set(Language(0), true);
    {
        CustomPrintFormat custom;
        // The order is that of the file names without regard to case (A, b, c), not that of the
        // names shown. The two lists run in parallel: the index of a name picks its file.
        EXPECT_EQ(custom.displayNames, QStringList({"First", "Both", "English only"}));
        EXPECT_EQ(custom.fileNames, QStringList({"A.layout", "b.layout", "c.layout"}));
    }
    CurrentLanguage::set(Language(1), true);
    // The lists are filled when the format is constructed, so a new object is needed to see the
    // names in another language.
    CustomPrintFormat german;
    // "First" comes from the plain key, as there is no German one. "English only" has neither a
    // German nor a plain name and is left out; the English name doesn't stand in for it.
    EXPECT_EQ(german.displayNames, QStringList({"First", "Beide"}));
}

TEST_F(PrintFormats, LayoutCellsAreReadUpToTheFirstSectionWithoutAType)
{
    ASSERT_TRUE(write(layouts() + "/p.layout",
                      "[layout]\nname=P\n"
                      "[cell1]\ntype=Caption\nimage=2\nx=10\ny=20\nwidth=30\nheight=40\nscalemode=crop\nbestfit=true\n"
                      "[cell2]\ntype=caption\ncoordinates=percent\nx=500\ny=0\nwidth=500\nheight=1000\n"
                      "fontname=Serif\nfontsize=0\nrenamestring=[oname]\nrenamestring-ja=[name]\n"
                      "[cell4]\ntype=image\n"));
    CurrentLanguage::set(Language(0), true);
    CustomPrintFormat custom;
    custom.fileName = QStringLiteral("p.layout");
    // Setting fileName alone loads nothing; regenLayout reads the file. It accepts a null printer
    // because the cells come from the file and not from the size of a page.
    ASSERT_TRUE(custom.regenLayout(nullptr));
    PrintLayout* l = custom.layout();
    ASSERT_EQ(l->cells.size(), 2) << "cell3 is missing, so cell4 is never read";
    const PrintCell* a = l->cells.at(0);
    EXPECT_FALSE(a->caption) << "\"Caption\" is not \"caption\"";
    EXPECT_EQ(a->image, 2);
    EXPECT_TRUE(a->absolute);
    // The file stores a size and the cell inclusive corners: 10 + 30 - 1 = 39 and 20 + 40 - 1 =
    // 59.
    EXPECT_EQ(corners(a), (std::vector<int>{10, 20, 39, 59}));
    EXPECT_EQ(a->scaleMode, PrintCell::Crop);
    EXPECT_TRUE(a->bestFit);
    const PrintCell* b = l->cells.at(1);
    EXPECT_TRUE(b->caption);
    EXPECT_FALSE(b->absolute);
    // With coordinates=percent the numbers are thousandths of the page: 500 to 999 is the right
    // half and 0 to 999 the full height. Without that key, as in the first cell, they are
    // millimetres.
    EXPECT_EQ(corners(b), (std::vector<int>{500, 0, 999, 999}));
    EXPECT_EQ(b->scaleMode, PrintCell::Reduce);
    EXPECT_EQ(b->fontName, QStringLiteral("Serif"));
    // Contact sheets turn a size below 6 into -1; a layout file's 0 is kept, so code that reads
    // fontSize has to cope with both.
    EXPECT_EQ(b->fontSize, 0) << "not mapped to -1";
    EXPECT_EQ(b->renameString, QStringLiteral("[oname]"));
    CurrentLanguage::set(Language(2), true);
    custom.regenLayout(nullptr);
    // Regenerating reads the file again in the language now current, so the same object follows a
    // change of language. The first pass fell back to the plain key because the file has no
    // English one.
    EXPECT_EQ(custom.layout()->cells.at(1)->renameString, QStringLiteral("[name]"));

    // A file deleted after the list was built, or a name leaving the folder, gives an empty page.
    custom.fileName = QStringLiteral("gone.layout");
    // A missing file still gives true, so success doesn't mean that there are cells.
    EXPECT_TRUE(custom.regenLayout(nullptr));
    EXPECT_TRUE(custom.layout()->cells.isEmpty());
    ASSERT_TRUE(write(home.path() + "/outside.layout", "[cell1]\ntype=image\n"));
    // The file holds a usable cell, so a loader that followed the name out of the folder would
    // return one cell and not none.
    custom.loadLayout(QStringLiteral("../outside.layout"));
    EXPECT_TRUE(custom.layout()->cells.isEmpty());
}

// Extreme values of a hand-made file: an empty cell stays empty, no edge or count wraps round,
// and ordinary values stay exact.
TEST_F(PrintFormats, LayoutValuesAtTheEndsOfIntStayInRange)
{
    // Positions and sizes are limited to a million either way before the right and bottom edges
    // are worked out, so the sums fit an int: 1000000 + 1000000 - 1 = 1999999 and -1000000 -
    // 1000000 - 1 = -2000001. Image numbers stop at 100000 either way. A missing key, a word or
    // nan counts as 0, and a zero width puts the right edge one before the left: 5 + 0 - 1 = 4.
    // Infinity goes to the limit.
    const struct {
        const char* keys;
        std::vector<int> corners;
        int image;
    } cases[] = {
        {"x=-2147483648\ny=-2147483648\n", {-1000000, -1000000, -1000001, -1000001}, 0},
        {"x=2147483647\nwidth=2147483647\nheight=1\n", {1000000, 0, 1999999, 0}, 0},
        {"x=-2147483648\nwidth=-2147483648\nheight=-2147483648\n", {-1000000, 0, -2000001, -1000001}, 0},
        {"x=1000000\ny=-1000000\nwidth=1000000\nheight=1\n", {1000000, -1000000, 1999999, -1000000}, 0},
        {"x=5\ny=7\nwidth=0\nheight=0\nimage=2147483647\n", {5, 7, 4, 6}, 100000},
        {"image=-2147483648\n", {0, 0, -1, -1}, -100000},
        {"x=1e30\ny=nan\nwidth=-1e30\nheight=text\nimage=inf\n", {1000000, 0, -1, -1}, 100000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // A new file name for each case, counted on through the second loop, so no case can see
        // the content of an earlier one.
        const QString name = QStringLiteral("e%1.layout").arg(++n);
        ASSERT_TRUE(write(layouts() + "/" + name, QByteArray("[cell1]\ntype=image\n") + c.keys));
        CustomPrintFormat custom;
        custom.fileName = name;
        ASSERT_TRUE(custom.regenLayout(nullptr));
        ASSERT_EQ(custom.layout()->cells.size(), 1);
        const PrintCell* cell = custom.layout()->cells.at(0);
        EXPECT_EQ(corners(cell), c.corners);
        EXPECT_EQ(cell->image, c.image);
        // With a single cell the count follows even a negative number: -100000 gives -99999. The 0
        // of an empty layout is no lower bound once there is a cell.
        EXPECT_EQ(custom.layout()->numImages(), c.image + 1);
    }

    // A caption's font size: -1 (fitted) to 400 points, a word the fitted size 0.
    for (const auto& [stored, size] : {std::pair<const char*, int>{"2147483647", 400}, {"-5", -1}, {"nan", 0},
                                      {"72", 72}}) {
        SCOPED_TRACE(stored);
        const QString name = QStringLiteral("f%1.layout").arg(++n);
        ASSERT_TRUE(write(layouts() + "/" + name, QByteArray("[cell1]\ntype=caption\nfontsize=") + stored + "\n"));
        CustomPrintFormat custom;
        custom.fileName = name;
        ASSERT_TRUE(custom.regenLayout(nullptr));
        ASSERT_EQ(custom.layout()->cells.size(), 1);
        // Sizes within the range stay as stored, 72 here. Those outside go to the nearer end:
        // 2147483647 to 400 and -5 to -1.
        EXPECT_EQ(custom.layout()->cells.at(0)->fontSize, size);
    }

    // A layout made in code may hold the largest int as an image number.
    PrintLayout l;
    auto* last = new PrintCell;
    last->image = std::numeric_limits<int>::max();
    l.cells << last;
    // One more than the largest int would overflow, so the count stops at that value.
    EXPECT_EQ(l.numImages(), std::numeric_limits<int>::max());
}

TEST_F(PrintFormats, TheCustomFormatKeepsItsFileName)
{
    const QString path = home.path() + QStringLiteral("/c.queue");
    {
        CustomPrintFormat custom;
        custom.fileName = QStringLiteral("p.layout");
        BSettings s;
        s.setFilename(path);
        custom.writeConfig(s);
        s.sync();
    }
    BSettings s;
    s.setFilename(path);
    CustomPrintFormat custom;
    // Set beforehand so that the read has something to replace; an empty name could not tell a
    // read from no read.
    custom.fileName = QStringLiteral("old");
    EXPECT_TRUE(custom.readConfig(s));
    EXPECT_EQ(custom.fileName, QStringLiteral("p.layout"));
    BSettings none;
    none.setFilename(home.path() + QStringLiteral("/none.queue"));
    EXPECT_FALSE(custom.readConfig(none));
    // A failed read clears the name rather than keeping the earlier one, so the format doesn't go
    // on using a layout that the file didn't name.
    EXPECT_TRUE(custom.fileName.isEmpty());
}

// ---- layouts and cells ----

TEST_F(PrintFormats, ALayoutTakesItsLargestImageNumberPlusOne)
{
    PrintLayout l;
    EXPECT_EQ(l.numImages(), 0);
    // Two image cells, 0 and 1, and a caption for image 3. The caption counts too: the result is 3
    // + 1 = 4, though no cell shows image 3.
    for (auto spec : {std::make_pair(false, 0), std::make_pair(false, 1), std::make_pair(true, 3)}) {
        auto* c = new PrintCell;
        c->caption = spec.first;
        c->image = spec.second;
        l.cells << c;
    }
    EXPECT_EQ(l.numImages(), 4);
    PrintCell fresh;
    // QRect's corners are inclusive, so a right edge of -1 beside a left edge of 0 means a width
    // of zero.
    EXPECT_EQ(fresh.rect, QRect(QPoint(0, 0), QPoint(-1, -1)));
    PrintCell a, b;
    a.caption = true;
    a.image = 0;
    b.image = 5;
    // The caption flag outweighs the number: image 5 sorts before the caption of image 0. Once
    // both are image cells, the number decides.
    EXPECT_TRUE(b < a) << "image cells come first";
    a.caption = false;
    EXPECT_TRUE(a < b);
}

TEST_F(PrintFormats, CellOutlinesAreDrawnInDevicePixels)
{
    auto printer = pdfPrinter(QSizeF(210, 297), 5, 300);
    // The image has the printer's size in pixels, so a place on the page and a pixel of the image
    // have the same coordinates.
    QImage image(printer->width(), printer->height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PrintLayout l;
    PrintCell absolute;
    absolute.rect = QRect(10, 10, 100, 20); // 100 mm wide
    l.paintCell(&painter, printer.get(), &absolute);
    PrintCell relative;
    relative.absolute = false;
    relative.caption = true;
    // 0 to 499 is 500 thousandths, the left half of the page, at its full height.
    relative.rect.setCoords(0, 0, 499, 999);
    l.paintCell(&painter, printer.get(), &relative);
    painter.end();
    // 10 mm at 300 dpi is 118.11 pixels, rounded to 118. The cell is 20 mm, or 236 pixels, high,
    // so a row 50 pixels below its top crosses only the two upright sides.
    const int left = int(std::lround(10 * 300 / 25.4)), top = left;
    // 100 mm at 300 dpi is 1181 pixels: the outline spans that many plus the pen's pixel.
    EXPECT_EQ(image.pixel(left, top + 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(left + 1181, top + 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(left + 1182, top + 50), qRgb(255, 255, 255));
    const int half = int(500 / 1000.0 * printer->width());
    // Row 600 lies below the first cell, which ends near row 354, so only the outline of the
    // relative cell can colour it.
    EXPECT_EQ(image.pixel(half, 600), qRgb(160, 160, 164)) << "Qt::gray";
    EXPECT_EQ(image.pixel(half + 1, 600), qRgb(255, 255, 255));

    // Millimetres whose products end in more than a half: rounded, not truncated. At 300 dpi
    // 7 mm is 82.68 pixels and 50 mm 590.55.
    image.fill(Qt::white);
    painter.begin(&image);
    PrintCell rounded;
    // 3 mm is 35.43 pixels, so the left side falls on 35. Column 135 is well inside the width and
    // meets the top side; row 200 lies between top and bottom and meets the right one.
    rounded.rect = QRect(3, 7, 50, 30);
    l.paintCell(&painter, printer.get(), &rounded);
    painter.end();
    EXPECT_EQ(image.pixel(135, 83), qRgb(0, 0, 255)) << "the top at 83";
    EXPECT_EQ(image.pixel(135, 82), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(35 + 591, 200), qRgb(0, 0, 255)) << "591 pixels wide";
    // Cutting 590.55 to 590 would draw the side here. The blank pixel shows that the width was
    // rounded.
    EXPECT_EQ(image.pixel(35 + 590, 200), qRgb(255, 255, 255));
}

// ---- fixed print sizes ----

TEST_F(PrintFormats, FixedSizeLinesAndTheirUnits)
{
    struct Case {
        const char* line;
        bool parses;
        QString name;
        FixedSizeData::sizeUnits unit;
        double w, h;
    };
    // A line needs at least four parts and further ones are ignored. The unit is compared without
    // spaces or case, and an unknown one such as cm counts as inches. The name keeps its spaces.
    // Sides are limited to 0 to 999.99, and text that is no number gives 0. The last case has
    // three parts: it is refused and the object keeps the values it was made with, an empty name
    // and 2 x 3 in.
    const Case cases[] = {
        {"10x15 cm|mm|100|150", true, "10x15 cm", FixedSizeData::Millimetres, 100, 150},
        {"4x6| in |4|6", true, "4x6", FixedSizeData::Inches, 4, 6},
        {" B |MM|1|2|extra", true, " B ", FixedSizeData::Millimetres, 1, 2},
        {"m| mm |1|2", true, "m", FixedSizeData::Millimetres, 1, 2},
        {"M|Mm| 3.5 |x", true, "M", FixedSizeData::Millimetres, 3.5, 0},
        // A sizes file edited by hand: every side one the panel offers, or 0.
        {"H|mm|1e30|-5", true, "H", FixedSizeData::Millimetres, 999.99, 0},
        {"N|in|nan|inf", true, "N", FixedSizeData::Inches, 0, 999.99},
        {"C|cm|1|2", true, "C", FixedSizeData::Inches, 1, 2},
        {"|in|1|2", true, "", FixedSizeData::Inches, 1, 2},
        {"A4|mm|210", false, "", FixedSizeData::Inches, 2, 3},
    };
    for (const Case& c : cases) {
        FixedSizeData d;
        QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(d.fromString(line), c.parses) << c.line;
        EXPECT_EQ(d.name(), c.name) << c.line;
        EXPECT_EQ(d.sizeUnit(), c.unit) << c.line;
        EXPECT_EQ(d.size(), QSizeF(c.w, c.h)) << c.line;
    }
    FixedSizeData postcard(QStringLiteral("Postcard"), FixedSizeData::Inches, 3.5, 5.0);
    EXPECT_EQ(postcard.toString(), QStringLiteral("Postcard|in|3.5|5"));
    // 3.5 * 25.4 = 88.9 and 5 * 25.4 = 127. Sizes already in millimetres pass through unchanged.
    EXPECT_EQ(postcard.sizeMM(), QSizeF(88.9, 127.0));
    FixedSizeData mm(QStringLiteral("A"), FixedSizeData::Millimetres, 210, 297);
    EXPECT_EQ(mm.toString(), QStringLiteral("A|mm|210|297"));
    EXPECT_EQ(mm.sizeMM(), QSizeF(210, 297));
}

// A "%1" in a size's name is text: the line keeps it and reads back as the same size.
TEST_F(PrintFormats, FixedSizeNamesHoldingPlaceholderLikeTextRoundTrip)
{
    struct Case {
        const char* name;
        FixedSizeData::sizeUnits unit;
        double w, h;
        const char* line;
    };
    // Chained QString::arg calls would spoil such names: once "A%1B" is in the text, the next call
    // puts its value at that %1, giving "AmmB" and leaving a later placeholder unfilled.
    const Case cases[] = {
        {"A%1B", FixedSizeData::Millimetres, 100, 150, "A%1B|mm|100|150"},
        {"%2 wide", FixedSizeData::Inches, 4, 6, "%2 wide|in|4|6"},
        {"%3%4", FixedSizeData::Millimetres, 89.5, 127, "%3%4|mm|89.5|127"},
        {"%1%2%3%4", FixedSizeData::Inches, 3.5, 5, "%1%2%3%4|in|3.5|5"},
    };
    FixedSizeDataController c;
    CurrentLanguage::set(Language(0), true);
    QByteArray file;
    for (const Case& k : cases) {
        const FixedSizeData d(QString::fromUtf8(k.name), k.unit, k.w, k.h);
        QString line = d.toString();
        EXPECT_EQ(line, QString::fromUtf8(k.line));
        FixedSizeData back;
        ASSERT_TRUE(back.fromString(line)) << k.line;
        EXPECT_EQ(back.name(), d.name());
        EXPECT_EQ(back.sizeUnit(), k.unit) << k.line;
        EXPECT_EQ(back.size(), QSizeF(k.w, k.h)) << k.line;
        c.fixedSizeDataList().append(new FixedSizeData(d));
        file += QByteArray(k.line) + '\n';
    }
    ASSERT_TRUE(c.saveData());
    EXPECT_EQ(bytes(home.path() + "/locale/en/printFixedSizes.txt"), file);
    ASSERT_TRUE(c.loadData());
    // Loading replaces the list: four sizes and not eight, although the same four were still in
    // memory.
    ASSERT_EQ(c.fixedSizeDataList().size(), 4);
    ASSERT_NE(c.findByName(QStringLiteral("A%1B")), nullptr);
    EXPECT_EQ(c.findByName(QStringLiteral("A%1B"))->size(), QSizeF(100, 150));
}

TEST_F(PrintFormats, TheSizesListOfTheCurrentLanguageLoadsAndSaves)
{
    FixedSizeDataController c;
    CurrentLanguage::set(Language(0), true);
    EXPECT_FALSE(c.loadData()) << "no file";
    EXPECT_TRUE(c.fixedSizeDataList().isEmpty());
    // The two blank lines and the A4 line with too few parts are skipped without making the load
    // fail; the two sizes named B remain.
    ASSERT_TRUE(write(home.path() + "/locale/en/printFixedSizes.txt", "\n   \nA4|mm|210\nB|MM|1|2|extra\nB|in|3|4\n"));
    ASSERT_TRUE(write(home.path() + "/locale/de/printFixedSizes.txt", "D|mm|90|130\n"));
    ASSERT_TRUE(c.loadData());
    ASSERT_EQ(c.fixedSizeDataList().size(), 2);
    EXPECT_EQ(c.findByName("B"), c.fixedSizeDataList().at(0)) << "the first of equal names";
    // Names are matched with their case.
    EXPECT_EQ(c.findByName("b"), nullptr);
    CurrentLanguage::set(Language(1), true);
    // The path follows the language current at the time of the call, so the German file is read
    // and the English sizes are gone from the list.
    ASSERT_TRUE(c.loadData());
    ASSERT_EQ(c.fixedSizeDataList().size(), 1);
    EXPECT_EQ(c.fixedSizeDataList().at(0)->name(), QStringLiteral("D"));

    c.fixedSizeDataList().append(new FixedSizeData(QStringLiteral("Postcard"), FixedSizeData::Inches, 3.5, 5));
    ASSERT_TRUE(c.saveData());
    EXPECT_EQ(bytes(home.path() + "/locale/de/printFixedSizes.txt"), QByteArray("D|mm|90|130\nPostcard|in|3.5|5\n"));
}

TEST_F(PrintFormats, AFailedSizesSaveKeepsTheOldList)
{
    const QString path = home.path() + "/locale/en/printFixedSizes.txt";
    QByteArray old;
    for (int i = 0; i < 40; ++i)
        old += "Size " + QByteArray::number(i) + "|mm|100|150\n";
    // The old list is about 750 bytes, already more than the limit set below, so it has to be
    // written before the limit applies.
    ASSERT_TRUE(write(path, old));
    CurrentLanguage::set(Language(0), true);
    FixedSizeDataController c;
    ASSERT_TRUE(c.loadData());
    for (int i = 0; i < 200; ++i)
        c.fixedSizeDataList().append(new FixedSizeData(QStringLiteral("More %1").arg(i), FixedSizeData::Inches, 4, 6));
    // 240 sizes need far more than 512 bytes, so the save runs out of room part of the way
    // through.
    const auto result = testsupport::saveUnderFileSizeLimit(512, [&] { return c.saveData(); });
    EXPECT_EQ(result, testsupport::LimitedSave::Failed);
    EXPECT_EQ(bytes(path), old);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    EXPECT_EQ(QDir(home.path() + "/locale/en").entryList(QDir::Files | QDir::Hidden), QStringList{"printFixedSizes.txt"});
}

// The lists the library ships: every line parses, sizes are real prints, names are unique.
TEST_F(PrintFormats, TheShippedSizesListsParse)
{
    const QString defaults = QStringLiteral(LMV_TESTDATA_DIR "/../rawlib/resources/defaults/locale/");
    for (int i = 0; i < Language::count; ++i) {
        const QString code = Language(i).name();
        const QString source = defaults + code + QStringLiteral("/printFixedSizes.txt");
        ASSERT_TRUE(QFileInfo::exists(source)) << code.toStdString();
        const QByteArray text = bytes(source);
        // The controller works on a copy in the temporary home, so the save at the end of the loop
        // can't change the list in the source tree.
        ASSERT_TRUE(write(home.path() + "/locale/" + code + "/printFixedSizes.txt", text));
        CurrentLanguage::set(Language(i), true);
        FixedSizeDataController c;
        ASSERT_TRUE(c.loadData());
        // Counts line ends, so each shipped list has to finish with one and hold no blank lines;
        // otherwise the comparison below fails even if the sizes themselves parse.
        const int lines = text.count('\n');
        EXPECT_GE(lines, 6) << code.toStdString();
        EXPECT_EQ(c.fixedSizeDataList().size(), lines) << code.toStdString() << ": a line did not parse";
        QStringList names;
        for (const FixedSizeData* d : c.fixedSizeDataList()) {
            EXPECT_FALSE(d->name().trimmed().isEmpty());
            EXPECT_FALSE(names.contains(d->name())) << d->name().toStdString();
            names << d->name();
            // 13 mm is the smallest side the fixed format lays out; a smaller size would be
            // printed larger than its name says.
            EXPECT_GE(d->sizeMM().width(), 13) << d->name().toStdString();
            // Sizes are listed upright; the layout itself decides whether prints lie on their
            // side.
            EXPECT_LE(d->sizeMM().width(), d->sizeMM().height()) << d->name().toStdString();
            EXPECT_LE(d->sizeMM().height(), 420) << d->name().toStdString();
            // What the panel's spin boxes (two decimals, 0.5 to 999.99) can show exactly.
            EXPECT_EQ(std::round(d->size().width() * 100) / 100, d->size().width());
        }
        if (code == QLatin1String("ja")) {
            // The name is matched as UTF-8, so a list read or stored in another encoding fails
            // here.
            EXPECT_TRUE(names.contains(QString::fromUtf8("L判 89 x 127 mm")));
        }
        // A round trip writes the same text.
        ASSERT_TRUE(c.saveData());
        // The shipped text must have the form that toString gives: units in small letters, no
        // spaces round them, and 5 rather than 5.0.
        EXPECT_EQ(bytes(home.path() + "/locale/" + code + "/printFixedSizes.txt"), text) << code.toStdString();
    }
}

LMV_XDG_SANDBOX_MAIN
