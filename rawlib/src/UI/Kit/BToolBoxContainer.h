/*
 * Declares the widgets that make up the body of a tool box and the page index that ties them
 * together. BToolBoxContainer takes a panel together with a page index and holds, through its Ui
 * struct, both a pin panel and a stack. Pages and pin panel share DWidgetContainer as base, so
 * code can handle either through the same insert, list and count calls. Changes travel outward as
 * signals: the container's tab signals have the signatures of the tab bar's slots of the same
 * names, so the two can be connected directly.
 */
#pragma once
// What a tool box shows beside its tab bar: a stack of pages (one per tab) holding dock panels,
// and above it a pin panel where pinned panels stay visible whatever tab is selected.

#include <QFrame>
#include <QPair>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>

class DWidget;
class QPushButton;
class QScrollBar;
class QSplitter;
class QVBoxLayout;
class BToolBoxPinPanel;
class BToolBoxStackedWidget;

// The pointers start as null, so setupUi has to run before anything reads them.
struct Ui_DWidgetContainer {
    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

// Panels of fixed height go into the vertical layout, resizable ones into the splitter that is
// the layout's first item.
class DWidgetContainer : public QFrame
{
    Q_OBJECT
public:
    explicit DWidgetContainer(QWidget* parent);
    ~DWidgetContainer() override;

    QSplitter* splitter() const;
    void addDWidget(DWidget* panel, int order);
    QList<DWidget*> dWidgets(bool inLayout) const;
    // Virtual because a page places panels differently: a call through a DWidgetContainer pointer
    // still reaches the page's own version.
    virtual void insertDWidget(DWidget* panel, bool inLayout, int index);
    int dWidgetCount() const;
    QVBoxLayout* verticalLayout() const;

public slots:
    virtual void sizeChanged(QWidget* who);

protected:
    Ui_DWidgetContainer* m_ui;
};

// The page of one tab: every panel sits in the layout, above a stretch.
class DWidgetPage : public DWidgetContainer
{
    Q_OBJECT
public:
    explicit DWidgetPage(QWidget* parent);
    void setPageIndex(int index) { m_pageIndex = index; }
    int pageIndex() const { return m_pageIndex; }
    void insertDWidget(DWidget* panel, bool inLayout, int index) override;

private:
    // Stays -1 until setPageIndex is called, the same value the tab bar uses for "no page".
    int m_pageIndex = -1;
};

class BToolBoxPinPanel : public DWidgetContainer
{
    Q_OBJECT
public:
    explicit BToolBoxPinPanel(QWidget* parent);
    void pinDWidget(DWidget* panel);
    void unpinDWidget(DWidget* panel);
    bool hasPinnedWidgets() const { return dWidgetCount() > 0; }
    void enableSpacer();
    void disableSpacer();

public slots:
    void sizeChanged(QWidget* who) override;

signals:
    // Carries the same arguments as the container's private slot adjustPinPanel, so a change to
    // one signature must be made to the other.
    void adjustPinPanel(bool fixSize, int height);
};

// Sizes itself by its current page only.
class BToolBoxStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit BToolBoxStackedWidget(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // QWidget::minimumSize is not virtual, so this one merely hides it: it runs when called
    // through this type, while a call through a QWidget pointer gets the base version.
    QSize minimumSize() const;
};

class BStackedLayout : public QStackedLayout
{
public:
    using QStackedLayout::QStackedLayout;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    // QLayout has no such virtual, so Qt's layout code never calls this; what Qt asks for is
    // minimumSize above, which is a real override.
    QSize minimumSizeHint() const;
};

class BScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    BScrollArea(QWidget* parent, QScrollBar* bar);
    QSize sizeHint() const override;
    void fixBars();

public slots:
    // The body is empty, so a signal connected here has no effect.
    void valueChanged(int) {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QScrollBar* m_bar;
};

struct Ui_BToolBoxContainer {
    QVBoxLayout* verticalLayout_6 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* btoolboxcontainer_outer_pinnedframe = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* btoolboxcontainer_inner_pinnedframe = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    BToolBoxPinPanel* dwidgets = nullptr;
    QFrame* btoolboxcontainer_outer_tabframe = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* btoolboxcontainer_inner_tabframe = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    BToolBoxStackedWidget* stack = nullptr;
    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class BToolBoxContainer : public QFrame
{
    Q_OBJECT
public:
    BToolBoxContainer(QWidget* parent, bool withResetAll);
    ~BToolBoxContainer() override;

    void addTab(QString name, QPair<int, int> indexes);
    void addDWidget(DWidget* panel, int pageIndex, int order);
    DWidgetPage* page(int pageIndex) const;
    void setCurrentPage(int pageIndex);
    int indexForPageIndex(int pageIndex) const;
    int pageIndexForDWidget(DWidget* panel) const;
    void pinDWidget(DWidget* panel);
    void unpinDWidget(DWidget* panel);
    void restorePinned();
    void adjustPanelVisibility();
    void setPosition(bool left);
    // This and the accessors below read through m_ui without a check, so they are valid only once
    // it has been set up.
    BToolBoxPinPanel* pinPanel() const { return m_ui->dwidgets; }
    BToolBoxStackedWidget* tabStack() const { return m_ui->stack; }
    void addResetAllButton();
    QPushButton* resetAllButton() const { return m_resetAll; }
    QFrame* pinnedFrame() const { return m_ui->btoolboxcontainer_outer_pinnedframe; }
    QFrame* tabFrame() const { return m_ui->btoolboxcontainer_outer_tabframe; }

signals:
    void showPinnedTab();
    void hidePinnedTab();
    void showTab(int pageIndex);
    void hideTab(int pageIndex);

private slots:
    void adjustPinPanel(bool fixSize, int height);
    void onResetAllClicked();

private:
    Ui_BToolBoxContainer* m_ui;
    // Null by default and handed out as it is by resetAllButton(), so callers must allow for null.
    QPushButton* m_resetAll = nullptr;
};
