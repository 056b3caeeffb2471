/*
 * Moves tone settings between the panel's controls and parameter set 0 of a stack. fillParams
 * writes the controls into the set, readParams shows a set in the controls, and postApply puts the
 * exposure found by the detector into the exposure pair, where readParams then prefers it to the
 * stored strength. User edits leave as changed, whose flag says whether the change is part of a
 * continuous one. Two pieces of state link the methods: whether a level button was just clicked,
 * and whether an automatic exposure is on display.
 */
#include "ToneWidget.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_ToneWidget.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QDesktopServices>
#include <QSettings>

#include <cmath>

namespace {
const char* const kShowKey = "ShowToneTool";

void setChecked(QAbstractButton* button, bool on)
{
    button->setChecked(on);
}
}  // namespace

ToneWidget::ToneWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::ToneWidget)
{
    ui->setupUi(this);
    setFixedWidth(305);
    ui->autoExposureWarningLabel->hide();
    installWheelFilters();
    setGroupEnabler(ui->toneRadioButton);
    // Each list begins with the check box of its section, followed by controls of that section.
    addEnablerGroup({ui->exposureCheckBox, ui->exposureToneSlider, ui->exposureSpinBox, ui->lowButton, ui->medButton,
                     ui->highButton, ui->blackPointSlider, ui->blackPointSpin, ui->FAEOff, ui->FAEOn});
    addEnablerGroup({ui->depthCheckBox, ui->depthSlider, ui->depthSpinBox, ui->highContrastButton, ui->highDefButton});
    addEnablerGroup({ui->skinDepthBiasCheckBox, ui->skinDepthBiasSlider, ui->skinDepthSpinBox, ui->normalButton,
                     ui->brightButton, ui->autoBiasButton});
    addEnablerGroup({ui->lightDiffusionCheckBox, ui->lightDiffusionSpin, ui->lightDiffusionSlider});
    addEnablerGroup({ui->dynamicCheckBox, ui->dynamicSlider, ui->dynamicSpinBox, ui->dynamicWBSlider,
                     ui->dynamicWBSpinBox, ui->dynamic_0, ui->dynamic_1, ui->dynamic_2});
    // Hidden, yet still part of the exchange: fillParams and readParams carry their values like
    // those of the visible controls.
    ui->positiveContrastCheckBox->hide();
    ui->positiveContrastSlider->hide();
    ui->positiveContrastSpinBox->hide();
    addEnablerGroup({ui->localContrastCheckBox, ui->localContrastSpinBox, ui->localContrastSlider});
    addEnablerGroup({ui->hiCheckBox, ui->hiSlider, ui->hiSpinBox});

    // Show binding of its own: the action also shows and hides the two content frames.
    m_showAction = new QAction(tr("Tone"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_T));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    m_showAction->setCheckable(true);
    const bool shown = lmv::readFlag(QSettings(), QLatin1String(kShowKey), true);
    m_showAction->setChecked(shown);
    ui->showButton->setChecked(shown);
    ui->showButton->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
    // Button and action drive each other. The circle ends by itself, since setChecked emits
    // toggled just when the state really changes.
    connect(ui->showButton, &QToolButton::toggled, m_showAction, &QAction::setChecked);
    connect(m_showAction, &QAction::toggled, ui->showButton, &QToolButton::setChecked);
    connect(m_showAction, &QAction::toggled, this, [this](bool on) {
        ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
        QSettings().setValue(QLatin1String(kShowKey), on);
        ui->groupBox->setVisible(on);
        ui->groupBoxDynamic->setVisible(on);
    });
    // A shortcut works once its action belongs to a widget; with the window context, T then acts
    // anywhere in this panel's window.
    addAction(m_showAction);

    // clicked comes from a press, not from setChecked, so showing a stack through readParams does
    // not count as choosing a level. fillParams uses the flag to decide whether to reset the
    // governor.
    for (QAbstractButton* level : {ui->lowButton, ui->medButton, ui->highButton})
        connect(level, &QAbstractButton::clicked, this, [this](bool checked) { m_levelChosen = checked; });
    // setValue emits neither sliderPressed nor actionTriggered, so values set by readParams and
    // postApply leave the chosen level on.
    connect(ui->exposureToneSlider, &QSlider::sliderPressed, this, &ToneWidget::doDisableBASS);
    // A click on the track (a page step) or a key is as much a chosen exposure as a drag of the
    // handle: with a level still on, the automatic strength would take the shown value back and
    // the change would make no edit and no undo step.
    connect(ui->exposureToneSlider, &QAbstractSlider::actionTriggered, this, &ToneWidget::doDisableBASS);
    connect(ui->exposureSpinBox, &QSpinBox::editingFinished, this, &ToneWidget::doDisableBASS);

    connect(ui->toneRadioButton, &QRadioButton::toggled, this, &ToneWidget::groupRadioButtonToggled);
    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &ToneWidget::helpButtonClicked);
    // toggled reports changes, not the starting state, so the help icon is set once by hand.
    groupRadioButtonToggled(ui->toneRadioButton->isChecked());
}

ToneWidget::~ToneWidget() { delete ui; }

void ToneWidget::setupChangedConnections()
{
    connect(ui->toneRadioButton, &QRadioButton::toggled, this, [this] { emit changed(false); });
    // Queued delivery lets the direct handlers of the same change finish first. Whoever answers
    // changed by calling fillParams, which reads the spin boxes and level buttons, then finds them
    // settled.
    for (SliderWrapper* s : {ui->exposureToneSlider, ui->depthSlider, ui->skinDepthBiasSlider, ui->blackPointSlider,
                             ui->lightDiffusionSlider, ui->positiveContrastSlider, ui->hiSlider,
                             ui->localContrastSlider, ui->dynamicSlider, ui->dynamicWBSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool continuous) { emit changed(continuous); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->exposureSpinBox, ui->depthSpinBox, ui->skinDepthSpinBox, ui->blackPointSpin,
                              ui->lightDiffusionSpin, ui->positiveContrastSpinBox, ui->hiSpinBox,
                              ui->localContrastSpinBox, ui->dynamicSpinBox, ui->dynamicWBSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool continuous) { emit changed(continuous); }, Qt::QueuedConnection);
    for (QCheckBox* b : {ui->localContrastCheckBox, ui->positiveContrastCheckBox, ui->skinDepthBiasCheckBox,
                         ui->lightDiffusionCheckBox, ui->exposureCheckBox, ui->depthCheckBox, ui->hiCheckBox,
                         ui->dynamicCheckBox})
        connect(b, &QCheckBox::toggled, this, [this] { emit changed(false); });
    // idClicked reports presses alone. The unchecking in doDisableBASS and the button changes in
    // readParams therefore emit no changed, which the toggled signal would have caused.
    for (QButtonGroup* g : {ui->exposureButtonGroup, ui->FAEButtonGroup, ui->depthButtonGroup,
                            ui->skinDepthButtonGroup, ui->dynamicButtonGroup})
        connect(g, &QButtonGroup::idClicked, this, [this] { emit changed(false); });
}

void ToneWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->exposureToneSlider->setDefault(d.strength);
    // The set stores depth as a fraction and the slider shows percent. The cast cuts off decimals,
    // so 0.5 is added to round: 0.296 gives 29.6 + 0.5 = 30.1, hence 30 and not 29. This holds for
    // values from zero up.
    ui->depthSlider->setDefault(int(d.contrast * 100.0f + 0.5f));
    ui->skinDepthBiasSlider->setDefault(d.skinDepth);
    ui->blackPointSlider->setDefault(d.iBlackEnhance);
    ui->lightDiffusionSlider->setDefault(d.iLightDiffusion);
    ui->positiveContrastSlider->setDefault(0);
    ui->localContrastSlider->setDefault(0);
    ui->dynamicSlider->setDefault(100);
}

// Changes the set in place and does nothing without a stack or a set. Exposure, depth and skin
// depth keep their stored values while their check box is off; the sections further down store
// theirs regardless of the switch.
void ToneWidget::fillParams(QLMVParams* stack)
{
    LMVParams* p = stack ? stack->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupTone = ui->toneRadioButton->isChecked();
    p->exposureOn = ui->exposureCheckBox->isChecked();
    // While exposure is off, m_levelChosen is left as it is, so a pending level click is taken up
    // by the first call with exposure on.
    if (p->exposureOn) {
        p->strength = ui->exposureSpinBox->value();
        // The numbers 2, 1 and 0 are also the index into the button array of readParams, so both
        // places have to change together.
        if (ui->highButton->isChecked()) {
            p->aggressive = 2;
            p->ASSOn = true;
            // The governor is replaced just after a click on a level. A set with governor 80 and
            // the middle level keeps 80 when another control is edited; clicking the middle
            // button, even if already checked, makes it 100.
            if (m_levelChosen)
                p->governor = 150;
        } else if (ui->medButton->isChecked()) {
            p->aggressive = 1;
            p->ASSOn = true;
            if (m_levelChosen)
                p->governor = 100;
        } else if (ui->lowButton->isChecked()) {
            p->aggressive = 0;
            p->ASSOn = true;
            if (m_levelChosen)
                p->governor = 50;
        } else {
            // No level checked means a fixed exposure: the strength stored above applies, while
            // the level and governor stay in the set unchanged.
            p->ASSOn = false;
        }
        // One click counts for one fill; left on, later edits would overwrite the governor again.
        m_levelChosen = false;
    }
    p->bFAE = ui->FAEOn->isChecked();
    p->contrastOn = ui->depthCheckBox->isChecked();
    if (p->contrastOn) {
        p->contrast = float(ui->depthSpinBox->value()) / 100.0f;
        // With neither button checked the stored mode stays as it was.
        if (ui->highContrastButton->isChecked())
            p->contrastMode = 0;
        else if (ui->highDefButton->isChecked())
            p->contrastMode = 1;
    }
    p->skinDepthOn = ui->skinDepthBiasCheckBox->isChecked();
    if (p->skinDepthOn) {
        p->skinDepth = ui->skinDepthSpinBox->value();
        // The codes 2, 3 and 5 match those readParams tests for.
        if (ui->normalButton->isChecked())
            p->skinDepthBias = 2;
        else if (ui->brightButton->isChecked())
            p->skinDepthBias = 3;
        else if (ui->autoBiasButton->isChecked())
            p->skinDepthBias = 5;
    }
    p->lightDiffusionOn = ui->lightDiffusionCheckBox->isChecked();
    p->iLightDiffusion = ui->lightDiffusionSpin->value();
    p->iBlackEnhance = ui->blackPointSpin->value();
    p->bFinishPositiveContrast = ui->positiveContrastCheckBox->isChecked();
    p->iFinishPositiveContrast = ui->positiveContrastSpinBox->value();
    p->bLocalContrast = ui->localContrastCheckBox->isChecked();
    p->iLocalContrast = ui->localContrastSpinBox->value();
    p->iHighlightPreservation = ui->hiSpinBox->value();
    p->bHighlightPreservation = ui->hiCheckBox->isChecked();
    p->bDynamic = ui->dynamicCheckBox->isChecked();
    p->iDynamic = ui->dynamicSpinBox->value();
    p->iDynamicWB = ui->dynamicWBSpinBox->value();
    // The position in this array is the stored mode, so its order has to equal that of the array
    // in readParams.
    const QAbstractButton* modes[] = {ui->dynamic_0, ui->dynamic_1, ui->dynamic_2, ui->dynamic_3};
    for (int i = 0; i < 4; ++i)
        if (modes[i]->isChecked())
            p->iDynamicLMVStackMode = i;
}

void ToneWidget::readParams(const QLMVParams* stack)
{
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    if (!p)
        return;
    // Check boxes and radio buttons reach changed directly, so blocking this object holds back
    // those reports during the setters below. The controls' own signals still run, and whatever is
    // connected to them keeps following.
    const bool wasBlocked = blockSignals(true);
    ui->toneRadioButton->setChecked(p->bGroupTone);
    ui->exposureCheckBox->setChecked(p->exposureOn);
    // While an automatic result is on display it wins over the stored strength, so rereading the
    // set does not make the number jump. With strength 40 and a detected 52 the pair shows 52; for
    // a fixed exposure it shows 40.
    const int exposure = (p->ASSOn && m_autoExposureShown) ? m_autoExposureValue : p->strength;
    ui->exposureSpinBox->setValue(exposure);
    ui->exposureToneSlider->setValue(exposure);
    setChecked(ui->FAEOn, p->bFAE);
    setChecked(ui->FAEOff, !p->bFAE);
    if (p->ASSOn) {
        QAbstractButton* levels[] = {ui->lowButton, ui->medButton, ui->highButton};
        // Guards the array index: 1 checks the middle button, while a value such as 3 leaves no
        // level checked.
        if (p->aggressive >= 0 && p->aggressive <= 2) {
            levels[p->aggressive]->setChecked(true);
        } else {
            // None of the levels: the group must let go of the checked one.
            ui->exposureButtonGroup->setExclusive(false);
            for (QAbstractButton* b : levels)
                b->setChecked(false);
            ui->exposureButtonGroup->setExclusive(true);
        }
        ui->autoExposureWarningLabel->hide();
    } else {
        // Has to follow the face-aware setters above, since it clears that pair too: with a fixed
        // exposure neither of its buttons is on.
        doDisableBASS();
        ui->autoExposureWarningLabel->show();
    }
    ui->depthCheckBox->setChecked(p->contrastOn);
    // Inverse of the division by 100 in fillParams. A float product may land slightly under the
    // whole number, and adding 0.5 brings a stored 35 percent back as 35.
    const int depth = int(p->contrast * 100.0f + 0.5f);
    ui->depthSpinBox->setValue(depth);
    ui->depthSlider->setValue(depth);
    if (p->contrastMode == 1)
        ui->highDefButton->setChecked(true);
    else if (p->contrastMode == 0)
        ui->highContrastButton->setChecked(true);
    ui->skinDepthBiasCheckBox->setChecked(p->skinDepthOn);
    ui->skinDepthSpinBox->setValue(p->skinDepth);
    ui->skinDepthBiasSlider->setValue(p->skinDepth);
    if (p->skinDepthBias == 5)
        ui->autoBiasButton->setChecked(true);
    else if (p->skinDepthBias == 3)
        ui->brightButton->setChecked(true);
    else if (p->skinDepthBias == 2)
        ui->normalButton->setChecked(true);
    ui->blackPointSpin->setValue(p->iBlackEnhance);
    ui->blackPointSlider->setValue(p->iBlackEnhance);
    ui->lightDiffusionCheckBox->setChecked(p->lightDiffusionOn);
    ui->lightDiffusionSpin->setValue(p->iLightDiffusion);
    ui->lightDiffusionSlider->setValue(p->iLightDiffusion);
    ui->positiveContrastCheckBox->setChecked(p->bFinishPositiveContrast);
    ui->positiveContrastSpinBox->setValue(p->iFinishPositiveContrast);
    ui->positiveContrastSlider->setValue(p->iFinishPositiveContrast);
    ui->localContrastCheckBox->setChecked(p->bLocalContrast);
    ui->localContrastSpinBox->setValue(p->iLocalContrast);
    ui->localContrastSlider->setValue(p->iLocalContrast);
    ui->hiSlider->setValue(p->iHighlightPreservation);
    ui->hiSpinBox->setValue(p->iHighlightPreservation);
    ui->hiCheckBox->setChecked(p->bHighlightPreservation);
    ui->dynamicCheckBox->setChecked(p->bDynamic);
    ui->dynamicSpinBox->setValue(p->iDynamic);
    ui->dynamicSlider->setValue(p->iDynamic);
    ui->dynamicWBSpinBox->setValue(p->iDynamicWB);
    ui->dynamicWBSlider->setValue(p->iDynamicWB);
    QAbstractButton* modes[] = {ui->dynamic_0, ui->dynamic_1, ui->dynamic_2, ui->dynamic_3};
    // Any other mode would index outside the four buttons.
    if (p->iDynamicLMVStackMode >= 0 && p->iDynamicLMVStackMode <= 3)
        modes[p->iDynamicLMVStackMode]->setChecked(true);
    blockSignals(wasBlocked);
}

// Shows the detector's exposure if the set is automatic and the detector has finished, and
// remembers it for readParams. The set itself is not written here; the number reaches strength
// with the next fillParams. In all other cases, a missing stack or detector included, the flag
// drops and readParams falls back to the stored strength.
void ToneWidget::postApply(QLMVParams* stack, LMVDetector* detector)
{
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    const bool wasBlocked = blockSignals(true);
    if (p && detector && p->ASSOn && detector->bAutoExposureDone) {
        m_autoExposureValue = detector->nAutoexposure;
        ui->exposureToneSlider->setValue(m_autoExposureValue);
        ui->exposureSpinBox->setValue(m_autoExposureValue);
        m_autoExposureShown = true;
    } else {
        m_autoExposureShown = false;
    }
    blockSignals(wasBlocked);
}

// An exclusive QButtonGroup refuses to uncheck its checked button, so both groups are released
// first and made exclusive again afterwards. With no button on, the next fillParams stores ASSOn
// and bFAE as false, the former if exposure is on.
void ToneWidget::doDisableBASS()
{
    for (QButtonGroup* g : {ui->exposureButtonGroup, ui->FAEButtonGroup})
        g->setExclusive(false);
    for (QAbstractButton* b : {ui->lowButton, ui->medButton, ui->highButton, ui->FAEOff, ui->FAEOn})
        if (b->isChecked())
            b->setChecked(false);
    for (QButtonGroup* g : {ui->exposureButtonGroup, ui->FAEButtonGroup})
        g->setExclusive(true);
}

void ToneWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-tonegroup.html")));
}

void ToneWidget::groupRadioButtonToggled(bool on)
{
    ui->helpButton->setIcon(QIcon(on ? QStringLiteral(":/Style/Images/question-on.svg")
                                     : QStringLiteral(":/Style/Images/question-off.svg")));
}
