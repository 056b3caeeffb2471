/*
 * Keeps a four-layer parameter stack, m_storage, in step with the panel's controls, and exchanges
 * layers 1 and 2 of it with stacks passed in by the caller. A user's change passes through
 * onControlChanged, which writes the controls into the storage and then emits changed; fillParams
 * copies the stored layers out. In the other direction, readParams, a preset, or a switch of layer
 * ends in updateUI, which sets the controls from the storage. Blocking this widget's own signals
 * marks that second direction, and onControlChanged writes nothing while the block holds. Both
 * layers share one set of mask controls, while finishing and look settings belong to
 * m_activeLayer.
 */
#include "GraduatedFilterWidget.h"

#include "FinishingToolsWidget.h"
#include "GraduatedFilterPresetManager.h"
#include "GraduatedFilterWidgetForm.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QAction>
#include <QDesktopServices>

#include <cmath>

namespace {
// One finishing setting's three controls. The pointers are borrowed from the form, so a Row must
// not outlive it.
struct Row {
    QCheckBox* box;
    SliderWrapper* slider;
    SpinBoxWrapper* spin;
};

// In the order of finishingFields().
std::array<Row, 10> rows(Ui_GraduatedFilterWidget* ui)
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

// Guards the stacks handed in from outside: null or fewer than four layers makes fillParams and
// readParams return without touching anything.
bool hasLayers(const QLMVParams* stack) { return stack && stack->count() >= 4; }

// Reads the GUID kept as text under Qt::UserRole + 1. With no row selected, currentData gives an
// invalid QVariant, and the result is the zero GUID.
LMV_GUID chosenLook(const QComboBox* box)
{
    const QVariant data = box->currentData(Qt::UserRole + 1);
    if (!data.isValid())
        return zeroGuid();
    return guidFromString(data.toString().toStdString());
}

// A zero GUID selects the "None" row where the drop-down has one: left on an earlier look, the
// next change of any control would write that look into the layer.
void showLook(QComboBox* box, const LMV_GUID& guid)
{
    // Searches by the same text form and role that chosenLook reads, so a look written from the
    // drop-down is found again here. findData gives -1 for a GUID without a row, and the current
    // selection then stays.
    const int row = box->findData(QString::fromStdString(stringFromGuid(guid)), Qt::UserRole + 1, Qt::MatchExactly);
    if (row >= 0)
        box->setCurrentIndex(row);
}

// Gives successive rows their icons, starting at firstRow. The rows must already exist, so this
// has to follow the filling of the drop-down. With firstRow 1, the second word goes to row 2 and
// row 0 is passed over.
void setPictures(QComboBox* box, const char* feature, const QStringList& words, int firstRow)
{
    for (int i = 0; i < words.size(); ++i) {
        const int row = firstRow + i;
        // A list with fewer looks than words simply ends the work early.
        if (row >= box->count())
            break;
        const QString name = QString::fromLatin1(feature) + QLatin1Char('_') + words.at(i);
        QIcon icon;
        icon.addFile(GenericToolWidget::dropDownPicture(name, true), QSize(), QIcon::Selected, QIcon::Off);
        icon.addFile(GenericToolWidget::dropDownPicture(name, false), QSize(), QIcon::Normal, QIcon::Off);
        // The icon goes under Qt::UserRole, apart from the GUID text under Qt::UserRole + 1;
        // writing it to the latter would break chosenLook and showLook.
        box->setItemData(row, icon, Qt::UserRole);
    }
}
}  // namespace

// The storage gets four layers because layers 1 and 2 are addressed throughout. setupUi has to
// come first: everything after it uses the control pointers it fills in.
GraduatedFilterWidget::GraduatedFilterWidget(QWidget* parent)
    : GenericToolWidget(parent), ui(new Ui_GraduatedFilterWidget), m_storage(new QLMVParams(4))
{
    ui->setupUi(this);
    // Takes the starting layer from the button the form has checked, so that the highlighted
    // button and the edited layer agree from the start.
    m_activeLayer = ui->insideButton->isChecked() ? 1 : 2;
    installWheelFilters();
    setGroupEnabler(ui->graduatedFilterRadioButton);
    addEnablerGroup({ui->radialGradientButton});
    addEnablerGroup({ui->linearGradientButton});
    addEnablerGroup({ui->centerButton});
    addEnablerGroup({ui->insideButton});
    addEnablerGroup({ui->outsideButton});
    addEnablerGroup({ui->presetComboBox});
    addEnablerGroup({ui->strengthSlider, ui->strengthSpinBox});
    addEnablerGroup({ui->shapeSlider, ui->shapeSpinBox});
    addEnablerGroup({ui->sizeSlider, ui->sizeSpinBox});
    addEnablerGroup({ui->featherSlider, ui->featherSpinBox});
    addEnablerGroup({ui->rotationSlider, ui->rotationSpinBox});
    for (const Row& row : rows(ui))
        addEnablerGroup({row.box, row.slider, row.spin});
    addEnablerGroup({ui->skyEnhancementCheckbox, ui->skyEnhancementStrengthSlider, ui->skyEnhancementStrengthSpinBox,
                     ui->skyEnhancementComboBox});
    addEnablerGroup({ui->foliageEnhancementCheckBox, ui->foliageEnhancement1StrengthSlider,
                     ui->foliageEnhancement1StrengthSpinBox, ui->foliageEnhancement1ComboBox,
                     ui->foliageEnhancement2StrengthSlider, ui->foliageEnhancement2StrengthSpinBox,
                     ui->foliageEnhancement2ComboBox});
    setupShowButtons();
    setupChangedConnections();
    setupSliderDefaults();
    setupGraduatedFilterPresets();
}

// The form object and the storage are owned here. The child widgets themselves are destroyed by Qt
// through their parent.
GraduatedFilterWidget::~GraduatedFilterWidget()
{
    delete ui;
    delete m_storage;
}

void GraduatedFilterWidget::setupShowButtons()
{
    auto* panel = new QAction(this);
    setupShowButton(QStringLiteral("ShowGraduatedFilterTool"), panel, ui->showButton, true);
    auto* finishing = new QAction(this);
    setupShowButton(QStringLiteral("ShowGraduatedFilterFinishingToolsTool"), finishing, ui->finishingToolsShowButton,
                    false);
}

// Routes the controls into onControlChanged together with the sender, which is needed to tell mask
// sliders from the rest. The preset box and the layer buttons are left out, because their own
// slots work on the storage instead of collecting control values.
void GraduatedFilterWidget::setupChangedConnections()
{
    std::vector<QAbstractButton*> toggles{ui->graduatedFilterRadioButton, ui->skyEnhancementCheckbox,
                                          ui->foliageEnhancementCheckBox};
    std::vector<SliderWrapper*> sliders{ui->strengthSlider,
                                        ui->skyEnhancementStrengthSlider,
                                        ui->foliageEnhancement1StrengthSlider,
                                        ui->foliageEnhancement2StrengthSlider,
                                        ui->shapeSlider,
                                        ui->sizeSlider,
                                        ui->featherSlider,
                                        ui->rotationSlider};
    std::vector<SpinBoxWrapper*> spins{ui->strengthSpinBox,
                                       ui->skyEnhancementStrengthSpinBox,
                                       ui->foliageEnhancement1StrengthSpinBox,
                                       ui->foliageEnhancement2StrengthSpinBox,
                                       ui->shapeSpinBox,
                                       ui->sizeSpinBox,
                                       ui->featherSpinBox,
                                       ui->rotationSpinBox};
    for (const Row& row : rows(ui)) {
        toggles.push_back(row.box);
        sliders.push_back(row.slider);
        spins.push_back(row.spin);
    }
    for (QAbstractButton* b : toggles)
        connect(b, &QAbstractButton::toggled, this, [this, b] { onControlChanged(false, b); });
    // Queued, so the handler runs from the event loop after the emitting code has returned.
    // onControlChanged reads the sliders even when a spin box reports the change, so it works with
    // the slider values as they stand by then.
    for (SliderWrapper* s : sliders)
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this, s](int, bool moving) { onControlChanged(moving, s); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : spins)
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this, s](int, bool moving) { onControlChanged(moving, s); }, Qt::QueuedConnection);
    for (QComboBox* c : {static_cast<QComboBox*>(ui->skyEnhancementComboBox),
                         static_cast<QComboBox*>(ui->foliageEnhancement1ComboBox),
                         static_cast<QComboBox*>(ui->foliageEnhancement2ComboBox)})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, c] { onControlChanged(false, c); });
    // Uses clicked and not toggled: setChecked from readParamsMask does not emit clicked, so
    // showing a stored mask does not count as a user's choice.
    for (QPushButton* b : {ui->radialGradientButton, ui->linearGradientButton, ui->invertButton})
        connect(b, &QPushButton::clicked, this, [this, b] { onControlChanged(false, b); });
    connect(ui->centerButton, &ImagePointSelectionWidget::selectedPointChanged, this,
            [this](QPointF, bool moving) { onControlChanged(moving, ui->centerButton); });
    // Marks the end of a drag for the same four sliders that isMaskSlider accepts;
    // onControlChanged emits maskChanging while they move. The two lists have to match, or a drag
    // would be announced without its end.
    for (SliderWrapper* s : {ui->shapeSlider, ui->sizeSlider, ui->featherSlider, ui->rotationSlider})
        connect(s, &SliderWrapper::slidingStopped, this, &GraduatedFilterWidget::maskChangeFinished);
}

void GraduatedFilterWidget::setupSliderDefaults()
{
    for (const Row& row : rows(ui))
        row.slider->setDefault(0);
    ui->shapeSlider->setDefault(0);
    ui->rotationSlider->setDefault(0);
    const QLMVParams fresh(1);  // a new stack's mask is the default mask
    // Mask fields are fractions while the sliders run from 0 to 100, so the default is converted:
    // a feather of 0.5 gives 50.
    ui->featherSlider->setDefault(double(GraduatedFilter::scaleLinearly(0, 0, 1, 100, fresh.mask(0)->feather)));
    ui->sizeSlider->setDefault(100);
    // The strength slider runs against transparency: 1 maps to 0 and 0 maps to 100, so a
    // transparency of 0.25 gives 75.
    ui->strengthSlider->setDefault(double(GraduatedFilter::scaleLinearly(1, 0, 0, 100, fresh.mask(0)->transparency)));
    ui->skyEnhancementStrengthSlider->setDefault(LMV::DEFAULT_PARAMS.iBuiltinInLutSky);
    ui->foliageEnhancement1StrengthSlider->setDefault(LMV::DEFAULT_PARAMS.iBuiltinInLutFoliageGreen);
    ui->foliageEnhancement2StrengthSlider->setDefault(LMV::DEFAULT_PARAMS.iBuiltinInLutFoliageBrown);
}

// Lists the vignettes first, then a separator, then the linear gradients; a preset of type 0 would
// not appear. In a list that starts empty, six vignettes take rows 0 to 5, the separator row 6,
// and the gradients start at row 7. Row numbers therefore differ from positions in presets(),
// which is why presets are looked up by name.
void GraduatedFilterWidget::setupGraduatedFilterPresets()
{
    const QList<GraduatedFilterPreset> presets = GraduatedFilterPresetManager::get().presets();
    for (const GraduatedFilterPreset& p : presets)
        if (p.type() == 1)
            ui->presetComboBox->addItem(QIcon(), p.name());
    ui->presetComboBox->insertSeparator(ui->presetComboBox->count());
    for (const GraduatedFilterPreset& p : presets)
        if (p.type() == 2)
            ui->presetComboBox->addItem(QIcon(), p.name());
    // Adding the first item to an empty QComboBox selects it. Clearing the selection avoids
    // showing a preset that was never applied.
    ui->presetComboBox->setCurrentIndex(-1);
}

// Spin boxes do not count, so a value changed through one emits changed but not maskChanging. A
// null object gives false.
bool GraduatedFilterWidget::isMaskSlider(QObject* object) const
{
    return object && (object == ui->shapeSlider || object == ui->sizeSlider || object == ui->featherSlider ||
                      object == ui->rotationSlider);
}

// The common end of the control connections. A flag of true means the control is still being
// moved, and it is passed on in changed so that receivers can tell a drag from a settled value.
void GraduatedFilterWidget::onControlChanged(bool flag, QObject* sender)
{
    // Blocked signals mean the controls are being filled from the storage. Writing back at that
    // moment would copy a half-updated panel over the very values still to be shown. The emits
    // below are then silent as well.
    if (!signalsBlocked()) {
        LMVParams* block = m_storage->params(m_activeLayer);
        fillParamsFinishingToolsFromUI(block);
        fillParamsLUTFromUI(block);
        // Both masks are rewritten because the two layers describe the two sides of one shape.
        // Finishing and look values above go to the active layer alone, so the other layer keeps
        // its own.
        fillParamsMaskFromUI(m_storage->mask(1), 1);
        fillParamsMaskFromUI(m_storage->mask(2), 2);
        m_storage->setGradFiltersEnabled(ui->graduatedFilterRadioButton->isChecked());
    }
    if (flag && isMaskSlider(sender))
        emit maskChanging();
    emit changed(flag);
}

// ---- the stack ------------------------------------------------------------------------------------

void GraduatedFilterWidget::fillParams(QLMVParams* stack)
{
    if (!hasLayers(stack))
        return;
    for (int layer = 1; layer <= 2; ++layer) {
        LMVParams* block = stack->params(layer);
        // Runs before the copying so that it cannot overwrite the copied values. Fields that the
        // three calls below do not set keep what this call leaves in them.
        QLMVPlatform::initializeEmptyParams(block);
        fillParamsMaskFromStorage(stack->mask(layer), layer);
        fillParamsFinishingToolsFromStorage(block, layer);
        fillParamsLUTFromStorage(block, layer);
    }
    stack->setGradFiltersEnabled(m_storage->gradFiltersEnabled());
}

// Takes over the whole stack and shows it without emitting changed, so loading parameters is not
// reported as an edit.
void GraduatedFilterWidget::readParams(const QLMVParams* stack)
{
    if (!hasLayers(stack))
        return;
    // updateUI blocks and restores signals too. Each level puts back the state it found instead of
    // plain false, so the inner restore does not lift this outer block.
    const bool wasBlocked = blockSignals(true);
    m_storage->CopyParams(stack);
    updateUI();
    blockSignals(wasBlocked);
}

// Shows the storage without altering it. It emits nothing, so a caller that has changed the
// storage must emit changed itself afterwards.
void GraduatedFilterWidget::updateUI()
{
    const bool wasBlocked = blockSignals(true);
    ui->graduatedFilterRadioButton->setChecked(m_storage->gradFiltersEnabled());
    readParamsPreset(m_storage);
    // Layer 1's mask is enough for the shared mask controls, since onControlChanged fills both
    // masks from the same values. The finishing and look controls need the active layer.
    readParamsMask(m_storage->mask(1));
    readParamsFinishingTools(m_storage->params(m_activeLayer));
    readParamsLUT(m_storage->params(m_activeLayer));
    blockSignals(wasBlocked);
}

void GraduatedFilterWidget::fillParamsMaskFromStorage(LMVMask* mask, int layer)
{
    if (mask && m_storage->mask(layer))
        *mask = *m_storage->mask(layer);
}

void GraduatedFilterWidget::fillParamsFinishingToolsFromStorage(LMVParams* block, int layer)
{
    const LMVParams* from = m_storage->params(layer);
    if (!block || !from)
        return;
    // Taken from the button and not from the stored block: onControlChanged refreshes this flag in
    // the active layer only, so the other layer's stored flag may be out of date.
    block->bGroupFinishing = ui->graduatedFilterRadioButton->isChecked();
    for (const FinishingField& f : finishingFields()) {
        block->*f.on = from->*f.on;
        block->*f.value = from->*f.value;
    }
}

void GraduatedFilterWidget::fillParamsLUTFromStorage(LMVParams* block, int layer)
{
    const LMVParams* from = m_storage->params(layer);
    if (!block || !from)
        return;
    block->bBuiltinInLutSky = from->bBuiltinInLutSky;
    block->guidBuiltinInlutSky = from->guidBuiltinInlutSky;
    block->iBuiltinInLutSky = from->iBuiltinInLutSky;
    block->bBuiltinInLutFoliage = from->bBuiltinInLutFoliage;
    block->guidBuiltinInlutFoliageGreen = from->guidBuiltinInlutFoliageGreen;
    block->iBuiltinInLutFoliageGreen = from->iBuiltinInLutFoliageGreen;
    block->guidBuiltinInlutFoliageBrown = from->guidBuiltinInlutFoliageBrown;
    block->iBuiltinInLutFoliageBrown = from->iBuiltinInLutFoliageBrown;
    // Derived, not copied: the colour group is on as soon as either the sky or the foliage look is
    // on. fillParamsLUTFromUI uses the same rule, and the two must stay alike.
    block->bGroupColor = block->bBuiltinInLutSky || block->bBuiltinInLutFoliage;
}

// ---- controls and records --------------------------------------------------------------------------

void GraduatedFilterWidget::fillParamsMaskFromUI(LMVMask* mask, int layer)
{
    const QPointF centre = ui->centerButton->selectedPoint();
    GraduatedFilter::fillParamsMaskFromUI(mask, layer, ui->radialGradientButton->isChecked(), ui->shapeSlider->value(),
                                          ui->sizeSlider->value(), ui->featherSlider->value(),
                                          ui->rotationSlider->value(), float(centre.x()), float(centre.y()),
                                          ui->strengthSlider->value());
}

// Turns mask geometry back into control values, undoing fillParamsMaskFromUI. Type 2 is radial;
// other types are shown as linear. Each value goes to both slider and spin box.
void GraduatedFilterWidget::readParamsMask(const LMVMask* mask)
{
    if (!mask)
        return;
    const bool radial = mask->type == 2;
    if (radial) {
        ui->radialGradientButton->setChecked(true);
        // setChecked does not emit clicked, so the slot is called directly to update the layer
        // captions and the visibility of the shape controls.
        on_radialGradientButton_clicked();
    } else {
        ui->linearGradientButton->setChecked(true);
        on_linearGradientButton_clicked();
    }
    // Rounded, because a float product may fall just below the whole number and plain truncation
    // would then show one less.
    const int feather = qRound(mask->feather * 100.0f);
    ui->featherSlider->setValue(feather);
    ui->featherSpinBox->setValue(feather);
    const int rotation = int(mask->angle);
    ui->rotationSlider->setValue(rotation);
    ui->rotationSpinBox->setValue(rotation);
    const int strength = qRound(GraduatedFilter::scaleLinearly(1, 0, 0, 100, mask->transparency));
    ui->strengthSlider->setValue(strength);
    ui->strengthSpinBox->setValue(strength);
    ui->centerButton->setSelectedPoint(QPointF(mask->centerX, mask->centerY));

    // Starts from the slider's present value, which remains when the mask gives nothing to measure
    // the size by. Shape stays 0 for linear masks, which have no use for it.
    float size = float(ui->sizeSlider->value());
    float shape = 0.0f;
    if (radial) {
        // Size comes from the length of the ellipse's diagonal: 0.1 gives 0 and 2 gives 200. With
        // width 0.6 and height 0.8 the diagonal is 1.0, so size is 0.9 / 1.9 * 200, shown as 95.
        const float d = std::sqrt(mask->width * mask->width + mask->height * mask->height);
        size = GraduatedFilter::scaleLinearly(0.1f, 0, 2, 200, d);
        // Shape comes from width over height, and a zero side counts as a circle, which avoids
        // dividing by zero. Ratios 1 to 10 map to 0 to 100, and 1 down to 0.1 map to 0 to -100. A
        // ratio of 5.5 gives 50; 0.6 over 0.8 is 0.75 and gives -28.
        const float r = (mask->height > 0.0f && mask->width > 0.0f) ? mask->width / mask->height : 1.0f;
        if (r > 1.0f)
            shape = GraduatedFilter::scaleLinearly(1, 0, 10, 100, r);
        else
            shape = -GraduatedFilter::scaleLinearly(0.1f, 100, 1, 0, r);
    } else if (mask->type == 3) {
        // The distance from the centre to the lower edge. Size is the share of it that height
        // covers, times 200: centerY 0.5 and height 0.25 give 200 - 0.25 * 200 / 0.5 = 100.
        const float a = 1.0f - mask->centerY;
        // A gradient reaching from the very bottom has no extent to measure the size against.
        if (a > 0.0f)
            size = 200.0f - (a - mask->height) * 200.0f / a;
    } else {
        size = 200.0f - (mask->centerY - mask->height) * 200.0f;
    }
    ui->sizeSlider->setValue(qRound(size));
    ui->sizeSpinBox->setValue(qRound(size));
    ui->shapeSlider->setValue(qRound(shape));
    ui->shapeSpinBox->setValue(qRound(shape));
}

void GraduatedFilterWidget::fillParamsFinishingToolsFromUI(LMVParams* block)
{
    if (!block)
        return;
    block->bGroupFinishing = ui->graduatedFilterRadioButton->isChecked();
    const auto r = rows(ui);
    // Controls and fields are paired by index alone. Exposure is row 2, so finishingFields()[2]
    // must be exposure too; a row added or moved in one list has to be added or moved in the
    // other, or a slider would write into another setting's field.
    for (size_t i = 0; i < r.size(); ++i) {
        block->*finishingFields()[i].on = r[i].box->isChecked();
        block->*finishingFields()[i].value = r[i].slider->value();
    }
}

void GraduatedFilterWidget::readParamsFinishingTools(const LMVParams* block)
{
    if (!block)
        return;
    const auto r = rows(ui);
    for (size_t i = 0; i < r.size(); ++i) {
        r[i].box->setChecked(block->*finishingFields()[i].on);
        r[i].slider->setValue(block->*finishingFields()[i].value);
        r[i].spin->setValue(block->*finishingFields()[i].value);
    }
}

void GraduatedFilterWidget::fillParamsLUTFromUI(LMVParams* block)
{
    if (!block)
        return;
    block->bBuiltinInLutSky = ui->skyEnhancementCheckbox->isChecked();
    // With the box unchecked, the stored GUID is left alone, so the drop-down's selection does not
    // replace it. The strength is written either way. Foliage follows the same pattern below.
    if (block->bBuiltinInLutSky)
        block->guidBuiltinInlutSky = chosenLook(ui->skyEnhancementComboBox);
    block->iBuiltinInLutSky = ui->skyEnhancementStrengthSlider->value();
    block->bBuiltinInLutFoliage = ui->foliageEnhancementCheckBox->isChecked();
    if (block->bBuiltinInLutFoliage) {
        block->guidBuiltinInlutFoliageGreen = chosenLook(ui->foliageEnhancement1ComboBox);
        block->guidBuiltinInlutFoliageBrown = chosenLook(ui->foliageEnhancement2ComboBox);
    }
    block->iBuiltinInLutFoliageGreen = ui->foliageEnhancement1StrengthSlider->value();
    block->iBuiltinInLutFoliageBrown = ui->foliageEnhancement2StrengthSlider->value();
    block->bGroupColor = block->bBuiltinInLutSky || block->bBuiltinInLutFoliage;
}

void GraduatedFilterWidget::readParamsLUT(const LMVParams* block)
{
    if (!block)
        return;
    // The check boxes and drop-downs report changes made by code as well. Without the block, the
    // first of them would send the remaining, still old controls into the storage.
    const bool wasBlocked = blockSignals(true);
    ui->skyEnhancementCheckbox->setChecked(block->bBuiltinInLutSky);
    ui->skyEnhancementStrengthSpinBox->setValue(block->iBuiltinInLutSky);
    ui->skyEnhancementStrengthSlider->setValue(block->iBuiltinInLutSky);
    showLook(ui->skyEnhancementComboBox, block->guidBuiltinInlutSky);
    ui->foliageEnhancementCheckBox->setChecked(block->bBuiltinInLutFoliage);
    ui->foliageEnhancement1StrengthSpinBox->setValue(block->iBuiltinInLutFoliageGreen);
    ui->foliageEnhancement1StrengthSlider->setValue(block->iBuiltinInLutFoliageGreen);
    showLook(ui->foliageEnhancement1ComboBox, block->guidBuiltinInlutFoliageGreen);
    ui->foliageEnhancement2StrengthSpinBox->setValue(block->iBuiltinInLutFoliageBrown);
    ui->foliageEnhancement2StrengthSlider->setValue(block->iBuiltinInLutFoliageBrown);
    showLook(ui->foliageEnhancement2ComboBox, block->guidBuiltinInlutFoliageBrown);
    blockSignals(wasBlocked);
}

void GraduatedFilterWidget::readParamsPreset(const QLMVParams* stack)
{
    const GraduatedFilterPreset* preset = GraduatedFilterPresetManager::get().findPreset(stack);
    if (!preset) {
        // No match leaves the box blank, as after an edit that takes the layers away from a
        // preset.
        ui->presetComboBox->setCurrentIndex(-1);
        return;
    }
    // setCurrentIndex does not emit activated, so showing the matching preset does not apply it
    // again.
    ui->presetComboBox->setCurrentIndex(
        ui->presetComboBox->findText(preset->name(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// ---- looks ---------------------------------------------------------------------------------------

void GraduatedFilterWidget::setBuiltinLooksSky(QList<LookGroup*> groups)
{
    // The result of filling the list decides whether the box can be checked at all. Qt also
    // unchecks a button that is made uncheckable. The pictures come second because they need the
    // rows in place.
    ui->skyEnhancementCheckbox->setCheckable(setBuiltinLooks(groups, ui->skyEnhancementComboBox, false));
    setPictures(ui->skyEnhancementComboBox, "SKYENHANCE",
                {"Royal", "Cerulean", "Aquamarine", "NightEnhance", "NightSky", "Sunset"}, 0);
}

void GraduatedFilterWidget::setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown)
{
    // Both results are stored before they are combined. Calling setBuiltinLooks inside the ||
    // would skip the second list whenever the first call returned true.
    const bool anyBrown = setBuiltinLooks(brown, ui->foliageEnhancement2ComboBox, true);
    const bool anyGreen = setBuiltinLooks(green, ui->foliageEnhancement1ComboBox, true);
    ui->foliageEnhancementCheckBox->setCheckable(anyBrown || anyGreen);
    setPictures(ui->foliageEnhancement1ComboBox, "GREENFOLIAGE",
                {"MaxGreen", "Goldenrod", "Evergreen", "TropicalJungle", "ForestGreen"}, 1);
    setPictures(ui->foliageEnhancement2ComboBox, "BROWNFOLIAGE", {"Mahogany", "BurntSienna", "Sepia", "Clay", "Autumn"},
                1);
}

// ---- buttons -------------------------------------------------------------------------------------

void GraduatedFilterWidget::setGlobalOpsManager(GlobalOperationsManager* manager)
{
    ui->centerButton->setGlobalOpsManager(manager);
}

void GraduatedFilterWidget::activeImageAreaChanged(int, ImageArea* newArea) { ui->centerButton->setImageArea(newArea); }

void GraduatedFilterWidget::on_graduatedFilterRadioButton_toggled(bool checked)
{
    ui->helpButton->setIcon(QIcon(checked ? QStringLiteral(":/Style/Images/question-on.svg")
                                          : QStringLiteral(":/Style/Images/question-off.svg")));
}

void GraduatedFilterWidget::on_helpButton_clicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-graduatedgroup.html")));
}

// Layers 1 and 2 are the inside and outside of an ellipse here, but top and bottom in a linear
// gradient, so the same two buttons change their captions. Shape has a meaning for the ellipse
// only and is hidden for the other type.
void GraduatedFilterWidget::on_radialGradientButton_clicked()
{
    ui->insideButton->setText(QCoreApplication::translate("GraduatedFilterWidget", "INSIDE"));
    ui->outsideButton->setText(QCoreApplication::translate("GraduatedFilterWidget", "OUTSIDE"));
    ui->labelShape->show();
    ui->shapeSlider->show();
    ui->shapeSpinBox->show();
}

void GraduatedFilterWidget::on_linearGradientButton_clicked()
{
    ui->insideButton->setText(QCoreApplication::translate("GraduatedFilterWidget", "TOP"));
    ui->outsideButton->setText(QCoreApplication::translate("GraduatedFilterWidget", "BOTTOM"));
    ui->labelShape->hide();
    ui->shapeSlider->hide();
    ui->shapeSpinBox->hide();
}

// Only the layer being shown changes. Earlier edits are already in the storage through
// onControlChanged, so nothing has to be saved first and changed is not emitted.
void GraduatedFilterWidget::on_insideButton_clicked()
{
    m_activeLayer = 1;
    updateUI();
}

void GraduatedFilterWidget::on_outsideButton_clicked()
{
    m_activeLayer = 2;
    updateUI();
}

void GraduatedFilterWidget::on_invertButton_clicked()
{
    m_storage->swapParams(1, 2);
    // Clicking the other button lets the active layer follow the swapped settings. With layer 1
    // active, its settings now lie in layer 2, and the click selects layer 2, so the user goes on
    // editing the same values on the opposite side.
    if (m_activeLayer == 1)
        ui->outsideButton->click();
    else
        ui->insideButton->click();
    emit changed(false);
}

void GraduatedFilterWidget::on_presetComboBox_activated(QString presetName)
{
    // The preset rewrites the storage directly, and updateUI then carries the result to the
    // controls. The order matters: onControlChanged reads the controls, so controls left on old
    // values would overwrite the preset at the next edit.
    GraduatedFilterPresetManager::get().applyPreset(m_storage, presetName);
    updateUI();
    // Needed here because updateUI blocks the signals that the controls would otherwise cause.
    emit changed(false);
}
