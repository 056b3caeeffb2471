#pragma once
// A top-level window without the system frame that draws its own: a title strip with the
// system buttons and the application name, borders that resize, moving by the title strip,
// maximising, full screen, and its geometry kept from run to run. It frames the main window.

#include <QByteArray>
#include <QGridLayout>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QToolButton;
class QVBoxLayout;
class DragableSystemMenu;

namespace Utilities {
// Minimises a window that has no system frame.
void minimizeFramelessWindow(QWidget& window);
}

class FramelessDialog : public QWidget
{
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget* parent = nullptr);
    ~FramelessDialog() override;

    void addWidget(QWidget* widget);
    void setFullScreen();
    void initGridLayout();
    void initPreRect();

    QRect preRect() const { return m_preRect; }
    void setPreRect(const QRect& r) { m_preRect = r; }
    bool isMaximizedFrame() const { return m_maximized; }
    DragableSystemMenu* titleStrip() const { return m_titleStrip; }
    QToolButton* maximizeButton() const { return m_maxButton; }
    QToolButton* restoreButton() const { return m_restoreButton; }
    QWidget* contentHolder() const { return m_content; }
    // The default restore rectangle: 920 by 650, centred on the primary screen's size.
    static QRect defaultRect(const QSize& screen);

public slots:
    void maxWnd(bool firsttime);
    void maxWnd() { maxWnd(false); }
    void minWnd();
    void closeWnd();
    void restoreWnd();
    void toggleFullScreen(bool);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setSizeGrip(bool on);

    QVBoxLayout* m_contentLayout = nullptr;
    QToolButton* m_maxButton = nullptr;
    QToolButton* m_restoreButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QToolButton* m_minButton = nullptr;
    QRect m_preRect;
    bool m_maximized = false;
    QByteArray m_normalGeometry;
    DragableSystemMenu* m_titleStrip = nullptr;
    QGridLayout m_grid;
    QWidget* m_content = nullptr;
};

class FrameBorder : public QWidget
{
public:
    enum BorderType {
        BorderTop = 0, BorderBottom = 1, BorderLeft = 2, BorderRight = 3, BorderTopLeft = 4, BorderTopRight = 5,
        BorderBottomLeft = 6, BorderBottomRight = 7
    };
    FrameBorder(FramelessDialog* dialog, BorderType type);
    BorderType type() const { return m_type; }
    // The geometry a drag by (dx, dy) gives `current`: an axis changes only while the new width
    // stays above 900 and the new height above 340.
    static QRect resized(const QRect& current, BorderType type, int dx, int dy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    FramelessDialog* m_dialog;
    BorderType m_type;
    QPoint m_last;
};

class DragableSystemMenu : public QWidget
{
public:
    explicit DragableSystemMenu(FramelessDialog* dialog);
    // Whether a window whose top edge would be `top` may stay there on a screen whose available
    // height is `availableHeight`.
    static bool topAllowed(int top, int availableHeight);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FramelessDialog* m_dialog;
    QPoint m_last;
};
