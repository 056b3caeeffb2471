#pragma once
// The dockable "Tools" panel of the develop interface: a tool box of named tabs, each a stack of
// collapsible panels holding a settings form from a designer file or a plug-in's tool widget. It
// docks on the right of the main window's dock host or floats as a frameless tool window, follows
// the hot version for the watermark tab, and keeps the class-wide lists of windows and tool forms.

#include "Asset/Asset.h"
#include "Asset/AssetRequestor.h"

#include <QDockWidget>
#include <QList>
#include <QMultiMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class BString;
class BToolBox;
class QLabel;
class VersionAsset;

// One tool form found under the tools folder.
struct SettingsFile
{
    QString folder;
    QString filePath;
    QString toolName;
    QStringList extraStrings;
    bool large = false;
    QString baseName;
};

class SettingsWindow : public QDockWidget, public AssetRequestor
{
    Q_OBJECT
public:
    using TabList = QList<QPair<QString, QPair<int, int>>>;
    using ToolMap = QMultiMap<QString, QPair<int, QString>>;
    // A loaded plug-in's name and its tools: designer files, then widget entries.
    struct PluginTools {
        QString name;
        QStringList tools;
    };

    SettingsWindow(QWidget* parent, const char* name, TabList tabs, ToolMap tools, Qt::WindowFlags flags);
    explicit SettingsWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SettingsWindow() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(310, 10); }
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;

    void addTabs(TabList tabs, ToolMap tools);
    void setupToolTips();
    void enableDisableWatermarkAddButton();
    void updateGetMoreTab(bool mark);
    void enableDocking() {}

    static bool init(QString folder);
    static SettingsWindow* findByName(QString name, bool byTitle);
    static SettingsWindow* findSimilarName(QString name, bool byTitle);
    static void makeToolsName(BString& out);

    // The develop tool panel from the user's layout file or the built-in one, with the plug-ins'
    // tools; docked on the main window's dock host and shown.
    static SettingsWindow* defaultSetup();
    // The steps of defaultSetup, on their own: the layout file (true when it gave a tool), the
    // built-in layout, and the plug-ins' tools placed into either.
    static bool readLayoutFile(const QString& path, const QStringList& pluginNames, const QString& toolsPrefix,
                               bool small, TabList& tabs, ToolMap& tools);
    static void builtInLayout(const QString& toolsPrefix, bool small, TabList& tabs, ToolMap& tools);
    static void placePluginTools(const QList<PluginTools>& plugins, bool fromFile, bool small, TabList& tabs,
                                 ToolMap& tools);
    // The loaded plug-ins with their tools; tests answer here.
    static QList<PluginTools> pluginTools();
    static std::function<QList<PluginTools>()> s_pluginToolsHook;
    // A plug-in's tool widgets by its name; tests answer here.
    static QList<QWidget*> toolWidgetsOf(const QString& pluginName);
    static std::function<QList<QWidget*>(const QString&)> s_toolWidgetsHook;

    static QList<SettingsWindow*> s_settingsWindows;
    static QList<SettingsFile> s_tools;
    static QStringList s_toolWidgets;

    QWidget* currentWidget = nullptr;
    QString name;
    BToolBox* toolBox = nullptr;
    Qt::WindowFlags defaultFlags;
    RequestorAssetPtr<VersionAsset> hotVersion{this, AssetPtr<VersionAsset>()};
    int currentLayerId = 0;

public Q_SLOTS:
    void dockLocationChanged(Qt::DockWidgetArea area);
    void childResized();
    void topLevelChanged(bool topLevel);
    void restoreDefaultPosition();
    void askedToFloat();
    void askedToShowHideFloating();
    void askedToBeVisible();
    void minimize();
    void maximize();

private Q_SLOTS:
    void onHotnessChanged(const AssetPtr<VersionAsset>& hotness);

protected:
    void wheelEvent(QWheelEvent*) override {}
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void clearRecentSelection();
    void wireCurves(QWidget* form);
};
