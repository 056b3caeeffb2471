#pragma once
// One tile of a tile stack at one running step: a grid cell of that step's image. Running it
// gathers the filter's prerequisites (and, for a filter that works in place, the previous
// running step's tile at the same cell), waits for them, and has the filter fill the image.

#include "Asset/Asset.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVariant>

#include <atomic>

class BImage;
class PipeSettings;
class PluginTile_0;
class PluginTileImpl;
class TileStack;

class StackTile : public Asset
{
public:
    static constexpr int kAlphaSlots = 11;
    // The error of a tile finished for settings that have changed meanwhile.
    static constexpr int kStaleRevision = 4242;

    // `cachedBuffer`: a buffer a renderer fills, never run through the pipe.
    StackTile(TileStack* stack, int step, int column, int row, Allocator* allocator, bool cachedBuffer = false);
    ~StackTile() override;

    bool valid() override;
    TMReturnStatus run() override;
    void purge() override;
    QString caption() override;

    AssetPtr<TileStack> stack() const;
    TileStack* stackPointer() const { return m_stack; }
    int step() const { return m_step; }
    int column() const { return m_column; }
    int row() const { return m_row; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    bool isCachedBuffer() const { return m_cachedBuffer; }
    // The unpadded size: the tile size, less at the right and bottom edges of the step's image.
    QSize activeSize() const;

    BImage* image() const;
    // With adopt the tile takes the pointer (the previous image is the caller's); else it copies
    // the image into its own, reusing it when the format matches.
    void setImage(BImage* image, bool adopt);
    // Gives the image away (the caller owns it) and leaves the tile to render again; its values stay.
    BImage* takeImage();
    void ensureImageValid(int stripes, const PipeSettings& settings, int channels, int bytesPerSample, bool planar);
    void ensureImageValid(int stripes, QSize size, int channels, int bytesPerSample, bool planar, int pad);
    BImage* tempImage();
    BImage* mainLayerImage() const;
    void copyIntoMainLayerImage(BImage* image);
    BImage* alphaImage(int position) const;
    void setAlphaImage(int position, BImage* image);
    // Converts the image to the pixel format of the step's filter (16-bit planar or float).
    void checkPixelFormat();

    // What the filter's prerequisites returned when the render started, plus late ones.
    QList<BaseAssetPtr> prerequisites() const;
    // Appends, makes this tile its dependent and has it scheduled; the filter then yields.
    void addLatePrerequisite(const BaseAssetPtr& asset);
    // Keeps the asset whose wait list the filter is about to block on until the tile's next run:
    // the list must not go while the tile is parked on it.
    void holdWhileBlocked(const BaseAssetPtr& asset);

    // Records the render (stale settings turn the error into 4242) and sets the error on the
    // wait list, whose lock the caller holds; the wake releases it.
    void setRenderedRevision(int revision, int error);
    int renderedRevision() const;
    // The stack's working space when the tile was rendered.
    int workingSpace() const;

    // Per-tile values of the filters, emptied when a new render starts.
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    bool hasValue(const QString& key) const;
    QMutex* tileMutex() const { return &m_tileLock; }
    // The plug-in view of the tile, made on first demand and kept as long as the tile.
    PluginTile_0* proxy();

    // Layer state kept for the layer filters; a new render starts without alpha images.
    int alphaState = 0;
    QList<QPair<int, int>> renderedRegions;
    AutoUser regionUsers;
    bool usesTempImage = false;
    bool needsBlending = false;

private:
    void releasePrerequisites();
    void startRender(int revision);

    TileStack* m_stack; // held through the parent pointer
    const int m_step;
    const int m_column;
    const int m_row;
    const int m_x;
    const int m_y;
    const bool m_cachedBuffer;

    mutable QMutex m_tileLock;
    BImage* m_image = nullptr;
    BImage* m_tempImage = nullptr;
    BImage* m_mainLayerImage = nullptr;
    BImage* m_alphaImages[kAlphaSlots] = {};
    QMap<QString, QVariant> m_values;
    PluginTileImpl* m_proxy = nullptr;
    int m_renderedRevision = -1;
    int m_workingSpace = -1;

    // Render state, touched only by the running task.
    bool m_gathered = false;
    int m_gatherRevision = -1;
    QList<BaseAssetPtr> m_prerequisites;
    BaseAssetPtr m_input;
    AutoUser m_prerequisiteUsers;
    BaseAssetPtr m_blockedOnHold;
};
