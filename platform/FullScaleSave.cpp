// The save path: one file decoded at full size, corrected with its parameter stack, put back into
// its stored layout or kept upright, cropped, turned, mirrored, scaled, converted into the output
// colour space, resized and sharpened by the engine, and written atomically as TIFF, JPEG, BMP or
// PNG with the source's metadata.
#include "BitmapUtils.h"

#include "../engine/BufferPool.h"
#include "CropSettings.h"
#include "FileTypes.h"
#include "LMVPlatformImpl.h"
#include "LMVRawEngine.h"
#include "lmv/HugeBlocks.h"
#include "lmv/Words.h"
#include "MissingDataFile.h"
#include "ParametersLVStack.h"
#include "PrecalcParams.h"
#include "SaveSettings.h"
#include "StackedCorrection.h"
#include "WorkPool.h"
#include "WorkThreads.h"

#include <QColorSpace>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using lmvplatform::CropSettings;

namespace io = lmv::imageio;

namespace {

std::vector<uint8_t> fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

std::vector<uint8_t> bytesOf(const QByteArray& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

// Logs why a save failed and keeps the reason for the caller to show.
int saveFailed(LMVPlatformImpl* platform, const QString& why, int code = -1)
{
    qWarning().noquote() << why;
    if (platform)
        platform->setFailure(why.toStdString());
    return code;
}

// The raw library's final image of a file, as 4-sample pixels; false when it gives none.
bool developRaw(const QString& path, LMVPlatformImpl* platform, void* rawLibHandle, LMVRAWParams* rawParams,
                LmvBitmap& out)
{
    if (!platform)
        return false;
    std::unique_ptr<LMVRawEngine> engine(platform->createRawEngine(0, rawLibHandle));
    if (!engine)
        return false;
    // The path as zero-terminated 32-bit characters in a 1024-byte buffer, at most 512 bytes.
    std::vector<char> wide(1024, 0);
    const std::u32string text = path.toStdU32String();
    if ((text.size() + 1) * 4 <= 512)
        for (size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            for (int b = 0; b < 4; ++b)
                wide[i * 4 + size_t(b)] = char((uint32_t(c) >> (8 * b)) & 0xFF);
        }
    if (!engine->initWithFile(wide.data()) || engine->imageFinalW() < 1 || engine->imageFinalH() < 1)
        return false;
    LMVRAWParams defaults{};
    LMVRawEngine::setToDefault(&defaults);
    LMVImageTransfer t{};
    if (!engine->deliverImage(2, 0, &t, rawParams ? rawParams : &defaults) || !t.channels[0]) {
        std::free(t.channels[0]);
        return false;
    }
    const int bits = t.iDepth == 1 ? 16 : 8;
    const int samples = t.iBytesPerPixel / (bits / 8);
    bool ok = (samples == 3 || samples == 4) && out.allocate(t.iWidth, t.iHeight, samples, bits);
    for (int y = 0; ok && y < t.iHeight; ++y)
        std::memcpy(out.row(y), t.channels[0] + size_t(y) * t.iStride, size_t(t.iWidth) * t.iBytesPerPixel);
    std::free(t.channels[0]);
    return ok;
}

constexpr int kRedEyeSide = 1200;  // the longer side of the red-eye detection's copy

int jpegQualityPercent(float q) { return std::clamp(int(std::lround(q * 100.0f)), 1, 100); }

}  // namespace

// ---- engine resize and sharpening ------------------------------------------------------------

void BitmapUtils::fillLMVIMAGE(LMVIMAGE* out, LmvBitmap& b)
{
    out->data = b.pixels.data();
    out->width = b.width;
    out->height = b.height;
    out->stride = int32_t(b.stride);
    const bool alpha = b.channels == 4;
    if (b.bitsPerSample * b.channels > 32 || b.bitsPerSample == 16)
        out->format = alpha ? LMV_PF_RGBA16 : LMV_PF_RGB16;
    else
        out->format = alpha ? LMV_PF_RGBA8 : LMV_PF_RGB8;
}

bool BitmapUtils::createLMVResizedBitmap(LmvBitmap& bitmap, int width, int height, bool fill,
                                         LMVPlatformImpl* platform, LmvBitmap& out)
{
    LMVIMAGE src{}, dst{};
    fillLMVIMAGE(&src, bitmap);
    if (!allocLmvResized(&src, &dst, width, height, fill, platform))
        return false;
    bool ok = out.allocate(dst.width, dst.height, bitmap.channels, bitmap.bitsPerSample);
    for (int y = 0; ok && y < dst.height; ++y)
        std::memcpy(out.row(y), static_cast<uint8_t*>(dst.data) + size_t(y) * dst.stride, out.stride);
    std::free(dst.data);
    return ok;
}

bool BitmapUtils::applyLMVSharpen(LmvBitmap& bitmap, int amount, bool automatic, LMVPlatformImpl* platform)
{
    LMVIMAGE img{};
    fillLMVIMAGE(&img, bitmap);
    return lmvSharpen(&img, true, automatic, amount, platform, 1.0f);
}

bool BitmapUtils::applyLMVResizeAndSharp(LmvBitmap& bitmap, const SaveSettings& s, LMVPlatformImpl* platform)
{
    if (bitmap.pixels.empty())
        return false;
    if (s.bResize() && (s.iResizeMode() == 6 || s.iResizeMode() == 7)) {
        LmvBitmap resized;
        if (!createLMVResizedBitmap(bitmap, s.iCustomW(), s.iCustomH(), s.iResizeMode() == 6, platform, resized)) {
            bitmap = LmvBitmap();
            return false;
        }
        bitmap = std::move(resized);
    }
    if (s.bSharpen() && !applyLMVSharpen(bitmap, s.iSharpen(), s.bAutoShapren(), platform))
        qWarning("Failed LMV_Sharpen");
    return true;
}

// ---- crop, turn and mirror -------------------------------------------------------------------

namespace {

// createCropRotatedBitmapImageRep's work; `owned` is the source when the caller gives it up.
bool cropRotate(const LmvBitmap& source, LmvBitmap* owned, const CropSettings* cropIn, const SaveSettings* settings,
                bool keepBits, LmvBitmap& out)
{
    const int W = source.width, H = source.height;
    const LmvBitmap* current = &source;
    LmvBitmap converted;
    if (!keepBits && source.bitsPerSample != 8) {
        converted = BitmapUtils::convertedBits(source, 8);
        current = owned = &converted;
    }
    const LmvBitmap& src = *current;
    CropSettings crop = cropIn ? *cropIn : CropSettings();
    QSizeF size(W, H);
    if (cropIn) {
        size = crop.getCropRotateSizeForImageSize(W, H);
        if (settings) {
            const QSize s = settings->getScaledSize(size.width(), size.height());
            size = QSizeF(s);
        }
    } else if (settings && settings->bResize()) {
        size = QSizeF(settings->getScaledSize(W, H));
    }
    const int outW = std::max(1, int(size.width())), outH = std::max(1, int(size.height()));
    if (!crop.needCropRotate() && (!settings || !settings->bResize())) {
        if (owned)
            out = std::move(*owned);
        else
            out = src;
        return true;
    }
    // Cut the crop rectangle, turn it clockwise by the quarter turns, mirror top-bottom, then
    // left-right, and scale it to the output size.
    const QRectF r = crop.getCropRectInImageSize(W, H);
    const int x0 = std::clamp(int(std::lround(r.x())), 0, W - 1);
    const int y0 = std::clamp(int(std::lround(r.y())), 0, H - 1);
    const int cw = std::clamp(int(std::lround(r.width())), 1, W - x0);
    const int ch = std::clamp(int(std::lround(r.height())), 1, H - y0);
    LmvBitmap cut;
    if (!cut.allocate(cw, ch, src.channels, src.bitsPerSample, LmvBitmap::Fill::None))
        return false;
    for (int y = 0; y < ch; ++y)
        std::memcpy(cut.row(y), src.row(y0 + y) + size_t(x0) * src.bytesPerPixel(), cut.stride);
    const int turns = crop.getNumber90Rotations();
    // Clockwise quarter turns are the display turns of orientations 6, 3 and 8.
    static const int kTurn[5] = {1, 6, 3, 8, 1};
    const int bits = cut.bitsPerSample;
    LmvBitmap turned = BitmapUtils::scaledImageRep(std::move(cut), kTurn[std::clamp(turns, 0, 4)], 0, bits);
    if (crop.bFlipY())
        turned = BitmapUtils::scaledImageRep(std::move(turned), 4, 0, bits);
    if (crop.bFlipX())
        turned = BitmapUtils::scaledImageRep(std::move(turned), 2, 0, bits);
    if (turned.width == outW && turned.height == outH)
        out = std::move(turned);
    else
        out = BitmapUtils::resampled(turned, outW, outH);
    return !out.pixels.empty();
}

}  // namespace

bool BitmapUtils::createCropRotatedBitmapImageRep(const LmvBitmap& source, const CropSettings* crop,
                                                  const SaveSettings* settings, bool keepBits, LmvBitmap& out)
{
    return cropRotate(source, nullptr, crop, settings, keepBits, out);
}

bool BitmapUtils::createCropRotatedBitmapImageRep(LmvBitmap&& source, const CropSettings* crop,
                                                  const SaveSettings* settings, bool keepBits, LmvBitmap& out)
{
    LmvBitmap given = std::move(source);
    return cropRotate(given, &given, crop, settings, keepBits, out);
}

bool BitmapUtils::createCropRotatedBitmapImageRepWithCurrentSettings(const LmvBitmap& source, const CropSettings* crop,
                                                                    LmvBitmap& out)
{
    return createCropRotatedBitmapImageRep(source, crop, nullptr, false, out);
}

// ---- full-scale correction -------------------------------------------------------------------

int BitmapUtils::processFullScaleImage(LmvBitmap& bitmap, ParametersLVStack* stack, int iso, const std::string& camera,
                                       bool flashNotFired, PrecalcParams* precalc, LMVPlatformImpl* platform,
                                       void* aiEngine, uint64_t pixelsId)
{
    if (!stack || stack->layerCount < 1)
        return -1;
    if (iso != 0)
        stack->layers[0].iISO = iso;
    std::string model;
    for (char c : camera) {
        if (model.size() >= 255)
            break;
        if (static_cast<unsigned char>(c) >= 128) {
            model.clear();
            break;
        }
        model.push_back(c);
    }
    // The reduced copy is made only for an analysis that runs: its geometry alone goes into the
    // comparison with the loaded image's.
    LmvBitmap reduced;
    reduced.width = bitmap.width;
    reduced.height = bitmap.height;
    const int side = std::max(bitmap.width, bitmap.height);
    if (side > kRedEyeSide) {
        const float scale = std::min(float(kRedEyeSide) / float(bitmap.width), float(kRedEyeSide) / float(bitmap.height));
        reduced.width = std::max(1, int(float(bitmap.width) * scale));
        reduced.height = std::max(1, int(float(bitmap.height) * scale));
    }
    reduced.channels = bitmap.channels;
    reduced.bitsPerSample = bitmap.bitsPerSample;
    reduced.stride = size_t(reduced.width) * reduced.bytesPerPixel();
    LumivantImageTransfer full = transferOf(bitmap);
    LumivantImageTransfer small = transferOf(reduced);
    std::unique_ptr<PrecalcParams> own;
    PrecalcParams* use = precalc;
    if (!use || bitmap.bitsPerSample != 8) {
        own = std::make_unique<PrecalcParams>(platform);
        use = own.get();
    }
    // The loaded image's analysis, when it was made from these very pixels with these arguments,
    // is what a second run would give.
    int status = 0;
    const bool analysed =
        use == precalc && use->madeFrom(PrecalcParams::inputKey(&full, &small, nullptr, iso, model.c_str(),
                                                                flashNotFired, nullptr, stack->doLV(), stack->doNoise(),
                                                                stack->doRedEye(), stack->doFB(), false, false, false,
                                                                stack->iCalcValue, stack->faces, stack->faceCount, ""),
                                        pixelsId, &status);
    if (!analysed) {
        reduced = scaledImageRep(bitmap, 1, kRedEyeSide, bitmap.bitsPerSample);
        small = transferOf(reduced);
        status = use->precalculateParams(&full, &small, nullptr, iso, model.c_str(), flashNotFired, nullptr,
                                         stack->doLV(), stack->doNoise(), stack->doRedEye(), stack->doFB(), false,
                                         false, false, stack->iCalcValue, stack->faces, stack->faceCount, "", aiEngine);
    }
    // The face analysis's full-size YUV copy is read by the analysis only (a later face edit makes
    // it again from the same pixels); the save's analysis ends with this call, so its copy goes
    // back to the pool before the correction's frame-sized steps, whose face retouching takes it.
    use->destroyFullYUV();
    if (status == 0)
        applyCorrectionToBufferStacked(full, nullptr, stack, use, nullptr, iso, model.c_str(), nullptr, 0, 0, nullptr,
                                       nullptr);
    return status;
}

// ---- the save ----------------------------------------------------------------------------------

int BitmapUtils::processImageFromPath(const QString& sourcePath, const QString& destinationPath,
                                      ParametersLVStack* stack, PrecalcParams* precalc, const SaveSettings& given,
                                      const CropSettings* crop, bool fixOrientation, const QString& comment,
                                      int fileNumber, int fileTotal, LMVPlatformImpl* platform, void* rawLibHandle,
                                      LMVRAWParams* rawParams, void* aiEngine)
{
    return processImageFromPath(QFile::encodeName(sourcePath).toStdString(),
                                QFile::encodeName(destinationPath).toStdString(), stack, precalc, given, crop,
                                fixOrientation, comment, fileNumber, fileTotal, platform, rawLibHandle, rawParams,
                                aiEngine);
}

// ---- the save's steps ---------------------------------------------------------------------------

namespace {
thread_local int t_trimsDeferred = 0;
}  // namespace

BitmapUtils::TrimDeferred::TrimDeferred() { ++t_trimsDeferred; }

BitmapUtils::TrimDeferred::~TrimDeferred() { --t_trimsDeferred; }

namespace {

// One save on its way from the source file to the destination: what each step hands the next.
struct SaveJob {
    SaveJob(const std::string& source, const std::string& destination, LMVPlatformImpl* p)
        : src(source), dst(destination), sourcePath(QFile::decodeName(QByteArray::fromStdString(source))),
          destinationPath(QFile::decodeName(QByteArray::fromStdString(destination))), platform(p)
    {
    }

    // The paths as the file system's bytes, and as texts for messages and name suffixes.
    const std::string& src;
    const std::string& dst;
    const QString sourcePath;
    const QString destinationPath;
    LMVPlatformImpl* platform;
    const io::FileTypeInfo* out = nullptr;  // the destination type's row
    SaveSettings settings;                  // the copy that the crop step works with
    std::string error;                      // the reason of the last failed step

    // decode
    LmvBitmap bitmap;  // the source's pixels; the working bitmap from the working-space step on
    io::SourceInfo info;
    bool fromRaw = false;
    int orientation = 1;
    int iso = -1;
    bool flashNotFired = false;
    std::string camera;
    std::vector<uint8_t> sourceIcc;  // the source's own usable profile; empty: sRGB
    bool sourceSpaceUsable = false;
    std::unique_ptr<CropSettings> storedCrop;  // the crop in the stored layout
    bool upright = false;     // the bitmap came upright in sRGB from the loaded image
    uint64_t pixelsId = 0;    // the loaded image's pixels, when the bitmap holds them unchanged

    // output space
    std::vector<uint8_t> outIcc;
    bool outIsSrgb = false;
};

// Every type the writer writes, as the refusal of another one lists them.
QString writableExtensionsText()
{
    QStringList all;
    for (const io::FileTypeInfo& row : io::fileTypes())
        if (row.writable)
            for (const char* ext : row.extensions)
                if (ext)
                    all << QString::fromLatin1(ext);
    const QString last = all.takeLast();
    return all.join(", ") + " or " + last;
}

// An unknown destination type is refused before any work: nothing would be written.
int chooseOutputType(SaveJob& job)
{
    const QString dstExt = QFileInfo(job.destinationPath).suffix().toLower();
    const io::FileTypeInfo* row = io::fileTypeInfoOfExtension(dstExt.toStdString());
    if (!row || !row->writable)
        return saveFailed(job.platform, QString("cannot save '%1': the type '%2' is not one of %3")
                                            .arg(job.destinationPath, dstExt, writableExtensionsText()));
    job.out = row;
    return 0;
}

// The source's pixels and what the corrections need to know of it: the system decoder's image
// and metadata, replaced by the raw library's development for raw files when it gives one.
// Whether the loaded image's pixels are what toWorkingSpace would make of a fresh decode: an
// 8-bit file that is not raw, whose profile the working-space step converts exactly when the
// load's conversion did (a profile the colour-space layer cannot read is dropped by the save,
// converted by the load).
bool loadedMatches(const SaveJob& job, const LoadedSource& loaded)
{
    if (loaded.upright.pixels.empty() || loaded.decodedBits != 8 || BitmapUtils::isRaw(job.sourcePath) ||
        loaded.upright.channels != 4 || loaded.upright.bitsPerSample != 8)
        return false;
    const std::vector<uint8_t>& icc = loaded.info.iccProfile;
    if (icc.empty() || !io::isUsableRgbProfile(icc))
        return true;
    return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(icc.data()), int(icc.size())))
        .isValid();
}

int decode(SaveJob& job, const CropSettings* crop, bool fixOrientation, void* rawLibHandle, LMVRAWParams* rawParams,
           LoadedSource* loaded)
{
    // Without the raw library (the export helper, a host) a camera raw cannot be developed, and the
    // preview a DNG may hold in its first directory is no substitute for the photograph: refused
    // before anything is read.
    if (!rawLibHandle && BitmapUtils::isCameraRaw(job.sourcePath))
        return saveFailed(job.platform, BitmapUtils::cameraRawRefusal(job.sourcePath));
    LmvBitmap decoded;
    bool haveDecoded = false;
    const bool fromLoaded = loaded && loadedMatches(job, *loaded);
    if (fromLoaded) {
        decoded = std::move(loaded->upright);
        job.info = loaded->info;
        job.upright = true;
        job.pixelsId = loaded->pixelsId;
    }
    if (fromLoaded || BitmapUtils::CreateImageFromPath(job.src, decoded, job.info, job.error)) {
        haveDecoded = true;
        if (job.info.model != io::ColorModel::Rgb && job.info.model != io::ColorModel::Indexed)
            qWarning("non-RGB source image, unsupported");
        job.sourceIcc = job.info.iccProfile;
        job.sourceSpaceUsable = true;
        const std::vector<uint8_t>& icc = job.sourceIcc;
        if (!icc.empty() &&
            (!io::isUsableRgbProfile(icc) ||
             !QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(icc.data()), int(icc.size())))
                  .isValid())) {
            qWarning("source color space does not support output");
            job.settings.disableOriginalColorSpace();
            job.sourceIcc.clear();
            job.sourceSpaceUsable = false;
        }
        io::Metadata meta;
        io::readMetadata(job.src, meta);
        job.orientation = meta.orientation;
        if (crop) {
            // The crop's stored layout is that of the file: an upright bitmap of a turned file
            // has the other sides.
            QSizeF stored(decoded.width, decoded.height);
            if (job.upright && job.orientation > 4 && job.orientation <= 8)
                stored.transpose();
            job.storedCrop = CropSettings::getCropSettingsForEXIFOrientation(fixOrientation ? 1 : job.orientation,
                                                                             crop, stored);
        }
        if (meta.iso >= 0)
            job.iso = std::min(meta.iso, 3200);
        job.flashNotFired = meta.hasFlash && (meta.flash & 1) == 0;
        if (meta.hasMake || meta.hasModel)
            job.camera = meta.make + " " + meta.model;
    } else {
        qWarning().noquote() << QString("processImageFromPath: file open failed create CGImage from %1")
                                    .arg(job.sourcePath);
        qWarning().noquote() << QString::fromStdString(job.error);
    }

    if (BitmapUtils::isRaw(job.sourcePath)) {
        if (developRaw(job.sourcePath, job.platform, rawLibHandle, rawParams, job.bitmap)) {
            job.fromRaw = true;
            job.sourceIcc.clear();
        }
    }
    if (!job.fromRaw && haveDecoded)
        job.bitmap = std::move(decoded);
    if (job.bitmap.pixels.empty()) {
        qWarning().noquote() << QString("processImageFromPath: file open as raw failed from %1").arg(job.sourcePath);
        return saveFailed(job.platform, job.error.empty() ? QString("'%1' could not be read").arg(job.sourcePath)
                                                          : QString::fromStdString(job.error));
    }
    return 0;
}

// The working bitmap: RGBA with the source's bits, in sRGB, upright.
int toWorkingSpace(SaveJob& job)
{
    if (job.upright)
        return 0;
    if (!BitmapUtils::toSRGBA(job.bitmap, job.fromRaw ? std::vector<uint8_t>() : job.sourceIcc,
                              job.bitmap.bitsPerSample, job.error))
        return saveFailed(job.platform, QString::fromStdString(job.error));
    BitmapUtils::bitmapExifCompensated(job.bitmap, job.orientation, false);
    return 0;
}

// A profile of the install's supportfiles; a missing one is said once (the file then carries the
// built-in rendering of that space, whose bytes differ from the staged profile's).
std::vector<uint8_t> stagedProfile(const SaveJob& job, const QString& path)
{
    std::vector<uint8_t> bytes = fileBytes(path);
    if (bytes.empty() && job.platform && !job.platform->binDir.empty())
        lmv::reportMissingDataFile(QFile::encodeName(path).toStdString(),
                                   "the saved files carry the built-in profile of that colour space instead");
    return bytes;
}

// The output colour space and the profile the file gets: the source's own is offered only by
// TIFF and JPEG sources.
int chooseOutputSpace(SaveJob& job)
{
    const io::FileType srcType = io::fileTypeOfExtension(QFileInfo(job.sourcePath).suffix().toLower().toStdString());
    const bool offerSource =
        !job.fromRaw && job.sourceSpaceUsable && (srcType == io::FileType::Tiff || srcType == io::FileType::Jpeg);
    const QString profiles =
        QString::fromStdString(job.platform ? job.platform->binDir : std::string()) + "/supportfiles/Profiles/";
    const std::vector<uint8_t>& icc = job.sourceIcc;
    QColorSpace sourceSpace =
        icc.empty() ? QColorSpace(QColorSpace::SRgb)
                    : QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(icc.data()), int(icc.size())));
    const QColorSpace outSpace =
        job.settings.createOutputColorSpace(offerSource ? &sourceSpace : nullptr, profiles + "ProPhotoRGB.icm");
    if (!outSpace.isValid())
        return saveFailed(job.platform, "no output colour space could be made for the save settings");
    if (offerSource && job.settings.iColorSpace() > 2) {
        job.outIcc = icc;
        job.outIsSrgb = icc.empty();
    } else if (outSpace == QColorSpace(QColorSpace::SRgb)) {
        job.outIsSrgb = true;
        // ProPhoto RGB asked (1, or 4 without the source's space) and sRGB made: its profile file is
        // missing, said like any other missing profile.
        if (job.settings.iColorSpace() % 3 == 1 && job.platform && !job.platform->binDir.empty())
            lmv::reportMissingDataFile(QFile::encodeName(profiles + "ProPhotoRGB.icm").toStdString(),
                                       "the saved files are in sRGB instead of ProPhoto RGB");
    } else if (outSpace == QColorSpace(QColorSpace::AdobeRgb)) {
        job.outIcc = stagedProfile(job, profiles + "Adobe.icm");
        if (job.outIcc.empty())
            job.outIcc = bytesOf(outSpace.iccProfile());
    } else {
        job.outIcc = stagedProfile(job, profiles + "ProPhotoRGB.icm");
        if (job.outIcc.empty())
            job.outIcc = bytesOf(outSpace.iccProfile());
    }
    if (job.outIsSrgb) {
        job.outIcc = stagedProfile(job, profiles + "srgb.icm");
        if (job.outIcc.empty())
            job.outIcc = io::builtinSrgbProfile();
    }
    return 0;
}

// Correction at full size. An analysis failure is reported and nothing is written; only a save
// without a parameter stack goes on uncorrected.
int correct(SaveJob& job, ParametersLVStack* stack, PrecalcParams* precalc, void* aiEngine)
{
    if (!stack)
        return 0;
    const int status = BitmapUtils::processFullScaleImage(job.bitmap, stack, job.iso, job.camera, job.flashNotFired,
                                                          precalc, job.platform, aiEngine, job.pixelsId);
    if (status != 0)
        return saveFailed(job.platform,
                          QString("the analysis of '%1' failed (%2); nothing written")
                              .arg(job.sourcePath, QString::number(status)),
                          status);
    return 0;
}

// Whether the file is written upright: types whose orientation tag readers ignore always are.
bool writtenUpright(const SaveJob& job, bool fixOrientation) { return fixOrientation || !job.out->orientationTag; }

// Back into the stored layout (or kept upright), cropped, turned, mirrored and scaled, then resized
// and sharpened by the engine.
int geometry(SaveJob& job, const CropSettings* crop, bool fixOrientation, const SaveSettings& given, LmvBitmap& output)
{
    std::unique_ptr<CropSettings> outCrop;
    if (!writtenUpright(job, fixOrientation)) {
        BitmapUtils::bitmapExifCompensated(job.bitmap, job.orientation, true);
        outCrop = std::move(job.storedCrop);
    } else if (crop) {
        outCrop = CropSettings::getCropSettingsForEXIFOrientation(1, crop, QSizeF(job.bitmap.width, job.bitmap.height));
    }
    if (!BitmapUtils::createCropRotatedBitmapImageRep(std::move(job.bitmap), outCrop.get(), &job.settings,
                                                      job.out->sixteenBits, output))
        return saveFailed(job.platform, "cannot crop the image (out of memory or an empty crop)");
    if (!BitmapUtils::applyLMVResizeAndSharp(output, given, job.platform))
        return saveFailed(job.platform, "the engine resize failed");
    return 0;
}

// Moves each pixel's first three samples to `to`, writing its whole pixel there: the fourth
// sample lands where the next pixel's first one goes.
template <typename Pixel>
void packRow(uint8_t* to, const uint8_t* from, int width)
{
    constexpr size_t sample = sizeof(Pixel) / 4;
    for (int x = 0; x < width; ++x, from += 4 * sample, to += 3 * sample) {
        Pixel v;
        std::memcpy(&v, from, sizeof v);
        std::memcpy(to, &v, sizeof v);
    }
}

// Without a real alpha channel in the source (or in a type that keeps none) the file gets RGB,
// packed within the same buffer: each pixel moves to a lower or equal offset and is read whole
// before its move, whose one extra sample reaches no byte that is still to be read; the last
// pixel's extra sample stays inside the buffer, which held four samples a pixel.
void dropAlpha(LmvBitmap& output)
{
    const size_t sb = size_t(output.bitsPerSample / 8), packed = size_t(output.width) * 3 * sb;
    uint8_t* p = output.pixels.data();
    for (int y = 0; y < output.height; ++y) {
        const uint8_t* from = p + size_t(y) * output.stride;
        uint8_t* to = p + size_t(y) * packed;
        if (sb == 1)
            packRow<uint32_t>(to, from, output.width);
        else
            packRow<uint64_t>(to, from, output.width);
    }
    output.channels = 3;
    output.stride = size_t(output.width) * 3 * sb;
    output.pixels.resize(output.stride * size_t(output.height));
}

// Into the output colour space and written atomically with the source's metadata where the type
// carries an orientation tag.
int encode(SaveJob& job, LmvBitmap& output, bool fixOrientation, const QString& comment)
{
    if (!job.outIsSrgb && !io::convertProfile(output, {}, job.outIcc, job.error, lmvplatform::imageJobs()))
        return saveFailed(job.platform, QString::fromStdString(job.error));
    // The JPEG encoder takes 8-bit four-sample rows as they are and skips the fourth sample: the
    // frame is not packed into RGB first.
    const bool encoderSkipsAlpha = job.out->type == io::FileType::Jpeg && output.bitsPerSample == 8;
    if ((!job.info.hasAlpha || !job.out->alpha) && !encoderSkipsAlpha)
        dropAlpha(output);

    io::WriteOptions options;
    options.iccProfile = job.outIcc;
    options.jpegQuality = jpegQualityPercent(job.settings.getJPEGQuality());
    if (job.out->orientationTag) {
        options.metadata.fromPath = job.src;
        options.metadata.orientation = writtenUpright(job, fixOrientation) ? 1 : job.orientation;
        options.metadata.software = comment.toStdString();
    }
    if (!io::writeImage(job.dst, output, job.out->type, options, job.error))
        // The writer's reason names the file too: said once, after "cannot save".
        return saveFailed(job.platform, QString("cannot save '%1': %2")
                                            .arg(job.destinationPath,
                                                 lmv::reasonWithoutPath(QString::fromStdString(job.dst),
                                                                        QString::fromStdString(job.error))));
    qInfo().noquote() << QString("image processed to %1").arg(job.destinationPath);
    return 0;
}

// The output profile's conversion made on a work thread while the picture is corrected: the
// encode's conversion then finds it made instead of making it on the save's thread. Waited for
// on every way out.
class PreparedOutputSpace {
public:
    ~PreparedOutputSpace()
    {
        if (m_ticket)
            LmvWorkWait(m_ticket);
    }
    void start(const SaveJob& job)
    {
        if (job.outIsSrgb || m_ticket)
            return;
        m_toIcc = job.outIcc;
        // The frame the encode converts: four samples, the source's bits where the type keeps them.
        m_bits = job.out->sixteenBits ? job.bitmap.bitsPerSample : 8;
        m_ticket = LmvWorkStart(&PreparedOutputSpace::run, this);  // none: the encode makes its own
    }
    PreparedOutputSpace() = default;
    PreparedOutputSpace(const PreparedOutputSpace&) = delete;
    PreparedOutputSpace& operator=(const PreparedOutputSpace&) = delete;

private:
    static void* run(void* self)
    {
        auto* p = static_cast<PreparedOutputSpace*>(self);
        io::prepareConversion({}, p->m_toIcc, 4, p->m_bits);
        return nullptr;
    }
    std::vector<uint8_t> m_toIcc;
    int m_bits = 8;
    void* m_ticket = nullptr;
};

}  // namespace

// The paths are the file system's bytes, kept as they are: names that are not valid UTF-8 do
// not survive a QString. QStrings of them serve messages and name suffixes only.
int BitmapUtils::processImageFromPath(const std::string& src, const std::string& dst, ParametersLVStack* stack,
                                      PrecalcParams* precalc, const SaveSettings& given, const CropSettings* crop,
                                      bool fixOrientation, const QString& comment, int, int,
                                      LMVPlatformImpl* platform, void* rawLibHandle, LMVRAWParams* rawParams,
                                      void* aiEngine, LoadedSource* loaded)
{
    if (dst.empty())
        return -1;
    // Before the save's first frame-sized step makes its arenas and blocks.
    LmvTuneAllocator();
    // Once the job's memory is freed, whatever way the save ends: the next photograph of a session
    // or a batch starts from what the process needs, not from what this one left resident.
    struct TrimAfter {
        ~TrimAfter()
        {
            if (t_trimsDeferred == 0)
                LmvTrimAllocator();
        }
    } trimAfter;
    SaveJob job(src, dst, platform);
    if (const int failed = chooseOutputType(job))
        return failed;
    job.settings.makeEqualTo(given);
    // Modes 6 and 7 are done by the engine resizer after the crop, from the given settings.
    if (job.settings.bResize() && (job.settings.iResizeMode() == 6 || job.settings.iResizeMode() == 7))
        job.settings.setBResize(false);

    PreparedOutputSpace prepared;
    LmvBitmap output;
    int failed = decode(job, crop, fixOrientation, rawLibHandle, rawParams, loaded);
    // A frame below the pool's blocks: what its steps free is what the next photograph of a
    // session takes again, kept by the trim after it.
    if (!failed && size_t(job.bitmap.width) * size_t(job.bitmap.height) * 4 < lmv::kMappedBlockFrom)
        LmvKeepHeapForNext();
    if (!failed)
        failed = toWorkingSpace(job);
    if (!failed)
        failed = chooseOutputSpace(job);
    if (!failed)
        prepared.start(job);
    if (!failed)
        failed = correct(job, stack, precalc, aiEngine);
    if (!failed)
        failed = geometry(job, crop, fixOrientation, given, output);
    if (!failed)
        failed = encode(job, output, fixOrientation, comment);
    return failed;
}
