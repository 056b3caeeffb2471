/*
 * Carries the sharpening and noise settings between the panel's controls and the first parameter
 * set of a QLMVParams. readParams loads the controls, fillParams writes them back, and postApply
 * shows what the detector found about noise. User edits leave through changed: at once from the
 * check boxes, the radio button and the list, queued from the sliders and spin boxes. Code that
 * shows stored values blocks the panel's own signals meanwhile; the controls still emit, so
 * whatever else is connected to them keeps following.
 */
#include "DetailsWidget.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_DetailsWidget.h"

#include <QAction>
#include <QDesktopServices>

DetailsWidget::DetailsWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::DetailsWidget)
{
    ui->setupUi(this);
    setFixedWidth(305);
    installWheelFilters();
    // Filled before setupChangedConnections, so adding the entries cannot raise changed.
    populateVisualComboBox();
    setGroupEnabler(ui->detailsRadioButton);
    addEnablerGroup({ui->sharpeningCheckBox, ui->sharpeningSlider, ui->sharpeningSpinBox});
    addEnablerGroup({ui->noiseCheckBox, ui->noiseComboBox, ui->strengthSlider2, ui->strengthSpinBox,
                     ui->detailsSlider, ui->detailsSpinBox});
    m_showAction = new QAction(tr("Details"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_D));
    // Window scope: the key does not depend on the focus being inside this panel.
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowDetailsTool"), m_showAction, ui->showButton, false);
    // Brings both boxes in line with the show button as setupShowButton left it.
    ui->groupBoxMiddle->setVisible(ui->showButton->isChecked());
    ui->groupBox->setVisible(ui->showButton->isChecked());
    connect(ui->detailsRadioButton, &QRadioButton::toggled, this, &DetailsWidget::groupRadioButtonToggled);
    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &DetailsWidget::helpButtonClicked);
    // toggled fires on a change only, so the icon for the starting state is set by hand.
    groupRadioButtonToggled(ui->detailsRadioButton->isChecked());
}

// Frees just the holder of pointers; the controls are children of the panel and are deleted by
// QWidget.
DetailsWidget::~DetailsWidget() { delete ui; }

// The order of the entries is part of the stored format: presetNumber is the plain index, so
// "Night" is 2. Moving an entry or inserting one before it changes what parameters stored earlier
// select.
void DetailsWidget::populateVisualComboBox()
{
    const struct {
        const char* text;
        const char* picture;
    } entries[] = {{QT_TR_NOOP("Default"), "NOISE_Default"},
                   {QT_TR_NOOP("Portrait"), "NOISE_Face"},
                   {QT_TR_NOOP("Night"), "NOISE_NightSky"},
                   {QT_TR_NOOP("Camera Phone"), "NOISE_CameraPhone"},
                   {QT_TR_NOOP("Strongest"), "NOISE_Strongest"}};
    for (const auto& e : entries) {
        const QString name = QLatin1String(e.picture);
        ui->noiseComboBox->addVisualItem(tr(e.text), dropDownPicture(name, true), dropDownPicture(name, false));
    }
}

// The queued connections emit changed from the event loop, after the slots connected directly to
// the same signal have run. A listener calling fillParams, which reads the spin boxes and not the
// sliders, thus finds the controls settled.
void DetailsWidget::setupChangedConnections()
{
    auto now = [this] { emit changed(false); };
    connect(ui->detailsRadioButton, &QRadioButton::toggled, this, now);
    connect(ui->sharpeningCheckBox, &QCheckBox::toggled, this, now);
    connect(ui->noiseCheckBox, &QCheckBox::toggled, this, now);
    connect(ui->noiseComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, now);
    for (SliderWrapper* s : {ui->sharpeningSlider, ui->strengthSlider2, ui->detailsSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->sharpeningSpinBox, ui->strengthSpinBox, ui->detailsSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
}

void DetailsWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    // Sharpening is stored as a fraction and shown in percent: 0.5 gives a default of 50. The two
    // noise values need no scaling.
    ui->sharpeningSlider->setDefault(double(d.shrp_scal_1) * 100.0);
    ui->strengthSlider2->setDefault(d.noiseStrength);
    ui->detailsSlider->setDefault(d.noiseDetail);
}

// Without a first parameter set nothing is written. An amount behind an unticked sharpening box
// keeps its stored value, and so does the noise preset, while noise strength and detail are
// written whether noise removal is on or off.
void DetailsWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupDetails = ui->detailsRadioButton->isChecked();
    p->sharpenOn = false;
    if (ui->sharpeningCheckBox->isChecked()) {
        p->sharpenOn = true;
        p->shrp_scal_1 = float(double(ui->sharpeningSpinBox->value()) / 100.0);
    }
    p->noiseRemovalOn = false;
    if (ui->noiseCheckBox->isChecked()) {
        p->noiseRemovalOn = true;
        // No entry shown (a stored preset the list lacks): the stored one stays.
        if (ui->noiseComboBox->currentIndex() >= 0)
            p->presetNumber = ui->noiseComboBox->currentIndex();
    }
    p->noiseStrength = ui->strengthSpinBox->value();
    p->noiseDetail = ui->detailsSpinBox->value();
}

void DetailsWidget::readParams(const QLMVParams* params)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (p) {
        ui->detailsRadioButton->setChecked(p->bGroupDetails);
        ui->sharpeningCheckBox->setChecked(p->sharpenOn);
        // Adding 0.5 makes the cast round: 0.29 as a float times 100 is about 28.9999992, which
        // would be cut to 28 but becomes 29 here. The bounds of one million apply before the cast,
        // because converting a double beyond int's range is undefined.
        const double sharp = double(p->shrp_scal_1) * 100.0 + 0.5;
        const int sharpValue = sharp > 1e6 ? 1000000 : (sharp < -1e6 ? -1000000 : int(sharp));
        ui->sharpeningSpinBox->setValue(sharpValue);
        ui->sharpeningSlider->setValue(sharpValue);
        ui->noiseCheckBox->setChecked(p->noiseRemovalOn);
        // A number outside the list leaves it without a selection: with five entries 0 to 4 are
        // shown, while 7 gives -1, and fillParams then leaves the 7 alone.
        ui->noiseComboBox->setCurrentIndex(p->presetNumber >= 0 && p->presetNumber < ui->noiseComboBox->count()
                                               ? p->presetNumber
                                               : -1);
        ui->strengthSpinBox->setValue(p->noiseStrength);
        ui->strengthSlider2->setValue(p->noiseStrength);
        ui->detailsSpinBox->setValue(p->noiseDetail);
        ui->detailsSlider->setValue(p->noiseDetail);
    }
    // Restores the earlier state instead of unblocking, so a block set by the caller outlasts this
    // call.
    blockSignals(wasBlocked);
}

// Does nothing without a detector. Without parameters the label and the enabled states are still
// updated, but where noise was found the tick is left as it is.
void DetailsWidget::postApply(QLMVParams* params, LMVDetector* detector)
{
    if (!detector)
        return;
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (detector->bNoiseDetected) {
        ui->noiseDetectedLabel->setText(tr("Noise has been detected."));
        ui->groupBox->setEnabled(true);
        ui->noiseCheckBox->setEnabled(true);
        // Has to come before setChecked: Qt ignores setChecked on a button that is not checkable,
        // which is how the other branch leaves this box.
        ui->noiseCheckBox->setCheckable(true);
        if (p)
            ui->noiseCheckBox->setChecked(p->noiseRemovalOn);
    } else {
        ui->noiseDetectedLabel->setText(tr("No noise has been detected."));
        ui->noiseComboBox->setEnabled(true);
        ui->noiseCheckBox->setEnabled(false);
        ui->groupBox->setEnabled(false);
        // Not checkable clears the mark without toggled: the box's followers keep their state.
        const bool boxBlocked = ui->noiseCheckBox->blockSignals(true);
        ui->noiseCheckBox->setChecked(false);
        ui->noiseCheckBox->setCheckable(false);
        ui->noiseCheckBox->blockSignals(boxBlocked);
    }
    blockSignals(wasBlocked);
}

void DetailsWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-detailsgroup.html")));
}

void DetailsWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
