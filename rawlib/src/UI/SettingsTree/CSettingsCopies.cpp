// New settings made from the selection of the settings tree: the checked options of the main
// layer with the companions a white balance, curve or crop value needs, and chosen layers.
#include "UI/SettingsTree/CSettingsTreeController.h"

#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QCoreApplication>

namespace {
// A single tree entry, kCurvesMCn, stands for these three options, so they are copied together.
const int kCurveOptionIds[] = {OptionId::kCurvesMCn, OptionId::kCurvesMCx, OptionId::kCurvesMCy};
const int kWhiteBalanceIds[] = {OptionId::kWhitetype, OptionId::kWhitered, OptionId::kWhiteblue,
                                OptionId::kWhitegreen, OptionId::kLmb, OptionId::kLmr, OptionId::kKelvin,
                                OptionId::kTint, OptionId::kLkelvin, OptionId::kLtint, OptionId::kCkelvin,
                                OptionId::kCtint};
// Any one of these in the copy makes copyEnabledSettings complete the crop from the source.
const int kCropShapeIds[] = {OptionId::kCropleft, OptionId::kCroptop, OptionId::kCropwidth,
                             OptionId::kCropheight, OptionId::kCropstyle, OptionId::kCropmenuitem};
const unsigned int kMetadataFlag = 0x10000;


// An item with children counts as selected as soon as one direct child is marked, so a partly
// checked one passes too. A leaf answers with its own mark.
bool selected(const CSettingsItem* item)
{
    if (!item->hasChildren())
        return item->info().enabled;
    for (const CSettingsItem* child : item->children())
        if (child->info().enabled)
            return true;
    return false;
}

// Copies one option by its type; the table default when the source holds none.
bool copyByType(OptionList* target, const OptionList* source, int id, int owner)
{
    bool found = false;
    switch (source->getType(id, owner, found)) {
    case OptionTable::IntType:
        return target->setInt(id, owner, source->getInt(id, owner, found), false);
    case OptionTable::DoubleType:
        return target->setDouble(id, owner, source->getDouble(id, owner, found), false);
    case OptionTable::BoolType:
        return target->setBool(id, owner, source->getBool(id, owner, found), false);
    case OptionTable::StringType:
        return target->setString(id, owner, source->getString(id, owner, found).toQString(), false);
    case OptionTable::VariantType:
        return target->setVariant(id, owner, source->getVariant(id, owner, found), false);
    // An option of none of these types is left out of the target and reported as false.
    default:
        return false;
    }
}

SettingsLayer* copyOfLayer(SettingsLayer* layer)
{
    // The cast picks the constructor that takes a const pointer. The callers renumber the new
    // layer, never the watched one.
    return new SettingsLayer(static_cast<const SettingsLayer*>(layer));
}
} // namespace

// Works in two steps: the marked options go over one by one, then the target is asked what arrived
// and gets the companions those values depend on. The caller owns the result, which is never null;
// without watched settings, layer options or a tree it comes back with nothing copied into it.
Settings* CSettingsTreeController::copyEnabledSettings()
{
    Settings* result = new Settings(true);
    OptionList* target = result->layerByID(Settings::kMainLayerId)->options;
    SettingsLayer* sourceLayer = m_watched ? m_watched->layersByPosition.value(m_currentLayer, nullptr) : nullptr;
    const OptionList* source = sourceLayer ? sourceLayer->options : nullptr;
    CSettingsItem* root = getRootItem();
    if (!source || !root)
        return result;

    bool curves = false;
    bool onlyMetadata = true;
    bool anySelected = false;
    const OptionTable* table = source->constTable();
    for (CSettingsItem* group : root->children()) {
        for (CSettingsItem* option : group->children()) {
            if (!selected(option))
                continue;
            const int id = option->info().id;
            const int owner = option->info().owner;
            // Only noted here, because this entry stands for three options that are copied after
            // the loop.
            if (id == OptionId::kCurvesMCn) {
                curves = true;
                continue;
            }
            copyByType(target, source, id, owner);
            anySelected = true;
            const OptionDefinition* d = table->definition(table->lookUp(id, owner));
            // An option without a table definition counts as a real setting, like one whose
            // definition lacks the metadata flag.
            if (!d || !(d->flags & kMetadataFlag))
                onlyMetadata = false;
        }
    }
    if (curves)
        for (int id : kCurveOptionIds)
            target->copyOption(source, id, 0);
    // Has to follow the loop, since the target's content decides whether the group is present. One
    // white balance option alone then brings the whole set along.
    if (target->groupPresent(tr("White Balance"), 0))
        for (int id : kWhiteBalanceIds)
            target->copyOption(source, id, 0);
    bool cropShape = false;
    for (int id : kCropShapeIds)
        cropShape = cropShape || target->contains(id, 0);
    if (target->groupPresent(tr("Crop"), 0) && cropShape) {
        bool found = false;
        // Source style 0 puts -1.0 in the crop dpi, replacing a value the loop may have copied.
        if (source->getInt(OptionId::kCropstyle, 0, found) == 0)
            target->setDouble(OptionId::kCropdpi, 0, -1.0, false);
        // Values already copied stay and only gaps are filled. With just the crop width checked,
        // left, top, height and percent are added here and the style below, so the rectangle
        // arrives whole.
        for (int id : {OptionId::kCropleft, OptionId::kCroptop, OptionId::kCropwidth, OptionId::kCropheight,
             OptionId::kCroppercent})
            if (!target->contains(id, 0))
                target->setDouble(id, 0, source->getDouble(id, 0, found), false);
        if (!target->contains(OptionId::kCropstyle, 0))
            target->setInt(OptionId::kCropstyle, 0, source->getInt(OptionId::kCropstyle, 0, found), false);
    }
    if (anySelected && !onlyMetadata)
        target->setBool(OptionId::kHasSettings, 0, true, false);
    return result;
}

void CSettingsTreeController::copyAllLayers(Settings* target)
{
    if (!m_watched || !target)
        return;
    // Starts at 1 because the options of position 0 are the business of copyEnabledSettings. Empty
    // positions are passed over, and the copies are not renumbered.
    for (int p = 1; p < m_watched->layers.size(); ++p)
        if (SettingsLayer* layer = m_watched->layersByPosition.value(p, nullptr))
            target->addLayer(copyOfLayer(layer));
}

void CSettingsTreeController::copyEnabledLayers(Settings* target)
{
    if (copySetMode || !m_watched || !target)
        return;
    int counter = 1;
    for (auto it = m_layerStates.constBegin(); it != m_layerStates.constEnd(); ++it) {
        if (it.value() != Qt::Checked)
            continue;
        // Keys are indexes into layerNames(), which starts at position 1, so key 0 means position
        // 1.
        SettingsLayer* layer = m_watched->layersByPosition.value(it.key() + 1, nullptr);
        if (!layer)
            continue;
        SettingsLayer* copy = copyOfLayer(layer);
        // Copies are numbered without gaps: if the layers at positions 1 and 3 are checked, they
        // become 1 and 2.
        copy->layerPos = counter;
        // The heal layer keeps its id, since it is looked up by that fixed id and not by its
        // place.
        if (copy->layerId != Settings::kHealCloneLayerId)
            copy->layerId = counter;
        target->addLayer(copy);
        ++counter;
    }
}

// Serves copy set mode alone; the overload without a mode serves the other case, so for a given
// copySetMode only one of the two adds layers.
void CSettingsTreeController::copyEnabledLayers(CopySetData::CopyLayers mode, Settings* target)
{
    if (!copySetMode || mode == CopySetData::NoLayer || !target || !m_watched)
        return;
    switch (mode) {
    case CopySetData::AllLayers:
        copyAllLayers(target);
        break;
    case CopySetData::CurrentLayer: {
        SettingsLayer* layer = m_watched->layers.value(m_watched->curLayer, nullptr);
        // The main layer is not added as an extra layer.
        if (!layer || m_watched->curLayer == Settings::kMainLayerId)
            return;
        SettingsLayer* copy = copyOfLayer(layer);
        copy->layerId = 1;
        copy->layerPos = 1;
        target->addLayer(copy);
        break;
    }
    case CopySetData::HealCloneLayer: {
        SettingsLayer* layer = m_watched->layers.value(Settings::kHealCloneLayerId, nullptr);
        if (!layer)
            return;
        SettingsLayer* copy = copyOfLayer(layer);
        // Only the position changes here; the fixed id must survive for later lookups.
        copy->layerPos = 1;
        target->addLayer(copy);
        break;
    }
    default:
        break;
    }
}
