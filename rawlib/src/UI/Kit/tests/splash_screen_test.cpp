// The splash screen: text rectangles by desktop height and resolution, messages drawn onto a copy
// of the picture in grey, and the signal of every change.
#include "BSplashScreen.h"
#include "KitApp.h"

#include <QDesktopWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(Splash, TextRectanglesByDesktopHeightAndResolution)
{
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
    EXPECT_EQ(BSplashScreen::pictureFor(1000), QStringLiteral(":/images/SplashScreen.png"));
    EXPECT_EQ(BSplashScreen::pictureFor(1080), QStringLiteral(":/images/SplashScreenLarge1080.png"));
    EXPECT_EQ(BSplashScreen::pictureFor(2560), QStringLiteral(":/images/SplashScreenLarge2560.png"));
}

// Counts the pixels of a region that are neither the background nor far from the pen's grey.
int greyPixels(const QImage& image, const QRect& region)
{
    int n = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 20 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8)
                ++n;
        }
    return n;
}

TEST(Splash, MessageIsDrawnLeftAlignedInGreyOnACopyOfThePicture)
{
    kitApp();
    QPixmap picture(600, 420);
    picture.fill(Qt::black);
    BSplashScreen splash(picture);
    QSignalSpy changed(&splash, &BSplashScreen::messageChanged);
    splash.show();
    splash.message(QStringLiteral("Loading camera modules"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(splash.currentAlignment(), int(Qt::AlignLeft));
    EXPECT_EQ(splash.currentColor(), QColor(QStringLiteral("#808080")));

    const QImage drawn = splash.palette().brush(splash.backgroundRole()).texture().toImage();
    ASSERT_EQ(drawn.size(), QSize(600, 420));
    const int height = QApplication::desktop()->height();
    const QRect status = BSplashScreen::statusRect(height, drawn.logicalDpiX(), drawn.logicalDpiY());
    EXPECT_GT(greyPixels(drawn, status), 20);
    // Left-aligned: the text starts in the left part of its rectangle.
    EXPECT_GT(greyPixels(drawn, QRect(status.left(), status.top(), 60, status.height())), 0);
    EXPECT_EQ(greyPixels(drawn, QRect(status.left() + 400, status.top(), 100, status.height())), 0);
    // The kept picture stays clean.
    EXPECT_EQ(greyPixels(splash.pixmap().toImage(), status), 0);

    splash.message(QStringLiteral("Loading camera modules"), Qt::AlignRight, QColor(Qt::white));
    splash.clear();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.last().at(0).toString().isEmpty());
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
    const QRect screen = QApplication::desktop()->screenGeometry(-1);
    EXPECT_EQ(splash.size(), QSize(600, 420));
    EXPECT_EQ(splash.pos(), QPoint((screen.left() + screen.right()) / 2 - 599 / 2,
                                   (screen.top() + screen.bottom()) / 2 - 419 / 2));
}

} // namespace
