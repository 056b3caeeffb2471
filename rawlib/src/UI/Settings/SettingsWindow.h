#pragma once
// A tool settings window: a dock panel holding the develop tools. Only what the main window
// calls is declared so far; the window itself comes with the develop tool window's issue.

#include <QDockWidget>
#include <QList>
#include <QString>
#include <QStringList>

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

class SettingsWindow : public QDockWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SettingsWindow() override;

    // Every full-built window, in construction order; not owned.
    static QList<SettingsWindow*> s_settingsWindows;
    // One record per tool form found under the tools folder, in scan order.
    static QList<SettingsFile> s_tools;

    // The first window whose title (byTitle) or name equals `name`; null when none.
    static SettingsWindow* findByName(QString name, bool byTitle);

public slots:
    void restoreDefaultPosition();
    void askedToFloat();
    void askedToShowHideFloating();
    void askedToBeVisible();
};
