// The reader engine: construction, state accessors and the delegation of each step to the
// plug-in (1 done, 0 failed, -1 the engine's default).

#include "CameraReader/CameraReaderPrivate.h"

#include "Utilities/BError.h"
#include "Utilities/Image/CSIMDUtils.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Globals/Globals.h"
#include "Utilities/Image/ICancellationSource.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

// Both values are computed once, during static initialisation, and are shared by every reader.
bool CameraReader::m_sbHasSIMD = CSIMDUtils::checkSIMD();
int CameraReader::m_snSIMDVersion = CSIMDUtils::getSIMDVersion();

// A null descriptor is replaced by a default one, so the rest of the class can dereference
// d->descriptor without a check. The group may be null, and the methods that read it test for
// that.
CameraReader::CameraReader(CameraGroupDescriptor* group, CameraDescriptor* descriptor, const BString& fileName)
    : d(new Private)
{
    d->group = group;
    d->descriptor = descriptor ? descriptor : new CameraDescriptor;
    d->fileName = fileName;
    // The black string decides for all three maps: when it is empty, the white and threshold
    // strings are not parsed either and the maps stay as they were constructed.
    if (!d->descriptor->black().isEmpty()) {
        fillMapFromCameraTypeString(d->blackByIso, d->descriptor->black());
        fillMapFromCameraTypeString(d->whiteByIso, d->descriptor->white());
        fillMapFromCameraTypeString(d->thresholdByIso, d->descriptor->threshold());
    }
    {
        QMutexLocker lock(&d->nnProfileLock);
        d->nnProfiles = NNProfile_tag();
    }
    // Created last, because it is handed this reader and the descriptor, group and file name
    // should already be in place when it looks at them.
    d->objectsFactory = new CameraReaderObjectsFactory(this);
}

// The order matters. The factory and the plug-in both know this reader, so they go while the
// private state still exists, and the descriptor goes last. The group is left alone because the
// reader does not own it.
CameraReader::~CameraReader()
{
    delete d->objectsFactory;
    d->objectsFactory = nullptr;
    {
        // The mutex is a member of d, so this scope has to close before d is deleted; otherwise
        // the locker would unlock a destroyed mutex.
        QMutexLocker lock(&d->nnProfileLock);
        for (unsigned char*& p : d->nnProfiles.data) {
            // Whoever fills a slot must allocate it with new[]. Empty slots need no test, as
            // delete[] accepts null.
            delete[] p;
            p = nullptr;
        }
    }
    delete d->plugin;
    d->plugin = nullptr;
    CameraDescriptor* descriptor = d->descriptor;
    // The descriptor pointer was copied out above because d can no longer be read after this.
    delete d;
    delete descriptor;
}

// ---- switches and defaults from the library's globals ----

ICameraReaderObjectsFactory* CameraReader::objectsFactory() const { return d->objectsFactory; }
// The three processing switches count as on while no globals object exists, so a reader used
// without one applies the full processing.
bool CameraReader::applyGains() const { return globals ? globals->applyGains : true; }
bool CameraReader::inputScale() const { return globals ? globals->inputScale : true; }
bool CameraReader::blackSub() const { return globals ? globals->blackSub : true; }
// Off without globals, unlike the switches above; it only enables the crop report in parseMaker.
bool CameraReader::profilerMode() const { return globals ? globals->profilerMode : false; }
QString CameraReader::defaultTIFFProfile() const { return globals ? QString(globals->defaultTIFFProfile) : QString(); }
QString CameraReader::defaultJPEGProfile() const { return globals ? QString(globals->defaultJPEGProfile) : QString(); }

// ---- state ----

int CameraReader::temp() const { return d->temp; }
int CameraReader::tint() const { return d->tint; }
void CameraReader::setTemp(int v) { d->temp = v; }
void CameraReader::setTint(int v) { d->tint = v; }
int CameraReader::iso() const { return d->iso; }
void CameraReader::setISO(int v) { d->iso = v; }
int CameraReader::baseISO() const { return d->descriptor->baseISO(); }
int CameraReader::rawWidth() const { return d->rawWidth; }
void CameraReader::setRawWidth(int v) { d->rawWidth = v; }
int CameraReader::rawHeight() const { return d->rawHeight; }
void CameraReader::setRawHeight(int v) { d->rawHeight = v; }
// Each factor is widened before the multiplication. In plain int, 50000 x 50000 = 2500000000 would
// already exceed the limit of 2147483647.
int64_t CameraReader::rawPixelCount() const { return int64_t(d->rawWidth) * int64_t(d->rawHeight); }
int CameraReader::grx() const { return d->descriptor->grx(); }
int CameraReader::gry() const { return d->descriptor->gry(); }
// The phase is kept in the descriptor, not in the private state, so this changes what descriptor()
// shows as well.
void CameraReader::set_grx(int v) { d->descriptor->setGrx(v); }
void CameraReader::set_gry(int v) { d->descriptor->setGry(v); }
int CameraReader::byteOrder() const { return d->byteOrder; }
void CameraReader::setByteOrder(int v) { d->byteOrder = v; }
BString CameraReader::fileName() const { return d->fileName; }
// Qt's file-name encoding, for interfaces that take a char path; the result is a temporary, so
// keep the array alive while its pointer is in use.
QByteArray CameraReader::local8bitFileName() const { return QFile::encodeName(QString(d->fileName)); }
QString CameraReader::qualName() const { return d->group ? d->group->qualName() : QString(); }
QString CameraReader::make() const { return QString(d->make); }
QString CameraReader::model() const { return QString(d->model); }

void CameraReader::getOWBGains(float& r, float& b) { r = b = 1.0f; }
// Reports failure but still writes neutral multipliers, so a caller that ignores the result leaves
// red and blue unchanged.
bool CameraReader::getWBGains(float& r, float& b, bool, int)
{
    r = b = 1.0f;
    return false;
}
// Gives 0, not the neutral 1 of the two methods above, so these must not be used as multipliers
// without a test.
void CameraReader::getAsShotWBGains(float& r, float& b) { r = b = 0.0f; }
bool CameraReader::getPresetNoiseProfile(QString&) { return false; }

const QRect& CameraReader::rawClipRect() const { return d->rawClipRect; }
QRect& CameraReader::rawClipRect() { return d->rawClipRect; }

bool CameraReader::propsDirty() const { return d->propsDirty; }
void CameraReader::setPropsDirty(bool v) { d->propsDirty = v; }
bool CameraReader::hasTone() const { return plug()->hasTone(); }
int CameraReader::bitDepth() const { return d->bitDepth; }
void CameraReader::setBitDepth(int v) { d->bitDepth = v; }
void CameraReader::setProfileData(const QByteArray& v) { d->profileData = v; }
void CameraReader::setProfileName(const BString& v) { d->profileName = v; }
BString CameraReader::profileName() const { return d->profileName; }
QByteArray CameraReader::profileData() const { return d->profileData; }
// Only the code 1 counts: a refusal (0) and an unhandled step (-1) both give an empty name, even
// if the plug-in wrote to it.
QString CameraReader::defaultProfile() const
{
    QString name;
    return plug()->defaultProfile(name) == 1 ? name : QString();
}

float CameraReader::oWbRed() const { return d->oWbRed; }
float CameraReader::oWbGreen() const { return d->oWbGreen; }
float CameraReader::oWbBlue() const { return d->oWbBlue; }
void CameraReader::setOWbRed(float v) { d->oWbRed = v; }
void CameraReader::setOWbGreen(float v) { d->oWbGreen = v; }
void CameraReader::setOWbBlue(float v) { d->oWbBlue = v; }
int CameraReader::whiteLevel() const { return d->whiteLevel; }
int CameraReader::blackLevel() const { return d->blackLevel; }
void CameraReader::setWhiteLevel(int v) { d->whiteLevel = v; }
void CameraReader::setBlackLevel(int v) { d->blackLevel = v; }
int CameraReader::highPin() const { return d->highPin; }
int CameraReader::highTop() const { return d->highTop; }
int CameraReader::highDelta() const { return d->highDelta; }
void CameraReader::setHighPin(int v) { d->highPin = v; }
void CameraReader::setHighTop(int v) { d->highTop = v; }
void CameraReader::setHighDelta(int v) { d->highDelta = v; }
int CameraReader::autoHr() const { return d->autoHr; }
bool CameraReader::isXtransFilter() const { return d->isXtransFilter; }
void CameraReader::setIsXtransFilter(bool v) { d->isXtransFilter = v; }
double CameraReader::scaleX() const { return d->scaleX; }
double CameraReader::scaleY() const { return d->scaleY; }
void CameraReader::setScaleX(double v) { d->scaleX = v; }
void CameraReader::setScaleY(double v) { d->scaleY = v; }

QSize CameraReader::imageSize() const
{
    // Scales the clip rectangle, not the full sensor size, and cuts fractions: a width of 6001 at
    // scale 0.5 gives 3000.
    return QSize(int(d->rawClipRect.width() * d->scaleX), int(d->rawClipRect.height() * d->scaleY));
}

QString CameraReader::cameraType() const { return d->descriptor->type(); }
eDataFormat CameraReader::dataFormat() const { return d->dataFormat; }
void CameraReader::setDataFormat(eDataFormat v) { d->dataFormat = v; }
QString CameraReader::makeAndModel() const { return d->makeAndModel; }

void CameraReader::setFileName(const BString& v) { d->fileName = v; }
void CameraReader::setQualName(const BString& v) { d->qualName = v; }
bool CameraReader::didParseMaker() const { return d->didParseMaker; }
void CameraReader::setDidParseMaker(bool v) { d->didParseMaker = v; }
float* CameraReader::whitebal() { return d->whitebal; }
int CameraReader::maxVal() const { return d->maxVal; }
void CameraReader::setMaxVal(int v) { d->maxVal = v; }

tag_dngcamerainfo& CameraReader::dngInfo() { return d->dngInfo; }

// The flags are bits: 1 renews the first matrix, 2 the second, 3 both, and 0 changes only the
// model name. A 3 x 3 request allocates nine floats. They are left uninitialised, so the caller
// has to fill them before anything reads them.
void CameraReader::resetDngInfo(const QString& model, int flags, int rows, int cols)
{
    tag_dngcamerainfo& info = d->dngInfo;
    info.uniqueCameraModel = model;
    // An empty or negative dimension gives a zero-length array, which is still a non-null pointer.
    const int n = rows > 0 && cols > 0 ? rows * cols : 0;
    if (flags & 1) {
        // The counts are stored in 8 bits, so each dimension has to stay below 256.
        info.colorMatrix1Rows = uint8_t(rows);
        info.colorMatrix1Cols = uint8_t(cols);
        delete[] info.colorMatrix1;
        info.colorMatrix1 = new float[size_t(n)];
    }
    if (flags & 2) {
        info.colorMatrix2Rows = uint8_t(rows);
        info.colorMatrix2Cols = uint8_t(cols);
        delete[] info.colorMatrix2;
        info.colorMatrix2 = new float[size_t(n)];
    }
}

// The old array is freed before the new one is filled, so pattern must not point to the array
// already held in dngInfo.
void CameraReader::resetDngCfaPattern(int rows, int cols, const unsigned char* pattern)
{
    tag_dngcamerainfo& info = d->dngInfo;
    info.cfaRepeatRows = uint16_t(rows);
    info.cfaRepeatCols = uint16_t(cols);
    delete[] info.cfaPattern;
    // A 2x2 record always says red, green, green, blue (the phase lives in grx and gry); a 6x6
    // X-Trans layout is the sensor's own and is kept as given.
    if (pattern && rows == 6 && cols == 6) {
        info.cfaPattern = new unsigned char[36];
        // The 36 bytes are copied; the caller keeps ownership of its own array.
        std::copy(pattern, pattern + 36, info.cfaPattern);
        return;
    }
    info.cfaPattern = new unsigned char[4]{0, 1, 1, 2};
}

int CameraReader::thumbnailOffset() const { return d->thumbnailOffset; }
int CameraReader::thumbnailLength() const { return d->thumbnailLength; }
void CameraReader::setThumbnailOffset(int v) { d->thumbnailOffset = v; }
void CameraReader::setThumbnailLength(int v) { d->thumbnailLength = v; }
int CameraReader::previewOffset() const { return d->previewOffset; }
int CameraReader::previewLength() const { return d->previewLength; }
void CameraReader::setPreviewOffset(int v) { d->previewOffset = v; }
void CameraReader::setPreviewLength(int v) { d->previewLength = v; }
float CameraReader::owbR() const { return d->owbR; }
float CameraReader::owbB() const { return d->owbB; }
void CameraReader::set_owbR(float v) { d->owbR = v; }
void CameraReader::set_owbB(float v) { d->owbB = v; }
float CameraReader::profGamma() const { return d->profGamma; }
void CameraReader::setProfGamma(float v) { d->profGamma = v; }
QByteArray CameraReader::embeddedXMP() const { return d->embeddedXMP; }
void CameraReader::setEmbeddedXMP(const QByteArray& v) { d->embeddedXMP = v; }
int CameraReader::interpThresh() const { return d->interpThresh; }
void CameraReader::setInterpThresh(int v) { d->interpThresh = v; }
bool CameraReader::isBigEndian() const { return d->bigEndian; }
void CameraReader::setBigEndian(bool v) { d->bigEndian = v; }
// Take this lock before touching what getNNProfiles returns: that is a pointer into the live
// state, not a copy, and both pointers end with the reader.
QMutex* CameraReader::getNNProfileLock() { return &d->nnProfileLock; }
NNProfile_tag* CameraReader::getNNProfiles() { return &d->nnProfiles; }

// Returns a snapshot; later changes to the lens fields do not reach a copy already handed out.
CameraLensInfo CameraReader::lensInfo() const
{
    CameraLensInfo info;
    info.make = d->lensInfoMake;
    info.model = d->lensInfoModel;
    info.focalLength = d->focalLength;
    info.focalMin = d->focalMin;
    info.focalMax = d->focalMax;
    info.apertureValue = d->apertureValue;
    return info;
}

bool CameraReader::isRawSizeValid() const { return d->rawWidth > 0 && d->rawHeight > 0; }

void CameraReader::getDeclaredCropMargins(int& left, int& top, int& right, int& bottom) const
{
    left = d->descriptor->cropLeft();
    top = d->descriptor->cropTop();
    right = d->descriptor->cropRight();
    bottom = d->descriptor->cropBottom();
}

QString CameraReader::getDeclaredSubType() const { return d->descriptor->subType(); }

void CameraReader::throwBError(QString message, int type, QString file, int line) const
{
    // The file and line are the caller's, so the error names the place that called this method and
    // not this line.
    throw BError(message, IBError::eType(type), file, line);
}

// ---- delegation ----

namespace {
// Stands in for a missing plug-in (a descriptor that makes none): every step is not handled.
class BasePlugin : public CameraReaderPlugin
{
public:
    // A null camera table is all this class adds; the answer to each step is inherited from
    // CameraReaderPlugin.
    const CameraTableRow* cameras() const override { return nullptr; }
};
}

// Never returns null, so the steps below can call through it directly. The fallback object is one
// static shared by all readers; it is never given an engine here and must not hold anything that
// belongs to one file.
CameraReaderPlugin* CameraReader::plug() const
{
    static BasePlugin base;
    return d->plugin ? d->plugin : &base;
}

CameraReaderPlugin* CameraReader::plugin() const { return d->plugin; }
CameraGroupDescriptor* CameraReader::group() const { return d->group; }
const CameraDescriptor& CameraReader::descriptor() const { return *d->descriptor; }
bool CameraReader::setupDone() const { return d->setupDone; }

// Takes ownership. Null is allowed and sends the steps back to the base plug-in.
void CameraReader::setPlugin(CameraReaderPlugin* plugin, bool)
{
    // Setting the current plug-in again has to stop here, or the delete at the end would destroy
    // the object still in use.
    if (plugin == d->plugin)
        return;
    CameraReaderPlugin* old = d->plugin;
    d->plugin = plugin;
    if (plugin)
        plugin->setReaderEngine(this);
    // Deleted only after the new plug-in is installed and knows its engine, so d->plugin never
    // points to a destroyed object.
    delete old;
}

void CameraReader::setModel(const QString& model) { d->model = model; }

int CameraReader::parseMaker(ICameraImageExifList* list)
{
    const int rc = plug()->parseMaker(list);
    // Runs after the plug-in whatever its result, and before the default parser, so that parser
    // and the report below both see the clip rectangle with the declared margins handled.
    applyDeclaredMargins();
    if (profilerMode() && plug()->isRAW()) {
        // QRect::right() is the last column inside the rectangle, hence the -1. With a raw width
        // of 6000, left 10 and width 5980, right() is 5989 and the right margin is 5999 - 5989 =
        // 10.
        const QRect& r = d->rawClipRect;
        qWarning().noquote().nospace()
            << "Current crop values for " << qualName() << ' ' << d->descriptor->modelName() << ": "
            << "cropLeft=\"" << r.left() << "\" cropTop=\"" << r.top() << "\" cropRight=\""
            << (d->rawWidth - 1 - r.right()) << "\" cropBottom=\"" << (d->rawHeight - 1 - r.bottom()) << '"';
    }
    // The result does not follow the plug-in's codes. The default parser gives 1 or 0; a plug-in
    // that handled the step gives 0 for success and -1 for failure.
    if (rc == -1)
        return parseMakerDefault(list) ? 1 : 0;
    return rc == 1 ? 0 : -1;
}

// Runs until one setup succeeds with a list. A call without a list does its work but is not
// recorded, so a later call with a list runs again; a plug-in failure (0) also leaves the way open
// for another try.
void CameraReader::setupFromExif(ICameraImageExifList* list)
{
    if (d->setupDone)
        return;
    const int rc = plug()->setupFromExif(list);
    if (rc == 1) {
        if (list)
            d->setupDone = true;
    } else if (rc == -1) {
        setupFromExifDefault(list);
        if (list)
            d->setupDone = true;
    }
}

TIFF* CameraReader::openTiff()
{
    TiffHandle handle;
    const int rc = plug()->openTiff(handle);
    if (rc == -1)
        return openTiffDefault();
    // The handle gives up ownership, so the caller has to close the result. Codes 0 and 1 both end
    // here, so success is judged by the pointer.
    return handle.release();
}

// There is no engine default for this step: -1 counts as failure, just like 0.
bool CameraReader::extractRawData(IMemoryBufferPtr<unsigned char>& raw)
{
    return plug()->extractRawData(raw) == 1;
}

bool CameraReader::decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw,
                                     int* extra, const ICancellationSource& cancel)
{
    // Throws before the plug-in has touched either buffer. The source is also passed on, so the
    // plug-in can test it during a long decode.
    cancel.throwIfCancelled(QStringLiteral("src/CameraReader"), 1707);
    return plug()->decompressRawData(out, raw, extra, cancel) == 1;
}

bool CameraReader::runBin(const ICameraImageUncompressedRawData& rawData, ICameraImageTile* tile)
{
    const int rc = plug()->runBin(rawData, tile);
    // Only -1 leads to the default binning. A plug-in that returns 0 has failed for good and is
    // not retried, and the same holds for the thumbnail and temperature steps below.
    if (rc == -1)
        return defaultBin(rawData, tile);
    return rc == 1;
}

bool CameraReader::runDemosaic(ICameraImageTile* tile, ICameraImage* image)
{
    // Without a plug-in that demosaics, this is false; the engine has no demosaic of its own to
    // fall back on.
    return plug()->runDemosaic(tile, image) == 1;
}

bool CameraReader::extractJpegThumb(char** data, int* size)
{
    const int rc = plug()->extractJpegThumb(data, size);
    if (rc == -1)
        return extractJpegThumbnailDefault(data, size);
    return rc == 1;
}

// The one extraction here that never asks the plug-in.
bool CameraReader::extractJpegPreview(char** data, int* size) { return extractJpegPreviewDefault(data, size); }

bool CameraReader::getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b)
{
    // The three multipliers are meaningful only when this is true.
    return plug()->getWBForTemperature(kelvin, tint, r, g, b) == 1;
}

bool CameraReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    const int rc = plug()->calcTemp(r, g, b, temp, tint);
    if (rc == -1)
        return calcTempFromCameraProfile(r, g, b, temp, tint);
    return rc == 1;
}

QString CameraReader::getCameraProfile()
{
    QString name;
    return plug()->getCameraProfile(name) == 1 ? name : QString();
}

QString CameraReader::getCameraProfileNew(int iso)
{
    QString name;
    // A descriptor without a binary part speaks before the plug-in; one that has a binary part
    // waits until the plug-in has declined.
    if (!d->descriptor->hasBinary() && d->descriptor->getCameraProfileNew(d->iso, name))
        return name;
    QString fromPlugin;
    if (plug()->getCameraProfileNew(iso, fromPlugin) == 1)
        return fromPlugin;
    // The failed lookup above may have written to the name, so it is emptied before the descriptor
    // is asked again. For a descriptor with a binary part this is the first time it is asked.
    name.clear();
    if (d->descriptor->getCameraProfileNew(d->iso, name))
        return name;
    qDebug() << "Cannot identify proper camera profile for file:" << QString(d->fileName);
    return QString();
}

// The sources are tried in turn: descriptor, plug-in, then the make and model in lower case. A
// plug-in that answers 0 skips the second look at the descriptor and goes straight to the
// lower-case name.
QString CameraReader::ninjaName()
{
    QString name = d->descriptor->hasBinary() ? QString() : d->descriptor->noiseNinjaName();
    if (name.isEmpty()) {
        QString fromPlugin;
        const int rc = plug()->getNinjaName(fromPlugin);
        if (rc == 1)
            name = fromPlugin;
        else if (rc == -1)
            name = d->descriptor->noiseNinjaName();
    }
    if (!name.isEmpty())
        return name;
    return d->makeAndModel.toLower();
}

int CameraReader::toneCurve()
{
    int value = 10;
    // The default is repeated because a plug-in may change value and still not return 1.
    return plug()->getToneCurve(value) == 1 ? value : 10;
}

double CameraReader::exposureBias()
{
    double bias = -0.3;
    // Same precedence as the camera profile: descriptor without a binary part, plug-in, then the
    // descriptor again, and -0.3 if none of them has a value.
    if (!d->descriptor->hasBinary() && d->descriptor->getExposureBiasForISO(d->iso, bias))
        return bias;
    double fromPlugin = 0;
    if (plug()->getExposureBias(fromPlugin) == 1)
        return fromPlugin;
    // Reset because the first lookup may have changed it before failing.
    bias = -0.3;
    if (d->descriptor->getExposureBiasForISO(d->iso, bias))
        return bias;
    return -0.3;
}

QString CameraReader::fileType() const
{
    QString type;
    if (plug()->getFileType(type) == 1)
        return type;
    // The group's type serves a plug-in that fails as well as one that does not handle the step.
    return d->group ? d->group->fileType() : QString();
}

bool CameraReader::isRAW() const { return plug()->isRAW(); }
