#pragma once
// The library's start-up and about window: a frameless picture with a version line and a
// one-line status message drawn onto a copy of it.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QPainter;
class BSplashScreenPrivate;

class BSplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BSplashScreen(const QPixmap& pixmap = QPixmap(), Qt::WindowFlags flags = Qt::WindowFlags());
    ~BSplashScreen() override;

    void setPixmap(const QPixmap& pixmap);
    const QPixmap pixmap() const;
    void repaint();
    void finish(QWidget* unused);
    void drawContents();

    QString currentMessage() const;
    int currentAlignment() const;
    QColor currentColor() const;

    // The version and status rectangles in the painter's unscaled units, for a device of the
    // given logical resolution on a desktop of the given height.
    static QRect versionRect(int desktopHeight, qreal dpiX, qreal dpiY);
    static QRect statusRect(int desktopHeight, qreal dpiX, qreal dpiY);
    // The splash picture that suits a desktop of that height (from the style resources).
    static QString pictureFor(int desktopHeight);

signals:
    void messageChanged(const QString& str);

public slots:
    void message(const QString& str, int flags = Qt::AlignLeft, const QColor& color = QColor(QStringLiteral("#808080")));
    void clear();
    void showAbout();

protected:
    virtual void drawContents(QPainter* painter);
    void mousePressEvent(QMouseEvent* event) override;

private:
    BSplashScreenPrivate* d;
};
