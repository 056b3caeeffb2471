// View images: level and frame choice, tile list set-up, progressive refinement, version
// changes and delayed deletion.
#include "UI/Viewer/ViewImage.h"

#include "Asset/CameraReaderAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Tasks/ResourceManager.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
const int kFloor = -268435456;

bool highQualityPreviewsOnly() { return globals && globals->doOnlyShowHighQualityPreviews; }

// Frees the view image once none of its frames is scheduled any more.
class DelayedDeletionAsset : public Asset
{
public:
    // The copied list holds references to the frames, so they outlive any change to the ring.
    DelayedDeletionAsset(ViewImage* image, const QList<AssetPtr<ViewFrame>>& frames)
        : Asset(BaseAssetPtr(), Asset::s_allocator), m_image(image), m_frames(frames)
    {
        waitList()->setPriorityFloor(kFloor);
    }
    bool valid() override { return m_done.load(); }
    // Stops at the first active frame and returns Blocked with its wait list still locked. A later
    // run starts again from the first frame, so the image goes only when a full pass finds them
    // all idle.
    TMReturnStatus run() override
    {
        for (const AssetPtr<ViewFrame>& f : qAsConst(m_frames)) {
            TMWaitList* l = f->waitList();
            l->lock()->lock();
            if (f->isActive())
                return TMReturnStatus(TMReturnStatus::Blocked, l);
            l->lock()->unlock();
        }
        // deleteLater is thread-safe and runs nothing of the image here; a queued call by name
        // would ask the image for its meta-object on this thread while the GUI thread may free it.
        if (!m_done.exchange(true))
            m_image->deleteLater();
        touch();
        return finishRun(0);
    }

private:
    ViewImage* m_image;
    QList<AssetPtr<ViewFrame>> m_frames;
    std::atomic<bool> m_done{false};
};
}

ViewImage::ViewImage()
{
    setBasePriority(120000);
    // Allows two missing tiles per concurrent task. With 8 tasks the limit is 16, so at level 0,
    // where a tile costs 1.5, 10 missing tiles pass (15) and 11 do not (16.5).
    costLimit = 2.0 * (ResourceManager::cpu() ? ResourceManager::cpu()->maxConcurrent() : 1);
    for (auto& l : lists)
        l = new ViewTileList(*this);
    for (auto& f : frames) {
        f = AssetPtr<ViewFrame>(new ViewFrame(this));
        addAsset(f, 0);
    }
}

// The order matters: frames return their tiles to the lists, so they are released before the lists
// are deleted, and their list pointers are cleared because the frames may be held elsewhere.
ViewImage::~ViewImage()
{
    pendingFrame.reset();
    for (auto& f : frames) {
        f->release();
        removeAsset(f);
        f->tileList = nullptr;
    }
    for (auto& l : lists) {
        delete l;
        l = nullptr;
    }
    if (!version.isNull() && !version->settingsAsset().isNull())
        removeAsset(version->settingsAsset());
    if (!m_deletion.isNull())
        removeAsset(m_deletion);
    for (auto& f : frames)
        f.reset();
    version.reset();
    altImage.reset();
}

bool ViewImage::ownsFrame(const ViewFrame* frame) const { return slotOf(frame) >= 0; }

int ViewImage::slotOf(const ViewFrame* frame) const
{
    for (int i = 0; i < kFrames; ++i)
        if (frames[i].get() == frame)
            return i;
    return -1;
}

// Truncation picks the finer neighbour: zoom 0.3 gives log2 of 3.33, about 1.74, so level 1. Zoom
// above 1 clamps to 0, and zoom 0.1 gives 3, or 2 with high quality previews only. Level 4, the
// preview, is not returned here.
int ViewImage::idealLevel(double zoom, bool hq)
{
    const int coarsest = hq ? 2 : 3;
    int m = zoom > 0 ? int(std::log2(1.0 / zoom)) : coarsest;
    return qBound(0, m, coarsest);
}

QSize ViewImage::fullSize()
{
    if (version.isNull())
        return QSize();
    AssetPtr<TileStack> s = version->tileStack(0, !uncropped);
    return s.isNull() ? QSize() : s->size();
}

// The image becomes the source of level 4. Passing null switches the preview off.
void ViewImage::setAltImage(const AssetPtr<TileStack>& image)
{
    altImage = image;
    previewActive = !image.isNull();
}

bool ViewImage::someFrameRendersRealLevel()
{
    for (auto& f : frames)
        if (f->isActive() && f->tileList && f->tileList->mip != 4)
            return true;
    return false;
}

bool ViewImage::mustUsePreview() { return previewActive && someFrameRendersRealLevel(); }

// Testing and starting under the wait list's lock keeps two callers from both starting the frame.
// A finished or active frame is left alone.
void ViewImage::startFrame(const AssetPtr<ViewFrame>& frame)
{
    TMWaitList* l = frame->waitList();
    l->lock()->lock();
    if (!frame->valid() && !frame->isActive())
        TMMangler::instance()->run(frame.get(), true);
    l->lock()->unlock();
}

// With this as the timer's context, the call is dropped if the image is destroyed first. Extra
// calls do no harm, as the handler returns when no frame is pending.
void ViewImage::scheduleFollowUp()
{
    QTimer::singleShot(1, this, &ViewImage::frameCompletedAWhileAgo);
}

// Tries levels from fine to coarse, and at each one prefers a fitting frame in the ring to setting
// up another. The frame is returned unstarted, as a reference to its slot, which a later call may
// hand to another region.
AssetPtr<ViewFrame>& ViewImage::assignFrame(QRect rect, double zoom, int quality, bool unity)
{
    const bool hq = highQualityPreviewsOnly();
    const int coarsest = hq ? 2 : 3;
    const int m = idealLevel(zoom, hq);
    // In animation mode the search begins at level 0, so a level finer than ideal can be taken if
    // it is ready or cheap; d is then negative.
    int start = animationMode ? 0 : m;
    int last;
    double limit;
    int requested = quality;
    // A request with quality 99 lands here while the preview is active. The zero limit means a
    // real level is taken early only if no source tile is missing; otherwise the search goes on
    // towards the preview.
    if (previewActive && m + quality >= 5) {
        last = coarsest + 1;
        limit = 0.0;
    } else {
        last = coarsest;
        limit = animationMode ? animationCostLimit : costLimit;
        // Caps the first rendering at one level too coarse. At zoom 0.3 (ideal 1) with quality 99,
        // level 1 is used if its cost is within the limit, otherwise level 2 whatever its cost.
        // From zoom 2 up, or after a preview, the ideal level is taken at once.
        requested = (zoom >= 2.0 || skipRefinement) ? 0 : qMin(quality, 1);
    }
    // One real level at a time: while it renders, further requests get the preview.
    if (previewActive && someFrameRendersRealLevel())
        start = 4;

    for (int i = start; i <= 4; ++i) {
        const int d = i - m;
        ViewFrameSpec spec;
        spec.mip = i;
        spec.orientation = orientation;
        spec.zoom = zoom;
        spec.rev = revision;
        spec.quality = d;
        spec.unity = unity;
        const bool blockedLevel = previewOnly && i != 4;

        for (int k = 1; k <= kFrames; ++k) {
            const int slot = (nextFrame + k) % kFrames;
            AssetPtr<ViewFrame>& f = frames[slot];
            ViewTileList* list = f->tileList;
            if (!list || list->mip != i || list->rev != revision || list->unity != unity)
                continue;
            // Unity tiles are unscaled and unrotated copies of the level, so they fit any zoom and
            // orientation.
            if (!unity && (list->zoom != zoom || list->orientation != orientation))
                continue;
            if (!f->isCompatibleWith(rect) || f->failed)
                continue;
            if (blockedLevel)
                continue;
            // A frame that is ready is taken at any cost. The cost is worked out only if the
            // cheaper tests fail, since findList may set up an idle list.
            bool accept = f->valid() || i == last || d == requested;
            if (!accept)
                accept = ViewFrame::cost(rect, findList(spec)) <= limit;
            if (!accept)
                continue;
            // A frame coarser than ideal is made the latest by moving nextFrame just past it,
            // because the follow-up refines only the latest frame.
            if (d > 0) {
                pendingFrame = f;
                nextFrame = (slot + 1) % kFrames;
                scheduleFollowUp();
            }
            return f;
        }

        ViewTileList* list = findList(spec);
        const double c = ViewFrame::cost(rect, list);
        if (blockedLevel || (c > limit && i != last && d != requested))
            continue;

        // Takes the first idle slot from nextFrame on. If all are busy, a preview frame is
        // sacrificed before a real one while the preview is active.
        int slot = nextFrame;
        for (int n = 0; n < kFrames && frames[slot]->isActive(); ++n)
            slot = (slot + 1) % kFrames;
        if (frames[slot]->isActive() && previewActive) {
            for (int n = 0; n < kFrames; ++n, slot = (slot + 1) % kFrames)
                if (frames[slot]->tileList && frames[slot]->tileList->mip == 4)
                    break;
        }
        AssetPtr<ViewFrame>& f = frames[slot];
        // Must come before setTileList, so that the old tiles go back to the list they came from.
        // It also waits if the frame is still in use.
        f->release();
        f->setTileList(list);
        f->setRoi(rect);
        nextFrame = (slot + 1) % kFrames;
        return f;
    }
    // Not reached: level 4 costs nothing.
    return frames[(nextFrame + kFrames - 1) % kFrames];
}

// The blocking flag stops assetComplete from announcing a better frame to a caller that is already
// waiting for it.
AssetPtr<ViewFrame>& ViewImage::blockOnFrame(QRect rect, double zoom, bool unity)
{
    AssetPtr<ViewFrame>& f = assignFrame(rect, zoom, 99, unity);
    f->blocking = true;
    AutoUser user;
    f->waitBlock(user);
    return f;
}

// Returns true if the frame can be drawn now. If not, it has been started, and
// betterFrameAvailable follows when it succeeds as the latest frame.
bool ViewImage::prepareFrame(QRect rect, double zoom, bool unity)
{
    AssetPtr<ViewFrame>& f = assignFrame(rect, zoom, 99, unity);
    startFrame(f);
    return f->valid();
}

bool ViewImage::updateLastFrame()
{
    // Frames and lists of the old revision no longer match, so the assignment below cannot reuse
    // the outdated picture.
    ++revision;
    AssetPtr<ViewFrame>& current = frames[(nextFrame + kFrames - 1) % kFrames];
    if (!current->tileList)
        return false;
    // Region and zoom are copied because assignFrame may recycle this very slot, and release
    // empties its roi.
    const QRect roi = current->roi;
    const double zoom = current->tileList->zoom;
    AssetPtr<ViewFrame>& f = assignFrame(roi, zoom, 99, false);
    startFrame(f);
    return f->valid();
}

void ViewImage::settingsUpdated() { ++revision; }

void ViewImage::setAnimationMode(bool on)
{
    if (on == animationMode)
        return;
    animationMode = on;
    if (!on) {
        // Refinement was held back during the animation; the latest frame now gets its follow-up.
        pendingFrame = frames[(nextFrame + kFrames - 1) % kFrames];
        scheduleFollowUp();
    }
}

// Prefers a matching list that is in use, whose tiles can be shared, then an idle match, then any
// idle list. The last two are set up afresh with source and output size.
ViewTileList* ViewImage::findList(ViewFrameSpec spec)
{
    ViewTileList* idle = nullptr;
    ViewTileList* match = nullptr;
    for (ViewTileList* l : lists) {
        const bool inUse = l->inUse();
        if (l->mip == spec.mip && l->rev == spec.rev && l->unity == spec.unity &&
            (spec.unity || (l->zoom == spec.zoom && l->orientation == spec.orientation))) {
            // For unity lists zoom only changes the scale, so even a list in use is updated in
            // place. With a full width of 6000, zoom 0.25 and a source 3000 wide, the scale is
            // 1500 / 3000 = 0.5.
            if (spec.unity) {
                const QSize full = fullSize();
                l->setSpec(spec);
                const int w = l->source.isNull() ? 0 : l->source->size().width();
                l->updateQualityAndScale(spec.quality, w > 0 ? int(full.width() * spec.zoom) / double(w) : 1.0);
                if (inUse)
                    return l;
            } else if (inUse) {
                return l;
            }
            if (!inUse && !match)
                match = l;
        }
        if (!inUse)
            idle = l;
    }
    ViewTileList* l = match ? match : idle;
    if (!l)
        return lists[kLists - 1];
    const QSize full = fullSize();
    // At least one pixel, so a tiny zoom or a missing version still gives a usable output size.
    int w = qMax(1, int(full.width() * spec.zoom));
    int h = qMax(1, int(full.height() * spec.zoom));
    AssetPtr<TileStack> source;
    if (spec.mip == 4 && !uncropped)
        source = altImage;
    else if (!version.isNull())
        source = version->tileStack(spec.mip, !uncropped);
    double scale = 1.0;
    // Unity tiles keep the source's own size, and the scale records what is left to reach the
    // zoomed width.
    if (spec.unity && !source.isNull()) {
        const QSize s = source->size();
        scale = s.width() > 0 ? double(w) / s.width() : 1.0;
        w = s.width();
        h = s.height();
    }
    l->setSpec(spec);
    l->setSrcImage(source);
    l->setOutputSize(QSize(w, h), scale, spec.unity ? 0 : spec.orientation);
    return l;
}

// Decides what follows a finished frame: announce it, drop the preview, or plan a refinement.
// Other assets registered here, such as the settings, match no slot and are ignored.
void ViewImage::assetComplete(const BaseAssetPtr& asset, int)
{
    int s = -1;
    for (int i = 0; i < kFrames; ++i)
        if (frames[i].asset() == asset.asset())
            s = i;
    if (s < 0)
        return;
    AssetPtr<ViewFrame>& f = frames[s];
    if (!f->tileList || f->tileList->source.isNull())
        return;
    const int level = f->tileList->mip;
    // True for the latest frame only, as assignFrame leaves nextFrame one past it. With nextFrame
    // 0 that is the last slot.
    if ((s + 1) % kFrames == nextFrame) {
        // If a real level fails, assignFrame is confined to level 4 until setVersion decides
        // again.
        if (f->failed && level != 4)
            previewOnly = true;
        if (previewActive && !previewOnly && level != 4) {
            previewActive = false;
            altImage.reset();
        }
        if (!f->blocking && !f->failed)
            emit betterFrameAvailable();
        // Only remembered, with no timer; setAnimationMode schedules the follow-up when the
        // animation ends.
        if (animationMode) {
            pendingFrame = f;
            return;
        }
        if (!changePending) {
            if (previewActive && someFrameRendersRealLevel())
                return;
            pendingFrame = f;
            // After a preview the next rendering goes straight to the ideal level instead of
            // passing through a coarser one.
            skipRefinement = level == 4;
            scheduleFollowUp();
        }
    } else if (previewActive && !previewOnly && level != 4) {
        previewActive = false;
        altImage.reset();
        emit betterFrameAvailable();
    }
}

void ViewImage::frameComplete(ViewFrame* frame)
{
    if (ownsFrame(frame))
        ResourceManager::snatch();
}

// Refines step by step. With ideal level 1, a frame at level 3 has quality 2, so the next request
// allows 1 and the one after 0. At quality 0 there is nothing left to refine, and the margin is
// prefetched instead.
void ViewImage::frameCompletedAWhileAgo()
{
    if (pendingFrame.isNull())
        return;
    // A reference of its own, because assignFrame may replace pendingFrame while p is still
    // needed.
    AssetPtr<ViewFrame> p = pendingFrame;
    ViewTileList* list = p->tileList;
    if (!list)
        return;
    if (list->mip == 4 && previewOnly)
        return;
    // A newer frame has been handed out since, so refining this one would be wasted work.
    if (frames[(nextFrame + kFrames - 1) % kFrames].get() != p.get())
        return;
    const int q = list->quality;
    if (q > 0) {
        if (animationMode) {
            pendingFrame.reset();
        } else if (!changePending) {
            AssetPtr<ViewFrame>& f = assignFrame(p->roi, list->zoom, q - 1, false);
            startFrame(f);
        }
    } else if (!animationMode && !changePending) {
        p->startBorder();
    }
    pendingFrame.reset();
}

// Runs on the GUI thread and blocks it until the active frames have finished and the new version,
// its master and its reader are ready.
void ViewImage::setVersion(const AssetPtr<VersionAsset>& v)
{
    // The old settings asset is reached through the old version, so it must be removed before that
    // reference is replaced.
    if (!version.isNull()) {
        AssetPtr<SettingsAsset> s = version->settingsAsset();
        if (!s.isNull())
            removeAsset(s);
        version.reset();
    }
    version = v;
    if (!version.isNull()) {
        AssetPtr<SettingsAsset> s = version->settingsAsset();
        if (!s.isNull())
            addAsset(s, 0);
    }
    ++revision;
    // A follow-up timer that is already running then finds nothing to do.
    pendingFrame.reset();
    for (auto& f : frames) {
        if (f->isActive()) {
            AutoUser user;
            GuiRequestor::instance()->blockGui(f, user, nullptr);
        }
        f->release();
    }
    // Done after the frames are released, so no frame is still rendering from a source as it is
    // dropped.
    for (ViewTileList* l : lists)
        l->setSrcImage(AssetPtr<TileStack>());
    if (version.isNull())
        return;
    AutoUser user;
    GuiRequestor::instance()->blockGui(version, user, nullptr);
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (!master.isNull()) {
        GuiRequestor::instance()->blockGui(master, user, nullptr);
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        if (!reader.isNull())
            GuiRequestor::instance()->blockGui(reader, user, nullptr);
        // Without the image file only the preview level can be shown. This also clears the mark
        // left by a failed frame of the previous version.
        previewOnly = !master->fileExists();
    } else {
        previewOnly = true;
    }
}

// Returns at once. The image lives on until its active frames finish, and deleteLater then frees
// it on its own thread, so the caller must not delete it as well.
void ViewImage::delayedDelete()
{
    setBasePriority(-100000);
    QList<AssetPtr<ViewFrame>> ring;
    for (auto& f : frames)
        ring.append(f);
    m_deletion = BaseAssetPtr(new DelayedDeletionAsset(this, ring));
    addAsset(m_deletion, 1000);
    // The wait list comes back locked, hence the unlock.
    TMWaitList* l = m_deletion->waitRedispatch();
    l->lock()->unlock();
}
