#pragma once
// The side panel of the library's windows: a vertical tab bar at the outer edge and, beside it,
// a container with the dock panels of the selected tab and the pinned panels above them. It
// collapses to the bare tab bar and opens again by button, shortcut, click or hovering.

#include <QFrame>
#include <QPair>
#include <QTimer>

class BToolBoxContainer;
class BToolBoxTabBar;
class DWidget;
class QAction;

class BToolBox : public QFrame
{
    Q_OBJECT
public:
    explicit BToolBox(bool left = false, QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
             bool withResetAll = false);
    ~BToolBox() override;

    void addTab(QString name, QPair<int, int> indexes);
    bool hasTab(QString name);
    QStringList tabs();
    int addWidget(QWidget* widget, QString tabName, int order, bool fixedHeightWhenOpen, bool noUnderline);
    int addDWidget(DWidget* panel, QString tabName, int order, bool noUnderline);
    void restorePinned();
    void disclose();
    void undisclose();
    bool isDisclosed() const;
    void setFloating(bool floating) { m_floating = floating; }
    bool isFloating() const { return m_floating; }
    // Makes the tab at that position current.
    void setCurrentTabIndex(int index);
    void setEventFilterOnSelfAndTabBar(QObject* filter);
    BToolBoxTabBar* tabBar() { return m_tabBar; }
    const BToolBoxTabBar* tabBar() const { return m_tabBar; }
    BToolBoxContainer* dWidgets() { return m_container; }
    void setMinimumSizeHelper();
    void setLeftTabs(bool) {}
    void sizeGoofiness() {}
    bool hoverArmed() const { return m_hoverArmed; }
    const QTimer& hoverTimer() const { return m_hoverTimer; }
    // "LastRun/<name>/" + key.
    QString settingsKey(const char* key) const;

public slots:
    void discloseAction(QAction* action);
    void hoverDisclose();
    void tabChanged(int index);
    void pinned(DWidget* who, bool pinState);
    void sizeChanged(QWidget* who);

signals:
    void sizeChanged();
    void minimized();
    void maximized();
    void widthChanged();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_hoverArmed = false;
    bool m_addingTab = false;
    bool m_floating = false;
    bool m_left;
    QTimer m_hoverTimer;
    BToolBoxContainer* m_container = nullptr;
    BToolBoxTabBar* m_tabBar = nullptr;
    int m_savedWidth = 0;
    bool m_restoreWidth = false;
};
