/*
 * Converts Lab tiles back to linear RGB as the closing half of the RgbToLab step. It asks that
 * step, found by name in the pipe, whether it would run for the same settings, so the two
 * conversions stay paired; run() then checks the tile itself before applying the ICC transform in
 * place.
 */
#include "Pipe/LabToRgbFilter.h"

#include "Utilities/BError.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/Pipe.h"
#include "Pipe/RgbToLabFilter.h"
#include "Pipe/StackTile.h"

#include <QCoreApplication>

bool LabToRgbFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    // A filter built without a pipe falls back to the shared one.
    ImagePipeline* p = m_pipe ? m_pipe : Pipe::instance();
    if (!p->hasFilter(QStringLiteral("RgbToLab")))
        return false;
    return p->filter(QStringLiteral("RgbToLab"))->needsToRun(ps, pipe);
}

void LabToRgbFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    if (!RgbToLabFilter::needsToRun(tile))
        return;
    RgbToLabFilter::checkTileFormat(tile, pipe);
    BString names[2] = {BString("nklab.icm"), BString("Kestravon Linear RGB.icc")};
    QSharedPointer<ICCTransform> transform = ICCManager::instance()->getTransform(2, names, false, 161, nullptr);
    if (!transform)
        throw BError(QCoreApplication::translate("LabToRgbFilter", "Transform fails for working profile %1")
                         .arg(names[1].toQString()),
                     IBError::MissingIccTransform, QStringLiteral("src/Pipe/LabToRgbFilter"), __LINE__);
    // Nothing here sets this flag, so the transform isn't cancelled from this filter.
    volatile bool cancel = false;
    transform->ApplyFast(tile.image(), cancel, 0, 0, true, 0);
    transform->releaseTransform();
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createLabToRgbFilter() { return new LabToRgbFilter; }
