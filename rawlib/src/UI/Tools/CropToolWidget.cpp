// The crop panel's set-up, how it follows the hot version and shows a settings change (with the
// choice of the matching preset), how it sends changes, the pause timer, adding a preset and
// the Done button.
#include "UI/Tools/CropToolWidget.h"

#include "Utilities/UserPrompt.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/CameraReaderAsset.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/TileStack.h"
#include "UI/Tools/ToolAssets.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QDir>
#include <QInputDialog>
#include <QListView>
#include <QSignalBlocker>

#include <cmath>
#include <memory>

using namespace ToolAssets;

// setupUi must run before init, which uses the controls at once.
CropToolWidget::CropToolWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QLatin1String(name));
    setupUi(this);
    init();
}

CropToolWidget::~CropToolWidget()
{
    // Undoes the two registrations made by init or hotnessChanged. The settings asset is reached
    // through the version, so a null version means there is nothing to withdraw.
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
}

// Attaches the panel to the current hot version, fills the lists, and connects the signals last,
// so that filling and resetting the controls cannot run the slots as if the user had acted.
void CropToolWidget::init()
{
    Commander* commander = Commander::instance();
    m_version = commander->hotVersion;
    if (!m_version.isNull()) {
        AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
        addAsset(m_version, 0);
        addAsset(sa, 0);
        waitFor(m_version.get());
        waitFor(sa.get());
        settingsChanged(sa, m_version, &sa->settings, false);
    }
    m_presetsFile = cropPresetsPath();
    if (globals) {
        croppresets_combo->setView(globals->getComboListView(croppresets_combo));
        units_combo->setView(globals->getComboListView(units_combo));
    }
    // Custom must stay row 0: settingsChanged uses index 0 for "no preset matches" and searches
    // for presets from row 1.
    croppresets_combo->clear();
    croppresets_combo->addItem(tr("Custom"), customCropText());
    loadSettings();
    showIcons();
    cropsavepreset_button->setFixedSize(22, 22);
    croplockaspect_button->setFixedSize(22, 22);
    m_lastDpi = 300;

    connect(commander, &Commander::hotnessChanged, this, &CropToolWidget::hotnessChanged);
    connect(cropenable_check, &QCheckBox::toggled, this, &CropToolWidget::enableCrop);
    // activated fires on a choice by the user and not on setCurrentIndex, so selecting a row from
    // code does not run selectSize. The units combo below uses currentIndexChanged, which does
    // fire from code, and so needs its signals blocked.
    connect(croppresets_combo, QOverload<int>::of(&QComboBox::activated), this, &CropToolWidget::selectSize);
    connect(cropswap_button, &QPushButton::clicked, this, &CropToolWidget::swapDimensions);
    connect(cropfit_button, &QPushButton::clicked, this, &CropToolWidget::fitCrop);
    // editingFinished comes on Enter or when the field loses focus, so a number typed digit by
    // digit is handled once.
    connect(cropwidth_edit, &QDoubleSpinBox::editingFinished, this, &CropToolWidget::setWidth);
    connect(cropheight_edit, &QDoubleSpinBox::editingFinished, this, &CropToolWidget::setHeight);
    connect(units_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CropToolWidget::unitsChanged);
    connect(croplockaspect_button, &QPushButton::toggled, this, &CropToolWidget::setLockAspect);
    // Slots run in the order they were connected, so the icon is redrawn after setLockAspect has
    // handled the toggle.
    connect(croplockaspect_button, &QPushButton::toggled, this, [this] { showIcons(); });
    connect(cropsavepreset_button, &QPushButton::clicked, this, &CropToolWidget::saveCropPreset);
    connect(doneButton, &QPushButton::clicked, this, &CropToolWidget::cropDone);
}

// The lock icon follows the button's checked state, so this must run again whenever that state
// changes, including when signals are blocked. Without globals the names have no folder before
// them.
void CropToolWidget::showIcons()
{
    const QString images = globals ? QString(globals->systemHome) + QLatin1String("/images/") : QString();
    cropsavepreset_button->setIcon(QIcon(images + QLatin1String("addButtonMuted.svg")));
    cropswap_button->setIcon(QIcon(images + QLatin1String("refresh.svg")));
    croplockaspect_button->setIcon(
        QIcon(images + (croplockaspect_button->isChecked() ? QLatin1String("lock.svg") : QLatin1String("unlock.svg"))));
}

// Passes the version's own settings as if they were a change, which sends the refresh through the
// same path as a real change.
void CropToolWidget::updateUI(bool bVisible)
{
    if (!bVisible || m_version.isNull())
        return;
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    settingsChanged(sa, m_version, &sa->settings, false);
}

// Moves the registrations from the old version to the new one and shows the new values. When no
// version is hot the method ends early, and the controls keep what they last showed.
void CropToolWidget::hotnessChanged(AssetPtr<VersionAsset> newhot)
{
    if (newhot == m_version)
        return;
    // Must come before m_version is replaced, because the old settings asset can be reached only
    // through the old version.
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
    m_version = newhot;
    if (m_version.isNull())
        return;
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    addAsset(m_version, 0);
    addAsset(sa, 0);
    waitFor(m_version.get());
    waitFor(sa.get());
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    // Each wait depends on the pointer before it being set. The size found here is what
    // settingsChanged uses to work out a missing resolution.
    if (!master.isNull() && waitFor(master.get())) {
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        if (!reader.isNull() && waitFor(reader.get()) && reader->cameraReader()) {
            AssetPtr<TileStack> stack = m_version->tileStack(0, false);
            if (!stack.isNull())
                m_imageSize = stack->size();
        }
    }
    // The remembered aspect belonged to the previous version. settingsChanged fills it again when
    // the new one uses an aspect crop.
    m_lastAspect = QSizeF(-1, -1);
    settingsChanged(sa, m_version, &sa->settings, false);
}

// Tells whether two crops count as the same preset. If either is an aspect, only the ratio
// matters, in either orientation: 3:2 matches 6:4 (both 1.5) and also 2:3. Two pixel crops must
// agree exactly, so 800x600 does not match 600x800. A zero side matches nothing, which also keeps
// the divisions valid.
bool CropToolWidget::settingsCompatible(const CropSettings& a, const CropSettings& b)
{
    const float aw = float(a.width), ah = float(a.height), bw = float(b.width), bh = float(b.height);
    if (aw == 0 || ah == 0 || bw == 0 || bh == 0)
        return false;
    if (a.isAspect || b.isAspect) {
        const float r = aw / ah;
        return r == bw / bh || r == bh / bw;
    }
    return aw == bw && ah == bh;
}

// Turns a change into the panel's state: read the values, find the preset row, then set the
// controls with signals blocked. Calls made before the change is applied, or for a version that is
// no longer hot, are ignored.
void CropToolWidget::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                     Settings* settings, bool before)
{
    if (!settings || before || m_version.isNull() || Commander::instance()->hotVersion != m_version)
        return;
    OptionList* change = mainOptions(settings);
    if (!change || settingsAsset.isNull())
        return;
    waitFor(settingsAsset.get());
    // Held until the method returns, because the version's stored options are read below. The
    // blocked signals also keep the controls' slots from running under this lock.
    QMutexLocker lock(settingsAsset->dataLock());
    OptionList* full = mainOptions(&settingsAsset->settings);
    bool touches = false;
    for (int id : {kCropHeight, kCropWidth, kCropLeft, kCropTop, kCropOn, kCropStyle, kCropDpi, kCropLocked})
        touches = touches || change->contains(id, 0);
    if (!touches)
        return;
    // From the change where it holds the option, else from the version's own settings.
    auto from = [&](int id) -> OptionList* { return change->contains(id, 0) || !full ? change : full; };
    const int S = integer(from(kCropStyle), kCropStyle);
    const double W = number(from(kCropWidth), kCropWidth);
    const double H = number(from(kCropHeight), kCropHeight);
    const bool E = flag(from(kCropOn), kCropOn);
    double D = number(from(kCropDpi), kCropDpi);
    const bool L = flag(from(kCropLocked), kCropLocked);
    // The preset name and the percentage are taken from the change alone, not from the stored
    // settings. Without them the name is empty and the percentage counts as 1.0, the full image
    // side.
    const QString M = change->contains(kCropMenuItem, 0) ? text(change, kCropMenuItem) : QString();
    const double P = change->contains(kCropPercent, 0) ? number(change, kCropPercent) : 1.0;

    int I = 0;
    if (!M.isEmpty()) {
        // The name is the part before the first ";", compared exactly with the row texts.
        const QString first = M.section(QLatin1Char(';'), 0, 0);
        for (int i = 0; i < croppresets_combo->count(); ++i)
            if (croppresets_combo->itemText(i) == first) {
                I = i;
                break;
            }
    }
    // Derives pixels per unit for an aspect crop that has no positive resolution, along the longer
    // side. With a 6000x4000 image and P = 1, 3:2 gives 6000 / 3 = 2000, and 2:3 gives 4000 / 3,
    // about 1333.
    if (!(D > 0) && S == 0 && W != 0 && H != 0) {
        if (W > H)
            D = double(float(P * m_imageSize.width())) / W;
        else
            D = double(float(P * m_imageSize.height())) / H;
    }
    // With no row found by name, the size decides. The current row is tried first, so the
    // selection does not jump: with 3:2 and 6:4 both listed, whichever the user picked stays
    // selected.
    if (I == 0) {
        CropSettings K;
        K.width = W;
        K.height = H;
        K.isAspect = S == 0;
        K.style = S == 0 ? 0 : 1;
        CropSettings entry;
        const int current = croppresets_combo->currentIndex();
        if (current >= 0 && entry.fromString(croppresets_combo->itemData(current).toString()) &&
            settingsCompatible(K, entry)) {
            I = current;
        } else {
            // A record that does not parse keeps the previous entry's values.
            CropSettings e;
            for (int i = 1; i < croppresets_combo->count(); ++i) {
                e.fromString(croppresets_combo->itemData(i).toString());
                if (settingsCompatible(K, e)) {
                    I = i;
                    break;
                }
            }
        }
    }

    // Setting the controls would otherwise run enableCrop, unitsChanged and setLockAspect as
    // though the user had acted. The blockers lift themselves when the method ends.
    const QSignalBlocker b1(croppresets_combo), b2(cropenable_check), b3(units_combo), b4(cropwidth_edit),
        b5(cropheight_edit), b6(croplockaspect_button);
    CropSettings R;
    R.fromString(croppresets_combo->itemData(I).toString());
    croppresets_combo->setCurrentIndex(I);
    cropenable_check->setChecked(E);
    m_crop = R;
    // A field already within 0.01 of the value is left untouched. Decimals are set before the
    // value because the spin box rounds to them: 1.85 set with 0 decimals would become 2. Pixel
    // values are cut, so 1234.7 shows as 1234.
    auto showField = [](QDoubleSpinBox* field, double v, bool pixels) {
        if (std::fabs(field->value() - v) < 0.01)
            return;
        field->setDecimals(pixels ? 0 : 2);
        field->setSingleStep(pixels ? 10 : 0.1);
        field->setValue(pixels ? double(int(v)) : v);
    };
    if (S != 0) {
        showField(cropwidth_edit, W, true);
        showField(cropheight_edit, H, true);
        units_combo->setCurrentIndex(1);
        m_crop.style = 1;
        m_crop.isAspect = false;
        croplockaspect_button->setChecked(L);
    } else {
        showField(cropwidth_edit, W, false);
        showField(cropheight_edit, H, false);
        units_combo->setCurrentIndex(0);
        m_crop.style = 0;
        m_crop.isAspect = true;
        // An aspect crop always shows the lock as closed; the stored lock flag matters only for
        // pixels.
        croplockaspect_button->setChecked(true);
        m_lastAspect = QSizeF(R.width, R.height);
    }
    // The row's record may be turned or scaled against the version: a 3:2 row also matches a 2:3
    // crop. The version's own numbers therefore replace the record's.
    m_crop.width = W;
    m_crop.height = H;
    m_crop.dpi = float(D);
    showIcons();
}

// Takes ownership of the list on every path: an early return deletes it, otherwise it moves into
// the new settings object. Callers must not use or delete it afterwards.
void CropToolWidget::sendSettingsChange(OptionList* list, QString text)
{
    std::unique_ptr<OptionList> owned(list);
    if (m_version.isNull() || !list)
        return;
    try {
        auto* settings = new Settings(true);
        SettingsLayer* main = settings->layerByID(0);
        // The new settings object comes with its own option list, which is freed before the
        // pointer is replaced.
        delete main->options;
        main->options = owned.release();
        settings->curLayer = -1;
        m_version->validateOptions(settings);
        Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings, text,
                                                           QStringList()));
    } catch (...) {
        qDebug("Error sending cropping settings");
    }
}

// Starts a one-second wait unless one is already running, so the delay counts from the first
// change and is not extended by later ones. The timer's object name records which field is
// waiting, and editingFinished reads it.
void CropToolWidget::startPause(const char* name)
{
    if (m_pauseTimer.isActive())
        return;
    m_pauseTimer.setObjectName(QLatin1String(name));
    // Drops earlier connections; otherwise repeated starts would add up and one timeout would call
    // editingFinished several times.
    m_pauseTimer.disconnect();
    connect(&m_pauseTimer, &QTimer::timeout, this, &CropToolWidget::editingFinished);
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setInterval(1000);
    m_pauseTimer.start();
}

void CropToolWidget::widthChanged() { startPause("width_edit_pause"); }
void CropToolWidget::heightChanged() { startPause("height_edit_pause"); }

// Sends the waiting field, chosen by the timer's name. After a timeout the single-shot timer is
// already idle, so the stop matters when this is called while the wait is still running.
void CropToolWidget::editingFinished()
{
    if (m_pauseTimer.isActive()) {
        qDebug("CropToolWidget - stopping timer");
        m_pauseTimer.stop();
    }
    m_pauseTimer.disconnect();
    if (m_pauseTimer.objectName() == QLatin1String("width_edit_pause")) {
        qDebug("Setting width");
        setWidth();
    } else if (m_pauseTimer.objectName() == QLatin1String("height_edit_pause")) {
        qDebug("Setting height");
        setHeight();
    } else {
        qDebug("CropToolWidget - Editing finished with no timer name");
    }
}

bool CropToolWidget::askPresetName(const QString& label, const QString& proposal, QString& name)
{
    bool ok = false;
    name = QInputDialog::getText(globals ? globals->dialogParent() : nullptr, tr("Crop Preset Name"), label,
                                 QLineEdit::Normal, proposal, &ok);
    return ok;
}

// Proposes a name from the current crop, such as "1920x1080" for pixels or "3.00 : 2.00" for an
// aspect, asks until the name is usable, then adds the row and writes the file.
void CropToolWidget::saveCropPreset()
{
    const QString proposal = m_crop.style == 1
                                 ? QString::asprintf("%dx%d", int(m_crop.width), int(m_crop.height))
                                 : QString::asprintf("%.2f : %.2f", m_crop.width, m_crop.height);
    QString name;
    // Cancelling or leaving the field empty ends quietly. A name made of spaces is not empty yet;
    // trimming makes it so, and the loop below asks again.
    if (!askPresetName(tr("Enter a name for the crop preset"), proposal, name) || name.isEmpty())
        return;
    // The name is stored trimmed: the checks judge what is stored.
    name = name.trimmed();
    // Ignores case and looks at row 0 as well, so a name that differs from the Custom entry only
    // in case is refused too.
    auto taken = [this](const QString& n) {
        for (int i = 0; i < croppresets_combo->count(); ++i)
            if (croppresets_combo->itemText(i).compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The presets file has no escape for ";": such a name would be lost at the next load.
    // A blank name would be an entry without a name, lost at the next load.
    while (name.isEmpty() || taken(name) || name.contains(QLatin1Char(';'))) {
        const QString label = name.isEmpty() ? tr("A preset name cannot be blank. Please enter a name.")
                              : name.contains(QLatin1Char(';'))
                                  ? tr("A preset name cannot hold \";\". Please enter a different name.")
                                  : tr("That name is already in the list. Please enter a different name.");
        if (!askPresetName(label, proposal, name) || name.isEmpty())
            return;
        name = name.trimmed();
    }
    CropSettings preset = m_crop;
    preset.name = name.trimmed();
    croppresets_combo->addItem(preset.name, preset.toString());
    // Works because addItem appends. Selecting from code does not fire activated, so the crop is
    // not applied a second time.
    croppresets_combo->setCurrentIndex(croppresets_combo->count() - 1);
    QString why;
    // The row is already in the list and stays there if writing fails; only the warning tells the
    // user that it will not last.
    if (!saveSettings(&why))
        UserPrompt::notStored(tr("The crop preset \"%1\" could not be saved in %2 (%3): it lasts until the program "
                                 "ends")
                                  .arg(preset.name, QDir::toNativeSeparators(m_presetsFile), why));
}

// Leaves the crop tool by triggering the pan action as a click on it would. No crop value is sent
// from here, and without a window or action nothing happens.
void CropToolWidget::cropDone()
{
    // The main window itself: the dialog parent is its widget.
    DorrinMainWindow* window = globals ? globals->mainWindow : nullptr;
    QAction* pan = window ? window->action(DorrinMainWindow::ACT_PAN) : nullptr;
    if (pan)
        pan->activate(QAction::Trigger);
}
