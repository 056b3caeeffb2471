/*
 * Runs the panel around m_rawSupported, which setRawProperties sets for the current image: on a
 * supported raw file the switch is held on and the raw controls appear, otherwise the body is
 * disabled and a notice is shown. fillParamsRaw and readParamsRaw carry the switch and lens
 * correction to and from the raw record. Values set from code block the panel's own signals, while
 * the child widgets' signals still reach the handlers here. The choice in the header menu goes
 * straight to the settings.
 */
#include "RAWAdjustmentsWidget.h"

#include "RAWAdjustmentsWidgetForm.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QMenu>
#include <QSettings>
#include <QWidgetAction>

namespace {
const char* const kOpenSetting = "AlwaysOpenRawEditor";
}

RAWAdjustmentsWidget::RAWAdjustmentsWidget(QWidget* parent)
    : GenericToolWidget(parent), ui(new Ui_RAWAdjustmentsWidget)
{
    // Registered under the spelling used in the signal requestEditor, so that the mode can travel
    // through a queued connection.
    qRegisterMetaType<EditorMode>("RAWAdjustmentsWidget::EditorMode");
    ui->setupUi(this);
    setFixedWidth(305);
    installWheelFilters();
    setGroupEnabler(ui->RawRadioButton);
    addEnablerGroup({ui->RawLensCheckBox});
    addEnablerGroup({ui->reprocessButton});
    addEnablerGroup({ui->reprocessAllButton});

    m_showAction = new QAction(tr("RAW Adjustments"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_R));
    m_showAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    setupShowButton(QStringLiteral("ShowRawTool"), m_showAction, ui->showButton, false);
    // The form's toggled() link reacts to changes alone, so the body is matched here to the state
    // the button already has.
    ui->groupBox->setVisible(ui->showButton->isChecked());

    // The notice keeps its 22 pixels of height while hidden, so hiding it does not shorten the
    // body.
    QSizePolicy keep = ui->RawNotSupportedLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui->RawNotSupportedLabel->setSizePolicy(keep);
    ui->RawNotSupportedLabel->show();
    for (QWidget* w : {static_cast<QWidget*>(ui->RawCameraLabel), static_cast<QWidget*>(ui->RawLensLabel),
                       static_cast<QWidget*>(ui->RawLensCheckBox), static_cast<QWidget*>(ui->reprocessButton),
                       static_cast<QWidget*>(ui->reprocessAllButton)})
        w->hide();

    // After the by-name slot, so that the icon is set before the switch is held on.
    connect(ui->RawRadioButton, &QRadioButton::toggled, this, [this] {
        // Switching off on a supported image is undone here: setChecked(true) re-enters this
        // handler, where it changes nothing more, and both passes send changed().
        if (m_rawSupported) {
            ui->groupBox->setEnabled(true);
            ui->RawRadioButton->setChecked(true);
        }
        emit changed();
    });
    connect(ui->helpButton, &QPushButton::clicked, this, &RAWAdjustmentsWidget::helpButtonClicked);
    connect(ui->RawLensCheckBox, &QCheckBox::toggled, this, [this] { emit changed(); });
    connect(ui->reprocessButton, &QPushButton::clicked, this, [this] { emit requestEditor(SingleFile); });
    connect(ui->reprocessAllButton, &QPushButton::clicked, this, [this] { emit requestEditor(AllFiles); });

    m_rawActionGroup = new QActionGroup(this);
    m_rawActionGroup->setExclusive(true);
    m_openInRawEditorAction = new QAction(tr("Open in RAW Editor"), this);
    m_openInMainWindowAction = new QAction(tr("Open in Lumivant"), this);
    m_askOnOpenAction = new QAction(tr("Ask when I open RAW files"), this);
    const QList<QPair<QAction*, int>> choices = {
        {m_openInRawEditorAction, ALWAYS}, {m_openInMainWindowAction, NEVER}, {m_askOnOpenAction, ASK}};
    for (const auto& choice : choices) {
        choice.first->setCheckable(true);
        m_rawActionGroup->addAction(choice.first);
        const int value = choice.second;
        // triggered() comes from a user's choice and not from setChecked(), so marking the stored
        // row below writes nothing back.
        connect(choice.first, &QAction::triggered, this,
                [value] { QSettings().setValue(QLatin1String(kOpenSetting), value); });
    }
    m_rawMenu = new QMenu(this);
    m_rawMenu->setObjectName(QStringLiteral("rawMenu"));
    m_rawMenu->addAction(createTextSeparator(tr("Action to take when loading RAW files:")));
    for (const auto& choice : choices)
        m_rawMenu->addAction(choice.first);
    // A choice outside the three marks none.
    const int stored = lmv::readEnum(QSettings(), QLatin1String(kOpenSetting), ASK, ALWAYS, ASK, -1);
    for (const auto& choice : choices)
        if (choice.second == stored)
            choice.first->setChecked(true);
    ui->rawMenuButton->setMenu(m_rawMenu);
}

RAWAdjustmentsWidget::~RAWAdjustmentsWidget() { delete ui; }

// The action takes over the label and the panel owns the action, so a caller deletes neither.
QWidgetAction* RAWAdjustmentsWidget::createTextSeparator(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral(
        "color:rgba(155,155,155,255); font-size: 13px; font-family: 'Open Sans';padding: 0 6px 3px 6px"));
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(label);
    return action;
}

void RAWAdjustmentsWidget::on_RawRadioButton_toggled(bool checked)
{
    ui->helpButton->setIcon(QIcon(checked ? QStringLiteral(":/Style/Images/question-on.svg")
                                          : QStringLiteral(":/Style/Images/question-off.svg")));
}

void RAWAdjustmentsWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-rawgroup.html")));
}

// Writes two fields and leaves the rest of the record as it was; a null record is ignored.
void RAWAdjustmentsWidget::fillParamsRaw(QSharedPointer<LMVRAWParams> params)
{
    if (!params)
        return;
    params->bUseParams = ui->RawRadioButton->isChecked();
    params->bLensCorrection = ui->RawLensCheckBox->isChecked();
}

void RAWAdjustmentsWidget::readParamsRaw(QSharedPointer<LMVRAWParams> params)
{
    if (!params)
        return;
    const bool wasBlocked = blockSignals(true);
    // On a supported raw image a false value does not last: the toggled() handler turns the switch
    // back on, with changed() held back by the block.
    ui->RawRadioButton->setChecked(params->bUseParams);
    ui->RawLensCheckBox->setChecked(params->bLensCorrection);
    // Restores the earlier state, so a caller that had already blocked the panel stays blocked.
    blockSignals(wasBlocked);
}

void RAWAdjustmentsWidget::postApplyRaw(QSharedPointer<LMVRAWParams>) {}

void RAWAdjustmentsWidget::setRawProperties(bool isRaw, const QString& camera, const QString& lens)
{
    const bool wasBlocked = blockSignals(true);
    // Set before the switch is touched: with the old value still true, setChecked(false) below
    // would be turned back to on by the toggled() handler.
    m_rawSupported = isRaw;
    const QList<QWidget*> rawOnly = {ui->RawCameraLabel, ui->RawLensLabel, ui->reprocessButton,
                                     ui->reprocessAllButton, ui->RawLensCheckBox};
    if (isRaw) {
        ui->RawRadioButton->setChecked(true);
        ui->RawNotSupportedLabel->hide();
        for (QWidget* w : rawOnly)
            w->show();
        ui->RawCameraLabel->setText(camera);
        ui->RawLensLabel->setText(lens);
        setAcceptClicksOnDisabled(true);
        // Needed when the switch was already on, as setChecked(true) then sends no toggled() and
        // the handler does not enable the body.
        ui->groupBox->setEnabled(ui->RawRadioButton->isChecked());
    } else {
        ui->RawRadioButton->setChecked(false);
        ui->RawNotSupportedLabel->show();
        for (QWidget* w : rawOnly)
            w->hide();
        setAcceptClicksOnDisabled(false);
        ui->groupBox->setEnabled(false);
    }
    blockSignals(wasBlocked);
}
