// The rules by which one option's change in a tool panel sets others in the same change list, so
// that the values that follow from an edit belong to its undo step.
#include "Options/OptionIds.h"
#include "UI/Settings/SettingsReceiver.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Globals/Globals.h"
#include "lens/LensDB.h"
#include "Asset/NoiseLibrary.h"
#include "Options/OptionList.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>

namespace {
// Translates in the "QObject" context. doDependencies compares the changed option's group with
// these texts, so a group rule runs only while the translation here equals what groupName returns.
// A title that differs drops its rule without any message.
QString trQ(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Supplies the placeholders "Manufacturer", "Model" and "Lens". lensRules stores them as option
// values as well as showing them in the boxes, and compares stored values with the same calls to
// tell whether anything was chosen.
QString trR(const char* text)
{
    return QCoreApplication::translate("SettingsReceiver", text);
}

bool has(OptionList* changes, const char* name)
{
    return changes->contains(QString::fromLatin1(name), 0);
}

// Turns a switch on as a side effect of another edit. When the edit itself sets lc_enabled to
// false, the key is already in the list and the false stays; without the test a group could not be
// switched off.
void setIfAbsent(OptionList* changes, const char* name)
{
    if (!has(changes, name))
        changes->setBool(QString::fromLatin1(name), 0, true);
}

// The change list first, then the current layer, then the main layer, then 0.
int effectiveInt(const char* name, OptionList* changes, const Settings& settings)
{
    const QString key = QString::fromLatin1(name);
    bool found = false;
    if (changes->contains(key, 0))
        return changes->getInt(key, 0, found);
    // A layer counts only if its list contains the key, otherwise the question passes on to the
    // main layer. With curLayer 0 the same layer is simply asked twice.
    for (SettingsLayer* layer : {settings.layerByID(settings.curLayer), settings.layerByID(0)})
        if (layer && layer->options && layer->options->contains(key, 0))
            return layer->options->getInt(key, 0, found);
    return 0;
}

// The change list, else the main layer (its default when unset there); `found` whether either held it.
QString lensText(const char* name, OptionList* changes, OptionList* main, bool& found)
{
    const QString key = QString::fromLatin1(name);
    found = false;
    if (changes->contains(key, 0))
        return QString(changes->getString(key, 0, found));
    return main ? QString(main->getString(key, 0, found)) : QString();
}

// Turns the chosen whitetype into a kelvin and tint pair in the same list. Types up to 5 and type
// 8 ask the reader, while 6 and 7 reuse stored pairs. The caller runs it only when whitetype is
// the changed option.
void whitePreset(OptionList* changes, CameraReader* reader, const Settings& settings)
{
    bool found = false;
    const int w = changes->getInt(QStringLiteral("whitetype"), 0, found);
    changes->setBool(QStringLiteral("whiteauto"), 0, true);
    float r = 1, g = 1, b = 1;
    int temperature = 0, tint = 0;
    // getWB has to come first: it fills r, g and b for the preset, and calcTemp then derives
    // temperature and tint from them.
    if (w <= 5) {
        reader->getWB(r, g, b, w);
        reader->calcTemp(r, g, b, &temperature, &tint);
    } else if (w == 6) {
        temperature = effectiveInt("lkelvin", changes, settings);
        tint = effectiveInt("ltint", changes, settings);
    } else if (w == 7) {
        // This is the pair that doDependencies saves on each edit of kelvin or tint. After an edit
        // to 5200 and 10, choosing type 3 and then type 7 again brings 5200 and 10 back.
        temperature = effectiveInt("ckelvin", changes, settings);
        tint = effectiveInt("ctint", changes, settings);
    } else if (w == 8) {
        // The values calcTemp computes are the ones the reader keeps for temp() and tint(); taken
        // from the call itself, since not every reader keeps the tint.
        reader->getWB(r, g, b, 8);
        reader->calcTemp(r, g, b, &temperature, &tint);
    } else {
        // Any number above 8 leaves kelvin and tint as they were; only whiteauto has been set by
        // then.
        return;
    }
    changes->setInt(QStringLiteral("kelvin"), 0, temperature);
    changes->setInt(QStringLiteral("tint"), 0, tint);
}

void noisePreset(OptionList* changes)
{
    NoiseLibraryEntries::SetDefaults fill = NoiseLibraryEntries::setDefaults();
    if (!fill)
        return; // no noise engine: the preset's values stay as they are
    bool found = false;
    const int preset = changes->getInt(OptionId::kLVNPreset, 0, found);
    LMVNParams record{-1, -1, -1, -1, nullptr};
    fill(&record, preset);
    changes->setInt(OptionId::kLVNStrength, 0, record.iStrength, false);
    changes->setInt(OptionId::kLVNDetail, 0, record.iDetail, false);
}

// Keeps the smoothing switch in step with the main one. Editing another option of the group turns
// rn_enabled on, and smoothing too unless this edit sets it. Switching rn_enabled off forces
// smoothing off, even if the list says otherwise.
void rawNoise(OptionList* changes)
{
    if (!has(changes, "rn_enabled")) {
        changes->setBool(QStringLiteral("rn_enabled"), 0, true);
        setIfAbsent(changes, "rn_smooth_enabled");
    }
    bool found = false;
    if (has(changes, "rn_enabled") && !changes->getBool(QStringLiteral("rn_enabled"), 0, found))
        changes->setBool(QStringLiteral("rn_smooth_enabled"), 0, false);
}

void mirror(OptionList* changes, const Settings& settings)
{
    SettingsLayer* main = settings.layerByID(0);
    bool found = false;
    const int r = main && main->options ? main->options->getInt(QStringLiteral("autorotate"), 0, found) : 0;
    // The test lets 0 and 2 through unchanged, as masking out bit 2 leaves nothing. For odd
    // quarter turns the rotation is reversed: 1 becomes (1 + 2) % 4 = 3, and 3 becomes 5 % 4 = 1.
    if (r & ~2)
        changes->setInt(QStringLiteral("autorotate"), 0, (r + 2) % 4);
}

void fillCombo(QComboBox* box, const QString& placeholder, const QStringList& items)
{
    // Clearing and refilling a box moves its current index. With signals on, that would reach the
    // setOption slot the form connects and count as an edit by the user.
    const QSignalBlocker block(box);
    box->clear();
    box->insertItem(0, placeholder);
    box->insertItems(1, items);
}

void lensRules(const QString& name, OptionList* changes, CameraReader* reader, const Settings& settings,
               QObject* window)
{
    // These switches are set before the database is looked for, so they work without one. Unlike
    // setIfAbsent, they overwrite a value already in the list.
    if (name == QLatin1String("warpcaby") || name == QLatin1String("warpcarc"))
        changes->setBool(QStringLiteral("warpcaon"), 0, true);
    if (name == QLatin1String("vignetterad") || name == QLatin1String("vignetteamt"))
        changes->setBool(QStringLiteral("vignetteon"), 0, true);
    LensDB* db = globals ? globals->lensDb : nullptr;
    if (!db || !(name == QLatin1String("profilemake") || name == QLatin1String("profilemodel") ||
                 name == QLatin1String("profilelens") || name == QLatin1String("warpfocal")))
        return;
    SettingsLayer* mainLayer = settings.layerByID(0);
    OptionList* main = mainLayer ? mainLayer->options : nullptr;
    const CameraLensInfo info = reader->lensInfo();
    QString make = trR("Manufacturer");
    QString model = trR("Model");
    QString lensName = trR("Lens");
    // The flags record what the list held on entry. The placeholders written in the maker branch
    // below therefore do not count as a new model or lens.
    const bool cMake = has(changes, "profilemake");
    const bool cModel = has(changes, "profilemodel");
    bool cLens = has(changes, "profilelens");
    const bool cFocal = has(changes, "warpfocal");
    auto combo = [&](const char* object) { return window ? window->findChild<QComboBox*>(QLatin1String(object)) : nullptr; };
    bool found = false;

    if (cMake) {
        make = lensText("profilemake", changes, main, found);
        if (window) {
            // The list of makers does not depend on the edit, so it is filled only while the box
            // is empty. The model and lens boxes depend on the maker and are rebuilt each time.
            if (QComboBox* box = combo("profilemake_combo"))
                if (box->count() == 0) {
                    QStringList makers;
                    db->getMenuMakers(makers);
                    fillCombo(box, trR("Manufacturer"), makers);
                }
            changes->setString(QStringLiteral("profilemodel"), 0, trR("Model"));
            if (QComboBox* box = combo("profilemodel_combo")) {
                QStringList models;
                db->getModelsForMenuMaker(models, BString(make));
                fillCombo(box, trR("Model"), models);
            }
            changes->setString(QStringLiteral("profilelens"), 0, trR("Lens"));
            if (QComboBox* box = combo("profilelens_combo"))
                fillCombo(box, trR("Lens"), QStringList());
        }
    }
    if (cModel) {
        model = lensText("profilemodel", changes, main, found);
        bool makeFound = false;
        make = lensText("profilemake", changes, main, makeFound);
        // A model was picked while the maker is still the placeholder. The maker is then derived
        // from the make and model the camera recorded, and written to the list so that the stored
        // pair fits together.
        if (makeFound && make == trR("Manufacturer") && model != trR("Model")) {
            BString derived;
            db->getMenuMake(BString(info.make), BString(info.model), derived);
            make = QString(derived);
            changes->setString(QStringLiteral("profilemake"), 0, make);
        }
        const QString exifMaker = db->getExifMaker(make, model);
        // A lens set by the same edit wins. Otherwise the best match for the camera, focal length
        // and aperture is taken, or the placeholder when the guess is empty. Setting cLens lets
        // the coefficients below be worked out for that lens.
        if (!cLens) {
            BString guess;
            db->guessBestLens(BString(exifMaker), BString(model), info.focalLength, info.focalMin, info.focalMax,
                              info.apertureValue, info.apertureValue, guess);
            lensName = QString(guess).isEmpty() ? trR("Lens") : QString(guess);
            changes->setString(QStringLiteral("profilelens"), 0, lensName);
            cLens = true;
        }
        if (window)
            if (QComboBox* box = combo("profilelens_combo")) {
                QStringList lenses;
                db->getLensesForExifCamera(lenses, BString(exifMaker), BString(model));
                fillCombo(box, trR("Lens"), lenses);
            }
    }
    // A change of maker alone ends here and leaves the warp values untouched. A model change
    // always goes on, since cLens is true by now.
    if (!cLens && !cFocal)
        return;
    Coefficients coefficients;
    bool calibrated = false;
    // With the placeholder as lens the database is not asked: the coefficients stay as constructed
    // and calibrated stays false, so the "uncalibrated" label is shown.
    const bool placeholder = cLens && QString(changes->getString(QStringLiteral("profilelens"), 0, found)) == trR("Lens");
    if (!placeholder) {
        make = lensText("profilemake", changes, main, found);
        model = lensText("profilemodel", changes, main, found);
        lensName = lensText("profilelens", changes, main, found);
        double focal = 0;
        if (changes->contains(QStringLiteral("warpfocal"), 0))
            focal = changes->getDouble(QStringLiteral("warpfocal"), 0, found);
        else if (main)
            focal = main->getDouble(QStringLiteral("warpfocal"), 0, found);
        // Rounds the focal length to single precision before the lookup. 50 stays 50, but 18.3
        // becomes about 18.2999992, so comparing it with an unrounded double would fail.
        focal = double(float(focal));
        db->getCoefficients(db->getExifMaker(make, model), model, lensName, focal, coefficients, calibrated);
        if (cFocal)
            changes->setString(QStringLiteral("profilelens"), 0, lensName);
    }
    // Written for the placeholder too, so that the coefficients of the lens chosen before do not
    // stay behind.
    changes->setDouble(QStringLiteral("warpa"), 0, coefficients.a);
    changes->setDouble(QStringLiteral("warpb"), 0, coefficients.b);
    changes->setDouble(QStringLiteral("warpc"), 0, coefficients.c);
    if (!window)
        return;
    const char* const edits[3] = {"warpa_edit", "warpb_edit", "warpc_edit"};
    const double values[3] = {coefficients.a, coefficients.b, coefficients.c};
    for (int i = 0; i < 3; ++i)
        if (auto* box = window->findChild<QDoubleSpinBox*>(QLatin1String(edits[i])))
            box->setValue(values[i]);
    if (auto* label = window->findChild<QLabel*>(QStringLiteral("uncalibrated")))
        label->setVisible(!calibrated);
}
} // namespace

// Runs once the edited option is in the change list and adds what follows from it. Owner 0 stands
// for the built-in options, handled by the rules at the end; any other owner needs a plug-in name
// and is passed to that plug-in. Without a list, a camera reader or settings nothing is added.
void SettingsReceiver::doDependencies(QString& name, int owner, OptionList* changes, AssetPtr<CameraReaderAsset> cra,
                                      AssetPtr<SettingsAsset> sa, QString& pluginName)
{
    if (cra.isNull() || !changes || sa.isNull())
        return;
    if (owner != 0 && pluginName.isEmpty()) {
        qDebug("doDependencies - pluginName is empty");
        return;
    }
    AutoUser user;
    cra->waitBlock(user);
    sa->waitBlock(user);
    CameraReader* reader = cra->cameraReader();
    if (!reader) {
        qWarning("doDependencies - cameraReader is null");
        return;
    }
    const QString group = changes->groupName(name, owner);
    // The hub gets the list before the rules run, so anything it adds is seen by has() and
    // effectiveInt() below.
    PluginHubImpl::instance()->postControlChange(name, owner, sa, changes);
    const Settings& settings = sa->settings;

    if (owner != 0) {
        PluginManager* manager = globals ? globals->pluginManager : nullptr;
        PluginLibrary* library = manager ? manager->lib(pluginName) : nullptr;
        // Only a library without a plugin object, but with a data block that has this callback, is
        // called here.
        if (library && !library->plugin && library->pluginData && library->pluginData->doDependencies) {
            SettingsLayer* current = settings.layerByID(settings.curLayer);
            SettingsLayer* main = settings.layerByID(0);
            BString optionName(name);
            OptionData record{};
            record.layerId = settings.curLayer;
            // The plug-in gets the caller's own list, so what it writes joins the same change. The
            // handles to the current and main options are null when the layer is absent. The text
            // handle points to the local optionName, which lives only until this function returns.
            record.passed = BHandle(changes);
            record.current = BHandle(current ? current->options : nullptr);
            record.base = BHandle(main ? main->options : nullptr);
            record.reserved = BHandle(settingsWindow);
            record.text = BHandle(&optionName);
            library->pluginData->doDependencies(&library->pluginData->data, &record);
        }
        // Plug-in options never reach the built-in rules, so one named "kelvin" does not touch
        // whitetype.
        return;
    }

    if (group == trQ("White Balance")) {
        if (name == QLatin1String("kelvin") || name == QLatin1String("tint")) {
            // Editing either value makes the white balance type 7. Both values are then written,
            // twice over: if only kelvin changed to 5200 and the current layer has tint 10, the
            // list ends with kelvin and ckelvin 5200, and tint and ctint 10. The second pair is
            // what whitePreset reads back.
            changes->setInt(QStringLiteral("whitetype"), 0, 7);
            changes->setBool(QStringLiteral("whiteauto"), 0, true);
            const int k = effectiveInt("kelvin", changes, settings);
            const int t = effectiveInt("tint", changes, settings);
            changes->setInt(QStringLiteral("kelvin"), 0, k);
            changes->setInt(QStringLiteral("ckelvin"), 0, k);
            changes->setInt(QStringLiteral("tint"), 0, t);
            changes->setInt(QStringLiteral("ctint"), 0, t);
        } else if (name == QLatin1String("whitetype")) {
            whitePreset(changes, reader, settings);
        }
    } else if (name == QLatin1String("lvtintmeta")) {
        // This option is matched by name, ahead of the remaining groups, so their rules do not run
        // for it.
        setIfAbsent(changes, "lvenabled");
    } else if (group == trQ("Noise Ninja")) {
        setIfAbsent(changes, "bnn_enabled");
    } else if (group == trQ("Lumivant Noise Removal")) {
        setIfAbsent(changes, "LVNOn");
        if (name == QLatin1String("LVNPreset"))
            noisePreset(changes);
    } else if (group == trQ("RAW Noise")) {
        rawNoise(changes);
    } else if (group == trQ("Local Contrast")) {
        setIfAbsent(changes, "lc_enabled");
    } else if (group == trQ("Mirror")) {
        if (name == QLatin1String("bMirrorOn"))
            mirror(changes, settings);
    } else if (group == trQ("Sharpening")) {
        if (name == QLatin1String("newsharpen") || name == QLatin1String("sharpensense"))
            changes->setBool(QStringLiteral("sharpenon"), 0, true);
    } else if (group == trQ("Lens Correction")) {
        lensRules(name, changes, reader, settings, settingsWindow);
    }
}
