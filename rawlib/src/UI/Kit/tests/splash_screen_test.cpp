// The splash screen: text rectangles by desktop height and resolution, messages drawn onto a copy
// of the picture in grey, and the signal of every change.
#include "UI/Kit/BSplashScreen.h"
#include "KitApp.h"

#include <QDesktopWidget>
#include <QScreen>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

TEST(Splash, TextRectanglesByDesktopHeightAndResolution)
{
    // The rectangles switch at heights 1080 and 2560: 1079 still gets the lowest set and 2559 the
    // middle one. The version line stands 37 pixels above the status line (545 - 508), or 74 at
    // twice the resolution.
    const struct {
        int height;
        qreal dpi;
        QRect status;
        QRect version;
    } cases[] = {
        {1080, 96, QRect(92, 545, 500, 30), QRect(92, 508, 500, 15)},
        {1024, 96, QRect(62, 375, 500, 30), QRect(62, 338, 500, 15)},
        {1079, 96, QRect(62, 375, 500, 30), QRect(62, 338, 500, 15)},
        {2559, 96, QRect(92, 545, 500, 30), QRect(92, 508, 500, 15)},
        {2560, 96, QRect(122, 775, 500, 30), QRect(122, 738, 500, 15)},
        // Twice the resolution: numbers doubled before the painter's scale of one half.
        {1080, 192, QRect(184, 1090, 1000, 60), QRect(184, 1016, 1000, 30)},
        {1024, 192, QRect(124, 750, 1000, 60), QRect(124, 676, 1000, 30)},
        {2560, 192, QRect(244, 1550, 1000, 60), QRect(244, 1476, 1000, 30)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BSplashScreen::statusRect(c.height, c.dpi, c.dpi), c.status) << c.height << " " << c.dpi;
        EXPECT_EQ(BSplashScreen::versionRect(c.height, c.dpi, c.dpi), c.version) << c.height << " " << c.dpi;
    }
    // The pictures switch at the same heights as the rectangles. The two must change together, or
    // the text would land in the wrong place on the picture.
    EXPECT_EQ(BSplashScreen::pictureFor(1000), QStringLiteral(":/images/SplashScreen.png"));
    EXPECT_EQ(BSplashScreen::pictureFor(1080), QStringLiteral(":/images/SplashScreenLarge1080.png"));
    EXPECT_EQ(BSplashScreen::pictureFor(2560), QStringLiteral(":/images/SplashScreenLarge2560.png"));
}

// Counts the pixels of a region that text was drawn on (the picture is black).
int inkPixels(const QImage& image, const QRect& region, QColor* brightest = nullptr)
{
    int n = 0;
    // Starts below any possible sum, so even an all-black region sets the brightest colour from
    // its first pixel. A region wholly off the image runs no loop, returns 0 and leaves the colour
    // untouched.
    int best = -1;
    // Clipped so that no pixel outside the image is asked for.
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int sum = c.red() + c.green() + c.blue();
            // One channel above 40 of 255 counts as ink, which leaves out the faintest edges of
            // smoothed letters.
            if (qMax(c.red(), qMax(c.green(), c.blue())) > 40)
                ++n;
            if (brightest && sum > best) {
                best = sum;
                *brightest = c;
            }
        }
    return n;
}

TEST(Splash, MessageIsDrawnLeftAlignedInGreyOnACopyOfThePicture)
{
    kitApp();
    // This size holds the rectangles for desktops lower than 1080, whose status line ends at 405.
    // Those for 1080 begin at 545, below the picture, so the test needs such a lower desktop.
    QPixmap picture(600, 420);
    picture.fill(Qt::black);
    BSplashScreen splash(picture);
    QStringList changed;
    QObject::connect(&splash, &BSplashScreen::messageChanged, [&](const QString& text) { changed << text; });
    splash.show();
    splash.message(QStringLiteral("Loading camera modules"));
    EXPECT_EQ(changed.count(), 1);
    // Only the text was passed, so this and the colour are the defaults of message().
    EXPECT_EQ(splash.currentAlignment(), int(Qt::AlignLeft));
    EXPECT_EQ(splash.currentColor(), QColor(QStringLiteral("#808080")));

    // The drawn copy is read back from the background brush of the splash screen's palette, so no
    // screen grab is needed.
    const QImage drawn = splash.palette().brush(splash.backgroundRole()).texture().toImage();
    // Saved before the checks, so that the picture is there to look at when one of them fails.
    if (!qgetenv("LMV_SCREENSHOT_DIR").isEmpty())
        drawn.save(QString::fromLocal8Bit(qgetenv("LMV_SCREENSHOT_DIR")) + QStringLiteral("/splash_drawn.png"));
    ASSERT_EQ(drawn.size(), QSize(600, 420));
    const int height = QApplication::desktop()->height();
    // Whatever the device's resolution, the painter's scale puts the text at these picture pixels.
    const QRect status = BSplashScreen::statusRect(height, 96, 96);
    QColor brightest;
    EXPECT_GT(inkPixels(drawn, status, &brightest), 20);
    // Full-coverage text pixels carry the pen's grey.
    EXPECT_NEAR(brightest.red(), 0x80, 12);
    EXPECT_NEAR(brightest.green(), 0x80, 12);
    EXPECT_NEAR(brightest.blue(), 0x80, 12);
    // Left-aligned: the text starts in the left part of its rectangle.
    EXPECT_GT(inkPixels(drawn, QRect(status.left(), status.top(), 60, status.height())), 0);
    // The message is too short to reach 400 pixels in; drawn right-aligned, it would leave ink
    // here.
    EXPECT_EQ(inkPixels(drawn, QRect(status.left() + 400, status.top(), 100, status.height())), 0);
    // The kept picture stays clean.
    EXPECT_EQ(inkPixels(splash.pixmap().toImage(), status), 0);

    splash.message(QStringLiteral("Loading camera modules"), Qt::AlignRight, QColor(Qt::white));
    splash.clear();
    // Two messages and one clear. The repeated text is reported again, and clearing reports an
    // empty text while keeping the last alignment and colour.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.last().isEmpty());
    EXPECT_EQ(splash.currentAlignment(), int(Qt::AlignRight));
    EXPECT_EQ(splash.currentColor(), QColor(Qt::white));
}

TEST(Splash, FinishClosesAndAClickHides)
{
    kitApp();
    QPixmap picture(600, 420);
    picture.fill(Qt::black);
    BSplashScreen splash(picture);
    EXPECT_TRUE(splash.windowFlags() & Qt::SplashScreen);
    splash.show();
    EXPECT_TRUE(splash.isVisible());
    splash.finish(nullptr);
    EXPECT_FALSE(splash.isVisible());
    // finish() closed the window without deleting it, so it can be shown again for the click.
    splash.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &press);
    EXPECT_FALSE(splash.isVisible());
}

TEST(Splash, CentredOnTheScreen)
{
    kitApp();
    QPixmap picture(600, 420);
    picture.fill(Qt::black);
    BSplashScreen splash(picture);
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect();
    EXPECT_EQ(splash.size(), QSize(600, 420));
    // QRect's right and bottom are one less than left plus width and top plus height, hence 599
    // and 419. Each half is rounded down by itself: on a screen of 1024 by 768 at the origin, x is
    // 511 - 299 = 212 and y is 383 - 209 = 174.
    EXPECT_EQ(splash.pos(), QPoint((screen.left() + screen.right()) / 2 - 599 / 2,
                                   (screen.top() + screen.bottom()) / 2 - 419 / 2));
}

} // namespace
