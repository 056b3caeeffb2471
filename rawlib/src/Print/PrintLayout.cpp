/*
 * Frees, counts and outlines the cells of a page and puts queued images into a dialog's table. A
 * layout owns the cells in its list, so pointers to them die when it is emptied or destroyed.
 * Outlining converts a cell's units to device pixels, while a list item appends itself and its
 * status cell as a new last row and takes that cell along when it is deleted.
 */
#include "Print/PrintLayout.h"

#include <QPainter>
#include <QTableWidget>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>

PrintLayout::~PrintLayout() { clear(); }

void PrintLayout::clear()
{
    qDeleteAll(cells);
    cells.clear();
}

int PrintLayout::numImages() const
{
    if (cells.isEmpty())
        return 0;
    // Unused numbers count too: cells for images 0 and 3 alone give 4.
    int largest = cells.first()->image;
    for (const PrintCell* cell : cells)
        largest = std::max(largest, cell->image);
    // The largest int has no successor.
    return int(std::min<qint64>(qint64(largest) + 1, std::numeric_limits<int>::max()));
}

void PrintLayout::paintCell(QPainter* painter, QPrinter* printer, PrintCell* cell)
{
    if (!printer || !painter || !cell)
        return;
    const int pageWidth = printer->width();
    const int pageHeight = printer->height();
    if (pageWidth == 0 || pageHeight == 0)
        return;
    const QRect& r = cell->rect;
    QRect outline;
    // The rectangle is inclusive, hence the + 1 in both sizes. At 254 dpi a millimetre is 10
    // pixels, so left 10 and right 59 give x 100 and width 500.
    if (cell->absolute) {
        const double f = printer->resolution() / 25.4;
        // std::lround rounds halves away from zero.
        outline = QRect(int(std::lround(r.left() * f)), int(std::lround(r.top() * f)),
                        int(std::lround((r.right() - r.left() + 1) * f)),
                        int(std::lround((r.bottom() - r.top() + 1) * f)));
    } else {
        outline = QRect(int(r.left() / 1000.0 * pageWidth), int(r.top() / 1000.0 * pageHeight),
                        int((r.right() - r.left() + 1) / 1000.0 * pageWidth),
                        int((r.bottom() - r.top() + 1) / 1000.0 * pageHeight));
    }
    const QPen saved = painter->pen();
    painter->setPen(QPen(cell->caption ? Qt::gray : Qt::blue));
    painter->drawRect(outline);
    painter->setPen(saved);
}

PrintListViewItem::PrintListViewItem(QTableWidget* table, PrintQueue* queue, PrintItem* item)
    : QTableWidgetItem(QString()), statusCell(new QTableWidgetItem), queue(queue), item(item)
{
    if (!table)
        return;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    table->setItem(row, 0, this);
    table->setItem(row, 1, statusCell);
}

// Deleting the status cell takes it out of its table too.
PrintListViewItem::~PrintListViewItem() { delete statusCell; }
