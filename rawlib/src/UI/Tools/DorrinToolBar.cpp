// The image tool bar: its actions and panels, the mode stack and the undoable mode changes.
#include "UI/Tools/DorrinToolBar.h"

#include "UI/Panels/CFloatingTool.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Commands/DorrinToolBarChangedCmd.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Kit/KestravonStyle.h"
#include "Utilities/Product.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "UI/Toolbars/TopToolBar.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSlider>

namespace {
// Builds the image tool bar from the main window's shared actions and keeps a stack of cursor
// modes whose top is the current one. A click enters setCursorMode with its action, which pushes
// an undoable command; the marked second pass reaches the overload that takes a mode. That one
// changes the stack, stores the mode in the settings, signals the tool panels and lets
// updateToolBarForMode move the check mark and emit cursorModeChanged. Temporary modes go on top
// of the stack and restoreCursorMode takes them off.
QPointer<DorrinToolBar> s_top;

// The offset of zoom index 0 in the viewer's factor table.
const int kZoomIndexOffset = 10;

DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}

TopToolBar* topToolBar()
{
    DorrinMainWindow* window = mainWindow();
    return window ? window->topToolBar : nullptr;
}

// Connects by slot name when the receiver has that slot: the panels come from other issues.
void connectIfSlot(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    if (!receiver)
        return;
    const QByteArray normal = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfSlot(normal.constData()) >= 0)
        QObject::connect(sender, signal, receiver, slot);
}

// One of the modes: the tools' -1 to 10, or the colour pickers' 100 to 102.
QVariant storedMode(int fallback)
{
    if (!globals)
        return fallback;
    globals->settings.beginGroup(QStringLiteral("LastRun"));
    int v = lmv::readEnum(globals->settings, QStringLiteral("CursorMode"), fallback, DorrinToolBar::CUR_NONE,
                          DorrinToolBar::CUR_CBLACK);
    globals->settings.endGroup();
    // The bounds passed above span -1 to 102 in one piece, so the gap between the brush (10) and
    // the pickers (from 100) needs its own test: a stored 50 gives the fallback.
    if (v > DorrinToolBar::CUR_BRUSH && v < DorrinToolBar::CUR_CWHITE)
        v = fallback;
    return v;
}

// Writes the key that storedMode reads, so a caller that needs the previous mode must read it
// first.
void storeMode(int mode)
{
    if (!globals)
        return;
    globals->settings.beginGroup(QStringLiteral("LastRun"));
    globals->settings.setValue(QStringLiteral("CursorMode"), mode);
    globals->settings.endGroup();
}
}

DorrinToolBar* DorrinToolBar::top() { return s_top.data(); }

void DorrinToolBar::setTop(DorrinToolBar* bar) { s_top = bar; }

// The pointer is a QPointer and clears itself when the bar is destroyed; callers then get
// CUR_NONE.
DorrinToolBar::cursorModes DorrinToolBar::currentMode() { return s_top ? s_top->cursorMode() : CUR_NONE; }

const char* DorrinToolBar::cursorModeToCString(cursorModes mode)
{
    switch (mode) {
    case CUR_NONE: return "Invalid  (-1)  ";
    case CUR_ZOOM: return "CUR_ZOOM  (0)  ";
    case CUR_PAN: return "CUR_PAN   (1)  ";
    case CUR_WHITE: return "CUR_WHITE (2)  ";
    case CUR_CROP: return "CUR_CROP  (3)  ";
    case CUR_REDEYE: return "CUR_REDEYE(4)  ";
    case CUR_MAGNIFY: return "CUR_MAGNIFY(5) ";
    case CUR_ROTATE: return "CUR_ROTATE(6)  ";
    case CUR_CIRC: return "CUR_CIRC  (7)  ";
    case CUR_POLY: return "CUR_POLY  (8)  ";
    case CUR_CURV: return "CUR_CURV  (9)  ";
    case CUR_BRUSH: return "CUR_BRUSH (10) ";
    case CUR_CWHITE: return "CUR_CWHITE(100)";
    case CUR_CGREY: return "CUR_CGREY (101)";
    case CUR_CBLACK: return "CUR_CBLACK(102)";
    }
    return "Unknown   (---)";
}

// The index is relative to table entry 10 and is clamped to the table: -3 reads entry 7, and a
// factor of 0.125 is rounded to 13%.
QString DorrinToolBar::zoomString(int i)
{
    const QList<double>* table = ImageViewportItem::zoomValues();
    const double factor = table->value(qBound(0, i + kZoomIndexOffset, table->size() - 1));
    return QString::number(int(factor * 100 + 0.5)) + QLatin1Char('%');
}

DorrinToolBar::DorrinToolBar(QWidget* parent) : HotnessToolBar(parent)
{
    // Registering the enum by name lets it be passed through queued connections.
    qRegisterMetaType<DorrinToolBar::cursorModes>("DorrinToolBar::cursorModes");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (globals && globals->style)
        globals->style->applyTo(this);
    setWindowTitle(tr("%1 Toolbar").arg(Product::applicationNameShortWithVersion()));
    setObjectName(QStringLiteral("DorrinToolBar"));

    m_regionBrushIcon = ToolbarImages::icon(QStringLiteral("/images/region-brush-toolbar.svg"));
    DorrinMainWindow* window = mainWindow();
    // Without a main window this gives null for each id, so the action members may be null and are
    // tested before use.
    auto action = [window](int id) { return window ? window->action(id) : nullptr; };
    m_group = window ? window->group(DorrinMainWindow::GROUP_CURSOR) : nullptr;
    m_menuGroup = window ? window->group(DorrinMainWindow::GROUP_CURSOR_MENU) : nullptr;
    for (QActionGroup* g : {m_group, m_menuGroup})
        if (g)
            g->setExclusive(false);

    // A data value of -1 means the action gets no mode. Blemish is such a case: setCursorMode
    // handles it before it would read the data.
    struct Mode {
        int id;
        const char* icon;
        int data;
    };
    const Mode modes[] = {{DorrinMainWindow::ACT_PAN, "pan", CUR_PAN},
                          {DorrinMainWindow::ACT_PAN_MENU, "pan-menu", CUR_PAN},
                          {DorrinMainWindow::ACT_CLICK_WHITE, "pickgrey", CUR_WHITE},
                          {DorrinMainWindow::ACT_CLICK_WHITE_MENU, "pickgrey-menu", CUR_WHITE},
                          {DorrinMainWindow::ACT_CROP, "crop", CUR_CROP},
                          {DorrinMainWindow::ACT_CROP_MENU, "crop-menu", CUR_CROP},
                          {DorrinMainWindow::ACT_STRAIGHTENING, "imagesrot", CUR_ROTATE},
                          {DorrinMainWindow::ACT_STRAIGHTENING_MENU, "imagesrot-menu", CUR_ROTATE},
                          {DorrinMainWindow::ACT_REDEYE, "redeye", CUR_REDEYE},
                          {DorrinMainWindow::ACT_REDEYE_MENU, "redeye-menu", CUR_REDEYE},
                          {DorrinMainWindow::ACT_BLEMISH, "blemish-menu", -1}};
    for (const Mode& m : modes) {
        QAction* a = action(m.id);
        if (!a)
            continue;
        a->setIcon(ToolbarImages::icon(QStringLiteral("/images/%1.svg").arg(QLatin1String(m.icon))));
        a->setProperty("iconFile", QStringLiteral("images/%1.svg").arg(QLatin1String(m.icon)));
        if (m.data >= 0)
            a->setData(m.data);
    }
    m_pan = action(DorrinMainWindow::ACT_PAN);
    m_white = action(DorrinMainWindow::ACT_CLICK_WHITE);
    m_crop = action(DorrinMainWindow::ACT_CROP);
    m_straighten = action(DorrinMainWindow::ACT_STRAIGHTENING);
    m_redeye = action(DorrinMainWindow::ACT_REDEYE);
    m_blemish = action(DorrinMainWindow::ACT_BLEMISH);
    m_circle = action(DorrinMainWindow::ACT_CIRCLE_REGION);
    m_polygon = action(DorrinMainWindow::ACT_POLYGON_REGION);
    m_curve = action(DorrinMainWindow::ACT_CURVE_REGION);
    m_brush = action(DorrinMainWindow::ACT_BRUSH_REGION);
    for (QAction* a : {m_pan, m_white, m_crop, m_straighten, m_redeye, m_blemish})
        if (a)
            addAction(a);

    m_regionMenu = new QMenu(this);
    for (QAction* a : {m_circle, m_polygon, m_curve, m_brush})
        if (a)
            m_regionMenu->addAction(a);
    m_regionMenu->setIcon(m_regionBrushIcon);
    QAction* menuAction = m_regionMenu->menuAction();
    // The button carries the mode it will switch on. It starts with the brush and
    // updateToolBarForMode later replaces it with the region tool last used.
    menuAction->setData(m_brush ? m_brush->data() : QVariant(int(CUR_BRUSH)));
    menuAction->setCheckable(true);
    menuAction->setToolTip(tr("Region Cursors"));
    // The button needs a connection of its own, because the group connections below cover only
    // actions in the two groups.
    connect(menuAction, &QAction::triggered, this, &DorrinToolBar::triggered);
    addAction(menuAction);

    // The checked action while the mode has no action of its own.
    m_hidden = m_group ? new QAction(m_group) : new QAction(this);
    m_hidden->setVisible(false);
    m_hidden->setCheckable(true);

    if (ToolbarImages::developerMode()) {
        addSeparator();
        m_developer = new QAction(QStringLiteral("p"), this);
        m_developer->setEnabled(true);
        connect(m_developer, &QAction::triggered, this, &DorrinToolBar::doProfile);
        addAction(m_developer);
    }

    for (QActionGroup* g : {m_group, m_menuGroup})
        if (g)
            connect(g, &QActionGroup::triggered, this, QOverload<QAction*>::of(&DorrinToolBar::setCursorMode));

    m_cropTool = new CFloatingTool(tr("Cropping"), QStringLiteral("cropping.tool"), parent, 0);
    QWidget* crop = GlobalsServices::createCropToolPanel();
    m_cropTool->setWidget(crop);
    // The button exists only once the action has been added to the bar, so this must follow the
    // addAction calls above.
    m_cropTool->setFloatingTarget(buttonOf(m_crop), 0);
    connect(this, &DorrinToolBar::cropToolEnabled, m_cropTool.data(), &CFloatingTool::setVisible);
    // The panel is known only as a QWidget, so its updateUI slot is looked up by name.
    connectIfSlot(this, SIGNAL(cropToolEnabled(bool)), crop, SLOT(updateUI(bool)));

    m_redeyeTool = new CFloatingTool(tr("RemoveRedeye"), QStringLiteral("removeRedeye.tool"), parent, 1);
    QWidget* redeye = GlobalsServices::createRedeyeToolPanel(parent);
    redeye->setWindowFlags(Qt::Tool);
    m_redeyeTool->setWidget(redeye);
    m_redeyeTool->setFloatingTarget(buttonOf(m_redeye), 0);
    connect(this, &DorrinToolBar::redeyeToolEnabled, m_redeyeTool.data(), &CFloatingTool::setVisible);
    connectIfSlot(this, SIGNAL(redeyeToolEnabled(bool)), redeye, SLOT(updateUI(bool)));

    // The expanding spacer pushes the zoom controls to the right end of the bar.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addWidget(spacer);

    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setFont(QFont(QStringLiteral("Lucida Grande"), 11));
    m_zoomLabel->setMinimumWidth(28);
    m_zoomLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_zoomLabel->setToolTip(tr("Image Zoom"));
    m_zoomLabel->setStyleSheet(QStringLiteral("color:#6D6D6D;"));

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(120);
    m_slider->setToolTip(tr("Image Zoom"));
    m_slider->setValue(0);

    addWidget(m_slider);
    auto* gap = new QWidget;
    gap->setFixedWidth(8);
    addWidget(gap);
    addWidget(m_zoomLabel);
    m_zoomLabel->setMinimumWidth(40);
    auto* tail = new QWidget;
    tail->setFixedWidth(20);
    addWidget(tail);

    for (int id : {int(DorrinMainWindow::ACT_TOGGLE_1TO1), int(DorrinMainWindow::ACT_TOGGLE_FIT)})
        if (QAction* a = action(id))
            addAction(a);

    if (globals && globals->smallUI) {
        setIconSize(QSize(18, 18));
        setFixedHeight(24);
    } else {
        setIconSize(QSize(24, 24));
    }

    // A region view that is not available at this moment is not connected later by this code, so
    // the top tool bar has to be in place before this bar is built.
    if (TopToolBar* bar = topToolBar())
        connectIfSlot(this, SIGNAL(cursorModeChanged(DorrinToolBar::cursorModes)), bar->regionManagerView(),
                      SLOT(changeCursorMode(DorrinToolBar::cursorModes)));
}

DorrinToolBar::~DorrinToolBar()
{
    // The floating tools belong to the parent and the dialog parent; they go with the bar.
    delete m_cropTool.data();
    delete m_redeyeTool.data();
    // Created only by the first doProfile call, so it may still be null, which delete accepts.
    delete m_developerTool.data();
}

QWidget* DorrinToolBar::buttonOf(QAction* action)
{
    return action ? widgetForAction(action) : nullptr;
}

// Until something is on the stack, the mode stored by the last run counts as current, or pan when
// none is stored.
DorrinToolBar::cursorModes DorrinToolBar::cursorMode() const
{
    if (!m_stack.isEmpty())
        return m_stack.top();
    return cursorModes(storedMode(CUR_PAN).toInt());
}

QAction* DorrinToolBar::cursorToAction(cursorModes mode) const
{
    QAction* a = nullptr;
    switch (mode) {
    case CUR_PAN: a = m_pan; break;
    case CUR_WHITE: a = m_white; break;
    case CUR_CROP: a = m_crop; break;
    case CUR_REDEYE: a = m_redeye; break;
    case CUR_ROTATE: a = m_straighten; break;
    case CUR_CIRC: a = m_circle; break;
    case CUR_POLY: a = m_polygon; break;
    case CUR_CURV: a = m_curve; break;
    case CUR_BRUSH: a = m_brush; break;
    default: break;
    }
    return a ? a : m_hidden;
}

// Switches the listed actions, not the bar itself, so the zoom slider and the region menu's button
// keep their state.
void DorrinToolBar::setEnabled(bool b)
{
    for (QAction* a : {m_pan, m_white, m_crop, m_redeye, m_straighten, m_blemish, m_circle, m_polygon, m_curve,
                       m_brush, m_developer})
        if (a)
            a->setEnabled(b);
}

void DorrinToolBar::setCursorMode(QAction* p)
{
    if (!p)
        return;
    if (!DorrinToolBarChangedCmd::isToolBarChangeAction(p)) {
        // The user's choice: one undoable step, whose redo comes back here marked.
        Commander::instance()->push(new DorrinToolBarChangedCmd(p->toolTip(), p, m_lastChecked));
        return;
    }
    // Healing and cloning is not a cursor mode: it is switched in the top tool bar, and the mode
    // stack and the stored mode stay as they are.
    if (p == m_blemish) {
        if (TopToolBar* bar = topToolBar()) {
            if (p->isChecked())
                bar->showRMToolHealingCloneMode();
            else
                bar->resetHealingCloneMode();
        }
        return;
    }
    // Passing false replaces the top of the stack, as a chosen tool does, and lets the tool panels
    // follow.
    setCursorMode(cursorModes(p->data().toInt()), false);
}

// With overrideMode false the top of the stack is replaced; with true the mode is laid over it
// until restoreCursorMode. From [pan], crop without override gives [crop], while zoom with
// override gives [pan, zoom]. An override equal to the current mode pushes nothing.
void DorrinToolBar::setCursorMode(DorrinToolBar::cursorModes eMode, bool overrideMode)
{
    cursorModes old;
    if (!m_stack.isEmpty() && !overrideMode) {
        old = m_stack.pop();
        m_stack.push(eMode);
    } else if (!m_stack.isEmpty()) {
        old = m_stack.top();
        if (eMode != old)
            m_stack.push(eMode);
    } else {
        // Has to come before storeMode below, which overwrites the same setting; otherwise old
        // would equal eMode and the change would go unnoticed.
        old = cursorModes(storedMode(CUR_PAN).toInt());
        if (!(eMode == old && overrideMode))
            m_stack.push(eMode);
    }
    const bool same = old == eMode;
    storeMode(eMode);

    // Temporary modes leave the crop, red-eye and straighten tools as they are.
    if (!overrideMode) {
        if (old == CUR_CROP || eMode == CUR_CROP) {
            if (!same)
                emit cropToolEnabled(old != CUR_CROP);
            else if (m_cropTool)
                m_cropTool->setVisible(!m_cropTool->isVisible());
        }
        if (old == CUR_REDEYE || eMode == CUR_REDEYE) {
            if (same) {
                if (m_redeyeTool)
                    m_redeyeTool->setVisible(!m_redeyeTool->isVisible());
                // Nothing is lost by leaving here, as the steps below act only on a real change.
                return;
            }
            emit redeyeToolEnabled(old != CUR_REDEYE);
        }
        if ((old == CUR_ROTATE || eMode == CUR_ROTATE) && !same)
            emit straightenEnabled(eMode == CUR_ROTATE);
    }
    // Setting the current mode again emits no cursorModeChanged.
    if (!same)
        updateToolBarForMode(eMode, true);
}

// Undoes one override: [pan, zoom] becomes [pan], and pan is stored and shown. When the last entry
// goes, pan is used without being pushed. The crop, red-eye and straighten signals are not sent
// from here.
void DorrinToolBar::restoreCursorMode()
{
    if (m_stack.isEmpty())
        return;
    m_stack.pop();
    const cursorModes mode = m_stack.isEmpty() ? CUR_PAN : m_stack.top();
    storeMode(mode);
    updateToolBarForMode(mode, false);
}

void DorrinToolBar::updateToolBarForMode(cursorModes mode, bool remember)
{
    // The groups stay silent while the check marks move. The earlier blocked state is kept and put
    // back at the end, so a group that was already blocked stays blocked.
    const bool groupBlocked = m_group ? m_group->blockSignals(true) : false;
    const bool menuGroupBlocked = m_menuGroup ? m_menuGroup->blockSignals(true) : false;
    if (m_lastChecked) {
        m_lastChecked->setChecked(false);
        m_lastChecked = nullptr;
    }
    QAction* checked = cursorToAction(mode);
    checked->setChecked(true);
    if (remember)
        m_lastChecked = checked;
    QAction* menuAction = m_regionMenu->menuAction();
    // These are the region modes, 7 to 10, which share the one menu button. It takes over the mode
    // and the icon of the chosen region, so the next press brings the same tool back.
    if (mode >= CUR_CIRC && mode <= CUR_BRUSH) {
        m_regionMenu->setIcon(mode == CUR_BRUSH ? m_regionBrushIcon : checked->icon());
        menuAction->setData(int(mode));
        menuAction->setChecked(true);
        // Only a newly set mode brings up the region tool; going back through restoreCursorMode
        // does not.
        if (remember)
            if (TopToolBar* bar = topToolBar())
                bar->showRMTool();
    } else {
        // Only the check mark goes; the button's data still names the last region tool.
        menuAction->setChecked(false);
    }
    if (m_menuGroup)
        m_menuGroup->blockSignals(menuGroupBlocked);
    if (m_group)
        m_group->blockSignals(groupBlocked);
    // Comes last, so that listeners find the stack, the stored mode and the check marks already up
    // to date.
    emit cursorModeChanged(mode);
}

// For requests from code. It goes through the action overload, so the change can be undone like a
// click, and a mode whose action is already checked is not pushed again.
void DorrinToolBar::changeMode(cursorModes mode)
{
    QAction* a = cursorToAction(mode);
    if (m_lastChecked && m_lastChecked->data().toInt() == a->data().toInt())
        return;
    setCursorMode(a);
}

// Qt has already toggled the button when this runs. Checked means switch to the region mode in its
// data; unchecked means leave it, and triggering pan sends that through the same undoable path as
// a click.
void DorrinToolBar::triggered(bool b)
{
    if (b)
        setCursorMode(m_regionMenu->menuAction());
    else if (m_pan)
        m_pan->activate(QAction::Trigger);
}

void DorrinToolBar::fitCrop()
{
    QWidget* panel = m_cropTool ? m_cropTool->widget() : nullptr;
    // The panel is a plain QWidget here, so the method is found by name and a panel without it is
    // left alone. The lookup needs the parentheses, the call takes the bare name.
    if (panel && panel->metaObject()->indexOfMethod("fitCrop()") >= 0)
        QMetaObject::invokeMethod(panel, "fitCrop");
}

void DorrinToolBar::cropReloadSizes()
{
    QWidget* panel = m_cropTool ? m_cropTool->widget() : nullptr;
    if (panel && panel->metaObject()->indexOfMethod("reloadSettings()") >= 0)
        QMetaObject::invokeMethod(panel, "reloadSettings");
}

void DorrinToolBar::updateBlemishCheckedState(bool checked)
{
    if (!m_blemish)
        return;
    // Only shows a state set elsewhere, so the action's listeners are not told, and the earlier
    // blocked state is put back.
    const bool blocked = m_blemish->blockSignals(true);
    m_blemish->setChecked(checked);
    m_blemish->blockSignals(blocked);
}

void DorrinToolBar::zoomChanged(int i)
{
    m_slider->setValue(i);
    // The text comes from the index itself, so it is right even when the slider clamps the value
    // to its range.
    m_zoomLabel->setText(zoomString(i));
}

void DorrinToolBar::zoomRangeChanged(int min, int max)
{
    m_zoomLabel->setText(zoomString(m_slider->value()));
    m_slider->setMinimum(min);
    m_slider->setMaximum(max);
}

void DorrinToolBar::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                    Settings*, bool flag)
{
    // Acts only on the call with flag false, and only when there are settings to read.
    if (flag || settingsAsset.isNull())
        return;
    AutoUser user;
    settingsAsset->waitBlock(user);
    QAction* menuAction = m_regionMenu->menuAction();
    // The tips are set afresh on each call because the layer message is appended to them further
    // down; without this it would pile up with each change.
    menuAction->setToolTip(tr("Region Cursors"));
    const struct {
        QAction* action;
        const char* tip;
    } regions[4] = {{m_circle, QT_TR_NOOP("Circle")},
                    {m_polygon, QT_TR_NOOP("Polygon")},
                    {m_curve, QT_TR_NOOP("Curve")},
                    {m_brush, QT_TR_NOOP("Brush")}};
    for (const auto& r : regions)
        if (r.action)
            r.action->setToolTip(tr(r.tip));
    // Regions cannot be added on the main layer, so the rest adds the hint to the tips and leaves
    // a region mode.
    if (settingsAsset->settings.curLayer != Settings::kMainLayerId)
        return;
    const QString message = tr("\nYou must create a Layer in order to add regions.");
    menuAction->setToolTip(menuAction->toolTip() + message);
    for (const auto& r : regions)
        if (r.action)
            r.action->setToolTip(r.action->toolTip() + message);
    const cursorModes mode = cursorMode();
    // Calls the mode overload directly, so this forced return to pan is no undoable step of its
    // own.
    if (mode >= CUR_CIRC && mode <= CUR_BRUSH)
        setCursorMode(CUR_PAN, false);
}

void DorrinToolBar::doProfile()
{
    // The window is built on first use and kept for later calls.
    if (!m_developerTool) {
        QWidget* parent = globals ? globals->dialogParent() : nullptr;
        m_developerTool = new CFloatingTool(tr("Developer"), QStringLiteral("developer.tool"), parent, 0);
        m_developerTool->setWidget(GlobalsServices::createDeveloperWidget(nullptr));
    }
    m_developerTool->setFloatingTarget(buttonOf(m_developer), 0);
    m_developerTool->show();
}

void DorrinToolBar::showEvent(QShowEvent* event)
{
    HotnessToolBar::showEvent(event);
    // Qt sends a show event each time the bar reappears; the mode is reset only for the first.
    if (m_shown)
        return;
    m_shown = true;
    // Setting no mode first makes the pan call a real change. If pan were the stored mode, setting
    // it alone would count as the same mode, leaving pan unchecked and cursorModeChanged unsent.
    // The stack ends as [pan], whatever the last run stored.
    setCursorMode(CUR_NONE, false);
    setCursorMode(CUR_PAN, false);
}
