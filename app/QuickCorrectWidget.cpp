/*
 * Connects the quick-correction buttons to the parameter stack, the current image and actions
 * supplied from outside. A click does not change a value here: it is announced through
 * quickCorrectChanged and changed, and new values come back through setQuickCorrectValue,
 * readParams or postApply. Those three block this widget's signals while they write, so that
 * showing a value is not taken for a user's edit. fillParams goes the other way, from the controls
 * into block 0.
 */
#include "QuickCorrectWidget.h"

#include "Environment.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "QuickCorrectWidgetForm.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QSettings>

namespace {
const char* const kShowKey = "ShowQuickCorrectionsTool";

// Null is accepted, so a button whose action was given as null to setupActions does nothing.
void trigger(QAction* action)
{
    if (action)
        action->activate(QAction::Trigger);
}
}  // namespace

QuickCorrectWidget::QuickCorrectWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui_QuickCorrectWidget)
{
    registerQuickCorrectTypes();
    ui->setupUi(this);
    QFile css(QStringLiteral(":/Style/quickcorrect-styles.css"));
    // Without the resource the widget simply keeps the style it inherits.
    if (css.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(css.readAll()));

    auto* show = new QAction(tr("Quick Corrections"), this);
    show->setCheckable(true);
    show->setShortcutContext(Qt::WindowShortcut);
    const bool shown = lmv::readFlag(QSettings(), QLatin1String(kShowKey), true);
    // The stored state is applied before the connections below exist, so starting up does not
    // write the setting back.
    ui->showButton->setChecked(shown);
    ui->showButton->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
    show->setChecked(shown);
    // Button and action drive each other. This does not loop, because setChecked emits toggled
    // only when the state really changes. The arrow and the setting hang on the action alone, so
    // each change is handled once, whichever side it began on.
    connect(ui->showButton, &QToolButton::toggled, show, &QAction::setChecked);
    connect(show, &QAction::toggled, ui->showButton, &QToolButton::setChecked);
    connect(show, &QAction::toggled, this, [this](bool on) {
        ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
        QSettings().setValue(QLatin1String(kShowKey), on);
    });
    // The action has to be added to a widget for a window shortcut on it to work.
    addAction(show);

    connect(ui->quickCorrectionsRadioButton, &QRadioButton::toggled, this, [this] { emit changed(false); });
    setGroupEnabler(ui->quickCorrectionsRadioButton);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->strengthBigButton, ui->exposureBigButton,
                                                     ui->redChannelButton, ui->greenChannelButton,
                                                     ui->blueChannelButton, ui->skipButton, ui->syncButton,
                                                     ui->copyButton, ui->pasteButton})
        addEnablerGroup({w});
    connectQCButtons();
    // Decided once, at construction: an engine that appears later does not reveal the button.
    ui->categoryPresetPushButton->setVisible(Environment::aiEngine() != nullptr);
}

QuickCorrectWidget::~QuickCorrectWidget() { delete ui; }

void QuickCorrectWidget::connectQCButtons()
{
    // The order must match QuickCorrectAction, since the loop index is cast to it: entry 3, "G",
    // becomes QC_GREEN. Reordering either one alone would make buttons report the wrong value.
    const std::pair<ModifierButton*, const char*> buttons[] = {
        {ui->strengthBigButton, "Strength"}, {ui->exposureBigButton, "Exposure"}, {ui->redChannelButton, "R"},
        {ui->greenChannelButton, "G"},       {ui->blueChannelButton, "B"},
    };
    for (int i = 0; i < 5; ++i) {
        ModifierButton* b = buttons[i].first;
        b->setTextFormat(QStringLiteral("%1: %2"), tr(buttons[i].second));
        const auto action = QuickCorrectAction(i);
        connect(b, &ModifierButton::clicked, this, [this, action](Qt::MouseButton button, Qt::KeyboardModifiers mods) {
            // The specific signal goes first, so directly connected listeners have handled the
            // click before changed asks others to react.
            emit quickCorrectChanged(action, button, mods);
            emit changed(false);
        });
    }
    connect(ui->categoryPresetPushButton, &QPushButton::clicked, this, &QuickCorrectWidget::applyScenePreset);
}

void QuickCorrectWidget::applyScenePreset()
{
    if (!m_image || !m_presetManager)
        return;
    // The image's detected class picks the preset; when the manager has none for that class, the
    // image keeps its current one.
    const QSharedPointer<Preset> preset = m_presetManager->presetForCategory(m_image->detectedClass());
    if (preset)
        m_image->setPreset(preset, QString(), IMMEDIATE);
}

void QuickCorrectWidget::setupActions(QAction* sync, QAction* copy, QAction* paste, QAction* skip)
{
    m_sync = sync;
    m_copy = copy;
    m_paste = paste;
    m_skip = skip;
}

void QuickCorrectWidget::setImage(QSharedPointer<LmvImage> image)
{
    // The old image may live on elsewhere, and without this its changes would still set the skip
    // button for the new one. A null image just leaves the widget detached.
    for (const QMetaObject::Connection& c : m_imageConnections)
        disconnect(c);
    m_imageConnections.clear();
    m_image = image;
    if (!m_image)
        return;
    // The lambda reads m_image instead of capturing image: a shared pointer held inside the
    // image's own connection would keep that image alive.
    m_imageConnections << connect(m_image.data(), &LmvImage::requestImageChange, this, [this] {
        if (m_image)
            ui->skipButton->setChecked(m_image->isSkipped());
    });
}

void QuickCorrectWidget::setQuickCorrectValue(QuickCorrectAction action, int value)
{
    // The earlier state is restored at the end rather than set to false, because readParams and
    // postApply call this with signals already blocked and need them to stay so.
    const bool wasBlocked = blockSignals(true);
    switch (action) {
    case QC_STRENGTH:
        ui->strengthBigButton->setValue(value);
        break;
    case QC_EXPOSURE:
        // Only exposure is limited here: 200 is shown as 150 and -120 as -100.
        ui->exposureBigButton->setValue(qBound(-100, value, 150));
        break;
    case QC_RED:
        ui->redChannelButton->setValue(value);
        break;
    case QC_GREEN:
        ui->greenChannelButton->setValue(value);
        break;
    case QC_BLUE:
        ui->blueChannelButton->setValue(value);
        break;
    }
    blockSignals(wasBlocked);
}

// Writes the group switch and the three colour deltas into block 0 and leaves its other fields
// alone. Text that is not a number gives 0 through toInt(); a null stack is ignored.
void QuickCorrectWidget::fillParams(QLMVParams* stack)
{
    LMVParams* p = stack ? stack->params(0) : nullptr;
    if (!p)
        return;
    p->bGroupQuickCorrect = ui->quickCorrectionsRadioButton->isChecked();
    p->iDeltaR = ui->redChannelButton->value().toInt();
    p->iDeltaG = ui->greenChannelButton->value().toInt();
    p->iDeltaB = ui->blueChannelButton->value().toInt();
}

void QuickCorrectWidget::readParams(const QLMVParams* stack)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    if (p) {
        // Set before the switch's own signals are blocked, so its toggled handlers still run and
        // follow the new state; the changed signal they lead to is stopped by the block on this
        // widget.
        ui->quickCorrectionsRadioButton->setChecked(p->bGroupQuickCorrect);
        const bool switchBlocked = ui->quickCorrectionsRadioButton->blockSignals(true);
        ui->skipButton->setChecked(p->bSkip);
        ui->skipButton->setText(p->bSkip ? tr("SKIPPED") : tr("SKIP"));
        setQuickCorrectValue(QC_EXPOSURE, (p->ASSOn && m_autoExposureShown) ? m_autoExposureValue : p->strength);
        setQuickCorrectValue(QC_RED, p->iDeltaR);
        setQuickCorrectValue(QC_GREEN, p->iDeltaG);
        setQuickCorrectValue(QC_BLUE, p->iDeltaB);
        ui->quickCorrectionsRadioButton->blockSignals(switchBlocked);
    }
    blockSignals(wasBlocked);
}

// Called with the detector's results after processing. The automatic exposure is shown only if
// block 0 has ASSOn and the detector reports it done; otherwise only the flag is cleared and the
// button keeps its value.
void QuickCorrectWidget::postApply(QLMVParams* stack, LMVDetector* detector)
{
    const bool wasBlocked = blockSignals(true);
    const LMVParams* p = stack ? stack->params(0) : nullptr;
    if (p && detector && p->ASSOn && detector->bAutoExposureDone) {
        setQuickCorrectValue(QC_EXPOSURE, detector->nAutoexposure);
        // Kept so that readParams can show the detector's value again. It is stored unlimited: for
        // 180 the button shows 150 while this holds 180, and setQuickCorrectValue limits it again
        // on the next display.
        m_autoExposureValue = detector->nAutoexposure;
        m_autoExposureShown = true;
    } else {
        m_autoExposureShown = false;
    }
    blockSignals(wasBlocked);
}

void QuickCorrectWidget::on_quickCorrectionsRadioButton_toggled(bool checked)
{
    ui->helpButton->setIcon(QIcon(checked ? QStringLiteral(":/Style/Images/question-on.svg")
                                          : QStringLiteral(":/Style/Images/question-off.svg")));
}

void QuickCorrectWidget::on_helpButton_clicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-quickcorrectiongroup.html")));
}

// These four buttons hold no logic of their own: each fires the action received in setupActions,
// so a click does the same as the action triggered from anywhere else.
void QuickCorrectWidget::on_syncButton_clicked() { trigger(m_sync); }
void QuickCorrectWidget::on_copyButton_clicked() { trigger(m_copy); }
void QuickCorrectWidget::on_pasteButton_clicked() { trigger(m_paste); }
void QuickCorrectWidget::on_skipButton_clicked() { trigger(m_skip); }
