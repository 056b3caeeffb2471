/*
 * Runs the background-balancing panel: it keeps buttons, sliders and labels in step with two state
 * numbers and asks for the real work through jobPostprocessingAction. setBGBalEnabled prepares the
 * panel for a job and resets m_syncState; the apply slot, the disable slot and the header switch
 * then move that number. readParams and fillParams carry the values between the form and the first
 * LMVParams entry, and postApply sets the controls to what the current state allows.
 */
#include "JobPostprocessingWidget.h"

#include "JobPostprocessingWidgetForm.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QDesktopServices>
#include <QSettings>

namespace {
const char* const kRed = "QSlider::sub-page:horizontal {background-color: red };";
const char* const kYellow = "QSlider::sub-page:horizontal {background-color: yellow };";
const char* const kGreen = "QSlider::sub-page:horizontal {background-color: green };";
}  // namespace

JobPostprocessingWidget::JobPostprocessingWidget(QWidget* parent)
    : GenericToolWidget(parent), ui(new Ui_JobPostprocessingWidget)
{
    // The text must match the type as the signal declares it, class name included, or a queued
    // connection could not carry the action.
    qRegisterMetaType<JobPostrpocessAction>("JobPostprocessingWidget::JobPostrpocessAction");
    ui->setupUi(this);
    setFixedWidth(305);

    m_showAction = new QAction(tr("Background Balancing"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_B));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowBGBalTool"), m_showAction, ui->showButton, true);
    ui->groupBox->setVisible(ui->showButton->isChecked());
    ui->groupBox1->setVisible(ui->showButton->isChecked());

    m_haloAction = new QAction(tr("Halo Reduction"), this);
    m_haloAction->setCheckable(true);
    const bool halo = lmv::readFlag(QSettings(), QStringLiteral("ShowBGBalHaloTool"), false);
    // The saved state goes to the action, the button and the box before the connections below
    // exist, so loading it does not write the setting back.
    m_haloAction->setChecked(halo);
    ui->showHaloControls->setChecked(halo);
    ui->showHaloControls->setArrowType(halo ? Qt::DownArrow : Qt::LeftArrow);
    ui->BGImagegroupBox->setVisible(halo);
    // Action and button drive each other; toggled fires only on a real change, so the exchange
    // ends after one round.
    connect(ui->showHaloControls, &QToolButton::toggled, m_haloAction, &QAction::setChecked);
    connect(m_haloAction, &QAction::toggled, ui->showHaloControls, &QToolButton::setChecked);
    connect(m_haloAction, &QAction::toggled, this, [this](bool on) {
        ui->showHaloControls->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
        ui->BGImagegroupBox->setVisible(on);
        QSettings().setValue(QStringLiteral("ShowBGBalHaloTool"), on);
    });
    addAction(m_haloAction);

    ui->applied_label->hide();
}

JobPostprocessingWidget::~JobPostprocessingWidget() { delete ui; }

QString JobPostprocessingWidget::helpPage()
{
    return helpUrl(QStringLiteral("/assets/redirect/v3-help-bgbalancing.html")).toString();
}

void JobPostprocessingWidget::disableBody()
{
    for (QWidget* w : {static_cast<QWidget*>(ui->topGroup), static_cast<QWidget*>(ui->BGEnablecheckBox),
                       static_cast<QWidget*>(ui->btnToAverage), static_cast<QWidget*>(ui->btnToCurrent),
                       static_cast<QWidget*>(ui->groupBox1), static_cast<QWidget*>(ui->groupBox),
                       static_cast<QWidget*>(ui->showHaloControls)})
        w->setEnabled(false);
}

void JobPostprocessingWidget::showApplied(const QString& text, const QString& style, bool enabled)
{
    ui->applied_label->setText(text);
    ui->applied_label->setStyleSheet(style);
    ui->applied_label->setEnabled(enabled);
    ui->applied_label->setVisible(true);
}

void JobPostprocessingWidget::setBGBalEnabled(int state)
{
    if (state == 1) {
        enableControls(true);
        // Has to run before the switch is checked: it sets m_syncState to -1, so the toggled slot
        // stops at its state test and does not apply balancing again. It also emits unsyncAll, so
        // receivers hear of the reset. The label it shows is hidden afterwards.
        on_UnSyncAllBGButton_clicked();
        ui->jobPostprocessingRadioButton->setChecked(true);
        ui->applied_label->hide();
        ui->mainLabel->setText(tr("Sync all images to:"));
    } else if (state == 2) {
        disableBody();
        // Both texts go into one arg call, which fills the places in a single pass; a percent code
        // inside the address is therefore not mistaken for the second place.
        ui->mainLabel->setText(QStringLiteral("<p><a href=\"%1\"><span style=\"color:red;\">%2</span></a></p>")
                                   .arg(helpPage().toHtmlEscaped(),
                                        tr("This feature was disabled in the Session Configuration dialog.")));
    }
    m_balancingState = state;
    m_syncState = 0;
}

void JobPostprocessingWidget::enableControls(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->topGroup), static_cast<QWidget*>(ui->btnToAverage),
                       static_cast<QWidget*>(ui->btnToCurrent), static_cast<QWidget*>(ui->groupBox1),
                       static_cast<QWidget*>(ui->groupBox), static_cast<QWidget*>(ui->showHaloControls)})
        w->setEnabled(on);
    // The check box concerns the current image and opens only while balancing is applied to the
    // job.
    ui->BGEnablecheckBox->setEnabled(false);
    if (on && m_syncState == 1) {
        showApplied(tr("Applied"), QStringLiteral("color:rgba(70,210,242,255)"), true);
        ui->BGEnablecheckBox->setEnabled(true);
    }
}

void JobPostprocessingWidget::postApply(QLMVParams*, LMVDetector*)
{
    // State 2 means the header switch is off: the controls stay disabled until it is switched on
    // and the apply that follows ends here with state 1.
    enableControls(m_balancingState == 1 && m_syncState < 2);
}

void JobPostprocessingWidget::readParams(const QLMVParams* params)
{
    // Blocks the panel's own signal, not those of the sliders: their slots still run and recolour
    // the bars, but the syncCurrent they emit is dropped, so showing parameters does not start a
    // new apply.
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = params ? params->params(0) : nullptr;
    if (p) {
        ui->expoSpinBox->setValue(p->bgm_iExposure);
        ui->expoSlider->setValue(p->bgm_iExposure);
        ui->deviationSpinBox->setValue(p->bgm_iTolerance);
        ui->deviationSlider->setValue(p->bgm_iTolerance);
        ui->BGSpinBox->setValue(p->bgm_iBG);
        ui->BGSlider->setValue(p->bgm_iBG);
        ui->FGSpinBox->setValue(p->bgm_iFG);
        ui->FGSlider->setValue(p->bgm_iFG);
        ui->BGEnablecheckBox->setChecked(p->bgm_bEnabled);
    } else if (!params) {
        // No parameter object at all closes the panel; an object without a first entry leaves
        // values and controls as they are.
        disableBody();
    }
    blockSignals(wasBlocked);
}

void JobPostprocessingWidget::fillParams(QLMVParams* params)
{
    LMVParams* p = params ? params->params(0) : nullptr;
    if (!p)
        return;
    // Must come before the assignments, or it could overwrite the panel's values.
    QLMVPlatform::initializeDefaultParams(p);
    p->bgm_iExposure = ui->expoSpinBox->value();
    p->bgm_iTolerance = ui->deviationSpinBox->value();
    p->bgm_iBG = ui->BGSpinBox->value();
    p->bgm_iFG = ui->FGSpinBox->value();
    p->bgm_bEnabled = ui->BGEnablecheckBox->isChecked();
}

void JobPostprocessingWidget::on_SyncAllBGButton_clicked()
{
    if (m_syncState == 0)
        showApplied(tr("Working..."), ui->applied_label->styleSheet(), true);
    emit jobPostprocessingAction(ui->btnToAverage->isChecked() ? syncAllToAverage : syncAllToCurrent);
    ui->BGImagegroupBox->setEnabled(true);
    ui->BGEnablecheckBox->setEnabled(true);
    ui->SyncAllBGButton->setEnabled(false);
    ui->UnSyncAllBGButton->setEnabled(true);
    m_syncState = 1;
}

void JobPostprocessingWidget::on_UnSyncAllBGButton_clicked()
{
    emit jobPostprocessingAction(unsyncAll);
    ui->BGImagegroupBox->setEnabled(false);
    ui->BGEnablecheckBox->setEnabled(false);
    ui->SyncAllBGButton->setEnabled(true);
    ui->UnSyncAllBGButton->setEnabled(false);
    m_syncState = -1;
    showApplied(tr("Disabled"), QString(), false);
}

void JobPostprocessingWidget::on_jobPostprocessingRadioButton_toggled(bool checked)
{
    ui->helpButton->setIcon(QIcon(checked ? QStringLiteral(":/Style/Images/question-on.svg")
                                          : QStringLiteral(":/Style/Images/question-off.svg")));
    // Balancing that was not applied, or was turned off with the disable button, is left alone;
    // only the icon changes.
    if (m_syncState <= 0)
        return;
    if (checked) {
        on_SyncAllBGButton_clicked();
    } else {
        // Remembers that balancing was on: switching off goes from 1 to 2, and switching on again
        // goes back to 1 through the apply slot.
        m_syncState = 2;
        emit jobPostprocessingAction(unsyncAll);
        showApplied(tr("Disabled"), QString(), false);
    }
}

void JobPostprocessingWidget::on_helpButton_clicked() { QDesktopServices::openUrl(QUrl(helpPage())); }

void JobPostprocessingWidget::on_BGSlider_valueChanged()
{
    if (ui->BGEnablecheckBox->isChecked())
        emit jobPostprocessingAction(syncCurrent);
    const int v = ui->BGSlider->value();
    // Up to 50 is red, 51 to 70 yellow, from 71 green.
    ui->BGSlider->setStyleSheet(QLatin1String(v <= 50 ? kRed : (v <= 70 ? kYellow : kGreen)));
}

void JobPostprocessingWidget::on_FGSlider_valueChanged()
{
    if (ui->BGEnablecheckBox->isChecked())
        emit jobPostprocessingAction(syncCurrent);
    const int v = ui->FGSlider->value();
    // The scale runs the other way: up to 29 green, 30 to 49 yellow, from 50 red.
    ui->FGSlider->setStyleSheet(QLatin1String(v <= 29 ? kGreen : (v <= 49 ? kYellow : kRed)));
}

// A changed value or target makes the last apply out of date, so applying is allowed again.
void JobPostprocessingWidget::on_expoSlider_valueChanged() { ui->SyncAllBGButton->setEnabled(true); }
void JobPostprocessingWidget::on_deviationSlider_valueChanged() { ui->SyncAllBGButton->setEnabled(true); }
void JobPostprocessingWidget::on_btnToAverage_clicked() { ui->SyncAllBGButton->setEnabled(true); }
void JobPostprocessingWidget::on_btnToCurrent_clicked() { ui->SyncAllBGButton->setEnabled(true); }

void JobPostprocessingWidget::on_BGEnablecheckBox_clicked()
{
    // Reacts to clicked, not toggled, so the setChecked call in readParams does not come here.
    emit jobPostprocessingAction(ui->BGEnablecheckBox->isChecked() ? syncCurrent : unsyncCurrent);
}
