/*
 * Connects ten finishing adjustments and one overall strength with the parameter block and mask at
 * LAYER. Each adjustment is a check box, a slider and a spin box, matched by position with a pair
 * of parameter members, so the tables must keep one common order. User changes leave as the
 * changed signal; fillParams then writes the controls into a parameter stack, and readParams
 * brings a stack back into the controls. readParams uses fillParams itself to find out whether
 * anything differs.
 */
#include "FinishingToolsWidget.h"

#include "FinishingToolsWidgetForm.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QAction>
#include <QDesktopServices>

#include <cmath>

// Each entry pairs the member that switches an adjustment on with the member that holds its value.
// The position is the link to rows(): entry 2 is exposure in both. A new adjustment needs an entry
// here, a row there, a place in kReadOrder and the larger array sizes.
const std::array<FinishingField, 10>& finishingFields()
{
    static const std::array<FinishingField, 10> fields = {{
        {&LMVParams::bFinishTemp, &LMVParams::iFinishTemp},
        {&LMVParams::bFinishTint, &LMVParams::iFinishTint},
        {&LMVParams::bFinishExposure, &LMVParams::iFinishExposure},
        {&LMVParams::bFinishContrast, &LMVParams::iFinishContrast},
        {&LMVParams::bFinishHighlights, &LMVParams::iFinishHighlights},
        {&LMVParams::bFinishShadows, &LMVParams::iFinishShadows},
        {&LMVParams::bFinishWhites, &LMVParams::iFinishWhites},
        {&LMVParams::bFinishBlacks, &LMVParams::iFinishBlacks},
        {&LMVParams::bFinishVibrancy, &LMVParams::iFinishVibrancy},
        {&LMVParams::bFinishSaturation, &LMVParams::iFinishSaturation},
    }};
    return fields;
}

namespace {
// The three controls of one adjustment. The pointers are borrowed from the form and exist only
// after setupUi, so rows() must not be called earlier.
struct Row {
    QCheckBox* box;
    SliderWrapper* slider;
    SpinBoxWrapper* spin;
};

// In the order of finishingFields().
std::array<Row, 10> rows(Ui_FinishingToolsWidget* ui)
{
    return {{
        {ui->colorTempCheckbox, ui->colorTempSlider, ui->colorTempSpinBox},
        {ui->tintCheckbox, ui->tintSlider, ui->tintSpinBox},
        {ui->exposureCheckbox, ui->exposureSlider, ui->exposureSpinBox},
        {ui->contrastCheckbox, ui->contrastSlider, ui->contrastSpinBox},
        {ui->highlightsCheckbox, ui->highlightsSlider, ui->highlightsSpinBox},
        {ui->shadowsCheckbox, ui->shadowsSlider, ui->shadowsSpinBox},
        {ui->whitesCheckbox, ui->whitesSlider, ui->whitesSpinBox},
        {ui->blacksCheckbox, ui->blacksSlider, ui->blacksSpinBox},
        {ui->colorVibranceCheckbox, ui->colorVibranceSlider, ui->colorVibranceSpinBox},
        {ui->saturationCheckbox, ui->saturationSlider, ui->saturationSpinBox},
    }};
}

// The order in which reading sets the rows: temperature, tint, exposure, blacks, shadows,
// highlights, whites, saturation, vibrance, contrast.
const int kReadOrder[10] = {0, 1, 2, 7, 5, 4, 6, 9, 8, 3};

bool fuzzyEqual(double a, double b) { return std::abs(a - b) * 100000.0 <= std::min(std::abs(a), std::abs(b)); }
}  // namespace

FinishingToolsWidget::FinishingToolsWidget(QWidget* parent)
    : GenericToolWidget(parent), ui(new Ui_FinishingToolsWidget)
{
    ui->setupUi(this);
    installWheelFilters();
    setGroupEnabler(ui->finishingToolsRadioButton);
    for (const Row& row : rows(ui))
        addEnablerGroup({row.box, row.slider, row.spin});
    addEnablerGroup({ui->strengthLabel, ui->strengthSlider, ui->strengthSpinBox});
    setupShowButton();
    setupChangedConnections();
    setupSliderDefaults();
}

FinishingToolsWidget::~FinishingToolsWidget() { delete ui; }

void FinishingToolsWidget::setupShowButton()
{
    auto* action = new QAction(this);
    GenericToolWidget::setupShowButton(QStringLiteral("ShowFinishingToolsTool"), action, ui->showButton, true);
}

// Check boxes and the radio button report a finished change, false, at once. Sliders and spin
// boxes pass on whether they are still moving, through a queued connection, so changed goes out
// from the event loop after the control's own handling of the new value is over.
void FinishingToolsWidget::setupChangedConnections()
{
    connect(ui->finishingToolsRadioButton, &QRadioButton::toggled, this, [this] { emit changed(false); });
    std::vector<SliderWrapper*> sliders{ui->strengthSlider};
    std::vector<SpinBoxWrapper*> spins{ui->strengthSpinBox};
    for (const Row& row : rows(ui)) {
        connect(row.box, &QCheckBox::toggled, this, [this] { emit changed(false); });
        sliders.push_back(row.slider);
        spins.push_back(row.spin);
    }
    for (SliderWrapper* s : sliders)
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : spins)
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
}

void FinishingToolsWidget::setupSliderDefaults()
{
    for (const Row& row : rows(ui))
        row.slider->setDefault(0);
    const QLMVParams fresh(1);  // a new stack's mask is the default mask
    // Strength is the complement of transparency in percent: a transparency of 0.25 gives a
    // default of 75.
    ui->strengthSlider->setDefault(int(std::lround(100.0 * (1.0 - double(fresh.mask(0)->transparency)))));
}

// Writes the controls into the block and mask at LAYER; does nothing when the stack or either of
// them is missing. Values are taken from the sliders alone, so a spin box must agree with its
// slider.
void FinishingToolsWidget::fillParams(QLMVParams* params)
{
    LMVParams* block = params ? params->params(LAYER) : nullptr;
    LMVMask* mask = params ? params->mask(LAYER) : nullptr;
    if (!block || !mask)
        return;
    // Comes first, so that it cannot overwrite the values set below.
    QLMVPlatform::initializeEmptyParams(block);
    block->bGroupFinishing = ui->finishingToolsRadioButton->isChecked();
    const auto r = rows(ui);
    for (size_t i = 0; i < r.size(); ++i) {
        block->*finishingFields()[i].on = r[i].box->isChecked();
        block->*finishingFields()[i].value = r[i].slider->value();
    }
    // The mask type follows the same button as bGroupFinishing, so the two agree.
    mask->type = ui->finishingToolsRadioButton->isChecked() ? 1 : 0;
    mask->transparency = float(1.0 - double(ui->strengthSlider->value()) / 100.0);
}

// Controls are touched only when the stack differs from what they already say. Nothing happens
// when the stack, its block or its mask is missing.
void FinishingToolsWidget::readParams(const QLMVParams* params)
{
    const LMVParams* block = params ? params->params(LAYER) : nullptr;
    const LMVMask* mask = params ? params->mask(LAYER) : nullptr;
    if (!block || !mask)
        return;
    // Setting the check boxes below would otherwise emit changed as if the user had clicked. The
    // earlier state is restored at the end, so a caller's own blocking survives.
    const bool wasBlocked = blockSignals(true);
    QLMVParams copy(4);
    copy.CopyParams(params);
    // The copy now holds what the controls would write, which makes it comparable with the
    // incoming block.
    fillParams(&copy);
    if (!(*copy.params(LAYER) == *block)) {
        ui->finishingToolsRadioButton->setChecked(block->bGroupFinishing);
        const auto r = rows(ui);
        // The numbers are positions in both tables: the fourth one, 7, sets the blacks. Each of
        // the ten rows occurs once.
        for (int i : kReadOrder) {
            r[i].box->setChecked(block->*finishingFields()[i].on);
            r[i].slider->setValue(block->*finishingFields()[i].value);
            r[i].spin->setValue(block->*finishingFields()[i].value);
        }
    }
    // The mask is compared apart from the block, so a change of strength alone leaves the ten rows
    // untouched.
    if (!fuzzyEqual(copy.mask(LAYER)->transparency, mask->transparency)) {
        // Rounding matters because transparency is a float: a stored 0.3 is slightly more than
        // 0.3, gives 69.999999, and would become 69 if cut off instead of 70.
        const int blend = int(std::lround(100.0 * (1.0 - double(mask->transparency))));
        ui->strengthSlider->setValue(blend);
        ui->strengthSpinBox->setValue(blend);
    }
    blockSignals(wasBlocked);
}

void FinishingToolsWidget::on_finishingToolsRadioButton_toggled(bool checked)
{
    ui->helpButton->setIcon(QIcon(checked ? QStringLiteral(":/Style/Images/question-on.svg")
                                          : QStringLiteral(":/Style/Images/question-off.svg")));
}

void FinishingToolsWidget::on_helpButton_clicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-graduatedgroup.html")));
}
