/*
 * Builds a tool panel from a designer file, wires its controls to the options they are named
 * after, and keeps them showing the hot version. When another version becomes hot, the form drops
 * its registrations with the old assets, registers with the new ones, waits for them and shows the
 * current layer. Later notices arrive through settingsChanged, which compares the layer with
 * lastLayer to decide between adding the changed values and starting again from a neutral
 * baseline. The flag inHotnessChange links the two paths: while it is set, EXIF values are passed
 * along and the shortcuts for unrelated changes are off.
 */
#include "Options/OptionIds.h"
#include "UI/Settings/SettingsForm.h"

#include "UI/Settings/CustomWidgetFactory.h"
#include "UI/Settings/SettingsBinding.h"
#include "UI/Settings/SettingsReceiver.h"
#include "UI/Settings/SettingsServices.h"
#include "UI/Settings/SettingsWidget.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"
#include "Asset/VersionAsset.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

SettingsForm::SettingsForm(QWidget* parent, Qt::WindowFlags f) : QFrame(parent, f)
{
    commonSetup();
    // enableEditing does nothing when the state is already the wanted one, so the flag is first
    // set to the opposite. There is no content yet, so only the flag changes.
    editable = true;
    enableEditing(false);
    reference = new OptionList(false);
}

SettingsForm::SettingsForm(QString file, QWidget* parent, Qt::WindowFlags f, bool) : QFrame(parent, f)
{
    commonSetup();
    uiFile = file;
    receiver = new SettingsReceiver();
    reference = new OptionList(false);
    setFrameShape(QFrame::NoFrame);
    buildFromFile();
}

SettingsForm::SettingsForm(QStringList, QWidget* parent, Qt::WindowFlags f) : QFrame(parent, f)
{
    commonSetup();
    reference = new OptionList(false);
}

SettingsForm::~SettingsForm()
{
    // No notice may reach the form once it is gone.
    releaseHotAssets();
    // The receiver exists only in forms built from a file; in the others it is null, and deleting
    // null does nothing.
    delete receiver;
    delete reference;
    hotVersion = AssetPtr<VersionAsset>();
}

void SettingsForm::commonSetup()
{
    if (globals && globals->style)
        globals->style->applyTo(this);
    setFrameShape(QFrame::NoFrame);
    // Both connections have the form as receiver, so Qt ends them when the form is destroyed.
    connect(Commander::instance(), &Commander::hotnessChanged, this, &SettingsForm::hotnessChanged);
    connect(Commander::instance(), &Commander::hotnessVisibilityChanged, this, &SettingsForm::updateHotnessVisibility);
    setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding, QSizePolicy::DefaultType));
}

void SettingsForm::buildFromFile()
{
    // When the file cannot be opened or built, contentWidget stays null. The form then remains an
    // empty frame, and hotnessChanged and settingsChanged return early.
    QFile file(uiFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "SettingsForm: cannot open the designer file" << uiFile;
        return;
    }
    CustomWidgetFactory loader;
    QWidget* root = loader.load(&file, this);
    if (!root) {
        qDebug() << "SettingsForm: cannot build the designer file" << uiFile << loader.errorString();
        return;
    }
    contentWidget = root;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(root);
    layout = box;
    // Runs after the whole tree is loaded, because it finds the controls by walking the children
    // of contentWidget.
    connectControls();
    for (QWidget* w : root->findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QSlider*>(w))
            w->installEventFilter(this);
    setupToolTips();
    SetCombobox();
    // Nothing is editable until a hot version is followed.
    editable = true;
    enableEditing(false);
}

// Each bound control's change signal goes to the slot of the root that matches the option's type;
// connections the designer file makes itself are not doubled.
void SettingsForm::connectControls()
{
    // The slots belong to SettingsWidget, so a designer file with another class at its root gets
    // no connections here.
    auto* root = qobject_cast<SettingsWidget*>(contentWidget);
    if (!root)
        return;
    OptionList lookup(true);
    const auto unique = Qt::UniqueConnection;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // The part after the last "_" only tells apart the controls of one option:
        // "rn_enabled_check" gives the option "rn_enabled". A name without "_" is taken as not
        // bound to an option.
        if (!name.contains(QLatin1Char('_')))
            continue;
        // This is the exact class name, so a subclass with its own meta-object does not match its
        // base class in the tests below.
        const QByteArray kind = w->metaObject()->className();
        if (kind == "QPushButton") {
            // Buttons are connected before the option lookup, as they need no entry in the option
            // table.
            connect(w, SIGNAL(clicked()), root, SLOT(buttonClick()), unique);
            continue;
        }
        const int owner = SettingsBinding::ownerId(SettingsBinding::walk(w).group);
        if (owner < 0)
            continue;
        const int id = lookup.idFromName(SettingsBinding::optionName(name), owner);
        if (id < 0)
            continue;
        bool found = false;
        const int type = lookup.getType(id, owner, found);
        // The order matters: a spin box for any type but double is taken here and sends an int, so
        // the next test meets only those for doubles, which send their text. In the same way a
        // combo box sends its text for a string option and its index otherwise.
        if (kind == "QSlider" || (kind == "QSpinBox" && type != OptionTable::DoubleType))
            connect(w, SIGNAL(valueChanged(int)), root, SLOT(setOption(int)), unique);
        else if (kind == "QSpinBox" || kind == "QDoubleSpinBox")
            connect(w, SIGNAL(valueChanged(QString)), root, SLOT(setOption(QString)), unique);
        else if ((kind == "QComboBox" && type == OptionTable::StringType) || kind == "QFontComboBox")
            connect(w, SIGNAL(currentIndexChanged(QString)), root, SLOT(setOption(QString)), unique);
        else if (kind == "QComboBox")
            connect(w, SIGNAL(currentIndexChanged(int)), root, SLOT(setOption(int)), unique);
        else if (kind == "QLineEdit")
            connect(w, SIGNAL(textEdited(QString)), root, SLOT(setOption(QString)), unique);
        else if (kind == "QCheckBox" || kind == "QRadioButton" || kind == "QGroupBox" || kind == "QToolButton")
            connect(w, SIGNAL(toggled(bool)), root, SLOT(setOption(bool)), unique);
        else if (kind == "QTabWidget")
            connect(w, SIGNAL(currentChanged(int)), root, SLOT(setOption(int)), unique);
        else if (kind == "CColorWell")
            connect(w, SIGNAL(colorChanged(QColor)), root, SLOT(setOption(QColor)), unique);
    }
}

// Gives null as soon as one link from the hot version to its EXIF data is absent.
ExifList* SettingsForm::exifList() const
{
    if (hotVersion.isNull())
        return nullptr;
    AssetPtr<ImageMasterAsset> master = hotVersion->imageMaster();
    AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
    return exif.isNull() ? nullptr : exif->exifList;
}

// Undoes the addAsset calls of hotnessChanged. The settings, image master, camera reader and EXIF
// assets are reached through hotVersion, so this must run before hotVersion is replaced or
// cleared. Without a hot version it does nothing.
void SettingsForm::releaseHotAssets()
{
    if (hotVersion.isNull())
        return;
    removeAsset(hotVersion);
    AssetPtr<SettingsAsset> sa = hotVersion->settingsAsset();
    if (!sa.isNull())
        removeAsset(sa);
    AssetPtr<ImageMasterAsset> master = hotVersion->imageMaster();
    if (master.isNull())
        return;
    removeAsset(master);
    AssetPtr<CameraReaderAsset> cra = master->cameraReaderAsset();
    if (!cra.isNull())
        removeAsset(cra);
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (!exif.isNull())
        removeAsset(exif);
}

// Moves the form to a new hot version, or to none when newhot is null. Each asset is registered
// before it is waited for, and the values are shown only after all of them have been waited for.
void SettingsForm::hotnessChanged(AssetPtr<VersionAsset> newhot)
{
    if (!contentWidget) {
        qDebug("Null widget in SettingsForm::hotnessChanged()");
        return;
    }
    releaseHotAssets();
    hotVersion = newhot;
    onLayer = false;
    enableEditing(true);
    auto* content = qobject_cast<SettingsWidget*>(contentWidget);
    if (newhot.isNull()) {
        if (content)
            content->onControlsPopulated();
        return;
    }
    addAsset(newhot, 0);
    AutoUser user;
    newhot->waitBlock(user);
    AssetPtr<SettingsAsset> sa = newhot->settingsAsset();
    if (sa.isNull()) {
        qDebug("SettingsForm::hotnessChanged() - no options on the main layer");
        return;
    }
    addAsset(sa, 0);
    sa->waitBlock(user);
    SettingsLayer* main = sa->settings.layerByID(0);
    if (!main || !main->options) {
        qDebug("SettingsForm::hotnessChanged() - no options on the main layer");
        return;
    }
    bool found = false;
    // Keeps the main layer's okelvin and otint in the reference list under the ids of kelvin and
    // tint, with 0 and 0 before the first hot version replaced by the stored values.
    reference->setInt(OptionId::kKelvin, 0, main->options->getInt(QStringLiteral("okelvin"), 0, found), false);
    reference->setInt(OptionId::kTint, 0, main->options->getInt(QStringLiteral("otint"), 0, found), false);
    AssetPtr<ImageMasterAsset> master = newhot->imageMaster();
    AssetPtr<CameraReaderAsset> cra;
    if (!master.isNull()) {
        addAsset(master, 0);
        master->waitBlock(user);
        cra = master->cameraReaderAsset();
        if (!cra.isNull()) {
            addAsset(cra, 0);
            cra->waitBlock(user);
        }
        AssetPtr<ExifAsset> exif = master->exifAsset();
        if (!exif.isNull()) {
            addAsset(exif, 0);
            exif->waitBlock(user);
        }
    }
    // hotVersion is a member and may have been changed by a nested call during the waits; going on
    // would fill the controls with the values of the earlier version.
    if (hotVersion != newhot)
        return; // another version became hot while we waited
    if (content)
        content->onHotnessChanged();
    notifyPluginOfHotness(sa->settings);

    // Must be set before settingsChanged is called and cleared on both branches, or later notices
    // would be treated as a change of version.
    inHotnessChange = true;
    if (sa->settings.layerByID(sa->settings.curLayer)) {
        // Works on a copy so that the defaults merged in for display do not enter the asset's
        // settings. The merged list replaces the copy's own, which is deleted, so this relies on
        // the copy having option lists of its own.
        Settings copy(sa->settings);
        SettingsLayer* current = copy.layerByID(copy.curLayer);
        OptionList* merged = current && current->options ? current->options->mergedWithDefault() : nullptr;
        if (merged) {
            delete current->options;
            current->options = merged;
            settingsChanged(sa, newhot, &copy, false);
        } else {
            settingsChanged(sa, newhot, &sa->settings, false);
        }
        inHotnessChange = false;
        // Comes after the values are shown: a version whose file is absent still displays its
        // settings but cannot be edited.
        if (!master.isNull() && !master->fileExists())
            enableEditing(false);
        CameraReader* reader = cra.isNull() ? nullptr : cra->cameraReader();
        if (reader)
            setupRawControls(reader->isRAW(), reader->dataFormat() == 0);
    } else {
        inHotnessChange = false;
        qDebug("SettingsForm::hotnessChanged() - invalid current settings layer");
    }
}

// Tells the plug-in that owns this panel about the new hot version. Panels without a plug-in name,
// and libraries with a plugin object or no such callback, are passed over.
void SettingsForm::notifyPluginOfHotness(Settings& settings)
{
    QString name;
    // Starts at the content widget and stops at the first non-empty name, so the nearest one wins.
    // The settings window itself is not asked.
    for (QObject* o = contentWidget; o && !o->inherits("SettingsWindow") && name.isEmpty(); o = o->parent())
        name = o->property("DORRIN_PLUGIN_NAME").toString();
    PluginManager* manager = globals ? globals->pluginManager : nullptr;
    PluginLibrary* library = manager && !name.isEmpty() ? manager->lib(name) : nullptr;
    if (!library || library->plugin || !library->pluginData || !library->pluginData->hotnessChanged)
        return;
    SettingsLayer* current = settings.layerByID(settings.curLayer);
    SettingsLayer* main = settings.layerByID(0);
    OptionData record{};
    record.layerId = settings.curLayer;
    record.current = BHandle(current ? current->options : nullptr);
    record.base = BHandle(main ? main->options : nullptr);
    record.reserved = BHandle(static_cast<QObject*>(contentWidget));
    library->pluginData->hotnessChanged(&library->pluginData->data, &record);
}

void SettingsForm::enableEditing(bool e)
{
    if (e == editable)
        return;
    // The state is recorded even when there is no content or owner to apply it to. A later call
    // with the same value returns above without touching the controls.
    editable = e;
    if (!contentWidget)
        return;
    const int owner = SettingsBinding::ownerOfProperty(contentWidget);
    if (owner < 0)
        return;
    OptionList* defaults = globals ? globals->defaultOptions : nullptr;
    if (!defaults)
        return;
    for (QWidget* w : contentWidget->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.contains(QLatin1Char('_')))
            continue;
        const QString option = SettingsBinding::optionName(name);
        // Only options found in the default list for this owner are switched, so other named
        // widgets keep their state.
        if (!defaults->contains(option, owner))
            continue;
        // Metadata controls (IPTC, dates, GPS, rating, label, keywords, lens) keep their state.
        if (!SettingsBinding::isMetadataOption(defaults->idFromName(option, owner), owner))
            w->setEnabled(e);
    }
}

// Editing needs a master whose file exists and a hot version that is visible in the thumbnail
// view.
void SettingsForm::updateHotnessVisibility()
{
    AssetPtr<ImageMasterAsset> master = hotVersion.isNull() ? AssetPtr<ImageMasterAsset>() : hotVersion->imageMaster();
    if (master.isNull() || !master->fileExists()) {
        enableEditing(false);
        return;
    }
    auto* top = topOrganizeWindow();
    // Without an organise window nothing hides the hot version.
    enableEditing(top && top->m_thumbView ? top->m_thumbView->m_selection.hotness().isVisible() : true);
}

void SettingsForm::assetChanged(const BaseAssetPtr& asset)
{
    if (hotVersion.isNull()) {
        enableEditing(false);
        return;
    }
    AssetPtr<ImageMasterAsset> master = hotVersion->imageMaster();
    // Of the assets the form is registered with, only the image master matters here, since its
    // file may have appeared or gone.
    if (!master.isNull() && asset.asset() == static_cast<Asset*>(master.get()))
        updateHotnessVisibility();
}

// Brings the controls up to date after a change. The set may hold only the layers that changed,
// while the asset's own settings hold the full state; the branches below choose which of the two
// to show and whether to reset the controls first.
void SettingsForm::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                   Settings* set, bool flag)
{
    if (!contentWidget || flag || !set || settingsAsset.isNull())
        return;
    const int owner = SettingsBinding::ownerOfProperty(contentWidget);
    if (owner < 0)
        return;
    AutoUser user;
    settingsAsset->waitBlock(user);
    Settings& own = settingsAsset->settings;
    int cur = own.curLayer;
    // The current layer may have been removed; the main layer, 0, then takes its place in the
    // asset itself.
    if (!own.layers.value(cur, nullptr)) {
        own.curLayer = 0;
        cur = 0;
    }
    ExifList* el = inHotnessChange ? exifList() : nullptr;
    SettingsLayer* changed = set->layers.value(cur, nullptr);
    // A set with removed options cannot say what the controls should fall back to, so they are
    // reset and filled from the full settings. If the set does not touch the current layer and
    // that layer is already shown, the empty branch leaves the controls alone.
    if (changed && changed->removedOptions) {
        showBaseline(owner, &own, cur, el, settingsAsset);
        showSettings(owner, &own, cur, el, settingsAsset);
    } else if (!changed && !inHotnessChange && lastLayer == cur) {
    } else if (!changed && !inHotnessChange) {
        // The layer switched but the set says nothing about it. With lastLayer 0, current layer 2
        // and a set holding only layer 0, layer 2 is shown from the asset's settings.
        showBaseline(owner, &own, cur, el, settingsAsset);
        showSettings(owner, &own, cur, el, settingsAsset);
    } else if (lastLayer == cur || set->layers.isEmpty()) {
        // The layer is already on display, so the values in the set go on top and the other
        // controls keep theirs.
        showSettings(owner, set, cur, el, settingsAsset);
    } else {
        // Another layer was on display, and its values would stay in the controls the set does not
        // mention unless they were reset first.
        showBaseline(owner, set, cur, el, settingsAsset);
        showSettings(owner, set, cur, el, settingsAsset);
    }
    // Stored only now, because the branches above compare it with the layer shown before.
    lastLayer = cur;
    afterNotification();
}

void SettingsForm::afterNotification()
{
    AssetPtr<ImageMasterAsset> master = hotVersion.isNull() ? AssetPtr<ImageMasterAsset>() : hotVersion->imageMaster();
    AssetPtr<CameraReaderAsset> cra = master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset();
    CameraReader* reader = cra.isNull() ? nullptr : cra->cameraReader();
    if (reader)
        setupRawControls(reader->isRAW(), reader->dataFormat() == 0);
    if (auto* content = qobject_cast<SettingsWidget*>(contentWidget))
        content->onControlsPopulated();
}

void SettingsForm::showSettings(int owner, Settings* shown, int cur, ExifList* el, const AssetPtr<SettingsAsset>& sa)
{
    settingsChanged(owner, shown, contentWidget->children(), cur, el, sa);
}

// A layer's controls start from neutral values and the main layer's colour and white-balance state.
void SettingsForm::showBaseline(int owner, Settings* next, int cur, ExifList* el, const AssetPtr<SettingsAsset>& sa)
{
    OptionTable* zero = OptionList::s_ZeroTable;
    OptionTable* table = OptionList::s_table;
    if (!zero || !zero->defaultList() || !table)
        return;
    // Only this copy gets the neutral list, so the caller's settings keep their options.
    Settings copy(*next);
    SettingsLayer* layer = copy.layers.value(cur, nullptr);
    if (!layer)
        return;
    auto* neutral = new OptionList(true);
    neutral->init(*zero->defaultList());
    // The main layer is taken from the asset, because the settings passed in may be a change set
    // without it. Only options flagged CarryOver and present there replace the neutral values.
    SettingsLayer* main = sa->settings.layerByID(0);
    if (main && main->options)
        for (int i = 0; i < table->count(); ++i) {
            const OptionDefinition* d = table->definition(i);
            if (d && (d->flags & OptionTable::CarryOver) && main->options->contains(d->id, d->owner))
                neutral->copyOption(main->options, d->id, d->owner);
        }
    OptionList* own = layer->options;
    layer->options = neutral;
    showSettings(owner, &copy, cur, el, sa);
    // The copy gets its own list back before the neutral one is deleted, so no layer is left
    // pointing to a deleted list when the copy is destroyed.
    layer->options = own;
    delete neutral;
}
