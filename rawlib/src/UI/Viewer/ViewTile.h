#pragma once
// One 256 x 256 square of a tile list, rendered as a scheduler task from the pipeline's stack
// tiles: it waits for the stack tiles under it, resamples and turns them with the scaler into a
// 16-bit planar buffer and converts that to the 32-bit image that is painted.

#include "Asset/Asset.h"
#include "Utilities/BString.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSemaphore>

#include <memory>

class BImage;
class StackTile;
class TileStack;
class ViewTileList;

class ViewTile : public TmTask
{
public:
    enum State { Idle = 0, Queued = 1, Running = 2, Done = 3, Failed = 4 };

    ViewTile();
    ~ViewTile() override;

    void initialize(const ViewTileList& list, int index);
    void setDeadWalking();
    QPoint position() const;
    const QImage& image() const { return m_image; }
    const QPixmap& pixmap();

    TMResource* resource() const override;
    int waitListPriority() override;
    TMReturnStatus run() override;
    void queued() override;
    void dequeued() override;
    QList<TMWaitList*> waitLists() override;

    // Read under the wait list's lock.
    int state() const { return m_state; }
    int index() const { return m_index; }
    int useCount = 0;
    TMWaitList* waitList() { return &m_waitList; }

    // Resamples stack tiles into one destination buffer along source scanlines.
    class Scaler
    {
    public:
        Scaler(int destinationPlaneStride, std::unique_ptr<BImage>& destination, int sourceWidth, int sourceHeight,
               int width, int height, float x, float y, const ViewTileList* list, const AssetPtr<TileStack>& stack,
               int stackTileSize, int apron);
        // False when a covering stack tile has no pixels.
        bool runsOverScanline(int lines, int samples, float stepAlong, float stepAcross, int destinationStep,
                              unsigned lineRowFactor, unsigned lineColumnFactor);
        static void writeScanlineToDestination(unsigned short* destination, const unsigned short* source,
                                               int weightTop, int weightBottom, int weightLeft, int weightRight,
                                               int sourcePlaneStride, int sourceRowStride,
                                               int destinationPlaneStride);
        // Fills the 2-sample apron right of and below a stack tile (and the corner) from its
        // neighbours, each part once per render of the tile and only once its neighbour is
        // valid; at the image's right and bottom edges the last column and row are repeated.
        // False when the tile has no pixels.
        static bool fillApron(TileStack& stack, StackTile& tile, int tileSize, int apron);

    private:
        int m_destinationPlaneStride;
        std::unique_ptr<BImage>& m_destination;
        int m_sourceWidth, m_sourceHeight;
        int m_width, m_height;
        float m_x, m_y;
        const ViewTileList* m_list;
        const AssetPtr<TileStack>& m_stack;
        int m_tileSize;
        int m_apron;
    };

    // The scaler's pass over a stack at a source position with the transform's steps; used by
    // the tile's run and by checks of its output. False when a stack tile has no pixels.
    static bool scale(const AssetPtr<TileStack>& stack, const QTransform& transform, QPoint position, int size,
                      std::unique_ptr<BImage>& destination);
    // Turns a 16-bit planar buffer in `profile` into 0xFFRRGGBB pixels for the monitor (its
    // high bytes as they are when the profile is empty).
    static void toImage(const BImage& source, QImage& image, const BString& profile);

private:
    TMReturnStatus fail(int error);
    TMReturnStatus finish();

    ViewTileList* m_list = nullptr;
    QList<AssetPtr<StackTile>> m_sourceTiles;
    QList<BaseAssetPtr> m_sourceDependencies;
    QImage m_image;
    QPixmap m_pixmap;
    int m_index = 0;
    bool m_sourcesCollected = false;
    bool m_deadWalking = false;
    int m_state = Idle;
    TMWaitList m_waitList;
    QSemaphore m_queueGate{1};

    friend class ViewTileList;
};
