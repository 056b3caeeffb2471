// The keyboard layer of the correction window and its quick corrections: actions in no menu,
// each hosted by the widget that must be shown for its key to act.
#include "MainWindow.h"

#include "ImageArea.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "QLMVParams.h"

#include <QSettings>

#include <algorithm>

namespace {
// Returns a reference, so callers change the parameters they passed in. The channel enum converts
// to int here: Red has to be 0 and Green 1, and any other value lands on blue.
int32_t& channelOf(LMVParams& params, int channel)
{
    return channel == 0 ? params.iDeltaR : channel == 1 ? params.iDeltaG : params.iDeltaB;
}
}  // namespace

// Call once, after the form and the file manager exist, since both are used for the connections. A
// second call would give each key two actions, and Qt triggers neither when a shortcut is
// ambiguous. The handlers read the current image and the active area when they run, so they follow
// the selection.
void MainWindow::setUpShortCuts()
{
    // The window owns the action, while the host decides when its key is live. Without keys the
    // action has no shortcut and is reached only by being triggered from code, as the minimum,
    // maximum and reset actions are.
    auto make = [this](const char* name, QWidget* host, QList<QKeySequence> keys = {}, bool checkable = false) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setCheckable(checkable);
        host->addAction(a);
        return a;
    };
    // Asked anew at each trigger, because the active area changes. It can be null, so the handlers
    // test it first.
    auto area = [this]() { return activeImageArea(); };

    QAction* toggleFit = make("toggleFitAction", this, {Qt::Key_Z});
    connect(toggleFit, &QAction::triggered, this, [this, area]() {
        if (ImageArea* a = area()) {
            // From fit to actual size, and from any other zoom back to fit. On a screen with a
            // device pixel ratio of 2 the zoom is 0.5, so one image pixel covers one screen pixel.
            if (a->zoomMode() == AbstractImageArea::Fit)
                a->setZoom(float(1.0 / m_devicePixelRatio), QPoint());
            else
                a->setZoomMode(AbstractImageArea::Fit);
        }
    });
    QAction* zoomToFill = make("zoomToFillAction", m_ui->zoomToFillButton, {Qt::Key_At}, true);
    connect(zoomToFill, &QAction::triggered, this, [this, zoomToFill](bool checked) {
        if (checked) {
            // The lock is off while the mode changes and then goes back to what the lock button
            // shows, so a locked view comes out filled and still locked.
            m_ui->pageGridView->toggleZoomLock(false);
            m_ui->pageGridView->setZoomMode(AbstractImageArea::Fill);
            m_ui->pageGridView->toggleZoomLock(m_ui->zoomLockButton->isChecked());
        } else {
            m_ui->pageGridView->setZoomMode(AbstractImageArea::Fit);
        }
        // setChecked emits neither clicked nor triggered, so bringing the button into step does
        // not start this handler again.
        m_ui->zoomToFillButton->setChecked(checked);
        zoomToFill->setChecked(checked);
    });
    QAction* clipping = make("showClippingWarningAction", m_ui->clippingWarningButton, {Qt::Key_NumberSign}, true);
    connect(clipping, &QAction::triggered, this, [this, clipping](bool checked) {
        // The one flag switches both clipping buttons of the histogram. The change is then passed
        // to the window's own handler by a direct call.
        m_ui->histogram->setClippingButtonsState(checked, checked);
        on_histogramClippingChanged(checked, checked);
        // Needed for clicks on the button: these emit triggered by hand, which does not change the
        // action's checked state.
        clipping->setChecked(checked);
    });
    QAction* zoomToFit = make("zoomToFitAction", this, {QKeySequence(Qt::CTRL + Qt::Key_0)});
    connect(zoomToFit, &QAction::triggered, this, [area]() {
        if (ImageArea* a = area())
            a->setZoomMode(AbstractImageArea::Fit);
    });
    QAction* zoom100 = make("zoomAction", this, {QKeySequence(Qt::CTRL + Qt::Key_1)});
    connect(zoom100, &QAction::triggered, this, [this, area]() {
        if (ImageArea* a = area())
            a->setZoom(float(1.0 / m_devicePixelRatio), QPoint());
    });
    // Two keys, because on many keyboards the plus sign is Shift with the equals key; this way the
    // zoom works with or without Shift.
    QAction* zoomInAction =
        make("zoomInAction", this, {QKeySequence(Qt::CTRL + Qt::Key_Plus), QKeySequence(Qt::CTRL + Qt::Key_Equal)});
    connect(zoomInAction, &QAction::triggered, this, [area]() {
        if (ImageArea* a = area())
            a->zoomIn();
    });
    QAction* zoomOutAction = make("zoomOutAction", this, {QKeySequence(Qt::CTRL + Qt::Key_Minus)});
    connect(zoomOutAction, &QAction::triggered, this, [area]() {
        if (ImageArea* a = area())
            a->zoomOut(QPoint());
    });
    QAction* zoomLock = make("zoomLockAction", m_ui->zoomLockButton, {Qt::Key_Exclam}, true);
    connect(zoomLock, &QAction::triggered, this, [this, zoomLock](bool checked) {
        m_ui->pageGridView->toggleZoomLock(checked);
        m_ui->zoomLockButton->setChecked(checked);
        // As with the clipping action, a click on the button reaches this handler without having
        // changed the action's own state.
        zoomLock->setChecked(checked);
    });
    // The click has already toggled the button, so its new state is handed to the action's
    // handler. trigger() would flip the action's state instead and ignore the button's, and the
    // two could drift apart.
    connect(m_ui->zoomLockButton, &QPushButton::clicked, zoomLock, [zoomLock](bool checked) { emit zoomLock->triggered(checked); });
    connect(m_ui->clippingWarningButton, &QPushButton::clicked, clipping,
            [clipping](bool checked) { emit clipping->triggered(checked); });
    // A named copy of the pair's action: C++17 lets no lambda capture a structured binding.
    for (const auto& pair : {std::make_pair(m_ui->zoomToFillButton, zoomToFill),
                             std::make_pair(m_ui->zoomInButton, zoomInAction),
                             std::make_pair(m_ui->zoomOutButton, zoomOutAction),
                             std::make_pair(m_ui->zoomIcon, toggleFit)}) {
        // These buttons trigger the action itself. For the fill button this means that the
        // action's state decides, and its handler then sets the button to match.
        QAction* action = pair.second;
        connect(pair.first, &QPushButton::clicked, action, [action]() {
            // A button whose action is disabled does nothing when clicked.
            if (action->isEnabled())
                action->trigger();
        });
    }

    QAction* fullScreen = make("toggleFullScreenAction", this, {Qt::Key_QuoteLeft});
    connect(fullScreen, &QAction::triggered, this, [this]() {
        if (windowState() == Qt::WindowFullScreen)
            showNormal();
        else
            showFullScreen();
        // Window shortcuts act only in the active window, so the window is activated again after
        // its state has changed.
        activateWindow();
        setFocus();
    });
    QAction* toggleQC = make("toggleQCButtonsAction", m_ui->toggleQuickCorrectButton, {Qt::Key_Dollar}, true);
    // The key clicks the button, so key and mouse run the same slots.
    connect(toggleQC, &QAction::triggered, m_ui->toggleQuickCorrectButton, &QPushButton::click);

    // Strength, exposure and the colour channels: seven actions each, in performQuickCorrect's order.
    QWidget* strength = m_ui->strengthWidget;
    QWidget* bar = m_ui->quickCorrectWidget;
    // The widget's value is read when the action runs, not here, so each step starts from the
    // strength then shown.
    auto stepStrength = [this](int step) { return [this, step]() { changeStrength(m_ui->strengthWidget->value() + step); }; };
    auto setStrength = [this](int value) { return [this, value]() { changeStrength(value); }; };
    // The four stepping keys are hosted by the strength widget and act only while it is shown. The
    // last three have no key, only the mouse route through performQuickCorrect.
    QList<QAction*> s{make("incrementStrengthAction", strength, {QKeySequence(Qt::ALT + Qt::Key_BracketRight)}),
                      make("decrementStrengthAction", strength, {QKeySequence(Qt::ALT + Qt::Key_BracketLeft)}),
                      make("increaseStrengthAction", strength, {Qt::Key_BracketRight}),
                      make("decreaseStrengthAction", strength, {Qt::Key_BracketLeft}),
                      make("setMinStrengthAction", bar), make("setMaxStrengthAction", bar),
                      make("resetStrengthCorrectAction", bar)};
    // Entry by entry the counterpart of the list above: steps of 1 and 5, then minimum 0, maximum
    // 200 and reset to 100. Moving an entry in only one of the two would bind an action to the
    // wrong change.
    const std::function<void()> strengthDo[] = {stepStrength(1), stepStrength(-1), stepStrength(5), stepStrength(-5),
                                                setStrength(0),  setStrength(200), setStrength(100)};
    for (int i = 0; i < 7; ++i)
        connect(s[i], &QAction::triggered, this, strengthDo[i]);
    m_quickCorrectActions.insert(QC_STRENGTH, s);

    QList<QAction*> e{make("incrementExposureAction", bar, {QKeySequence(Qt::ALT + Qt::Key_Apostrophe)}),
                      make("decrementExposureAction", bar, {QKeySequence(Qt::ALT + Qt::Key_Semicolon)}),
                      make("increaseExposureAction", bar, {Qt::Key_Apostrophe}),
                      make("decreaseExposureAction", bar, {Qt::Key_Semicolon}),
                      make("setMinExposureAction", bar), make("setMaxExposureAction", bar),
                      make("resetExposureAction", bar)};
    const int exposureSteps[] = {1, -1, 5, -5};
    // The step is copied into the lambda because the array is gone by the time a key is pressed.
    // Steps pass false as the last argument, while the end values and the reset below pass true.
    for (int i = 0; i < 4; ++i)
        connect(e[i], &QAction::triggered, this,
                [this, step = exposureSteps[i]]() { changeExposure(m_currentImage, step, false); });
    connect(e[4], &QAction::triggered, this, [this]() { changeExposure(m_currentImage, -100, true); });
    connect(e[5], &QAction::triggered, this, [this]() { changeExposure(m_currentImage, 150, true); });
    // The reset has no fixed value, unlike strength and the colour channels: it goes back to the
    // strength in the image's latest persistent preset. Without an image, such a preset or its
    // parameter stack it does nothing.
    connect(e[6], &QAction::triggered, this, [this]() {
        if (m_currentImage && m_currentImage->latestPersistentPreset() &&
            m_currentImage->latestPersistentPreset()->paramsStack())
            changeExposure(m_currentImage, m_currentImage->latestPersistentPreset()->paramsStack()->params(0)->strength,
                           true);
    });
    m_quickCorrectActions.insert(QC_EXPOSURE, e);

    // What differs between the three channels; the rest of the loop is the same for each.
    struct ChannelKeys {
        const char* name;
        Qt::Key key;
        QuickCorrectAction target;
        ColorChannel channel;
    };
    for (const ChannelKeys& c : {ChannelKeys{"Red", Qt::Key_Comma, QC_RED, Red},
                                 ChannelKeys{"Green", Qt::Key_Period, QC_GREEN, Green},
                                 ChannelKeys{"Blue", Qt::Key_Slash, QC_BLUE, Blue}}) {
        // Puts the channel into the pattern: "increment%1ChannelAction" with Red gives
        // incrementRedChannelAction.
        auto name = [&c](const char* form) { return QString::fromLatin1(form).arg(QLatin1String(c.name)).toLatin1(); };
        // The array keeps the byte strings alive while make reads them through constData().
        const QByteArray n[] = {name("increment%1ChannelAction"), name("decrement%1ChannelAction"),
                                name("increase%1ChannelAction"),  name("decrease%1ChannelAction"),
                                name("setMin%1ChannelAction"),    name("setMax%1ChannelAction"),
                                name("reset%1ChannelAction")};
        // The bare key raises the channel by 5 and Shift turns that into lowering; adding Alt
        // makes the step 1. For red, comma is +5, Shift and comma -5, Alt and comma +1, and Alt,
        // Shift and comma -1.
        QList<QAction*> a{make(n[0].constData(), bar, {QKeySequence(Qt::ALT + c.key)}),
                          make(n[1].constData(), bar, {QKeySequence(Qt::ALT + Qt::SHIFT + c.key)}),
                          make(n[2].constData(), bar, {QKeySequence(c.key)}),
                          make(n[3].constData(), bar, {QKeySequence(Qt::SHIFT + c.key)}),
                          make(n[4].constData(), bar), make(n[5].constData(), bar), make(n[6].constData(), bar)};
        const int steps[] = {1, -1, 5, -5};
        // Channel and step are copied into the lambda, as both c and the array end with this pass
        // of the loop.
        for (int i = 0; i < 4; ++i)
            connect(a[i], &QAction::triggered, this,
                    [this, ch = c.channel, step = steps[i]]() { changeColorChannel(ch, step); });
        // Minimum, maximum and reset, for actions 4, 5 and 6. These set the channel outright
        // instead of stepping it.
        const int values[] = {-255, 255, 0};
        for (int i = 0; i < 3; ++i)
            connect(a[4 + i], &QAction::triggered, this,
                    [this, ch = c.channel, v = values[i]]() { setColorChannel(ch, v); });
        m_quickCorrectActions.insert(c.target, a);
    }

    QAction* skip = make("skipAction", bar, {Qt::Key_Backslash});
    connect(skip, &QAction::triggered, this, [this]() {
        if (m_currentImage)
            m_currentImage->togleSkipped();
    });
    QAction* togglePanels = make("togglePanelsAction", this, {Qt::Key_Tab});
    connect(togglePanels, &QAction::triggered, this, [this]() {
        // If even one of the three panels is open, all are closed; only when all are closed are
        // they opened. With just the film strip open, the first press closes it and the second
        // opens all three.
        const bool show = !(m_ui->left_toolbar->isVisible() || m_ui->right_toolbar->isVisible() ||
                            m_ui->filmStripWidget->toggled());
        on_leftToolBarToggled(show);
        on_rightToolBarToggled(show);
        m_ui->filmStripWidget->toggle(show);
    });
    // Qt reports Shift with Tab as the Backtab key, so a shortcut on Shift and Key_Tab would not
    // match.
    QAction* toggleRight = make("toggleRightPanelAction", this, {QKeySequence(Qt::SHIFT + Qt::Key_Backtab)});
    connect(toggleRight, &QAction::triggered, this, [this]() {
        // Both states are read before either side changes. Repeated presses go from both panels to
        // the right one, then the left one, then both again; with neither open, both are opened.
        const bool left = m_ui->left_toolbar->isVisible();
        const bool right = m_ui->right_toolbar->isVisible();
        if (left && right) {
            on_leftToolBarToggled(false);
        } else if (right) {
            on_rightToolBarToggled(false);
            on_leftToolBarToggled(true);
        } else {
            on_leftToolBarToggled(true);
            on_rightToolBarToggled(true);
        }
    });
    // Key_Enter is the one on the number pad, Key_Return the main one.
    QAction* accept = make("acceptAction", this, {QKeySequence(Qt::CTRL + Qt::Key_Enter), QKeySequence(Qt::CTRL + Qt::Key_Return)});
    connect(accept, &QAction::triggered, this, [this]() { m_globalOpsManager->accept(); });
    QAction* cancel = make("cancelAction", this, {Qt::Key_Escape});
    connect(cancel, &QAction::triggered, this, [this]() { m_globalOpsManager->cancel(); });
    QAction* nextImage = make("nextImageAction", m_ui->pageGridView, {Qt::Key_Right});
    // Narrower than the context make sets: the arrow keys change the image only while the grid or
    // a child of it has the focus, so sliders and text fields elsewhere keep them.
    nextImage->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(nextImage, &QAction::triggered, m_fileManager, &OpenFileManager::selectNextFile);
    QAction* prevImage = make("prevImageAction", m_ui->pageGridView, {Qt::Key_Left});
    prevImage->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(prevImage, &QAction::triggered, m_fileManager, &OpenFileManager::selectPreviousFile);
    connect(make("nextPageAction", this, {QKeySequence(Qt::SHIFT + Qt::Key_Right)}), &QAction::triggered,
            m_fileManager, &OpenFileManager::selectNextPage);
    connect(make("prevPageAction", this, {QKeySequence(Qt::SHIFT + Qt::Key_Left)}), &QAction::triggered,
            m_fileManager, &OpenFileManager::selectPreviousPage);
    connect(make("firstPageAction", this, {QKeySequence(Qt::SHIFT + Qt::Key_Up)}), &QAction::triggered,
            m_fileManager, &OpenFileManager::selectFirstPage);
    connect(make("lastPageAction", this, {QKeySequence(Qt::SHIFT + Qt::Key_Down)}), &QAction::triggered,
            m_fileManager, &OpenFileManager::selectLastPage);

    m_zoomControls = {zoom100, zoomInAction, zoomOutAction, zoomToFit, toggleFit};
    // Kept for zoomIn(), which uses it without a test and so must not be called before this method
    // has run.
    m_zoomInAction = zoomInAction;
    m_ui->quickCorrectWidget->setupActions(m_ui->actionSync, m_ui->actionCopySettings, m_ui->actionPasteSettings, skip);
    m_ui->actionSaveAndClose->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    m_ui->actionSaveAndClose->setShortcutContext(Qt::WindowShortcut);

    // One route for quick corrections from both the grid and the correction bar. A target with no
    // entry yields an empty list and is ignored, so the seven indexed accesses stay in range.
    auto dispatch = [this](QuickCorrectAction target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        const QList<QAction*> a = m_quickCorrectActions.value(int(target));
        if (a.size() == 7)
            performQuickCorrect(button, modifiers, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    };
    connect(m_ui->pageGridView, &PageGridView::quickCorrectChanged, this, dispatch);
    connect(m_ui->quickCorrectWidget, &QuickCorrectWidget::quickCorrectChanged, this, dispatch);
}

// An empty list for a target without actions. The list is a copy, but the actions in it are the
// window's own and must not be deleted by the caller.
QList<QAction*> MainWindow::quickCorrectActions(QuickCorrectAction target) const
{
    return m_quickCorrectActions.value(int(target));
}

// Turns a mouse click into one of the seven actions and triggers it, so mouse and keyboard share
// the same code. A plain left click raises by the large step and a plain right click lowers by it.
// Shift makes it the small step, Alt goes to the minimum (left) or maximum (right), and Ctrl
// resets with either button.
void MainWindow::performQuickCorrect(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QAction* increment,
                                     QAction* decrement, QAction* increase, QAction* decrease, QAction* setMin,
                                     QAction* setMax, QAction* reset)
{
    const bool left = button == Qt::LeftButton;
    if (!left && button != Qt::RightButton)
        return;
    QAction* chosen = nullptr;
    // The first match wins, so Shift together with Alt counts as Shift.
    if (modifiers == Qt::NoModifier)
        chosen = left ? increase : decrease;
    else if (modifiers & Qt::ShiftModifier)
        chosen = left ? increment : decrement;
    else if (modifiers & Qt::AltModifier)
        chosen = left ? setMin : setMax;
    else if (modifiers & Qt::ControlModifier)
        chosen = reset;
    // Still null when only some other modifier is held, such as Meta; the click is then ignored.
    if (chosen)
        chosen->trigger();
}

// A step of 5 from 198 ends at 200. Without a current image the call has no effect.
void MainWindow::changeStrength(int value)
{
    // Bounded here, so the image's strength and the one shown never differ.
    if (m_currentImage)
        m_currentImage->setUberValue(std::clamp(value, 0, 200), IMMEDIATE, false);
}

void MainWindow::changeColorChannel(ColorChannel channel, int step)
{
    if (!m_currentImage || !m_currentImage->preset() || !m_currentImage->preset()->paramsStack())
        return;
    // A copy: the image changes only when setCorrectionParams receives the result.
    LMVParams params = *m_currentImage->preset()->paramsStack()->params(0);
    // Switches the quick correction group on, so a step made while it was off does not leave it
    // off.
    params.bGroupQuickCorrect = true;
    // Refers into the copy, so the assignment below changes the parameters that are handed over.
    int32_t& value = channelOf(params, channel);
    // At 253 a step of 5 stops at 255, and the same holds at the lower end.
    value = std::clamp(value + step, -255, 255);
    m_currentImage->setCorrectionParams(params, QStringLiteral("color"), IMMEDIATE);
}

// Sets the value as given, without limits: the actions pass only -255, 255 and 0. A new caller has
// to stay within -255 to 255, the range changeColorChannel keeps to.
void MainWindow::setColorChannel(ColorChannel channel, int value)
{
    if (!m_currentImage || !m_currentImage->preset() || !m_currentImage->preset()->paramsStack())
        return;
    LMVParams params = *m_currentImage->preset()->paramsStack()->params(0);
    params.bGroupQuickCorrect = true;
    channelOf(params, channel) = value;
    m_currentImage->setCorrectionParams(params, QStringLiteral("color"), IMMEDIATE);
}

// Goes through the action, so it does exactly what the zoom keys do.
void MainWindow::zoomIn() { m_zoomInAction->trigger(); }
