/*
 * Couples three amounts, each with a check box, slider and spin box, plus a grain list, to the
 * first parameter set of a QLMVParams. User changes leave as changed(), whose flag tells a drag in
 * progress from a settled value; the receiver can then collect the values with fillParams().
 * readParams() goes the other way and blocks the panel's signals while it sets the controls. The
 * spin boxes are the source for stored amounts, so the sliders have to keep feeding them.
 */
#include "FaceWidget.h"

#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_FaceWidget.h"

#include <QAction>
#include <QDesktopServices>

#include <utility>

FaceWidget::FaceWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::FaceWidget)
{
    ui->setupUi(this);
    // The box follows its slider through its reporting setter, so a slider move is reported by
    // the box as well. (The box drives the slider silently: form.)
    const std::pair<SliderWrapper*, SpinBoxWrapper*> pairs[] = {{ui->contouringSlider, ui->contouringSpinBox}, {ui->whiteningSlider, ui->whiteningSpinBox}, {ui->sharpeningSlider, ui->sharpeningSpinBox}};
    // The overload with a single int is picked explicitly, because the wrappers also have a
    // valueChanged that carries the moving flag.
    for (const auto& pair : pairs)
        connect(pair.first, QOverload<int>::of(&QSlider::valueChanged), pair.second,
                QOverload<int>::of(&QSpinBox::setValue));
    setFixedWidth(305);
    installWheelFilters();
    populateVisualComboBox();
    setGroupEnabler(ui->faceRadioButton);
    addEnablerGroup({ui->contouringCheckBox, ui->contouringSlider, ui->contouringSpinBox});
    addEnablerGroup({ui->whiteningCheckBox, ui->whiteningSlider, ui->whiteningSpinBox});
    // The grain list belongs to the sharpening group, as it has no meaning without that amount.
    addEnablerGroup({ui->sharpeningCheckBox, ui->sharpeningSlider, ui->sharpeningSpinBox, ui->sharpeningTypeComboBox});
    m_showAction = new QAction(tr("Face"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_F));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowFaceTool"), m_showAction, ui->showButton, false);
    connect(ui->faceRadioButton, &QRadioButton::toggled, this, &FaceWidget::groupRadioButtonToggled);
    setupChangedConnections();
    setupSliderDefaults();
    connect(ui->helpButton, &QPushButton::clicked, this, &FaceWidget::helpButtonClicked);
    // Sets the help icon for the initial state, which no toggled signal has announced.
    groupRadioButtonToggled(ui->faceRadioButton->isChecked());
}

FaceWidget::~FaceWidget() { delete ui; }

void FaceWidget::populateVisualComboBox()
{
    // The position in this table is the value stored in fbLipSharpType: 0 is Fine, 1 Medium, 2
    // Coarse. Reordering the entries or inserting one before the end would change the meaning of
    // stored parameters.
    const struct {
        const char* text;
        const char* picture;
    } entries[] = {{QT_TR_NOOP("Fine"), "LIPS_Fine"}, {QT_TR_NOOP("Medium"), "LIPS_Medium"},
                   {QT_TR_NOOP("Coarse"), "LIPS_Coarse"}};
    for (const auto& e : entries) {
        const QString name = QLatin1String(e.picture);
        // QT_TR_NOOP only marks the texts for translation; tr() looks them up here, when the list
        // is filled.
        ui->sharpeningTypeComboBox->addVisualItem(tr(e.text), dropDownPicture(name, true),
                                                  dropDownPicture(name, false));
    }
}

void FaceWidget::setupChangedConnections()
{
    // Switches and the grain list have no drag phase, so they report a settled change at once.
    auto now = [this] { emit changed(false); };
    connect(ui->faceRadioButton, &QRadioButton::toggled, this, now);
    for (QCheckBox* box : {ui->contouringCheckBox, ui->whiteningCheckBox, ui->sharpeningCheckBox})
        connect(box, &QCheckBox::toggled, this, now);
    connect(ui->sharpeningTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, now);
    // The queued connection delivers the report from the event loop, after the slider's other
    // direct handlers have run. By then the spin box, from which fillParams() reads, has taken
    // over the new value.
    for (SliderWrapper* s : {ui->contouringSlider, ui->whiteningSlider, ui->sharpeningSlider})
        connect(s, QOverload<int, bool>::of(&SliderWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* s : {ui->contouringSpinBox, ui->whiteningSpinBox, ui->sharpeningSpinBox})
        connect(s, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged), this,
                [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
}

void FaceWidget::setupSliderDefaults()
{
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui->contouringSlider->setDefault(d.fbFaceSlim);
    ui->whiteningSlider->setDefault(d.fbTeeth);
    ui->sharpeningSlider->setDefault(d.fbLipSharp);
}

void FaceWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    // With no parameter object or no first set there is nothing to write to.
    if (!p)
        return;
    p->bGroupFace = ui->faceRadioButton->isChecked();
    // Each effect starts as off, and its amount is written only when its box is checked. With a
    // stored fbTeeth of 40 and an unchecked box showing 55, fbTeethOn becomes false and fbTeeth
    // stays 40.
    p->fbFaceSlimOn = false;
    if (ui->contouringCheckBox->isChecked()) {
        p->fbFaceSlim = ui->contouringSpinBox->value();
        p->fbFaceSlimOn = true;
    }
    p->fbTeethOn = false;
    if (ui->whiteningCheckBox->isChecked()) {
        p->fbTeethOn = true;
        p->fbTeeth = ui->whiteningSpinBox->value();
    }
    p->fbLipSharpOn = false;
    if (ui->sharpeningCheckBox->isChecked()) {
        p->fbLipSharpOn = true;
        p->fbLipSharp = ui->sharpeningSpinBox->value();
        // No entry shown (a stored grain the list lacks): the stored one stays.
        if (ui->sharpeningTypeComboBox->currentIndex() >= 0)
            p->fbLipSharpType = ui->sharpeningTypeComboBox->currentIndex();
    }
}

void FaceWidget::readParams(const QLMVParams* params)
{
    // Setting the check boxes and the list below fires their handlers at once; with the panel
    // blocked, the changed() they emit goes nowhere, so loading parameters is not reported as an
    // edit.
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (p) {
        ui->faceRadioButton->setChecked(p->bGroupFace);
        ui->contouringCheckBox->setChecked(p->fbFaceSlimOn);
        ui->contouringSpinBox->setValue(p->fbFaceSlim);
        // Box and slider are both set explicitly, so the pair agrees without relying on one to
        // drive the other.
        ui->contouringSlider->setValue(p->fbFaceSlim);
        ui->whiteningCheckBox->setChecked(p->fbTeethOn);
        ui->whiteningSpinBox->setValue(p->fbTeeth);
        ui->whiteningSlider->setValue(p->fbTeeth);
        ui->sharpeningCheckBox->setChecked(p->fbLipSharpOn);
        ui->sharpeningSpinBox->setValue(p->fbLipSharp);
        ui->sharpeningSlider->setValue(p->fbLipSharp);
        const int type = p->fbLipSharpType;
        // With the three entries, a stored 2 selects Coarse, while 3 or -1 selects nothing.
        // fillParams() skips an index of -1, so an unknown grain survives a read followed by a
        // fill.
        ui->sharpeningTypeComboBox->setCurrentIndex(type >= 0 && type < ui->sharpeningTypeComboBox->count() ? type
                                                                                                           : -1);
    }
    // Puts back the earlier state, so an outer block by the caller stays in force.
    blockSignals(wasBlocked);
}

void FaceWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-facegroup.html")));
}

void FaceWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
