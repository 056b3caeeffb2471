/*
 * Connects the preprocessing controls for exposure, neutral density and input look with block 0 of
 * a parameter stack. User changes leave as the changed signal, fillParams writes the controls into
 * the record and readParams loads them from it. Exposure exists in three forms that must agree:
 * the spin box's decimal value, the slider's whole steps of 0.05, and the offset integer in the
 * record. A look that is not in the list is remembered in m_keptLook, so that reading and writing
 * back does not lose it.
 */
#include "PreprocessWidget.h"

#include "LookGroup.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_PreprocessWidget.h"

#include <QAction>
#include <QDesktopServices>
#include <QStandardItemModel>

#include <cmath>

namespace {
// Spin-box values are two-decimal numbers held in binary: 0.15 * 20 lands a hair below 3.
// The nudge keeps every step whole before truncating, which still truncates typed fractions.
const double kNudge = 1e-9;

double truncated(double v) { return v < 0 ? std::ceil(v - kNudge) : std::floor(v + kNudge); }
}  // namespace

// The stored number has the opposite sign and starts at a magnitude of 20: 0.5 becomes 1.5 * -20 =
// -30, -0.5 becomes 30, and 0 becomes -20. Nothing strictly between -20 and 20 is ever produced.
int PreprocessWidget::encodeExposure(double e)
{
    return int(truncated(e >= 0.0 ? (e + 1.0) * -20.0 : (e - 1.0) * -20.0));
}

// Reverses encodeExposure: -30 gives 1.5 and then 0.5, and 30 gives -0.5. Stored numbers from -20
// to 20 all read as 0.
double PreprocessWidget::decodeExposure(int stored)
{
    const double x = double(stored) / -20.0;
    if (x >= 1.0)
        return x - 1.0;
    if (x <= -1.0)
        return x + 1.0;
    return 0.0;
}

PreprocessWidget::PreprocessWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::PreprocessWidget)
{
    ui->setupUi(this);
    setFixedWidth(305);
    // The wheel changes a control only once it has the focus, as on the other panels: without
    // it, turning the wheel to scroll the panel list changed the values under the pointer.
    installWheelFilters();
    setGroupEnabler(ui->preprocessRadioButton);
    addEnablerGroup({ui->evCheckBox, ui->evSlider, ui->evDoubleSpinBox, ui->evLabel});
    addEnablerGroup({ui->ndCheckBox, ui->ndStrengthSlider, ui->ndStrengthSpinBox});
    addEnablerGroup(
        {ui->lutCheckBox, ui->lutComboBox, ui->lutStrengthSlider, ui->lutStrengthSpinBox, ui->lutStrengthLabel});
    m_showAction = new QAction(tr("Preprocessing"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_P));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowPreprocessTool"), m_showAction, ui->showButton, true);
    ui->groupBox->setVisible(ui->showButton->isChecked());
    connect(ui->preprocessRadioButton, &QRadioButton::toggled, this, &PreprocessWidget::preprocessRadioButtonToggled);

    // Before the change notices, so the spin box is updated before the slider's changed arrives.
    connect(ui->evSlider, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
            [this](int value, bool) { ui->evDoubleSpinBox->setValue(value / 20.0); }, Qt::QueuedConnection);
    connect(ui->evDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &PreprocessWidget::evSpinboxChanged);
    // activated is sent only when the user picks an entry, so the remembered look survives
    // selections made by code and is dropped on a real choice.
    connect(ui->lutComboBox, QOverload<int>::of(&QComboBox::activated), this, [this] { m_keptLook.clear(); });

    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &PreprocessWidget::helpButtonClicked);
    // The toggled connection fires only on a change, so the help icon for the initial state is set
    // by hand.
    preprocessRadioButtonToggled(ui->preprocessRadioButton->isChecked());
}

PreprocessWidget::~PreprocessWidget() { delete ui; }

void PreprocessWidget::setupChangedConnections()
{
    // Check boxes, the group button and the list have no dragging phase and report false; sliders
    // and spin boxes pass on their own moving flag.
    auto now = [this] { emit changed(false); };
    connect(ui->preprocessRadioButton, &QRadioButton::toggled, this, now);
    for (QCheckBox* b : {ui->evCheckBox, ui->lutCheckBox, ui->ndCheckBox})
        connect(b, &QCheckBox::toggled, this, now);
    connect(ui->lutComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, now);
    for (SliderWrapper* s : {ui->ndStrengthSlider, ui->lutStrengthSlider, ui->evSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->lutStrengthSpinBox, ui->ndStrengthSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    connect(ui->evDoubleSpinBox, QOverload<double, bool>::of(&DoubleSpinBoxWrapper::valueChanged), this,
            [this](double, bool moving) { emit changed(moving); });
}

void PreprocessWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->ndStrengthSlider->setDefault(d.iNeutralDensity);
    ui->lutStrengthSlider->setDefault(d.iInLUTstrength);
    // The slider counts steps from 0 and not the stored form, so its neutral position is a plain
    // 0.
    ui->evSlider->setDefault(0);
}

void PreprocessWidget::evSpinboxChanged(double value)
{
    // One slider step is 0.05: a spin box value of 0.15 sets the slider to 3.
    ui->evSlider->setValue(int(truncated(value * 20.0)));
}

void PreprocessWidget::setInputLooks(QList<LookGroup*> groups)
{
    ui->lutComboBox->clear();
    m_groups = groups;
    // The model is a child of the combo box and is freed with it at the latest.
    auto* model = new QStandardItemModel(ui->lutComboBox);
    for (LookGroup* group : groups) {
        if (!group)
            continue;
        auto* heading = new QStandardItem(group->name());
        // Enabled but not selectable, so a group name serves as a heading and cannot be chosen as
        // a look.
        heading->setFlags(Qt::ItemIsEnabled);
        for (Look* look : group->looks()) {
            auto* item = new QStandardItem(look->name());
            // fillParams reads this identifier text back and readParams searches for it, so both
            // must use the same role.
            item->setData(look->guid(), Qt::UserRole);
            item->setData(look->name(), Qt::ToolTipRole);
            heading->appendRow(item);
        }
        model->appendRow(heading);
    }
    ui->lutComboBox->setModel(model);
    ui->lutCheckBox->setCheckable(!groups.isEmpty());
}

void PreprocessWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupPreprocess = ui->preprocessRadioButton->isChecked();
    p->bPreprocessEV = false;
    // When the box is not ticked, iPreprocessEV keeps the number the record already had.
    if (ui->evCheckBox->isChecked()) {
        p->bPreprocessEV = true;
        p->iPreprocessEV = encodeExposure(ui->evDoubleSpinBox->value());
    }
    p->bNeutralDensity = ui->ndCheckBox->isChecked();
    p->iNeutralDensity = ui->ndStrengthSpinBox->value();
    p->binLUT = false;
    if (ui->lutCheckBox->isChecked()) {
        p->binLUT = true;
        // Cleared first, so a current entry without an identifier leaves the zero identifier and
        // not the record's earlier look.
        p->inLUT = zeroGuid();
        if (ui->lutComboBox->currentIndex() < 0 && !m_keptLook.isEmpty()) {
            p->inLUT = guidFromString(m_keptLook.toStdString());
        } else {
            const QVariant data = ui->lutComboBox->currentData(Qt::UserRole);
            if (data.isValid())
                p->inLUT = guidFromString(data.toString().toStdString());
        }
    }
    p->iInLUTstrength = ui->lutStrengthSpinBox->value();
}

void PreprocessWidget::readParams(const QLMVParams* params)
{
    // Blocks only this widget's own signals; the controls still notify each other. The earlier
    // state is put back at the end, so a block set by the caller stays in force.
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (p) {
        ui->preprocessRadioButton->setChecked(p->bGroupPreprocess);
        ui->evCheckBox->setChecked(p->bPreprocessEV);
        const double e = decodeExposure(p->iPreprocessEV);
        ui->evDoubleSpinBox->setValue(e);
        // Works on the stored integer to get whole steps without rounding: -30 gives 30 - 20 = 10,
        // and 30 gives -10.
        const long magnitude = std::labs(long(p->iPreprocessEV)) - 20;
        // Without the test for 0, a stored 0 would give a magnitude of -20 and move the slider off
        // its centre.
        const int slider = e == 0.0 ? 0 : int(e > 0 ? magnitude : -magnitude);
        ui->evSlider->setValue(slider);
        ui->ndCheckBox->setChecked(p->bNeutralDensity);
        ui->ndStrengthSpinBox->setValue(p->iNeutralDensity);
        ui->ndStrengthSlider->setValue(p->iNeutralDensity);
        ui->lutCheckBox->setChecked(p->binLUT);
        ui->lutStrengthSpinBox->setValue(p->iInLUTstrength);
        ui->lutStrengthSlider->setValue(p->iInLUTstrength);
        if (!(p->inLUT == zeroGuid())) {
            const QString text = QString::fromStdString(stringFromGuid(p->inLUT));
            // The looks sit one level below the headings, so the search has to be recursive.
            const QModelIndex found = ui->lutComboBox->findIndex(text, Qt::UserRole, Qt::MatchRecursive);
            if (found.isValid()) {
                ui->lutComboBox->selectIndex(found);
                m_keptLook.clear();
            } else {
                // Index -1 together with m_keptLook is the state fillParams checks for to write
                // the unlisted look back.
                ui->lutComboBox->setCurrentIndex(-1);
                m_keptLook = text;
            }
        }
    }
    blockSignals(wasBlocked);
}

void PreprocessWidget::postApply(QLMVParams*, LMVDetector*) {}

void PreprocessWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-preprocessgroup.html")));
}

void PreprocessWidget::preprocessRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
