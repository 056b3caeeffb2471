/*
 * Keeps a view of the hot version's layers and regions and turns edits into undoable commands. A
 * change of hot version leads through hotnessChanged to settingsChanged, which reloads the cached
 * layer map and current selection and then refreshes the views. Edits run the other way: they copy
 * the layer or region concerned, alter the copy, wrap it in a partial Settings object and push it.
 * The live settings are not written directly, and layer and region pointers last no longer than
 * the settings they came from.
 */
#include "Regions/RegionManager.h"
#include "Regions/RegionManagerView.h"

#include "Regions/BezierRegion.h"
#include "Regions/CircularRegion.h"
#include "Commands/Commander.h"
#include "Options/OptionList.h"
#include "Regions/PolygonRegion.h"
#include "Regions/ShapeCloneRegions.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegionItem.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
// Gives the free functions below the translations of the CRegionManager context; inside the
// class's methods the name tr finds the class's own function first.
QString tr(const char* text) { return QCoreApplication::translate("CRegionManager", text); }
QString trGeneral(const char* text) { return QCoreApplication::translate("QObject", text); }

void showTooManyLayers()
{
    QMessageBox::critical(nullptr, tr("Too Many Layers"), tr("You've reached the maximum number of layers allowed."),
                          QMessageBox::Ok, QMessageBox::NoButton);
}

// The hot version and its settings asset, both ready, with the asset's lock held by `locker`.
struct Hot {
    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> settings;
    AutoUser user;
    // Declared last so that it is destroyed first: the data lock is released before the user and
    // the asset references go.
    BMutexLocker locker;
    // The version is waited for before its settings asset is fetched, then the asset itself. A
    // false result may leave some members filled, which the destructor releases. After true, the
    // lock lasts as long as the Hot object, so an edit holds it while it reads the settings and
    // pushes.
    bool take()
    {
        version = Commander::instance()->hotVersion;
        if (version.isNull())
            return false;
        version->waitBlock(user);
        settings = version->settingsAsset();
        if (settings.isNull())
            return false;
        settings->waitBlock(user, &locker);
        // The wait may already have filled the locker; locking happens here just when it has not.
        if (locker.isEmpty())
            locker.lock(settings->dataLock());
        return true;
    }
};
}

// A replaceable function, so the notice need not be a dialog box. addLayer and
// duplicateCurrentLayer call it at the limit.
void (*CRegionManager::s_tooManyLayers)() = &showTooManyLayers;

CRegionManager::CRegionManager(QObject* parent) : QObject(parent)
{
    connect(Commander::instance(), &Commander::hotnessChanged, this, &CRegionManager::hotnessChanged);
    setRegionManagerReceiver(this);
}

CRegionManager::~CRegionManager()
{
    // A later manager may have registered itself in the meantime, and its registration must stay.
    if (regionManagerReceiver() == this)
        setRegionManagerReceiver(nullptr);
    if (!m_hotSettings.isNull())
        removeAsset(m_hotSettings);
    if (!m_hotVersion.isNull())
        removeAsset(m_hotVersion);
}

// ---- queries ----

SettingsRegion* CRegionManager::getRegion(SettingsLayer* layer, int position) const
{
    return layer ? layer->regionsByPosition.value(position, nullptr) : nullptr;
}

int CRegionManager::regionCount(SettingsLayer* layer) const { return layer ? layer->regions.size() : 0; }

int CRegionManager::regionIndex(SettingsLayer* layer, SettingsRegion* region) const
{
    if (!layer)
        return -1;
    // Compares pointers, so a duplicate or a region from earlier settings is not found, even with
    // the same id.
    for (auto it = layer->regionsByPosition.cbegin(); it != layer->regionsByPosition.cend(); ++it)
        if (it.value() == region)
            return it.key();
    return -1;
}

SettingsLayer* CRegionManager::layerForRegion(SettingsRegion* region) const
{
    if (!region)
        return nullptr;
    // Searches the cached layers, not the asset. Callers take a null result to mean that the
    // region is unknown and stop there.
    for (SettingsLayer* layer : m_layers)
        if (layer && regionIndex(layer, region) >= 0)
            return layer;
    return nullptr;
}

QString CRegionManager::layerName(SettingsLayer* layer) const
{
    if (!layer)
        return QString();
    // The main layer shows a fixed, translated name whatever name is stored in it.
    return layer->layerId == 0 ? tr("Main Layer") : layer->name.toQString();
}

QString CRegionManager::regionName(SettingsRegion* region) const
{
    return region ? region->name().toQString() : QString();
}

bool CRegionManager::canAddLayer(bool healClone)
{
    Hot hot;
    if (!hot.take())
        return false;
    const Settings& s = hot.settings->settings;
    // There can be one heal/clone layer, and the layer limit is not applied to it.
    if (healClone)
        return !s.layers.contains(Settings::kHealCloneLayerId);
    return s.layers.size() < kLayerLimit;
}

// Like Hot::take but without the data lock. The user belongs to the caller, so what it holds lasts
// beyond this call.
bool CRegionManager::validateSettings(AssetPtr<VersionAsset>& version, AssetPtr<SettingsAsset>& settings,
                                      AutoUser& user)
{
    version = Commander::instance()->hotVersion;
    if (version.isNull())
        return false;
    version->waitBlock(user);
    settings = version->settingsAsset();
    if (settings.isNull())
        return false;
    settings->waitBlock(user);
    return true;
}

void CRegionManager::addView(CRegionManagerView* view)
{
    // The views are not owned. They are held by guarded pointers, which turn null when a view is
    // deleted, and a view added twice is refreshed twice.
    if (view)
        m_views.append(view);
}

// ---- notices ----

void CRegionManager::hotnessChanged(const AssetPtr<VersionAsset>& newhot)
{
    // The old assets are let go before the members are overwritten, since afterwards there would
    // be no reference left to remove them by.
    if (!m_hotVersion.isNull()) {
        removeAsset(m_hotVersion);
        if (!m_hotSettings.isNull())
            removeAsset(m_hotSettings);
    }
    m_hotVersion = newhot;
    m_hotSettings = AssetPtr<SettingsAsset>();
    if (!newhot.isNull()) {
        addAsset(newhot, 0);
        m_hotSettings = newhot->settingsAsset();
        AutoUser user;
        newhot->waitBlock(user);
        if (!m_hotSettings.isNull()) {
            addAsset(m_hotSettings, 0);
            m_hotSettings->waitBlock(user);
            // Loads the new version's settings at once instead of waiting for its first change.
            settingsChanged(m_hotSettings, newhot, &m_hotSettings->settings, false);
            return;
        }
    }
    // Reached with no hot version, or with one that has no settings; either way the cached layers
    // and selection are cleared.
    settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), nullptr, false);
}

void CRegionManager::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                     Settings*, bool before)
{
    // The notice sent before a change still shows the old settings, so the reload waits for the
    // one sent after it.
    if (before)
        return;
    if (!settingsAsset.isNull()) {
        AutoUser user;
        settingsAsset->waitBlock(user);
        const Settings& s = settingsAsset->settings;
        // Copies the map but not the layers: the pointers still lead into the asset's settings,
        // which is why they are fetched anew at every change.
        m_layers = s.layersByPosition;
        m_currentLayer = s.layerByID(s.curLayer);
        // An unknown current layer falls back to the main layer, id 0.
        if (!m_currentLayer)
            m_currentLayer = s.layerByID(0);
        // Looked up by id. An id that matches no region, such as the -2 written by
        // setCurrentLayer, leaves no region selected.
        m_currentRegion = m_currentLayer ? m_currentLayer->regions.value(m_currentLayer->currentRegion, nullptr)
                                         : nullptr;
    } else {
        m_layers.clear();
        m_currentLayer = nullptr;
        m_currentRegion = nullptr;
    }
    // Walks a copy of the list, so a view may register another one while it updates its controls.
    const QList<QPointer<CRegionManagerView>> views = m_views;
    for (const QPointer<CRegionManagerView>& view : views)
        if (view)
            view->updateControls();
}

bool CRegionManager::event(QEvent* e)
{
    // The event carries a layer position and a region id, not pointers, so it can wait in the
    // queue while the settings are replaced. They are resolved on arrival, and a region that has
    // gone by then becomes null, which deleteRegion ignores.
    if (e->type() == DeleteRegionEvent::kType) {
        auto* d = static_cast<DeleteRegionEvent*>(e);
        SettingsLayer* layer = m_layers.value(d->layerPosition, nullptr);
        if (!layer)
            return false;
        deleteRegion(layer->regions.value(d->regionId, nullptr));
        return true;
    }
    return QObject::event(e);
}

// ---- posting ----

void CRegionManager::push(Settings* change, const QString& text)
{
    AssetPtr<VersionAsset> version = Commander::instance()->hotVersion;
    // The change belongs to this method once it is called, so it must be freed when there is no
    // version to apply it to.
    if (version.isNull()) {
        delete change;
        return;
    }
    Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << version->dbId(), change, text, QStringList()));
}

void CRegionManager::postLayerChange(SettingsLayer* layer, QString text)
{
    auto* change = new Settings(false);
    // The layer is handed over to the change, so callers pass a copy or a stub and not a layer of
    // the live settings.
    change->addLayer(layer);
    Commander::instance()->push(
        new SettingsChangedCmd(QList<DbID>() << (m_hotVersion.isNull() ? DbID() : m_hotVersion->dbId()), change, text,
                               QStringList()));
}

void CRegionManager::postRegionChange(const SettingsLayer* layer, SettingsRegion* region, QString text)
{
    if (!layer || !region)
        return;
    // The stub carries the one changed region under its id, with the layer's id and position to
    // say where it belongs. The region also becomes the layer's current one.
    QMap<int, SettingsRegion*> map;
    map.insert(region->regionid, region);
    auto* stub = new SettingsLayer(nullptr, map);
    stub->layerId = layer->layerId;
    stub->layerPos = layer->layerPos;
    stub->currentRegion = region->regionid;
    postLayerChange(stub, text);
}

// ---- edits ----

void CRegionManager::setLayerName(SettingsLayer* layer, const QString& name)
{
    Hot hot;
    if (!layer || !hot.take())
        return;
    // The layer is copied because an edit of the live one would bypass the command and could not
    // be undone.
    auto* copy = new SettingsLayer(layer);
    copy->name = BString(name);
    auto* change = new Settings(false);
    change->addLayer(copy);
    push(change, tr("Change Layer Name: ") + layer->name.toQString());
}

void CRegionManager::setRegionName(SettingsRegion* region, const QString& name)
{
    SettingsLayer* layer = layerForRegion(region);
    Hot hot;
    if (!layer || !hot.take())
        return;
    const QString old = region->name().toQString();
    auto* copy = new SettingsLayer(layer);
    // The given region belongs to the live layer, so its counterpart in the copy is found by id.
    if (SettingsRegion* r = copy->regions.value(region->regionid, nullptr))
        r->setName(BString(name));
    auto* change = new Settings(false);
    change->addLayer(copy);
    push(change, tr("Change Region Name: ") + old);
}

void CRegionManager::setLayerEnabled(SettingsLayer* layer, bool on)
{
    Hot hot;
    // An unchanged state stops here, so that it leaves no empty step in the history.
    if (!layer || layer->enabled() == on || !hot.take())
        return;
    auto* copy = new SettingsLayer(layer);
    copy->setEnabled(on);
    auto* change = new Settings(false);
    change->addLayer(copy);
    push(change, (on ? tr("Enable Layer: ") : tr("Disable Layer: ")) + layer->name.toQString());
    hot.settings->closeCurrentHistory();
}

void CRegionManager::setRegionEnabled(SettingsRegion* region, bool on)
{
    SettingsLayer* layer = layerForRegion(region);
    Hot hot;
    // The layer is tested first: a null region has no layer, so region is not dereferenced when it
    // is null.
    if (!layer || region->enabled() == on || !hot.take())
        return;
    auto* copy = new SettingsLayer(layer);
    if (SettingsRegion* r = copy->regions.value(region->regionid, nullptr))
        r->setEnabled(on);
    auto* change = new Settings(false);
    change->addLayer(copy);
    push(change, (on ? tr("Enable Region: ") : tr("Disable Region: ")) + region->name().toQString());
    hot.settings->closeCurrentHistory();
}

namespace {
SettingsLayer* newLayer(const Settings& s, int id, int position, const QString& name)
{
    // A new layer starts with an option list of its own and no regions.
    auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    layer->layerId = id;
    layer->layerPos = position;
    layer->name = BString(name);
    return layer;
    (void)s;
}
}

void CRegionManager::addLayer()
{
    Hot hot;
    if (!hot.take())
        return;
    const Settings& s = hot.settings->settings;
    // Tested here as well as in canAddLayer, because the settings may have changed since that was
    // asked.
    if (s.layers.size() >= kLayerLimit) {
        s_tooManyLayers();
        return;
    }
    // Takes the place above the highest layer: positions 0, 1 and 2 give 3 and the name "Adjust
    // Layer 3". The number in the name is the position, not the id.
    const int position = s.layersByPosition.isEmpty() ? 0 : s.layersByPosition.lastKey() + 1;
    const QString name = trGeneral("Adjust Layer") + QLatin1Char(' ') + QString::number(position);
    SettingsLayer* layer = newLayer(s, s.nextLayerID(), position, name);
    auto* change = new Settings(false);
    change->addLayer(layer);
    // Makes the new layer the current one.
    change->curLayer = layer->layerId;
    push(change, tr("New Layer: ") + name);
    Commander::instance()->showMessage(tr("Layer added: ") + name, 1.0, false);
}

bool CRegionManager::addHealCloneLayer()
{
    Hot hot;
    if (!hot.take())
        return false;
    const Settings& s = hot.settings->settings;
    if (s.layers.contains(Settings::kHealCloneLayerId))
        return false;
    const QString name = trGeneral("Heal/Clone/Blemish Layer");
    auto* change = new Settings(false);
    // This layer has a fixed id, which is how the rest of the code recognises it, and asks for
    // position 1, right above the main layer.
    change->addLayer(newLayer(s, Settings::kHealCloneLayerId, 1, name));
    change->curLayer = Settings::kHealCloneLayerId;
    push(change, tr("New Layer: ") + name);
    Commander::instance()->showMessage(tr("Layer added: ") + name, 1.0, false);
    return true;
}

void CRegionManager::setCompositionMode(ICloneRegion::eCompositionMode mode)
{
    setCompositionMode(m_currentLayer, m_currentRegion, mode);
}

void CRegionManager::setCompositionMode(SettingsLayer* layer, SettingsRegion* region,
                                        ICloneRegion::eCompositionMode mode)
{
    // Regions that are not clones have no composition mode and are left alone without a message.
    if (!region || !dynamic_cast<CloneRegionBase*>(region))
        return;
    // The mode is set on a duplicate, and postRegionChange sends that in place of the live region.
    SettingsRegion* copy = region->duplicate();
    auto* clone = dynamic_cast<CloneRegionBase*>(copy);
    if (!clone) {
        delete copy;
        return;
    }
    clone->setCompositionMode(mode);
    copy->savePrefs(1);
    // Modes other than Heal and Clone are labelled as Blemish.
    const QString word = mode == ICloneRegion::Heal    ? trGeneral("Heal")
                         : mode == ICloneRegion::Clone ? trGeneral("Clone")
                                                       : trGeneral("Blemish");
    postRegionChange(layer, copy, trGeneral("Change mode to %1 ").arg(word));
}

void CRegionManager::invertCurrentLayer()
{
    Hot hot;
    if (!hot.take())
        return;
    const Settings& s = hot.settings->settings;
    // The main layer has id 0 and cannot be inverted.
    if (s.curLayer <= 0)
        return;
    SettingsLayer* layer = s.layerByID(s.curLayer);
    if (!layer)
        return;
    auto* copy = new SettingsLayer(layer);
    // A layer may come without options; the flag needs a list to live in.
    if (!copy->options)
        copy->options = new OptionList(true);
    const bool inverted = copy->options->getBool(QStringLiteral("invertRegions"));
    copy->options->setBool(QStringLiteral("invertRegions"), 0, !inverted);
    auto* change = new Settings(false);
    change->addLayer(copy);
    change->curLayer = layer->layerId;
    push(change, tr("Invert Layer: ") + QString::number(layer->layerId));
}

void CRegionManager::duplicateCurrentLayer()
{
    Hot hot;
    if (!hot.take())
        return;
    const Settings& s = hot.settings->settings;
    if (s.layers.size() >= kLayerLimit) {
        s_tooManyLayers();
        return;
    }
    if (s.curLayer <= 0)
        return;
    SettingsLayer* source = s.layerByID(s.curLayer);
    if (!source)
        return;
    auto* copy = new SettingsLayer(source);
    // The copy becomes an ordinary layer, where clone regions do not belong, so each known clone
    // shape is replaced by the plain shape with the same outline.
    if (source->layerId == Settings::kHealCloneLayerId) {
        for (auto it = copy->regions.begin(); it != copy->regions.end(); ++it) {
            SettingsRegion* old = it.value();
            SettingsRegion* plain = nullptr;
            if (auto* p = dynamic_cast<PolygonCloneRegion*>(old)) {
                auto* polygon = new CPolygonRegion(p, 0);
                polygon->setPlainType(SettingsRegion::Polygon);
                plain = polygon;
            } else if (auto* b = dynamic_cast<BezierCloneRegion*>(old)) {
                auto* bezier = new CBezierRegion(b, 0);
                bezier->setPlainType(SettingsRegion::Bezier);
                plain = bezier;
            } else if (auto* c = dynamic_cast<CircularCloneRegion*>(old)) {
                auto* circle = new CircularSettingsRegion(c);
                circle->setPlainType(SettingsRegion::Circular);
                plain = circle;
            }
            // A region of some other type stays in the copy as it is.
            if (!plain)
                continue;
            const int pos = old->regionpos;
            // The region sits in two maps, by id and by position. Both must point to the plain
            // region before the old one is deleted, or one would keep a dangling pointer. The
            // comparison leaves the position entry alone when another region holds it.
            auto own = copy->regionsByPosition.find(pos);
            if (own != copy->regionsByPosition.end() && own.value() == old)
                own.value() = plain;
            it.value() = plain;
            delete old;
        }
    }
    copy->layerId = s.nextLayerID();
    // The count is the next free position as long as positions run from 0 without gaps: layers at
    // 0, 1 and 2 give 3.
    copy->layerPos = layerCount();
    copy->name = BString(source->name.toQString() + QStringLiteral(" Copy"));
    copy->resetRegionCaches();
    auto* change = new Settings(false);
    change->addLayer(copy);
    // The source stays current, unlike in addLayer, which selects the new layer.
    change->curLayer = s.curLayer;
    push(change, tr("Duplicate ") + source->name.toQString());
}

void CRegionManager::setCurrentLayer(SettingsLayer* layer, SettingsRegion* region)
{
    // Selecting what is already selected pushes nothing. A null region is allowed and selects the
    // layer alone.
    if (!layer || (layer == m_currentLayer && region == m_currentRegion))
        return;
    Hot hot;
    if (!hot.take())
        return;
    auto* copy = new SettingsLayer(layer);
    // Ids given to regions start at 0, so -2 matches none and settingsChanged ends up with no
    // current region.
    copy->currentRegion = region ? region->regionid : -2;
    auto* change = new Settings(false);
    change->addLayer(copy);
    change->curLayer = layer->layerId;
    push(change, tr("Select Layer: ") + layerName(layer));
}

// A null region has no layer, so this call cannot clear the selection; setCurrentLayer with a null
// region does that.
void CRegionManager::setCurrentRegion(SettingsRegion* region) { setCurrentLayer(layerForRegion(region), region); }

void CRegionManager::deleteLayer(SettingsLayer* layer)
{
    if (!layer || layer->layerId == 0)
        return;
    Hot hot;
    if (!hot.take())
        return;
    const Settings& s = hot.settings->settings;
    auto* change = new Settings(false);
    change->delLayers.append(layer->layerId);
    // The layer just beneath becomes current: deleting position 3 selects the one at position 2.
    // With nothing there, the main layer is selected.
    SettingsLayer* below = s.layersByPosition.value(layer->layerPos - 1, nullptr);
    change->curLayer = below ? below->layerId : 0;
    push(change, tr("Delete Layer: ") + QString::number(layer->layerPos));
}

void CRegionManager::deleteRegion(SettingsRegion* region)
{
    SettingsLayer* layer = layerForRegion(region);
    // Covers a null region too, for which layerForRegion finds nothing, so region can be
    // dereferenced below.
    if (!layer)
        return;
    Hot hot;
    if (!hot.take())
        return;
    // An empty layer with the same id and position lists the region to delete, so the layer's
    // remaining regions need not be copied into the change.
    auto* stub = new SettingsLayer;
    stub->layerId = layer->layerId;
    stub->layerPos = layer->layerPos;
    stub->deletedRegions.append(region->regionid);
    auto* change = new Settings(false);
    change->addLayer(stub);
    push(change, tr("Delete Region: ") + QLatin1String(region->regionText()) + QString::number(region->regionpos));
}
