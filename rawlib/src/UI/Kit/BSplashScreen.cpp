/*
 * Draws a start-up picture with a version line and a status message on it, and shows the same
 * window again as an about box. The text is painted into a copy of the picture, which then becomes
 * the window's background brush, so a new message or picture has to pass through repaint() to be
 * seen. Both the picture and the text offsets depend on the desktop height, and the two choices
 * have to keep the same limits.
 */
#include "UI/Kit/BSplashScreen.h"

#include "Globals/Globals.h"
#include "UI/Kit/KitResources.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QPainter>
#include <QScreen>

class BSplashScreenPrivate
{
public:
    QPixmap pixmap;
    QString message;
    QColor colour;
    int alignment = 0;
};

namespace {

struct Band {
    int dx;
    int dy;
};

// A height of 0, which desktopHeight() gives when there is no desktop, lands in the first band.
Band bandFor(int desktopHeight)
{
    if (desktopHeight < 1080)
        return {-145, 90};
    if (desktopHeight < 2560)
        return {-115, 260};
    return {-85, 490};
}

// Turns 96 dpi pixel positions into units for a painter scaled by 96/dpi, so the two scalings
// cancel. For the version line on a desktop 1200 high at 192 dpi, x is 414 - 230 = 184, and the
// painter's 0.5 scale puts it at 92, the same as 207 - 115 at 96 dpi.
QRect lineRect(int desktopHeight, qreal dpiX, qreal dpiY, int x, int y, int w, int h)
{
    const Band band = bandFor(desktopHeight);
    const qreal sx = 96.0 / dpiX;
    const qreal sy = 96.0 / dpiY;
    // Each number is scaled and truncated on its own, as the text places them.
    return QRect(int(x / sx) + int(band.dx / sx), int(y / sy) + int(band.dy / sy), int(w / sx), int(h / sy));
}

int desktopHeight()
{
    const QDesktopWidget* desktop = QApplication::desktop();
    return desktop ? desktop->height() : 0;
}

QString versionString()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Globals::majorVersionStr(), Globals::minorVersionStr(), Globals::buildVersionStr(),
             Globals::fixVersionStr());
}

} // namespace

BSplashScreen::BSplashScreen(const QPixmap& pixmap, Qt::WindowFlags flags)
    : QWidget(nullptr, flags | Qt::SplashScreen), d(new BSplashScreenPrivate)
{
    d->colour.setNamedColor(QStringLiteral("#808080"));
    d->pixmap = pixmap;
    // The colour must be set before this call, because setPixmap() draws the text at once.
    setPixmap(pixmap);
}

BSplashScreen::~BSplashScreen()
{
    delete d;
}

void BSplashScreen::setPixmap(const QPixmap& pixmap)
{
    d->pixmap = pixmap;
    resize(pixmap.size());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect();
    // Integer division on the inclusive edges, as the window system places it.
    move((screen.left() + screen.right()) / 2 - (width() - 1) / 2,
         (screen.top() + screen.bottom()) / 2 - (height() - 1) / 2);
    repaint();
}

const QPixmap BSplashScreen::pixmap() const
{
    return d->pixmap;
}

// Hides QWidget::repaint(), which is not virtual: a call through a QWidget pointer paints the
// window but does not redraw the text.
void BSplashScreen::repaint()
{
    drawContents();
    QWidget::repaint();
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->flush();
}

void BSplashScreen::finish(QWidget*)
{
    close();
}

void BSplashScreen::drawContents()
{
    // Drawing on a copy keeps the stored picture free of text, so a new message does not land on
    // top of the old one.
    QPixmap copy = d->pixmap;
    if (!copy.isNull()) {
        QPainter painter(&copy);
        drawContents(&painter);
    }
    QPalette p = palette();
    p.setBrush(backgroundRole(), QBrush(copy));
    setPalette(p);
}

QRect BSplashScreen::versionRect(int height, qreal dpiX, qreal dpiY)
{
    return lineRect(height, dpiX, dpiY, 207, 248, 500, 15);
}

QRect BSplashScreen::statusRect(int height, qreal dpiX, qreal dpiY)
{
    return lineRect(height, dpiX, dpiY, 207, 285, 500, 30);
}

QString BSplashScreen::pictureFor(int height)
{
    KitResources::ensureRegistered();
    if (height >= 2560)
        return QStringLiteral(":/images/SplashScreenLarge2560.png");
    if (height >= 1080)
        return QStringLiteral(":/images/SplashScreenLarge1080.png");
    return QStringLiteral(":/images/SplashScreen.png");
}

void BSplashScreen::drawContents(QPainter* painter)
{
    painter->setPen(d->colour);
    // The family is not installed here; the style's substitute stands in for it.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Lucida Grande"), QStringLiteral("Open Sans"));
        return true;
    }();
    Q_UNUSED(substituted);
    // At 192 dpi a 10 point font is about 27 pixels high; the scale set below halves that, so the
    // text keeps its 96 dpi size.
    painter->setFont(QFont(QStringLiteral("Lucida Grande"), 10));
    const qreal dpiX = painter->device()->logicalDpiX();
    const qreal dpiY = painter->device()->logicalDpiY();
    painter->setTransform(QTransform::fromScale(96.0 / dpiX, 96.0 / dpiY));
    const int height = desktopHeight();
    painter->drawText(versionRect(height, dpiX, dpiY), d->alignment,
                      tr("Version: %1 x64").arg(versionString()));
    painter->drawText(statusRect(height, dpiX, dpiY), d->alignment, d->message);
}

QString BSplashScreen::currentMessage() const
{
    return d->message;
}

int BSplashScreen::currentAlignment() const
{
    return d->alignment;
}

QColor BSplashScreen::currentColor() const
{
    return d->colour;
}

void BSplashScreen::message(const QString& str, int flags, const QColor& color)
{
    // The state is stored before the signal, so a slot that asks for currentMessage() gets the new
    // text.
    d->message = str;
    d->alignment = flags;
    d->colour = color;
    emit messageChanged(str);
    repaint();
}

void BSplashScreen::clear()
{
    d->message.clear();
    emit messageChanged(d->message);
    repaint();
}

void BSplashScreen::showAbout()
{
    clear();
    // Changing the window flags hides the widget, so show() has to come after it.
    setWindowFlags(Qt::Popup);
    show();
}

void BSplashScreen::mousePressEvent(QMouseEvent*)
{
    hide();
}
