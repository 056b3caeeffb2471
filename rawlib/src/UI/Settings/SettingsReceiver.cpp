/*
 * Turns a user's action on a settings widget into a change of the hot version's settings and
 * pushes it to Commander as a command. The setOption overloads differ in how they convert their
 * value and hand a callback to apply, which finds the option from the widget, fills a fresh
 * OptionList, adds dependent options and wraps the result as a one-layer Settings. clearOption
 * takes the same route with a default value. Plugin buttons and the profile browser build their
 * change themselves, through the same oneLayerChange. With no hot version nothing is pushed.
 */
#include "Options/OptionIds.h"
#include "UI/Settings/SettingsReceiver.h"

#include "UI/Settings/SettingsBinding.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Panels/OptionBot.h"
#include "Options/OptionList.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QLocale>
#include <QWidget>

#include <memory>

// When set, it stands in for the file dialog in slotBrowseForNinjaProfile and is called with
// caption, folder and filter in that order. A null string from it counts as cancelled.
std::function<QString(const QString&, const QString&, const QString&)> SettingsReceiver::s_openFileHook;

namespace {
QString trQ(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The defaults describe the main layer, id 0 at position 0, and slotBrowseForNinjaProfile uses
// them without calling placeOf. The layer pointers are borrowed from the settings they were read
// from.
struct LayerPlace {
    int id = 0;
    int position = 0;
    int current = -1;
    SettingsLayer* currentLayer = nullptr;
    SettingsLayer* mainLayer = nullptr;
};

// The hot version's current layer id and where a change of it goes, read under the settings lock.
LayerPlace placeOf(const AssetPtr<SettingsAsset>& sa, bool currentOrMain)
{
    LayerPlace p;
    AutoUser user;
    BMutexLocker locker;
    sa->waitBlock(user, &locker);
    p.current = sa->settings.curLayer;
    p.currentLayer = sa->settings.layerByID(p.current);
    p.mainLayer = sa->settings.layerByID(0);
    // With currentOrMain a negative current layer is redirected to the main layer: -1 gives id 0,
    // position 0. Without it the id passes through unchanged, and an id with no layer gets
    // position 0.
    if (currentOrMain && p.current < 0) {
        p.id = 0;
        p.position = 0;
    } else {
        p.id = p.current;
        p.position = p.currentLayer ? p.currentLayer->layerPos : 0;
    }
    return p;
}

// Wraps changes in a new Settings with a single layer and takes over the list, so callers must
// give up their own pointer. With setCurrent false, curLayer keeps what the constructor gave it.
Settings* oneLayerChange(OptionList* changes, const LayerPlace& place, bool setCurrent)
{
    auto* change = new Settings(false);
    auto* layer = new SettingsLayer(changes, QMap<int, SettingsRegion*>());
    layer->layerId = place.id;
    layer->layerPos = place.position;
    change->addLayer(layer);
    if (setCurrent)
        change->curLayer = place.id;
    return change;
}
} // namespace

SettingsReceiver::SettingsReceiver() : QObject(nullptr) {}

SettingsReceiver::~SettingsReceiver() = default;

// Common path of the setOption overloads. store writes the new value into the list it is given and
// returns the text for the command. No command is pushed without a widget, an owner of 0 or more,
// a hot version, a known option and a settings asset.
void SettingsReceiver::apply(QObject* who, bool preClose, bool markers, LayerForm form, bool allowBulk,
                             const std::function<QString(OptionList*, int, int, int, const QString&)>& store)
{
    if (!who)
        return;
    QString name = SettingsBinding::optionName(who->objectName());
    SettingsBinding::Owner found = SettingsBinding::walk(who);
    settingsWindow = found.settingsWindow;
    const int owner = SettingsBinding::ownerId(found.group);
    if (owner < 0)
        return;
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull())
        return;
    AutoUser user;
    hot->waitBlock(user);
    // Owned here until release() below, so the early returns free it.
    std::unique_ptr<OptionList> changes(new OptionList(true));
    const int id = changes->idFromName(name, owner);
    if (id < 0)
        return;
    if (markers) {
        changes->setBool(QStringLiteral("optionchanged"), 0, true);
        changes->setBool(QStringLiteral("hasSettings"), 0, true);
    }
    bool known = false;
    const int type = changes->getType(id, owner, known);
    // store must run before the two dependency calls, as they are given the list with the new
    // value in it.
    const QString text = store(changes.get(), id, owner, type, changes->getDisplayName(id, owner));

    AssetPtr<ImageMasterAsset> master = hot->imageMaster();
    AssetPtr<CameraReaderAsset> cra = master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset();
    AssetPtr<SettingsAsset> sa = hot->settingsAsset();
    doDependencies(name, owner, changes.get(), cra, sa, found.pluginName);
    hot->doDependencies(changes.get());
    if (sa.isNull())
        return;
    sa->waitBlock(user);
    // clearOption passes preClose true, so the current history is closed before its reset is
    // pushed.
    if (preClose)
        sa->closeCurrentHistory();
    const LayerPlace place = placeOf(sa, form == LayerForm::CurrentOrMain);
    Settings* change = oneLayerChange(changes.release(), place, form == LayerForm::CurrentOrMain);
    QList<DbID> versions{hot->dbId()};
    if (allowBulk && SettingsBinding::isMetadataOption(id, owner)) {
        // The bulk command copies the change it is given.
        Commander::instance()->push(new BulkSettingsChangedCmd(versions, change, text, QString()));
        delete change;
    } else {
        Commander::instance()->push(new SettingsChangedCmd(versions, change, text, QStringList()));
    }
}

void SettingsReceiver::setOption(int i, QObject* who, bool preClose)
{
    const QString name = who ? SettingsBinding::optionName(who->objectName()) : QString();
    // Options whose name starts with "zoom", in upper or lower case, are changed without the
    // optionchanged and hasSettings flags.
    const bool markers = !name.toLower().startsWith(QLatin1String("zoom"));
    apply(who, preClose, markers, LayerForm::AsIs, true,
          [&](OptionList* changes, int id, int owner, int type, const QString& display) {
              QString value;
              switch (type) {
              case OptionTable::IntType: {
                  // i is what the widget shows, so it is converted to the stored scale, the
                  // reverse of xformFromOption in pushValue.
                  const int v = OptionBot::instance().contains(name)
                                    ? OptionBot::instance().transformer(name).xformFromDisplay(i)
                                    : i;
                  changes->setInt(id, owner, v, false);
                  value = QString::number(v);
                  break;
              }
              case OptionTable::DoubleType:
                  // Integer input stands for hundredths: 125 is stored as 1.25. The text keeps two
                  // significant digits, so 1234 stores 12.34 but reads "12".
                  changes->setDouble(id, owner, i / 100.0, false);
                  value = QString::number(i / 100.0, 'g', 2);
                  break;
              case OptionTable::BoolType:
                  changes->setBool(id, owner, i != 0, false);
                  value = i != 0 ? trQ("On") : trQ("Off");
                  break;
              default:
                  break;
              }
              return display + QStringLiteral(" = ") + value;
          });
}

// Converts text to the option's type. Text that does not parse as a number gives 0: "12.5" for an
// int option stores 0. Doubles are read in the system locale, the form in which clearOption writes
// them. A negative current layer is sent to the main layer, unlike in the other overloads.
void SettingsReceiver::setOption(QString s, QObject* who, bool preClose)
{
    apply(who, preClose, true, LayerForm::CurrentOrMain, false,
          [&](OptionList* changes, int id, int owner, int type, const QString& display) {
              QString value = s;
              switch (type) {
              case OptionTable::IntType:
                  changes->setInt(id, owner, s.toInt(nullptr, 10), false);
                  break;
              case OptionTable::DoubleType:
                  changes->setDouble(id, owner, QLocale::system().toDouble(s), false);
                  break;
              case OptionTable::BoolType: {
                  // Just these two spellings mean on; "True" or "1" gives off. pushValue writes
                  // "true" and "false" into line edits.
                  const bool b = s == QLatin1String("true") || s == QLatin1String("TRUE");
                  changes->setBool(id, owner, b, false);
                  value = b ? trQ("On") : trQ("Off");
                  break;
              }
              case OptionTable::StringType:
                  changes->setString(id, owner, s, false);
                  break;
              default:
                  break;
              }
              return display + QStringLiteral(" = ") + value;
          });
}

void SettingsReceiver::setOption(bool b, QObject* who, bool preClose)
{
    apply(who, preClose, true, LayerForm::AsIs, false,
          [&](OptionList* changes, int id, int owner, int, const QString& display) {
              changes->setBool(id, owner, b, false);
              return display + (b ? QStringLiteral(" On") : QStringLiteral(" Off"));
          });
}

// Opaque red, QColor(255, 0, 0), is stored as int(0xFFFF0000), which is -65536, or as "#ffff0000"
// in a text option.
void SettingsReceiver::setOption(QColor color, QObject* who, bool preClose)
{
    apply(who, preClose, true, LayerForm::AsIs, false,
          [&](OptionList* changes, int id, int owner, int type, const QString&) {
              // The colour's ARGB word; the typed lists refuse an int in a text option, so a text
              // option takes the same word written as "#AARRGGBB", which the colour well reads back.
              if (type == OptionTable::StringType)
                  changes->setString(id, owner, color.name(QColor::HexArgb), false);
              else
                  changes->setInt(id, owner, int(color.rgb()), false);
              return QStringLiteral("Set Option(QColor)");
          });
}

// Puts a widget's option back to its default by sending that value through setOption. True means
// the request was dealt with, and the form's eventFilter then consumes the double click; false
// means no option or no default was found for the widget.
bool SettingsReceiver::clearOption(QObject* who)
{
    if (!who)
        return false;
    const QString objectName = who->objectName();
    const int cut = objectName.lastIndexOf(QLatin1Char('_'));
    if (cut < 0) {
        qDebug() << "This object doesn't correspond to a valid option in clearOption" << objectName;
        return false;
    }
    const QString name = objectName.left(cut);
    SettingsBinding::Owner found = SettingsBinding::walk(who);
    settingsWindow = found.settingsWindow;
    const int owner = SettingsBinding::ownerId(found.group);
    if (owner < 0)
        return false;
    OptionList* defaults = globals ? globals->defaultOptions : nullptr;
    if (!defaults)
        return false;
    const int id = defaults->idFromName(name, owner);
    if (id < 0 || !defaults->contains(id, owner))
        return false;
    bool known = false;
    const int type = defaults->getType(id, owner, known);

    // 87 takes the temperature and 88 the tint. If no camera reader is at hand, true is still
    // returned: the option stays as it is and does not fall back to the stored default.
    if (owner == 0 && (id == 87 || id == 88)) {
        // Temperature and tint go back to the camera's as-shot white balance.
        const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
        if (hot.isNull())
            return true;
        AutoUser user;
        hot->waitBlock(user);
        AssetPtr<ImageMasterAsset> master = hot->imageMaster();
        AssetPtr<CameraReaderAsset> cra = master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset();
        if (cra.isNull())
            return true;
        cra->waitBlock(user);
        CameraReader* reader = cra->cameraReader();
        if (!reader)
            return true;
        float r = 1, g = 1, b = 1;
        int temperature = 0, tint = 0;
        reader->getWB(r, g, b, 8);
        reader->calcTemp(r, g, b, &temperature, &tint);
        setOption(id == 87 ? temperature : tint, who, true);
        return true;
    }

    switch (type) {
    case OptionTable::IntType: {
        // Converted to display units first, because setOption(int) converts back. The default
        // itself is stored only if the transformer's two directions undo each other.
        int v = defaults->getInt(id, owner, known);
        if (OptionBot::instance().contains(name))
            v = OptionBot::instance().transformer(name).xformFromOption(v);
        setOption(v, who, true);
        break;
    }
    case OptionTable::DoubleType:
        // Goes through the text overload, since setOption(int) would limit the value to whole
        // hundredths. It is written and read in the same system locale, with six significant
        // digits.
        setOption(QLocale::system().toString(defaults->getDouble(id, owner, known), 'g', 6), who, true);
        break;
    case OptionTable::BoolType:
        setOption(defaults->getBool(id, owner, known), who, true);
        break;
    case OptionTable::StringType:
        setOption(QString(defaults->getString(id, owner, known)), who, true);
        break;
    default:
        break;
    }
    return true;
}

// Runs the callback a plugin registered for the button, then, if the button is tied to an option,
// sets that option to true and pushes the change. Buttons outside a plugin, and those with no
// callback, do nothing further.
void SettingsReceiver::buttonClick(QObject* who)
{
    qDebug("FIXME: SettingsReceiver::buttonClick");
    if (!who)
        return;
    QString button = who->objectName();
    const int cut = button.lastIndexOf(QLatin1Char('_'));
    if (cut > 0)
        button = button.left(cut);
    if (button.isEmpty())
        return;
    qDebug("Button %s clicked.\n", button.toLocal8Bit().constData());
    SettingsBinding::Owner found = SettingsBinding::walk(who);
    settingsWindow = found.settingsWindow;
    const int owner = found.group.isEmpty() ? 0 : SettingsBinding::ownerId(found.group);
    PluginManager* manager = globals ? globals->pluginManager : nullptr;
    if (found.pluginName.isEmpty() || !manager)
        return;
    PluginLibrary* library = manager->lib(found.pluginName);
    if (!library || owner == 0 || library->number == 0 || !library->pluginData)
        return;
    // The address of the library's data identifies the plugin here, so the lookup works only with
    // the very address that was used in the key when the callback was stored.
    const PluginManager::ButtonKey key(qint64(&library->pluginData->data), BString(button));
    PluginManager::ButtonCallback callback = manager->buttonCallbacks.value(key, nullptr);
    if (!callback)
        return;

    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    AssetPtr<SettingsAsset> sa;
    AutoUser user;
    if (!hot.isNull()) {
        hot->waitBlock(user);
        sa = hot->settingsAsset();
        if (!sa.isNull())
            sa->waitBlock(user);
    }
    BString buttonName(button);
    // Value-initialised, so plain fields not set below are zero. layerId stays -1 when there are
    // no settings.
    OptionData record{};
    record.layerId = -1;
    if (!sa.isNull()) {
        record.layerId = sa->settings.curLayer;
        SettingsLayer* current = sa->settings.layerByID(sa->settings.curLayer);
        SettingsLayer* main = sa->settings.layerByID(0);
        record.current = BHandle(current ? current->options : nullptr);
        record.base = BHandle(main ? main->options : nullptr);
    }
    record.reserved = BHandle(settingsWindow);
    // The handle is made from the address of a local, so the plugin may use it just during the
    // call.
    record.text = BHandle(&buttonName);
    // The plugin gets a copy, so overwriting fields of the struct does not alter the library's
    // own; anything it points to is still shared.
    DorrinPluginData copy = library->pluginData->data;
    callback(&copy, &record);

    if (!manager->settingsButtonValues.contains(key) || hot.isNull() || sa.isNull())
        return;
    const int optionId = manager->settingsButtonValues.value(key);
    std::unique_ptr<OptionList> changes(new OptionList(true));
    changes->setBool(optionId, owner, true, false);
    QString name = changes->getName(optionId, owner);
    doDependencies(name, owner, changes.get(), hot->imageMaster().isNull() ? AssetPtr<CameraReaderAsset>()
                                                                             : hot->imageMaster()->cameraReaderAsset(),
                   sa, found.pluginName);
    hot->doDependencies(changes.get());
    // Read after the callback, so a change of the current layer made during it is taken into
    // account.
    const LayerPlace place = placeOf(sa, true);
    Settings* change = oneLayerChange(changes.release(), place, true);
    Commander::instance()->push(new SettingsChangedCmd(
        QList<DbID>{hot->dbId()}, change,
        QStringLiteral("Plugin %1 button %2 pressed").arg(found.pluginName, button), QStringList()));
}

void SettingsReceiver::buttonClickWhite(QObject*)
{
    if (!globals)
        return;
    // Moves keyboard focus off the clicked widget before the white cursor mode is set.
    if (globals->mainWindow)
        if (QWidget* main = globals->dialogParent())
            main->setFocus(Qt::OtherFocusReason);
    if (globals->getTopWindow())
        if (DorrinToolBar* bar = DorrinToolBar::top())
            bar->setCursorMode(DorrinToolBar::CUR_WHITE, false);
}

void SettingsReceiver::slotBrowseForNinjaProfile(QObject*)
{
    const QString filter = tr("Kestravon Noise Ninja Profiles") + QStringLiteral("(*.bzp)");
    const QString folder = (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/NoiseNinja/");
    const QString caption = tr("Select custom Noise Ninja profile");
    const QString path = s_openFileHook ? s_openFileHook(caption, folder, filter)
                                        : QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
    // A cancelled dialog returns a null string, and nothing is changed.
    if (path.isNull())
        return;
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull())
        return;
    AutoUser user;
    hot->waitBlock(user);
    auto* changes = new OptionList(true);
    changes->setBool(QStringLiteral("optionchanged"), 0, true);
    changes->setBool(QStringLiteral("hasSettings"), 0, true);
    changes->setString(OptionId::kBnnProfile, 0, path, false);
    // Always the main layer, whatever layer is current.
    LayerPlace main;
    // With setCurrent true, curLayer of the change is 0 as well.
    Settings* change = oneLayerChange(changes, main, true);
    Commander::instance()->push(
        new SettingsChangedCmd(QList<DbID>{hot->dbId()}, change, QStringLiteral("Set Noise Ninja Profile"), QStringList()));
}
