#pragma once
// The small values that printing shares: a page's cells, the page layout that a print format
// makes of them, an image queued on a print queue and that image's row in the queue's dialog.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QTableWidgetItem>

class PrintQueue;
class QPainter;
class QPrinter;
class QTableWidget;

// One rectangle of a page: an image, or the caption of an image. `rect` is inclusive; in whole
// millimetres from the printable area's top left when `absolute`, else in thousandths of the
// printable area's width and height.
struct PrintCell
{
    enum ScaleMode { Crop = 0, Reduce = 1 };

    bool caption = false;
    bool absolute = true;
    int image = 0;
    QRect rect; // (0, 0, -1, -1) until set
    bool bestFit = false;
    int scaleMode = Crop;
    QString renameString;
    QString fontName;
    int fontSize = 0; // 0 or less: fitted

    // Image cells first, then by image number; nothing else takes part.
    bool operator<(const PrintCell& other) const
    {
        if (caption != other.caption)
            return !caption;
        return image < other.image;
    }
};

// The cells of one page, owned.
class PrintLayout
{
public:
    PrintLayout() = default;
    ~PrintLayout();
    PrintLayout(const PrintLayout&) = delete;
    PrintLayout& operator=(const PrintLayout&) = delete;

    // Images one page takes: the largest image number of all cells plus one; 0 without cells.
    int numImages() const;
    // Outlines the cell in the printer's device pixels: grey for a caption, blue for an image.
    void paintCell(QPainter* painter, QPrinter* printer, PrintCell* cell);
    // Deletes every cell.
    void clear();

    QList<PrintCell*> cells;
};

class PrintListViewItem;

// An image waiting on a print queue or being printed from it.
class PrintItem
{
public:
    PrintItem() = default;

    BString name;
    DbID versionId;
    HID hid;
    PrintListViewItem* row = nullptr;
    bool clearedToPrint = false;
    int batchNumber = 0;
};

// An item's row in the dialog's image table: this is the name cell, `statusCell` the second.
class PrintListViewItem : public QTableWidgetItem
{
public:
    PrintListViewItem(QTableWidget* table, PrintQueue* queue, PrintItem* item);
    ~PrintListViewItem() override;

    QTableWidgetItem* statusCell = nullptr;
    PrintQueue* queue = nullptr;
    PrintItem* item = nullptr;
};
