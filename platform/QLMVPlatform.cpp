/*
 * Carries calls made with Qt types over to one ILMVPlatform object and brings its results back as
 * Qt values. Paths cross as UTF-8, with isRaw the exception, and a QLMVParams is turned into an
 * LMVParamsStack that lives for a single call; loading, processing and correcting without a
 * platform return LMVSTATUS_FAIL. Pixels arrive in LMVImageTransfer records: getImage leaves its
 * record to the QImage built on it, while getThumbnail and getMask copy first and then give theirs
 * back with ReleaseThumbnail. Sizes are read through originalSize, on which hasImage, the point
 * and rectangle mapping and the histogram and face-list calls depend.
 */
#include "QLMVPlatform.h"

#include "Environment.h"
#include "FileTypes.h"
#include "LMVParamsDefaults.h"
#include "QLMVParams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

LMVParams makeDefaultParams()
{
    LMVParams p;
    // Zeroes the padding and whatever field the initialiser leaves alone, so nothing in the record
    // is left over from the stack.
    std::memset(&p, 0, sizeof p);
    initializeDefaultParams(&p);
    return p;
}

// Text key under which a QImage says whose memory its pixels are in: "app" for pixels copied on
// the Qt side, "platform" for pixels taken straight from a platform record.
const char* kOwned = "owned";

}  // namespace

namespace LMV {
// Filled by code that runs at start-up, so a static object in another source file can't count on
// finding it ready.
const LMVParams DEFAULT_PARAMS = makeDefaultParams();
// The pointer is const but the record behind it is not: a write through it changes the defaults
// for everybody who reads them.
const std::shared_ptr<LMVRAWParams> DEFAULT_RAW_PARAMS = QLMVPlatform::defaultRawParams();
}  // namespace LMV

// ---- construction ------------------------------------------------------------------------------

QLMVPlatform::QLMVPlatform(Modes modes, QObject* parent)
    : QLMVPlatform(QString::fromUtf8(Environment::productId() ? Environment::productId() : ""),
                   Environment::binDirectory(), Environment::workDirectory(), Environment::looksLocation(), modes,
                   parent)
{
}

// The UTF-8 temporaries last until LmvPlatformCreate returns, which is why they can be made inside
// the call. The two low-resolution modes are fixed at creation.
QLMVPlatform::QLMVPlatform(const QString& productId, const QString& binDir, const QString& workDir,
                           const QString& lutDir, Modes modes, QObject* parent)
    : QObject(parent)
{
    m_platform = LmvPlatformCreate(productId.toUtf8().constData(), binDir.toUtf8().constData(),
                                   workDir.toUtf8().constData(), lutDir.toUtf8().constData(),
                                   modes.testFlag(LOWRES_ONLY), modes.testFlag(LOWRES_PRECALC));
    m_hostOwned = false;
    // Single threading is not a creation argument, so it is set on the finished object, provided
    // that creation gave one.
    if (m_platform && modes.testFlag(SINGLETHREADED_LMV))
        m_platform->setSingleThreaded(true);
}

// With hostOwned false the wrapper takes over the caller's reference and releases it in its
// destructor.
QLMVPlatform::QLMVPlatform(ILMVPlatform* platform, bool hostOwned, QObject* parent)
    : QObject(parent), m_platform(platform), m_hostOwned(hostOwned)
{
}

QLMVPlatform::~QLMVPlatform()
{
    // An object lent by a host is left for the host to release; releasing it here too would drop a
    // reference this wrapper does not hold.
    if (m_platform && !m_hostOwned)
        m_platform->Release();
}

QLMVPlatform* QLMVPlatform::createCopy(Modes modes)
{
    ILMVPlatform* copy =
        LmvPlatformCreateCopy(m_platform, 1200, modes.testFlag(LOWRES_ONLY), modes.testFlag(LOWRES_PRECALC));
    // The copy was made here, so its wrapper is given hostOwned false and will release it.
    return new QLMVPlatform(copy, false, nullptr);
}

// ---- records ------------------------------------------------------------------------------------

LMVParams* QLMVPlatform::defaultParams()
{
    // Comes from calloc, so the caller frees it with free, not delete. If memory runs out, the
    // initialiser skips the null pointer and null is returned.
    auto* p = static_cast<LMVParams*>(std::calloc(1, sizeof(LMVParams)));
    initializeDefaultParams(p);
    return p;
}

void QLMVPlatform::initializeDefaultParams(LMVParams* params)
{
    // The leading :: picks the free function; without it the member would call itself without end.
    if (params)
        ::initializeDefaultParams(params);
}

void QLMVPlatform::initializeEmptyParams(LMVParams* params)
{
    if (params)
        ::initializeEmptyParams(params);
}

std::shared_ptr<LMVRAWParams> QLMVPlatform::defaultRawParams()
{
    auto p = std::make_shared<LMVRAWParams>();
    initializeDefaultRawParams(p);
    return p;
}

// Replaces the whole record before setting the defaults, so a record used earlier keeps none of
// its old values. Fields without a line below hold what a fresh LMVRAWParams{} gives them.
void QLMVPlatform::initializeDefaultRawParams(const std::shared_ptr<LMVRAWParams>& p)
{
    if (!p)
        return;
    *p = LMVRAWParams{};
    p->bUseParams = false;
    p->bLensCorrection = true;
    p->bExposure = p->bHighlights = p->bFillLight = p->bWB = true;
    p->iHighlightRange = 25;
    p->dFillRange = 0.25;
    p->iSharpen = 3;
    p->iProfile = 1;
    p->iTemperature = 6500;
}

// Made with new, so it is released with delete, unlike the calloc record of defaultParams.
LMVDetector* QLMVPlatform::defaultDetector() { return new LMVDetector{}; }

void QLMVPlatform::resetDetector(LMVDetector* detector, bool doBG)
{
    if (!detector)
        return;
    *detector = LMVDetector{};
    // Set after the reset, which has just wiped the caller's choice along with everything else.
    detector->bDoBGDetection = doBG;
}

bool QLMVPlatform::isRaw(const QString& path, std::string* camera, std::string* lens)
{
    // This call takes the path as UTF-32 units behind a char pointer, ended by a 32-bit zero. The
    // bytes must not be read as an ordinary string: on a little-endian machine "/a" begins 2F 00
    // 00 00 and would seem to end after one character.
    std::u32string text = path.toStdU32String();
    text.push_back(U'\0');
    return LmvPlatformRawIsSupported(reinterpret_cast<const char*>(text.data()), camera, lens,
                                     static_cast<LMVLIBHANDLE>(Environment::rawLibHandle()));
}

void QLMVPlatform::updateFaceRectAndAngle(LMV_FACE* face) { LmvPlatformUpdateFaceRectAndAngle(face); }

// Returns a calloc array that the caller frees with free, or null for an empty list and when
// memory runs out. The callers here pass the result to free unchecked, which accepts null.
LMV_FACE* QLMVPlatform::fromLMVQList(const QList<LMV_FACE>& faces)
{
    if (faces.isEmpty())
        return nullptr;
    auto* out = static_cast<LMV_FACE*>(std::calloc(size_t(faces.size()), sizeof(LMV_FACE)));
    if (!out)
        return nullptr;
    for (int i = 0; i < faces.size(); ++i) {
        // The rectangle of the source face is not copied; the update call after these lines works
        // on a record holding just id, angle and eye centres.
        out[i].id = faces[i].id;
        out[i].angle = faces[i].angle;
        out[i].eye1X = faces[i].eye1X;
        out[i].eye1Y = faces[i].eye1Y;
        out[i].eye2X = faces[i].eye2X;
        out[i].eye2Y = faces[i].eye2Y;
        LmvPlatformUpdateFaceRectAndAngle(&out[i]);
    }
    return out;
}

QString QLMVPlatform::outputFileName(const QString& destination)
{
    QString name = QDir::toNativeSeparators(destination);
    // Only a dot inside the file name starts its extension: a dotted folder above a name without
    // one would otherwise cut the path there. A dot that opens the name marks a hidden file.
    const int nameStart = std::max(name.lastIndexOf('/'), name.lastIndexOf(QDir::separator())) + 1;
    const int dot = name.lastIndexOf('.');
    // In "/a.b/photo" the last dot is at 2 and the name starts at 5, so ".jpg" is appended; in
    // "/a/.hidden" both are 3, and the hidden file's name is kept whole and extended as well.
    if (dot <= nameStart)
        return name + ".jpg";
    using lmv::imageio::FileType;
    const FileType type = lmv::imageio::fileTypeOfExtension(name.mid(dot + 1).toStdString());
    if (type == FileType::Jpeg || type == FileType::Tiff || type == FileType::Png)
        return name;
    // Cuts at the dot before adding the new extension: "/a/x.foo" has its dot at 4 and becomes
    // "/a/x.jpg".
    return name.left(dot) + ".jpg";
}

QTransform QLMVPlatform::orientationTransform(int orientation, int w, int h)
{
    // Each call goes in front of the ones before it, so a point meets the last one written first.
    // In case 2 with w 100, x 30 is first mirrored to -30 and then moved to 70.
    QTransform t;
    switch (orientation) {
    case 2:
        t.translate(w, 0).scale(-1, 1);
        break;
    case 3:
        // The two mirrors together make a half turn: (x, y) goes to (w - x, h - y).
        t.translate(w, 0).scale(-1, 1).translate(0, h).scale(1, -1);
        break;
    case 4:
        t.translate(0, h).scale(1, -1);
        break;
    // 5 (transpose) and 7 (transverse): a quarter turn after a mirror across the axis that
    // ends up vertical; the other mirror would show each as the other.
    case 5:
        t.rotate(90).translate(-h, 0).translate(0, w).scale(1, -1);
        break;
    case 6:
        t.rotate(90).translate(-h, 0);
        break;
    case 7:
        t.rotate(90).translate(-h, 0).translate(h, 0).scale(-1, 1);
        break;
    case 8:
        // A quarter turn the opposite way from case 6.
        t.rotate(-90).translate(0, -w);
        break;
    // Orientation 1, and any value outside 2 to 8, leaves the picture as stored.
    default:
        break;
    }
    return t;
}

// ---- images -------------------------------------------------------------------------------------

int QLMVPlatform::loadImageFromFile(const QString& path, LMVParams* params, int previewSize, float* scaling,
                                    void* rawLibHandle, LMVRAWParams* rawParams, const QList<LMV_FACE>& faces)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    QLMVParams stackParams(4);
    LMVParamsStack stack{};
    stackParams.ToLMVParamsStack(&stack);
    // The caller's single record replaces the first entry; the rest stay as QLMVParams(4) filled
    // them.
    if (params)
        stack.params[0] = *params;
    float localScaling = 1.0f;
    // The user's faces are not handed on: the stack carries none.
    LMV_FACE* faceArray = fromLMVQList(faces);
    // The platform is given somewhere to write the scaling even when the caller does not ask for
    // it.
    const int result = m_platform->LoadImageFromPath(path.toUtf8().constData(), &stack, previewSize,
                                                     scaling ? scaling : &localScaling, rawLibHandle, rawParams,
                                                     Environment::aiEngineDynamic());
    std::free(faceArray);
    return result;
}

int QLMVPlatform::processImageFromPath(const QString& src, const QString& dst, QLMVParams* params, bool doPrecalc,
                                       LMVSaveSettings* saveSettings, LMVCropSettings* cropSettings,
                                       bool fixExifOrientation, const QString& exifComment,
                                       LMVImageTransfer* reserved, int fileNum, int filesTotal, void* rawLibHandle,
                                       LMVRAWParams* rawParams, const QList<LMV_FACE>& faces)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    // The file may be written under another name than dst: a dst of "x.foo" is saved as "x.jpg". A
    // caller that looks for the result has to pass dst through outputFileName too.
    const QString output = outputFileName(dst);
    LMVParamsStack stack{};
    if (params)
        params->ToLMVParamsStack(&stack);
    LMV_FACE* faceArray = fromLMVQList(faces);
    // Missing parameters are passed on as a null stack, not as the zeroed one, which would look
    // like real settings of zero.
    const int result = m_platform->ProcessImageFromPath(
        src.toUtf8().constData(), output.toUtf8().constData(), params ? &stack : nullptr, doPrecalc, saveSettings,
        cropSettings, fixExifOrientation, exifComment.toUtf8().constData(), reserved, nullptr, nullptr, fileNum,
        filesTotal, rawLibHandle, rawParams, Environment::aiEngineDynamic());
    std::free(faceArray);
    return result;
}

int QLMVPlatform::getImage(QImage& image, bool original, bool fullSize)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    // On the heap because it has to outlive this function: the QImage below deletes it when the
    // last image sharing its pixels goes away.
    auto* record = new LMVImageTransfer{};
    const int result = m_platform->GetImage(record, original, fullSize);
    if (result != LMVSTATUS_OK) {
        // No QImage has taken charge of the record yet, so the failure path deletes it itself.
        delete record;
        return result;
    }
    const QImage::Format format = record->bAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    QImage shared(record->channels[0], record->iWidth, record->iHeight, record->iStride, format,
                  [](void* r) { delete static_cast<LMVImageTransfer*>(r); }, record);
    if (record->bBGR) {
        // Swapping red and blue makes a new image with its own memory, so this result no longer
        // depends on the record, which goes when the local image does.
        image = shared.rgbSwapped();
        image.setText(kOwned, "app");
    } else {
        image = shared;
        image.setText(kOwned, "platform");
    }
    return LMVSTATUS_OK;
}

int QLMVPlatform::getThumbnail(QImage& image, const QString& path, const QSize& size)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    LMVImageTransfer record{};
    int orientation = 1;
    // Asks for a square bound by the longer side, because the orientation, and so which side ends
    // up wide, is not known until the call returns.
    const int result = m_platform->CreateThumbnail(path.toUtf8().constData(), std::max(size.width(), size.height()),
                                                   &record, &orientation, Environment::rawLibHandle());
    if (result != LMVSTATUS_OK)
        return result;
    const QImage::Format format = record.bAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
    QImage pixels(record.channels[0], record.iWidth, record.iHeight, record.iStride, format);
    // Either branch makes a copy, which is needed because the pixels are given back to the
    // platform at the end.
    QImage owned = record.bBGR ? pixels.rgbSwapped() : pixels.copy();
    const QTransform t = orientationTransform(orientation, record.iWidth, record.iHeight);
    // Turning comes before fitting, so the box applies to the upright picture: 200 x 100 stored
    // with orientation 6 becomes 100 x 200 and fits a 100 x 100 box as 50 x 100.
    // QImage::transformed compensates for the translation in the matrix, so just the turn and the
    // mirror count here.
    image = owned.transformed(t, Qt::FastTransformation).scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    image.setText(kOwned, "app");
    m_platform->ReleaseThumbnail(&record);
    return LMVSTATUS_OK;
}

int QLMVPlatform::getMask(QImage& first, QImage& second, int layerA, int layerB, const QSize& size,
                          QLMVParams* params)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    LMVParamsStack stack{};
    if (params)
        params->ToLMVParamsStack(&stack);
    LMVImageTransfer a{}, b{};
    // A size without height gives an aspect of 1 instead of a division by zero.
    const float aspect = size.height() != 0 ? float(size.width()) / float(size.height()) : 1.0f;
    const int result =
        m_platform->CreateMask(&a, &b, params ? &stack : nullptr, layerA, layerB, aspect, 128, 1);
    if (result != LMVSTATUS_OK)
        return result;
    // Both masks are copied out before the two ReleaseThumbnail calls, since the QImages built on
    // the records do not own those pixels.
    first = QImage(a.channels[0], a.iWidth, a.iHeight, a.iStride, QImage::Format_ARGB32_Premultiplied).copy();
    second = QImage(b.channels[0], b.iWidth, b.iHeight, b.iStride, QImage::Format_ARGB32_Premultiplied).copy();
    first.setText(kOwned, "app");
    second.setText(kOwned, "app");
    m_platform->ReleaseThumbnail(&a);
    m_platform->ReleaseThumbnail(&b);
    return LMVSTATUS_OK;
}

int QLMVPlatform::applyCorrection(QLMVParams* params, LMVDetector* detector, bool needFull)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    LMVParamsStack stack{};
    if (params)
        params->ToLMVParamsStack(&stack);
    return m_platform->ApplyCorrection(params ? &stack : nullptr, detector, needFull);
}

int QLMVPlatform::applyCorrectionFullAsync(QLMVParams* params)
{
    if (!m_platform)
        return LMVSTATUS_FAIL;
    LMVParamsStack stack{};
    if (params)
        params->ToLMVParamsStack(&stack);
    // The wrapper itself is the callback's context, so it must stay alive until the last progress
    // call has been made.
    return m_platform->ApplyCorrectionFullAsync(params ? &stack : nullptr, &QLMVPlatform::correctionCallBack, this);
}

bool QLMVPlatform::correctionCallBack(int current, int total, void* wrapper)
{
    // Runs on whichever thread the platform reports from; an automatic Qt connection queues the
    // signal for a receiver that lives on another thread.
    if (wrapper)
        emit static_cast<QLMVPlatform*>(wrapper)->progress(current, total);
    return false;
}

int QLMVPlatform::applyPhotoshopColorCorrection(bool fullSize)
{
    return m_platform ? m_platform->ApplyPhotoshopColorCorrection(fullSize) : LMVSTATUS_FAIL;
}

int QLMVPlatform::getHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original)
{
    // Covers a null platform as well, because originalSize then gives 0 x 0; that is why
    // m_platform is used below without its own test. The status is -3 here, not LMVSTATUS_FAIL.
    if (!hasImage())
        return -3;
    return m_platform->GetHistogram(histogram, crop, original, 0);
}

int QLMVPlatform::getFaceList(LMV_FACE** faces, int* count)
{
    if (!hasImage())
        return -3;
    return m_platform->GetFaceList(faces, count);
}

int QLMVPlatform::getFaceListFD(LMV_FACE_FD** faces, int* count)
{
    if (!hasImage())
        return -3;
    return m_platform->GetFaceListFD(faces, count);
}

int QLMVPlatform::replaceFace(const LMV_FACE* face)
{
    return m_platform ? m_platform->ReplaceFace(face) : LMVSTATUS_FAIL;
}

int QLMVPlatform::ResetFaces() { return m_platform ? m_platform->ResetFaces() : LMVSTATUS_FAIL; }

int QLMVPlatform::addFaces(LMV_FACE* faces, int count)
{
    // One face per call: any other count is refused before an id is chosen.
    if (!m_platform || !faces || count != 1)
        return LMVSTATUS_FAIL;
    // Picks an id not yet in the list and writes it over the caller's. An unreadable list gives 1,
    // an empty one 2, and a list with ids 3 and 7 gives 8.
    LMV_FACE* listed = nullptr;
    int listedCount = 0;
    int id;
    if (m_platform->GetFaceList(&listed, &listedCount) != LMVSTATUS_OK) {
        id = 1;
    } else if (listedCount <= 0 || !listed) {
        id = 2;
    } else {
        uint32_t largest = 0;
        for (int i = 0; i < listedCount; ++i)
            largest = std::max(largest, uint32_t(listed[i].id));
        // Ids are compared unsigned: a listed id of -1 counts as the largest value, adding one
        // wraps to 0, and the lower bound lifts that to 1.
        id = int(std::max<uint32_t>(largest + 1, 1));
    }
    faces[0].id = id;
    LmvPlatformUpdateFaceRectAndAngle(&faces[0]);
    return m_platform->AddFaces(faces, 1);
}

int QLMVPlatform::getImageProperties(bool* isRaw, std::string& camera, std::string& lens, int* fullWidth,
                                     int* fullHeight)
{
    return m_platform ? m_platform->GetImageProperties(isRaw, camera, lens, fullWidth, fullHeight) : LMVSTATUS_FAIL;
}

int QLMVPlatform::toLowRes() { return m_platform ? m_platform->toLowRes() : LMVSTATUS_FAIL; }

QStringList QLMVPlatform::getListOfLutGuids()
{
    QStringList list;
    if (!m_platform)
        return list;
    for (const std::string& id : m_platform->GetListOfLuts())
        list << QString::fromUtf8(id.c_str());
    return list;
}

QSize QLMVPlatform::originalSize(bool fullSize)
{
    // Requests the image record just to read its dimensions; a failure is reported as 0 x 0, the
    // value hasImage takes for no image.
    LMVImageTransfer record{};
    if (!m_platform || m_platform->GetImage(&record, true, fullSize) != LMVSTATUS_OK)
        return QSize(0, 0);
    return QSize(record.iWidth, record.iHeight);
}

QSize QLMVPlatform::lowResImageSize() { return originalSize(false); }
QSize QLMVPlatform::fullResImageSize() { return originalSize(true); }

bool QLMVPlatform::hasImage()
{
    const QSize s = fullResImageSize();
    return s.width() > 0 && s.height() > 0;
}

QPoint QLMVPlatform::transformPoint(const QPoint& point, bool toFull)
{
    const QSize from = toFull ? lowResImageSize() : fullResImageSize();
    const QSize to = toFull ? fullResImageSize() : lowResImageSize();
    if (from.width() <= 0 || from.height() <= 0)
        return point;
    // With a small image 1000 wide and a full one 4000 wide, x 10 maps to 40, and 7 maps back to 1
    // because the division truncates. The product is taken in 64 bits, since 50000 * 60000 would
    // overflow an int.
    return QPoint(int(qint64(point.x()) * to.width() / from.width()),
                  int(qint64(point.y()) * to.height() / from.height()));
}

QRect QLMVPlatform::transformRect(const QRect& rect, bool toFull)
{
    const QPoint corner = transformPoint(rect.topLeft(), toFull);
    // Width and height can go through the point mapping because it only scales and has no offset.
    // Corner and extent are truncated separately.
    const QPoint extent = transformPoint(QPoint(rect.width(), rect.height()), toFull);
    return QRect(corner, QSize(extent.x(), extent.y()));
}

int QLMVPlatform::detectClass() { return -1; }

bool QLMVPlatform::dumpRaw(bool full, bool alsoTiff)
{
    LMVImageTransfer record{};
    if (!m_platform || m_platform->GetImage(&record, false, full) != LMVSTATUS_OK)
        return false;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           "/Orvalis/Lumivant Shared/";
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    // The raw file has no header, so size, stride, alpha and channel order go into its name;
    // without them the bytes could not be read back.
    const QString name = QString("%1%2x%3_stride=%4%5%6.raw")
                             .arg(QLatin1String(full ? "full_" : "low_"),
                                  QString::number(record.iWidth),
                                  QString::number(record.iHeight),
                                  QString::number(record.iStride),
                                  QLatin1String(record.bAlpha ? "_alpha" : "_noalpha"),
                                  QLatin1String(record.bBGR ? "_BGR" : "_RGB"));
    QFile file(folder + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 bytes = qint64(record.iHeight) * record.iStride;
    // A short write or a failed flush, as on a full disk, counts as failure, and the TIFF is then
    // not attempted.
    if (file.write(reinterpret_cast<const char*>(record.channels[0]), bytes) != bytes || !file.flush())
        return false;
    file.close();
    if (alsoTiff) {
        // Saved under one fixed name, so a later dump replaces the earlier TIFF, and a failed save
        // does not change the returned value.
        QImage pixels(record.channels[0], record.iWidth, record.iHeight, record.iStride,
                      record.bAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
        // A debugging dump: nothing of the user's depends on it.
        (void)(record.bBGR ? pixels.rgbSwapped() : pixels).save(folder + "qimage.tif", "TIFF");
    }
    return true;
}
