/*
 * Turns each layer's white balance options into one red and one blue gain and multiplies the
 * tile's 16-bit planes by them. needsToRunLayer() skips layers that would change nothing, and
 * runLayer() picks the raw or the rendered path by file type. Both paths take kelvin and tint
 * through kelvinAndTint(), can derive a target white from an ICC profile with targetWhite(), and
 * end in passImages() and applyGains(). Green is the reference throughout, so gains are always
 * ratios against it. An adjustment layer's result goes to the temp image, and tile.usesTempImage
 * is set only once it has been written.
 */
#include "Pipe/WhiteBalanceFilter.h"
#include "CameraReader/WhiteBalanceCoordinates.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader/CameraReader.h"
#include "ICCManager/ICCManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <QDebug>

#include <cmath>
#include <lcms2_plugin.h>

namespace {
const QString kSource = QStringLiteral("src/Pipe/WhiteBalanceFilter");

int intOf(const OptionList* o, int id)
{
    bool found = false;
    return o->getInt(id, 0, found);
}

// kelvin and tint: the layer's own, else the main layer's (its own or the default).
void kelvinAndTint(const ProcessingSettings& ps, SettingsLayer* layer, int& kelvin, int& tint)
{
    SettingsLayer* main = ps.layerByID(0);
    // Kelvin and tint fall back separately, so a layer that stores only kelvin takes its tint from
    // the main layer. The layer's options must not be null; callers check that beforehand.
    const OptionList* fallback = main && main->options ? main->options : layer->options;
    bool found = false;
    kelvin = layer->options->getInt(OptionId::kKelvin, 0, found);
    if (!found)
        kelvin = fallback->getInt(OptionId::kKelvin, 0, found);
    tint = layer->options->getInt(OptionId::kTint, 0, found);
    if (!found)
        tint = fallback->getInt(OptionId::kTint, 0, found);
}

[[noreturn]] void noReader(int line)
{
    throw BError(QStringLiteral("pipeSettings.cameraReader()->cameraReader() is NULL"), IBError::NullCameraReader,
                 kSource, line);
}

cmsCIEXYZ tagXYZ(cmsHPROFILE h, cmsTagSignature sig)
{
    // The tag memory belongs to the profile, so the value is copied out. A null handle or an
    // absent tag gives zeros, which targetWhite() later recognises by a zero y.
    const auto* v = h ? static_cast<const cmsCIEXYZ*>(cmsReadTag(h, sig)) : nullptr;
    return v ? *v : cmsCIEXYZ{0, 0, 0};
}

cmsCIExyY xyYOf(const cmsCIEXYZ& c)
{
    cmsCIExyY out{0, 0, 0};
    const double sum = c.X + c.Y + c.Z;
    if (sum != 0) {
        out.x = c.X / sum;
        out.y = c.Y / sum;
    }
    out.Y = c.Y;
    return out;
}

// The Bradford adaptation from a white to D50, as lcms2 adapts matrix-shaper profiles.
bool bradfordToD50(const cmsCIEXYZ& from, cmsMAT3& out)
{
    // Bradford matrix from XYZ to cone responses. Its inverse brings the scaled responses back to
    // XYZ.
    cmsMAT3 cone, coneInverse;
    _cmsVEC3init(&cone.v[0], 0.8951, 0.2664, -0.1614);
    _cmsVEC3init(&cone.v[1], -0.7502, 1.7135, 0.0367);
    _cmsVEC3init(&cone.v[2], 0.0389, -0.0685, 1.0296);
    if (!_cmsMAT3inverse(&cone, &coneInverse))
        return false;
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    cmsVEC3 src, dst, a, b;
    _cmsVEC3init(&src, from.X, from.Y, from.Z);
    _cmsVEC3init(&dst, d50->X, d50->Y, d50->Z);
    _cmsMAT3eval(&a, &cone, &src);
    _cmsMAT3eval(&b, &cone, &dst);
    if (a.n[0] == 0 || a.n[1] == 0 || a.n[2] == 0)
        return false;
    // Reads from right to left: to cone space, scale each response by D50 over source, back to
    // XYZ. A source white that already is D50 gives gains of 1 and so, up to rounding, the
    // identity.
    cmsMAT3 gain, tmp;
    _cmsVEC3init(&gain.v[0], b.n[0] / a.n[0], 0, 0);
    _cmsVEC3init(&gain.v[1], 0, b.n[1] / a.n[1], 0);
    _cmsVEC3init(&gain.v[2], 0, 0, b.n[2] / a.n[2]);
    _cmsMAT3per(&tmp, &gain, &cone);
    _cmsMAT3per(&out, &coneInverse, &tmp);
    return true;
}

// Source and destination of a pass: in place for the main layer; for an adjustment layer the
// tile as it entered the filter into the temp image.
void passImages(StackTile& tile, SettingsLayer* layer, BImage*& src, BImage*& dst)
{
    if (layer->layerId <= 0) {
        src = dst = tile.image();
        return;
    }
    // Reading the copy keeps an adjustment layer's gains from stacking on those the main layer has
    // already written into tile.image().
    src = tile.mainLayerImage() ? tile.mainLayerImage() : tile.image();
    dst = tile.tempImage();
}
} // namespace

QList<BaseAssetPtr> WhiteBalanceFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                      StackTile& tile)
{
    QList<BaseAssetPtr> list = LayerFilter::prerequisites(ps, pipe, tile);
    // The gains depend on the camera reader, so it is listed beside the base class's prerequisites
    // whenever the pipe has one.
    if (pipe.cameraReader().asset())
        list.append(pipe.cameraReader());
    return list;
}

bool WhiteBalanceFilter::needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                                         SettingsLayer* layer) const
{
    if (!layer || !layer->options)
        return false;
    bool held = false;
    // An absent white type counts as 8, the type that leaves the layer out.
    int t = layer->options->getInt(OptionId::kWhitetype, 0, held);
    if (!held)
        t = 8;
    if (t == 8)
        return false;
    if (t != 7)
        return true;
    AutoUser users;
    CameraReader* reader = PipeCameraReader::blockReader(pipe, users);
    // Without a reader there is nothing to compare with, so the layer is kept in.
    if (!reader)
        return true;
    float r = 0, g = 0, b = 0;
    // Type 7 holds a temperature pair. The multipliers of type 8 are converted to kelvin and tint,
    // and the layer is skipped only if both integers match exactly: 5200/10 against 5200/10 is
    // skipped, against 5200/11 it runs.
    reader->getWB(r, g, b, 8);
    int shotTemp = 0, shotTint = 0;
    reader->calcTemp(r, g, b, &shotTemp, &shotTint);
    int kelvin = 0, tint = 0;
    kelvinAndTint(ps, layer, kelvin, tint);
    return !(kelvin == shotTemp && tint == shotTint);
}

void WhiteBalanceFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                  SettingsLayer* layer) const
{
    switch (pipe.fileType()) {
    case PipeSettings::Jpeg: {
        AutoUser users;
        CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
        // With no reader the profile name is empty, but runWbRendered() asks for the reader again
        // and throws if there is still none.
        runWbRendered(ps, pipe, tile, layer, BString(reader ? reader->defaultJPEGProfile() : QString()));
        return;
    }
    case PipeSettings::Tiff: {
        AutoUser users;
        CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
        runWbRendered(ps, pipe, tile, layer, BString(reader ? reader->defaultTIFFProfile() : QString()));
        return;
    }
    case PipeSettings::CameraRaw:
        runWbRaw(ps, pipe, tile, layer);
        return;
    default:
        throw BError(QStringLiteral("WB unknown pipeSettings.fileType() %1").arg(pipe.fileType()),
                     IBError::UnknownFileType, kSource, __LINE__);
    }
}

bool WhiteBalanceFilter::targetWhite(ICCProfile* profile, double kelvin, double tint, double rgb[3])
{
    auto* lcms = dynamic_cast<LCMSICCProfile*>(profile);
    cmsHPROFILE h = lcms ? lcms->handle() : nullptr;
    // The lock covers the tag reads only; tagXYZ() returns copies, so the arithmetic below needs
    // no lock.
    profile->lock();
    const cmsCIEXYZ white = tagXYZ(h, cmsSigMediaWhitePointTag);
    const cmsCIExyY r = xyYOf(tagXYZ(h, cmsSigRedColorantTag));
    const cmsCIExyY g = xyYOf(tagXYZ(h, cmsSigGreenColorantTag));
    const cmsCIExyY b = xyYOf(tagXYZ(h, cmsSigBlueColorantTag));
    profile->unlock();
    const cmsCIExyY w = xyYOf(white);

    // RGB to XYZ of the primaries, scaled so that RGB (1, 1, 1) gives the white, then adapted to
    // D50 (Bradford), as matrix-shaper profiles are built.
    if (w.y == 0 || r.y == 0 || g.y == 0 || b.y == 0)
        return false;
    // Each column is one primary in XYZ with Y set to 1: X = x / y and Z = (1 - x - y) / y. For x
    // 0.3457 and y 0.3585 that gives about 0.964, 1, 0.825.
    cmsMAT3 primaries;
    const cmsCIExyY p[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        primaries.v[0].n[c] = p[c].x / p[c].y;
        primaries.v[1].n[c] = 1.0;
        primaries.v[2].n[c] = (1 - p[c].x - p[c].y) / p[c].y;
    }
    cmsMAT3 inverse;
    if (!_cmsMAT3inverse(&primaries, &inverse))
        return false;
    // Solves for the amount of each primary that adds up to the white; multiplying the columns by
    // these amounts makes RGB (1, 1, 1) land on it.
    cmsVEC3 whiteXYZ, scale;
    _cmsVEC3init(&whiteXYZ, w.x / w.y, 1.0, (1 - w.x - w.y) / w.y);
    _cmsMAT3eval(&scale, &inverse, &whiteXYZ);
    cmsMAT3 toXYZ;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            toXYZ.v[row].n[c] = primaries.v[row].n[c] * scale.n[c];
    cmsCIEXYZ from{whiteXYZ.n[0], whiteXYZ.n[1], whiteXYZ.n[2]};
    cmsMAT3 bradford, adapted;
    if (!bradfordToD50(from, bradford))
        return false;
    _cmsMAT3per(&adapted, &bradford, &toXYZ);
    cmsMAT3 toRGB;
    if (!_cmsMAT3inverse(&adapted, &toRGB))
        return false;

    double x = 0, y = 0;
    // Kelvin and tint become a chromaticity, which is expanded to XYZ with Y = 1 like the
    // primaries. The resulting RGB is not clamped, so channels may lie above 1 or below 0.
    DNG::get_xy_coord(kelvin, tint, x, y);
    if (y == 0)
        return false;
    cmsVEC3 target, out;
    _cmsVEC3init(&target, x / y, 1.0, (1 - x - y) / y);
    _cmsMAT3eval(&out, &toRGB, &target);
    for (int c = 0; c < 3; ++c)
        rgb[c] = out.n[c];
    return true;
}

bool WhiteBalanceFilter::applyGains(const BImage* src, BImage* dst, float gainR, float gainB)
{
    // Checked before any pixel is touched, so a division by zero in a caller's ratios ends here
    // and the destination keeps its contents.
    if (!std::isfinite(gainR) || !std::isfinite(gainB)) {
        qWarning() << "WhiteBalanceFilter: white balance gain is not finite" << gainR << gainB
                   << "- layer left unchanged";
        return false;
    }
    // The size comes from the source alone, so the destination needs at least the same padded
    // size. Source and destination may be the same image, since each sample is read before its own
    // position is written.
    const int rows = src->height + 2 * src->padLines;
    const int cols = src->width + 2 * src->padWidth;
    // Strides are stored in bytes and the samples are 16 bits wide, hence the halving.
    const size_t sPlane = size_t(src->planeBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    auto scaled = [](uint16_t v, float gain) {
        // Clamped to the 16-bit range, fraction dropped: 40000 * 2 becomes 65535, 1001 * 1.5
        // becomes 1501, and negative results become 0.
        const float r = float(v) * gain;
        return uint16_t(r > 0.0f ? (r < 65535.0f ? r : 65535.0f) : 0.0f);
    };
    for (int y = 0; y < rows; ++y) {
        const uint16_t* s = src->data16 + size_t(y) * (src->rowBytes / 2);
        uint16_t* d = dst->data16 + size_t(y) * (dst->rowBytes / 2);
        for (int x = 0; x < cols; ++x) {
            d[x] = scaled(s[x], gainR);
            d[x + dPlane] = s[x + sPlane];
            d[x + 2 * dPlane] = scaled(s[x + 2 * sPlane], gainB);
        }
    }
    return true;
}

void WhiteBalanceFilter::runWbRaw(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                  SettingsLayer* layer) const
{
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    if (!reader)
        noReader(__LINE__);
    const OptionList* o = layer->options;
    bool found = false;
    const bool whiteAuto = o->getBool(OptionId::kWhiteauto, 0, found);
    const int t = intOf(o, OptionId::kWhitetype);
    const int lt = intOf(o, OptionId::kLwhitetype);
    const float dR = reader->oWbRed(), dG = reader->oWbGreen(), dB = reader->oWbBlue();

    // With whiteAuto on, types 6 and 7 use a temperature and all others a preset. With it off,
    // only type 6 does anything; other types fall through to the plain return below.
    const bool temperature = (whiteAuto && (t == 6 || t == 7)) || (!whiteAuto && t == 6);
    const bool preset = whiteAuto && !(t == 6 || t == 7);
    float gainR = 0, gainB = 0;
    if (temperature) {
        int kelvin = 0, tint = 0;
        kelvinAndTint(ps, layer, kelvin, tint);
        if (kelvin == 0)
            return;
        // A reader with its own colour data gives the multipliers itself (a DNG, from its matrices),
        // as it reads temperatures back: the as-shot pair then develops as shot.
        float tR = 0, tG = 0, tB = 0;
        if (reader->getWBForTemperature(kelvin, tint, tR, tG, tB)) {
            // Wanted multipliers relative to those in dR, dG and dB, normalised on green. Wanted
            // (2, 1, 1.5) over (1.6, 1, 2) gives a red gain of 1.25 and a blue gain of 0.75.
            gainR = (tR / dR) / (tG / dG);
            gainB = (tB / dB) / (tG / dG);
            BImage *src = nullptr, *dst = nullptr;
            passImages(tile, layer, src, dst);
            if (applyGains(src, dst, gainR, gainB) && layer->layerId > 0)
                tile.usesTempImage = true;
            return;
        }
        BString name(reader->getCameraProfileNew(0));
        QSharedPointer<ICCProfile> profile = ICCManager::instance()->getProfile(name, nullptr, CM_LCMS);
        if (!profile) {
            qWarning().noquote() << "WhiteBalanceFilter::runWbRaw: ICC Manager couldn't load profile"
                                 << QStringLiteral("\"%1\"").arg(name.toQString());
            return;
        }
        double rgb[3] = {0, 0, 0};
        if (!targetWhite(profile.data(), kelvin, tint, rgb))
            rgb[0] = rgb[1] = rgb[2] = 0; // gains below are then not finite
        // Blue is the channel that gets low for warm whites, and it is a divisor below. Red and
        // green rise by the same amount: (1.2, 0.9, 0.01) becomes (1.25, 0.95, 0.06).
        if (rgb[2] < 0.06) {
            const double raise = 0.06 - rgb[2];
            rgb[0] += raise;
            rgb[1] += raise;
            rgb[2] = 0.06;
        }
        const float Rt = float(std::trunc(rgb[0] * 65535)), Gt = float(std::trunc(rgb[1] * 65535)),
                    Bt = float(std::trunc(rgb[2] * 65535));
        float aR = 0, aG = 0, aB = 0;
        reader->getOWB(aR, aG, aB);
        // Dividing by the target white makes that white neutral. If both multiplier sets agree and
        // the target's red is 1.25 times its green, red is multiplied by 0.8.
        gainR = ((aR / aG) / (dR / dG)) / (Rt / Gt);
        gainB = ((aB / aG) / (dB / dG)) / (Bt / Gt);
    } else if (preset) {
        float pR = 0, pG = 0, pB = 0;
        // The white type itself selects the preset in the reader.
        reader->getWB(pR, pG, pB, t);
        float divR = dR, divB = dB;
        if (lt == 6) {
            // Click white: the clicked colour against the as-shot gains (which the reader
            // reports as 0, so the gains are not finite and the layer stays unchanged).
            float cR = float(intOf(o, OptionId::kWhitered)), cG = float(intOf(o, OptionId::kWhitegreen)),
                  cB = float(intOf(o, OptionId::kWhiteblue));
            cR = cR == 0 ? 1 : cR;
            cG = cG == 0 ? 1 : cG;
            cB = cB == 0 ? 1 : cB;
            float asR = 0, asB = 0;
            reader->getAsShotWBGains(asR, asB);
            divR = (cG / cR) * asR;
            divB = (cG / cB) * asB;
        }
        gainR = (pR / divR) / (pG / dG);
        gainB = (pB / divB) / (pG / dG);
    } else {
        return;
    }
    BImage *src = nullptr, *dst = nullptr;
    passImages(tile, layer, src, dst);
    // The main layer was changed in place, so only adjustment layers flag the temp image.
    if (applyGains(src, dst, gainR, gainB) && layer->layerId > 0)
        tile.usesTempImage = true;
}

void WhiteBalanceFilter::runWbRendered(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                       SettingsLayer* layer, const BString& defaultProfile) const
{
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    if (!reader)
        noReader(__LINE__);
    bool found = false;
    // Rendered files react only to type 6 with whiteAuto on. Other layers leave the tile and its
    // temp flag as they were.
    if (intOf(layer->options, OptionId::kWhitetype) != 6 || !layer->options->getBool(OptionId::kWhiteauto, 0, found))
        return;
    int kelvin = 0, tint = 0;
    kelvinAndTint(ps, layer, kelvin, tint);
    if (kelvin == 0)
        return;
    BString name(reader->getCameraProfile());
    QSharedPointer<ICCProfile> profile;
    // A profile named by the reader is loaded with its embedded bytes if there are any, otherwise
    // by name alone. The caller's default serves only when the reader names none.
    if (!name.isEmpty()) {
        QByteArray bytes = reader->profileData();
        profile = ICCManager::instance()->getProfile(name, bytes.isEmpty() ? nullptr : &bytes, CM_LCMS);
    } else {
        name = defaultProfile;
        profile = ICCManager::instance()->getProfile(name, nullptr, CM_LCMS);
    }
    if (!profile)
        throw BError(QStringLiteral("ICC Manager couldn't load profile ") + name.toQString(),
                     IBError::ColorTransformFailed, kSource, __LINE__);
    double rgb[3] = {0, 0, 0};
    // On failure rgb stays at zero, the ratios become 0 / 0 and applyGains() leaves the picture
    // unchanged.
    targetWhite(profile.data(), kelvin, tint, rgb);
    const float Rt = float(std::trunc(rgb[0] * 65535)), Gt = float(std::trunc(rgb[1] * 65535)),
                Bt = float(std::trunc(rgb[2] * 65535));
    BImage *src = nullptr, *dst = nullptr;
    passImages(tile, layer, src, dst);
    // The reverse of the raw path: multiplying by the target white tints the picture towards it. A
    // white of (1.1, 0.95, 0.7) gives gains of about 1.158 for red and 0.737 for blue.
    if (applyGains(src, dst, Rt / Gt, Bt / Gt) && layer->layerId > 0)
        tile.usesTempImage = true;
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createWhiteBalanceFilter() { return new WhiteBalanceFilter; }
