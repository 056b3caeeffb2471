// The top tool bar: construction, action codes, mirroring of the hot version and the layer box.
// The sort and filter controls are in TopToolBarSort.cpp.
#include "UI/Toolbars/TopToolBar.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CFloatingTool.h"
#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "UI/Toolbars/FilterWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Commands/GroupedSettingsCommands.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "Options/OptionList.h"
#include "Regions/RegionManager.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"
#include "Asset/VersionAsset.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QResizeEvent>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {
// Builds the bar and links it both ways with the versions. A click brings an action to triggered,
// whose data is a code that becomes a command on the selected versions; triggered itself changes
// no icon. The icons follow from settingsChanged, which reads the label, rating and flag of the
// hot version. The actions come from the main window, so its actions and groups must exist before
// the bar is built, or the buttons stay without one. resizeEvent swaps the colour wells for a menu
// when room runs short.
const char* const kLabelOn[6] = {"/images/action-nolabelOn.svg", "/images/action-redOn.svg",
                                 "/images/action-yellowOn.svg", "/images/action-greenOn.svg",
                                 "/images/action-blueOn.svg",   "/images/action-purpleOn.svg"};

DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}

QWidget* fixedWidget(int w, int h)
{
    auto* widget = new QWidget;
    widget->setFixedSize(w, h);
    return widget;
}

QWidget* expandingSpacer()
{
    auto* widget = new QWidget;
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return widget;
}

// The layer manager view comes from another issue: its slot is reached by name when it has it.
void invokeIfSlot(QObject* target, const char* signature, bool on)
{
    // The lookup needs Qt's normalized signature, such as "name(bool)" without spaces; a target
    // without that slot is passed over silently.
    if (!target || target->metaObject()->indexOfMethod(signature) < 0)
        return;
    // invokeMethod wants the bare name, so the signature is cut at its parenthesis.
    const QByteArray name = QByteArray(signature).left(QByteArray(signature).indexOf('('));
    QMetaObject::invokeMethod(target, name.constData(), Q_ARG(bool, on));
}

// Gives an empty list without a window or group. Callers read it with value(i), which answers null
// past the end.
QList<QAction*> groupActions(int group)
{
    DorrinMainWindow* window = mainWindow();
    QActionGroup* g = window ? window->group(group) : nullptr;
    return g ? g->actions() : QList<QAction*>();
}
}

QString TopToolBar::labelName(int label)
{
    switch (label) {
    case 0: return tr("None");
    case 1: return tr("Red");
    case 2: return tr("Yellow");
    case 3: return tr("Green");
    case 4: return tr("Blue");
    case 5: return tr("Purple");
    default: return QString();
    }
}

// Label 5 is called Purple but drawn in Qt's magenta. A label outside 0 to 5 gives an invalid
// colour, as labelName gives an empty string.
QColor TopToolBar::labelColor(int label)
{
    static const Qt::GlobalColor colours[6] = {Qt::gray, Qt::red, Qt::yellow, Qt::green, Qt::blue, Qt::magenta};
    return label >= 0 && label < 6 ? QColor(colours[label]) : QColor();
}

// Reads back the name that showIcon stored, as a QIcon does not tell which file it came from.
QString TopToolBar::iconNameOf(const QObject* holder)
{
    return holder ? holder->property("iconFile").toString() : QString();
}

void TopToolBar::showIcon(QAction* action, const QIcon& icon, const char* name)
{
    if (!action)
        return;
    action->setIcon(icon);
    action->setProperty("iconFile", QLatin1String(name));
}

void TopToolBar::showIcon(QMenu* menu, const QIcon& icon, const char* name)
{
    menu->setIcon(icon);
    // The name goes on the menu's action, so iconNameOf must be given menuAction() and not the
    // menu.
    menu->menuAction()->setProperty("iconFile", QLatin1String(name));
}

QAction* TopToolBar::mainAction(int id) const
{
    DorrinMainWindow* window = mainWindow();
    return window ? window->action(id) : nullptr;
}

// Returns a button even when the window has no such action, so its defaultAction() can be null. A
// width of 0 leaves the size to the style.
QToolButton* TopToolBar::addButton(int id, int w, int h)
{
    auto* button = new QToolButton(this);
    if (QAction* a = mainAction(id))
        button->setDefaultAction(a);
    if (w > 0)
        button->setFixedSize(w, h);
    addWidget(button);
    return button;
}

TopToolBar::TopToolBar(QWidget* parent) : HotnessToolBar(parent)
{
    // Registered by name so that queued connections can carry these types.
    qRegisterMetaType<ThumbFilter::SortOrder>("ThumbFilter::SortOrder");
    qRegisterMetaType<FilterSpec>("FilterSpec");
    if (globals && globals->style)
        globals->style->applyTo(this);
    setWindowTitle(tr("Top Toolbar"));
    setObjectName(QStringLiteral("TopToolBar"));
    setMinimumHeight(40);
    setMovable(false);

    using ToolbarImages::icon;
    m_starOn = icon(QStringLiteral("/images/star_on.svg"));
    m_starOff = icon(QStringLiteral("/images/star_off.svg"));
    m_starMenu = icon(QStringLiteral("/images/star_on-menu.svg"));
    m_star0 = icon(QStringLiteral("/images/action-star0-on.svg"));
    m_noLabel = icon(QStringLiteral("/images/action-nolabel.svg"));
    for (int i = 0; i < 6; ++i)
        m_labelOn[i] = icon(QLatin1String(kLabelOn[i]));
    m_pickOff = icon(QStringLiteral("/images/action-pick-off.svg"));
    m_rejectOff = icon(QStringLiteral("/images/action-reject-off.svg"));
    m_clearOff = icon(QStringLiteral("/images/action-pick-clear-off.svg"));
    m_pickOn = icon(QStringLiteral("/images/action-pick-on.svg"));
    m_rejectOn = icon(QStringLiteral("/images/action-reject-on.svg"));
    m_clearOn = icon(QStringLiteral("/images/action-pick-clear.svg"));
    m_pickMenu = icon(QStringLiteral("/images/flag-menu.svg"));
    m_rejectMenu = icon(QStringLiteral("/images/unflag-menu.svg"));
    m_clearMenu = icon(QStringLiteral("/images/flag-none-menu.svg"));
    m_rotCCW = icon(QStringLiteral("/images/RotateCCW.svg"));
    m_rotCCWMenu = icon(QStringLiteral("/images/RotateCCW-menu.svg"));
    m_rotCW = icon(QStringLiteral("/images/RotateCW.svg"));
    m_rotCWMenu = icon(QStringLiteral("/images/RotateCW-menu.svg"));
    m_slideshow = icon(QStringLiteral("/images/slideshow.svg"));
    m_slideshowMenu = icon(QStringLiteral("/images/slideshow-menu.svg"));
    m_layersIcon = icon(QStringLiteral("/images/layerManager.svg"));
    m_sortIn = icon(QStringLiteral("/images/SortIn.svg"));
    m_sortOut = icon(QStringLiteral("/images/SortOut.svg"));

    QWidget* window = mainWindow();
    m_filterTool = new CFloatingTool(tr("Filter"), QStringLiteral("filter.tool"), window, 0);
    m_filterWidget = new FilterWidget(nullptr);
    m_filterTool->setWidget(m_filterWidget);
    QPalette toolPalette = m_filterTool->palette();
    toolPalette.setColor(QPalette::All, QPalette::Window, QColor(QStringLiteral("#272727")));
    m_filterTool->setPalette(toolPalette);

    const int viewIds[3] = {DorrinMainWindow::ACT_THUMBNAIL_VIEW, DorrinMainWindow::ACT_STANDARD_VIEW,
                            DorrinMainWindow::ACT_IMAGE_VIEW};
    for (int i = 0; i < 3; ++i) {
        m_viewButtons[i] = addButton(viewIds[i], 0, 0);
        if (QAction* a = mainAction(viewIds[i]))
            a->setCheckable(true);
    }
    addWidget(fixedWidget(10, 20));

    // Has to come before the end of the constructor, where m_sortBox gets its height.
    buildSortControls();

    addSeparator();
    if (QAction* editor = GlobalsServices::externalEditorToolBarAction())
        addAction(editor);

    // Takes up free room, so its width tells resizeEvent how much is left.
    m_spacer = expandingSpacer();
    addWidget(m_spacer);

    // Rating: the toolbar group's and the menu group's actions, by stars.
    const QList<QAction*> rating = groupActions(DorrinMainWindow::GROUP_RATING);
    const QList<QAction*> ratingMenu = groupActions(DorrinMainWindow::GROUP_RATING_MENU);
    for (int i = 0; i < 6; ++i) {
        auto* button = new QToolButton(this);
        button->setFixedSize(20, 20);
        // The order within the group decides the rating: the action at index 3 stands for three
        // stars.
        QAction* a = rating.value(i);
        QAction* m = ratingMenu.value(i);
        if (i == 0) {
            showIcon(a, m_star0, "/images/action-star0-on.svg");
            showIcon(m, m_star0, "/images/action-star0-on.svg");
        } else {
            showIcon(a, m_starOn, "/images/star_on.svg");
            showIcon(m, m_starMenu, "/images/star_on-menu.svg");
        }
        for (QAction* x : {a, m})
            if (x) {
                x->setToolTip(tr("Rate %1 star(s)").arg(i));
                // The star count is also the code that triggered reads, 0 to 5.
                x->setData(i);
            }
        if (a)
            button->setDefaultAction(a);
        connect(button, &QToolButton::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));
        addWidget(button);
        m_rating[i] = button;
    }
    // The menu's actions have no button here, so they are connected through their group. The
    // toolbar actions already arrive through their buttons.
    if (DorrinMainWindow* w = mainWindow())
        if (QActionGroup* g = w->group(DorrinMainWindow::GROUP_RATING_MENU))
            connect(g, &QActionGroup::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));

    addWidget(fixedWidget(5, 5));
    addSeparator();

    // Colour label menu, shown instead of the wells when the bar is narrow.
    m_labelMenu = new QMenu(this);
    for (int i = 0; i < 6; ++i) {
        // Relies on the six label actions having consecutive ids in label order, from none to
        // purple.
        QAction* a = mainAction(DorrinMainWindow::ACT_NO_LABEL + i);
        if (!a)
            continue;
        // Offset by kLabelBase so that label codes do not collide with the ratings 0 to 5.
        a->setData(i + kLabelBase);
        showIcon(a, m_labelOn[i], kLabelOn[i]);
        a->setToolTip(tr("Label: ") + labelName(i));
        m_labelMenu->addAction(a);
    }
    showIcon(m_labelMenu, m_noLabel, "/images/action-nolabel.svg");
    QAction* menuAction = m_labelMenu->menuAction();
    menuAction->setData(kLabelBase);
    menuAction->setCheckable(true);
    // Stays disabled until settingsChanged finds a label option in the hot version.
    menuAction->setEnabled(false);
    menuAction->setChecked(false);
    menuAction->setToolTip(tr("Color Label"));
    m_labelMenu->setFocusPolicy(Qt::NoFocus);
    addAction(menuAction);
    // The wells are shown at first; resizeEvent decides between them and this menu.
    menuAction->setVisible(false);
    connect(m_labelMenu, &QMenu::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));
    // Clicking the menu's own button sends a bool, not the action, hence the other overload. The
    // entries inside the menu come through the connection above.
    connect(menuAction, &QAction::triggered, this, QOverload<bool>::of(&TopToolBar::triggered));
    m_labelMenu->setMinimumWidth(40);

    addWidget(fixedWidget(5, 5));

    m_wells = new QWidget;
    m_wells->setObjectName(QStringLiteral("colorsWidget"));
    auto* wellsLayout = new QHBoxLayout(m_wells);
    const QList<QAction*> colours = groupActions(DorrinMainWindow::GROUP_COLOR);
    for (int i = 0; i < 6; ++i) {
        auto* well = new CColorWell(m_wells);
        if (QAction* a = colours.value(i)) {
            a->setData(i + kLabelBase);
            a->setToolTip(tr("Label: ") + labelName(i));
            well->setDefaultAction(a);
        }
        // Set after setDefaultAction, which copies the checkable state from the action. On a
        // button that is not checkable, setChecked would do nothing.
        well->setProperty("checkable", true);
        well->setProperty("color", labelColor(i));
        well->setMinimumSize(20, 20);
        connect(well, &QToolButton::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));
        wellsLayout->addWidget(well);
        m_well[i] = well;
    }
    // All six wells sit in one widget, so this single action hides or shows them together.
    m_wellsAction = addWidget(m_wells);

    // Flags.
    addSeparator();
    // Icons and buttons are held as pointers to members, so one loop can read the loaded icons and
    // fill m_pick, m_reject and m_clearFlag.
    struct Flag {
        int id, menuId, code;
        const char* tip;
        QIcon* on;
        const char* onName;
        QIcon* menu;
        const char* menuName;
        QToolButton** button;
    };
    const Flag flags[3] = {
        {DorrinMainWindow::ACT_FLAG_AS_PICK, DorrinMainWindow::ACT_FLAG_AS_PICK_MENU, kPick,
         QT_TR_NOOP("Flag as Pick"), &m_pickOn, "/images/action-pick-on.svg", &m_pickMenu, "/images/flag-menu.svg",
         &m_pick},
        {DorrinMainWindow::ACT_FLAG_AS_REJECT, DorrinMainWindow::ACT_FLAG_AS_REJECT_MENU, kReject,
         QT_TR_NOOP("Flag as Reject"), &m_rejectOn, "/images/action-reject-on.svg", &m_rejectMenu,
         "/images/unflag-menu.svg", &m_reject},
        {DorrinMainWindow::ACT_CLEAR_FLAG, DorrinMainWindow::ACT_CLEAR_FLAG_MENU, kClearFlag, QT_TR_NOOP("Clear Flag"),
         &m_clearOn, "/images/action-pick-clear.svg", &m_clearMenu, "/images/flag-none-menu.svg", &m_clearFlag}};
    for (const Flag& f : flags) {
        QAction* a = mainAction(f.id);
        if (a) {
            a->setData(f.code);
            // QT_TR_NOOP in the table only marks the text for translation; the lookup happens
            // here.
            a->setToolTip(tr(f.tip));
            showIcon(a, *f.on, f.onName);
        }
        *f.button = addButton(f.id, 20, 20);
        connect(*f.button, &QToolButton::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));
        // The menu action carries the same code as the button's, so triggered needs no separate
        // case for it.
        if (QAction* m = mainAction(f.menuId)) {
            m->setData(f.code);
            m->setToolTip(tr(f.tip));
            showIcon(m, *f.menu, f.menuName);
        }
    }
    if (DorrinMainWindow* w = mainWindow())
        if (QActionGroup* g = w->group(DorrinMainWindow::GROUP_FLAG_MENU))
            connect(g, &QActionGroup::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));

    // Rotation.
    addWidget(fixedWidget(5, 5));
    struct Rotation {
        int id, menuId, code;
        const char* tip;
        QIcon* icon;
        const char* name;
        QIcon* menu;
        const char* menuName;
        QToolButton** button;
    };
    const Rotation rotations[2] = {
        {DorrinMainWindow::ACT_ROTATE_CCW, DorrinMainWindow::ACT_ROTATE_CCW_MENU, kRotateCCW,
         QT_TR_NOOP("Rotate Counter Clockwise"), &m_rotCCW, "/images/RotateCCW.svg", &m_rotCCWMenu,
         "/images/RotateCCW-menu.svg", &m_rotateCCW},
        {DorrinMainWindow::ACT_ROTATE_CW, DorrinMainWindow::ACT_ROTATE_CW_MENU, kRotateCW, QT_TR_NOOP("Rotate Clockwise"),
         &m_rotCW, "/images/RotateCW.svg", &m_rotCWMenu, "/images/RotateCW-menu.svg", &m_rotateCW}};
    for (const Rotation& r : rotations) {
        if (QAction* a = mainAction(r.id)) {
            a->setData(r.code);
            a->setToolTip(tr(r.tip));
            showIcon(a, *r.icon, r.name);
        }
        *r.button = addButton(r.id, 20, 20);
        connect(*r.button, &QToolButton::triggered, this, QOverload<QAction*>::of(&TopToolBar::triggered));
        if (QAction* m = mainAction(r.menuId)) {
            m->setData(r.code);
            m->setToolTip(tr(r.tip));
            showIcon(m, *r.menu, r.menuName);
            // The rotate menu actions are connected one by one, and the bool overload finds out
            // which of them was used.
            connect(m, &QAction::triggered, this, QOverload<bool>::of(&TopToolBar::triggered));
        }
    }

    addWidget(expandingSpacer());

    // Layers.
    m_regionManager = new CRegionManager(this);
    m_layersButton = new QToolButton(this);
    m_layersButton->setObjectName(QStringLiteral("Layers"));
    m_layersButton->setToolTip(tr("Open Layer Manager"));
    m_layersButton->setCheckable(true);
    m_layersButton->setIcon(m_layersIcon);
    m_layersButton->setProperty("iconFile", QStringLiteral("/images/layerManager.svg"));
    m_layersButton->resize(20, 20);
    addWidget(m_layersButton);
    m_layerBox = new QComboBox(this);
    if (globals)
        m_layerBox->setView(globals->getComboListView(m_layerBox));
    m_layerBox->setToolTip(tr("Select Current Layer"));
    // One entry stands ready before any version is hot; settingsChanged refills the box.
    m_layerBox->addItem(tr("Main Layer"));
    m_layerBox->setFocusPolicy(Qt::NoFocus);
    m_layerBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_layerBox->setMinimumWidth(88);
    addWidget(m_layerBox);
    m_layersTool = new CFloatingTool(tr("Layers"), QStringLiteral("layers.tool"), window, 0);
    m_regionView = GlobalsServices::createRegionManagerView(nullptr, m_regionManager);
    m_layersTool->setWidget(m_regionView);
    m_layersTool->setFloatingTarget(m_layersButton, 0);
    // Button and tool stay in step both ways: toggling shows or hides the tool, and closing the
    // tool unchecks the button through regionToolClosed.
    connect(m_layersButton, &QToolButton::toggled, m_layersTool.data(), &CFloatingTool::setVisible);
    connect(m_layersTool.data(), &CHudWidget::closed, this, &TopToolBar::regionToolClosed);
    // Connected after the first item is in, because adding an item to an empty box changes its
    // index from -1 to 0 and would call changeLayer.
    connect(m_layerBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TopToolBar::changeLayer);

    auto* gap = new QWidget;
    gap->setFixedWidth(120);
    addWidget(gap);

    m_magnifier = addButton(DorrinMainWindow::ACT_MAGNIFIER, 0, 0);
    if (QAction* a = mainAction(DorrinMainWindow::ACT_SLIDESHOW)) {
        showIcon(a, m_slideshow, "/images/slideshow.svg");
        addAction(a);
        connect(a, &QAction::triggered, this, &TopToolBar::doSlideshow);
    }
    // This action is not put on the bar; it only shares the slot with the one above.
    if (QAction* a = mainAction(DorrinMainWindow::ACT_SLIDESHOW_MENU)) {
        showIcon(a, m_slideshowMenu, "/images/slideshow-menu.svg");
        connect(a, &QAction::triggered, this, &TopToolBar::doSlideshow);
    }
    m_fullScreen = addButton(DorrinMainWindow::ACT_FULL_SCREEN, 0, 0);

    if (globals && globals->smallUI) {
        setIconSize(QSize(18, 18));
        m_layerBox->setFixedHeight(18);
        m_sortBox->setFixedHeight(18);
        setFixedHeight(20);
    } else {
        setIconSize(QSize(24, 24));
        m_layerBox->setFixedHeight(24);
        m_sortBox->setFixedHeight(24);
    }
}

TopToolBar::~TopToolBar()
{
    // The floating tools belong to the main window; they go with the bar that made them.
    delete m_filterTool.data();
    delete m_layersTool.data();
}

void TopToolBar::triggered(bool)
{
    // sender() is set only while a signal is being delivered, so calling this overload directly
    // does nothing.
    if (auto* action = qobject_cast<QAction*>(sender()))
        triggered(action);
}

// Codes 0 to 5 set a rating, 6 to 11 a label, and the rest up to kReject a flag; the two rotate
// codes are taken out first. An action without data reads as 0, which means a rating of no stars,
// so every connected action needs its data set.
void TopToolBar::triggered(QAction* action)
{
    if (!action)
        return;
    auto* top = topOrganizeWindow();
    if (!top || !top->m_thumbView)
        return;
    const SelectionList& selection = top->m_thumbView->m_selection;
    DorrinMainWindow* window = mainWindow();
    // With multi view on and outside the thumbnail view the change goes to the active versions,
    // otherwise to the visible ones of the selection.
    const bool active = globals->multiView && window && window->viewMode != DorrinMainWindow::ThumbnailViewMode;
    QList<DbID> versions = active ? selection.activeDbIDs() : selection.visibleDbIDs();
    if (versions.isEmpty())
        return;
    const int code = action->data().toInt();

    // A field being edited gives its text up before the change and takes the focus back.
    if (QWidget* focus = QApplication::focusWidget())
        if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QLineEdit*>(focus)) {
            focus->clearFocus();
            focus->setFocus(Qt::OtherFocusReason);
        }

    if (code == kRotateCCW || code == kRotateCW) {
        const QString text = tr("Rotate");
        // Passes a step of 1 or -1 instead of a final value, so the versions need not start from
        // the same rotation.
        auto* command = new IncrementalChangeCommand(versions, QStringLiteral("autorotate"), code == kRotateCCW ? 1 : -1,
                                                     text);
        command->setText(text);
        Commander::instance()->push(command);
        return;
    }
    if (code < 0 || code > kReject)
        return;

    // Owned here and freed at the end of the method: the command gets only a plain pointer,
    // whereas changeLayer hands its change over. Settings(true) has to bring layer 0 with its
    // options, which the next line uses untested.
    std::unique_ptr<Settings> change(new Settings(true));
    OptionList* options = change->layerByID(0)->options;
    QString text;
    if (code <= 5) {
        options->setInt(QStringLiteral("rating"), 0, code);
        text = tr("Rating = %1 Star(s)").arg(code);
    } else if (code <= 11) {
        int label = code - kLabelBase;
        const AssetPtr<VersionAsset> hot = hotVersion();
        if (!hot.isNull()) {
            AutoUser user;
            hot->waitBlock(user);
            AssetPtr<SettingsAsset> settings = hot->settingsAsset();
            if (!settings.isNull()) {
                settings->waitBlock(user);
                SettingsLayer* main = settings->settings.layerByID(0);
                bool found = false;
                const int current = main && main->options ? main->options->getInt(QStringLiteral("label"), 0, found) : 0;
                // Choosing the label the hot version already has takes it off. If the hot version
                // is red and red is chosen, the label becomes 0 for all the versions addressed,
                // whatever colour the others have. A label that is not stored counts as 0.
                if ((found ? current : 0) == label)
                    label = 0;
            }
        }
        options->setInt(QStringLiteral("label"), 0, label);
        text = tr("Label = ") + labelName(label);
    } else {
        // Gives 0 for clear, 1 for pick and 2 for reject, the values showFlagIcons expects. This
        // holds only while kPick and kReject directly follow kClearFlag.
        options->setInt(QStringLiteral("tag"), 0, code - kClearFlag);
        text = code == kClearFlag ? tr("Clear Flag") : code == kPick ? tr("Flag as Pick") : tr("Flag as Reject");
    }
    options->setBool(QStringLiteral("metaDirty"), 0, true);
    Commander::instance()->push(new BulkSettingsChangedCmd(versions, change.get(), text, QString()));
    Commander::instance()->showMessage(text, 1.0, false);
}

void TopToolBar::showRating(int rating)
{
    // Starts at 1, so the zero-star button keeps its icon. A rating of 3 lights stars 1 to 3, and
    // 0 turns all five off.
    for (int k = 1; k <= 5; ++k)
        if (QAction* a = m_rating[k]->defaultAction()) {
            if (k <= rating)
                showIcon(a, m_starOn, "/images/star_on.svg");
            else
                showIcon(a, m_starOff, "/images/star_off.svg");
        }
}

// A tag of 0 lights the clear button; -1 matches none of the three, so all are shown off.
void TopToolBar::showFlagIcons(int tag)
{
    showIcon(m_pick->defaultAction(), tag == 1 ? m_pickOn : m_pickOff,
             tag == 1 ? "/images/action-pick-on.svg" : "/images/action-pick-off.svg");
    showIcon(m_reject->defaultAction(), tag == 2 ? m_rejectOn : m_rejectOff,
             tag == 2 ? "/images/action-reject-on.svg" : "/images/action-reject-off.svg");
    showIcon(m_clearFlag->defaultAction(), tag == 0 ? m_clearOn : m_clearOff,
             tag == 0 ? "/images/action-pick-clear.svg" : "/images/action-pick-clear-off.svg");
}

// Works from two sources: the layer box is refilled from the asset's complete settings, then the
// label, rating and flag come from the settings argument. An option that is missing there leaves
// its icons as they are.
void TopToolBar::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                 Settings* settings, bool advance)
{
    if (advance || settingsAsset.isNull())
        return;
    {
        // Clearing and filling the box changes its index, and with signals on, changeLayer would
        // push a command for each change. The earlier state is put back at the end, so a block set
        // by a caller survives.
        const bool blocked = m_layerBox->blockSignals(true);
        AutoUser user;
        // Lives to the end of this inner block, so the layers are read under the lock and the icon
        // work below runs without it.
        BMutexLocker locker;
        settingsAsset->waitBlock(user, &locker);
        const Settings& s = settingsAsset->settings;
        m_layerBox->clear();
        const int count = s.layers.size();
        for (int p = 0; p < count; ++p) {
            if (p == 0) {
                m_layerBox->addItem(tr("Main Layer"));
                continue;
            }
            SettingsLayer* layer = s.layersByPosition.value(p, nullptr);
            if (!layer)
                qDebug() << "LayerToolBar::settingsChanged layerByPos" << p << "not found";
            // A missing layer still gets an empty row, because the row number must equal the layer
            // position that changeLayer looks up.
            m_layerBox->addItem(layer ? QString(layer->name) : QString());
        }
        // curLayer identifies a layer, not a row, so the row is taken from its layerPos. With -1
        // or an unknown layer the box stays on its first row.
        SettingsLayer* current = s.curLayer != -1 ? s.layers.value(s.curLayer, nullptr) : nullptr;
        if (current)
            m_layerBox->setCurrentIndex(current->layerPos);
        // The brush is switched off while the heal and clone layer is the current one.
        if (QAction* brush = mainAction(DorrinMainWindow::ACT_BRUSH_REGION))
            brush->setEnabled(!(current && current->layerId == Settings::kHealCloneLayerId));
        m_layerBox->blockSignals(blocked);
    }

    // Layer 0 is where triggered writes the label, rating and flag, so they are read from there.
    SettingsLayer* main = settings ? settings->layerByID(0) : nullptr;
    if (!main)
        return;
    bool any = false;
    if (main->options) {
        OptionList* o = main->options;
        bool found = false;
        const int label = o->getInt(QStringLiteral("label"), 0, found);
        QAction* menuAction = m_labelMenu->menuAction();
        if (found) {
            any = true;
            menuAction->setEnabled(true);
            if (label >= 1 && label <= 5) {
                showIcon(m_labelMenu, m_labelOn[label], kLabelOn[label]);
                menuAction->setChecked(true);
                m_well[label]->setChecked(true);
                // The menu button now carries the current label's own code. Clicking it sends the
                // same label again, which triggered turns into 0, hence the tool tip.
                menuAction->setData(label + kLabelBase);
                menuAction->setToolTip(tr("Clear Label"));
            } else {
                showIcon(m_labelMenu, m_noLabel, "/images/action-nolabel.svg");
                menuAction->setChecked(false);
                m_well[0]->setChecked(false);
                menuAction->setData(7);
                menuAction->setToolTip(tr("None Label"));
            }
        }
        const int rating = o->getInt(QStringLiteral("rating"), 0, found);
        if (found) {
            any = true;
            showRating(rating);
        }
        const int tag = o->getInt(QStringLiteral("tag"), 0, found);
        if (found) {
            any = true;
            showFlagIcons(tag);
        }
    }
    // Removed options count only when none of the three was found above.
    if (any || !main->removedOptions)
        return;
    const OptionList* removed = main->removedOptions;
    if (removed->contains(QStringLiteral("label"), 0)) {
        showIcon(m_labelMenu, m_noLabel, "/images/action-nolabel.svg");
        m_labelMenu->menuAction()->setData(kLabelBase);
    }
    if (removed->contains(QStringLiteral("rating"), 0))
        showRating(0);
    // A removed flag shows all three icons off, unlike a stored 0, which lights the clear button.
    if (removed->contains(QStringLiteral("tag"), 0))
        showFlagIcons(-1);
}

void TopToolBar::hotnessChanged(const AssetPtr<VersionAsset>& newhot)
{
    // The reset must come before the base class call, which brings in the new version's settings
    // through settingsChanged; afterwards it would wipe them. With a null version the base returns
    // early and this neutral state stays.
    showRating(0);
    for (CColorWell* well : m_well)
        well->setChecked(false);
    showFlagIcons(-1);
    showIcon(m_labelMenu, m_noLabel, "/images/action-nolabel.svg");
    QAction* menuAction = m_labelMenu->menuAction();
    menuAction->setData(kLabelBase);
    menuAction->setEnabled(false);
    menuAction->setChecked(false);
    menuAction->setToolTip(tr("Color Label"));
    HotnessToolBar::hotnessChanged(newhot);
}

void TopToolBar::enableGroup(int group, bool on)
{
    DorrinMainWindow* window = mainWindow();
    if (QActionGroup* g = window ? window->group(group) : nullptr)
        g->setEnabled(on);
}

void TopToolBar::assetChanged(const BaseAssetPtr& asset)
{
    const AssetPtr<VersionAsset> hot = hotVersion();
    bool actions = !hot.isNull();
    // Without a hot version both stay off. The file is checked when the notice is for the image
    // master: if it is missing, the action groups go off, and the layer controls too if the
    // version is in s_tmpDb.
    bool layers = actions;
    if (!hot.isNull() && !asset.isNull()) {
        AssetPtr<ImageMasterAsset> master = hot->imageMaster();
        if (!master.isNull() && asset == master) {
            actions = master->fileExists();
            if (!actions && hot->dbId().db == DbManager::s_tmpDb)
                layers = false;
        }
    }
    enableGroup(DorrinMainWindow::GROUP_EXPOSURE, actions);
    enableGroup(DorrinMainWindow::GROUP_WHITE_BALANCE, actions);
    enableGroup(DorrinMainWindow::GROUP_SETTINGS, actions);
    enableGroup(DorrinMainWindow::GROUP_FLAG_MENU, actions);
    if (m_layersTool)
        m_layersTool->setEnabled(layers);
    m_layersButton->setEnabled(layers);
}

// Turns the chosen row into a small change that holds a copy of that layer and names it as
// current, then pushes it for the hot version alone.
void TopToolBar::changeLayer(int position)
{
    const AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull())
        return;
    AutoUser user;
    hot->waitBlock(user);
    AssetPtr<SettingsAsset> settingsAsset = hot->settingsAsset();
    if (settingsAsset.isNull())
        return;
    settingsAsset->waitBlock(user);
    // Declared outside the locked block so that the command is pushed after the lock is gone;
    // settingsChanged takes a lock on the same settings.
    std::unique_ptr<Settings> change;
    QString text;
    {
        AutoUser lockUser;
        BMutexLocker locker;
        settingsAsset->waitBlock(lockUser, &locker);
        SettingsLayer* layer = settingsAsset->settings.layersByPosition.value(position, nullptr);
        // Covers a row without a layer behind it and an index of -1.
        if (!layer)
            return;
        change.reset(new Settings(false));
        // A copy, since the original belongs to the asset while the change lives on after the
        // lock.
        auto* copy = new SettingsLayer(layer);
        change->addLayer(copy);
        change->curLayer = copy->layerId;
        text = tr("Select Layer: ") + (layer->layerId == 0 ? tr("Main Layer") : QString(layer->name));
    }
    // release() passes the change to the command, so this method no longer frees it.
    Commander::instance()->push(new SettingsChangedCmd(QList<DbID>{hot->dbId()}, change.release(), text, QStringList()));
    Commander::instance()->showMessage(text, 1.0, false);
}

void TopToolBar::doSlideshow()
{
    qDebug("doSlideshow");
    if (auto* top = topOrganizeWindow())
        top->showSlideshow();
}

void TopToolBar::regionToolClosed() { m_layersButton->setChecked(false); }

void TopToolBar::showRMTool()
{
    m_layersButton->setChecked(true);
    // Needed when the button was already checked: setChecked then emits nothing and the toggled
    // connection does not show the tool.
    if (m_layersTool)
        m_layersTool->setVisible(true);
}

void TopToolBar::showRMToolHealingCloneMode()
{
    showRMTool();
    invokeIfSlot(m_regionView, "setHealingCloneToolSelected(bool)", true);
}

// Ends the mode but leaves the layer tool open.
void TopToolBar::resetHealingCloneMode()
{
    invokeIfSlot(m_regionView, "setHealingCloneToolSelected(bool)", false);
}

void TopToolBar::resizeEvent(QResizeEvent* event)
{
    HotnessToolBar::resizeEvent(event);
    const double s = m_spacer->width();
    // The menu replaces the wells when the spacer falls below 1.5 percent of the bar, 15 pixels at
    // a width of 1000. The wells return only when the spacer exceeds that by the difference in
    // width: with wells of 150 and a menu of 30, above 135. In between nothing changes, otherwise
    // the room the wells take would bring the menu straight back.
    const double t = 0.015 * width();
    QAction* menuAction = m_labelMenu->menuAction();
    // The menu's width on the bar is that of its button; the popup itself is not on the bar.
    QWidget* menuButton = widgetForAction(menuAction);
    // If the bar has no widget for the action, the menu's minimum width of 40 stands in.
    const int menuWidth = menuButton ? menuButton->width() : m_labelMenu->minimumWidth();
    if (t > s) {
        menuAction->setVisible(true);
        m_wellsAction->setVisible(false);
    } else if (s > t + std::abs(m_wells->width() - menuWidth)) {
        menuAction->setVisible(false);
        m_wellsAction->setVisible(true);
    }
}
