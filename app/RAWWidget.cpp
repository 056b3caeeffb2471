/*
 * Edits one raw record through paired sliders and spin boxes, a check box for each correction and
 * a white balance list. A user's edit runs through the links set up in the constructor and ends in
 * changed(), after which fillParamsRaw can collect the controls; readParamsRaw goes the other way
 * with the panel's signals blocked. Tint and temperature also live in m_customTint and
 * m_customTemperature, which restore the pair when Custom is chosen. setRawProperties has to run
 * before readParamsRaw, because the switch takes its state from m_rawSupported.
 */
#include "RAWWidget.h"

#include "QLMVPlatform.h"
#include "RAWWidgetForm.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QSettings>

namespace {
// A double narrowed toward zero, kept inside int.
int truncated(double v)
{
    // Converting a double outside int's range is undefined, so both ends are caught first; inside
    // it 12.9 gives 12 and -12.9 gives -12.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}
}  // namespace

RAWWidget::RAWWidget(QWidget* parent)
    : GenericToolWidget(parent),
      ui(new Ui_RAWWidget),
      m_customTint(LMV::DEFAULT_RAW_PARAMS->iTint),
      m_customTemperature(LMV::DEFAULT_RAW_PARAMS->iTemperature)
{
    ui->setupUi(this);
    installWheelFilters();

    // The order is part of the record: rows before Custom are stored by index as iWB, so Sunny is
    // 3. Custom is the last row, 7, and CUSTOM_ROW has to agree with it.
    const char* rows[] = {QT_TR_NOOP("As Shot"), QT_TR_NOOP("Incandescent"), QT_TR_NOOP("Fluorescent"),
                          QT_TR_NOOP("Sunny"),   QT_TR_NOOP("Cloudy"),       QT_TR_NOOP("Shady"),
                          QT_TR_NOOP("Flash"),   QT_TR_NOOP("Custom")};
    for (const char* row : rows)
        ui->RawWBComboBox->addItem(tr(row));
    ui->RawWBComboBox->setCurrentIndex(0);

    setGroupEnabler(ui->RawRadioButton);
    addEnablerGroup({ui->resetRawButton});
    addEnablerGroup({ui->RawExposureCheckBox, ui->RawExposureSlider, ui->RawExposureDoubleSpinBox});
    addEnablerGroup({ui->RawHighlightsCheckBox, ui->RawHighlightsSlider, ui->RawHighlightSpinBox});
    addEnablerGroup({ui->RawFillCheckBox, ui->RawFillSlider, ui->RawFillDoubleSpinBox});
    addEnablerGroup({ui->RawWBCheckBox, ui->RawWBComboBox, ui->RawTintSlider, ui->RawTintSpinBox,
                     ui->RawTempSlider, ui->RawTempSpinBox});
    addEnablerGroup({ui->RawLensCheckBox});

    // Value links: exposure and fill light through their spin boxes, which report the change.
    connect(ui->RawExposureSlider, QOverload<int>::of(&QAbstractSlider::valueChanged), this,
            [this](int v) { static_cast<QDoubleSpinBox*>(ui->RawExposureDoubleSpinBox)->setValue(v / 100.0); });
    // Setting an equal value sends no signal, which ends the exchange: 0.5 moves the slider to 50,
    // and 50 asks for 0.5 again.
    connect(ui->RawExposureDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double d) { ui->RawExposureSlider->setValue(truncated(d * 100.0)); });
    connect(ui->RawFillSlider, QOverload<int>::of(&QAbstractSlider::valueChanged), this,
            [this](int v) { static_cast<QDoubleSpinBox*>(ui->RawFillDoubleSpinBox)->setValue(v * 0.025); });
    connect(ui->RawFillDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double d) { ui->RawFillSlider->setValue(truncated(d * 40.0)); });
    connect(ui->RawHighlightsSlider, QOverload<int>::of(&QAbstractSlider::valueChanged), this,
            [this] { emit changed(); });
    connect(ui->RawHighlightSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { emit changed(); });
    // Both sliders, and the two spin boxes below, share a handler that selects Custom, since a
    // changed tint or temperature no longer fits a preset.
    for (SliderWrapper* s : {ui->RawTempSlider, ui->RawTintSlider})
        connect(s, QOverload<int>::of(&QAbstractSlider::valueChanged), this, &RAWWidget::onTintTemperatureChanged);
    connect(ui->resetRawButton, &QPushButton::clicked, this, &RAWWidget::resetCorrections);

    m_showAction = new QAction(tr("RAW Adjustments"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_R));
    m_showAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_showAction->setCheckable(true);
    // Checked before the connections are made, so construction writes no ShowRawTool setting.
    m_showAction->setChecked(true);
    connect(ui->showButton, &QToolButton::toggled, m_showAction, &QAction::setChecked);
    // Button and action follow each other; the second setChecked() finds the state already reached
    // and the loop stops.
    connect(m_showAction, &QAction::toggled, ui->showButton, &QToolButton::setChecked);
    connect(m_showAction, &QAction::toggled, this, [this](bool on) {
        ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
        QSettings().setValue(QStringLiteral("ShowRawTool"), on);
    });
    addAction(m_showAction);

    ui->RawNotSupportedLabel->hide();
    connect(ui->RawRadioButton, &QRadioButton::toggled, this, &RAWWidget::switchToggled);
    connect(ui->helpButton, &QPushButton::clicked, this, &RAWWidget::helpButtonClicked);
    for (QCheckBox* box : {ui->RawExposureCheckBox, ui->RawHighlightsCheckBox, ui->RawFillCheckBox,
                           ui->RawWBCheckBox, ui->RawLensCheckBox})
        connect(box, &QCheckBox::toggled, this, [this] { emit changed(); });
    // Connected after the slider links, so the slider has followed by the time changed() goes out.
    for (DoubleSpinBoxWrapper* s : {ui->RawExposureDoubleSpinBox, ui->RawFillDoubleSpinBox})
        connect(s, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] { emit changed(); });
    for (SpinBoxWrapper* s : {ui->RawTempSpinBox, ui->RawTintSpinBox})
        connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, &RAWWidget::onTintTemperatureChanged);
    connect(ui->RawWBComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RAWWidget::onComboWBChanged);
    setupSliderDefaults();
}

RAWWidget::~RAWWidget() { delete ui; }

void RAWWidget::setupSliderDefaults()
{
    const LMVRAWParams& d = *LMV::DEFAULT_RAW_PARAMS;
    ui->RawExposureSlider->setDefault(double(d.fExposure));
    ui->RawHighlightsSlider->setDefault(d.iHighlights);
    ui->RawFillSlider->setDefault(d.dFillLight);
    ui->RawTintSlider->setDefault(d.iTint);
    ui->RawTempSlider->setDefault(d.iTemperature);
    m_customTint = d.iTint;
    m_customTemperature = d.iTemperature;
}

void RAWWidget::switchToggled(bool on)
{
    // On an unsupported image a toggle changes neither the body nor the icon and sends no
    // changed().
    if (!m_rawSupported)
        return;
    ui->groupBox->setEnabled(on);
    groupRadioButtonToggled(on);
    emit changed();
}

void RAWWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}

void RAWWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-rawgroup.html")));
}

int RAWWidget::mapWBfromCombo() const
{
    const int row = ui->RawWBComboBox->currentIndex();
    if (row < 0)
        return -1;
    return row == CUSTOM_ROW ? LMVRAWWB_TINT_TEMPERATURE : row;
}

void RAWWidget::onComboWBChanged(int index)
{
    if (index == CUSTOM_ROW)
        updateTintTemperatureControls(m_customTint, m_customTemperature);
    emit changed();
}

void RAWWidget::onTintTemperatureChanged(int)
{
    // Selecting Custom below runs onComboWBChanged, whose changed() is held back so that a single
    // one follows at the end.
    const bool wasBlocked = blockSignals(true);
    // Stored before the row changes: onComboWBChanged writes the remembered pair to the controls
    // and would otherwise bring the old values back.
    m_customTint = ui->RawTintSpinBox->value();
    m_customTemperature = ui->RawTempSpinBox->value();
    ui->RawWBComboBox->setCurrentIndex(CUSTOM_ROW);
    blockSignals(wasBlocked);
    emit changed();
}

// Takes the pair by value because setting a box runs onTintTemperatureChanged, which rewrites both
// members. With 10 and 6500 remembered and 0 and 5000 shown, setting the temperature leaves 0 and
// 6500 remembered; the untouched argument 10 then restores the tint.
void RAWWidget::updateTintTemperatureControls(int iTint, int iTemperature)
{
    const bool wasBlocked = blockSignals(true);
    ui->RawTempSpinBox->setValue(iTemperature);
    ui->RawTempSlider->setValue(iTemperature);
    ui->RawTintSpinBox->setValue(iTint);
    ui->RawTintSlider->setValue(iTint);
    blockSignals(wasBlocked);
}

void RAWWidget::fillParamsRaw(QSharedPointer<LMVRAWParams> params)
{
    if (!params)
        return;
    params->bUseParams = ui->RawRadioButton->isChecked();
    params->bLensCorrection = ui->RawLensCheckBox->isChecked();
    params->bExposure = ui->RawExposureCheckBox->isChecked();
    // Values are stored even while their check box is off, so switching a correction off does not
    // lose its setting.
    params->fExposure = float(ui->RawExposureDoubleSpinBox->value());
    params->bHighlights = ui->RawHighlightsCheckBox->isChecked();
    params->iHighlights = ui->RawHighlightSpinBox->value();
    params->bFillLight = ui->RawFillCheckBox->isChecked();
    params->dFillLight = ui->RawFillDoubleSpinBox->value();
    params->bWB = ui->RawWBCheckBox->isChecked();
    params->iWB = mapWBfromCombo();
    params->iTint = ui->RawTintSpinBox->value();
    params->iTemperature = ui->RawTempSpinBox->value();
}

// The controls first go to neutral values, 5000 for the temperature, and a record then overwrites
// them; a null record thus clears the exposure, highlights and fill light of the image before.
void RAWWidget::readParamsRaw(QSharedPointer<LMVRAWParams> params)
{
    const bool wasBlocked = blockSignals(true);
    // Switching off below can disable the body and take the focus from the field being edited, so
    // the focus is noted here and given back once a record has been shown.
    QWidget* focus = QApplication::focusWidget();

    ui->RawRadioButton->setChecked(false);
    ui->RawExposureCheckBox->setChecked(false);
    ui->RawExposureSlider->setValue(0);
    static_cast<QDoubleSpinBox*>(ui->RawExposureDoubleSpinBox)->setValue(0.0);
    ui->RawHighlightsCheckBox->setChecked(false);
    ui->RawHighlightsSlider->setValue(0);
    ui->RawHighlightSpinBox->setValue(0);
    ui->RawFillCheckBox->setChecked(false);
    ui->RawFillSlider->setValue(0);
    static_cast<QDoubleSpinBox*>(ui->RawFillDoubleSpinBox)->setValue(0.0);
    ui->RawWBCheckBox->setChecked(false);
    {
        // The row handler would put the remembered pair over the values shown.
        const bool comboBlocked = ui->RawWBComboBox->blockSignals(true);
        ui->RawWBComboBox->setCurrentIndex(-1);
        ui->RawWBComboBox->blockSignals(comboBlocked);
    }
    ui->RawTintSlider->setValue(0);
    ui->RawTintSpinBox->setValue(0);
    ui->RawTempSlider->setValue(5000);
    ui->RawTempSpinBox->setValue(5000);
    ui->RawLensCheckBox->setChecked(false);

    if (params) {
        // Follows the image and not bUseParams, so a supported raw file has its corrections on.
        ui->RawRadioButton->setChecked(m_rawSupported);
        ui->RawExposureCheckBox->setChecked(params->bExposure);
        static_cast<QDoubleSpinBox*>(ui->RawExposureDoubleSpinBox)->setValue(double(params->fExposure));
        ui->RawExposureSlider->setValue(truncated(double(params->fExposure) * 100.0));
        ui->RawHighlightsCheckBox->setChecked(params->bHighlights);
        ui->RawHighlightsSlider->setValue(params->iHighlights);
        ui->RawHighlightSpinBox->setValue(params->iHighlights);
        ui->RawFillCheckBox->setChecked(params->bFillLight);
        static_cast<QDoubleSpinBox*>(ui->RawFillDoubleSpinBox)->setValue(params->dFillLight);
        ui->RawFillSlider->setValue(truncated(params->dFillLight * 40.0));
        ui->RawTintSlider->setValue(params->iTint);
        ui->RawTintSpinBox->setValue(params->iTint);
        ui->RawTempSlider->setValue(params->iTemperature);
        ui->RawTempSpinBox->setValue(params->iTemperature);
        ui->RawWBCheckBox->setChecked(params->bWB);
        const int mode = params->iWB;
        // A negative mode shows no row, 3 shows row 3, and a mode above CUSTOM_ROW shows Custom.
        const int row = mode < 0 ? -1 : (mode <= CUSTOM_ROW ? mode : CUSTOM_ROW);
        const bool comboBlocked = ui->RawWBComboBox->blockSignals(true);
        // Comes after tint and temperature, as their handlers select Custom and would override the
        // record's mode.
        ui->RawWBComboBox->setCurrentIndex(row);
        ui->RawWBComboBox->blockSignals(comboBlocked);
        ui->RawLensCheckBox->setChecked(params->bLensCorrection);
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    }
    blockSignals(wasBlocked);
}

void RAWWidget::postApplyRaw(QSharedPointer<LMVRAWParams> params)
{
    if (params && params->iWB != LMVRAWWB_TINT_TEMPERATURE)
        updateTintTemperatureControls(params->iTint, params->iTemperature);
}

void RAWWidget::setRawProperties(bool isRaw, const QString& camera, const QString& lens)
{
    const bool wasBlocked = blockSignals(true);
    // Set first, because switchToggled returns at once while it is false and setChecked(true)
    // below would then change neither icon nor body.
    m_rawSupported = isRaw;
    if (isRaw) {
        ui->RawNotSupportedLabel->hide();
        ui->RawCameraLabel->setText(camera);
        ui->RawLensLabel->setText(lens);
        setAcceptClicksOnDisabled(true);
        ui->groupBox->setEnabled(ui->RawRadioButton->isChecked());
        ui->resetRawButton->show();
        // A switch already on sends no toggled(), so the icon is set by hand; one that was off
        // gets it from switchToggled.
        if (ui->RawRadioButton->isChecked())
            groupRadioButtonToggled(true);
        ui->RawRadioButton->setChecked(true);
    } else {
        ui->RawNotSupportedLabel->show();
        ui->RawCameraLabel->setText(QString());
        ui->RawLensLabel->setText(QString());
        setAcceptClicksOnDisabled(false);
        ui->groupBox->setEnabled(false);
        ui->resetRawButton->hide();
    }
    blockSignals(wasBlocked);
}

// Zeroes the three light corrections and turns them and lens correction on; the white balance
// check box is left as it is. Signals are not blocked, so the steps that change a control send
// changed() themselves.
void RAWWidget::resetCorrections()
{
    static_cast<QDoubleSpinBox*>(ui->RawExposureDoubleSpinBox)->setValue(0.0);
    ui->RawExposureSlider->setValue(0);
    ui->RawExposureCheckBox->setChecked(true);
    ui->RawFillSlider->setValue(0);
    static_cast<QDoubleSpinBox*>(ui->RawFillDoubleSpinBox)->setValue(0.0);
    ui->RawFillCheckBox->setChecked(true);
    ui->RawHighlightSpinBox->setValue(0);
    ui->RawHighlightsSlider->setValue(0);
    ui->RawHighlightsCheckBox->setChecked(true);
    ui->RawLensCheckBox->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(ui->RawTempSlider), static_cast<QWidget*>(ui->RawTempSpinBox),
                       static_cast<QWidget*>(ui->RawTintSlider), static_cast<QWidget*>(ui->RawTintSpinBox)})
        w->setEnabled(false);
    ui->RawWBComboBox->setCurrentIndex(0);
    // Sent even when the controls were already at their reset values.
    emit changed();
}
