/*
 * Compresses the bright end of a 16-bit planar RGB tile in CIECAM02 lightness, one settings layer
 * at a time. runLayer derives a threshold and a strength from two integer options and a white
 * lightness, then sends the pixels through adjustHighlightsByCIECAM02, with one CachedVars as the
 * scratch area for the conversion. The lowered white goes back onto the tile, so the order of
 * layers matters: the result of one is the starting white of the next.
 */
#include "Pipe/HighlightFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader/CameraReader.h"
#include "Options/OptionList.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <QVariant>

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/HighlightFilter");
const QString kWhiteKey = QStringLiteral("HLRecovery_WP");
constexpr int kHighlightRange = 42;
constexpr int kHighlightRecovery = 48;

int intOf(const OptionList* o, int id)
{
    bool found = false;
    return o->getInt(id, 0, found);
}

uint16_t toSample(double v)
{
    // Truncates instead of rounding, so 0.5 gives 32767 (from 32767.5); 1.0 and above end at
    // 65535.
    const double s = std::trunc(v * 65535.0);
    if (!(s > 0.0)) // NaN and negatives
        return 0;
    return s >= 65535.0 ? 65535 : uint16_t(s);
}
} // namespace

uint16_t HighlightFilter::roundTrip(uint16_t v) { return toSample(v * kInv65535); }

bool HighlightFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    if (!layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Current option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    return intOf(layer->options, kHighlightRecovery) != 0 && intOf(layer->options, kHighlightRange) != 0;
}

// Lightness of a neutral grey, with the same value in the three channels. Overwrites vars.rgb and
// vars.cones, so a pixel must be loaded after this call, not before it.
double HighlightFilter::calcMaxJByCIECAM02(CIECAM02Filter::CachedVars& vars, double grey) const
{
    vars.rgb[0] = vars.rgb[1] = vars.rgb[2] = grey;
    for (int r = 0; r < 3; ++r)
        vars.cones[r] = vars.fwd[r][0] * grey + vars.fwd[r][1] * grey + vars.fwd[r][2] * grey;
    double J = 0, C = 0, h = 0;
    hpe_to_jch_ciecam02(&J, &C, &h, vars.cones[0], vars.cones[1], vars.cones[2]);
    return J;
}

void HighlightFilter::adjustHighlightsByCIECAM02(CIECAM02Filter::CachedVars& vars, double threshold,
                                                 double strength) const
{
    for (int r = 0; r < 3; ++r)
        vars.cones[r] = vars.fwd[r][0] * vars.rgb[0] + vars.fwd[r][1] * vars.rgb[1] + vars.fwd[r][2] * vars.rgb[2];
    double J = 0, C = 0, h = 0;
    hpe_to_jch_ciecam02(&J, &C, &h, vars.cones[0], vars.cones[1], vars.cones[2]);
    // Written as a negation so that a NaN lightness also leaves vars.rgb as it was.
    if (!(J > threshold))
        return;
    // With threshold 60 and strength 0.7, J 70 becomes 67 and the chroma is scaled by 67 / 70.
    const double J2 = (J - threshold) * strength + threshold;
    const double C2 = C * J2 / J;
    jch_to_hpe_ciecam02(&vars.cones[0], &vars.cones[1], &vars.cones[2], J2, C2, h);
    for (int r = 0; r < 3; ++r)
        vars.rgb[r] = vars.bwd[r][0] * vars.cones[0] + vars.bwd[r][1] * vars.cones[1] + vars.bwd[r][2] * vars.cones[2];
}

void HighlightFilter::runLayer(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                               SettingsLayer* layer) const
{
    BImage* src = tile.image();
    if (!src || !src->isFormat(1, pipe.tileSize().width(), pipe.tileSize().height(), 3, 2, true, pipe.tilePad()))
        qFatal("Bad tile format");
    if (!layer)
        throw BError(QStringLiteral("Layer is NULL"), IBError::NullSettingsLayer, kSource, __LINE__);
    if (!layer->options)
        throw BError(QStringLiteral("Options are NULL"), IBError::NullOptionList, kSource, __LINE__);
    const int hr = intOf(layer->options, kHighlightRecovery);
    const int range = intOf(layer->options, kHighlightRange);
    // Leaves before the white is stored or the temp image is claimed, so an idle layer changes
    // nothing for the layers after it.
    if (hr == 0 || range == 0)
        return;
    // The reader first: a retry must not find this layer's white already stored.
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    const double whiteLevel =
        reader ? double(reader->whiteLevel()) : (pipe.fileType() == PipeSettings::CameraRaw ? 16383.0 : 65535.0);

    BImage* dst = src;
    // Layer 0 is changed in place; other layers write to the temp image and leave their source as
    // it was.
    if (layer->layerId != 0) {
        dst = tile.tempImage();
        tile.usesTempImage = true;
    }
    // The share of the lightness above the threshold that is kept: recovery 50 gives 0.7, recovery
    // 100 gives 0.4.
    const double strength = (1.0 - hr * 0.01) * 0.6 + 0.4;
    const double rangeFactor = 1.0 - range * 0.01;

    CIECAM02Filter::CachedVars vars;
    initVars(vars);
    double Jw = 0;
    // The first active layer finds no white on the tile and takes the lightness of a grey at half
    // the white level: 16383 / 65535 * 0.5 is about 0.125.
    const QVariant stored = tile.value(kWhiteKey);
    if (stored.isValid())
        Jw = stored.toDouble();
    else
        Jw = calcMaxJByCIECAM02(vars, whiteLevel * (1.0 / 65535.0) * 0.5);
    const double threshold = rangeFactor * Jw;
    // With Jw 80, range 25 and recovery 50 the threshold is 60 and the new white is 20 * 0.7 + 60
    // = 74, where the next active layer starts.
    const double newWhite = (Jw - threshold) * strength + threshold;
    tile.setValue(kWhiteKey, newWhite);

    const int border = src->padWidth;
    const int pw = src->width + 2 * border, ph = src->height + 2 * src->padLines;
    int x0 = 0, x1 = pw - 1, y0 = 0, y1 = ph - 1;
    // A border of three or more is processed only two pixels deep around the visible area, a
    // narrower one in full. Border 8 and width 256 give columns 6 to 265.
    if (border >= 3) {
        x0 = border - 2;
        x1 = border + src->width + 1;
        y0 = src->padLines - 2;
        y1 = src->padLines + src->height + 1;
    }
    const size_t sPlane = size_t(src->planeBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    for (int y = y0; y <= y1; ++y) {
        const uint16_t* s = src->data16 + size_t(y) * (src->rowBytes / 2);
        uint16_t* d = dst->data16 + size_t(y) * (dst->rowBytes / 2);
        for (int x = x0; x <= x1; ++x) {
            vars.rgb[0] = s[x] * kInv65535;
            vars.rgb[1] = s[x + sPlane] * kInv65535;
            vars.rgb[2] = s[x + 2 * sPlane] * kInv65535;
            adjustHighlightsByCIECAM02(vars, threshold, strength);
            d[x] = toSample(vars.rgb[0]);
            d[x + dPlane] = toSample(vars.rgb[1]);
            d[x + 2 * dPlane] = toSample(vars.rgb[2]);
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createHighlightFilter() { return new HighlightFilter; }
