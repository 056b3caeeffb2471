// The generated formats: fixed print size, N by M grid and contact sheet. All lengths are whole
// millimetres of the printable page as the printer reports it; every division truncates.
#include "Print/PrintFormat.h"

#include "Utilities/BSettings.h"

#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Shorter sides are raised to this, which also keeps the divisors in the first count of
// FixedSizePrintFormat::layOut above zero.
const int kSmallestPrint = 13; // mm
// What the panel offers: a grid of 1 to 16 rows and columns with a gap of 0 to 99 mm, prints of
// 0.5 to 999.99 of their unit. A count missing from the file stays 0 (no grid).
const int kMostCells = 16;
const int kMostGap = 99;
const double kLeastSize = 0.5;
const double kMostSize = 999.99;

// The format's layout, created on first use and emptied on every later one.
PrintLayout* freshLayout(std::unique_ptr<PrintLayout>& layout)
{
    if (!layout)
        layout.reset(new PrintLayout);
    else
        layout->clear();
    return layout.get();
}

// A printer whose page has no pixels lays out nothing.
bool pageOf(QPrinter* printer, int& w, int& h)
{
    // The check is in pixels but the results are in millimetres; on failure w and h are left
    // untouched.
    if (!printer || printer->width() == 0 || printer->height() == 0)
        return false;
    w = printer->widthMM();
    h = printer->heightMM();
    return true;
}

// Makes a new cell measured in millimetres for the caller to append to its layout. Font size -1 is
// the value the contact sheet uses for a caption without a set size.
PrintCell* imageCell(int image, int left, int top, int width, int height, bool bestFit, int scaleMode)
{
    auto* cell = new PrintCell;
    cell->absolute = true;
    cell->image = image;
    cell->rect = QRect(left, top, width, height);
    cell->bestFit = bestFit;
    cell->scaleMode = scaleMode;
    cell->fontSize = -1;
    return cell;
}

int readScaleMode(BSettings& s)
{
    // A missing or unknown word reads as Reduce.
    return s.readEntry(QStringLiteral("scalemode")) == QLatin1String("crop") ? PrintCell::Crop : PrintCell::Reduce;
}

// Must produce the word readScaleMode compares with, or a saved Crop would come back as Reduce.
QString scaleModeText(int mode) { return mode == PrintCell::Crop ? QStringLiteral("crop") : QStringLiteral("reduce"); }

QString unitsText(bool mm) { return mm ? QStringLiteral("mm") : QStringLiteral("in"); }

} // namespace

// ---- fixed size ----

bool FixedSizePrintFormat::regenLayout(QPrinter* printer)
{
    // Emptied before the printer is checked, so a failure leaves no cells of the previous page
    // behind.
    freshLayout(m_layout);
    int w = 0, h = 0;
    if (!pageOf(printer, w, h))
        return false;
    return layOut(w, h);
}

// Fills the page with prints of one size, either upright (S wide, L high) or lying (L wide, S
// high), and uses the strip left over for prints turned the other way. Example: 4 by 6 inches on a
// 200 by 280 mm page gives S = 101 and L = 152. Upright holds 1 print plus 1 lying below it, lying
// holds 2 in one column; the tie goes to lying.
bool FixedSizePrintFormat::layOut(int W, int H)
{
    PrintLayout* layout = freshLayout(m_layout);
    const double factor = millimetres ? 1.0 : 25.4;
    const int a = std::max(kSmallestPrint, int(width * factor));
    const int b = std::max(kSmallestPrint, int(height * factor));
    int L = std::max(a, b);
    int S = std::min(a, b);

    // ur and uc are the rows and columns of upright prints, br the lying rows that fit below them;
    // lc and lr are the columns and rows of lying prints, bc the upright columns that fit to their
    // right.
    int ur, uc, br, lc, lr, bc;
    auto count = [&] {
        ur = H / L;
        uc = W / S;
        br = (H % L) / S;
        lc = W / L;
        lr = H / S;
        bc = (W % L) / S;
    };
    count();
    // Shrinks only when not one whole print fits in either direction; Crop keeps the requested
    // size.
    if (scaleMode == PrintCell::Reduce && (ur == 0 || uc == 0) && (lr == 0 || lc == 0)) {
        const double ratio = double(L) / double(S);
        const int PL = std::max(W, H), PS = std::min(W, H);
        // PS is a divisor just below.
        if (PS <= 0)
            return false;
        // The page is longer in proportion than the print, so the short side sets the limit;
        // otherwise the long side does. A 300 by 400 mm print on a 200 by 280 mm page: 1.4 is
        // above 1.33, so S = 200 and L = 266.
        if (double(PL) / double(PS) > ratio) {
            S = PS;
            L = int(ratio * PS);
        } else {
            L = PL;
            S = int(PL / ratio);
        }
        // Shrinking may truncate a side to nothing: then nothing fits.
        if (L <= 0 || S <= 0)
            return false;
        count();
    }

    // Totals for each arrangement, its leftover strip included.
    const int P = uc * ur + lc * br;
    const int Q = lr * lc + bc * ur;
    bool upright = P > Q;
    // A total may come from the strip alone, so an arrangement whose main grid is empty gives way
    // to the other. In the 200 by 266 example both totals are 1 and the tie picks lying, but lc is
    // 0, so the print is placed upright.
    if (upright ? (ur == 0 || uc == 0) : (lr == 0 || lc == 0))
        upright = !upright;

    auto add = [&](int image, int x, int y, int cw, int ch) {
        // A picsPerPage of 0 sets no limit; otherwise further cells are dropped once the limit is
        // reached.
        if (picsPerPage > 0 && layout->cells.size() >= picsPerPage)
            return;
        // With singleImage, each cell shows image 0, so the page repeats one picture.
        layout->cells.append(imageCell(singleImage ? 0 : image, x, y, cw, ch, true, scaleMode));
    };
    if (upright) {
        const int cols = uc, rows = ur;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                add(c + r * cols, c * S, r * L, S, L);
        // The lying strip starts below the last upright row, and its image numbers continue after
        // the rows * cols of the main grid.
        const int cols2 = lc, rows2 = br;
        for (int i = 0; i < cols2; ++i)
            for (int j = 0; j < rows2; ++j)
                add(rows * cols + i + j * cols2, i * L, ur * L + j * S, L, S);
    } else {
        const int cols = lc, rows = lr;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                add(c + r * cols, c * L, r * S, L, S);
        // Here the strip is to the right of the lying columns and holds upright prints, numbered
        // on from the main grid in the same way.
        const int cols2 = bc, rows2 = ur;
        for (int i = 0; i < cols2; ++i)
            for (int j = 0; j < rows2; ++j)
                add(rows * cols + i + j * cols2, lc * L + i * S, j * L, S, L);
    }
    return true;
}

bool FixedSizePrintFormat::readConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("fixed"));
    width = s.readDoubleEntry(QStringLiteral("width"), 5.0, kLeastSize, kMostSize);
    height = s.readDoubleEntry(QStringLiteral("height"), 7.0, kLeastSize, kMostSize);
    customWidth = s.readDoubleEntry(QStringLiteral("customwidth"), 5.0, kLeastSize, kMostSize);
    customHeight = s.readDoubleEntry(QStringLiteral("customheight"), 7.0, kLeastSize, kMostSize);
    picsPerPage = s.readNumEntry(QStringLiteral("picsperpage"), 0, 0, 100);
    singleImage = s.readBoolEntry(QStringLiteral("singleimage"), false);
    scaleMode = readScaleMode(s);
    // A missing unit reads as inches, so the default size is 5 by 7 inches. The custom size has
    // its own unit and plays no part in layOut.
    millimetres = s.readEntry(QStringLiteral("units")) == QLatin1String("mm");
    customMillimetres = s.readEntry(QStringLiteral("customunits")) == QLatin1String("mm");
    s.endGroup();
    return true;
}

bool FixedSizePrintFormat::writeConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("fixed"));
    s.writeEntry(QStringLiteral("width"), width);
    s.writeEntry(QStringLiteral("height"), height);
    s.writeEntry(QStringLiteral("customwidth"), customWidth);
    s.writeEntry(QStringLiteral("customheight"), customHeight);
    s.writeEntry(QStringLiteral("picsperpage"), picsPerPage);
    s.writeEntry(QStringLiteral("singleimage"), singleImage);
    s.writeEntry(QStringLiteral("scalemode"), scaleModeText(scaleMode));
    s.writeEntry(QStringLiteral("units"), unitsText(millimetres));
    s.writeEntry(QStringLiteral("customunits"), unitsText(customMillimetres));
    s.endGroup();
    return true;
}

// ---- N by M ----

bool NxMPrintFormat::regenLayout(QPrinter* printer)
{
    freshLayout(m_layout);
    int w = 0, h = 0;
    if (!pageOf(printer, w, h))
        return false;
    return layOut(w, h);
}

bool NxMPrintFormat::layOut(int W, int H)
{
    PrintLayout* layout = freshLayout(m_layout);
    // Counts read from a file without the group are 0: no grid, and no division by them.
    if (rows <= 0 || cols <= 0)
        return false;
    // Gaps lie only between cells, not at the page edges. With W = 200, 3 columns and a gap of 5,
    // a cell is (200 - 10) / 3 = 63 wide and the odd millimetre stays free at the right.
    const int cw = (W - (cols - 1) * insets) / cols;
    const int ch = (H - (rows - 1) * insets) / rows;
    // Wide gaps can use up the page: 16 columns with 99 mm gaps need 1485 mm for the gaps alone.
    if (cw <= 0 || ch <= 0)
        return false;
    // Cells are appended column by column, but images are numbered along the rows: with 3 columns,
    // column 1 of row 2 gets image 7.
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            layout->cells.append(
                imageCell(r * cols + c, c * (cw + insets), r * (ch + insets), cw, ch, bestFit, scaleMode));
    return true;
}

bool NxMPrintFormat::readConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("nxm"));
    rows = s.readNumEntry(QStringLiteral("rows"), 0, 1, kMostCells);
    cols = s.readNumEntry(QStringLiteral("cols"), 0, 1, kMostCells);
    insets = s.readNumEntry(QStringLiteral("insets"), 0, 0, kMostGap);
    bestFit = s.readBoolEntry(QStringLiteral("bestfit"), false);
    scaleMode = readScaleMode(s);
    s.endGroup();
    return true;
}

bool NxMPrintFormat::writeConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("nxm"));
    s.writeEntry(QStringLiteral("rows"), rows);
    s.writeEntry(QStringLiteral("cols"), cols);
    s.writeEntry(QStringLiteral("insets"), insets);
    s.writeEntry(QStringLiteral("bestfit"), bestFit);
    s.writeEntry(QStringLiteral("scalemode"), scaleModeText(scaleMode));
    s.endGroup();
    return true;
}

// ---- contact sheet ----

bool ContactPrintFormat::regenLayout(QPrinter* printer)
{
    freshLayout(m_layout);
    int w = 0, h = 0;
    if (!pageOf(printer, w, h))
        return false;
    return layOut(w, h);
}

// Uses the same grid as the N by M format, but splits each cell into an image part and a caption
// part. The split is worked out once at the origin and then moved to each cell's corner.
bool ContactPrintFormat::layOut(int W, int H)
{
    PrintLayout* layout = freshLayout(m_layout);
    if (rows <= 0 || cols <= 0)
        return false;
    const int cw = (W - (cols - 1) * insets) / cols;
    const int ch = (H - (rows - 1) * insets) / rows;
    if (cw <= 0 || ch <= 0)
        return false;
    const double p = percentCaption / 100.0;
    QRect imagePart, captionPart; // relative to the cell's corner
    if (position == Top || position == Bottom) {
        // The caption's share is truncated and the image takes the rest, so the two always fill
        // the cell: 15 percent of 50 mm gives 7 for the caption and 43 for the image.
        const int captionHeight = int(ch * p);
        const int imageHeight = ch - captionHeight;
        if (position == Top) {
            captionPart = QRect(0, 0, cw, captionHeight);
            imagePart = QRect(0, captionHeight, cw, imageHeight);
        } else {
            imagePart = QRect(0, 0, cw, imageHeight);
            captionPart = QRect(0, imageHeight, cw, captionHeight);
        }
    } else {
        const int captionWidth = int(cw * p);
        const int imageWidth = cw - captionWidth;
        if (position == Left) {
            captionPart = QRect(0, 0, captionWidth, ch);
            imagePart = QRect(captionWidth, 0, imageWidth, ch);
        } else {
            // Every position other than Top, Bottom and Left puts the caption on the right.
            imagePart = QRect(0, 0, imageWidth, ch);
            captionPart = QRect(imageWidth, 0, captionWidth, ch);
        }
    }
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const QPoint corner(c * (cw + insets), r * (ch + insets));
            const int image = r * cols + c;
            const QRect i = imagePart.translated(corner);
            // Each grid place yields two cells with the same image number, the picture first and
            // its caption directly after it.
            layout->cells.append(imageCell(image, i.x(), i.y(), i.width(), i.height(), bestFit, scaleMode));
            const QRect t = captionPart.translated(corner);
            PrintCell* text = imageCell(image, t.x(), t.y(), t.width(), t.height(), false, scaleMode);
            text->caption = true;
            text->renameString = caption;
            // Sizes below 6, including the 0 read when the entry is missing, become -1.
            text->fontSize = fontSize >= 6 ? fontSize : -1;
            layout->cells.append(text);
        }
    return true;
}

bool ContactPrintFormat::readConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("contact"));
    rows = s.readNumEntry(QStringLiteral("rows"), 0, 1, kMostCells);
    cols = s.readNumEntry(QStringLiteral("cols"), 0, 1, kMostCells);
    insets = s.readNumEntry(QStringLiteral("insets"), 0, 0, kMostGap);
    position = s.readNumEntry(QStringLiteral("position"), Top, Top, Right);
    percentCaption = s.readNumEntry(QStringLiteral("percentcaption"), 0, 0, 100);
    caption = s.readEntry(QStringLiteral("caption"), QString());
    bestFit = s.readBoolEntry(QStringLiteral("bestfit"), false);
    fontSize = s.readNumEntry(QStringLiteral("fontsize"), 0, 0, 48);
    scaleMode = readScaleMode(s);
    s.endGroup();
    return true;
}

bool ContactPrintFormat::writeConfig(BSettings& s)
{
    s.beginGroup(QStringLiteral("contact"));
    s.writeEntry(QStringLiteral("rows"), rows);
    s.writeEntry(QStringLiteral("cols"), cols);
    s.writeEntry(QStringLiteral("insets"), insets);
    // Stored as a number, so the values of the position constants are part of the file format;
    // renumbering them would move the captions of saved queues.
    s.writeEntry(QStringLiteral("position"), position);
    s.writeEntry(QStringLiteral("percentcaption"), percentCaption);
    s.writeEntry(QStringLiteral("caption"), caption);
    s.writeEntry(QStringLiteral("bestfit"), bestFit);
    s.writeEntry(QStringLiteral("fontsize"), fontSize);
    s.writeEntry(QStringLiteral("scalemode"), scaleModeText(scaleMode));
    s.endGroup();
    return true;
}
