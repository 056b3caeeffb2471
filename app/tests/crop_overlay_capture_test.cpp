// The crop overlay with each guide over a photograph in an image area, the navigator beside it.
// With LMV_CAPTURE_DIR set the window is written there once per guide, for looking at.
#include "CropOverlay.h"
#include "ImageArea.h"
#include "ImageNavigator.h"
#include "LoaderTestHelpers.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace loadertest;

// Grabs the area before the overlay exists and compares single pixels of each guide's picture with
// that plain one.
TEST(CropOverlayCapture, EachGuideOverAPhotograph)
{
    useStagedEngine();
    ImageLoader loader(true);
    SharedLmvImage doc = document(photo("coffee.png"));
    ASSERT_TRUE(settle(loader.loadForDisplay(doc)));
    ASSERT_EQ(doc->loadStatus(), LmvImage::EDITED_LOADED);

    // The window on the stack owns the area and the navigator, and the area owns the overlay, so
    // all of them go with it.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* area = new ImageArea(&window);
    area->setMinimumSize(640, 440);
    auto* navigator = new ImageNavigator(&window);
    navigator->setFixedSize(200, 200);
    layout->addWidget(area);
    layout->addWidget(navigator, 0, Qt::AlignTop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    area->setLmvImage(doc);
    navigator->setImageArea(area, false);
    navigator->setLmvImage(doc);
    area->setZoomMode(AbstractImageArea::Fit);
    drain();
    const QImage plain = area->grab().toImage();

    auto* overlay = new CropOverlay(area);
    overlay->show();
    // The image size goes first because a new image shape resets the crop. The 1.5 mode may then
    // refit the crop, so both frames are read after it.
    overlay->setMaxCropSize(QSizeF(doc->sizeFullRes()));
    overlay->setCropRect(RectFrame(QRectF(0.1, 0.12, 0.7, 0.7)));
    overlay->setAspectRatioMode(1.5);
    const QRectF crop = overlay->cropFrame();
    const QRectF image = overlay->imageFrame();
    ASSERT_TRUE(image.contains(crop));

    const std::pair<CropOverlay::FrameStyle, const char*> styles[] = {
        {CropOverlay::Grid, "grid"},
        {CropOverlay::Thirds, "thirds"},
        {CropOverlay::GoldenRatio, "golden-ratio"},
        {CropOverlay::GoldenSpiral, "golden-spiral"},
    };
    for (const auto& style : styles) {
        SCOPED_TRACE(style.second);
        overlay->setFrameStyle(style.first);
        drain();
        const QImage shot = area->grab().toImage();
        // Outside the crop but inside the image the picture is darkened; inside it is not.
        const QPoint outside((image.left() + crop.left()) / 2, image.center().y());
        // The point lies halfway between the left edges of image and crop: edges at 20 and 90 give
        // x = 55. A photograph already black there would fail, as it cannot get darker.
        EXPECT_LT(qGray(shot.pixel(outside)), qGray(plain.pixel(outside)));
        const QPoint inside(crop.center().x() + 7, crop.center().y() + 13);
        // Grid lines are spaced by the screen's resolution and the spiral winds through the
        // middle, so either may cover this pixel. Thirds and golden ratio lines stay clear of the
        // centre.
        if (style.first != CropOverlay::GoldenSpiral && style.first != CropOverlay::Grid) {
            EXPECT_EQ(shot.pixel(inside), plain.pixel(inside));
        }
        if (qEnvironmentVariableIsSet("LMV_CAPTURE_DIR"))
            window.grab().save(qEnvironmentVariable("LMV_CAPTURE_DIR") + QStringLiteral("/crop-%1.png")
                                                                            .arg(QLatin1String(style.second)));
    }
    // Both widgets let go of the document before the loader unloads it, so neither still shows it
    // during the unload.
    area->setLmvImage(SharedLmvImage());
    navigator->setLmvImage(SharedLmvImage());
    settle(loader.unloadForDisplay(doc));
}
