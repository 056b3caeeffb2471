/*
 * Shows and edits the skin toning and blush settings of a parameter set. readParams puts stored
 * values into the controls, fillParams writes them back, and changes to the controls go out as
 * changed(), whose flag tells whether a slider, box or colour field is still being moved. The two
 * colours are also held in members, set by the swatches and the colour fields alike, and
 * fillParams takes them from there. A stored toning type that names no swatch is set aside and
 * written back as it was until a toning colour change arrives.
 */
#include "MakeupWidget.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_ColorSamplerWidget.h"
#include "ui_MakeupWidget.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QDesktopServices>

#include <utility>
#include <QSettings>

namespace {
const char* const kShowKey = "ShowMakeupTool";
// The skin-toning type of a colour that is not one of the first four swatches.
constexpr int kOwnColorType = 4;

// Colour fields hold 0xAARRGGBB; only red, green and blue count.
QColor fromField(uint32_t value) { return QColor(qRed(value), qGreen(value), qBlue(value)); }
}  // namespace

MakeupWidget::MakeupWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::MakeupWidget)
{
    ui->setupUi(this);
    // The box follows its slider through its reporting setter, so a slider move is reported by
    // the box as well. (The box drives the slider silently: form.)
    const std::pair<SliderWrapper*, SpinBoxWrapper*> pairs[] = {{ui->toningSlider, ui->toningSpinBox}, {ui->blushSlider, ui->blushSpinBox}};
    for (const auto& pair : pairs)
        connect(pair.first, QOverload<int>::of(&QSlider::valueChanged), pair.second,
                QOverload<int>::of(&QSpinBox::setValue));
    setFixedWidth(305);
    installWheelFilters();
    // Filled before setupChangedConnections, so the selection of the first item is not reported as
    // a change.
    populateVisualComboBox();
    setGroupEnabler(ui->makeupRadioButton);
    addEnablerGroup({ui->toningCheckBox, ui->toningSlider, ui->toningSpinBox, ui->areaComboBox, ui->skinHsv,
                     ui->skinSampler, ui->skinSampler->form()->showButton,
                     ui->skinSampler->form()->currentColorLabel});
    addEnablerGroup({ui->blushCheckBox, ui->blushSlider, ui->blushSpinBox, ui->blushHsv, ui->blushSampler,
                     ui->blushSampler->form()->showButton, ui->blushSampler->form()->currentColorLabel});

    m_showAction = new QAction(tr("Makeup"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_M));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    m_showAction->setCheckable(true);
    // Shown unless the setting says otherwise, so also on the first run.
    const bool shown = lmv::readFlag(QSettings(), QLatin1String(kShowKey), true);
    // The starting state is set before the connections below are made, so merely opening the
    // widget does not write the setting.
    m_showAction->setChecked(shown);
    ui->showButton->setChecked(shown);
    ui->showButton->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
    // Button and action drive each other. toggled is emitted only on a real change, so the round
    // ends after one pass.
    connect(ui->showButton, &QToolButton::toggled, m_showAction, &QAction::setChecked);
    connect(m_showAction, &QAction::toggled, ui->showButton, &QToolButton::setChecked);
    connect(m_showAction, &QAction::toggled, this, [this](bool on) {
        ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
        QSettings().setValue(QLatin1String(kShowKey), on);
    });
    addAction(m_showAction);

    connect(ui->makeupRadioButton, &QRadioButton::toggled, this, &MakeupWidget::groupRadioButtonToggled);
    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &MakeupWidget::helpButtonClicked);
    // Called by hand for the starting icon, since toggled does not fire without a change.
    groupRadioButtonToggled(ui->makeupRadioButton->isChecked());
}

MakeupWidget::~MakeupWidget() { delete ui; }

void MakeupWidget::populateVisualComboBox()
{
    // The order matters: fillParams stores the index, so 0 stands for the face and 1 for the full
    // body. A new entry belongs at the end, or stored settings would change their meaning.
    const struct {
        const char* text;
        const char* picture;
    } entries[] = {{QT_TR_NOOP("Face Only"), "SKINTONINGAREA_Face"},
                   {QT_TR_NOOP("Full Body"), "SKINTONINGAREA_FullBody"}};
    for (const auto& e : entries) {
        const QString name = QLatin1String(e.picture);
        // The table only marks its texts for translation; tr() looks them up here, at run time.
        ui->areaComboBox->addVisualItem(tr(e.text), dropDownPicture(name, true), dropDownPicture(name, false));
    }
}

void MakeupWidget::setupChangedConnections()
{
    // For controls that change in one step, so there is no moving state to report.
    auto now = [this] { emit changed(false); };
    connect(ui->makeupRadioButton, &QRadioButton::toggled, this, now);
    connect(ui->toningCheckBox, &QCheckBox::toggled, this, now);
    connect(ui->blushCheckBox, &QCheckBox::toggled, this, now);
    connect(ui->areaComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, now);
    // Queued, so changed() goes out after the slider and its box have both taken the new value.
    // That matters because fillParams reads toning from the slider but blush from the box.
    for (SliderWrapper* s : {ui->toningSlider, ui->blushSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->toningSpinBox, ui->blushSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);

    connect(ui->skinSampler, &ColorSamplerWidget::currentColorChanged, this, [this](QColor color) {
        // A colour has been picked, so the stored type and colour set aside by readParams no
        // longer apply.
        m_keepStoredToning = false;
        m_skinColor = color;
        emit changed(false);
    });
    connect(ui->skinHsv, &HsbColorWidget::currentColorChanged, this, [this](QColor color, bool moving) {
        // A mixed colour belongs to no fixed swatch, so the selection moves to the own colour row:
        // from row 2 to row 4, for example.
        if (ui->skinSampler->currentRow() != kOwnColorType)
            ui->skinSampler->setCurrentRow(kOwnColorType);
        m_keepStoredToning = false;
        // Assigned after the row change, so the mixed colour is the one that stays.
        m_skinColor = color;
        emit changed(moving);
    });
    // Blush has no stored type, only a colour, so there is no row to keep in step.
    connect(ui->blushSampler, &ColorSamplerWidget::currentColorChanged, this, [this](QColor color) {
        m_blushColor = color;
        emit changed(false);
    });
    connect(ui->blushHsv, &HsbColorWidget::currentColorChanged, this, [this](QColor color, bool moving) {
        m_blushColor = color;
        emit changed(moving);
    });
}

void MakeupWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->toningSlider->setDefault(d.fbSkinToning);
    ui->blushSlider->setDefault(d.fbBlush);
}

void MakeupWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    // Without parameters there is nothing to write to, and the call does nothing.
    if (!p)
        return;
    p->bGroupMakeup = ui->makeupRadioButton->isChecked();
    p->fbSkinToningOn = ui->toningCheckBox->isChecked();
    p->fbSkinToning = ui->toningSlider->value();
    p->fbSkinToningMode = ui->areaComboBox->currentIndex();
    // Writing the row and the shown colour instead would replace an unknown type by 4 as soon as
    // any other control was changed.
    if (m_keepStoredToning) {
        p->fbSkinToningType = m_storedToningType;
        p->colorSkinToning = m_storedToningColor;
    } else {
        const int row = ui->skinSampler->currentRow();
        // Row 2 is stored as type 2; no current row (-1) is stored as an own colour, type 4.
        p->fbSkinToningType = row >= 0 ? row : kOwnColorType;
        // rgb() sets the alpha byte to 0xFF, whatever the field held before; fromField ignores
        // that byte on reading.
        p->colorSkinToning = m_skinColor.rgb();
    }
    p->fbBlushOn = ui->blushCheckBox->isChecked();
    p->fbBlush = ui->blushSpinBox->value();
    p->colorBlush = m_blushColor.rgb();
}

void MakeupWidget::readParams(const QLMVParams* params)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    // Without parameters the controls keep what they show.
    if (p) {
        ui->makeupRadioButton->setChecked(p->bGroupMakeup);
        ui->toningCheckBox->setChecked(p->fbSkinToningOn);
        ui->toningSpinBox->setValue(p->fbSkinToning);
        ui->toningSlider->setValue(p->fbSkinToning);
        const int mode = p->fbSkinToningMode;
        // A mode outside the list leaves the box without a selection: with two entries, a mode of
        // 5 gives index -1.
        ui->areaComboBox->setCurrentIndex(mode >= 0 && mode < ui->areaComboBox->count() ? mode : -1);

        const int type = p->fbSkinToningType;
        m_keepStoredToning = false;
        if (type == kOwnColorType) {
            // 0xFF804020, for example, becomes red 128, green 64 and blue 32.
            m_skinColor = fromField(p->colorSkinToning);
            ui->skinSampler->setCurrentColor(m_skinColor);
            ui->skinHsv->setCurrentColor(m_skinColor);
        } else if (type >= 0 && type < kOwnColorType) {
            // For types 0 to 3 the swatch decides: the colour is read back from the sampler and
            // the stored one is not used. fillParams then writes the swatch's colour.
            ui->skinSampler->setCurrentRow(type);
            m_skinColor = ui->skinSampler->currentColor();
            ui->skinHsv->setCurrentColor(m_skinColor);
        } else {
            // A type that names no swatch: no row current, the stored colour shown, and both
            // written back unchanged.
            m_keepStoredToning = true;
            m_storedToningType = type;
            m_storedToningColor = p->colorSkinToning;
            m_skinColor = fromField(p->colorSkinToning);
            ui->skinSampler->setCurrentRow(-1);
            ui->skinSampler->setCurrentColor(m_skinColor);
            ui->skinHsv->setCurrentColor(m_skinColor);
        }

        ui->blushCheckBox->setChecked(p->fbBlushOn);
        ui->blushSpinBox->setValue(p->fbBlush);
        ui->blushSlider->setValue(p->fbBlush);
        m_blushColor = fromField(p->colorBlush);
        ui->blushSampler->setCurrentColor(m_blushColor);
        ui->blushHsv->setCurrentColor(m_blushColor);
    }
    // Puts back the earlier state instead of plainly unblocking, so a block set by the caller
    // stays in force.
    blockSignals(wasBlocked);
}

void MakeupWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-makeupgroup.html")));
}

void MakeupWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
