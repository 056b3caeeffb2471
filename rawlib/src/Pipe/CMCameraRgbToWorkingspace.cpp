/*
 * Converts a tile from the camera's or image's RGB to the linear working RGB, in place. An input
 * profile that is a plain matrix with nearly linear gamma takes the short path in run, one matrix
 * step with optional tone curve and exposure bias. Other profiles go to runLegacy, which sends the
 * tile through an ICC transform built by profileChain. Two variants of the filter exist, and
 * needsToRun uses the file type to pick which one acts.
 */
#include "Pipe/CMCameraRgbToWorkingspace.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/CMRgbToLabFilter.h"
#include "CameraReader/CameraReader.h"
#include "Pipe/CameraToneCurve.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/LabbyConversion.h"
#include "Options/OptionList.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/CMCameraRgbToWorkingspace");
const char* const kWorkingProfile = "Kestravon Linear RGB.icc";

// Reads the options of layer 0 and throws instead of returning null, so callers use the result
// unchecked. The line passed in is the caller's, which makes the error point there.
OptionList* mainOptions(const ProcessingSettings& ps, int line)
{
    SettingsLayer* main = ps.layerByID(0);
    if (!main)
        throw BError(QStringLiteral("Main layer is NULL"), IBError::NullSettingsLayer, kSource, line);
    if (!main->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, line);
    return main->options;
}

bool profilerMode() { return globals && globals->profilerMode; }
} // namespace

QString CameraRgbToWsFilter::name() const
{
    return m_type == Raw ? QStringLiteral("CameraRgbToWorkingspace_Raw")
                         : QStringLiteral("CameraRgbToWorkingspace_Rendered");
}

bool CameraRgbToWsFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    const int ft = pipe.fileType();
    const bool mine = m_type == Raw ? ft == PipeSettings::CameraRaw
                                    : (ft == PipeSettings::Jpeg || ft == PipeSettings::Tiff);
    if (!mine)
        return false;
    const OptionList* o = mainOptions(ps, __LINE__);
    // Presence is tested first because the default of 0 below would make a missing option look
    // like colour mode switched off.
    if (!o->contains(OptionId::kColormode, 0))
        return true;
    bool found = false;
    return o->getInt(OptionId::kColormode, 0, found) != 0;
}

// The short path has no step to undo a gamma curve, so the profile must already be close to
// linear: a gamma of 1.0 qualifies, one of 2.2 goes to the ICC transform.
bool CameraRgbToWsFilter::usesMatrixPath(ICCProfile* input)
{
    if (!input || input->isErimm() || !input->isMatrixOnly())
        return false;
    const SLabbyParam* p = input->rgbToXyzParam();
    if (!p)
        return false;
    const double power = p->gamma;
    return power >= 0.9 && power <= 1.1;
}

// Gives input and working profile, with a look profile between them for an ERIMM input, so two or
// three entries. If one cannot be loaded the list is empty, never partial, and runLegacy turns
// that into an exception.
QList<QSharedPointer<ICCProfile>> CameraRgbToWsFilter::profileChain(const QSharedPointer<ICCProfile>& input)
{
    QList<QSharedPointer<ICCProfile>> chain;
    if (!input)
        return chain;
    chain.append(input);
    if (input->isErimm()) {
        BString look = CMRgbToLabFilter::lookProfile(4);
        QSharedPointer<ICCProfile> p = ICCManager::instance()->getProfile(look, nullptr, CM_CURRENT);
        if (!p)
            return {};
        chain.append(p);
    }
    BString working(kWorkingProfile);
    QSharedPointer<ICCProfile> ws = ICCManager::instance()->getProfile(working, nullptr, CM_CURRENT);
    if (!ws)
        return {};
    chain.append(ws);
    return chain;
}

void CameraRgbToWsFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    QSharedPointer<ICCProfile> input = CMRgbToLabFilter::getInputProfile(ps, pipe);
    // Without an input profile the tile is left as it is.
    if (!input)
        return;
    if (!mainOptions(ps, __LINE__)->getInt(QStringLiteral("colormode")))
        return;
    if (!usesMatrixPath(input.data())) {
        runLegacy(ps, pipe, tile, input);
        return;
    }

    BString working(kWorkingProfile);
    QSharedPointer<ICCProfile> ws = ICCManager::instance()->getProfile(working, nullptr, CM_CURRENT);
    if (!ws)
        return;
    const bool raw = pipe.fileType() == PipeSettings::CameraRaw;
    // Raw samples are taken as 14 bits, with 16383 as full scale, while rendered files use all 16
    // bits.
    const int inMax = raw ? 16383 : 65535;
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    // Stays null in profiler mode, without a reader or without a curve, and is handed to the
    // matrix step like that.
    const uint16_t* tone = nullptr;
    if (!profilerMode() && reader)
        if (CameraToneCurve::CurveLut* curve = CameraToneCurve::instance()->curve(reader->toneCurve()))
            tone = curve->lut();
    const SLabbyParam* from = input->rgbToXyzParam();
    const SLabbyParam* to = ws->rgbToXyzParam();
    if (!from || !to)
        return;
    FMatrixType m{};
    CLabbyConversion::CreateRgbToRgbMatrix(m, from, to);
    if (!profilerMode() && reader) {
        // Scaling all nine entries multiplies the matrix result by 2^bias, so exposure needs no
        // pass of its own. A bias of +1 gives 2, one of -1 gives 0.5. Profiler mode leaves out
        // both this and the tone curve.
        const double bias = std::pow(2.0, reader->exposureBias());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.m[r][c] = float(double(m.m[r][c]) * bias);
    }
    BImage* img = tile.image();
    if (!img)
        return;
    const QSize active = tile.activeSize();
    CLabbyConversion::matrixLinearRgbToRgb_P16(img, m, tone, inMax, 65535, active.width(), active.height());
}

void CameraRgbToWsFilter::runLegacy(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                                    QSharedPointer<ICCProfile> input)
{
    BImage* img = tile.image();
    if (img && pipe.fileType() == PipeSettings::CameraRaw) {
        // Counts 16-bit samples: the bytes of a plane halved, times the number of channels.
        const size_t n = size_t(img->planeBytes) / 2 * size_t(img->numChannels);
        for (size_t i = 0; i < n; ++i) {
            const uint16_t v = img->data16[i];
            // Stretches 14 bits to 16: 16383 becomes 65532. From 16384 on, four times the value
            // would no longer fit in 16 bits and would wrap to a dark value, so it is set to
            // 65535.
            img->data16[i] = v < 16384 ? uint16_t(v * 4) : 65535;
        }
    }
    // The chain is made of the profiles already loaded, so an embedded profile is never
    // swapped for an installed one of the same name.
    QList<QSharedPointer<ICCProfile>> chain = profileChain(input);
    // Entries past the end of the chain stay null; getTransform is told the count separately.
    QSharedPointer<ICCProfile> profiles[7];
    for (int i = 0; i < chain.size() && i < 6; ++i)
        profiles[i] = chain.at(i);
    QSharedPointer<ICCTransform> transform =
        chain.isEmpty() ? QSharedPointer<ICCTransform>()
                        : ICCManager::instance()->getTransform(chain.size(), profiles, false, 161, nullptr);
    if (!transform)
        throw BError(QStringLiteral("Missing ICC transform"), IBError::MissingIccTransform, kSource, __LINE__);
    volatile bool cancel = false;
    const bool ok = img && transform->Apply(img, cancel, 0, 0, false, 0);
    // Released before the result is checked, so that a failed Apply gives the transform back too.
    transform->releaseTransform();
    if (!ok)
        throw BError(QStringLiteral("Apply RGB to Lab transform failed"), IBError::ColorTransformFailed, kSource,
                     __LINE__);
}

#include "Pipe/PipeFilterFactories.h"

// The type given here decides which files needsToRun accepts: Jpeg and Tiff for this one,
// CameraRaw for the next. Both return a new object that the caller has to take over.
PipeFilter* PipeFilterFactories::createCameraRgbToWsRenderedFilter()
{
    return new CameraRgbToWsFilter(CameraRgbToWsFilter::Rendered);
}
PipeFilter* PipeFilterFactories::createCameraRgbToWsRawFilter() { return new CameraRgbToWsFilter(CameraRgbToWsFilter::Raw); }
