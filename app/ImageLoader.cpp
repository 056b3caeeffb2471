/*
 * Brings image documents into memory, renders their corrections and releases them again, as chains
 * of futures whose steps run on the loader's thread while decoding and rendering run on workers. A
 * display load decodes, starts listening for changes, renders the first preview and then builds
 * the models; a display unload waits for loads and reloads to settle and undoes this. Maps keyed
 * by document hold the running work, so that a repeated request joins it, waits for it or is
 * picked up when it ends. A correction changed during a render is found by comparing stacks
 * afterwards and rendered in a further round.
 */
#include "ImageLoader.h"

#include "Environment.h"
#include "Executor.h"
#include "LMVPlatformImpl.h"
#include "ImageModel.h"
#include "ParameterHelpers.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SFBFacesModel.h"

#include <QDebug>
#include <QDir>
#include <QPointer>

#include <memory>

namespace {

QString fileName(const SharedLmvImage& image) { return image->filePath().split('/').last(); }
QString quoted(const SharedLmvImage& image) { return '"' + image->filePath() + '"'; }

// What a decode reads of the document, copied on the GUI thread so the worker touches no
// document state.
struct DecodeInput {
    QString path;
    bool needsBG = false;
    // Shared, so that copies of this struct point to one record and the task can read back what
    // the decode wrote into it. Null when the document has no raw record.
    std::shared_ptr<LMVRAWParams> raw;
    QList<LMV_FACE> faces;

    explicit DecodeInput(const SharedLmvImage& image)
        : path(QDir::toNativeSeparators(image->filePath())), needsBG(image->needsPostprocessBGinDetector()),
          faces(image->sfbFaces())
    {
        // A copy, so the decode's writes do not reach the document by themselves; loadSettled
        // carries the white balance over.
        if (const QSharedPointer<LMVRAWParams> r = image->rawParams())
            raw = std::make_shared<LMVRAWParams>(*r);
    }

    int decodeInto(QLMVPlatform* platform) const
    {
        // The analysis record carries only the background-balancing request.
        LMVParams analysis;
        // Cleared first, so that the background request is the one thing set on top of the empty
        // values.
        QLMVPlatform::initializeEmptyParams(&analysis);
        analysis.bgm_bEnabled = needsBG;
        return platform->loadImageFromFile(path, &analysis, ImageLoader::PREVIEW_SIZE, nullptr,
                                           Environment::rawLibHandle(), raw.get(), faces);
    }
};

}  // namespace

// A decode's findings, handed to the GUI thread before the result handler runs.
struct ImageLoader::Decoded {
    // -1 stands until a decode has succeeded and detection has run.
    int detectedClass = -1;
    // The raw record as handed to the decode and as the raw development left it (it writes the
    // white balance it used back into the record).
    bool raw = false;
    LMVRAWParams rawGiven{};
    LMVRAWParams rawDeveloped{};
    // The platform's reason when the decode failed.
    QString failure;
};

ImageLoader::ImageLoader(bool lowRes, QObject* parent) : QObject(parent), m_lowRes(lowRes)
{
    // Lets the type travel as an argument of queued signals.
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
}

// Preview jobs may still be running here. They work on stacks of their own, so the records' stacks
// can go. Cancelling the full-size completions releases whoever waits on them, since no progress
// report will reach this object any more.
ImageLoader::~ImageLoader()
{
    for (CorrectionsApplication& a : m_lowResApplications)
        delete a.params;
    for (CorrectionsApplication& a : m_fullResApplications) {
        delete a.params;
        a.completion.cancel();
    }
}

// ---- load and unload ----------------------------------------------------------------------------

QFuture<void> ImageLoader::load(SharedLmvImage image)
{
    qDebug().noquote() << "load: " + fileName(image);
    const LmvImage::LoadStatus status = image->loadStatus();
    // A loaded document is left as it is, so loadForDisplay can be called again without a second
    // decode.
    if (status == LmvImage::ORIGINAL_LOADED || status == LmvImage::EDITED_LOADED)
        return cont::finished();
    // A platform is already present after an unload that did not release it; the reload then
    // decodes into the same object.
    if (!image->platform()) {
        auto* platform = new QLMVPlatform(m_lowRes ? QLMVPlatform::LOWRES_ONLY : QLMVPlatform::Modes(), image.data());
        image->setPlatform(platform);
    }
    if (!image->detector())
        image->setDetector(QLMVPlatform::defaultDetector(), image->needsPostprocessBGinDetector());

    QLMVPlatform* platform = image->platform();
    const DecodeInput input(image);
    auto decoded = QSharedPointer<Decoded>::create();
    // The given values are noted before the task starts, because the decode may overwrite
    // input.raw. loadSettled compares them with the document's record to see whether that was
    // edited meanwhile.
    if (input.raw) {
        decoded->raw = true;
        decoded->rawGiven = *input.raw;
    }
    // The task holds the document, whose child the platform is: a document let go meanwhile (a
    // window closed during its first load) keeps its platform until the decode has ended.
    const auto task = m_taskManager.startTask(image->loadPriority(), [platform, input, decoded, image]() -> int {
        const int result = input.decodeInto(platform);
        // The reason is read from LMVPlatformImpl; with another platform class the failure stays
        // empty, and ImageArea shows its message without a reason.
        if (result != 0)
            if (const auto* own = dynamic_cast<const LMVPlatformImpl*>(platform->platform()))
                decoded->failure = QString::fromStdString(own->lastFailure());
        if (result == 0) {
            decoded->detectedClass = platform->detectClass();
            if (input.raw)
                decoded->rawDeveloped = *input.raw;
        }
        return result;
    });
    // The key lets unloadForDisplay stop the task, and lets loadSettled tell its own entry from
    // that of a later load.
    m_loadTasks.insert(image, task.second);
    return loadSettled(image, task.first, task.second, decoded);
}

QFuture<void> ImageLoader::loadSettled(SharedLmvImage image, const QFuture<int>& task, const QString& key,
                                       const QSharedPointer<Decoded>& decoded)
{
    // whenSettled rather than then, because a stopped decode must still be cleaned up: its
    // platform and detector go and the status becomes LOAD_FAILED. A failed decode returns a
    // finished future, not a cancelled one, so later steps look at the load status to learn how it
    // went.
    return cont::whenSettled(this, task, [this, image, key, decoded](const QFuture<int>& f) -> QFuture<void> {
        if (m_loadTasks.value(image) == key)
            m_loadTasks.remove(image);
        if (f.isCanceled()) {
            cleanImagePlatform(image);
            image->setLoadStatus(LmvImage::LOAD_FAILED);
            return cont::canceled();
        }
        const int result = f.result();
        if (result != 0) {
            qWarning().noquote() << "lmvplatform can't load image from " + QDir::toNativeSeparators(image->filePath())
                                        + " with ret code " + QString::number(result);
            cleanImagePlatform(image);
            // The reason is stored before the status, since the status change makes ImageArea read
            // it.
            image->setLoadFailure(decoded->failure);
            image->setLoadStatus(LmvImage::LOAD_FAILED);
            return cont::finished();
        }
        image->setLoadFailure(QString());
        // The worker's findings are written here, on the document's thread, before the result.
        applyDetectedClass(image, decoded->detectedClass);
        // The white balance the raw development used goes into the document's record, as into
        // the caller's record of a direct load, unless the record was changed meanwhile.
        const QSharedPointer<LMVRAWParams> raw = image->rawParams();
        if (decoded->raw && raw && *raw == decoded->rawGiven) {
            raw->iTint = decoded->rawDeveloped.iTint;
            raw->iTemperature = decoded->rawDeveloped.iTemperature;
        }
        QLMVPlatform* platform = image->platform();
        bool isRaw = false;
        std::string camera, lens;
        int width = 0, height = 0;
        platform->getImageProperties(&isRaw, camera, lens, &width, &height);
        // The sizes must be in place before the models are built: createImageModel reads both from
        // the document.
        image->setImageSizes(QSize(width, height), platform->lowResImageSize());
        image->setLoadStatus(LmvImage::ORIGINAL_LOADED);
        // A low-res loader offers the preview alone; the absent ORIGINAL_FULL_RES flag is what
        // later sends onFullResWanted to upgradeToFullRes.
        LmvImage::ImageTypes types = LmvImage::ORIGINAL_LOW_RES;
        if (!m_lowRes)
            types |= LmvImage::ORIGINAL_FULL_RES;
        image->setAvailableImages(types);
        image->setImages(types);
        return cont::finished();
    });
}

// Runs before the parameter stack is copied for rendering, both after a load and in an upgrade, so
// that the render that follows already uses the category's preset. Without a preset manager, or
// with no preset for the class, the document keeps the one it has.
void ImageLoader::applyDetectedClass(const SharedLmvImage& image, int detectedClass)
{
    image->setDetectedClass(detectedClass);
    if (!m_presetManager || !image->needsCategoryPreset())
        return;
    const QSharedPointer<Preset> preset = m_presetManager->presetForCategory(image->detectedClass());
    if (preset)
        image->setPreset(preset, QString(), NONE);
}

// Precondition: no render is using the detector, as it is deleted at once while the platform waits
// for the event loop. unload meets this by waiting for the running applications. The document's
// pointers are cleared before the objects go.
void ImageLoader::cleanImagePlatform(SharedLmvImage image)
{
    QLMVPlatform* platform = image->platform();
    image->setPlatform(nullptr);
    image->setImages(LmvImage::ALL_IMAGES);
    if (platform)
        platform->deleteLater();
    LMVDetector* detector = image->detector();
    image->setDetector(nullptr, image->needsPostprocessBGinDetector());
    delete detector;
}

// Disconnects the corrections sync first, so that changes no longer ask for renders, and then
// waits for the renders still running. A document that is not loaded, after a failed load for
// example, finishes at once. With releasePlatform false the platform stays for the decode that
// follows, and the document is told to cache its images.
QFuture<void> ImageLoader::unload(SharedLmvImage image, bool releasePlatform)
{
    qDebug().noquote() << "Unloading: " + fileName(image);
    if (image->loadStatus() == LmvImage::EDITED_LOADED) {
        for (const QMetaObject::Connection& c : m_correctionsSyncConnections.values(image))
            disconnect(c);
        m_correctionsSyncConnections.remove(image);
        image->setLoadStatus(LmvImage::ORIGINAL_LOADED);
    }
    if (image->loadStatus() != LmvImage::ORIGINAL_LOADED)
        return cont::finished();
    QList<QFuture<void>> pending;
    if (m_lowResApplications.contains(image))
        pending << m_lowResApplications.value(image).future;
    if (m_fullResApplications.contains(image))
        pending << m_fullResApplications.value(image).future;
    return cont::then(this, cont::allSettled(pending), [this, image, releasePlatform](const QFuture<void>&) {
        image->setAvailableImages(LmvImage::ImageTypes());
        image->setLoadStatus(LmvImage::UNLOADED);
        if (releasePlatform) {
            // The connection belongs to the platform that goes: a later one needs its own.
            dropProgressConnection(image);
            cleanImagePlatform(image);
        } else {
            image->cacheImages();
        }
        qDebug().noquote() << "UNLOADED: " + fileName(image);
    });
}

// ---- display loading and the preload cache ------------------------------------------------------

QFuture<void> ImageLoader::loadForDisplay(SharedLmvImage image)
{
    // A document shown again must not be unloaded by the queue.
    m_pendingUnloads.removeAll(image);
    // A second request joins the load in progress, so the file is decoded once and both callers
    // wait on one future.
    if (m_displayLoads.contains(image))
        return m_displayLoads.value(image);
    // A running unload is not broken off: the load waits for it and starts afterwards. Taking the
    // entry out means that a later unloadForDisplay starts a new unload instead of joining the old
    // one.
    QFuture<void> start = cont::finished();
    if (m_displayUnloads.contains(image))
        start = m_displayUnloads.take(image);

    // Holds this load's own future, which is known only after the last step has been attached.
    // That step compares it with the map's entry, so it removes its own and leaves that of a later
    // load.
    auto self = std::make_shared<QFuture<void>>();
    QFuture<void> loaded = cont::then(this, start, [this, image](const QFuture<void>&) { return load(image); });
    QFuture<void> synced = cont::then(this, loaded, [this, image](const QFuture<void>&) -> QFuture<void> {
        // A failed decode stops here. So does a document that was already EDITED_LOADED: its sync
        // is connected, and going on would double the connections.
        if (image->loadStatus() != LmvImage::ORIGINAL_LOADED)
            return cont::finished();
        startRawSync(image);
        return startCorrectionsSync(image);
    });
    QFuture<void> modelled = cont::then(this, synced, [this, image](const QFuture<void>&) {
        const LmvImage::LoadStatus s = image->loadStatus();
        if (s != LmvImage::ORIGINAL_LOADED && s != LmvImage::EDITED_LOADED)
            return;
        createImageModel(image);
        createSfbFacesModel(image);
        image->setImages(LmvImage::EDITED_LOW_RES);
    });
    QFuture<void> done = cont::then(this, modelled, [this, image, self](const QFuture<void>&) {
        // A later display load may have taken the entry's place meanwhile.
        if (m_displayLoads.contains(image) && m_displayLoads.value(image) == *self)
            m_displayLoads.remove(image);
        m_displayedImages.insert(image);
    });
    *self = done;
    // A chain that is finished by now has already run its removing step, so an entry inserted here
    // would stay behind and later requests would join it.
    if (!done.isFinished())
        m_displayLoads.insert(image, done);
    return done;
}

// Releases a document in a fixed order: stop its decode, cut the raw sync so that a raw edit
// starts no reload, let running loads and reloads settle, remove the models, then free the
// platform. A stopped or failed load counts as settled, so the unload goes ahead in that case too.
QFuture<void> ImageLoader::unloadForDisplay(SharedLmvImage image)
{
    m_pendingUnloads.removeAll(image);
    if (m_loadTasks.contains(image)) {
        m_taskManager.stopTask(m_loadTasks.value(image));
        m_loadTasks.remove(image);
    }
    if (m_rawSyncConnections.contains(image))
        disconnect(m_rawSyncConnections.take(image));
    if (m_displayUnloads.contains(image))
        return m_displayUnloads.value(image);

    // Both entries are taken out, so a load requested from here on starts anew behind this unload
    // rather than joining work that is about to be undone.
    const QFuture<void> reloadFuture = m_displayReloads.contains(image) ? m_displayReloads.take(image) : cont::finished();
    const QFuture<void> loadFuture = m_displayLoads.contains(image) ? m_displayLoads.take(image) : cont::finished();
    const QFuture<void> settled = cont::allSettled({reloadFuture, loadFuture});

    auto self = std::make_shared<QFuture<void>>();
    QFuture<void> bare = cont::then(this, settled, [this, image](const QFuture<void>&) { removeModels(image); });
    QFuture<void> unloaded =
        cont::then(this, bare, [this, image](const QFuture<void>&) { return unload(image, true); });
    QFuture<void> done = cont::then(this, unloaded, [this, image, self](const QFuture<void>&) {
        // loadForDisplay may have taken the entry, or a later unload may have replaced it; in both
        // cases there is nothing of this unload to remove.
        if (m_displayUnloads.contains(image) && m_displayUnloads.value(image) == *self)
            m_displayUnloads.remove(image);
        m_displayedImages.remove(image);
    });
    *self = done;
    if (!done.isFinished())
        m_displayUnloads.insert(image, done);
    return done;
}

// Keeps documents in memory for a while after they are left. The queue empties from its oldest
// end: with a limit of 2, queuing a third document unloads the first. A loadForDisplay in between
// takes its document out of the queue.
void ImageLoader::unloadLater(SharedLmvImage image)
{
    qDebug().noquote() << "Queued for unload: " + image->filePath();
    m_pendingUnloads.append(image);
    while (uint(m_pendingUnloads.size()) > m_maxPendingUnloads)
        unloadForDisplay(m_pendingUnloads.takeFirst());
}

// The documents displayed, loading or reloading, except those queued for unload. A set is used
// because one document may be displayed and have a reload entry at the same time.
QList<SharedLmvImage> ImageLoader::imagesInCache() const
{
    QSet<SharedLmvImage> cached = m_displayedImages;
    for (auto it = m_displayLoads.cbegin(); it != m_displayLoads.cend(); ++it)
        cached.insert(it.key());
    for (auto it = m_displayReloads.cbegin(); it != m_displayReloads.cend(); ++it)
        cached.insert(it.key());
    QList<SharedLmvImage> out;
    for (const SharedLmvImage& image : cached)
        if (!m_pendingUnloads.contains(image))
            out << image;
    return out;
}

// Looks at the decodes that have not settled. The result is 0 when there are none, and negative
// priorities read as 0 too.
int ImageLoader::maxPendingPriority() const
{
    int highest = 0;
    for (auto it = m_loadTasks.cbegin(); it != m_loadTasks.cend(); ++it)
        highest = qMax(highest, it.key()->loadPriority());
    return highest;
}

void ImageLoader::createImageModel(SharedLmvImage image)
{
    // A raw reload keeps the models, so an existing one stays with its crop and its connection.
    if (image->imageModel())
        return;
    auto* model = new ImageModel(image.data());
    model->setSize(image->sizeLowRes(), image->sizeFullRes());
    image->setImageModel(model);
    startImageModelSync(image);
}

// Replaces an earlier connection, then applies the current crop at once, because the signal
// reports later changes only. The handler holds a reference to the document, which removeModels
// ends by disconnecting.
void ImageLoader::startImageModelSync(SharedLmvImage image)
{
    if (m_imageModelSyncConnections.contains(image))
        disconnect(m_imageModelSyncConnections.take(image));
    const QMetaObject::Connection c =
        connect(image.data(), &LmvImage::requestStateChange, this,
                [image](SharedLmvImageState, LmvImage::StateProperties props) {
                    if (props.testFlag(LmvImage::CROP) && image->imageModel())
                        image->imageModel()->applyCrop(image->cropSettings());
                });
    m_imageModelSyncConnections.insert(image, c);
    if (image->imageModel())
        image->imageModel()->applyCrop(image->cropSettings());
}

// Needs the image model in place, as it is handed over here; loadForDisplay therefore creates that
// one first. Faces changed in the model go back into the document through setSFBFaces.
void ImageLoader::createSfbFacesModel(SharedLmvImage image)
{
    if (image->sfbFacesModel())
        return;
    auto* model = new SFBFacesModel(image, image.data());
    model->setImageModel(image->imageModel());
    image->setSFBFacesModel(model);
    connect(model, &SFBFacesModel::facesUpdated, image.data(), &LmvImage::setSFBFaces);
}

// deleteLater leaves the models alive until the event loop gets to them, so their connections are
// cut first and the document's pointers are cleared right away.
void ImageLoader::removeModels(SharedLmvImage image)
{
    if (SFBFacesModel* faces = image->sfbFacesModel()) {
        disconnect(faces, &SFBFacesModel::facesUpdated, image.data(), &LmvImage::setSFBFaces);
        faces->deleteLater();
        image->setSFBFacesModel(nullptr);
    }
    if (m_imageModelSyncConnections.contains(image))
        disconnect(m_imageModelSyncConnections.take(image));
    if (ImageModel* model = image->imageModel()) {
        model->deleteLater();
        image->setImageModel(nullptr);
    }
}

// ---- rendering ----------------------------------------------------------------------------------

void ImageLoader::logClipart(const SharedLmvImage& image)
{
    // A document without a detector is logged as "no".
    const LMVDetector* d = image->detector();
    qInfo().noquote() << QString("Image '%1' detected as clipart: '%2'")
                             .arg(image->filePath(), d && d->CartoonDetected ? "yes" : "no");
}

// Renders the preview from a snapshot of the document's parameters. One job runs per document: a
// call during a render returns a finished future at once, and the change behind it is picked up by
// lowResCompletion, which compares the snapshot with the stack as it is then.
QFuture<void> ImageLoader::applyLowResCorrections(SharedLmvImage image)
{
    if (m_lowResApplications.contains(image))
        return cont::finished();
    QLMVPlatform* platform = image->platform();
    LMVDetector* detector = image->detector();
    if (!platform)
        return cont::finished();
    CorrectionsApplication record;
    record.params = new QLMVParams(image->preset()->paramsStack());
    m_lowResApplications.insert(image, record);
    if (detector)
        QLMVPlatform::resetDetector(detector, image->needsPostprocessBGinDetector());
    const int priority =
        image->visibilityStatus() == LmvImage::HIDDEN ? image->loadPriority() : PREVIEW_PRIORITY;
    // The platform and detector are taken here: both stay until this application has settled.
    // The job renders a stack of its own: the record's goes with the loader, which may be
    // destroyed while the job still runs.
    const QSharedPointer<QLMVParams> stack(new QLMVParams(record.params));
    const QFuture<void> job = Executor::run<void>(priority, [image, platform, detector, stack] {
        platform->applyCorrection(stack.data(), detector, false);
    });
    const QFuture<void> future =
        cont::then(this, job, [this, image](const QFuture<void>&) { return lowResCompletion(image); });
    m_lowResApplications[image].future = future;
    return future;
}

// Publishes the preview and renders again until snapshot and stack agree. Say a value of 10 is
// being rendered and moves to 20 and then 30: both calls return early, this step finds 10 against
// 30 and starts one more round with 30. The returned future covers that round, so whoever waits on
// the first waits for the last.
QFuture<void> ImageLoader::lowResCompletion(SharedLmvImage image)
{
    // Taken out before the follow-up below, which would otherwise see a render in progress and
    // return.
    CorrectionsApplication record = m_lowResApplications.take(image);
    if (image->loadStatus() == LmvImage::UNLOADED) {
        qDebug() << "ImageLoader::applyLowResCorrections callback called with an unloaded image";
        // Kept, the record would make every later render of the document a no-op.
        delete record.params;
        return cont::finished();
    }
    if (QLMVPlatform* platform = image->platform())
        platform->applyPhotoshopColorCorrection(false);
    image->setAvailableImages(image->availableImages() | LmvImage::EDITED_LOW_RES);
    image->setImages(LmvImage::EDITED_LOW_RES);
    logClipart(image);
    const bool same = record.params->IsEqual(image->preset()->paramsStack());
    delete record.params;
    emit lowResApplicationCountChanged(m_lowResApplications.size());
    if (same)
        return cont::finished();
    return applyLowResCorrections(image);
}

// Renders the full size in the background, with onFullResProgress as its end. As with the preview,
// one application runs per document, and changes made meanwhile lead to a further round.
void ImageLoader::applyFullResCorrections(SharedLmvImage image)
{
    // When the full size is unwanted or its original is not there, the flag is cleared, so an
    // earlier full-size rendering no longer counts as available.
    if (!image->shouldComputeFullRes() || !image->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES)) {
        image->setAvailableImages(image->availableImages() & ~LmvImage::ImageTypes(LmvImage::EDITED_FULL_RES));
        return;
    }
    if (m_fullResApplications.contains(image))
        return;
    QLMVPlatform* platform = image->platform();
    if (!platform)
        return;
    CorrectionsApplication record;
    record.params = new QLMVParams(image->preset()->paramsStack());
    // unload waits on this future, so the completion has to be ended on the way out: by the final
    // report, by dropFullResRecord or by the destructor.
    record.future = record.completion.future();
    m_fullResApplications.insert(image, record);
    // One connection serves the rounds on a platform. It is queued, so a report is handled on the
    // loader's thread and not inside the platform's call.
    if (!m_fullResProgressConnections.contains(image)) {
        const QMetaObject::Connection c = connect(
            platform, &QLMVPlatform::progress, this,
            [this, image](int current, int total) { onFullResProgress(image, current, total); }, Qt::QueuedConnection);
        m_fullResProgressConnections.insert(image, c);
    }
    // The platform gets a copy, so the record keeps the stack as it was for the comparison at the
    // end.
    QLMVParams copy(record.params);
    if (platform->applyCorrectionFullAsync(&copy) != 0) {
        // Nothing was queued, so no final report will come: the application ends here.
        dropFullResRecord(image);
        dropProgressConnection(image);
    }
}

// Ends an application without a result. Finishing the completion lets a waiting unload go on.
void ImageLoader::dropFullResRecord(const SharedLmvImage& image)
{
    CorrectionsApplication record = m_fullResApplications.take(image);
    delete record.params;
    record.completion.finish();
}

// Needed when the platform is replaced or released: while an entry exists, applyFullResCorrections
// makes no new connection, and the reports of a new platform would not arrive.
void ImageLoader::dropProgressConnection(const SharedLmvImage& image)
{
    if (m_fullResProgressConnections.contains(image))
        disconnect(m_fullResProgressConnections.take(image));
}

// Partial reports, such as 3 of 8, are ignored. The report 8 of 8 ends the round: colour
// correction, publishing, then the comparison with the current stack that decides on another
// round.
void ImageLoader::onFullResProgress(SharedLmvImage image, int current, int total)
{
    if (image->loadStatus() == LmvImage::UNLOADED) {
        qDebug() << "ImageLoader::onFullResProgress  called with an unloaded image";
        if (m_fullResApplications.contains(image))
            dropFullResRecord(image);
        return;
    }
    if (current < total)
        return;
    // A report of work that did not come from this loader.
    if (!m_fullResApplications.contains(image))
        return;
    QLMVPlatform* platform = image->platform();
    // A count above the total ends the application too, but without the colour correction.
    if (current == total && platform)
        platform->applyPhotoshopColorCorrection(true);
    image->setAvailableImages(image->availableImages() | LmvImage::EDITED_FULL_RES);
    image->setImages(LmvImage::EDITED_FULL_RES);
    // Removed before applyFullResCorrections, which returns at once while an entry exists.
    CorrectionsApplication record = m_fullResApplications.take(image);
    const bool same = record.params->IsEqual(image->preset()->paramsStack());
    delete record.params;
    if (same)
        dropProgressConnection(image);
    else
        applyFullResCorrections(image);
    // Done last, so that what waits on this round continues after the document has been given the
    // new image.
    record.completion.finish();
}

// ---- synchronisation ----------------------------------------------------------------------------

void ImageLoader::startRawSync(SharedLmvImage image)
{
    // A raw reload passes through here again with the old connection still in place; a second one
    // would start two reloads for one edit.
    if (m_rawSyncConnections.contains(image))
        return;
    const QMetaObject::Connection c = connect(
        image.data(), &LmvImage::requestStateChange, this,
        [this, image](SharedLmvImageState, LmvImage::StateProperties props) {
            if (props.testFlag(LmvImage::RAW))
                reloadRaw(image);
        },
        Qt::QueuedConnection);
    m_rawSyncConnections.insert(image, c);
}

// Connects the three changes that can call for a render, then starts the first renders. unload
// disconnects all three together, and the next load comes here again. The connections come first,
// so a change made during the first render is noticed. EDITED_LOADED follows the preview; the
// full-size rendering may still be running then.
QFuture<void> ImageLoader::startCorrectionsSync(SharedLmvImage image)
{
    m_correctionsSyncConnections.insert(
        image, connect(
                   image.data(), &LmvImage::requestStateChange, this,
                   [this, image](SharedLmvImageState, LmvImage::StateProperties props) {
                       if (!props.testFlag(LmvImage::CORRECTIONS))
                           return;
                       applyLowResCorrections(image);
                       applyFullResCorrections(image);
                   },
                   Qt::QueuedConnection));
    m_correctionsSyncConnections.insert(image, connect(
                                                   image.data(), &LmvImage::requestSfbFacesChange, this,
                                                   [this, image](QList<LMV_FACE>) {
                                                       // The first entry of the stack alone decides whether
                                                       // new faces call for a render.
                                                       if (!dependsOnFacelist(image->preset()->params(0)))
                                                           return;
                                                       applyLowResCorrections(image);
                                                       applyFullResCorrections(image);
                                                   },
                                                   Qt::QueuedConnection));
    m_correctionsSyncConnections.insert(
        image, connect(
                   image.data(), &LmvImage::requestShouldComputeFullResChange, this,
                   [this, image](bool wanted) { onFullResWanted(image, wanted); }, Qt::QueuedConnection));
    applyFullResCorrections(image);
    const QFuture<void> low = applyLowResCorrections(image);
    return cont::then(this, low, [image](const QFuture<void>&) { image->setLoadStatus(LmvImage::EDITED_LOADED); });
}

// There are two cases. Where the full-size original is at hand, or in the plug-in, the corrections
// are rendered again. Otherwise a loader that decoded the preview alone has to fetch the full size
// first, unless the document is being unloaded.
void ImageLoader::onFullResWanted(SharedLmvImage image, bool wanted)
{
    if (Environment::isPhotoshopPlugin() || image->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES)) {
        applyLowResCorrections(image);
        if (wanted)
            applyFullResCorrections(image);
        return;
    }
    if (!wanted || !m_lowRes || m_displayUnloads.contains(image))
        return;
    QFuture<void> upgraded = upgradeToFullRes(image);
    // The entry is replaced after the call, which has read the previous one as work to wait for.
    // From now on a reload or a display unload waits for the upgrade.
    m_displayReloads.insert(image, upgraded);
    qDebug().noquote() << "m_displayReloads.insert=" + quoted(image);
}

// ---- full-resolution upgrade --------------------------------------------------------------------

QFuture<void> ImageLoader::upgradeToFullRes(SharedLmvImage image)
{
    // The upgrade waits for whatever is under way for the document. Settled is enough: step 1
    // checks what state a failed or cancelled predecessor has left.
    const QFuture<void> start = cont::allSettled({m_displayLoads.value(image, cont::finished()),
                                                  m_displayReloads.value(image, cont::finished()),
                                                  m_displayUnloads.value(image, cont::finished())});
    // The state the three steps share, held by their callbacks and by the running tasks.
    struct Upgrade {
        // The document owns the platform, so this pointer turns null if the document goes first.
        QPointer<QLMVPlatform> platform;
        QSharedPointer<Decoded> decoded = QSharedPointer<Decoded>::create();
        // Frees the detector if the upgrade stops before step 3, where release hands it to the
        // document.
        std::unique_ptr<LMVDetector, void (*)(LMVDetector*)> detector{nullptr, [](LMVDetector* d) { delete d; }};
        std::shared_ptr<QLMVParams> rendered;  // the stack the new platform rendered
    };
    auto up = std::make_shared<Upgrade>();

    // Step 1: decode the file at full size into a new platform object.
    QFuture<int> decodedFuture = cont::then(this, start, [this, image, up](const QFuture<void>&) -> QFuture<int> {
        // The status is read when the step runs, not when the upgrade was asked for. A cancelled
        // future from here skips steps 2 and 3 and leaves the document as it is.
        const LmvImage::LoadStatus s = image->loadStatus();
        // An earlier upgrade may have done the work, or the document left memory meanwhile.
        if (image->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES)
            || (s != LmvImage::ORIGINAL_LOADED && s != LmvImage::EDITED_LOADED) || !image->platform())
            return cont::canceled<int>();
        // The preview platform stays in the document and goes on serving the display during the
        // decode.
        up->platform = new QLMVPlatform(QLMVPlatform::Modes(), image.data());
        QLMVPlatform* full = up->platform.data();
        QLMVPlatform* preview = image->platform();
        const DecodeInput input(image);
        const QString path = quoted(image);
        auto decoded = up->decoded;
        // The task holds the document (both platforms are its children) and the upgrade record:
        // a loader or window that goes meanwhile frees nothing the task still works on.
        return Executor::run<int>(0, CancellationToken(), [full, preview, input, path, decoded, image, up]() -> int {
            qDebug().noquote() << "toFullRes=" + path;
            const int result = input.decodeInto(full);
            if (result == 0)
                decoded->detectedClass = preview->detectClass();
            return result;
        });
    });

    // Step 2, on this thread: the class and category preset go into the document, then the
    // current stack is rendered on the new platform with a detector of its own.
    QFuture<void> rendered = cont::then(this, decodedFuture, [this, image, up](const QFuture<int>& f) -> QFuture<void> {
        if (f.result() != 0) {
            qDebug().noquote() << "Could not upgrade platform to full res. Image=" + quoted(image);
            // The preview platform stays: the new one holds no image.
            if (up->platform)
                up->platform->deleteLater();
            return cont::canceled();
        }
        applyDetectedClass(image, up->decoded->detectedClass);
        // Separate from the document's detector, which a preview render may be using on the old
        // platform at this moment.
        up->detector.reset(QLMVPlatform::defaultDetector());
        QLMVPlatform::resetDetector(up->detector.get(), image->needsPostprocessBGinDetector());
        // Taken after applyDetectedClass, so a category preset is included. The renders below work
        // on copies, which leaves this stack as it was for the comparison in step 3.
        auto params = std::make_shared<QLMVParams>(image->preset()->paramsStack());
        up->rendered = params;
        QLMVPlatform* full = up->platform.data();
        LMVDetector* detector = up->detector.get();
        return Executor::run<void>(0, CancellationToken(), [full, detector, params, image, up] {
            QLMVParams copy(params.get());
            full->applyCorrection(&copy, detector, false);
            QLMVParams copy2(params.get());
            full->applyCorrection(&copy2, detector, true);
        });
    });

    // Step 3: the new platform and detector go into the document; the preview ones go once the
    // preview job that may still use them has ended.
    return cont::then(this, rendered, [this, image, up](const QFuture<void>&) {
        // Both are noted before they are replaced, for the release further down.
        QLMVPlatform* preview = image->platform();
        LMVDetector* oldDetector = image->detector();
        image->setPlatform(up->platform.data());
        image->setDetector(up->detector.release(), image->needsPostprocessBGinDetector());
        // The old connection belongs to the preview platform; the next full-size render connects
        // to the new one.
        dropProgressConnection(image);
        // A preview job started before the swap still works on the old platform and detector. With
        // none running the list stays empty and there is nothing to wait for.
        QList<QFuture<void>> users;
        if (m_lowResApplications.contains(image))
            users << m_lowResApplications.value(image).future;
        // The platform is a child of the document, and either may be gone by the time the release
        // runs, so both are held by pointers that turn null.
        QPointer<QLMVPlatform> old(preview);
        // The document keeps the old detector should this loader go first and drop the step.
        image->retireDetector(oldDetector);
        QPointer<LmvImage> document(image.data());
        cont::whenSettled(this, cont::allSettled(users), [old, oldDetector, document](const QFuture<void>&) {
            if (old)
                old->deleteLater();
            if (document)
                document->freeRetiredDetector(oldDetector);
        });
        image->setAvailableImages(image->availableImages() | LmvImage::ORIGINAL_FULL_RES | LmvImage::EDITED_FULL_RES);
        // The original preview is fetched again too: the old one lies in the platform that goes.
        image->setImages(LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES | LmvImage::EDITED_LOW_RES
                         | LmvImage::EDITED_FULL_RES);
        logClipart(image);
        // Changes made while the task ran are rendered now, on the new platform.
        if (!up->rendered->IsEqual(image->preset()->paramsStack())) {
            applyLowResCorrections(image);
            applyFullResCorrections(image);
        }
    });
}

// ---- reloading ----------------------------------------------------------------------------------

QFuture<void> ImageLoader::displayReload(SharedLmvImage image, bool outsideEdit)
{
    // All-settled: a failed upgrade or a cancelled reload before must not cancel this one.
    const QFuture<void> start = cont::allSettled({m_displayReloads.value(image, cont::finished())});
    // The platform is kept, so load decodes into it again instead of making a new one.
    const QFuture<void> unloaded =
        cont::then(this, start, [this, image](const QFuture<void>&) { return unload(image, false); });
    const QFuture<void> reloaded = cont::then(this, unloaded, [this, image, outsideEdit](const QFuture<void>&) {
        // After an outside edit the models are built anew and the crop goes back to its default; a
        // raw reload keeps both. The models go first, so the crop reset does not reach the old
        // one.
        if (outsideEdit) {
            removeModels(image);
            image->setCropSettings(CropSettings(), IMMEDIATE);
        }
        return loadForDisplay(image);
    });
    // A reload waits for the entry before it, so two raw edits in quick succession give two
    // reloads, one after the other, and the later decode copies the raw record as it is by then. A
    // display unload takes this entry and waits for it too.
    m_displayReloads.insert(image, reloaded);
    return reloaded;
}

QFuture<void> ImageLoader::reload(SharedLmvImage image) { return displayReload(image, true); }

QFuture<void> ImageLoader::reloadRaw(SharedLmvImage image) { return displayReload(image, false); }
