/*
 * Edits the skin settings of the first LMVParams in a QLMVParams: readParams loads the controls
 * from it, fillParams writes them back. The constructor wires the controls, and from then on an
 * edit comes out as changed(moving), where true marks a continuous edit. Each strength has a
 * slider and a spin box; the box follows the slider, and filling reads only the box. Loading does
 * not emit changed, so showing stored settings is not taken for an edit.
 */
#include "SkinWidget.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_SkinWidget.h"

#include <QAction>
#include <QDesktopServices>

#include <utility>

#include <cmath>

namespace {
// The infrared strength as the spin box shows it: the stored fraction in hundredths, within the
// box's range (a stored value far outside, or not a number, must not overflow the conversion).
int infraredPercent(float scale)
{
    const double percent = double(scale) * 100.0;
    // Negated so that NaN, which fails this comparison too, also ends up as 0.
    if (!(percent > 0.0))
        return 0;
    // Rounding undoes the float error of a stored hundredth: 0.29f times 100 is just under 29,
    // which truncation would show as 28.
    return percent >= 100.0 ? 100 : int(std::lround(percent));
}
}  // namespace

SkinWidget::SkinWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::SkinWidget)
{
    ui->setupUi(this);
    // The box follows its slider through its reporting setter, so a slider move is reported by
    // the box as well. (The box drives the slider silently: form.)
    const std::pair<SliderWrapper*, SpinBoxWrapper*> pairs[] = {{ui->smoothSlider, ui->smoothSpinBox}, {ui->blemishSlider, ui->blemishSpinBox}, {ui->infraredSlider, ui->infraredSpinBox}, {ui->shineSlider, ui->shineSpinBox}};
    for (const auto& pair : pairs)
        connect(pair.first, QOverload<int>::of(&QSlider::valueChanged), pair.second,
                QOverload<int>::of(&QSpinBox::setValue));
    setFixedWidth(305);
    installWheelFilters();
    populateVisualCombobox();
    setGroupEnabler(ui->skinRadioButton);
    addEnablerGroup({ui->smoothCheckBox, ui->smoothSlider, ui->smoothSpinBox, ui->areaComboBox, ui->typeComboBox});
    addEnablerGroup({ui->blemishCheckBox, ui->blemishSlider, ui->blemishSpinBox});
    addEnablerGroup({ui->infraredCheckBox, ui->infraredSlider, ui->infraredSpinBox});
    addEnablerGroup({ui->shineCheckBox, ui->shineSlider, ui->shineSpinBox});
    m_showAction = new QAction(tr("Skin"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_S));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowSkinTool"), m_showAction, ui->showButton, false);
    connect(ui->skinRadioButton, &QRadioButton::toggled, this, &SkinWidget::groupRadioButtonToggled);
    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &SkinWidget::helpButtonClicked);
    // toggled fires only on a change, so the first icon has to be set by a direct call.
    groupRadioButtonToggled(ui->skinRadioButton->isChecked());
}

// ui holds only pointers to the controls; the controls are children of this widget and go with it.
SkinWidget::~SkinWidget() { delete ui; }

// An entry's position is the value stored in fbSmoothMode or fbSmoothType: Full Body is area 1,
// Super Smooth is type 2. Reordering or inserting entries changes what stored settings mean.
void SkinWidget::populateVisualCombobox()
{
    struct Entry {
        const char* text;
        const char* picture;
    };
    const Entry areas[] = {{QT_TR_NOOP("Face Only"), "SKINTONINGAREA_Face"},
                           {QT_TR_NOOP("Full Body"), "SKINTONINGAREA_FullBody"}};
    // The first two types show each other's pictures, as the pictures were named.
    const Entry types[] = {{QT_TR_NOOP("Subtle"), "SKINSMOOTHINGTYPE_Default"},
                           {QT_TR_NOOP("Default"), "SKINSMOOTHINGTYPE_Subtle"},
                           {QT_TR_NOOP("Super Smooth"), "SKINSMOOTHINGTYPE_Smooth"}};
    for (const Entry& e : areas) {
        const QString name = QLatin1String(e.picture);
        ui->areaComboBox->addVisualItem(tr(e.text), dropDownPicture(name, true), dropDownPicture(name, false));
    }
    for (const Entry& e : types) {
        const QString name = QLatin1String(e.picture);
        ui->typeComboBox->addVisualItem(tr(e.text), dropDownPicture(name, true), dropDownPicture(name, false));
    }
}

void SkinWidget::setupChangedConnections()
{
    // Switches and drop-downs change in one step, so they report false.
    auto now = [this] { emit changed(false); };
    connect(ui->skinRadioButton, &QRadioButton::toggled, this, now);
    for (QCheckBox* box : {ui->smoothCheckBox, ui->blemishCheckBox, ui->infraredCheckBox, ui->shineCheckBox})
        connect(box, &QCheckBox::toggled, this, now);
    for (QComboBox* box : {static_cast<QComboBox*>(ui->areaComboBox), static_cast<QComboBox*>(ui->typeComboBox)})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, now);
    // Queued because a slider reports before its box has followed: SliderWrapper connects its own
    // handler first, in its constructor. With a direct emit, a listener calling fillParams at once
    // would store the box's previous strength.
    for (SliderWrapper* s : {ui->smoothSlider, ui->blemishSlider, ui->infraredSlider, ui->shineSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->smoothSpinBox, ui->blemishSpinBox, ui->infraredSpinBox, ui->shineSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
}

// These are the values a double-click on a slider returns to; infrared is converted because its
// slider counts hundredths.
void SkinWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->smoothSlider->setDefault(d.fbSmooth);
    ui->blemishSlider->setDefault(d.fbBlemish);
    ui->infraredSlider->setDefault(infraredPercent(d.skinToneScale));
    ui->shineSlider->setDefault(d.fbDeflash);
}

// The on switches are written each time, but a strength only while its tool is on, so a tool
// switched off keeps the strength stored before. Without params or a first LMVParams nothing
// happens.
void SkinWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupSkin = ui->skinRadioButton->isChecked();
    p->fbSmoothOn = ui->smoothCheckBox->isChecked();
    if (p->fbSmoothOn) {
        p->fbSmooth = ui->smoothSpinBox->value();
        // No entry shown (a stored area or type the lists lack): the stored one stays.
        if (ui->areaComboBox->currentIndex() >= 0)
            p->fbSmoothMode = ui->areaComboBox->currentIndex();
        if (ui->typeComboBox->currentIndex() >= 0)
            p->fbSmoothType = ui->typeComboBox->currentIndex();
    }
    p->fbBlemishOn = ui->blemishCheckBox->isChecked();
    if (p->fbBlemishOn)
        p->fbBlemish = ui->blemishSpinBox->value();
    p->skinToneCorrectionOn = ui->infraredCheckBox->isChecked();
    if (p->skinToneCorrectionOn)
        p->skinToneScale = float(double(ui->infraredSpinBox->value()) / 100.0);
    p->fbDeflashOn = ui->shineCheckBox->isChecked();
    if (p->fbDeflashOn)
        p->fbDeflash = ui->shineSpinBox->value();
}

// Blocks only this widget's own signals: the toggles still reach groupRadioButtonToggled, so the
// icon follows, while changed stays quiet. Null params leave the controls as they are.
void SkinWidget::readParams(const QLMVParams* params)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (p) {
        ui->skinRadioButton->setChecked(p->bGroupSkin);
        ui->smoothCheckBox->setChecked(p->fbSmoothOn);
        // Both setters are silent, so neither control pulls the other along and each must be set.
        ui->smoothSpinBox->setValue(p->fbSmooth);
        ui->smoothSlider->setValue(p->fbSmooth);
        const int mode = p->fbSmoothMode, type = p->fbSmoothType;
        // A stored area of 2 lies past the two entries, so none is shown (-1) and fillParams then
        // leaves the 2 in place.
        ui->areaComboBox->setCurrentIndex(mode >= 0 && mode < ui->areaComboBox->count() ? mode : -1);
        ui->typeComboBox->setCurrentIndex(type >= 0 && type < ui->typeComboBox->count() ? type : -1);
        ui->blemishCheckBox->setChecked(p->fbBlemishOn);
        ui->blemishSpinBox->setValue(p->fbBlemish);
        ui->blemishSlider->setValue(p->fbBlemish);
        ui->infraredCheckBox->setChecked(p->skinToneCorrectionOn);
        const int infrared = infraredPercent(p->skinToneScale);
        ui->infraredSpinBox->setValue(infrared);
        ui->infraredSlider->setValue(infrared);
        ui->shineCheckBox->setChecked(p->fbDeflashOn);
        ui->shineSpinBox->setValue(p->fbDeflash);
        ui->shineSlider->setValue(p->fbDeflash);
    }
    // Restores the earlier state rather than false, so a caller's own block outlasts this call.
    blockSignals(wasBlocked);
}

void SkinWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-skingroup.html")));
}

void SkinWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
