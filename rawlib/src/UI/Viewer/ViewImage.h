#pragma once
// What the screen shows of one version: for a region of the zoomed image it picks a pyramid
// level good enough to show now, has it rendered as view tiles in the background, and refines
// level by level. Keeps a ring of 12 frames and 13 tile lists for reuse.

#include "Asset/AssetRequestor.h"
#include "UI/Viewer/ViewFrameKey.h"

#include <QObject>
#include <QRect>

class TileStack;
class VersionAsset;
class ViewFrame;
class ViewTileList;

class ViewImage : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    static const int kFrames = 12;
    static const int kLists = 13;

    ViewImage();
    ~ViewImage() override;

    void setVersion(const AssetPtr<VersionAsset>& version);
    void setAltImage(const AssetPtr<TileStack>& image);
    AssetPtr<ViewFrame>& assignFrame(QRect rect, double zoom, int quality, bool unity);
    AssetPtr<ViewFrame>& blockOnFrame(QRect rect, double zoom, bool unity);
    bool prepareFrame(QRect rect, double zoom, bool unity);
    bool updateLastFrame();
    void settingsUpdated();
    void setAnimationMode(bool on);
    bool mustUsePreview();
    ViewTileList* findList(ViewFrameSpec spec);
    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void frameComplete(ViewFrame* frame);
    void delayedDelete();
    // Whether the frame is one of the ring (read from task threads: the ring never changes).
    bool ownsFrame(const ViewFrame* frame) const;
    // The ideal level for a zoom: log2(1 / zoom) truncated, within 0 and the coarsest level.
    static int idealLevel(double zoom, bool highQualityPreviewsOnly);

    AssetPtr<VersionAsset> version;
    AssetPtr<TileStack> altImage;
    unsigned revision = 0;
    AssetPtr<ViewFrame> frames[kFrames];
    ViewTileList* lists[kLists];
    int nextFrame = 0;
    AssetPtr<ViewFrame> pendingFrame;
    int orientation = 0;
    bool animationMode = false;
    bool changePending = false;
    bool uncropped = false;
    bool previewActive = false;
    bool skipRefinement = false;
    bool previewOnly = true;
    double costLimit;
    double animationCostLimit = 0.0;

Q_SIGNALS:
    void betterFrameAvailable();

public Q_SLOTS:
    void frameCompletedAWhileAgo();

private:
    int slotOf(const ViewFrame* frame) const;
    bool someFrameRendersRealLevel();
    QSize fullSize();
    void scheduleFollowUp();
    void startFrame(const AssetPtr<ViewFrame>& frame);
    BaseAssetPtr m_deletion;
};
