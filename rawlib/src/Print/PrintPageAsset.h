#pragma once
// The task that renders one page of a print queue: cell by cell, each image through the post
// pipe at exactly the size its cell takes on the target, tile by tile, then the captions. It
// paints with a painter its creator has begun on the printer (printing) or on an image (the
// preview), and runs on the GUI resource, one step per turn; the tiles are computed on the CPU
// workers. It renders a copy of each version, so presets never touch the catalogue.

#include "Asset/Asset.h"
#include "Print/PrintLayout.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <vector>

class BImage;
class PrintQueue;
class ProcessingSettings;
class ProxyVersionAsset;
class QPainter;
class StackTile;
class TileStack;

class PrintPageAsset : public Asset
{
public:
    PrintPageAsset(PrintQueue* queue, QPainter* painter, QImage* image);
    ~PrintPageAsset() override;

    TMResource* resource() const override;
    TMReturnStatus run() override;
    bool valid() override { return false; }

    // Merges the queue's presets, in order, into the settings; a preset without data ends the list.
    void addPresets(ProcessingSettings* settings);
    // Fits the source rectangle (image pixels) into the current cell: turns it for best fit,
    // chooses the scale, and crops (crop mode) or centres (reduce mode).
    void calculateFitment(const PrintCell& cell, QRect& rect, double& scale);
    // A tile image, border included, as opaque 8-bit RGB from the samples' high bytes.
    static QImage convertBImage(BImage* image);
    // The reduced level k (0 to 4) for a fitted scale, and the scale left for the pipe at that level.
    static int levelFor(double& scale);
    // The output profile of a printed page: the queue's file when it exists, else "srgb.icm".
    static QString printProfile(const QString& queueProfile);

    // State readable by tests.
    int stage = 0;
    int rotation = 0;
    QPoint fitOffset;
    QRect cellRect;
    double dpi = 100;
    QRectF pageRect;
    QList<DbID> versions;
    std::vector<PrintCell> cells;

private:
    TMReturnStatus step();
    // Finishes the current cell and moves on to the next.
    TMReturnStatus nextCell();
    TMReturnStatus yield();

    PrintQueue* m_queue;
    QPainter* m_painter;
    QImage* m_image;
    size_t m_current = 0;
    AssetPtr<ProxyVersionAsset> m_copy;
    AssetPtr<TileStack> m_stack;
    QList<AssetPtr<StackTile>> m_tiles;
    QRect m_imageRect;
    QTransform m_pageTransform;
    bool m_resumed = false; // the run before this one ended blocked
    int m_retries = 0;      // failed waits of the current cell
    static const int kRetries = 20;
};
