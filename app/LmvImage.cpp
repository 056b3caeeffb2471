/*
 * Carries out edits of one photograph as copy, edit and switch: a change operation returns early
 * when nothing differs, otherwise it edits the result of cloneState and hands it to setState,
 * which sends the undo command, renews the strength base and reports what changed. Renderings take
 * a separate path: setImages pulls them from the platform into four slots, cacheImages can lay
 * deep copies over them, and image reads the copy first. The thumbnail is drawn from the
 * low-resolution edited slot. updateParamsFromDetector bypasses the switch and writes the detected
 * strength straight into the current state.
 */
#include "LmvImage.h"

#include "ImageModel.h"
#include "ParameterHelpers.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "PresetGroup.h"
#include "QLMVPlatform.h"

#include <QDir>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QUndoStack>

namespace {
// Renderings are taken over in this order.
constexpr LmvImage::ImageType TAKE_ORDER[] = {LmvImage::ORIGINAL_FULL_RES, LmvImage::ORIGINAL_LOW_RES,
                                             LmvImage::EDITED_FULL_RES, LmvImage::EDITED_LOW_RES};
}  // namespace

LmvImage::LmvImage(QString filePath, QObject* parent)
    : Undoable(parent), m_filePath(std::move(filePath)), m_stackManager(new StackManager(this)),
      m_state(new LmvImageState())
{
    // Queued signals can carry these types only once they are registered; repeating this for each
    // document does no harm.
    qRegisterMetaType<SharedLmvImageState>("SharedLmvImageState");
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    qRegisterMetaType<QSharedPointer<Preset>>();
    qRegisterMetaType<QList<LMV_FACE>>();
    qRegisterMetaType<LmvImage::StateProperties>("LmvImage::StateProperties");
    qRegisterMetaType<LmvImage::ImageTypes>("LmvImage::ImageTypes");
    qRegisterMetaType<LmvImage::LoadStatus>("LmvImage::LoadStatus");
    qRegisterMetaType<LmvImage::VisibilityStatus>("LmvImage::VisibilityStatus");
    // The platform's RAW defaults go straight into the first state, without setState, so they are
    // no undo step.
    auto raw = QLMVPlatform::defaultRawParams();
    *m_state->rawParams = *raw;
}

LmvImage::~LmvImage()
{
    // The document owns its detector: the loader takes back an old one it replaces or unloads.
    delete m_detector;
    // A detector still on this list must not be made current again through setDetector, or it
    // would be deleted twice here.
    qDeleteAll(m_retiredDetectors);
    for (QImage*& copy : m_cached) {
        delete copy;
        copy = nullptr;
    }
}

// ---- the state switch ---------------------------------------------------------------------------

void LmvImage::setState(SharedLmvImageState state, QString cmdId, PushOption opt)
{
    // Must come before m_state is replaced: the command needs the old state as well as the new
    // one.
    emit stateChanged(new BaseCommand<LmvImageState>(cmdId, opt, this, state, m_state), opt);

    // Any edit but a slider move takes the edited main block as the new strength base and records
    // the slider's distance from 100: at 130 the offset becomes 30. An "uber" change keeps the old
    // base, so that successive slider moves do not build on each other's results.
    if (cmdId != QLatin1String("uber")) {
        state->uber->uberOffset = state->uber->uberStrength - 100;
        state->uber->params = *state->preset->params(0);
        m_detectorStrengthApplied = false;
    }

    const SharedLmvImageState previous = m_state;
    m_state = state;

    StateProperties props;
    const UberSettings& pu = *previous->uber;
    const UberSettings& nu = *state->uber;
    // Compared by value, since cloneState gives each state its own records and the pointers differ
    // even when nothing was edited. An edit of the main block reports UBER besides CORRECTIONS,
    // because the base above moved with it.
    if (previous->uber != state->uber
        && (!(pu.params == nu.params) || pu.uberStrength != nu.uberStrength || pu.uberOffset != nu.uberOffset))
        props |= UBER;
    if (*previous->rawParams != *state->rawParams)
        props |= RAW;
    if (*previous->preset != *state->preset)
        props |= CORRECTIONS;
    if (previous->cropSettings != state->cropSettings)
        props |= CROP;
    emit requestStateChange(state, props);
}

SharedLmvImageState LmvImage::cloneState() const { return SharedLmvImageState(new LmvImageState(m_state.data())); }

QUndoStack* LmvImage::undoStack() const { return m_stackManager->undoStack(); }

// ---- change operations --------------------------------------------------------------------------

void LmvImage::setCropSettings(CropSettings settings, PushOption opt)
{
    if (!(settings != m_state->cropSettings))
        return;
    SharedLmvImageState copy = cloneState();
    copy->cropSettings = settings;
    setState(copy, QStringLiteral("crop"), opt);
}

void LmvImage::setPreset(QSharedPointer<Preset> preset, QString cmdId, PushOption opt)
{
    // Cleared even when the call then returns early.
    m_needsCategoryPreset = false;
    // A state always holds a preset: the renderers and the strength base read its blocks.
    if (!preset || preset == m_state->preset)
        return;
    SharedLmvImageState copy = cloneState();
    copy->preset = preset;
    // A persistent preset puts the slider back to 100, which setState turns into offset 0; another
    // preset keeps the slider, so 130 stays 130 with offset 30.
    const bool persistent = preset && preset->isPersistent();
    if (persistent)
        copy->uber->uberStrength = 100;
    setState(copy, cmdId, opt);
    // Announced after the switch, so a receiver that reads the document finds the new preset in
    // place.
    if (persistent && preset != m_latestPersistentPreset) {
        m_latestPersistentPreset = preset;
        emit requestLatestPersistentPresetChange(preset);
    }
}

void LmvImage::setCorrectionParams(LMVParams params, QString cmdId, PushOption opt)
{
    if (!(params != *m_state->preset->params(0)))
        return;
    SharedLmvImageState copy = cloneState();
    *copy->preset->params(0) = params;
    // Edited values leave the preset's group; the clone has a preset of its own, so the previous
    // state keeps its group.
    copy->preset->group = nullptr;
    setState(copy, cmdId, opt);
}

void LmvImage::setCorrectionParamsGF(const QLMVParams& paramsStack, QString id, PushOption opt)
{
    // Compares and copies the whole parameter stack, where setCorrectionParams handles block 0
    // alone.
    if (m_state->preset->paramsStack()->IsEqual(&paramsStack))
        return;
    SharedLmvImageState copy = cloneState();
    copy->preset->paramsStack()->CopyParams(&paramsStack);
    copy->preset->group = nullptr;
    setState(copy, id, opt);
}

void LmvImage::setCorrectionParamsRaw(QSharedPointer<LMVRAWParams> params)
{
    const bool proceed = !m_state->rawParams || (params && *params != *m_state->rawParams);
    if (!proceed)
        return;
    SharedLmvImageState copy = cloneState();
    // The state shares the caller's record, so changing that record later would also change this
    // state.
    copy->rawParams = params;
    copy->preset->group = nullptr;
    setState(copy, QStringLiteral("RAWParams"), IMMEDIATE);
}

void LmvImage::setUberValue(int value, PushOption opt, bool reset)
{
    QSharedPointer<UberSettings> settings(new UberSettings(*m_state->uber));
    settings->uberStrength = value;
    if (reset)
        settings->uberOffset = 0;
    LMVParams scaled{};
    // Scales from the stored base, not from the current block: going to 120 and then to 150
    // computes both from the same base. If the resulting block equals the current one, the call
    // ends and the new slider value is not stored either.
    uberParams(&scaled, *settings);
    if (!(scaled != *m_state->preset->params(0)))
        return;
    SharedLmvImageState copy = cloneState();
    copy->uber = settings;
    *copy->preset->params(0) = scaled;
    copy->preset->group = nullptr;
    setState(copy, QStringLiteral("uber"), opt);
}

bool LmvImage::isSkipped() const
{
    const LMVParams* p = m_state->preset ? m_state->preset->params(0) : nullptr;
    return p && p->bSkip;
}

void LmvImage::setSkipped(bool skipped)
{
    const LMVParams* p = m_state->preset ? m_state->preset->params(0) : nullptr;
    if (!p || p->bSkip == skipped)
        return;
    LMVParams copy = *p;
    copy.bSkip = skipped;
    // Skipping is thus an undoable correction like the others, and it detaches the preset from its
    // group too.
    setCorrectionParams(copy, QStringLiteral("skip"), IMMEDIATE);
}

void LmvImage::togleSkipped() { setSkipped(!isSkipped()); }

// ---- plain values -------------------------------------------------------------------------------

void LmvImage::setIndex(int index)
{
    // The plain setters stay silent on an unchanged value, which ends loops between bound objects,
    // and store before they emit, so a receiver reads the new value.
    if (index == m_index)
        return;
    m_index = index;
    emit requestIndexChange(index);
}

void LmvImage::setImageSizes(QSize fullRes, QSize lowRes)
{
    if (fullRes == m_sizeFullRes && lowRes == m_sizeLowRes)
        return;
    m_sizeFullRes = fullRes;
    m_sizeLowRes = lowRes;
    emit requestImageSizeChange();
}

void LmvImage::setLoadStatus(LoadStatus status)
{
    if (status == m_loadStatus)
        return;
    m_loadStatus = status;
    emit requestLoadStatusChange(status);
}

void LmvImage::setImageModel(ImageModel* model)
{
    if (model == m_imageModel)
        return;
    m_imageModel = model;
    if (model) {
        // The thumbnail shows the crop and the view transform, so either change has to redraw it.
        connect(model, &ImageModel::requestCropChange, this, &LmvImage::createAndCacheThumbnail);
        connect(model, &ImageModel::requestTransformChange, this, &LmvImage::createAndCacheThumbnail);
    }
    emit requestImageModelChange(model);
}

void LmvImage::setSFBFacesModel(SFBFacesModel* model)
{
    if (model == m_sfbFacesModel)
        return;
    m_sfbFacesModel = model;
    emit requestSFBFacesModelChange(model);
}

void LmvImage::setShouldComputeFullRes(bool shouldCompute)
{
    if (shouldCompute == m_shouldComputeFullRes)
        return;
    m_shouldComputeFullRes = shouldCompute;
    emit requestShouldComputeFullResChange(shouldCompute);
}

void LmvImage::setAvailableImages(ImageTypes availableImages)
{
    if (availableImages == m_availableImages)
        return;
    m_availableImages = availableImages;
    emit requestAvailableImagesChange(availableImages);
}

void LmvImage::setVisibilityStatus(VisibilityStatus status)
{
    if (status == m_visibilityStatus)
        return;
    m_visibilityStatus = status;
    emit requestVisibilityStatusChange(status);
}

void LmvImage::setSFBFaces(QList<LMV_FACE> sfbFaces)
{
    if (!sfbFaces.isSharedWith(m_sfbFaces))
        m_sfbFaces = sfbFaces;
    // Emitted even for an unchanged list, unlike in the setters above.
    emit requestSfbFacesChange(m_sfbFaces);
}

// ---- renderings ---------------------------------------------------------------------------------

int LmvImage::slot(ImageType type)
{
    switch (type) {
    case ORIGINAL_LOW_RES: return 0;
    case ORIGINAL_FULL_RES: return 1;
    case EDITED_LOW_RES: return 2;
    case EDITED_FULL_RES: return 3;
    }
    // A combination of flags has no slot: 1 | 4 gives 5, which ends here, and image() then returns
    // a null image.
    return -1;
}

QImage LmvImage::image(ImageType type) const
{
    const int i = slot(type);
    if (i < 0)
        return QImage();
    return m_cached[i] ? *m_cached[i] : m_images[i];
}

bool LmvImage::isPlatformOwned(const QImage& image) { return image.text(QStringLiteral("owned")) == QLatin1String("platform"); }

void LmvImage::setImages(ImageTypes changedImages)
{
    for (ImageType type : TAKE_ORDER) {
        if (!changedImages.testFlag(type))
            continue;
        if (m_platform) {
            const bool original = type == ORIGINAL_FULL_RES || type == ORIGINAL_LOW_RES;
            const bool fullRes = type == ORIGINAL_FULL_RES || type == EDITED_FULL_RES;
            m_platform->getImage(rendering(type), original, fullRes);
            if (type == EDITED_LOW_RES)
                createAndCacheThumbnail();
        } else {
            rendering(type) = QImage();
        }
    }
    // Old copies must go before the signal, since image() prefers them and receivers would be
    // given the previous rendering.
    deleteCachedImages(changedImages);
    emit requestImageChange(changedImages);
    if (changedImages.testFlag(ORIGINAL_FULL_RES))
        emit requestImageReadyForPrint();
}

void LmvImage::cacheImages()
{
    deleteCachedImages(ALL_IMAGES);
    bool copied = false;
    for (int i = 0; i < 4; ++i) {
        if (isPlatformOwned(m_images[i])) {
            // QImage::copy duplicates the pixels, so the copy does not depend on the platform's
            // buffer. Images without the platform tag get no copy and are read from their slot.
            m_cached[i] = new QImage(m_images[i].copy());
            copied = true;
        }
    }
    if (copied)
        emit requestImageChange(ALL_IMAGES);
}

void LmvImage::deleteCachedImages(ImageTypes imageTypes)
{
    for (ImageType type : TAKE_ORDER) {
        if (!imageTypes.testFlag(type))
            continue;
        QImage*& copy = m_cached[slot(type)];
        delete copy;
        copy = nullptr;
    }
}

bool LmvImage::createAndCacheThumbnail()
{
    // Reads the slot rather than image(): setImages calls this while an outdated cached copy may
    // still exist.
    const QImage edited = rendering(EDITED_LOW_RES);
    if (edited.width() < 1 || edited.height() < 1 || !m_imageModel || m_filePath.isEmpty())
        return false;
    const QRectF crop = m_imageModel->cropRectLowRes();
    // The canvas takes the crop's aspect ratio with its long side at 200: a 600 x 400 crop gives
    // 200 x 133, a 400 x 600 crop 133 x 200.
    const float f = float(crop.width() / crop.height());
    const QSize canvas = f < 1.0f ? QSize(int(THUMB_CANVAS * f), THUMB_CANVAS)
                                  : QSize(THUMB_CANVAS, int(THUMB_CANVAS / f));
    QPixmap pixmap(canvas);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double s = crop.size().scaled(QSizeF(canvas), Qt::KeepAspectRatio).width() / crop.width();
        const QRectF mapped = QTransform::fromScale(s, s).mapRect(crop);
        // Puts the centre of the scaled crop on the centre of the canvas. The clip is set before
        // the view transform is added, because the crop is given in the coordinates of the
        // transformed image.
        painter.translate(canvas.width() / 2.0 - (mapped.width() / 2.0 + mapped.x()),
                          canvas.height() / 2.0 - (mapped.height() / 2.0 + mapped.y()));
        painter.scale(s, s);
        painter.setClipRect(crop);
        const QTransform view = m_imageModel->viewTransform();
        // Moves the transformed image's bounding box back to the origin: a 600 x 400 image turned
        // by 90 degrees spans x from -400 to 0 and is shifted by 400.
        painter.translate(-view.mapRect(QRectF(edited.rect())).topLeft());
        painter.setTransform(view, true);
        painter.drawImage(QPointF(0.0, 0.0), edited);
    }
    // The painter's block has ended by now, as painting must finish before the pixmap is read.
    // Multiplying first matters in integers: 133 * 94 / 200 gives 62, while 94 / 200 alone would
    // be 0.
    const QPixmap thumb =
        pixmap.scaledToWidth(canvas.width() * THUMB_SCALED / THUMB_CANVAS, Qt::SmoothTransformation);
    // The key uses native separators, so a lookup must convert the path the same way. If the cache
    // refuses the pixmap, no signal goes out, yet the result is still true.
    if (QPixmapCache::insert(QDir::toNativeSeparators(m_filePath), thumb))
        emit requestThumbChanged(m_filePath);
    return true;
}

// ---- detector -----------------------------------------------------------------------------------

void LmvImage::setDetector(LMVDetector* detector, bool needsPostprocessBGinDetector)
{
    // The previous detector is not deleted here; the caller must hold its pointer beforehand.
    QMutexLocker lock(&m_detectorMutex);
    m_detector = detector;
    m_detectorStrengthApplied = false;
    m_needsPostprocessBGinDetector = needsPostprocessBGinDetector;
}

void LmvImage::retireDetector(LMVDetector* detector)
{
    // The current detector is refused, so call setDetector with the replacement first. Refusing
    // duplicates keeps the destructor from deleting one twice.
    if (detector && detector != m_detector && !m_retiredDetectors.contains(detector))
        m_retiredDetectors.append(detector);
}

void LmvImage::freeRetiredDetector(LMVDetector* detector)
{
    // Deletes only what is on the list, so a repeated call does nothing.
    if (m_retiredDetectors.removeOne(detector))
        delete detector;
}

bool LmvImage::getDetectorBG(unsigned int* rgb)
{
    QMutexLocker lock(&m_detectorMutex);
    // On false, *rgb is left untouched.
    if (!m_detector || !m_detector->bDoneBGDetection)
        return false;
    *rgb = m_detector->rgbBG;
    return true;
}

int LmvImage::exposureStrength() const
{
    const LMVParams* p = m_state->preset->params(0);
    // The detected exposure counts only while ASSOn is set and detection has finished; otherwise
    // the block's own strength is used.
    if (p->ASSOn && m_detector && m_detector->bAutoExposureDone)
        return m_detector->nAutoexposure;
    return p->strength;
}

void LmvImage::updateParamsFromDetector()
{
    const int e = exposureStrength();
    m_state->preset->params(0)->strength = e;
    // Only the first call after a new base or detector corrects the base too; later calls leave it
    // alone.
    if (!m_detectorStrengthApplied) {
        m_state->uber->params.strength = e;
        m_detectorStrengthApplied = true;
    }
}

QString LmvImage::clipartDetectorSpecimen()
{
    if (!m_detector)
        return QString();
    QString out;
    out.reserve(900);
    out += QString::number(m_detector->CartoonVersion) + QLatin1Char(',');
    // Gives the version and 90 values of up to six significant digits, 91 fields in all; the last
    // comma is cut off below.
    for (int i = 0; i < CLIPART_DESCRIPTORS; ++i)
        out += QString::number(m_detector->CartoonDetectors[i], 'g', 6) + QLatin1Char(',');
    out.chop(1);
    return out;
}
