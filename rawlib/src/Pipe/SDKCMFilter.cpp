/*
 * Converts a tile from linear RGB to the working space chosen in the main layer's options, and
 * tells callers which profile the result is in. The step runs when the option is present, whatever
 * its value, and outputProfile tests the same option, so the two agree on whether a conversion
 * happens. The conversion first tries a shared matrix-shaper link and falls back to a full ICC
 * transform.
 */
#include "Pipe/SDKCMFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "ICCManager/ICCManager.h"
#include "ICCManager/MatrixShaperLink.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/RgbToLabFilter.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <QCoreApplication>

namespace {
const QString kSource = QStringLiteral("src/Pipe/SDKCMFilter");
const char* const kLinear = "Kestravon Linear RGB.icc";
} // namespace

BString SDKCMFilter::outputProfile(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layerByID(0);
    return outputProfile(main ? main->options : nullptr);
}

BString SDKCMFilter::outputProfile(const OptionList* options)
{
    // An absent option means the step does not run, so the tiles are still linear.
    if (!options || !options->contains(OptionId::kWorkingspace, 0))
        return BString(kLinear);
    bool found = false;
    return ICCManager::workingSpace(options->getInt(OptionId::kWorkingspace, 0, found));
}

bool SDKCMFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    SettingsLayer* main = ps.layerByID(0);
    if (!main)
        return false;
    // A missing layer only means there is nothing to do, but a layer without an option list is an
    // error.
    if (!main->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    return main->options->contains(OptionId::kWorkingspace, 0);
}

void SDKCMFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    // Comes first because both conversions work directly on the image; a tile of another format
    // ends the process here.
    RgbToLabFilter::checkTileFormat(tile, pipe);
    SettingsLayer* main = ps.layerByID(0);
    if (!main || !main->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    bool found = false;
    // The manager's table holds the working-space files the installation ships.
    const BString target = ICCManager::workingSpace(main->options->getInt(OptionId::kWorkingspace, 0, found));
    // Both sides are matrix-shapers: a table-driven link gives the exact float conversion
    // to within a level, without a pow per sample.
    if (const MatrixShaperLink* link = MatrixShaperLink::shared(QString::fromLatin1(kLinear), target.toQString()))
        if (link->apply(tile.image()))
            return;
    // Exact: the matrix engine's 16-bit linear side is worth up to 13 levels near black.
    BString names[2] = {BString(kLinear), target};
    QSharedPointer<ICCTransform> transform = ICCManager::instance()->getTransform(2, names, false, 161 | ICCManager::kExactTransform, nullptr);
    if (!transform)
        throw BError(QCoreApplication::translate("SDKCMFilter", "Transform fails for working profile %1")
                         .arg(target.toQString()),
                     IBError::MissingIccTransform, kSource, __LINE__);
    // Nothing here sets the flag, so this call does not ask for the transform to be cancelled.
    volatile bool cancel = false;
    transform->Apply(tile.image(), cancel, 0, 0, false, 0);
    transform->releaseTransform();
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createSdkCmFilter() { return new SDKCMFilter; }
