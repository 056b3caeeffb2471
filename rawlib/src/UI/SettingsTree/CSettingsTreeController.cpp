// The settings selection tree's maps and items, its default selection, bulk rules and layer
// choice. The copies made from the selection are in CSettingsCopies.cpp.
#include "UI/SettingsTree/CSettingsTreeController.h"

#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "Options/OptionIds.h"
#include "UI/Panels/CBaseSettingsWidget.h"
#include "Catalogue/CameraDefaults.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionArrays.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace {
// An option with either of these bits set gets no entry in the maps.
const unsigned int kHiddenFlags = 0x8 | 0x4000;
const unsigned int kMetadataFlag = 0x10000;


// Puts names that differ only in case side by side, where the map's own key order would separate
// them.
bool caseInsensitiveLessThan(const QString& a, const QString& b)
{
    return a.toLower() < b.toLower();
}

// Reaches the model's protected reset notices from outside.
struct ModelReset : QAbstractItemModel {
    // Naming the member through the derived class satisfies the access check, yet the pointer
    // still has the base class type, so it can be called on any model. No ModelReset object is
    // ever made.
    static void begin(QAbstractItemModel* m) { (m->*(&ModelReset::beginResetModel))(); }
    static void end(QAbstractItemModel* m) { (m->*(&ModelReset::endResetModel))(); }
};

// An option's value by its type; the table default when the list holds none.
QVariant readValue(const OptionList* list, int id, int owner, int type)
{
    bool found = false;
    switch (type) {
    case OptionTable::IntType:
        return list->getInt(id, owner, found);
    case OptionTable::DoubleType:
        return list->getDouble(id, owner, found);
    case OptionTable::BoolType:
        return list->getBool(id, owner, found);
    case OptionTable::StringType:
        return list->getString(id, owner, found).toQString();
    case OptionTable::VariantType:
        return list->getVariant(id, owner, found);
    default:
        return QVariant();
    }
}

// Compares shape first and then each element; get() takes the column before the row. Two arrays
// without elements are equal if their dimensions match.
template <class A>
bool sameArray(const A& a, const A& b)
{
    if (a.rows() != b.rows() || a.columns() != b.columns())
        return false;
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.columns(); ++c)
            if (a.get(c, r) != b.get(c, r))
                return false;
    return true;
}

// Decides whether a value differs from the reference. Simple types are converted and compared
// exactly, with no tolerance for doubles; for the rest the type held by the first value chooses
// the comparison.
bool sameValue(const QVariant& a, const QVariant& b, int type, const QString& displayName)
{
    switch (type) {
    case OptionTable::IntType:
        return a.toInt() == b.toInt();
    case OptionTable::DoubleType:
        return a.toDouble() == b.toDouble();
    case OptionTable::BoolType:
        return a.toBool() == b.toBool();
    case OptionTable::StringType:
        return a.toString() == b.toString();
    default:
        break;
    }
    const QString typeName = QString::fromLatin1(a.typeName());
    // Arrays are compared by content instead of through QVariant. If the other value cannot be
    // converted to the same array type, the two count as different.
    if (typeName == QLatin1String("int2Array"))
        return b.canConvert<int2Array>() && sameArray(a.value<int2Array>(), b.value<int2Array>());
    if (typeName == QLatin1String("float2Array"))
        return b.canConvert<float2Array>() && sameArray(a.value<float2Array>(), b.value<float2Array>());
    if (a == b)
        return true;
    qDebug() << "\"" + displayName + "\"" << " value: " << a << ", default: " << b;
    return false;
}

// Gives null for null settings as well as for a missing main layer, so callers have a single check
// to make.
OptionList* mainOptions(Settings* settings)
{
    SettingsLayer* main = settings ? settings->layerByID(Settings::kMainLayerId) : nullptr;
    return main ? main->options : nullptr;
}
} // namespace

// ---- the limiter ----

CSettingsTreeController::DefaultEnabledOptionGroupLimiter::DefaultEnabledOptionGroupLimiter(
    CSettingsTreeController& controller, const SettingsTreeOptionGroup& group)
    : m_controller(controller), m_previous(controller.limitDefaultEnabledToOptionGroup(group))
{
}

// Puts back the limit that was active before, so nested limiters unwind correctly. While a version
// is watched, a change of limit rebuilds the tree, which drops item pointers and marks made in the
// meantime. The controller must outlive the limiter because it is held by reference.
CSettingsTreeController::DefaultEnabledOptionGroupLimiter::~DefaultEnabledOptionGroupLimiter()
{
    m_controller.limitDefaultEnabledToOptionGroup(m_previous);
}

// ---- construction ----

CSettingsTreeController::CSettingsTreeController(CBaseSettingsWidget* view)
{
    // The view is added before the version is set, so it is already in the list when the first
    // maps are announced.
    if (view)
        addView(view);
    Commander* commander = Commander::instance();
    // The signal reports later changes only, so the version that is current now has to be picked
    // up by hand.
    if (!commander->hotVersion.isNull())
        setVersion(commander->hotVersion);
    connect(commander, SIGNAL(hotnessChanged(const AssetPtr<VersionAsset>&)), this,
            SLOT(setVersion(const AssetPtr<VersionAsset>&)));
}

// Undoes the asset registrations of setVersion(), then frees the trees and the reference, which
// the controller owns. The watched settings and the views belong to others and are left alone.
CSettingsTreeController::~CSettingsTreeController()
{
    if (!m_version.isNull()) {
        AssetPtr<SettingsAsset> settingsAsset = m_version->settingsAsset();
        if (!settingsAsset.isNull())
            removeAsset(settingsAsset);
        removeAsset(m_version);
    }
    qDeleteAll(m_roots);
    delete m_reference;
}

void CSettingsTreeController::addView(CBaseSettingsWidget* view)
{
    if (view)
        m_views.append(view);
}

// Gives null when there are no layers, where m_currentLayer is -1, so each caller has to check.
// The pointer is good only until the next rebuild of the trees.
CSettingsItem* CSettingsTreeController::getRootItem()
{
    return m_currentLayer >= 0 && m_currentLayer < m_roots.size() ? m_roots.at(m_currentLayer) : nullptr;
}

void CSettingsTreeController::setCurrentLayer(int) {}

// Reaches hidden views too, unlike settingsChanged(). Both items may be null when something other
// than an option changed.
void CSettingsTreeController::tellViews(CSettingsItem* from, CSettingsItem* to)
{
    for (CBaseSettingsWidget* view : m_views)
        view->dataChanged(from, to);
}

// ---- the watched version and its reference settings ----

void CSettingsTreeController::setVersion(const AssetPtr<VersionAsset>& version, Settings* settings)
{
    // The old assets must be let go before m_version is overwritten, since it is the only way back
    // to them.
    if (!m_version.isNull()) {
        AssetPtr<SettingsAsset> old = m_version->settingsAsset();
        if (!old.isNull())
            removeAsset(old);
        removeAsset(m_version);
    }
    m_version = version;
    if (version.isNull())
        return;
    AssetPtr<SettingsAsset> settingsAsset = version->settingsAsset();
    addAsset(version, 0);
    addAsset(settingsAsset, 0);
    AutoUser user;
    version->waitBlock(user);
    settingsAsset->waitBlock(user);

    // Released here, the reference is never used again until it is replaced below.
    delete m_reference;
    // The return below for a missing reader leaves no reference at all. Without this null, the
    // destructor or the next call would delete the old one a second time.
    m_reference = nullptr;

    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    AssetPtr<CameraReaderAsset> readerAsset = master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset();
    CameraReader* reader = readerAsset.isNull() ? nullptr : readerAsset->cameraReader();
    if (!reader)
        return;
    BString file;
    // For a RAW file the defaults named with the true flag are preferred, and the other name is
    // used if they do not exist. Other files have just the second name.
    if (cameraReaderIsRAW(reader)) {
        file = defaultsName(readerAsset, true);
        if (!defaultsExists(file))
            file = defaultsName(readerAsset, false);
    } else {
        file = defaultsName(readerAsset, false);
    }
    if (defaultsExists(file)) {
        Settings* defaults = new Settings(true);
        // A result of 0 means the defaults were loaded. On any other result the half-filled object
        // is dropped and the general defaults below take over.
        if (loadDefaults(defaults, file) == 0)
            m_reference = defaults;
        else
            delete defaults;
    }
    if (!m_reference) {
        m_reference = new Settings(true);
        // Copies the contents of the default list and not its pointer, so deleting the reference
        // later leaves the shared defaults intact.
        if (OptionList* list = mainOptions(m_reference))
            *list = *settingsDefaultOptions();
        m_reference->curLayer = Settings::kMainLayerId;
    }
    // Settings handed in by the caller take precedence over those of the asset.
    settingsChanged(AssetPtr<SettingsAsset>(), version, settings ? settings : &settingsAsset->settings, false);
}

// Changes what the options are compared with and rebuilds the marks. The given settings are
// copied, so the caller keeps its own. With null the reference has an empty option list, and then
// each option present in a layer counts as changed, apart from the groups that are never
// preselected. The reference is replaced even if false is returned for want of a version.
bool CSettingsTreeController::setImportSettings(Settings* settings)
{
    delete m_reference;
    if (settings) {
        m_reference = new Settings(static_cast<const Settings*>(settings));
    } else {
        m_reference = new Settings(true);
        if (OptionList* list = mainOptions(m_reference))
            list->clearAll();
    }
    return callSettingsChanged();
}

// The result says whether a version is set, not whether maps were built: with a version but no
// settings asset it is true, although settingsChanged() returns at once on the null settings.
bool CSettingsTreeController::callSettingsChanged()
{
    if (m_version.isNull())
        return false;
    AssetPtr<SettingsAsset> settingsAsset = m_version->settingsAsset();
    settingsChanged(settingsAsset, m_version, settingsAsset.isNull() ? nullptr : &settingsAsset->settings, false);
    return true;
}

void CSettingsTreeController::settingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>&,
                                              Settings* settings, bool preliminary)
{
    // Preliminary changes are passed over, so the trees, and the user's marks in them, survive
    // until the final one arrives.
    if (preliminary || !settings)
        return;
    createSettingsMaps(settings);
    CSettingsItem* root = getRootItem();
    for (CBaseSettingsWidget* view : m_views) {
        // Maps are rebuilt whether or not a view is visible, but a hidden view is not told and
        // keeps what it last showed.
        if (!view->isVisible())
            continue;
        view->layersChanged();
        view->dataChanged(root, root);
    }
}

// ---- maps and items ----

void CSettingsTreeController::createSettingsMaps(Settings* settings)
{
    // Builds one map per layer position, from group name to entries, so that an index into m_maps
    // or m_roots is a layer position. For each option it reads the value, compares it with the
    // reference to find the default mark, turns the value into display text and files the entry.
    // The settings are kept by pointer in m_watched and must stay alive as long as they are
    // watched.
    if (!settings)
        return;
    OptionList* reference = mainOptions(m_reference);
    m_maps.clear();
    m_watched = settings;
    const int layerCount = settings->layers.size();
    for (int p = 0; p < layerCount; ++p) {
        SettingsLayer* layer = settings->layersByPosition.value(p, nullptr);
        // Stands in for a missing layer or option list, so that the position still gets a map and
        // later indexes do not shift.
        OptionList empty(true);
        OptionList* list = layer && layer->options ? layer->options : &empty;
        const OptionTable* table = list->constTable();
        QMultiMap<QString, CSettingsInfo> map;
        bool whiteBalance = false;
        bool channelCurves = false;
        for (int i = 0; i < table->count(); ++i) {
            int id = 0;
            int owner = 0;
            if (!table->getIdGroup(i, id, owner))
                continue;
            const OptionDefinition* d = table->definition(i);
            if (d->flags & kHiddenFlags)
                continue;
            bool found = false;
            CSettingsInfo info(id, owner, list->getName(id, owner), list->getDisplayName(id, owner),
                               list->getDescription(id, owner, found));
            const QString group = list->getGroup(id, owner);
            const bool present = list->contains(id, owner);
            bool changed = false;
            const int type = list->getType(id, owner, found);
            // The range test relies on the value types being numbered without gaps from int to
            // variant. An option the layer does not hold still gets its table default as value,
            // but never counts as changed by comparison.
            if (type >= OptionTable::IntType && type <= OptionTable::VariantType) {
                info.value = readValue(list, id, owner, type);
                if (present) {
                    // Without a reference value there is nothing to be equal to, so a present
                    // option counts as changed.
                    if (!reference || !reference->contains(id, owner))
                        changed = true;
                    else
                        changed = !sameValue(info.value, readValue(reference, id, owner, type), type,
                                             info.displayName);
                }
            }
            // Tested here while the value is still raw, because it is replaced by display text
            // further down.
            if (id == OptionId::kWhitetype && info.value.toInt() == 7)
                whiteBalance = true;

            // These options are listed but never preselected, whatever their value, so both marks
            // keep their initial false.
            if (id == OptionId::kAutorotate || group == QLatin1String("GPS") || group == QLatin1String("IPTC")
                || group == QLatin1String("Metadata")) {
                // Clearing this also matters further down, where it decides whether the value is
                // hidden.
                changed = false;
            } else if (m_limit.name.isNull()) {
                // A null limit name means there is no limit, and the comparison alone decides.
                info.enabled = info.defaultEnabled = changed;
            } else if (m_limit.name != group) {
                changed = false;
            } else {
                // Inside the limited group, allOptions also preselects unchanged options. With a
                // limit on one group and allOptions off, a changed option in that group is marked,
                // while a changed option elsewhere is not.
                if (m_limit.allOptions)
                    changed = true;
                info.enabled = info.defaultEnabled = changed;
            }

            if (!changed && hideUnselectedValues) {
                info.value = QString();
            } else {
                QVariant shown = info.value;
                info.value = optionValueConverter().displayString(shown, info.name).toQString();
            }

            // The layer at position 0 lists every visible option, including those it does not
            // hold; the other layers list only what they hold.
            if (!present && p != 0)
                continue;
            if (group == tr("Curves")
                && (info.name == QLatin1String("curves_m_cx") || info.name == QLatin1String("curves_m_cy")
                    || info.name == QLatin1String("curves_m_cn"))) {
                // The three curve options share one entry, so once one of them is filed the others
                // are skipped. copyEnabledSettings() expands the entry into all three again.
                if (channelCurves)
                    continue;
                channelCurves = true;
                CSettingsInfo curves(OptionId::kCurvesMCn, 0, QStringLiteral("curves_m_cn"), tr("Channel Curves"),
                                     tr("Curve adjustment for RGB, Red, Green, and Blue"));
                curves.value = tr("Curve Points");
                curves.enabled = curves.defaultEnabled = changed;
                map.insert(group, curves);
                continue;
            }
            map.insert(group, info);
        }
        // Waits until the map is complete, because the table may give these two options after the
        // one that raised the flag. Only the current mark is set; defaultEnabled keeps the result
        // of the comparison.
        if (whiteBalance) {
            const QString key = tr("White Balance");
            for (auto it = map.find(key); it != map.end() && it.key() == key; ++it)
                if (it->id == OptionId::kKelvin || it->id == OptionId::kTint)
                    it->enabled = true;
        }
        m_maps.append(map);
    }
    // Each rebuild goes back to the first layer. With no layers this gives -1, for which
    // getRootItem() answers null.
    m_currentLayer = layerCount > 0 ? 0 : layerCount - 1;
    createSettingsItems();
}

// Turns each map into a root with groups and options below it. The reset notices have to enclose
// the whole rebuild, because the items an attached model may refer to are deleted in between.
void CSettingsTreeController::createSettingsItems()
{
    if (m_treeModel)
        ModelReset::begin(m_treeModel);
    qDeleteAll(m_roots);
    m_roots.clear();
    for (const QMultiMap<QString, CSettingsInfo>& map : m_maps) {
        CSettingsItem* root = new CSettingsItem(CSettingsInfo());
        QStringList keys = map.uniqueKeys();
        std::sort(keys.begin(), keys.end(), caseInsensitiveLessThan);
        for (const QString& key : keys) {
            CSettingsItem* group = new CSettingsItem(CSettingsInfo(0, 0, key, key, key), root);
            root->addChild(group);
            QList<CSettingsInfo> entries = map.values(key);
            // Entries are ordered by id. The stable sort keeps options with equal ids but
            // different owners in the order the map gave them.
            std::stable_sort(entries.begin(), entries.end());
            // Each item takes its own copy of the entry, so marks changed in the tree do not reach
            // m_maps.
            for (const CSettingsInfo& entry : entries)
                group->addChild(new CSettingsItem(entry, group));
        }
        m_roots.append(root);
    }
    if (m_treeModel)
        ModelReset::end(m_treeModel);
}

void CSettingsTreeController::setItemEnabled(CSettingsItem* item, Qt::CheckState state)
{
    if (!item)
        return;
    item->setEnabled(state);
    // Views are told even if the state did not change, which lets a check box fall back to the
    // state the group really has.
    tellViews(item, item);
}

// ---- bulk rules ----

CSettingsItem* CSettingsTreeController::groupItem(const QString& name) const
{
    // The cast is needed because getRootItem() is not const; nothing is changed through it.
    CSettingsItem* root = const_cast<CSettingsTreeController*>(this)->getRootItem();
    if (!root)
        return nullptr;
    for (CSettingsItem* group : root->children())
        if (group->info().name == name)
            return group;
    return nullptr;
}

void CSettingsTreeController::enableAll()
{
    CSettingsItem* root = getRootItem();
    if (root)
        for (CSettingsItem* group : root->children())
            group->setEnabled(Qt::Checked);
    // In copy set mode the keys are the four fixed choices of layerNames(), where 1 is "All", and
    // just one may be checked. Otherwise each key is a layer and all are checked.
    for (auto it = m_layerStates.begin(); it != m_layerStates.end(); ++it)
        it.value() = copySetMode ? (it.key() == 1 ? Qt::Checked : Qt::Unchecked) : Qt::Checked;
    tellViews(root, root);
}

void CSettingsTreeController::enableNone()
{
    CSettingsItem* root = getRootItem();
    if (root)
        for (CSettingsItem* group : root->children())
            group->setEnabled(Qt::Unchecked);
    // In copy set mode "nothing" is itself a choice, key 3, and has to be checked; in the other
    // mode every layer is simply unchecked.
    for (auto it = m_layerStates.begin(); it != m_layerStates.end(); ++it)
        it.value() = copySetMode && it.key() == 3 ? Qt::Checked : Qt::Unchecked;
    tellViews(root, root);
}

// Works on the options of the current layer and leaves the layer choice as it is.
void CSettingsTreeController::resetEnabled()
{
    CSettingsItem* root = getRootItem();
    if (root)
        for (CSettingsItem* group : root->children())
            for (CSettingsItem* option : group->children())
                option->info().enabled = option->info().defaultEnabled;
    tellViews(root, root);
}

void CSettingsTreeController::enableAllButRotation()
{
    CSettingsItem* root = getRootItem();
    if (root) {
        for (CSettingsItem* group : root->children()) {
            // Everything in the group is marked first and the exceptions are taken out afterwards;
            // the other way round this call would mark them again.
            group->setEnabled(Qt::Checked);
            if (group->info().name == tr("Rotation")) {
                for (CSettingsItem* option : group->children())
                    option->setEnabled(option->info().name == QLatin1String("autorotate") ? Qt::Unchecked : Qt::Checked);
            } else if (group->info().name == tr("IPTC")) {
                for (CSettingsItem* option : group->children())
                    if (option->info().name == QLatin1String("Date")
                        || option->info().name == QLatin1String("DigitizedDateTime"))
                        option->setEnabled(Qt::Unchecked);
            }
        }
    }
    tellViews(root, root);
}

// Marks the image settings and leaves out what belongs to the single picture: the autorotate
// option, the IPTC, GPS and Metadata groups, and options elsewhere that carry the metadata flag.
void CSettingsTreeController::enableForCopyAllSettings()
{
    CSettingsItem* root = getRootItem();
    SettingsLayer* layer = m_watched ? m_watched->layersByPosition.value(m_currentLayer, nullptr) : nullptr;
    const OptionList* list = layer ? layer->options : nullptr;
    if (root) {
        for (CSettingsItem* group : root->children()) {
            const QString name = group->info().name;
            if (name == tr("Rotation")) {
                group->setEnabled(Qt::Checked);
                for (CSettingsItem* option : group->children())
                    option->setEnabled(option->info().name == QLatin1String("autorotate") ? Qt::Unchecked : Qt::Checked);
            } else if (name == tr("IPTC") || name == tr("GPS") || name == tr("Metadata")) {
                group->setEnabled(Qt::Unchecked);
            } else {
                group->setEnabled(Qt::Checked);
                for (CSettingsItem* option : group->children()) {
                    // Without an option list there is no table to ask, so no flag is seen and the
                    // options of the group stay marked.
                    const OptionTable* table = list ? list->constTable() : nullptr;
                    const OptionDefinition* d =
                        table ? table->definition(table->lookUp(option->info().id, option->info().owner)) : nullptr;
                    if (d && (d->flags & kMetadataFlag))
                        option->setEnabled(Qt::Unchecked);
                }
            }
        }
    }
    tellViews(root, root);
}

// Marks the options the given settings contain, whatever their values. The given settings are read
// at the current layer's position, while the tree shown stays that of the watched settings.
void CSettingsTreeController::enableForSpecificSettings(Settings* settings)
{
    if (!settings)
        return;
    // Clears earlier marks so that the result depends on the given settings alone. It also resets
    // the layer choice, and it has taken effect even if the layer turns out to be missing.
    enableNone();
    SettingsLayer* layer = settings->layersByPosition.value(m_currentLayer, nullptr);
    CSettingsItem* root = getRootItem();
    if (!layer || !root)
        return;
    if (layer->options)
        for (CSettingsItem* group : root->children())
            for (CSettingsItem* option : group->children())
                if (layer->options->contains(option->info().id, option->info().owner))
                    option->setEnabled(Qt::Checked);
    tellViews(root, root);
}

// ---- layer choice ----

QList<QString> CSettingsTreeController::layerNames()
{
    // The order is a contract: enableAll(), enableNone() and both forms of copySetSelectedLayer()
    // use these indexes, 0 to 3, as keys.
    if (copySetMode)
        return {tr("Heal/Clone"), tr("All"), tr("Current"), tr("None")};
    QList<QString> names;
    if (!m_watched)
        return names;
    // Position 0 is left out, so index k names the layer at position k + 1; three layers give two
    // names. A missing layer gets an empty name, because skipping it would shift the names that
    // follow.
    for (int p = 1; p < m_watched->layers.size(); ++p) {
        SettingsLayer* layer = m_watched->layersByPosition.value(p, nullptr);
        names.append(layer ? layer->name.toQString() : QString());
    }
    return names;
}

void CSettingsTreeController::setupLayerPosCheckStateMap()
{
    m_layerStates.clear();
    const int count = layerNames().size();
    // The keys match the indexes of layerNames() in the current mode, so this has to run again
    // when the mode or the number of layers changes.
    for (int k = 0; k < count; ++k)
        m_layerStates.insert(k, Qt::Unchecked);
    tellViews(nullptr, nullptr);
}

void CSettingsTreeController::copySetSelectedLayer(CopySetData::CopyLayers mode)
{
    if (!copySetMode)
        return;
    m_layerStates.clear();
    const int count = layerNames().size();
    for (int k = 0; k < count; ++k)
        m_layerStates.insert(k, Qt::Unchecked);
    // Index 3, "None", holds for any mode without a case of its own.
    int position = 3;
    switch (mode) {
    case CopySetData::AllLayers:
        position = 1;
        break;
    case CopySetData::CurrentLayer:
        position = 2;
        break;
    case CopySetData::HealCloneLayer:
        position = 0;
        break;
    default:
        break;
    }
    // Replaces the unchecked entry made above, which leaves one choice checked. No view is told
    // from here.
    m_layerStates.insert(position, Qt::Checked);
}

CopySetData::CopyLayers CSettingsTreeController::copySetSelectedLayer()
{
    if (!copySetMode)
        return CopySetData::NoLayer;
    // Translates the checked key back by the same numbering the setter uses. Nothing checked means
    // no layer.
    for (auto it = m_layerStates.constBegin(); it != m_layerStates.constEnd(); ++it) {
        if (it.value() != Qt::Checked)
            continue;
        switch (it.key()) {
        case 0:
            return CopySetData::HealCloneLayer;
        case 1:
            return CopySetData::AllLayers;
        case 2:
            return CopySetData::CurrentLayer;
        default:
            return CopySetData::NoLayer;
        }
    }
    return CopySetData::NoLayer;
}

// ---- limit, import, dump ----

SettingsTreeOptionGroup CSettingsTreeController::limitDefaultEnabledToOptionGroup(const SettingsTreeOptionGroup& group)
{
    // A null and an empty QString compare equal, but only a null name means no limit, so that is
    // compared separately. An unchanged limit skips the rebuild and keeps the user's marks. The
    // returned group then equals the current limit, so a limiter that restores it changes nothing.
    if (group.name == m_limit.name && group.name.isNull() == m_limit.name.isNull()
        && group.allOptions == m_limit.allOptions)
        return group;
    const SettingsTreeOptionGroup previous = m_limit;
    m_limit = group;
    // The new limit takes effect through the rebuild, which computes the default marks again; the
    // reset then makes the current marks equal to them. Without a version the limit is just stored
    // for the next rebuild.
    if (callSettingsChanged())
        resetEnabled();
    return previous;
}

// Null means the rows could not be read. Otherwise the caller owns the new settings.
Settings* CSettingsTreeController::getImportSettings(DbID& id)
{
    QMultiMap<int, NewSettingsItem> rows;
    // Rows that were not read give no settings rather than defaults.
    if (!AssetManager::instance()->newSettingsTable.getItems(rows, id, -1))
        return nullptr;
    Settings* settings = new Settings(false);
    settings->fromSettingsItems(rows, id, true, true);
    return settings;
}

// Writes the maps to the debug log, with groups and entries sorted the way createSettingsItems()
// sorts them. The enabled flags shown date from the last rebuild, as later changes are made to the
// tree items only.
void CSettingsTreeController::printSettingsMaps()
{
    const QString dashes(77, QLatin1Char('-'));
    qDebug().noquote() << dashes;
    qDebug().noquote() << "SettingsMaps:  size = " + QString::number(m_maps.size());
    qDebug().noquote() << dashes;
    qDebug().noquote() << "";
    for (int i = 0; i < m_maps.size(); ++i) {
        const QMultiMap<QString, CSettingsInfo>& map = m_maps.at(i);
        QStringList keys = map.uniqueKeys();
        std::sort(keys.begin(), keys.end(), caseInsensitiveLessThan);
        qDebug().noquote() << QStringLiteral("Layer %1, %2 Groups")
            .arg(QString::number(i), QString::number(keys.size()));
        qDebug().noquote() << "";
        for (const QString& key : keys) {
            QList<CSettingsInfo> entries = map.values(key);
            std::stable_sort(entries.begin(), entries.end());
            qDebug().noquote() << QStringLiteral("  Group = %1, %2 items").arg(key, QString::number(entries.size()));
            for (const CSettingsInfo& entry : entries)
                qDebug().noquote() << "    \"" + entry.debugString() + "\"";
            qDebug().noquote() << "";
        }
        qDebug().noquote() << "";
        qDebug().noquote() << "";
    }
}
