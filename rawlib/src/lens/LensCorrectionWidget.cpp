/*
 * Runs the lens correction panel: it fills the maker, model and lens lists from the lens database
 * and saves, loads and resets lens profiles. startPopulatingControls reads the hot image's options
 * through getCurrentOptions and rebuilds the lists, while onControlsPopulated decides whether the
 * panel is enabled. Loading a profile, resetting one and reloading from EXIF end in resetOptions,
 * which writes new options to the image and rebuilds the lists. Dialogs go through runDialog and
 * askForFile, where two static hooks can answer instead of the user.
 */
#include "lens/LensCorrectionWidget.h"

#include "Options/OptionIds.h"
#include "lens/LensCorrectionForm.h"
#include "lens/LensDB.h"
#include "lens/LensNodes.h"
#include "lens/LensProfile.h"

#include "Asset/Asset.h"
#include "Utilities/UserPrompt.h"
#include "UI/Dialogs/CheckForUpdatesDialog.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "Utilities/FileManipulations.h"
#include "UI/Dialogs/GetHelp.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Utilities/SaveFileCommit.h"
#include "Settings/Settings.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/SettingsReceiver.h"
#include "Asset/VersionAsset.h"
#include "Settings/XmpOptions.h"
#include "lmv/BoundedSetting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString trQ(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The warning is a copy, so adding the hook leaves the caller's object alone. With a hook set, its
// result stands in for the user's answer; saveProfile takes false as No.
bool runDialog(UserPrompt::Warning warning)
{
    if (LensCorrectionWidget::s_dialogHook) {
        const bool inform = warning.inform;
        warning.answerInstead = [inform](CWarningDialog& dialog) { return LensCorrectionWidget::s_dialogHook(dialog, inform); };
    }
    return UserPrompt::run(warning);
}

// Every failure shows the same message; the details go to the log only.
void showDetailedWarning()
{
    UserPrompt::Warning warning;
    warning.heading = LensCorrectionWidget::invalidProfileMessage();
    warning.parent = globals ? globals->dialogParent() : nullptr;
    warning.acceptText = trQ("Ok");
    warning.inform = true;
    warning.offerHide = false;
    runDialog(warning);
}

// An empty result means that the user cancelled, and both callers then stop without a message.
QString askForFile(bool save, const QString& caption, const QString& folder)
{
    const QString& filter = LensCorrectionWidget::xmlFilesFilter();
    if (LensCorrectionWidget::s_fileDialogHook)
        return LensCorrectionWidget::s_fileDialogHook(save, caption, folder, filter);
    QWidget* parent = globals ? globals->dialogParent() : nullptr;
    return save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

// Tries the stored folder, then the documents folder, then the user's home, and gives an empty
// string if there is none. isDir also rejects an empty setting and a folder that has since been
// deleted or unmounted.
QString lastUsedFolder()
{
    QString folder;
    if (globals)
        folder = lmv::readText(globals->settings, LensCorrectionWidget::lastDirSettingsKey());
    if (QFileInfo(folder).isDir())
        return folder;
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        return documents.first();
    return globals ? globals->userHome.toQString() : QString();
}

void storeLastUsedFolder(const QString& chosenFile)
{
    if (globals)
        globals->settings.setValue(LensCorrectionWidget::lastDirSettingsKey(), QFileInfo(chosenFile).absolutePath());
}

// The copy goes to a temporary file beside the target and replaces it only once complete, so a
// failed copy leaves the old file as it was.
bool copyOver(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // The source is read in full before the target is opened. readAll does not report a failure
    // through its result, hence the check of error() before the bytes are used.
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return false;
    }
    return commitSaveFile(target);
}

// Signals stay blocked during the rebuild; otherwise clear and addItem would change the current
// entry, and the form's connections would send the placeholder to setOption as if the user had
// chosen it. The block silences currentLensChanged as well. The placeholder ends up current at
// index 0: two models give three entries.
void setItems(QComboBox* box, const QString& placeholder, const QStringList& entries)
{
    const bool wasBlocked = box->blockSignals(true);
    box->clear();
    box->addItem(placeholder);
    box->addItems(entries);
    box->blockSignals(wasBlocked);
}
} // namespace

// Both hooks are empty by default, which means real dialogs. They are static, so one that is set
// holds for every panel until it is cleared.
std::function<bool(CWarningDialog&, bool)> LensCorrectionWidget::s_dialogHook;
std::function<QString(bool, const QString&, const QString&, const QString&)> LensCorrectionWidget::s_fileDialogHook;

const QString& LensCorrectionWidget::invalidProfileMessage()
{
    static const QString text = trQ("Invalid lens profile");
    return text;
}

const QString& LensCorrectionWidget::xmlFilesFilter()
{
    static const QString text = trQ("XML files (*.xml);;");
    return text;
}

const QString& LensCorrectionWidget::lastDirSettingsKey()
{
    static const QString text = QStringLiteral("LastRun/Tools/Detail/Lens Correction/LoadSaveProfileDir");
    return text;
}

// setupUi has to come first, since the connections use the widgets it creates. The panel stays
// disabled until onControlsPopulated finds a hot image on its main layer.
LensCorrectionWidget::LensCorrectionWidget(QWidget* parent) : SettingsWidget(parent), ui(new Ui_LensCorrection)
{
    ui->setupUi(this);
    connect(ui->BPTLreadEXIF_button, &QPushButton::clicked, this, &LensCorrectionWidget::resetLensProfile);
    connect(ui->uncalibrated, &QLabel::linkActivated, this, &LensCorrectionWidget::onLearnMoreRequested);
    connect(ui->editButton, &QPushButton::clicked, this, &LensCorrectionWidget::switchToManualTab);
    connect(ui->saveButton, &QPushButton::clicked, this, &LensCorrectionWidget::saveProfile);
    connect(ui->loadButton, &QPushButton::clicked, this, &LensCorrectionWidget::loadProfile);
    connect(ui->resetButton, &QPushButton::clicked, this, &LensCorrectionWidget::resetUserProfileToDefault);
    connect(ui->profilelens_combo, &QComboBox::currentTextChanged, this, &LensCorrectionWidget::currentLensChanged);
    setEnabled(false);
}

// Frees only the struct of pointers; the widgets belong to the panel's own tree and are deleted by
// QWidget.
LensCorrectionWidget::~LensCorrectionWidget()
{
    delete ui;
}

SettingsForm* LensCorrectionWidget::createToolForm(QWidget* parent)
{
    auto* form = new SettingsForm(parent);
    form->receiver = new SettingsReceiver();
    auto* panel = new LensCorrectionWidget(form);
    form->contentWidget = panel;
    auto* box = new QVBoxLayout(form);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(panel);
    form->layout = box;
    return form;
}

// Editing, saving and resetting need a real lens, so an empty text and the two reserved names turn
// the buttons off. The placeholder that setItems puts first is one of those names.
void LensCorrectionWidget::currentLensChanged(const QString& text)
{
    const bool usable = !text.isEmpty() && text != LensProfile::lensUiName() && text != LensProfile::lensTagName();
    ui->editButton->setEnabled(usable);
    ui->saveButton->setEnabled(usable);
    ui->resetButton->setEnabled(usable);
}

void LensCorrectionWidget::switchToManualTab()
{
    ui->tabWidget->setCurrentIndex(1);
}

// The address in the label's link is not used: the slot takes no argument and asks GetHelp for its
// own page.
void LensCorrectionWidget::onLearnMoreRequested()
{
    GetHelp::instance().Check(QStringLiteral("detail_tools.html#lenscor"));
}

// Fills info from the hot image's options, or returns false without a database or an image.
// Callers use globals->lensDb unchecked after a true result, so the first test must stay.
bool LensCorrectionWidget::getCurrentOptions(LensCorrectionInfo& info) const
{
    if (!globals || !globals->lensDb) {
        qDebug() << "LensCorrectionWidget::currentOptions() - no lens db";
        return false;
    }
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull()) {
        qDebug() << "LensCorrectionWidget::currentOptions() - no image selected";
        return false;
    }
    return XmpOptions::Helper(hot.get(), 0).getOptions([&](const OptionList& options) {
        bool found = false;
        info.maker = options.getString(OptionId::kProfilemake, 0, found).toQString();
        info.model = options.getString(OptionId::kProfilemodel, 0, found).toQString();
        info.lens = options.getString(OptionId::kProfilelens, 0, found).toQString();
        const double focal = options.getDouble(OptionId::kWarpfocal, 0, found);
        // One option feeds all three parts of the profile: with 35 stored, the coefficients, the
        // vignetting and the chromatic aberration all get 35.
        info.coefficients.focal = focal;
        info.vignetting.focal = focal;
        info.chromaticAberration.focal = focal;
        info.coefficients.a = options.getDouble(OptionId::kWarpa, 0, found);
        info.coefficients.b = options.getDouble(OptionId::kWarpb, 0, found);
        info.coefficients.c = options.getDouble(OptionId::kWarpc, 0, found);
        info.chromaticAberration.rc = options.getDouble(OptionId::kWarpcarc, 0, found);
        info.chromaticAberration.by = options.getDouble(OptionId::kWarpcaby, 0, found);
        info.vignetting.radius = options.getInt(OptionId::kVignetterad, 0, found);
        info.vignetting.strength = options.getDouble(OptionId::kVignetteamt, 0, found);
        return true;
    });
}

void LensCorrectionWidget::startPopulatingControls()
{
    LensCorrectionInfo info;
    if (!getCurrentOptions(info)) {
        resetCombosToDefaults();
        return;
    }
    LensDB* db = globals->lensDb;
    if (ui->profilemake_combo->count() == 0) {
        QStringList makers;
        db->getMenuMakers(makers);
        setItems(ui->profilemake_combo, LensProfile::makerUiName(), makers);
    }
    QStringList models;
    if (info.maker != LensProfile::makerUiName())
        db->getModelsForMenuMaker(models, BString(info.maker));
    setItems(ui->profilemodel_combo, LensProfile::modelUiName(), models);

    // Must follow the model look-up, which takes the maker as the menu shows it, and come before
    // the lens look-up, which takes the maker returned here.
    info.maker = db->getExifMaker(info.maker, info.model);
    QStringList lenses;
    if (info.model != LensProfile::modelUiName())
        db->getLensesForExifCamera(lenses, BString(info.maker), BString(info.model));
    setItems(ui->profilelens_combo, LensProfile::lensUiName(), lenses);

    // getCurrentOptions does not set info.calibrated, so the flag is read after this look-up. The
    // result stays in the local info; nothing is written to the image here.
    db->getCoefficients(info.coefficients.focal, info);
    ui->uncalibrated->setVisible(!info.calibrated);
}

void LensCorrectionWidget::resetCombosToDefaults()
{
    QStringList makers;
    if (globals && globals->lensDb)
        globals->lensDb->getMenuMakers(makers);
    setItems(ui->profilemake_combo, LensProfile::makerUiName(), makers);
    setItems(ui->profilemodel_combo, LensProfile::modelUiName(), QStringList());
    setItems(ui->profilelens_combo, LensProfile::lensUiName(), QStringList());
    ui->uncalibrated->setVisible(false);
    // setItems blocked the signals, so the buttons are turned off by a direct call.
    currentLensChanged(ui->profilelens_combo->currentText());
}

void LensCorrectionWidget::onHotnessChanged()
{
    startPopulatingControls();
}

void LensCorrectionWidget::onControlsPopulated()
{
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull()) {
        resetCombosToDefaults();
        setEnabled(false);
        return;
    }
    // Starts as false, so the panel stays disabled unless the settings confirm that the main layer
    // is current.
    bool onBaseLayer = false;
    XmpOptions::Helper(hot.get(), 0).lockAndUseSettings([&](const Settings& settings) {
        onBaseLayer = settings.curLayer == Settings::kMainLayerId;
        return true;
    });
    currentLensChanged(ui->profilelens_combo->currentText());
    setEnabled(onBaseLayer);
}

void LensCorrectionWidget::resetLensProfile()
{
    resetOptions(false);
}

// Writes settings derived from the hot image's EXIF data into its options and, if setOptions
// reports success, rebuilds the lists. With resetSwitches the switches for resizing, chromatic
// aberration, correction and vignetting also return to their defaults; without it that step is
// skipped.
void LensCorrectionWidget::resetOptions(bool resetSwitches)
{
    if (!globals || !globals->lensDb) {
        qDebug() << "LensCorrectionWidget::resetLensProfile() - no lens database";
        return;
    }
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull()) {
        qDebug() << "LensCorrectionWidget::resetLensProfile() - no image selected";
        return;
    }
    LensDB* db = globals->lensDb;
    const QString text = QCoreApplication::translate("LensCorrectionWidget", "Reload Lens Parameters from EXIF");
    const bool changed = XmpOptions::Helper(hot.get(), 0).setOptions(text, [&](OptionList& changes) {
        AutoUser user;
        AssetPtr<ImageMasterAsset> master = hot->imageMaster();
        // This and the next two false returns come before the first write to changes, so an image
        // without EXIF data leaves it untouched.
        if (master.isNull())
            return false;
        master->waitBlock(user);
        AssetPtr<ExifAsset> exifAsset = master->exifAsset();
        if (exifAsset.isNull())
            return false;
        exifAsset->waitBlock(user);
        ExifList* exif = exifAsset->exifList;
        if (!exif)
            return false;
        changes.setBool(OptionId::kOptionchanged, 0, true, false);
        changes.setBool(OptionId::kHasSettings, 0, true, false);
        const bool force = true;
        db->getSettingsFromEXIF(exif, &changes, force);
        if (resetSwitches)
            return changes.resetToDefaults(std::vector<int>{OptionId::kWarpresize, OptionId::kWarpcaon,
                                           OptionId::kWarpon, OptionId::kVignetteon}, 0);
        return true;
    });
    if (changed)
        startPopulatingControls();
}

// Stores the user's profile first and then offers a copy. Answering No or cancelling the file
// dialog leaves the stored profile in place and is not treated as an error.
void LensCorrectionWidget::saveProfile()
{
    LensCorrectionInfo info;
    if (!getCurrentOptions(info)) {
        showDetailedWarning();
        qWarning() << "Lens Correction - Error occured while obtaining image settings!";
        return;
    }
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(LensProfile::userHomePath());
    qDebug() << "Lens Correction - Saving lens profile for:" << info.lens;
    QString stored, error;
    if (!globals->lensDb->saveAndGetUserXmlProfilePath(info, stored, error)) {
        qWarning() << "Lens Correction -" << error;
        showDetailedWarning();
        return;
    }
    UserPrompt::Warning question;
    question.heading = trQ("Your profile is saved. Do you want to save a copy to share?");
    question.parent = globals->dialogParent();
    question.acceptText = trQ("Yes");
    question.cancelText = trQ("No");
    question.offerHide = false;
    if (!runDialog(question))
        return;
    QString chosen = askForFile(true, trQ("Save"), lastUsedFolder());
    if (chosen.isEmpty())
        return;
    // A name typed without the extension gets it here: wide becomes wide.xml. This has to happen
    // before target is built, so that the checks and the copy use the final name.
    if (!chosen.endsWith(QLatin1String(".xml")))
        chosen += QStringLiteral(".xml");
    const QFileInfo target(chosen);
    // The copy replaces the old file by a rename in its folder: a file that stays because its
    // folder takes no change is one that cannot be removed.
    if (target.exists() && !QFileInfo(target.absolutePath()).isWritable()) {
        const QString message = FileManipulations::composeMessageFromFilePath(
            FileManipulations::failedToRemoveFileMessage(), chosen);
        qWarning() << "Lens Correction -" << message;
        showDetailedWarning();
        return;
    }
    if (copyOver(stored, chosen)) {
        storeLastUsedFolder(chosen);
        qDebug() << "Lens Correction - Saved lens profile xml copy to:" << chosen;
        return;
    }
    const QString message =
        FileManipulations::composeMessageFromFilePath(FileManipulations::failedToSaveFileMessage(), chosen);
    qWarning() << "Lens Correction -" << message;
    showDetailedWarning();
}

void LensCorrectionWidget::loadProfile()
{
    const QString file = askForFile(false, trQ("Open"), lastUsedFolder());
    if (file.isEmpty())
        return;
    // Stored before the file is checked, so after an invalid profile the next dialog opens in the
    // same folder. saveProfile instead stores the folder only once its copy has succeeded.
    storeLastUsedFolder(file);
    QString error;
    if (globals && globals->lensDb && globals->lensDb->loadUserXmlProfile(file, error)) {
        // The database was given the file but not the image, so the image's settings are derived
        // again here. Passing false skips the reset of the four switches.
        resetOptions(false);
        return;
    }
    qWarning() << invalidProfileMessage() << ":" << error;
    showDetailedWarning();
}

void LensCorrectionWidget::resetUserProfileToDefault()
{
    LensCorrectionInfo info;
    if (!getCurrentOptions(info)) {
        showDetailedWarning();
        qWarning() << "Lens Correction - Error occured while obtaining image settings!";
        return;
    }
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(LensProfile::userHomePath());
    qDebug() << "Lens Correction - Resetting lens profile for:" << info.lens;
    QString error;
    if (globals->lensDb->resetUserXmlProfileToDefault(info, error)) {
        // Unlike after loading, true is passed: going back to the default profile also puts the
        // four switches back to their defaults.
        resetOptions(true);
        return;
    }
    qWarning() << "Lens Correction -" << error;
    showDetailedWarning();
}
