// The catalogue's row form of settings: one row per option value, layer property and region,
// keyed by layer id, with the old value beside the new one when the rows describe a change.
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Regions/RegionFactory.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"

#include <QObject>
#include <QStringList>

#include <algorithm>

namespace {
// The type words that createRegion accepts, spelled as they end a region's row name. The
// comparison is case-sensitive, and a row with another word creates no region.
const char* const kCreatableRegionTypes[] = {"Circular",    "Brush",       "Polygon",    "Bezier",
                                             "PolygonClone", "BezierClone", "CircleClone"};

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The text of an option's value in the list (its own value or the table default), by type.
QString valueText(const OptionList* list, const OptionDefinition* d)
{
    bool found = false;
    switch (list->getType(d->id, d->owner, found)) {
    case OptionTable::IntType:
        return QString::number(list->getInt(d->id, d->owner, found));
    case OptionTable::DoubleType:
        // Six significant digits are kept, so 0.123456789 is written as "0.123457". Values that
        // differ only beyond that give the same text, which is why sameValue doesn't compare
        // numbers through this method.
        return QString::number(list->getDouble(d->id, d->owner, found), 'g', 6);
    case OptionTable::BoolType:
        return list->getBool(d->id, d->owner, found) ? QStringLiteral("1") : QStringLiteral("0");
    case OptionTable::StringType:
        return list->getString(d->id, d->owner, found).toQString();
    case OptionTable::VariantType:
        return BaseOptionList::myVarToString(list->getVariant(d->id, d->owner, found));
    default:
        return QString();
    }
}

// Numbers compare as numbers, before they are formatted; texts and arrays as texts.
bool sameValue(const OptionList* a, const OptionList* b, const OptionDefinition* d)
{
    bool found = false;
    // The type comes from the first list and both lists are read by it. Doubles are compared
    // exactly, with no tolerance: 0.1234561 and 0.1234564 count as different although both are
    // written as "0.123456".
    switch (a->getType(d->id, d->owner, found)) {
    case OptionTable::IntType:
        return a->getInt(d->id, d->owner, found) == b->getInt(d->id, d->owner, found);
    case OptionTable::DoubleType:
        return a->getDouble(d->id, d->owner, found) == b->getDouble(d->id, d->owner, found);
    case OptionTable::BoolType:
        return a->getBool(d->id, d->owner, found) == b->getBool(d->id, d->owner, found);
    default:
        return valueText(a, d) == valueText(b, d);
    }
}

// The row name of an option: its name, or "group.name" for a plug-in group; empty when the
// group has no name.
QString rowName(const OptionDefinition* d)
{
    // Owner 0 marks an option that belongs to no plug-in group, so its name stands alone. For the
    // others an empty result tells the callers to leave the option out, since a row without its
    // group couldn't be matched to the option again.
    if (d->owner == 0)
        return d->name;
    const QString group = optionPluginGroupName(d->owner);
    return group.isEmpty() ? QString() : group + QLatin1Char('.') + d->name;
}

QString regionRowName(SettingsRegion* region)
{
    // Region 3 of type "Brush" becomes "-region-3-Brush". SettingsLayer::fromSettingsItems takes
    // the name apart at the dashes, with the id as the third part and the type as the last, so a
    // change of this form has to be made there too. The leading dash sets the row apart from
    // option rows.
    return QStringLiteral("-region-%1-%2")
        .arg(QString::number(region->regionid), QString::fromLatin1(region->regionText()));
}

// Every region of a layer once, in ascending position and, at one position, ascending id. Two
// regions that claim one position are both held by id while the position index keeps only one
// of them: each gets its row.
QList<SettingsRegion*> regionsInPositionOrder(const SettingsLayer* layer)
{
    QList<SettingsRegion*> all;
    // The position index comes first and the id map adds the regions it lacks; the contains tests
    // keep a region that is in both from being listed twice.
    for (SettingsRegion* region : layer->regionsByPosition)
        if (region && !all.contains(region))
            all.append(region);
    for (SettingsRegion* region : layer->regions)
        if (region && !all.contains(region))
            all.append(region);
    // The id settles equal positions, so the order of the rows doesn't depend on how std::sort
    // treats ties. A region at -1 comes before those with a position.
    std::sort(all.begin(), all.end(), [](const SettingsRegion* a, const SettingsRegion* b) {
        return a->regionpos != b->regionpos ? a->regionpos < b->regionpos : a->regionid < b->regionid;
    });
    return all;
}

SettingsRegion* createRegion(const QString& typeText)
{
    // The word has to match the list as written, but the factory is given it in lower case:
    // "Brush" is looked up and "brush" is passed on.
    for (const char* type : kCreatableRegionTypes)
        if (typeText == QLatin1String(type))
            return RegionFactory::createFromTypeWord(typeText.toLower());
    return nullptr;
}
} // namespace

// Adds a row under its layer key, before the rows already there; into a map that held rows when
// the conversion began, only replaces the new text of the first row of the same layer and name.
static void addOrReplaceItem(QMultiMap<int, NewSettingsItem>& items, const NewSettingsItem& item, bool wasEmpty)
{
    // The flag is passed in because the map fills up during the conversion: testing the map here
    // would switch to replacing after the first row.
    if (wasEmpty) {
        items.insert(item.layer, item);
        return;
    }
    // Only the new text changes; the old text and the other fields of the existing row stay. An
    // item that matches no row is dropped, so this mode adds nothing to the map.
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->layer == item.layer && it->name == item.name) {
            it->value = item.value;
            return;
        }
    }
}

namespace {
// The rows of one option: one row, or one per element of a multi-valued option.
void addOptionRows(QMultiMap<int, NewSettingsItem>& items, NewSettingsItem row, const QString& value,
                   const QString& oldValue, bool wasEmpty)
{
    if (!row.isMultiValued) {
        row.value = value;
        row.oldValue = oldValue;
        addOrReplaceItem(items, row, wasEmpty);
        return;
    }
    // Each element carries its old text only if the old value held it as well. With "a,b" as the
    // new value and "b" as the old one, the row for "a" has an empty old text and the row for "b"
    // has "b" on both sides. An empty new value still makes one row, because splitting an empty
    // string gives one empty element.
    const QStringList old = oldValue.split(QLatin1Char(','));
    for (const QString& element : value.split(QLatin1Char(','))) {
        row.value = element;
        row.oldValue = old.contains(element) ? element : QString();
        addOrReplaceItem(items, row, wasEmpty);
    }
}

NewSettingsItem optionRow(NewSettingsItem row, const OptionList* list, const OptionDefinition* d)
{
    // The row arrives as a copy that already holds the settings id and the layer; only the fields
    // that depend on the option are filled in. The texts are left to addOptionRows.
    row.name = rowName(d);
    row.isMeta = (d->flags & OptionTable::MasterMeta) != 0;
    row.isMultiValued = (d->flags & OptionTable::ListMerge) != 0;
    row.metaName = row.isMeta ? list->getMetaName(d->id, d->owner) : QString();
    return row;
}

void addSpecialRow(QMultiMap<int, NewSettingsItem>& items, NewSettingsItem row, const char* name,
                   const QString& value, const QString& oldValue, bool wasEmpty)
{
    row.name = QString::fromLatin1(name);
    row.value = value;
    row.oldValue = oldValue;
    // These fields are cleared so that a layer property isn't taken for a metadata option or split
    // at commas.
    row.isMeta = false;
    row.isMultiValued = false;
    row.metaName.clear();
    addOrReplaceItem(items, row, wasEmpty);
}

// The rows of a layer that the change deletes, as the base holds it, with empty new texts.
void addDeletedLayerRows(QMultiMap<int, NewSettingsItem>& items, NewSettingsItem row, SettingsLayer* layer,
                         bool wasEmpty)
{
    if (layer->options) {
        const OptionTable* table = layer->options->constTable();
        for (int i = 0; i < table->count(); ++i) {
            const OptionDefinition* d = table->definition(i);
            if (!d || !layer->options->contains(d->id, d->owner))
                continue;
            NewSettingsItem option = optionRow(row, layer->options, d);
            if (option.name.isEmpty())
                continue;
            option.metaName = layer->options->getMetaName(d->id, d->owner);
            const QString old = valueText(layer->options, d);
            // Splitting the empty new text gives a single row, so a multi-valued option leaves one
            // row with both texts empty.
            if (option.isMultiValued)
                addOptionRows(items, option, QString(), QString(), wasEmpty);
            else
                addOptionRows(items, option, QString(), old, wasEmpty);
        }
    }
    // The empty new text of this row is what Settings::fromSettingsItems recognizes a deleted
    // layer by when it reads the new side. On the old side the row gives the id back, so the layer
    // can be rebuilt from the old texts.
    addSpecialRow(items, row, "-layerID", QString(), QString::number(layer->layerId), wasEmpty);
    addSpecialRow(items, row, "-layerPos", QString(), QString::number(layer->layerPos), wasEmpty);
    addSpecialRow(items, row, "-name", QString(), layer->name.toQString(), wasEmpty);
    addSpecialRow(items, row, "-enabled", QString(), boolText(layer->enabled()), wasEmpty);
    for (SettingsRegion* region : regionsInPositionOrder(layer)) {
        NewSettingsItem r = row;
        r.name = regionRowName(region);
        r.value.clear();
        r.oldValue = region->toString();
        addOrReplaceItem(items, r, wasEmpty);
    }
}
} // namespace

bool Settings::toSettingsItems(QMultiMap<int, NewSettingsItem>& items, DbID id, bool alwaysCurLayer, Settings* base)
{
    // Taken before any row is added and used for the whole conversion. A map that already holds
    // rows also turns off the comparison with the base, so each layer is then converted in full
    // and its new texts are put into the rows that exist.
    const bool wasEmpty = items.isEmpty();
    Settings* compare = wasEmpty ? base : nullptr;
    NewSettingsItem row;
    row.settingsID = id.id;

    for (SettingsLayer* layer : layers) {
        row.layer = layer->layerId;
        SettingsLayer* baseLayer = compare ? compare->layerByID(layer->layerId) : nullptr;
        OptionList* baseList = baseLayer ? baseLayer->options : nullptr;

        if (layer->options) {
            const OptionTable* table = layer->options->constTable();
            for (int i = 0; i < table->count(); ++i) {
                const OptionDefinition* d = table->definition(i);
                if (!d || !layer->options->contains(d->id, d->owner))
                    continue;
                NewSettingsItem option = optionRow(row, layer->options, d);
                if (option.name.isEmpty())
                    continue;
                QString old;
                // With a base list, equal options get no row and the others carry the base's text
                // as the old one. Without it every named option the layer holds gets a row with an
                // empty old text.
                if (baseList) {
                    if (sameValue(layer->options, baseList, d))
                        continue;
                    old = valueText(baseList, d);
                }
                addOptionRows(items, option, valueText(layer->options, d), old, wasEmpty);
            }
        }

        const QString idText = QString::number(layer->layerId);
        const QString posText = QString::number(layer->layerPos);
        // A layer that the base has is identified by the key of its rows, so it needs no id row.
        // Position, name and enabled state are written when they differ from the base. If there is
        // no base layer, all four rows are written with the same text on both sides.
        if (!baseLayer)
            addSpecialRow(items, row, "-layerID", idText, idText, wasEmpty);
        if (!baseLayer || baseLayer->layerPos != layer->layerPos)
            addSpecialRow(items, row, "-layerPos", posText,
                          baseLayer ? QString::number(baseLayer->layerPos) : posText, wasEmpty);
        if (!baseLayer || baseLayer->name.toQString() != layer->name.toQString())
            addSpecialRow(items, row, "-name", layer->name.toQString(),
                          baseLayer ? baseLayer->name.toQString() : layer->name.toQString(), wasEmpty);
        if (!baseLayer || baseLayer->enabled() != layer->enabled())
            addSpecialRow(items, row, "-enabled", boolText(layer->enabled()),
                          boolText(baseLayer ? baseLayer->enabled() : layer->enabled()), wasEmpty);
        // The id row of an added layer has the id on both sides, so it can't show that the layer
        // is missing from the base. This row does, and it is written only when there is a base to
        // compare with.
        if (!baseLayer && compare)
            addSpecialRow(items, row, "-newLayer", idText, QStringLiteral("-1"), wasEmpty);

        for (SettingsRegion* region : regionsInPositionOrder(layer)) {
            NewSettingsItem r = row;
            r.name = regionRowName(region);
            r.value = region->toString();
            if (baseLayer) {
                // Regions are matched by id, not by position, and compared in their text form. A
                // region that the base layer lacks gets an empty old text, which the reader of the
                // old side takes as a deletion.
                SettingsRegion* baseRegion = baseLayer->regions.value(region->regionid, nullptr);
                r.oldValue = baseRegion ? baseRegion->toString() : QString();
                if (r.oldValue == r.value)
                    continue;
            }
            addOrReplaceItem(items, r, wasEmpty);
        }
    }

    // A deleted layer is described as the base holds it; without it there is nothing to describe.
    for (int deleted : delLayers) {
        // The base itself is asked here, not the comparison pointer, so deleted layers are looked
        // up even when the map already held rows. The id is checked again so that a layer with
        // another id isn't described under this one.
        SettingsLayer* layer = base ? base->layerByID(deleted) : nullptr;
        if (!layer || layer->layerId != deleted)
            continue;
        row.layer = deleted;
        addDeletedLayerRows(items, row, layer, wasEmpty);
    }

    // Rows that belong to no layer go under the key -1, which the reader handles apart from the
    // layers.
    row.layer = -1;
    // If the base has layer 1 as current and these settings have 2, the row says "2" with "1" as
    // its old text. If both agree there is no row. A current layer of -1 is written only when
    // alwaysCurLayer asks for it.
    if ((!compare || compare->curLayer != curLayer) && (curLayer != -1 || alwaysCurLayer))
        addSpecialRow(items, row, "-curLayer", QString::number(curLayer),
                      compare ? QString::number(compare->curLayer) : QString(), wasEmpty);
    // The version written is the constant, not the settingsVersion member. This row and the next
    // carry the same text on both sides, so the reader can take the new text whichever side it is
    // reading.
    const QString version = QString::number(kSettingsVersion);
    addSpecialRow(items, row, "-settingsVersion", version, version, wasEmpty);
    addSpecialRow(items, row, "-respectsTransform", boolText(respectsTransform), boolText(respectsTransform),
                  wasEmpty);
    return true;
}

bool Settings::fromSettingsItems(const QMultiMap<int, NewSettingsItem>& items, DbID, bool complete, bool newSide)
{
    unsigned int version = kSettingsVersion;
    bool respects = false;
    // Keys come in ascending order, so the rows under -1 are read before the layers. The current
    // layer is therefore checked only after the loop, when the layers are known.
    for (int key : items.uniqueKeys()) {
        const QList<NewSettingsItem> rows = items.values(key);
        if (key < 0) {
            for (const NewSettingsItem& r : rows) {
                if (r.name == QLatin1String("-curLayer"))
                    curLayer = (newSide ? r.value : r.oldValue).toInt();
                else if (r.name == QLatin1String("-settingsVersion"))
                    version = r.value.toUInt();
                else if (r.name == QLatin1String("-respectsTransform"))
                    respects = r.value.toLower() == QLatin1String("true") || r.value.toInt() == 1;
            }
            continue;
        }
        bool deletedOnThisSide = false;
        bool isNew = false;
        for (const NewSettingsItem& r : rows) {
            // Only a present but empty id row marks a deletion. A change to an existing layer has
            // no id row at all and must not be skipped.
            if (r.name == QLatin1String("-layerID") && (newSide ? r.value : r.oldValue).isEmpty())
                deletedOnThisSide = true;
            if (r.name == QLatin1String("-newLayer"))
                isNew = true;
        }
        // A layer that a change deletes carries empty texts on the new side: it is no layer there.
        if (deletedOnThisSide)
            continue;

        SettingsLayer* layer = new SettingsLayer();
        layer->fromSettingsItems(rows, key == kMainLayerId && complete, newSide);
        if (layer->layerId == -1) {
            layer->layerId = layers.size();
            // The position follows the id here, so both come from the number of layers read so
            // far.
            layer->layerPos = layers.size();
        } else if (layers.contains(layer->layerId)) {
            layer->layerId = nextLayerID();
        }
        // The first free place after the last layer, worked out before this layer enters the
        // index.
        const int nextPos = layersByPosition.isEmpty() ? 0 : layersByPosition.lastKey() + 1;
        if (layer->layerPos < 0) {
            // A layer without a position row arrives with -1. The main layer goes to 0, and in
            // complete settings another layer goes to the end. In a change the -1 stays, as the
            // rows gave no position for it.
            if (layer->layerId == kMainLayerId)
                layer->layerPos = 0;
            else if (complete)
                layer->layerPos = nextPos;
        } else if (layersByPosition.contains(layer->layerPos)) {
            layer->layerPos = nextPos;
        }
        layers.insert(layer->layerId, layer);
        layersByPosition.insert(layer->layerPos, layer);

        // Read from the old side, a change that adds a layer is one that removes it: the layer is
        // taken out of both maps and its id is noted in delLayers. The id has to be read before
        // the layer is deleted.
        if (!newSide && isNew) {
            layers.remove(layer->layerId);
            auto own = layersByPosition.find(layer->layerPos);
            if (own != layersByPosition.end() && own.value() == layer)
                layersByPosition.erase(own);
            delLayers.append(layer->layerId);
            delete layer;
        }
    }
    // A current layer that isn't among the layers moves to the lowest id from 0 up, or to the
    // lowest of all if every id is negative. With layers 0 and 2, a current layer of 5 becomes 0.
    // A value of -1 is left alone, and so is any value when no layer was read.
    if (curLayer != -1 && !layers.contains(curLayer) && !layers.isEmpty()) {
        auto firstValid = layers.lowerBound(0);
        curLayer = firstValid != layers.end() ? firstValid.key() : layers.firstKey();
    }
    settingsVersion = version;
    respectsTransform = respects;
    return true;
}

bool SettingsLayer::fromSettingsItems(const QList<NewSettingsItem>& items, bool mainOfComplete, bool newSide)
{
    // Only the main layer of complete settings gets a list that isn't bare. A list that is already
    // there is kept and filled further.
    if (!options)
        options = new OptionList(!mainOfComplete);
    options->fromSettingsItems(items, newSide, newSide);

    bool named = false;
    // Region texts are gathered first and turned into regions after the loop, in the order of
    // their row names. The outcome for regions that claim one id or position thus doesn't depend
    // on the order of the rows. The names sort as text, so region 10 comes before region 2.
    QMap<QString, QString> regionTexts;
    for (const NewSettingsItem& r : items) {
        const QString& text = newSide ? r.value : r.oldValue;
        if (!r.name.startsWith(QLatin1Char('-')))
            continue;
        if (r.name == QLatin1String("-layerID")) {
            layerId = text.toInt();
        } else if (r.name == QLatin1String("-layerPos")) {
            layerPos = text.toInt();
        } else if (r.name == QLatin1String("-name")) {
            name = text;
            // Remembers that a name row was there, so that a name left empty on purpose isn't
            // replaced by a generated one below.
            named = true;
        } else if (r.name == QLatin1String("-enabled")) {
            const QString lower = text.toLower();
            // Any text other than an empty one, "0" or "false" in any letter case switches the
            // layer on. Without such a row it keeps its initial state, which is on.
            m_enabled = !(text.isEmpty() || lower == QLatin1String("0") || lower == QLatin1String("false"));
        } else if (r.name.startsWith(QLatin1String("-region-"))) {
            // An empty text means that the region doesn't exist on the side being read. For
            // "-region-3-Brush" the id 3 is noted as deleted; a name whose third part is no number
            // is passed over.
            if (text.isEmpty()) {
                bool ok = false;
                const int id = r.name.section(QLatin1Char('-'), 2, 2).toInt(&ok);
                if (ok)
                    deletedRegions.append(id);
            } else {
                regionTexts.insert(r.name, text);
            }
        }
    }
    // Rows of a change to an existing layer have no id row, so the id comes from the layer number
    // that each row carries.
    if (layerId == -1 && !items.isEmpty())
        layerId = items.first().layer;

    // The setting belongs to the layer and is handed to each of its regions, so the options have
    // to be read before this point.
    const bool invert = options->getBool(QStringLiteral("invertRegions"));
    for (auto it = regionTexts.constBegin(); it != regionTexts.constEnd(); ++it) {
        SettingsRegion* region = createRegion(it.key().section(QLatin1Char('-'), -1));
        if (!region)
            continue;
        region->fromString(it.value());
        region->setInvertsAlpha(invert);
        // A position already taken (two rows that name one) goes after the last one in use, so
        // that both regions are in the layer's order and both are written again.
        if (region->regionpos >= 0 && regionsByPosition.contains(region->regionpos))
            region->regionpos = regionsByPosition.lastKey() + 1;
        // addRegion places a region that has no position yet and gives a new id to one whose id is
        // taken. The layer owns the region from here on.
        addRegion(region);
    }
    // A layer at position 2 without a name row is called "Layer 2", with the word translated. At
    // position 0, or with none, the name stays as it is.
    if (!named && layerPos >= 1)
        name = QObject::tr("Layer") + QLatin1Char(' ') + QString::number(layerPos);
    return true;
}
