#pragma once
// The vertical strip at a tool box's outer edge: the collapse button, the "Pinned" label and the
// tabs written sideways, each carrying the index of its page. The bar remembers the order the
// user dragged the tabs into and the captions given to renamable tabs.

#include <QFrame>
#include <QPair>
#include <QVector>

class QAction;
class QIcon;
class QTabBar;
class QToolButton;
class QVBoxLayout;

class BToolBoxTabBar : public QFrame
{
    Q_OBJECT
public:
    struct Tab {
        QPair<int, int> indexes{-1, 0}; // page index, flags (bit 0: renamable)
        QString name;
    };

    explicit BToolBoxTabBar(QWidget* parent);

    void setLeftPosition(bool left);
    bool leftPosition() const { return m_left; }
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    void setCollapseButtonObjectName();
    void setCollapseButtonAction();
    void setCollapseButtonIcon();

    void addTab(QString name, QPair<int, int> indexes);
    Tab tabDataForPageIndex(int pageIndex) const;
    int pageIndexForTab(int i) const;
    int pageIndexForTab(QString name) const;
    bool hasTab(QString name) const;
    int pageIndexForCurrentTab();
    int currentIndex() const;
    void setCurrentIndex(int i);
    QStringList tabs() const;
    QString tabName(int i) const;
    void showTabAt(QPoint globalPos);
    void setTabIcon(QString const& name, QIcon const& icon);
    void setDiscloseOnClick(bool on) { m_discloseOnClick = on; }
    bool discloseOnClick() const { return m_discloseOnClick; }
    void installEventFilterOnTabBar(QObject* filter);
    void finishedAddingTabs();

    QTabBar* tabStrip() const { return m_tabs; }
    QTabBar* pinnedLabel() const { return m_pinned; }
    QToolButton* collapseButton() const { return m_button; }
    // "LastRun/<bar name>/Tabs/" + key.
    QString settingsKey(const QString& key) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void showTab(int pageIndex);
    void hideTab(int pageIndex);
    void showPinnedTab();
    void hidePinnedTab();

signals:
    void discloseTriggered(QAction*);
    void currentTabChanged(int);

private slots:
    void slotCurrentChanged(int);
    void showContextMenu(const QPoint& pos);
    void saveTabPositions();

private:
    QString captionFor(const Tab& tab) const;

    QToolButton* m_button;
    QTabBar* m_tabs;
    QTabBar* m_pinned;
    QVBoxLayout* m_layout = nullptr;
    QVBoxLayout* m_buttonRow = nullptr;
    bool m_left = false;
    bool m_collapsed = false;
    bool m_discloseOnClick = false;
    QVector<Tab> m_records;
};
