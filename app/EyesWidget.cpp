/*
 * Moves the eye settings between the panel's controls and the first parameter set of a QLMVParams:
 * readParams shows them, fillParams collects them. Four of the corrections pair a slider with a
 * spin box; the box is the one fillParams reads, and the constructor ties it to its slider. Edits
 * are announced through changed, directly for switches and the list, queued for sliders and boxes.
 * readParams blocks the panel's own signals while it sets the controls, which themselves go on
 * emitting to their other followers.
 */
#include "EyesWidget.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_EyesWidget.h"

#include <QAction>
#include <QDesktopServices>

#include <utility>

EyesWidget::EyesWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::EyesWidget)
{
    ui->setupUi(this);
    // The box follows its slider through its reporting setter, so a slider move is reported by
    // the box as well. (The box drives the slider silently: form.)
    const std::pair<SliderWrapper*, SpinBoxWrapper*> pairs[] = {{ui->enhanceSlider, ui->enhanceSpinBox}, {ui->enlargeSlider, ui->enlargeSpinBox}, {ui->darkCirclesSlider, ui->darkCirclesSpinBox}, {ui->catchlightsSlider, ui->catchlightsSpinBox}};
    // QSlider's valueChanged fires for each change of value, by hand or by code, so the box also
    // follows when readParams moves the slider.
    for (const auto& pair : pairs)
        connect(pair.first, QOverload<int>::of(&QSlider::valueChanged), pair.second,
                QOverload<int>::of(&QSpinBox::setValue));
    setFixedWidth(305);
    installWheelFilters();
    // Has to precede setupChangedConnections, or filling the list could be reported as an edit.
    populateVisualComboBox();
    setGroupEnabler(ui->eyesRadioButton);
    addEnablerGroup({ui->autoRedeyeCheckBox});
    addEnablerGroup({ui->enhanceCheckBox, ui->enhanceSlider, ui->enhanceSpinBox});
    addEnablerGroup({ui->enlargeCheckBox, ui->enlargeSlider, ui->enlargeSpinBox});
    addEnablerGroup({ui->darkCirclesCheckBox, ui->darkCirclesSlider, ui->darkCirclesSpinBox});
    addEnablerGroup({ui->catchlightsCheckBox, ui->catchlightsSlider, ui->catchlightsSpinBox, ui->catchlightsComboBox});
    m_showAction = new QAction(tr("Eyes"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_E));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowEyesTool"), m_showAction, ui->showButton, false);
    connect(ui->eyesRadioButton, &QRadioButton::toggled, this, &EyesWidget::groupRadioButtonToggled);
    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &EyesWidget::helpButtonClicked);
    // Sets the icon for the starting state, for which no toggled signal arrives.
    groupRadioButtonToggled(ui->eyesRadioButton->isChecked());
}

// The form object is not a QObject and has no parent, so it is deleted here; its controls go with
// the panel.
EyesWidget::~EyesWidget() { delete ui; }

// New entries belong at the end. fillParams adds 1 to the index and readParams takes it off, so
// "Softbox", index 2, is stored as 3; an entry put before it would make a stored 3 show a
// different shape.
void EyesWidget::populateVisualComboBox()
{
    // The stored shape is the entry's index plus 1.
    const struct {
        const char* text;
        const char* picture;
    } entries[] = {{QT_TR_NOOP("Umbrella"), "EYES_Umbrella"},
                   {QT_TR_NOOP("Ringlight"), "EYES_Ringlight"},
                   {QT_TR_NOOP("Softbox"), "EYES_Softbox"},
                   {QT_TR_NOOP("Beauty Dish"), "EYES_BeautyDish"},
                   {QT_TR_NOOP("Outdoors"), "EYES_Outdoors"}};
    for (const auto& e : entries) {
        const QString name = QLatin1String(e.picture);
        ui->catchlightsComboBox->addVisualItem(tr(e.text), dropDownPicture(name, true), dropDownPicture(name, false));
    }
}

// A slider updates its box through a direct connection, whereas changed waits in the event queue.
// By the time a listener runs fillParams, the box holds the slider's new value, whichever of the
// slider's signals came first.
void EyesWidget::setupChangedConnections()
{
    auto now = [this] { emit changed(false); };
    connect(ui->eyesRadioButton, &QRadioButton::toggled, this, now);
    for (QCheckBox* box : {ui->autoRedeyeCheckBox, ui->enhanceCheckBox, ui->enlargeCheckBox, ui->darkCirclesCheckBox,
                           ui->catchlightsCheckBox})
        connect(box, &QCheckBox::toggled, this, now);
    connect(ui->catchlightsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, now);
    for (SliderWrapper* s : {ui->enhanceSlider, ui->enlargeSlider, ui->darkCirclesSlider, ui->catchlightsSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->enhanceSpinBox, ui->enlargeSpinBox, ui->darkCirclesSpinBox, ui->catchlightsSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
}

// The amounts are whole numbers in the controls' own units, so they pass without scaling.
void EyesWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->enhanceSlider->setDefault(d.fbEyeEnhance);
    ui->enlargeSlider->setDefault(d.fbEyeEnlarge);
    ui->darkCirclesSlider->setDefault(d.fbEyeCircles);
    ui->catchlightsSlider->setDefault(d.fbCatchlight);
}

// The switches are always written, an amount only while its switch is on. With enhancement off, a
// stored 25 stays 25 even if the box shows 40, so turning a correction off does not lose its
// strength. Without a first parameter set nothing is written.
void EyesWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupEyes = ui->eyesRadioButton->isChecked();
    // The field is a number, not a flag. readParams ticks the box for any value but 0, so a stored
    // 2 is shown as on and written back as 1.
    p->redeye = ui->autoRedeyeCheckBox->isChecked() ? 1 : 0;
    p->fbEyeEnhanceOn = ui->enhanceCheckBox->isChecked();
    if (p->fbEyeEnhanceOn)
        p->fbEyeEnhance = ui->enhanceSpinBox->value();
    p->fbEyeEnlargeOn = ui->enlargeCheckBox->isChecked();
    if (p->fbEyeEnlargeOn)
        p->fbEyeEnlarge = ui->enlargeSpinBox->value();
    p->fbEyeCirclesOn = ui->darkCirclesCheckBox->isChecked();
    if (p->fbEyeCirclesOn)
        p->fbEyeCircles = ui->darkCirclesSpinBox->value();
    p->fbCatchlightOn = ui->catchlightsCheckBox->isChecked();
    if (p->fbCatchlightOn) {
        p->fbCatchlight = ui->catchlightsSpinBox->value();
        // No entry shown (a stored shape the list lacks): the stored one stays.
        if (ui->catchlightsComboBox->currentIndex() >= 0)
            p->fbCatchlightMode = ui->catchlightsComboBox->currentIndex() + 1;
    }
}

// Amounts are loaded even where their switch is off, so the controls show the stored strength.
// Without a first parameter set the controls stay as they were.
void EyesWidget::readParams(const QLMVParams* params)
{
    // Blocks this panel's signals, not those of its controls: their toggled signals still reach
    // the other slots, while the changed that they would trigger directly is held back.
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (p) {
        ui->eyesRadioButton->setChecked(p->bGroupEyes);
        ui->autoRedeyeCheckBox->setChecked(p->redeye != 0);
        ui->enhanceCheckBox->setChecked(p->fbEyeEnhanceOn);
        ui->enhanceSpinBox->setValue(p->fbEyeEnhance);
        // Set after its box: if this changes the slider, the connection from the constructor
        // writes the slider's value, kept within the slider's range, into the box. The other three
        // pairs work alike.
        ui->enhanceSlider->setValue(p->fbEyeEnhance);
        ui->enlargeCheckBox->setChecked(p->fbEyeEnlargeOn);
        ui->enlargeSpinBox->setValue(p->fbEyeEnlarge);
        ui->enlargeSlider->setValue(p->fbEyeEnlarge);
        ui->darkCirclesCheckBox->setChecked(p->fbEyeCirclesOn);
        ui->darkCirclesSpinBox->setValue(p->fbEyeCircles);
        ui->darkCirclesSlider->setValue(p->fbEyeCircles);
        ui->catchlightsCheckBox->setChecked(p->fbCatchlightOn);
        ui->catchlightsSpinBox->setValue(p->fbCatchlight);
        ui->catchlightsSlider->setValue(p->fbCatchlight);
        const int mode = p->fbCatchlightMode;
        // Stored shapes count from 1: 3 selects index 2. With five entries, 0 and 6 both fall
        // outside and select nothing, and fillParams then keeps the stored number.
        ui->catchlightsComboBox->setCurrentIndex(mode >= 1 && mode <= ui->catchlightsComboBox->count() ? mode - 1
                                                                                                       : -1);
    }
    // Puts back the state found on entry, so a caller's own block stays in force.
    blockSignals(wasBlocked);
}

void EyesWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-eyesgroup.html")));
}

// Also called from the constructor, so it must not count on a toggle having taken place.
void EyesWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
