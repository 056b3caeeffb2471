// The Qt side of one platform object: creates it from the environment's folders (or wraps one a
// host made), converts parameter stacks, turns platform pixels into QImages tagged with who owns
// them ("owned": "platform" or "app"), and relays full-size progress as a signal.
#pragma once

#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <memory>
#include <string>

class QLMVParams;

namespace LMV {
// Constants shared by all users of the header; they are defined, and filled at start-up, in the
// source file.
extern const LMVParams DEFAULT_PARAMS;
extern const std::shared_ptr<LMVRAWParams> DEFAULT_RAW_PARAMS;
}  // namespace LMV

// Holds one platform pointer that is set in the constructor and not changed afterwards. It may be
// null when creation failed, and hasImage() then answers false.
class QLMVPlatform : public QObject {
    Q_OBJECT
public:
    // Each value is a separate bit, so modes combine: LOWRES_ONLY with SINGLETHREADED_LMV is 2 | 8
    // = 10.
    enum Mode {
        LOWRES_ONLY = 2,
        LOWRES_PRECALC = 4,
        SINGLETHREADED_LMV = 8,
    };
    Q_DECLARE_FLAGS(Modes, Mode)
    Q_FLAG(Modes)

    explicit QLMVPlatform(Modes modes = Modes(), QObject* parent = nullptr);
    QLMVPlatform(const QString& productId, const QString& binDir, const QString& workDir, const QString& lutDir,
                 Modes modes = Modes(), QObject* parent = nullptr);
    // With hostOwned true the host keeps the platform and has to let it outlive this wrapper.
    QLMVPlatform(ILMVPlatform* platform, bool hostOwned, QObject* parent = nullptr);
    ~QLMVPlatform() override;

    // The new object has no parent, so the caller deletes it.
    QLMVPlatform* createCopy(Modes modes);
    // A borrowed pointer: the wrapper still holds the reference, so the caller must not release
    // it.
    ILMVPlatform* platform() const { return m_platform; }

    // ---- records ------------------------------------------------------------------------------
    static LMVParams* defaultParams();
    static void initializeDefaultParams(LMVParams* params);
    static void initializeEmptyParams(LMVParams* params);
    static std::shared_ptr<LMVRAWParams> defaultRawParams();
    static void initializeDefaultRawParams(const std::shared_ptr<LMVRAWParams>& params);
    static LMVDetector* defaultDetector();
    static void resetDetector(LMVDetector* detector, bool doBG);
    static bool isRaw(const QString& path, std::string* camera = nullptr, std::string* lens = nullptr);
    static void updateFaceRectAndAngle(LMV_FACE* face);
    // The array is the caller's to release with std::free; null stands for no faces.
    static LMV_FACE* fromLMVQList(const QList<LMV_FACE>& faces);
    // The name a save writes to: other extensions become ".jpg".
    static QString outputFileName(const QString& destination);
    // The transform that shows a w x h thumbnail stored with EXIF `orientation` upright.
    static QTransform orientationTransform(int orientation, int w, int h);

    // ---- images -----------------------------------------------------------------------------
    int loadImageFromFile(const QString& path, LMVParams* params, int previewSize, float* scaling,
                          void* rawLibHandle, LMVRAWParams* rawParams, const QList<LMV_FACE>& faces = {});
    int processImageFromPath(const QString& src, const QString& dst, QLMVParams* params, bool doPrecalc,
                             LMVSaveSettings* saveSettings, LMVCropSettings* cropSettings, bool fixExifOrientation,
                             const QString& exifComment, LMVImageTransfer* reserved, int fileNum, int filesTotal,
                             void* rawLibHandle, LMVRAWParams* rawParams, const QList<LMV_FACE>& faces = {});
    // In this call and the next two, the images passed in are left untouched when the status is
    // not LMVSTATUS_OK.
    int getImage(QImage& image, bool original, bool fullSize);
    int getThumbnail(QImage& image, const QString& path, const QSize& size);
    int getMask(QImage& first, QImage& second, int layerA, int layerB, const QSize& size, QLMVParams* params);
    int applyCorrection(QLMVParams* params, LMVDetector* detector, bool needFull);
    int applyCorrectionFullAsync(QLMVParams* params);
    int applyPhotoshopColorCorrection(bool fullSize);
    // This and both face-list calls return -3 when no image is loaded.
    int getHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original);
    int getFaceList(LMV_FACE** faces, int* count);
    int getFaceListFD(LMV_FACE_FD** faces, int* count);
    int replaceFace(const LMV_FACE* face);
    int ResetFaces();
    // Accepts exactly one face, and writes the id it chose into the caller's record.
    int addFaces(LMV_FACE* faces, int count);
    int getImageProperties(bool* isRaw, std::string& camera, std::string& lens, int* fullWidth, int* fullHeight);
    int toLowRes();
    QStringList getListOfLutGuids();
    QSize lowResImageSize();
    QSize fullResImageSize();
    bool hasImage();
    // toFull maps from low-resolution to full-resolution pixels, and false maps the other way.
    // Without a source image the point comes back unchanged.
    QPoint transformPoint(const QPoint& point, bool toFull);
    QRect transformRect(const QRect& rect, bool toFull);
    int detectClass();
    bool dumpRaw(bool full, bool alsoTiff);

    // Static so that it can be passed as a plain function pointer; wrapper must be the
    // QLMVPlatform that started the work, or null for no signal.
    static bool correctionCallBack(int current, int total, void* wrapper);

signals:
    // Emitted from the thread that calls correctionCallBack, which need not be the one this object
    // lives on.
    void progress(int current, int total);

private:
    QSize originalSize(bool fullSize);

    ILMVPlatform* m_platform = nullptr;
    // Decides whether the destructor calls Release() on m_platform.
    bool m_hostOwned = false;
};

// Lets two Mode values be joined with | into Modes; it has to stand outside the class, after the
// flags type is complete.
Q_DECLARE_OPERATORS_FOR_FLAGS(QLMVPlatform::Modes)
