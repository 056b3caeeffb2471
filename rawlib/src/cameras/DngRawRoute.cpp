/*
 * Takes a DNG from its directories to decoded samples and demosaiced tiles, on an engine it only
 * borrows. Steps that need the file's values call load() first, which reads and judges the layout
 * once and remembers the verdict. applyToEngine() then puts those values into the engine, and
 * later steps repeat it because the engine's own set-up runs in between. Raw bytes are gathered
 * before they are decoded, and decoding uses the multipliers the engine holds at that moment. One
 * mutex lets a single thread read the layout; the other guards the verdict, error text and profile
 * path.
 */
#include "cameras/DngRawRoute.h"

#include "cameras/BayerDemosaic.h"
#include "Utilities/Image/BufferedPointer.h"
#include "cameras/CameraProfileBuilder.h"
#include "cameras/DngRawDecoder.h"
#include "cameras/DngReader.h"
#include "CameraReader/WhiteBalanceCoordinates.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "Utilities/Jpeg/LosslessJpegDngDecoder.h"

#include <QDebug>
#include <QFile>

#include <cmath>
#include <memory>

namespace {

// Chromaticity of an EXIF light source code: the CIE value for the standard illuminants, else
// the daylight-locus white of its colour temperature.
bool illuminantWhite(int code, double& x, double& y)
{
    switch (code) {
    case 17: case 3: case 24: x = 0.44757; y = 0.40745; return true; // A (tungsten)
    case 18: x = 0.34842; y = 0.35161; return true;                    // B
    case 19: x = 0.31006; y = 0.31616; return true;                    // C
    case 20: x = 0.33242; y = 0.34743; return true;                    // D55
    case 21: x = 0.31271; y = 0.32902; return true;                    // D65
    case 22: x = 0.29902; y = 0.31485; return true;                    // D75
    case 23: x = 0.34567; y = 0.35850; return true;                    // D50
    default: break;
    }
    const double t = CameraProfileBuilder::illuminantTemperature(code);
    // Negated so that a NaN is refused along with zero; x and y then keep their values.
    if (!(t > 0))
        return false;
    DNG::get_xy_coord(t, 0, x, y);
    return true;
}

// The white of the calibration illuminant the file's matrices hold: with two, the one nearer
// D65 (the matrix a white with no temperature takes); an unknown illuminant counts as D65.
bool calibrationWhite(const CameraProfileBuilder::Input& in, double& x, double& y)
{
    const bool has1 = in.colorMatrix1.size() == 9, has2 = in.colorMatrix2.size() == 9;
    if (!has1 && !has2)
        return false;
    int code = has1 ? in.illuminant1 : in.illuminant2;
    if (has1 && has2) {
        // Nearness is measured in mireds, a million over the kelvins. For 2856 K and 6504 K, d1 is
        // 350.1 - 153.8 = 196.4 and d2 is 0, so the second is taken. An unknown temperature gets
        // 1e9 and loses to a known one; a tie keeps the first.
        const double t1 = CameraProfileBuilder::illuminantTemperature(in.illuminant1);
        const double t2 = CameraProfileBuilder::illuminantTemperature(in.illuminant2);
        const double d1 = t1 > 0 ? std::fabs(1e6 / t1 - 1e6 / 6504.0) : 1e9;
        const double d2 = t2 > 0 ? std::fabs(1e6 / t2 - 1e6 / 6504.0) : 1e9;
        code = d2 < d1 ? in.illuminant2 : in.illuminant1;
    }
    if (illuminantWhite(code, x, y))
        return true;
    return illuminantWhite(21, x, y);
}

} // namespace

// Both pointers are kept as given, so the engine and the family string must outlive the route.
DngRawRoute::DngRawRoute(ICameraReaderEngine* engine, const char* family) : m_engine(engine), m_family(family) {}

QString DngRawRoute::errorText() const
{
    QMutexLocker hold(&m_lock);
    return m_error;
}

// Returns 0 so that a step can end with it. It takes m_lock, which is not recursive, so no caller
// may hold that lock.
int DngRawRoute::fail(const QString& error)
{
    {
        QMutexLocker hold(&m_lock);
        m_error = error;
    }
    qWarning("%s: %s: %s", m_family, QFile::encodeName(QString(m_engine->fileName())).constData(),
             error.toUtf8().constData());
    return 0;
}

// A second thread waits on m_loadLock and then finds the verdict; a refused file is not read
// again. m_lock is held only briefly, so errorText() need not wait for the disk. Nothing called
// from here may call load() again, as it would lock itself out.
bool DngRawRoute::load()
{
    QMutexLocker once(&m_loadLock);
    {
        QMutexLocker hold(&m_lock);
        if (m_loaded)
            return m_ok;
    }
    QString error;
    DngLayout layout;
    std::unique_ptr<QFile> file(m_engine->openFile());
    bool ok = false;
    if (!file)
        error = QStringLiteral("the file cannot be opened");
    else
        ok = DngLayoutReader::read(*file, layout, error);
    if (ok) {
        error = DngReader::structureDamage(file->fileName(), layout);
        ok = error.isEmpty();
    }
    {
        // The layout is stored for a refused file too, so layout() means something only after
        // load() returned true. The block ends before fail(), which takes the same lock.
        QMutexLocker hold(&m_lock);
        m_loaded = true;
        m_ok = ok;
        m_layout = layout;
    }
    if (!ok) {
        fail(error);
        return false;
    }
    applyToEngine();
    return true;
}

// Reads m_layout without a lock, which holds because load() writes it once, before the first call
// here. Each run puts the as-shot multipliers back over those in the engine.
void DngRawRoute::applyToEngine()
{
    const DngLayout& l = m_layout;
    ICameraReaderEngine& e = *m_engine;
    e.setRawWidth(l.width);
    e.setRawHeight(l.height);
    e.setBitDepth(l.bits);
    e.setWhiteLevel(l.whiteLevel);
    e.setMaxVal(l.whiteLevel);
    // The engine takes one black level, so it gets the mean of the four: 512, 512, 516 and 516
    // give 514. Decoding uses the four separately.
    e.setBlackLevel(int(std::lround((l.black[0] + l.black[1] + l.black[2] + l.black[3]) / 4)));
    e.set_grx(l.grx);
    e.set_gry(l.gry);
    e.rawClipRect() = l.crop;
    e.setBigEndian(!l.littleEndian);
    e.setByteOrder(l.littleEndian ? 'I' : 'M');

    // As-shot multipliers: the inverse of the neutral, relative to green. The neutral is given in
    // the space of the stored samples; without their analog balance it is the camera's own.
    const double* ab = l.analogBalance;
    double neutral[3] = {l.asShotNeutral[0], l.asShotNeutral[1], l.asShotNeutral[2]};
    if (!l.hasNeutral) {
        // The white as chromaticity, else (no as-shot white at all) the white of the calibration
        // illuminant: its neutral through the matrix for that white. Left at {1,1,1} the camera's
        // own primaries would show through as a cast.
        CameraProfileBuilder::Input input;
        input.colorMatrix1 = l.colorMatrix1;
        input.colorMatrix2 = l.colorMatrix2;
        input.illuminant1 = l.illuminant1;
        input.illuminant2 = l.illuminant2;
        double x = l.asShotWhiteXY[0], y = l.asShotWhiteXY[1];
        double fromWhite[3];
        // calibrationWhite() is asked only when the file gives no white, and fills x and y. The
        // result is the camera's own neutral, so it is multiplied by the analog balance to match a
        // stored one; the division below takes that out again.
        if ((l.hasWhiteXY || calibrationWhite(input, x, y)) &&
            CameraProfileBuilder::neutralForWhite(input, x, y, fromWhite))
            for (int k = 0; k < 3; ++k)
                neutral[k] = fromWhite[k] * ab[k];
    }
    // A neutral of {0.5, 1, 0.625} with a balance of {2, 1, 1} gives n = {0.25, 1, 0.625}, hence
    // red 4 and blue 1.6.
    const double n[3] = {neutral[0] / ab[0], neutral[1] / ab[1], neutral[2] / ab[2]};
    const float red = float(n[1] / n[0]), blue = float(n[1] / n[2]);
    float* wb = e.whitebal();
    wb[0] = red;
    wb[1] = 1.0f;
    wb[2] = 1.0f;
    wb[3] = blue;
    e.setOWbRed(0.25f * red);
    e.setOWbGreen(0.25f);
    e.setOWbBlue(0.25f * blue);

    const bool m1 = l.colorMatrix1.size() == 9, m2 = l.colorMatrix2.size() == 9;
    // The mask has 1 for the first matrix and 2 for the second, so 3 for both; the loop below
    // copies only those present.
    e.resetDngInfo(l.uniqueCameraModel.isEmpty() ? l.model : l.uniqueCameraModel, (m1 ? 1 : 0) | (m2 ? 2 : 0), 3, 3);
    tag_dngcamerainfo& info = e.dngInfo();
    for (int k = 0; k < 9; ++k) {
        if (m1)
            info.colorMatrix1[k] = float(l.colorMatrix1[k]);
        if (m2)
            info.colorMatrix2[k] = float(l.colorMatrix2[k]);
    }
    // A negative code becomes 0; cast directly, -1 would turn into 4294967295.
    info.calibrationIlluminant1 = uint32_t(std::max(0, l.illuminant1));
    info.calibrationIlluminant2 = uint32_t(std::max(0, l.illuminant2));
    info.whiteLevel = uint16_t(l.whiteLevel);
    for (int k = 0; k < 3; ++k)
        info.asShotNeutral[k] = float(n[k]);
    info.orientation = uint8_t(l.orientation);
    e.resetDngCfaPattern(2, 2, l.cfa);
    if (info.cfaPattern)
        std::copy(l.cfa, l.cfa + 4, info.cfaPattern);

    if (!l.xmp.isEmpty())
        e.setEmbeddedXMP(l.xmp);
    e.setPreviewOffset(int(l.previewOffset));
    e.setPreviewLength(int(l.previewLength));
    e.setThumbnailOffset(int(l.thumbnailOffset));
    e.setThumbnailLength(int(l.thumbnailLength));
}

int DngRawRoute::parseMaker(ICameraImageExifList*)
{
    // load() applies the values only in the call that reads the file, so they are applied here for
    // later calls.
    if (!load())
        return 0;
    applyToEngine();
    return 1;
}

int DngRawRoute::setupFromExif(ICameraImageExifList* list)
{
    if (!load())
        return 0;
    // The engine's own set-up first (make and model, ISO, lens, per-ISO levels of the table),
    // then the file's values over it.
    m_engine->setupFromExifDefault(list);
    applyToEngine();
    return 1;
}

int DngRawRoute::extractRawData(IMemoryBufferPtr<unsigned char>& raw)
{
    if (!load())
        return 0;
    std::unique_ptr<QFile> file(m_engine->openFile());
    if (!file)
        return fail(QStringLiteral("the file cannot be opened"));
    QString error;
    if (!DngRawDecoder::gather(m_layout, *file, raw, error))
        return fail(error);
    return 1;
}

int DngRawRoute::decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw,
                                   int* bits, const ICancellationSource& cancel)
{
    if (!load())
        return 0;
    const DngLayout& l = m_layout;
    // Only on a size mismatch: applying every time would replace multipliers set since with the
    // as-shot ones. The lossless JPEG decoder also relies on the engine's raw width being the
    // layout's.
    if (m_engine->rawWidth() != l.width || m_engine->rawHeight() != l.height)
        applyToEngine();
    ICameraReaderObjectsFactory* factory = m_engine->objectsFactory();
    if (!factory)
        return fail(QStringLiteral("the engine has no objects factory"));
    std::unique_ptr<IWhiteBalanceLookupTable> table(factory->createWhiteBalanceLookupTable());
    unsigned blacks[4] = {0, 0, 0, 0};
    // Levels are stored by place in the 2 x 2 cell at the active area's corner, but the table
    // wants them by channel. Place 2, for instance, is column 0 of row 1.
    for (int p = 0; p < 4; ++p) {
        const int x = l.activeArea.left() + p % 2, y = l.activeArea.top() + p / 2;
        blacks[l.channelAt(x, y)] = unsigned(std::lround(l.black[p]));
    }
    // Gains already in the samples are divided out before the reader's own are applied.
    const float* wb = m_engine->whitebal();
    // Both greens share the balance's middle entry. A red multiplier of 4 with a balance of 2
    // leaves a gain of 2.
    const float gains[4] = {float(wb[0] / l.analogBalance[0]), float(wb[1] / l.analogBalance[1]),
                            float(wb[2] / l.analogBalance[1]), float(wb[3] / l.analogBalance[2])};
    if (!table || !table->init(l.lookupBits(), blacks, l.whiteLevel, gains))
        return fail(QStringLiteral("the lookup table could not be made"));
    std::unique_ptr<ILosslessJpegDngDecoder> jpeg;
    // Other compressions pass a null decoder to decode().
    if (l.compression == 7)
        jpeg.reset(factory->createLosslessJpegDngDecoder());
    QString error;
    if (!DngRawDecoder::decode(l, raw, out, *table, jpeg.get(), cancel, error))
        return fail(error);
    // The lookup table writes samples on this depth's full scale.
    if (bits)
        *bits = l.lookupBits();
    return 1;
}

int DngRawRoute::getExposureBias(double& bias)
{
    // A baseline exposure of 0.5 gives -0.3 + 0.5 = 0.2; for a refused file `bias` is left alone.
    if (!load())
        return -1;
    // The file's baseline exposure moves the default bias by as much.
    bias = kDefaultExposureBias + m_layout.baselineExposure;
    return 1;
}

int DngRawRoute::runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic)
{
    // Returning 0 here sets no error text, unlike a failed step elsewhere.
    if (m_engine->dataFormat() != kDataFormatMosaic || m_engine->isXtransFilter())
        return 0;
    return BayerDemosaic::runDemosaic(*m_engine, tile, mosaic);
}

int DngRawRoute::getCameraProfileNew(QString& name)
{
    if (!load())
        return 0;
    // Taken only after load(), which locks it too. The profile is made once, from the multipliers
    // in force at the first call; later calls get the same path, and an empty result is not tried
    // again.
    QMutexLocker hold(&m_lock);
    if (!m_profileTried) {
        m_profileTried = true;
        CameraProfileBuilder::Input input;
        input.colorMatrix1 = m_layout.colorMatrix1;
        input.colorMatrix2 = m_layout.colorMatrix2;
        input.illuminant1 = m_layout.illuminant1;
        input.illuminant2 = m_layout.illuminant2;
        m_profilePath = CameraProfileBuilder::profileForMultipliers(input, m_engine->whitebal());
    }
    if (m_profilePath.isEmpty())
        return 0;
    name = m_profilePath;
    return 1;
}
