/*
 * Builds the dock that holds the tool panels and keeps it in step with the hot version.
 * defaultSetup gathers the plug-in tools, takes the tab layout from the user's file or the
 * built-in table, merges the two and hands the result to the constructor, whose addTabs turns the
 * entries into panels. From then on signals drive the window: main window requests show, float or
 * dock it, and version and settings changes refresh the watermark controls. The held version and
 * its settings are added as assets together and have to be removed together before another version
 * is taken.
 */
#include "UI/Settings/SettingsWindow.h"

#include "UI/Settings/CurvesWidget.h"
#include "UI/Settings/SettingsForm.h"
#include "UI/Settings/WatermarkPresets.h"

#include "Utilities/BString.h"
#include "UI/Kit/BToolBox.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Utilities/Widgets/DragDropUtils.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "Options/OptionList.h"
#include "Plugins/PluginHubImpl.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Watermark.h"
#include "Settings/XmpOptions.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QTextCodec>
#include <QTextStream>
#include <QToolButton>

// Holds the windows made by the constructor that takes tabs, in order of creation; findByName and
// findSimilarName return the first match in it.
QList<SettingsWindow*> SettingsWindow::s_settingsWindows;
// Filled by init in step with s_toolWidgets: one entry in each list for every tool file found.
QList<SettingsFile> SettingsWindow::s_tools;
QStringList SettingsWindow::s_toolWidgets;
// When set, its result replaces the walk over the plug-in libraries in pluginTools;
// s_toolWidgetsHook does the same for toolWidgetsOf.
std::function<QList<SettingsWindow::PluginTools>()> SettingsWindow::s_pluginToolsHook;
std::function<QList<QWidget*>(const QString&)> SettingsWindow::s_toolWidgetsHook;

namespace {
// Starts an entry that stands for a ready-made plug-in widget instead of a designer file.
// pluginTools writes such entries as marker, plug-in name and index joined by "||", and addTabs
// takes them apart again.
const char kWidgetMarker[] = "##widget##";

QString supportFolder()
{
    return globals ? QString(globals->systemHome) : QString();
}

// Sets the add button of the watermark tab on every way out of the update.
class WatermarkAddButtonEnabler
{
public:
    explicit WatermarkAddButtonEnabler(QObject* form) : form(form) {}
    // Runs on each return of enableDisableWatermarkAddButton, so an early return leaves the button
    // disabled, because enabled starts as false.
    ~WatermarkAddButtonEnabler()
    {
        if (auto* button = form ? form->findChild<QToolButton*>(QStringLiteral("watermark_addWatermark_button")) : nullptr)
            button->setEnabled(enabled);
    }
    QObject* form;
    bool enabled = false;
};

// Finds the first main window action whose object name or visible text fits the name. The text is
// compared in English and in translation, so the lookup works in either interface language; null
// without a main window or a match.
QAction* mainWindowAction(const char* name)
{
    if (!globals || !globals->mainWindow)
        return nullptr;
    const QString wanted = QString::fromLatin1(name);
    const QString translated = QCoreApplication::translate("DorrinMainWindow", name);
    for (int id = 0; id < DorrinMainWindow::kActionCount; ++id) {
        QAction* a = globals->mainWindow->action(id);
        if (!a)
            continue;
        // The mnemonic mark has to go first: "&Black Point Tool" would otherwise not equal "Black
        // Point Tool".
        const QString text = a->text().remove(QLatin1Char('&'));
        if (a->objectName() == wanted || text == wanted || text == translated)
            return a;
    }
    return nullptr;
}

// Used both to create the tab and to find it again in updateGetMoreTab, so the two titles agree as
// long as both pass the same size flag.
QString getMoreTitle(bool small)
{
    return small ? QCoreApplication::translate("QObject", "More", "More tab - short name")
                 : QCoreApplication::translate("QObject", "Get More", "Get More tab - full name");
}
} // namespace

// ---- construction ----

SettingsWindow::SettingsWindow(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    // A window made this way gets no tool box here and does not enter s_settingsWindows, so the
    // searches by name do not find it.
    setObjectName(QStringLiteral("SettingsWindowDock"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Kept because floating replaces the window flags; docking and restoreDefaultPosition put
    // these back.
    defaultFlags = flags;
    connect(Commander::instance(), &Commander::hotnessChanged, this, &SettingsWindow::onHotnessChanged);
}

SettingsWindow::SettingsWindow(QWidget* parent, const char* name_, TabList tabs, ToolMap tools, Qt::WindowFlags flags)
    : QDockWidget(parent, flags)
{
    name = name_ ? QString::fromUtf8(name_) : QString();
    currentLayerId = 0;
    setObjectName(QStringLiteral("SettingsWindowDock"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    defaultFlags = flags;
    if (globals && globals->style) {
        globals->style->applyTo(this);
        QPalette p = globals->style->palette();
        // The dock itself gets a dark window colour. The same palette is then set back to the
        // application's button and window colours for the title buttons, which would otherwise
        // inherit the dark one.
        p.setColor(QPalette::All, QPalette::Window, QColor(QStringLiteral("#494949")));
        setPalette(p);
        p.setColor(QPalette::All, QPalette::Button, QApplication::palette().color(QPalette::Button));
        p.setColor(QPalette::All, QPalette::Window, QApplication::palette().color(QPalette::Window));
        // The title button class is private to Qt, so it can only be recognised by its class name.
        for (QObject* child : children())
            if (child->inherits("QDockWidgetTitleButton"))
                static_cast<QWidget*>(child)->setPalette(p);
    }
    if (globals && globals->mainWindow) {
        DorrinMainWindow* main = globals->mainWindow;
        connect(main, &DorrinMainWindow::settingsWindowRestoreDefaultPosition, this, &SettingsWindow::restoreDefaultPosition);
        connect(main, &DorrinMainWindow::settingsWindowFloat, this, &SettingsWindow::askedToFloat);
        connect(main, &DorrinMainWindow::settingsWindowShowHideFloating, this, &SettingsWindow::askedToShowHideFloating);
        connect(main, &DorrinMainWindow::settingsWindowBeVisible, this, &SettingsWindow::askedToBeVisible);
    }
    connect(this, &QDockWidget::topLevelChanged, this, &SettingsWindow::topLevelChanged);
    connect(this, &QDockWidget::dockLocationChanged, this, &SettingsWindow::dockLocationChanged);
    connect(Commander::instance(), &Commander::hotnessChanged, this, &SettingsWindow::onHotnessChanged);
    // Writes tab 0 only when no tab is stored yet, so the choice of an earlier run survives.
    if (globals && !globals->settings.contains(QStringLiteral("LastRun/Tools/currentTab")))
        globals->settings.setValue(QStringLiteral("LastRun/Tools/currentTab"), 0);

    toolBox = new BToolBox(false, this, "Tools", Qt::WindowFlags(), true);
    toolBox->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred));
    // Sends the events of the tool box and its tab bar through eventFilter below, which opens a
    // closed box on a click.
    toolBox->setEventFilterOnSelfAndTabBar(this);
    connect(toolBox, &BToolBox::minimized, this, &SettingsWindow::minimize);
    connect(toolBox, &BToolBox::maximized, this, &SettingsWindow::maximize);
    currentWidget = nullptr;
    setAllowedAreas(Qt::RightDockWidgetArea);
    setWidget(toolBox);
    s_settingsWindows.append(this);
    setSizePolicy(toolBox->sizePolicy());
    addTabs(tabs, tools);
    // Replaces the general dock name set above. It has to be in place before defaultSetup calls
    // restoreDockWidget, since Qt finds a dock's saved position by its object name.
    setObjectName(name);
    // Without this the dock's layout would impose its own minimum size on the window.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

SettingsWindow::~SettingsWindow()
{
    s_settingsWindows.removeAll(this);
    AssetPtr<VersionAsset>& held = hotVersion.ptr();
    if (!held.isNull()) {
        // The settings are reached through the held version, so they are removed first and the
        // version is let go last.
        AssetPtr<SettingsAsset> sa = held->settingsAsset();
        if (!sa.isNull())
            removeAsset(sa);
        removeAsset(held);
        held.reset();
    }
}

QSize SettingsWindow::sizeHint() const
{
    // Taken from the layout's hint; minimize uses its width as the upper limit.
    return QWidget::sizeHint();
}

void SettingsWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // An accepted event does not travel on to the main window, which would answer it with its own
    // menu of docks and toolbars.
    event->accept();
}

// ---- filling the tool box ----

void SettingsWindow::addTabs(TabList tabs, ToolMap tools)
{
    if (tools.isEmpty()) {
        qDebug() << "SettingsWindow::addTabs() - list is empty";
        return;
    }
    // The tabs have to exist before the panels: an entry whose title has no tab is logged and
    // skipped in the loop below.
    for (const auto& tab : qAsConst(tabs))
        toolBox->addTab(tab.first, tab.second);
    for (const QString& title : tools.uniqueKeys()) {
        if (!toolBox->hasTab(title)) {
            qDebug() << "SettingsWindow::addTabs() - Tab doesn't exist : " << title;
            continue;
        }
        const QList<QPair<int, QString>> entries = tools.values(title); // most recent first
        // The entry inserted last comes first here and is the only one to get true as the last
        // argument of addWidget. For the built-in Color tab that is ColorManagement.ui with order
        // 4; the order number, not this loop, carries the place in the tab.
        for (int j = 0; j < entries.size(); ++j) {
            const int order = entries[j].first;
            const QString& source = entries[j].second;
            const bool isWidget = source.startsWith(QLatin1String(kWidgetMarker));
            const QFileInfo file(source);
            // A widget entry is no path, so the test for a missing file must not reject it.
            if (!file.exists() && !isWidget) {
                qDebug() << "SettingsWindow::addTabs() - ui file missing: " << file.absoluteFilePath();
                continue;
            }
            if (!isWidget) {
                auto* form = new SettingsForm(file.absoluteFilePath(), toolBox, Qt::WindowFlags(), false);
                // The panel's header shows the form's name: the designer file's title.
                if (form->contentWidget && form->objectName().isEmpty()) {
                    const QString title = form->contentWidget->windowTitle();
                    // A form that already has a name keeps it; a designer file without a window
                    // title falls back to its root's object name.
                    form->setObjectName(title.isEmpty() ? form->contentWidget->objectName() : title);
                }
                currentWidget = form;
            } else {
                const QStringList parts = source.split(QStringLiteral("||"), Qt::SkipEmptyParts);
                // Marker, plug-in name and index make exactly three parts. Empty parts are
                // dropped, so an entry with an empty name yields two and is skipped.
                if (parts.size() != 3) {
                    qDebug() << "SettingsWindow::addTabs() - malformed ##widget##: " << source;
                    continue;
                }
                const int index = parts[2].toInt(nullptr, 10);
                const QList<QWidget*> widgets = toolWidgetsOf(parts[1]);
                // The index counts within the plug-in's own widget list, so with three widgets 0
                // to 2 are valid.
                if (index < 0 || index >= widgets.size()) {
                    qDebug() << "SettingsWindow::addTabs() - malformed ##widget## toolWidgetsListIndex out of range: "
                             << source;
                    continue;
                }
                // currentWidget ends up as the last panel handled, and setupToolTips works on that
                // one only.
                currentWidget = widgets[index];
            }
            toolBox->addWidget(currentWidget, title, order, true, j == 0);
            currentWidget->show();
            if (!isWidget && file.completeBaseName() == QLatin1String("Curves"))
                wireCurves(currentWidget);
            // Only designer forms are announced to the plug-in hub, and only after they have been
            // placed in the tool box and shown; widgets that came from a plug-in fail the cast
            // unless they are forms themselves.
            if (auto* form = qobject_cast<SettingsForm*>(currentWidget))
                if (form->contentWidget && PluginHubImpl::instance())
                    PluginHubImpl::instance()->settingWidgetCreated(form->contentWidget);
        }
    }
    // Has to wait until all panels are in the box, as a panel added later would not be there to be
    // restored.
    toolBox->restorePinned();
    toolBox->tabBar()->finishedAddingTabs();
    // Delivers the pending layout requests now, so the caller gets a window whose panels are
    // already laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Ties the three point tools to the Curves panel. The two name tables belong together by index, so
// a new tool needs an entry at the same place in both; an action or button that is not found is
// passed over.
void SettingsWindow::wireCurves(QWidget* form)
{
    auto* curves = form->findChild<CurvesWidget*>(QStringLiteral("curvesWidget"));
    const char* const actions[3] = {"Black Point Tool", "Grey Point Tool", "White Point Tool"};
    const char* const buttons[3] = {"ClickBlack_pushbutton", "ClickGrey_pushbutton", "ClickWhite_pushbutton"};
    for (int i = 0; i < 3; ++i) {
        QAction* action = mainWindowAction(actions[i]);
        if (!action)
            continue;
        if (curves)
            connect(action, &QAction::triggered, curves, &CurvesWidget::curvesDropper);
        if (auto* button = form->findChild<QToolButton*>(QString::fromLatin1(buttons[i])))
            button->setDefaultAction(action);
    }
}

QList<QWidget*> SettingsWindow::toolWidgetsOf(const QString& pluginName)
{
    if (s_toolWidgetsHook)
        return s_toolWidgetsHook(pluginName);
    PluginHubImpl* hub = PluginHubImpl::instance();
    if (!hub)
        return {};
    // The hub files the widgets under the plug-in's identifier; entries name the plug-in.
    QString key = pluginName;
    if (globals && globals->pluginManager)
        for (PluginLibrary* library : globals->pluginManager->libraries())
            if (library->manifest.name() == pluginName)
                key = library->manifest.identifier();
    // A name that matches no library is passed on unchanged as the key.
    return hub->toolWidgets(key);
}

void SettingsWindow::setupToolTips()
{
    if (!currentWidget)
        return;
    int group = 0;
    const QString pluginGroup = currentWidget->property("DORRIN_PLUGIN_GROUP").toString();
    if (!pluginGroup.isEmpty()) {
        // Options outside a plug-in use group 0. For a plug-in panel an unknown group, or no
        // plug-in manager, gives a negative id and no tool tips are set.
        group = globals && globals->pluginManager ? globals->pluginManager->groupId(pluginGroup) : -1;
        if (group < 0)
            return;
    }
    OptionList* defaults = globals ? globals->defaultOptions : nullptr;
    if (!defaults)
        return;
    for (QWidget* w : currentWidget->findChildren<QWidget*>()) {
        const QString n = w->objectName();
        // The last underscore separates the option from the kind of control:
        // "watermark_fontName_combo" asks for the option "watermark_fontName". Widgets without an
        // underscore are not looked up.
        const int cut = n.lastIndexOf(QLatin1Char('_'));
        if (cut < 0)
            continue;
        const QString option = n.left(cut);
        bool found = false;
        // The test keeps the tool tip of a widget whose name is no known option, instead of
        // overwriting it.
        if (defaults->contains(option, group))
            w->setToolTip(defaults->getDescription(option, group, found));
    }
}

// ---- the tool-folder scan and the registries ----

bool SettingsWindow::init(QString folder)
{
    const QDir dir(supportFolder() + QStringLiteral("/tools/") + folder);
    // A missing folder counts as success with nothing added.
    if (!dir.exists())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            // Each level passes its path on with a closing slash, so a file in a subfolder is
            // filed under a folder such as "Advanced/". Subfolders and files are taken in one name
            // order, ignoring case.
            init(folder + e.fileName() + QLatin1Char('/'));
            continue;
        }
        // The complete suffix is everything after the first dot, so "Curves.ui" passes and
        // "Curves.old.ui" does not.
        if (e.completeSuffix() != QLatin1String("ui"))
            continue;
        const QString base = e.baseName();
        if (base == tr("Color Management Lite"))
            continue;
        SettingsFile f;
        f.folder = folder;
        f.filePath = e.filePath();
        // "Noise_large.ui" gives the tool name "Noise" and sets the large flag, while baseName
        // keeps "Noise_large".
        f.toolName = base.section(QLatin1Char('_'), 0, 0);
        f.large = base.contains(QLatin1String("_large"));
        f.baseName = base;
        s_tools.append(f);
        s_toolWidgets.append(e.filePath());
    }
    return true;
}

SettingsWindow* SettingsWindow::findByName(QString wanted, bool byTitle)
{
    for (SettingsWindow* w : qAsConst(s_settingsWindows))
        if ((byTitle ? w->windowTitle() : w->name) == wanted)
            return w;
    return nullptr;
}

SettingsWindow* SettingsWindow::findSimilarName(QString wanted, bool byTitle)
{
    // Only the part before the first underscore counts. By name, "Curves_large" finds a window
    // called "Curves_small"; by title, the window's whole title has to equal "Curves".
    const QString prefix = wanted.section(QLatin1Char('_'), 0, 0);
    for (SettingsWindow* w : qAsConst(s_settingsWindows)) {
        if (byTitle ? w->windowTitle() == prefix : w->name.section(QLatin1Char('_'), 0, 0) == prefix)
            return w;
    }
    return nullptr;
}

void SettingsWindow::makeToolsName(BString& out)
{
    QString candidate = QStringLiteral("Tools");
    // Tries "Tools", then "Tools 1", "Tools 2" and so on, and stops at the first title no listed
    // window has.
    for (int n = 1; findByName(candidate, true); ++n)
        candidate = QStringLiteral("Tools %1").arg(n);
    out = BString(candidate);
}

// ---- floating and docking ----

void SettingsWindow::topLevelChanged(bool topLevel)
{
    // On docking only the tool box is told here; dockLocationChanged takes care of the title bar
    // and the flags.
    if (!topLevel) {
        if (toolBox)
            toolBox->setFloating(false);
        return;
    }
    auto* title = new QLabel(this);
    Utilities::replaceTitleBarWidget(*this, title);
    if (toolBox) {
        toolBox->setFloating(true);
        toolBox->disclose();
    }
    // A window narrower than its contents need is set to 310 pixels; the height stays.
    if (width() < minimumSizeHint().width())
        resize(310, height());
    title->setText(tr("Tools Panel"));
    title->setVisible(true);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // A window that would start above y = 10, for instance at 4, is moved down to 30 so that its
    // title stays within reach.
    if (geometry().top() < 10)
        move(x(), 30);
    // Changing the window flags hides a widget in Qt, so it has to be shown again.
    show();
}

void SettingsWindow::dockLocationChanged(Qt::DockWidgetArea)
{
    if (isWindow())
        return;
    // An empty title bar widget of no height takes the place of the standard bar, so a docked
    // panel shows none.
    auto* empty = new QWidget(this);
    empty->setFixedHeight(0);
    empty->setVisible(false);
    Utilities::replaceTitleBarWidget(*this, empty);
    setWindowFlags(defaultFlags);
    if (toolBox)
        toolBox->setFloating(false);
    show();
}

void SettingsWindow::childResized()
{
    // The pending events are delivered after every step, so that the layout work one step posts is
    // done before the next step relies on it.
    QCoreApplication::sendPostedEvents();
    updateGeometry();
    QCoreApplication::sendPostedEvents();
    resize(100, 100);
    QCoreApplication::sendPostedEvents();
}

void SettingsWindow::restoreDefaultPosition()
{
    // The flags go first because setting them may hide the window, which the calls below show
    // again. Docking at the right needs the main window's inner window; without it the dock just
    // stops floating.
    setWindowFlags(defaultFlags);
    setFloating(false);
    setVisible(true);
    if (globals && globals->mainWindow && globals->mainWindow->innerWindow())
        globals->mainWindow->innerWindow()->addDockWidget(Qt::RightDockWidgetArea, this);
    show();
}

void SettingsWindow::askedToFloat()
{
    if (!isFloating())
        setFloating(true);
}

void SettingsWindow::askedToShowHideFloating()
{
    // A docked window ignores the request; only a floating one is toggled.
    if (isFloating())
        setVisible(!isVisible());
}

void SettingsWindow::askedToBeVisible()
{
    setVisible(true);
}

void SettingsWindow::minimize()
{
    setMaximumWidth(sizeHint().width());
}

void SettingsWindow::maximize()
{
    // The largest size Qt allows a widget, which lifts the limit set by minimize.
    setMaximumWidth(16777215);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on the closed tool box or its tab bar opens it, unless hovering is allowed.
    // The event is then handled as usual, so the click still reaches the tab bar.
    if (event->type() == QEvent::MouseButtonRelease && toolBox &&
        (watched == toolBox || watched == toolBox->tabBar()) && !toolBox->isDisclosed() &&
        !(globals && globals->allowHover))
        toolBox->discloseAction(nullptr);
    return QDockWidget::eventFilter(watched, event);
}

// ---- following the hot version ----

void SettingsWindow::clearRecentSelection()
{
    if (auto* combo = findChild<QComboBox*>(QStringLiteral("watermark_recent_combo"))) {
        // Clearing the choice must not look like the user picking a watermark, so the signals are
        // held back. The earlier blocking state is put back rather than simply switched off.
        const bool blocked = combo->blockSignals(true);
        combo->setCurrentIndex(-1);
        combo->blockSignals(blocked);
    }
}

void SettingsWindow::onHotnessChanged(const AssetPtr<VersionAsset>& hotness)
{
    AssetPtr<VersionAsset>& held = hotVersion.ptr();
    // The same version again changes nothing, so the selection in the recent list stays.
    if (hotness == held)
        return;
    // The old pair has to be removed while held still points to the old version, since its
    // settings are found through it.
    if (!held.isNull()) {
        AssetPtr<SettingsAsset> sa = held->settingsAsset();
        if (!sa.isNull())
            removeAsset(sa);
        removeAsset(held);
    }
    held = hotness;
    if (!held.isNull()) {
        addAsset(held, 0);
        AssetPtr<SettingsAsset> sa = held->settingsAsset();
        if (!sa.isNull()) {
            addAsset(sa, 0);
            AutoUser user;
            BMutexLocker locker;
            sa->waitBlock(user, &locker);
            // Read only after waitBlock has returned; settingsChanged compares later layers with
            // this value.
            currentLayerId = sa->settings.curLayer;
        }
    }
    // Both steps also run when no version is hot: the recent list then shows no choice and the add
    // button is disabled.
    clearRecentSelection();
    enableDisableWatermarkAddButton();
}

void SettingsWindow::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                     Settings*, bool before)
{
    if (before)
        return;
    // A different current layer may carry another watermark, so the choice in the recent list no
    // longer applies. An edit within the same layer keeps it.
    if (!settingsAsset.isNull() && settingsAsset->settings.curLayer != currentLayerId) {
        currentLayerId = settingsAsset->settings.curLayer;
        clearRecentSelection();
    }
    enableDisableWatermarkAddButton();
}

void SettingsWindow::enableDisableWatermarkAddButton()
{
    if (!toolBox)
        return;
    // Created before the test for a version, so the button is also set when none is held.
    WatermarkAddButtonEnabler enabler(this);
    AssetPtr<VersionAsset>& held = hotVersion.ptr();
    if (held.isNull())
        return;
    XmpOptions::Helper(held.get(), -1).getOptions([&](const OptionList& list) {
        // If the callback is never reached, enabled stays false and the button ends up disabled.
        enabler.enabled = Watermark::isWatermarkPresent(list);
        return true;
    });
}

// ---- the default tool setup ----

bool SettingsWindow::readLayoutFile(const QString& path, const QStringList& pluginNames, const QString& toolsPrefix,
                                    bool small, TabList& tabs, ToolMap& tools)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString line;
    try {
        QTextStream in(&file);
        in.setCodec(QTextCodec::codecForLocale());
        QStringList taken;
        while (!in.atEnd()) {
            line = in.readLine().trimmed();
            if (line.simplified().isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
            // A line holds the full tab title, the short title and the tool. Empty fields are
            // dropped, so "Color,,Advanced/Curves.ui" counts as two and is skipped.
            if (fields.size() != 3) {
                qDebug() << "Error parsing" << path << "on line" << line << " - incorrect number of commas";
                continue;
            }
            for (QString& f : fields)
                f = f.trimmed();
            const QString title = small ? fields[1] : fields[0];
            QString tool = fields[2];
            // The name of a plug-in stays as it is and marks the place where placePluginTools puts
            // its tools. Anything else becomes a path under the tools folder; cleaning it lets two
            // spellings of one path count as duplicates.
            if (!pluginNames.contains(tool))
                tool = QDir::cleanPath(toolsPrefix + tool);
            // Checked across all tabs, so a tool appears once, in the tab that names it first.
            if (taken.contains(tool)) {
                qDebug() << "duplicate ui" << tool << "found in" << path;
                continue;
            }
            taken.append(tool);
            bool known = false;
            for (const auto& t : qAsConst(tabs))
                known = known || t.first == title;
            // A tab takes its position from its first mention, and its tools are numbered 0, 1, 2
            // in the order of their lines.
            if (!known)
                tabs.append(qMakePair(title, qMakePair(int(tabs.size()), 0)));
            tools.insert(title, qMakePair(int(tools.count(title)), tool));
        }
    } catch (...) {
        qDebug() << "Fatal Error parsing" << path << "near line" << line;
        // Drops a half-read layout, so the result is false and defaultSetup falls back to the
        // built-in one.
        tabs.clear();
        tools.clear();
    }
    file.close();
    // A tab is added only together with a tool, so on false both containers are empty and the
    // built-in layout can fill them.
    return !tools.isEmpty();
}

void SettingsWindow::builtInLayout(const QString& prefix, bool small, TabList& tabs, ToolMap& tools)
{
    auto t = [](const char* text) { return QCoreApplication::translate("QObject", text); };
    struct Tab {
        QString title;
        QList<QPair<int, const char*>> tools;
    };
    // The number before each file is its order within the tab; the numbers have to rise but may
    // leave gaps, as in the Detail tab, which goes from 1 to 4.
    const Tab layout[] = {
        {small ? t("Std") : t("Standard"), {{0, "Histogram.ui"}, {1, "BasicTools.ui"}, {2, "Presets.ui"}}},
        {t("Color"),
         {{0, "Advanced/Curves.ui"}, {1, "SelectiveColor/SelectiveColorWidget.ui"}, {2, "ColorBalance.ui"},
          {3, "Advanced/WhiteBalance.ui"}, {4, "Advanced/ColorManagement.ui"}}},
        {t("Tone"), {{0, "Advanced/Exposure.ui"}}},
        {small ? t("Dtl") : t("Detail"),
         {{0, "Advanced/Sharpen.ui"}, {1, "Advanced/RAWNoise.ui"}, {4, "LumivantNoise.ui"},
          {5, "Advanced/LensCorrectionWrapper.ui"}, {6, "MirrorInvert.ui"}}},
        {small ? t("Meta") : t("Metadata"), {{0, "Metadata.ui"}, {1, "Keywords.ui"}, {2, "Keywords/KeywordSets.ui"}}},
        {small ? t("Wtrmrk") : t("Watermark"), {{0, "Watermark.ui"}}},
        {getMoreTitle(small),
         {{0, "CameraProfiles.ui"}, {1, "PluginManager.ui"}, {2, "LensProfiles.ui"}, {3, "ImagePresetsManager.ui"}}},
    };
    int position = 0;
    for (const Tab& tab : layout)
        tabs.append(qMakePair(tab.title, qMakePair(position++, 0)));
    bool first = true;
    for (const Tab& tab : layout) {
        for (const auto& tool : tab.tools) {
            tools.insert(tab.title, qMakePair(tool.first, prefix + QString::fromLatin1(tool.second)));
            // Logs the tools folder once, at the first entry with order 1.
            if (first && tool.first == 1) {
                qDebug() << prefix;
                first = false;
            }
        }
    }
}

void SettingsWindow::placePluginTools(const QList<PluginTools>& plugins, bool fromFile, bool small, TabList& tabs,
                                      ToolMap& tools)
{
    const QString prefix = small ? tr("P") : tr("Plugins ");
    // t numbers the current plug-in tab, p is the last one added to tabs, and o is the next order
    // within it. They run on across plug-ins, so several small plug-ins share a tab.
    int t = 1, p = 0, o = 0;
    const int b = tabs.size();
    for (const PluginTools& plugin : plugins) {
        if (plugin.name.isEmpty())
            continue;
        const QStringList& T = plugin.tools;
        if (fromFile) {
            QString K;
            int k = -1;
            // Looks for the plug-in's name among the entries, which only a layout file can
            // contain; k stays -1 when it is not there.
            for (auto it = tools.constBegin(); it != tools.constEnd(); ++it)
                if (it.value().second == plugin.name) {
                    K = it.key();
                    k = it.value().first;
                    break;
                }
            if (k >= 0) {
                // The tab's entries again, most recent first, without the placeholder and moved up
                // by the tools that take its place.
                QList<QPair<int, QString>> entries = tools.values(K);
                tools.remove(K);
                // Walking backwards inserts the oldest entry first and so restores the original
                // order of insertion.
                for (int i = entries.size() - 1; i >= 0; --i) {
                    QPair<int, QString> e = entries[i];
                    if (e.second == plugin.name && e.first == k)
                        continue;
                    // With the placeholder at order 1 and three tools, the tools take 1, 2 and 3,
                    // and an entry that had order 2 moves up by two to 4. A single tool fits the
                    // place as it is.
                    if (T.size() >= 2 && e.first > k)
                        e.first += T.size() - 1;
                    tools.insert(K, e);
                }
                for (int i = 0; i < T.size(); ++i)
                    tools.insert(K, qMakePair(k + i, T[i]));
                continue;
            }
        }
        for (const QString& tool : T) {
            const QString title = prefix + QString::number(t);
            // Adds the tab when its first tool arrives. With seven tabs before it, the first
            // plug-in tab gets position 8 and the second 9.
            if (t != p)
                tabs.append(qMakePair(title, qMakePair(b + t, 1)));
            tools.insert(title, qMakePair(o, tool));
            p = t;
            // Five tools fill a tab. Of seven tools, the first five get orders 0 to 4 in tab 1,
            // and the other two get 1 and 2 in tab 2.
            if (tools.count(title) % 5 == 0) {
                o = 1;
                ++t;
            } else {
                ++o;
            }
        }
    }
}

QList<SettingsWindow::PluginTools> SettingsWindow::pluginTools()
{
    if (s_pluginToolsHook)
        return s_pluginToolsHook();
    QList<PluginTools> out;
    if (!globals || !globals->pluginManager)
        return out;
    PluginHubImpl* hub = PluginHubImpl::instance();
    for (PluginLibrary* library : globals->pluginManager->libraries()) {
        PluginTools p;
        p.name = library->manifest.name();
        // The name links a layout file's placeholder and the widget entries to the plug-in, so a
        // library without one is left out.
        if (p.name.isEmpty())
            continue;
        p.tools = library->manifest.absoluteUiFiles();
        if (hub) {
            const QString id = library->manifest.identifier();
            p.tools += hub->toolFiles(id);
            const int widgets = hub->toolWidgets(id).size();
            // One entry per widget, for example "##widget##||Name||0". toolWidgetsOf turns the
            // name back into the identifier, so the index refers to the same hub list that is
            // counted here.
            for (int i = 0; i < widgets; ++i)
                p.tools << QStringLiteral("##widget##||%1||%2").arg(p.name, QString::number(i));
        }
        out.append(p);
    }
    return out;
}

SettingsWindow* SettingsWindow::defaultSetup()
{
    const bool small = globals && globals->smallUI;
    // Ends in a slash because the file names are appended to it directly.
    const QString prefix = QDir(supportFolder() + QStringLiteral("/tools/")).absolutePath() + QLatin1Char('/');
    TabList tabs;
    ToolMap tools;
    // Needed before the layout file is read, which uses the names to tell placeholders from paths.
    const QList<PluginTools> plugins = pluginTools();
    QStringList names;
    for (const PluginTools& p : plugins)
        if (!p.name.isEmpty())
            names << p.name;
    const QString layoutFile = (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/customToolsUI.txt");
    const bool fromFile = readLayoutFile(layoutFile, names, prefix, small, tabs, tools);
    if (fromFile)
        qDebug() << "using customToolsUI.txt";
    else
        builtInLayout(prefix, small, tabs, tools);
    placePluginTools(plugins, fromFile, small, tabs, tools);

    QMainWindow* host = globals && globals->mainWindow ? globals->mainWindow->innerWindow() : nullptr;
    auto* window = new SettingsWindow(host, "Default Tool Setup", tabs, tools, Qt::WindowFlags());
    if (globals && globals->style)
        globals->style->applyTo(window);
    // restoreDockWidget fails when no position was saved under this window's object name; the dock
    // then goes to the right side.
    if (host && !host->restoreDockWidget(window))
        host->addDockWidget(Qt::RightDockWidgetArea, window);
    window->show();
    const QString visibleKey = QStringLiteral("LastRun/") + window->toolBox->objectName() + QStringLiteral("/isVisible");
    // The tool box opens when there are no globals or nothing was stored, and stays closed only if
    // the last run left it so.
    if (!globals || lmv::readFlag(globals->settings, visibleKey, true))
        window->toolBox->disclose();
    else
        window->toolBox->undisclose();
    if (auto* recent = window->findChild<QComboBox*>(QStringLiteral("watermark_recent_combo"))) {
        // Adding to an empty combo box selects the first item, which would signal a choice; with
        // signals blocked and the index set back to -1, the list starts with nothing chosen.
        const bool blocked = recent->blockSignals(true);
        if (globals)
            for (const QString& s : lmv::readList(globals->settings,
                                                  QStringLiteral("/LastRun/Tools/Watermark/UserList")))
                recent->addItem(s);
        recent->setCurrentIndex(-1);
        recent->blockSignals(blocked);
    }
    if (auto* fonts = window->findChild<QComboBox*>(QStringLiteral("watermark_fontName_combo")))
        fonts->insertItem(0, QStringLiteral("<default>"));
    return window;
}

void SettingsWindow::updateGetMoreTab(bool mark)
{
    if (!toolBox)
        return;
    const bool small = globals && globals->smallUI;
    // An empty icon takes the star away again. The title is built with the same smallUI setting as
    // in defaultSetup, since the tab is addressed by its title.
    toolBox->tabBar()->setTabIcon(getMoreTitle(small), mark ? QIcon(QStringLiteral(":/images/red_star.png")) : QIcon());
}
