// The document of one opened photograph: its file, the correction state the user edits with its
// undo history, the four renderings the views show, the analysis results, the models the views
// bind to and the load bookkeeping of the loader and the page logic. Every change of the state
// goes through the state switch (setState), which records an undoable command and reports the
// changed parts with requestStateChange. GUI thread only, except the detector, which the loader's
// workers fill and which the detector mutex guards.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"
#include "LmvImageState.h"
#include "StackManager.h"
#include "TransformModel.h"

#include <QFlags>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class ImageModel;
class PresetManager;
class Preset;
class QLMVParams;
class QLMVPlatform;
class QUndoStack;
class SFBFacesModel;

class LmvImage : public Undoable, public UndoState<LmvImageState> {
    Q_OBJECT
public:
    enum LoadStatus { NOT_LOADED = 0, ORIGINAL_LOADED = 1, EDITED_LOADED = 2, UNLOADED = 3, LOAD_FAILED = 4 };
    Q_ENUM(LoadStatus)
    enum VisibilityStatus { HIDDEN = 1, VISIBLE = 2, DISPLAYED = 3 };
    Q_ENUM(VisibilityStatus)
    enum ImageType { ORIGINAL_LOW_RES = 1, ORIGINAL_FULL_RES = 2, EDITED_LOW_RES = 4, EDITED_FULL_RES = 8 };
    Q_DECLARE_FLAGS(ImageTypes, ImageType)
    Q_FLAG(ImageTypes)
    enum StateProperty { RAW = 1, UBER = 2, CORRECTIONS = 4, CROP = 8, ORIGINAL = 16 };
    Q_DECLARE_FLAGS(StateProperties, StateProperty)
    Q_FLAG(StateProperties)

    static constexpr ImageTypes ALL_IMAGES =
        ImageTypes(ORIGINAL_LOW_RES | ORIGINAL_FULL_RES | EDITED_LOW_RES | EDITED_FULL_RES);
    // Film-strip thumbnails: drawn on a canvas whose long side is this many pixels...
    static constexpr int THUMB_CANVAS = 200;
    // ...and then scaled to this share of it (94 / 200).
    static constexpr int THUMB_SCALED = 94;
    static constexpr int CLIPART_DESCRIPTORS = 90;

    explicit LmvImage(QString filePath = QString(), QObject* parent = nullptr);
    ~LmvImage() override;

    // The state switch.
    void setState(SharedLmvImageState state, QString cmdId, PushOption opt) override;

    int index() const { return m_index; }
    QString filePath() const { return m_filePath; }
    QImage image(ImageType type) const;
    QSharedPointer<Preset> preset() const { return m_state->preset; }
    QSharedPointer<UberSettings> uber() const { return m_state->uber; }
    QSharedPointer<Preset> latestPersistentPreset() const { return m_latestPersistentPreset; }
    QSharedPointer<LMVRAWParams> rawParams() const { return m_state->rawParams; }
    CropSettings cropSettings() const { return m_state->cropSettings; }
    QLMVPlatform* platform() const { return m_platform; }
    QSize sizeFullRes() const { return m_sizeFullRes; }
    QSize sizeLowRes() const { return m_sizeLowRes; }
    LoadStatus loadStatus() const { return m_loadStatus; }
    // Why the last load failed, in the reader's words; empty when it did not fail or gave no reason.
    QString loadFailure() const { return m_loadFailure; }
    void setLoadFailure(const QString& reason) { m_loadFailure = reason; }
    LMVDetector* detector() const { return m_detector; }
    ImageModel* imageModel() const { return m_imageModel; }
    SFBFacesModel* sfbFacesModel() const { return m_sfbFacesModel; }
    bool shouldComputeFullRes() const { return m_shouldComputeFullRes; }
    ImageTypes availableImages() const { return m_availableImages; }
    VisibilityStatus visibilityStatus() const { return m_visibilityStatus; }
    int loadPriority() const { return m_loadPriority; }
    QUndoStack* undoStack() const;
    QList<LMV_FACE> sfbFaces() const { return m_sfbFaces; }
    int detectedClass() const { return m_detectedClass; }
    SharedLmvImageState cloneState() const;
    bool needsPostprocessBGinDetector() const { return m_needsPostprocessBGinDetector; }

    int exposureStrength() const;
    void updateParamsFromDetector();
    bool getDetectorBG(unsigned int* rgb);
    bool isSkipped() const;
    void setSkipped(bool skipped);
    void togleSkipped();
    static bool isPlatformOwned(const QImage& image);

signals:
    void requestIndexChange(int newIndex);
    void requestStateChange(SharedLmvImageState state, LmvImage::StateProperties props);
    void requestLatestPersistentPresetChange(QSharedPointer<Preset> preset);
    void requestImageChange(LmvImage::ImageTypes changes);
    void requestLoadStatusChange(LmvImage::LoadStatus status);
    void requestImageModelChange(ImageModel* model);
    void requestSFBFacesModelChange(SFBFacesModel* model);
    void requestShouldComputeFullResChange(bool shouldCompute);
    void requestAvailableImagesChange(LmvImage::ImageTypes availableImages);
    void requestVisibilityStatusChange(LmvImage::VisibilityStatus status);
    void requestSfbFacesChange(QList<LMV_FACE> faces);
    void requestImageSizeChange();
    void showMask();
    void hideMask();
    void requestThumbChanged(QString filepath);
    void requestImageReadyForPrint();

public slots:
    void setIndex(int index);
    void setPlatform(QLMVPlatform* platform) { m_platform = platform; }
    void setCropSettings(CropSettings settings, PushOption opt = IMMEDIATE);
    void setPreset(QSharedPointer<Preset> preset, QString cmdId, PushOption opt = IMMEDIATE);
    void setCorrectionParams(LMVParams params, QString cmdId, PushOption opt = IMMEDIATE);
    void setCorrectionParamsGF(const QLMVParams& paramsStack, QString id, PushOption opt = IMMEDIATE);
    void setCorrectionParamsRaw(QSharedPointer<LMVRAWParams> params);
    void setUberValue(int value, PushOption opt, bool reset = false);
    void setImages(LmvImage::ImageTypes changedImages);
    void setImageSizes(QSize fullRes, QSize lowRes);
    void setLoadStatus(LmvImage::LoadStatus status);
    // The document owns the detector it is given; one it is given in its place goes back to the caller.
    void setDetector(LMVDetector* detector, bool needsPostprocessBGinDetector = false);
    // A detector replaced while jobs may still use it: kept until freeRetiredDetector, or else
    // until the document goes (every job holds its document).
    void retireDetector(LMVDetector* detector);
    void freeRetiredDetector(LMVDetector* detector);
    void setImageModel(ImageModel* model);
    void setSFBFacesModel(SFBFacesModel* model);
    void setShouldComputeFullRes(bool shouldCompute);
    void setAvailableImages(LmvImage::ImageTypes availableImages);
    void setVisibilityStatus(LmvImage::VisibilityStatus status);
    void cacheImages();
    void deleteCachedImages(LmvImage::ImageTypes imageTypes);
    void setSFBFaces(QList<LMV_FACE> sfbFaces);
    bool createAndCacheThumbnail();
    void setLoadPriority(int iLoadPriority) { m_loadPriority = iLoadPriority; }
    QString clipartDetectorSpecimen();
    void setDetectedClass(int detectedClass) { m_detectedClass = detectedClass; }
    void setNeedsCategoryPreset(bool needsCategoryPreset) { m_needsCategoryPreset = needsCategoryPreset; }
    bool needsCategoryPreset() const { return m_needsCategoryPreset; }
    void setPresetManager(PresetManager* pm) { m_presetManager = pm; }
    PresetManager* presetManager() const { return m_presetManager; }

private:
    static int slot(ImageType type);
    QImage& rendering(ImageType type) { return m_images[qMax(0, slot(type))]; }  // one of the four flags

    QString m_filePath;
    int m_index = -1;
    QSharedPointer<Preset> m_latestPersistentPreset;
    QLMVPlatform* m_platform = nullptr;
    QSize m_sizeFullRes{-1, -1};
    QSize m_sizeLowRes{-1, -1};
    LoadStatus m_loadStatus = NOT_LOADED;
    QString m_loadFailure;
    QImage m_images[4];  // indexed by slot(): original low, original full, edited low, edited full
    LMVDetector* m_detector = nullptr;
    QList<LMVDetector*> m_retiredDetectors;
    ImageModel* m_imageModel = nullptr;
    SFBFacesModel* m_sfbFacesModel = nullptr;
    ImageTypes m_availableImages;
    VisibilityStatus m_visibilityStatus = HIDDEN;
    int m_loadPriority = 0;
    StackManager* m_stackManager;
    SharedLmvImageState m_state;
    QList<LMV_FACE> m_sfbFaces;
    bool m_detectorStrengthApplied = false;
    QMutex m_detectorMutex;
    bool m_shouldComputeFullRes = false;
    QImage* m_cached[4] = {nullptr, nullptr, nullptr, nullptr};
    bool m_needsPostprocessBGinDetector = false;
    int m_detectedClass = -1;
    bool m_needsCategoryPreset = true;
    PresetManager* m_presetManager = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LmvImage::ImageTypes)
Q_DECLARE_OPERATORS_FOR_FLAGS(LmvImage::StateProperties)

using SharedLmvImage = QSharedPointer<LmvImage>;
Q_DECLARE_METATYPE(LMV_FACE)
Q_DECLARE_METATYPE(SharedLmvImage)
