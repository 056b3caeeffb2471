#pragma once
// Heads-up windows: small frameless tool windows over the main window that carry one content
// widget, fade in and out, dim when the pointer stays away, drag by their surface and remember
// their place under "HudWidget/<name>/pos".

#include <QPoint>
#include <QRegion>
#include <QTimeLine>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLayout;
class CIconButton;

// The title strip of a heads-up window.
class IHudTitleBar : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setTitle(QString title) = 0;
    virtual QString title() = 0;

Q_SIGNALS:
    void closed();

protected:
    // Dark strip whose outline continues the window's rounded one.
    void paintEvent(QPaintEvent* event) override;
};

class CHudWidget : public QWidget
{
    Q_OBJECT
public:
    enum eFlags : unsigned {
        kNoTitleBar = 0x01,
        kAlphaFades = 0x02,
        kRound = 0x04,
        kFreeSize = 0x08,
        kHideOnDeactivate = 0x20,
        kNoCloseButton = 0x40,
    };

    CHudWidget(const QString& title, const QString& name, QWidget* parent, unsigned flags);
    ~CHudWidget() override;

    virtual void setWidget(QWidget* widget);
    virtual QWidget* widget() const;
    virtual void restorePosition();
    virtual void setWindowTitle(const QString& title);
    virtual QString windowTitle() const;

    void setFlags(unsigned flags);
    unsigned flags() const { return m_flags; }
    void initTitleBar(QLayout* layout);

    static bool isOnScreen(const QPoint& p);
    static QPoint centerOnScreen(QSize size, int screen);
    // The settings key of a window's stored position.
    static QString positionKey(const QString& name);

    IHudTitleBar* titleBar() const { return m_titleBar; }
    QString name() const { return m_name; }
    double alpha() const { return m_alpha; }
    double targetAlpha() const { return m_targetAlpha; }
    double normalAlpha() const { return m_normalAlpha; }
    bool doAlphaFades() const { return m_doAlphaFades; }
    bool isClosing() const { return m_closing; }
    bool isDragging() const { return m_dragging; }
    bool isPinned() const { return m_pinned; }
    QTimeLine& fadeTimeLine() { return m_fadeTimeLine; }
    QTimer& lightTimer() { return m_lightTimer; }

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    virtual void beginClose();
    virtual void beginShowNormal();
    virtual void beginShowLight();
    virtual void fade(double d);
    virtual void fadeDone();
    virtual void setAlpha(double d);
    virtual void setDoAlphaFades(bool b);
    virtual void togglePinState(bool pinned);
    virtual void minimizeHud();
    virtual void maximizeHud();
    void setVisible(bool bVisible) override;

protected:
    virtual QRegion createMask(QSize size);
    virtual IHudTitleBar* createTitleBar(QString title, QWidget* parent);

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    void storePosition();
    void startFade();

    QWidget* m_contentWidget = nullptr;
    IHudTitleBar* m_titleBar = nullptr;
    QString m_title;
    QString m_name;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_closing = false;
    bool m_doAlphaFades = false;
    QTimeLine m_fadeTimeLine;
    QTimer m_lightTimer;
    double m_alpha = 0.0;
    double m_targetAlpha = 0.0;
    double m_normalAlpha = 1.0;
    unsigned m_flags = 0;
    bool m_pinned = true;
};

// The popup flavour: no title bar, hides when another window becomes active.
class CHudPopup : public CHudWidget
{
    Q_OBJECT
public:
    CHudPopup(const QString& title, const QString& name, QWidget* parent, unsigned flags = 0);
    virtual void setHideOnDeactivate(bool on);
};

class CHudTitleBar : public IHudTitleBar
{
    Q_OBJECT
public:
    CHudTitleBar(const QString& title, CHudWidget* hud, unsigned flags);

    void setTitle(QString title) override;
    QString title() override;

    CIconButton* closeButton() const { return m_closeButton; }
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label = nullptr;
    CIconButton* m_closeButton = nullptr;
};

namespace hudimages {
// "<system folder>/images/<file>".
QString path(const QString& file);
// An SVG of the images folder rendered once at that size, as a one-pixmap icon.
QIcon svgIcon(const QString& file, QSize size);
}
