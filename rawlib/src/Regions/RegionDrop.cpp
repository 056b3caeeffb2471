// Dropping dragged layers and regions: reorders layers, reorders the regions of a layer and moves
// regions between layers, each drop one undoable settings change.
#include "Regions/RegionManager.h"

#include "Utilities/BError.h"
#include "Commands/Commander.h"
#include "Regions/RegionMimeData.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Asset/VersionAsset.h"

#include <memory>

namespace {
const QString kSource = QStringLiteral("src/Regions/RegionManager");

// Throwing lets a check deep in the record loop abandon the whole drop. The catch at the end of
// dropMove turns the exception into a printed message and a false result.
[[noreturn]] void fail(const QString& message, IBError::eType type)
{
    throw BError(message, type, kSource, __LINE__);
}

// One region's removal from its old layer, held back until the drop is known to succeed. The
// change is owned by the list until it is handed to a command or deleted on failure.
struct Removal {
    Settings* change;
    QString text;
};
} // namespace

// Works through the dragged records in order, collecting the result in one change and the removals
// in a list. Nothing is pushed until the loop has ended without an error, so a refused drop leaves
// the settings as they were.
bool CRegionManager::dropMove(const RegionMimeData* data, int row, int, SettingsLayer* target)
{
    if (!data)
        return false;
    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> asset;
    AutoUser user;
    if (!validateSettings(version, asset, user))
        return false;
    const Settings& settings = asset->settings;

    // The smart pointer frees the half-built change on failure; release() at the end passes it to
    // the command.
    std::unique_ptr<Settings> change(new Settings(false));
    QString text;
    // Removals from source layers wait until every record has passed its checks, so that a drop
    // failing at a later record neither loses a region nor half-moves it.
    QList<Removal> removals;
    try {
        for (const RegionMimeData::RegionInfo& info : data->regionInfo()) {
            if (info.type == 0) {
                if (target)
                    fail(tr("Can't drop a layer on another layer."), IBError::InvalidDrop);
                // Row -1, a drop on no particular row, gets past this test.
                if (row == 0)
                    fail(tr("Layers can't be positioned before the main layer."), IBError::InvalidDrop);
                if (settings.layers.contains(Settings::kHealCloneLayerId) && (row == 0 || row == 1))
                    fail(tr("Layers can't be positioned before the Heal/Clone layer."), IBError::InvalidDrop);
                if (!settings.layers.contains(info.id))
                    fail(tr("Can't find layer (%1) to be moved.").arg(info.id), IBError::NullSettingsLayer);
                // The move is made on copies held by the change, so the asset's own layers stay
                // untouched until the command runs.
                for (SettingsLayer* layer : settings.layers)
                    change->addLayer(new SettingsLayer(layer));
                change->moveLayer(info.position, row);
                text = tr("Move layer");
            } else if (info.type == 1) {
                if (!target)
                    fail(tr("Region dropped on NULL layer."), IBError::NullSettingsLayer);
                // The source layer is found by the position recorded when the drag began, while
                // the region in it is found by its id.
                SettingsLayer* source = settings.layersByPosition.value(info.parentPosition, nullptr);
                if (!source)
                    fail(tr("Can't find layer (%1) that contains region for drop.").arg(info.parentPosition),
                         IBError::NullSettingsLayer);
                const bool targetHeals = target->layerId == Settings::kHealCloneLayerId;
                const bool sourceHeals = source->layerId == Settings::kHealCloneLayerId;
                // Refuses a crossing in either direction; moves within the heal/clone layer, or
                // between two ordinary layers, go on.
                if (targetHeals != sourceHeals)
                    fail(tr("Invalid drop - heal/clone regions cannot be be moved to/from other layers"),
                         IBError::InvalidDrop);
                SettingsRegion* region = source->regions.value(info.id, nullptr);
                if (!region)
                    fail(tr("Region not found for drop, LayerPos: %1, RegionID: %2")
                             .arg(QString::number(source->layerPos), QString::number(info.id)),
                         IBError::NullRegion);
                // Later records for the same target reuse the copy already in the change, so that
                // their moves build on the earlier ones.
                SettingsLayer* copy = change->layersByPosition.value(target->layerPos, nullptr);
                if (!copy) {
                    copy = new SettingsLayer(target);
                    change->addLayer(copy);
                }
                if (source->layerId == target->layerId) {
                    copy->moveRegion(region->regionpos, row);
                } else {
                    SettingsRegion* moved = region->duplicate();
                    if (!moved)
                        fail(tr("Region not found for drop, LayerPos: %1, RegionID: %2")
                                 .arg(QString::number(source->layerPos), QString::number(info.id)),
                             IBError::NullRegion);
                    // Region ids are unique within one layer, so the copy needs a new one here.
                    // Ids 0, 2 and 5 give 6, and an empty layer gives 0; the map is sorted by id,
                    // so the last key is the highest.
                    moved->regionid = copy->regions.isEmpty() ? 0 : copy->regions.lastKey() + 1;
                    moved->regionpos = -1;
                    copy->addRegion(moved);
                    copy->moveRegion(moved->regionpos, row);
                    // The stub names the source layer by id and position and lists the region to
                    // delete, so the source's other regions need not be copied.
                    auto* stub = new SettingsLayer;
                    stub->layerId = source->layerId;
                    stub->layerPos = source->layerPos;
                    stub->deletedRegions.append(region->regionid);
                    auto* removal = new Settings(false);
                    removal->addLayer(stub);
                    removals << Removal{removal, tr("Delete Region: ") + QLatin1String(region->regionText())
                                                     + QString::number(region->regionpos)};
                }
                // The last record sets the text, so a drop of several items still has one plain
                // label.
                text = tr("Move region");
            } else {
                fail(tr("Unknown drag source."), IBError::InvalidDrop);
            }
            // Several items land one after another: two regions dropped at row 3 ask for rows 3
            // and 4. Row -1 is not a position and must not be counted up.
            if (row != -1)
                ++row;
        }
    } catch (const BError& error) {
        error.printMessage();
        // The pending removals are raw pointers that no command owns yet, so they are freed here.
        for (const Removal& r : removals)
            delete r.change;
        return false;
    }

    const QList<DbID> versions{version->dbId()};
    // A move between layers pushes a command for each region taken out, then the one that fills
    // the target. Moves within a layer and layer moves push just the last.
    for (const Removal& r : removals)
        Commander::instance()->push(new SettingsChangedCmd(versions, r.change, r.text, QStringList()));
    return Commander::instance()->push(new SettingsChangedCmd(versions, change.release(), text, QStringList()));
}
