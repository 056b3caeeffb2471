/*
 * Carries the colour tools' settings between the form and block 0 of a parameter stack: readParams
 * fills the controls, fillParams writes them back, and postApply adjusts the tint box to what the
 * detector found. Edits in the controls are reported through changed. Looks are stored as GUIDs;
 * one that the drop-down does not list is kept as text beside it, so that reading a stack and
 * filling it again does not lose the look. The look lists should therefore be filled before
 * readParams searches them.
 */
#include "ColorWidget.h"

#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_ColorWidget.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <cmath>

namespace {
// Tint method for each row of the tint drop-down, in the order the constructor adds the entries:
// row 0, Minimum, is method 2 and row 2, Stronger, is method 0. Changing the order of one requires
// the same change in the other.
const int kTintMethods[] = {2, 1, 0, 3};

QString lookText(const LMV_GUID& guid) { return QString::fromStdString(stringFromGuid(guid)); }

// The GUID of the drop-down's row, or the kept one while no row is shown.
LMV_GUID chosenLook(const QComboBox* box, const QString& kept)
{
    // Index -1 is what showLook sets for an unlisted look. With nothing kept either, the result is
    // the zero GUID, which showLook takes as no look.
    if (box->currentIndex() < 0)
        return kept.isEmpty() ? zeroGuid() : guidFromString(kept.toStdString());
    // Rows carry their look's GUID as text under this role; a row without it means no look.
    const QVariant data = box->currentData(Qt::UserRole + 1);
    if (data.isNull())
        return zeroGuid();
    return guidFromString(data.toString().toStdString());
}

// Shows the row of a stored look; a look no row lists shows no row and is kept. A stack without
// a look leaves the row shown, but drops a look kept for an earlier stack.
void showLook(QComboBox* box, const LMV_GUID& guid, QString& kept)
{
    if (guid == zeroGuid()) {
        kept.clear();
        return;
    }
    const QString text = lookText(guid);
    // The GUIDs are compared as text, so a row is found only if its text is spelled exactly as
    // stringFromGuid spells it. One hit is enough.
    const QModelIndexList hits = box->model()->match(box->model()->index(0, box->modelColumn()), Qt::UserRole + 1,
                                                     text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!hits.isEmpty()) {
        box->setCurrentIndex(hits.first().row());
        kept.clear();
    } else {
        // With no row shown, chosenLook falls back to the kept text, and the next fillParams with
        // the tool on writes the same look back.
        box->setCurrentIndex(-1);
        kept = text;
    }
}
}  // namespace

// Gives row firstRow + i the picture named by entries[i], purely by position, so the names must
// follow the order of the rows. Names beyond the last row are dropped: with four rows and firstRow
// 1, only the first three names are used.
void setDropDownPictures(QComboBox* box, const QString& feature, const QStringList& entries, int firstRow)
{
    // The screen pointer is null when no screen is connected. A ratio of 1.5 still takes the
    // ordinary pictures; the doubled ones start at 2.0.
    const bool doubled = QGuiApplication::primaryScreen() &&
                         QGuiApplication::primaryScreen()->devicePixelRatio() >= 2.0;
    const QString end = doubled ? QStringLiteral("@2x.png") : QStringLiteral(".png");
    const QString prefix = QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_") + feature + QLatin1Char('_');
    for (int i = 0; i < entries.size(); ++i) {
        const int row = firstRow + i;
        if (row >= box->count())
            break;
        QIcon icon;
        icon.addFile(prefix + entries.at(i) + QStringLiteral("__Active") + end, QSize(), QIcon::Active, QIcon::Off);
        icon.addFile(prefix + entries.at(i) + end, QSize(), QIcon::Normal, QIcon::Off);
        // The picture goes under Qt::UserRole, beside the look's GUID under Qt::UserRole + 1.
        box->model()->setData(box->model()->index(row, 0), icon, Qt::UserRole);
    }
}

// A row outside 0 to 3, such as -1 for no row, gives method 1, the Default entry.
int ColorWidget::tintMethodFromIndex(int index) { return index >= 0 && index <= 3 ? kTintMethods[index] : 1; }

// Searches the table backwards: method 0 gives row 2. A method that is not in it, such as 7, shows
// row 1, and the next fillParams with tint correction on stores it as 1.
int ColorWidget::indexFromTintMethod(int method)
{
    for (int i = 0; i < 4; ++i)
        if (kTintMethods[i] == method)
            return i;
    return 1;
}

ColorWidget::ColorWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::ColorWidget)
{
    ui->setupUi(this);
    setFixedWidth(305);
    // Added before the change connections exist, because the first entry added to an empty box
    // moves its index and would otherwise emit changed.
    ui->comboBoxTint->addItems({tr("Minimum"), tr("Default"), tr("Stronger"), tr("Maximum")});
    installWheelFilters();
    setGroupEnabler(ui->colorRadioButton);
    addEnablerGroup({ui->vibrancyCheckBox, ui->vibrancySlider, ui->vibrancySpinBox});
    addEnablerGroup({ui->fidelityCheckBox, ui->fidelityFrame, ui->standardButton, ui->vividButton, ui->fidelitySlider,
                     ui->fidelitySpinBox});
    addEnablerGroup({ui->tintCorrectionCheckBox, ui->tintCorrectionSlider, ui->tintCorrectionSpinBox,
                     ui->comboBoxTint});
    addEnablerGroup({ui->colorVibrancyCheckBox, ui->colorVibrancySlider, ui->colorVibrancySpinBox});
    addEnablerGroup({ui->skyEnhancementCheckBox, ui->skyEnhancementSpinBox, ui->skyEnhancementSlider,
                     ui->comboBoxSky});
    // One check box serves both foliage colours, so green and brown share a switch but have their
    // own strength and look.
    addEnablerGroup({ui->foliageEnhancementCheckBox, ui->foliageEnhancementSpinBox, ui->foliageEnhancementSlider,
                     ui->comboBoxFoliage, ui->foliageEnhancementSpinBoxBrown, ui->foliageEnhancementSliderBrown,
                     ui->comboBoxFoliageBrown});

    m_showAction = new QAction(tr("Color"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_K));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowColorTool"), m_showAction, ui->showButton, true);
    ui->groupBox->setVisible(ui->showButton->isChecked());

    // A look picked by the user replaces a kept one.
    connect(ui->comboBoxSky, QOverload<int>::of(&QComboBox::activated), this, [this] { m_keptSky.clear(); });
    // activated comes only from a choice by the user, unlike currentIndexChanged, so the rows that
    // showLook sets in code do not pass through here.
    connect(ui->comboBoxFoliage, QOverload<int>::of(&QComboBox::activated), this, [this] { m_keptGreen.clear(); });
    connect(ui->comboBoxFoliageBrown, QOverload<int>::of(&QComboBox::activated), this,
            [this] { m_keptBrown.clear(); });

    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->colorRadioButton, &QRadioButton::toggled, this, &ColorWidget::groupRadioButtonToggled);
    connect(ui->helpButton, &QPushButton::clicked, this, &ColorWidget::helpButtonClicked);
    // toggled reports later changes only, so the help icon for the initial state is set by hand.
    groupRadioButtonToggled(ui->colorRadioButton->isChecked());
}

ColorWidget::~ColorWidget() { delete ui; }

// Sliders and spin boxes pass on their own `moving` flag, while controls that change in one step
// send false. The queued connections deliver from the event loop, after the directly connected
// slots of the same edit have finished.
void ColorWidget::setupChangedConnections()
{
    connect(ui->colorRadioButton, &QRadioButton::toggled, this, [this] { emit changed(false); });
    for (SliderWrapper* s : {ui->vibrancySlider, ui->tintCorrectionSlider, ui->fidelitySlider, ui->colorVibrancySlider,
                             ui->skyEnhancementSlider, ui->foliageEnhancementSlider, ui->foliageEnhancementSliderBrown})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->vibrancySpinBox, ui->tintCorrectionSpinBox, ui->fidelitySpinBox,
                              ui->colorVibrancySpinBox, ui->skyEnhancementSpinBox, ui->foliageEnhancementSpinBox,
                              ui->foliageEnhancementSpinBoxBrown})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (QCheckBox* b : {ui->vibrancyCheckBox, ui->fidelityCheckBox, ui->tintCorrectionCheckBox,
                         ui->colorVibrancyCheckBox, ui->skyEnhancementCheckBox, ui->foliageEnhancementCheckBox})
        connect(b, &QCheckBox::toggled, this, [this] { emit changed(false); });
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QComboBox* c : {static_cast<QComboBox*>(ui->comboBoxSky), static_cast<QComboBox*>(ui->comboBoxFoliage),
                         static_cast<QComboBox*>(ui->comboBoxFoliageBrown), ui->comboBoxTint})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { emit changed(false); });
    // idClicked follows clicks only, so the button that readParams checks in code sends nothing
    // here.
    connect(ui->fidelityButtonGroup, &QButtonGroup::idClicked, this,
            [this] { emit changed(false); });
}

void ColorWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->vibrancySlider->setDefault(d.TCC);
    // The control shows a scale of 1.5 as 100, so a stored 0.6 becomes 40.
    ui->tintCorrectionSlider->setDefault(double(d.tintScale) * 100.0 / 1.5);
    ui->fidelitySlider->setDefault(d.iFidelity);
    ui->colorVibrancySlider->setDefault(d.iBuiltinOutLutVibrancy);
    ui->skyEnhancementSlider->setDefault(d.iBuiltinInLutSky);
    ui->foliageEnhancementSlider->setDefault(d.iBuiltinInLutFoliageGreen);
    ui->foliageEnhancementSliderBrown->setDefault(d.iBuiltinInLutFoliageBrown);
}

// When setBuiltinLooks returns false the box cannot be checked: readParams' setChecked then has no
// effect and fillParams stores the sky tool as off.
void ColorWidget::setBuiltinLooksSky(QList<LookGroup*> groups)
{
    ui->skyEnhancementCheckBox->setCheckable(setBuiltinLooks(groups, ui->comboBoxSky, false));
    setDropDownPictures(ui->comboBoxSky, QStringLiteral("SKYENHANCE"),
                        {QStringLiteral("Royal"), QStringLiteral("Cerulean"), QStringLiteral("Aquamarine"),
                         QStringLiteral("NightEnhance"), QStringLiteral("NightSky"), QStringLiteral("Sunset")},
                        0);
}

void ColorWidget::setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown)
{
    // Both lists are filled before the results are combined; calling inside the || would skip the
    // second list whenever the first call returned true.
    const bool anyBrown = setBuiltinLooks(brown, ui->comboBoxFoliageBrown, true);
    const bool anyGreen = setBuiltinLooks(green, ui->comboBoxFoliage, true);
    ui->foliageEnhancementCheckBox->setCheckable(anyBrown || anyGreen);
    // The pictures of both foliage lists begin at row 1, so row 0 gets none, unlike the sky list,
    // where they begin at row 0.
    setDropDownPictures(ui->comboBoxFoliageBrown, QStringLiteral("BROWNFOLIAGE"),
                        {QStringLiteral("Mahogany"), QStringLiteral("BurntSienna"), QStringLiteral("Sepia"),
                         QStringLiteral("Clay"), QStringLiteral("Autumn")},
                        1);
    setDropDownPictures(ui->comboBoxFoliage, QStringLiteral("GREENFOLIAGE"),
                        {QStringLiteral("MaxGreen"), QStringLiteral("Goldenrod"), QStringLiteral("Evergreen"),
                         QStringLiteral("TropicalJungle"), QStringLiteral("ForestGreen")},
                        1);
}

// Writes every switch, but the values of vibrancy, fidelity, tint and colour vibrancy only while
// their tool is on, so a tool that is off keeps its stored value. Sky and foliage strengths are
// written either way, their looks only while on. A null stack or a missing block 0 changes
// nothing.
void ColorWidget::fillParams(QLMVParams* stack)
{
    LMVParams* p = stack ? stack->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupColor = ui->colorRadioButton->isChecked();
    p->TCCOn = ui->vibrancyCheckBox->isChecked();
    // The control shows the stored value plus one, as in readParams: a displayed 1 is stored as 0.
    if (p->TCCOn)
        p->TCC = ui->vibrancySpinBox->value() - 1;
    p->DCFOn = ui->fidelityCheckBox->isChecked();
    if (p->DCFOn) {
        // With neither button checked, DCF keeps its stored value.
        if (ui->standardButton->isChecked())
            p->DCF = 0;
        else if (ui->vividButton->isChecked())
            p->DCF = 1;
        p->iFidelity = ui->fidelitySpinBox->value();
    }
    p->tintOn = ui->tintCorrectionCheckBox->isChecked();
    if (p->tintOn) {
        // 0.015 is 1.5 / 100, the reverse of the conversion in readParams: 40 is stored as 0.6.
        p->tintScale = float(double(ui->tintCorrectionSpinBox->value()) * 0.015);
        p->tintMethod = tintMethodFromIndex(ui->comboBoxTint->currentIndex());
    }
    p->bBuiltinOutLutVibrancy = ui->colorVibrancyCheckBox->isChecked();
    if (p->bBuiltinOutLutVibrancy)
        p->iBuiltinOutLutVibrancy = ui->colorVibrancySpinBox->value();
    p->bBuiltinInLutSky = false;
    if (ui->skyEnhancementCheckBox->isChecked()) {
        p->bBuiltinInLutSky = true;
        p->guidBuiltinInlutSky = chosenLook(ui->comboBoxSky, m_keptSky);
    }
    p->iBuiltinInLutSky = ui->skyEnhancementSlider->value();
    p->bBuiltinInLutFoliage = false;
    if (ui->foliageEnhancementCheckBox->isChecked()) {
        p->bBuiltinInLutFoliage = true;
        p->guidBuiltinInlutFoliageGreen = chosenLook(ui->comboBoxFoliage, m_keptGreen);
        p->guidBuiltinInlutFoliageBrown = chosenLook(ui->comboBoxFoliageBrown, m_keptBrown);
    }
    p->iBuiltinInLutFoliageGreen = ui->foliageEnhancementSlider->value();
    p->iBuiltinInLutFoliageBrown = ui->foliageEnhancementSliderBrown->value();
}

// Shows block 0 in the controls; without a stack or block they stay as they are.
void ColorWidget::readParams(const QLMVParams* stack)
{
    // Silences this widget's own signals, such as the changed that the check boxes would set off
    // directly. The controls themselves still signal, so the help icon goes on following the group
    // button.
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    if (p) {
        ui->colorRadioButton->setChecked(p->bGroupColor);
        ui->vibrancyCheckBox->setChecked(p->TCCOn);
        ui->vibrancySpinBox->setValue(p->TCC + 1);
        ui->vibrancySlider->setValue(p->TCC + 1);
        ui->fidelityCheckBox->setChecked(p->DCFOn);
        // Any other DCF leaves the two buttons as they were.
        if (p->DCF == 1)
            ui->vividButton->setChecked(true);
        else if (p->DCF == 0)
            ui->standardButton->setChecked(true);
        ui->fidelitySpinBox->setValue(p->iFidelity);
        ui->fidelitySlider->setValue(p->iFidelity);
        // postApply may have made the box uncheckable, and setChecked has no effect on such a box,
        // so this has to come first.
        ui->tintCorrectionCheckBox->setCheckable(true);
        ui->tintCorrectionCheckBox->setChecked(p->tintOn);
        // Rounded because the stored float can lie just below the exact value: a displayed 1 is
        // stored as slightly less than 0.015 and comes back as about 0.99999998, which int() alone
        // would cut to 0.
        const double tint = std::round(double(p->tintScale) * 100.0 / 1.5);
        // Limited while still a double, since converting a value too large for int is undefined. A
        // scale of 20 gives 1333 and is shown as 1000 at most.
        const int tintValue = tint > 1000.0 ? 1000 : (tint < -1000.0 ? -1000 : int(tint));
        ui->tintCorrectionSpinBox->setValue(tintValue);
        ui->tintCorrectionSlider->setValue(tintValue);
        ui->comboBoxTint->setCurrentIndex(indexFromTintMethod(p->tintMethod));
        ui->colorVibrancyCheckBox->setChecked(p->bBuiltinOutLutVibrancy);
        ui->colorVibrancySpinBox->setValue(p->iBuiltinOutLutVibrancy);
        ui->colorVibrancySlider->setValue(p->iBuiltinOutLutVibrancy);
        ui->skyEnhancementCheckBox->setChecked(p->bBuiltinInLutSky);
        ui->skyEnhancementSpinBox->setValue(p->iBuiltinInLutSky);
        ui->skyEnhancementSlider->setValue(p->iBuiltinInLutSky);
        showLook(ui->comboBoxSky, p->guidBuiltinInlutSky, m_keptSky);
        ui->foliageEnhancementCheckBox->setChecked(p->bBuiltinInLutFoliage);
        ui->foliageEnhancementSpinBox->setValue(p->iBuiltinInLutFoliageGreen);
        ui->foliageEnhancementSlider->setValue(p->iBuiltinInLutFoliageGreen);
        showLook(ui->comboBoxFoliage, p->guidBuiltinInlutFoliageGreen, m_keptGreen);
        ui->foliageEnhancementSpinBoxBrown->setValue(p->iBuiltinInLutFoliageBrown);
        ui->foliageEnhancementSliderBrown->setValue(p->iBuiltinInLutFoliageBrown);
        showLook(ui->comboBoxFoliageBrown, p->guidBuiltinInlutFoliageBrown, m_keptBrown);
    }
    // Puts back the earlier state instead of false, so a caller that had already blocked the
    // signals keeps them blocked.
    blockSignals(wasBlocked);
}

// Shows whether the detector found a tint and decides whether tint correction can be checked.
// Without a detector nothing changes, and the stack is not used.
void ColorWidget::postApply(QLMVParams*, LMVDetector* detector)
{
    if (!detector)
        return;
    const bool wasBlocked = blockSignals(true);
    ui->tintDetectionLabel->setText(detector->bTintDetected ? tr("Tint has been detected") : tr("No tint detected."));
    // A visible tint drop-down keeps the box available even when no tint was found. isVisible() is
    // true only while the parent widgets are shown too.
    const bool checkable = ui->comboBoxTint->isVisible() || detector->bTintDetected;
    if (!checkable) {
        // Blocking the widget stops only its own changed; blocking the box as well keeps its
        // toggled from reaching any slot. A later fillParams stores tintOn as false.
        const bool boxBlocked = ui->tintCorrectionCheckBox->blockSignals(true);
        ui->tintCorrectionCheckBox->setChecked(false);
        ui->tintCorrectionCheckBox->setCheckable(false);
        ui->tintCorrectionCheckBox->blockSignals(boxBlocked);
    } else {
        // A box that was uncheckable comes back unchecked, until the user or a readParams with
        // tintOn set checks it; one that was already checkable keeps its state.
        ui->tintCorrectionCheckBox->setCheckable(true);
    }
    blockSignals(wasBlocked);
}

void ColorWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-colorgroup.html")));
}

void ColorWidget::groupRadioButtonToggled(bool on)
{
    ui->helpButton->setIcon(QIcon(on ? QStringLiteral(":/Style/Images/question-on.svg")
                                     : QStringLiteral(":/Style/Images/question-off.svg")));
}
