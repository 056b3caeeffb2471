// The crop panel: the aspect-ratio table both ways, quarter turns and flips turning the crop with
// the image, entering and leaving crop mode over a target, a frame too small to apply, accept and
// cancel through the global operations manager and suspension by a second operation.
#include "CropWidget.h"
#include "CropWidgetForm.h"
#include "CropWidgetUtils.h"
#include "PanelTestHelpers.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace CropWidgetUtils;

namespace {
CropSettings settingsOf(const QList<QVariant>& args) { return qvariant_cast<CropSettings>(args.at(0)); }

bool near(const QRectF& a, const QRectF& b, double eps = 1e-6)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps && std::abs(a.width() - b.width()) < eps &&
           std::abs(a.height() - b.height()) < eps;
}

CropSettings cropped(QRectF rect, bool enabled = true)
{
    CropSettings s;
    s.enabled = enabled;
    s.cropRect = rect;
    return s;
}

class CropPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        target.resize(800, 500);
        panel.setGlobalOpsManager(&manager);
        panel.setOverlayTarget(&target);
    }
    Ui_CropWidget* ui() { return panel.form(); }

    QWidget target;
    GlobalOperationsManager manager;
    CropWidget panel;
};
}  // namespace

TEST(CropWidgetUtils, RatiosOfTheTable)
{
    const QSizeF size(400, 300);
    const struct {
        AspectRatio entry;
        double ratio;
    } table[] = {
        {Original, 4.0 / 3.0}, {FreeResize, -1},  {Transposed, 0.75},  {Custom, -1},     {Ratio16x10, 1.6},
        {Ratio16x9, 16.0 / 9}, {Ratio7x5, 1.4},   {Ratio5x4, 1.25},    {Ratio4x3, 4.0 / 3}, {Ratio3x2, 1.5},
        {Square, 1.0},         {Ratio2x3, 2.0 / 3}, {Ratio3x4, 0.75},  {Ratio4x5, 0.8},   {Ratio5x7, 5.0 / 7},
        {Ratio9x16, 0.5625},   {Ratio10x16, 0.625},
    };
    for (const auto& row : table)
        EXPECT_DOUBLE_EQ(aspectRatioToReal(row.entry, size), row.ratio) << row.entry;
    EXPECT_EQ(aspectRatioToReal(AspectRatio(17), size), -1.0);
    // A side of 0 or less (either side, the edge 0 included) gives the square, never a division by it.
    for (const QSizeF& flat : {QSizeF(0, 300), QSizeF(400, 0), QSizeF(400, -1), QSizeF(-5, 300), QSizeF(0, 0)})
        for (AspectRatio e : {Original, Transposed})
            EXPECT_EQ(aspectRatioToReal(e, flat), 1.0) << flat.width() << " x " << flat.height() << ", " << e;
    EXPECT_EQ(entryTexts().size(), 17);
    EXPECT_EQ(entryTexts().at(10), QStringLiteral("1 : 1 (Square)"));
}

TEST(CropWidgetUtils, RatioBackToTheEntry)
{
    // A 3 : 2 image: "Original" comes before the fixed 3 : 2, "Transposed" before 2 : 3.
    const QSizeF size(600, 400);
    EXPECT_EQ(realToAspectRatio(1.5, size), Original);
    EXPECT_EQ(realToAspectRatio(2.0 / 3.0, size), Transposed);
    for (int e = Ratio16x10; e <= Ratio10x16; ++e) {
        const double r = aspectRatioToReal(AspectRatio(e), size);
        const AspectRatio back = realToAspectRatio(r, size);
        if (e == Ratio3x2)
            EXPECT_EQ(back, Original);
        else if (e == Ratio2x3)
            EXPECT_EQ(back, Transposed);
        else
            EXPECT_EQ(back, AspectRatio(e)) << e;
    }
    EXPECT_EQ(realToAspectRatio(4.0 / 3.0 + 1e-14, size), Ratio4x3);  // fuzzy
    EXPECT_EQ(realToAspectRatio(1.33, size), FreeResize);
    EXPECT_EQ(realToAspectRatio(1.7, QSizeF(1000, 1000)), FreeResize);
}

TEST_F(CropPanel, StartsWithOriginalAndTheFormsButtons)
{
    EXPECT_EQ(ui()->aspectRatioComboBox->count(), 17);
    EXPECT_EQ(ui()->aspectRatioComboBox->currentText(), QStringLiteral("Original"));
    EXPECT_TRUE(ui()->startCroppingButton->isVisibleTo(&panel));
    EXPECT_FALSE(ui()->applyCropButton->isVisibleTo(&panel));
    EXPECT_FALSE(ui()->resetCropButton->isVisibleTo(&panel));
    EXPECT_TRUE(ui()->resetCropButton->sizePolicy().retainSizeWhenHidden());
    EXPECT_EQ(panel.frameStyle(), CropOverlay::Thirds);
    EXPECT_TRUE(ui()->thirdsFrameButton->isChecked());
    EXPECT_EQ(panel.width(), 305);
}

TEST_F(CropPanel, QuarterTurnsAndFlipsAtEachAngle)
{
    panel.imageChanged(QSize(400, 200), cropped(QRectF(0, 0, 0.5, 1)));
    QSignalSpy spy(&panel, &CropWidget::requestSettingsChange);
    // A crop in the left half turns into the top, right and bottom halves.
    const QRectF halves[] = {QRectF(0, 0, 1, 0.5), QRectF(0.5, 0, 0.5, 1), QRectF(0, 0.5, 1, 0.5),
                             QRectF(0, 0, 0.5, 1)};
    const double angles[] = {90, 180, 270, 0};
    for (int i = 0; i < 4; ++i) {
        ui()->rotateCWButton->click();
        ASSERT_EQ(spy.count(), i + 1);
        const CropSettings s = settingsOf(spy.last());
        EXPECT_TRUE(spy.last().at(1).toBool());
        EXPECT_DOUBLE_EQ(s.angle, angles[i]);
        EXPECT_TRUE(near(s.cropRect, halves[i])) << i;
        EXPECT_TRUE(s.enabled);
    }
    EXPECT_EQ(panel.transformedImageSize(), QSizeF(400, 200));

    // A flip asked for on screen is the image's vertical one between 0 and 180 degrees.
    for (double angle : {0.0, 90.0, 180.0, 270.0}) {
        const bool before = panel.getCropSettings().flipH;
        const bool beforeV = panel.getCropSettings().flipV;
        ui()->horizontalFlipButton->click();
        const CropSettings s = settingsOf(spy.last());
        EXPECT_DOUBLE_EQ(s.angle, angle);
        if (angle == 90.0) {
            EXPECT_NE(s.flipV, beforeV);
            EXPECT_EQ(s.flipH, before);
        } else {
            EXPECT_NE(s.flipH, before) << angle;
            EXPECT_EQ(s.flipV, beforeV) << angle;
        }
        ui()->verticalFlipButton->click();
        ui()->rotateCWButton->click();
    }
    // Flips mirror the crop: the left half becomes the right half.
    CropWidget fresh;
    fresh.imageChanged(QSize(400, 200), cropped(QRectF(0, 0, 0.5, 1)));
    QSignalSpy freshSpy(&fresh, &CropWidget::requestSettingsChange);
    fresh.form()->horizontalFlipButton->click();
    EXPECT_TRUE(near(settingsOf(freshSpy.last()).cropRect, QRectF(0.5, 0, 0.5, 1)));
    EXPECT_TRUE(settingsOf(freshSpy.last()).flipH);
}

// The panel's actions and their keys: Rotate (Alt+R) turns the crop a quarter, as the button does;
// the flips have no key; Crop is C.
TEST_F(CropPanel, TheActionsAndTheirKeys)
{
    const struct {
        const char* text;
        QKeySequence key;
    } cases[] = {{"Rotate", QKeySequence(QStringLiteral("Alt+R"))},
                 {"Flip Horizontally", QKeySequence()},
                 {"Flip Vertically", QKeySequence()},
                 {"Crop", QKeySequence(QStringLiteral("C"))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QAction* action = nullptr;
        for (QAction* a : panel.actions())
            if (a->text() == QLatin1String(c.text))
                action = a;
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), c.key) << action->shortcut().toString().toStdString();
    }
    panel.imageChanged(QSize(400, 200), cropped(QRectF(0, 0, 0.5, 1)));
    QSignalSpy spy(&panel, &CropWidget::requestSettingsChange);
    for (QAction* a : panel.actions())
        if (a->text() == QLatin1String("Rotate"))
            a->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(settingsOf(spy.last()).angle, 90.0);
    EXPECT_TRUE(near(settingsOf(spy.last()).cropRect, QRectF(0, 0, 1, 0.5)));
}

TEST_F(CropPanel, EnteringShowsTheWholeImageAndKeepsTheCrop)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    QSignalSpy mode(&panel, &CropWidget::requestCropModeChange);
    ui()->startCroppingButton->click();
    ASSERT_NE(panel.overlay(), nullptr);
    EXPECT_EQ(panel.overlay()->parentWidget(), &target);
    EXPECT_TRUE(ui()->cropModeCheckBox->isChecked());
    EXPECT_TRUE(panel.cropModePreference());
    ASSERT_EQ(mode.count(), 1);
    EXPECT_TRUE(mode.last().at(0).toBool());
    ASSERT_EQ(settings.count(), 1);  // display only: the whole image
    EXPECT_EQ(settingsOf(settings.last()).cropRect, QRectF(0, 0, 1, 1));
    EXPECT_FALSE(settings.last().at(1).toBool());
    EXPECT_TRUE(near(panel.overlay()->getCropRect(), QRectF(0.1, 0.1, 0.4, 0.4)));
    EXPECT_EQ(ui()->aspectRatioComboBox->currentIndex(), int(Original));  // 160 x 120 is the image's 4 : 3
    EXPECT_EQ(manager.operations().size(), 1);
}

// New settings from the image (an undo, another image) end crop mode without the signals that
// leaving sends: the view is not told to show the kept frame over the new settings.
TEST_F(CropPanel, NewSettingsEndCropModeSilently)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    ui()->startCroppingButton->click();
    ASSERT_NE(panel.overlay(), nullptr);
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    QSignalSpy mode(&panel, &CropWidget::requestCropModeChange);
    panel.setCropSettings(cropped(QRectF(0.3, 0.3, 0.5, 0.5)));
    EXPECT_EQ(panel.overlay(), nullptr);
    EXPECT_FALSE(ui()->cropModeCheckBox->isChecked());
    EXPECT_TRUE(manager.operations().isEmpty());
    EXPECT_EQ(settings.count(), 0);
    ASSERT_EQ(mode.count(), 1);
    EXPECT_FALSE(mode.last().at(0).toBool());
    EXPECT_FALSE(mode.last().at(1).toBool());
    EXPECT_EQ(panel.getCropSettings().cropRect, QRectF(0.3, 0.3, 0.5, 0.5));
}

// Crop mode ended by something other than the user (new settings, the next image, a reload in
// crop mode) keeps the user's choice: the next image whose crop is on opens in crop mode again.
TEST_F(CropPanel, CropModeEndedForTheUserStillOpensTheNextImageInIt)
{
    const struct {
        const char* how;
        std::function<void(CropWidget&)> end;
    } ways[] = {
        {"new settings", [](CropWidget& p) { p.setCropSettings(cropped(QRectF(0.3, 0.3, 0.5, 0.5))); }},
        {"next image", [](CropWidget& p) { p.imageWillChange(); }},
        {"reload", [](CropWidget&) {}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        CropWidget fresh;
        fresh.setGlobalOpsManager(&manager);
        fresh.setOverlayTarget(&target);
        fresh.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
        fresh.form()->startCroppingButton->click();
        ASSERT_NE(fresh.overlay(), nullptr);
        way.end(fresh);
        fresh.imageChanged(QSize(600, 400), cropped(QRectF(0.2, 0.2, 0.5, 0.5)));
        EXPECT_NE(fresh.overlay(), nullptr);
        EXPECT_TRUE(fresh.form()->cropModeCheckBox->isChecked());
        // and an image without a crop opens out of it, the choice still kept for the one after
        fresh.imageWillChange();
        fresh.imageChanged(QSize(600, 400), cropped(QRectF(0, 0, 1, 1), false));
        EXPECT_EQ(fresh.overlay(), nullptr);
        fresh.imageWillChange();
        fresh.imageChanged(QSize(600, 400), cropped(QRectF(0.2, 0.2, 0.5, 0.5)));
        EXPECT_NE(fresh.overlay(), nullptr);
        fresh.imageWillChange();
    }
    EXPECT_TRUE(manager.operations().isEmpty());
}

TEST_F(CropPanel, AFrameUnderOnePercentIsResetToTheWholeImage)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0, 0, 1, 1)));
    ui()->aspectRatioComboBox->setCurrentIndex(Ratio16x9);  // starts cropping, at 16 : 9
    ASSERT_NE(panel.overlay(), nullptr);
    const QRectF frame = panel.overlay()->getCropRect();
    EXPECT_NEAR(frame.width() / frame.height() * 400 / 300, 16.0 / 9.0, 1e-9);
    panel.overlay()->setFreeResizeMode();
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    for (QRectF tiny : {QRectF(0.2, 0.2, 0.005, 0.5), QRectF(0.2, 0.2, 0.5, 0.009)}) {
        panel.overlay()->setCropRect(RectFrame(tiny));
        ui()->applyCropButton->click();
        ASSERT_NE(panel.overlay(), nullptr);
        EXPECT_TRUE(ui()->cropModeCheckBox->isChecked());
        EXPECT_TRUE(near(panel.overlay()->getCropRect(), QRectF(0, 0, 1, 1)));
        EXPECT_EQ(ui()->aspectRatioComboBox->currentIndex(), int(Original));
        EXPECT_EQ(settings.count(), 0);
    }
}

TEST_F(CropPanel, AcceptAndCancelThroughTheOperationsManager)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    ui()->startCroppingButton->click();
    panel.overlay()->setFreeResizeMode();
    panel.overlay()->setCropRect(RectFrame(QRectF(0.2, 0.25, 0.5, 0.3)));
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    manager.accept();
    EXPECT_EQ(panel.overlay(), nullptr);
    EXPECT_FALSE(ui()->cropModeCheckBox->isChecked());
    EXPECT_TRUE(manager.operations().isEmpty());
    ASSERT_EQ(settings.count(), 1);
    EXPECT_TRUE(near(settingsOf(settings.last()).cropRect, QRectF(0.2, 0.25, 0.5, 0.3)));
    EXPECT_TRUE(settings.last().at(1).toBool());
    EXPECT_FALSE(panel.cropModePreference());  // leaving by "Apply Crop" is the user's choice too

    // Cancel puts back the crop from before crop mode, as a user change, and ends the preference.
    ui()->startCroppingButton->click();
    panel.overlay()->setCropRect(RectFrame(QRectF(0.0, 0.0, 0.3, 0.3)));
    settings.clear();
    manager.cancel();
    EXPECT_EQ(panel.overlay(), nullptr);
    EXPECT_TRUE(manager.operations().isEmpty());
    ASSERT_EQ(settings.count(), 1);
    EXPECT_TRUE(near(settingsOf(settings.last()).cropRect, QRectF(0.2, 0.25, 0.5, 0.3)));
    EXPECT_TRUE(settings.last().at(1).toBool());
    EXPECT_FALSE(panel.cropModePreference());
    EXPECT_TRUE(near(panel.getCropSettings().cropRect, QRectF(0.2, 0.25, 0.5, 0.3)));
}

TEST_F(CropPanel, ASecondOperationSuspendsCropModeForGood)
{
    GlobalOperationsManager::GlobalOperation other;
    int resumed = 0;
    other.resume = [&] { ++resumed; };
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    ui()->cropModeCheckBox->click();
    ASSERT_NE(panel.overlay(), nullptr);
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    manager.addOperation(&other);
    EXPECT_EQ(panel.overlay(), nullptr);
    EXPECT_FALSE(ui()->cropModeCheckBox->isChecked());
    EXPECT_TRUE(panel.cropModePreference());  // suspension is no user choice
    ASSERT_EQ(manager.operations().size(), 1);
    EXPECT_EQ(manager.operations().first(), &other);
    ASSERT_EQ(settings.count(), 1);  // the kept crop is displayed again
    EXPECT_TRUE(near(settingsOf(settings.last()).cropRect, QRectF(0.1, 0.1, 0.4, 0.4)));
    EXPECT_FALSE(settings.last().at(1).toBool());
    manager.removeOperation(&other);
    EXPECT_EQ(panel.overlay(), nullptr);  // not brought back
    EXPECT_TRUE(manager.operations().isEmpty());
}

TEST_F(CropPanel, TheOperationsCallbacks)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    GlobalOperationsManager::GlobalOperation* op = panel.operation();
    op->resume();  // re-enters without being a user choice
    ASSERT_NE(panel.overlay(), nullptr);
    EXPECT_FALSE(panel.cropModePreference());
    EXPECT_EQ(manager.operations().size(), 1);
    op->suspend();
    EXPECT_EQ(panel.overlay(), nullptr);
    EXPECT_TRUE(manager.operations().isEmpty());
}

TEST_F(CropPanel, GroupSwitchStoresAndLeavesAndComesBack)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    ui()->startCroppingButton->click();
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    ui()->groupRadioButton->setChecked(false);
    ASSERT_EQ(settings.count(), 2);
    EXPECT_FALSE(settingsOf(settings.at(0)).enabled);
    EXPECT_EQ(settingsOf(settings.at(0)).cropRect, QRectF(0, 0, 1, 1));
    EXPECT_TRUE(settings.at(0).at(1).toBool());
    EXPECT_TRUE(near(settingsOf(settings.at(1)).cropRect, QRectF(0.1, 0.1, 0.4, 0.4)));
    EXPECT_FALSE(settings.at(1).at(1).toBool());
    EXPECT_EQ(panel.overlay(), nullptr);
    settings.clear();
    ui()->groupRadioButton->setChecked(true);
    ASSERT_GE(settings.count(), 1);
    EXPECT_TRUE(settingsOf(settings.at(0)).enabled);
    EXPECT_TRUE(near(settingsOf(settings.at(0)).cropRect, QRectF(0.1, 0.1, 0.4, 0.4)));
    EXPECT_NE(panel.overlay(), nullptr);  // the preference is set
}

TEST_F(CropPanel, FrameStyleIsKeptInTheSettings)
{
    ui()->groupRadioButton->setChecked(true);
    ui()->goldenSpiralFrameButton->click();
    EXPECT_EQ(QSettings().value("CropOverlayStyle").toInt(), 3);
    CropWidget again;
    EXPECT_EQ(again.frameStyle(), CropOverlay::GoldenSpiral);
    EXPECT_TRUE(again.form()->goldenSpiralFrameButton->isChecked());
    ui()->thirdsFrameButton->click();
}

TEST_F(CropPanel, TheOverlayGoesWithItsTargetAndWithoutATargetNothingIsCropped)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0, 0, 1, 1)));
    {
        QWidget shortLived;
        panel.setOverlayTarget(&shortLived);
        ui()->startCroppingButton->click();
        ASSERT_NE(panel.overlay(), nullptr);
    }
    EXPECT_EQ(panel.overlay(), nullptr);  // deleted with the target, not left dangling
    ui()->cropModeCheckBox->setChecked(false);
    panel.setOverlayTarget(nullptr);
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    ui()->startCroppingButton->click();
    EXPECT_TRUE(ui()->cropModeCheckBox->isChecked());
    EXPECT_EQ(settings.count(), 0);
    ui()->applyCropButton->click();  // just leaves
    EXPECT_FALSE(ui()->cropModeCheckBox->isChecked());
    EXPECT_EQ(settings.count(), 0);
}

TEST_F(CropPanel, AClickOnStartCroppingWithTheGroupOffDoesBoth)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0, 0, 1, 1), false));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_FALSE(ui()->groupRadioButton->isChecked());
    ASSERT_FALSE(ui()->startCroppingButton->isEnabled());
    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    QTest::mouseClick(ui()->startCroppingButton, Qt::LeftButton);
    EXPECT_TRUE(ui()->groupRadioButton->isChecked());
    EXPECT_TRUE(ui()->cropModeCheckBox->isChecked());
    EXPECT_NE(panel.overlay(), nullptr);
    ASSERT_GE(settings.count(), 1);
    EXPECT_TRUE(settingsOf(settings.at(0)).enabled);  // the group switch stores crop on first
}

namespace {
void mouse(QWidget* w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags the middle of one edge of the frame to `to`.
void dragEdge(CropOverlay* overlay, Qt::Edge edge, QPoint to)
{
    const QRectF f = overlay->cropFrame();
    const QPointF grip = edge == Qt::RightEdge    ? QPointF(f.right(), f.center().y())
                         : edge == Qt::LeftEdge   ? QPointF(f.left(), f.center().y())
                         : edge == Qt::BottomEdge ? QPointF(f.center().x(), f.bottom())
                                                  : QPointF(f.center().x(), f.top());
    mouse(overlay, QEvent::MouseButtonPress, grip.toPoint());
    mouse(overlay, QEvent::MouseMove, to);
    mouse(overlay, QEvent::MouseButtonRelease, to);
}
}  // namespace

// A frame's edges dragged past the image stop on its edges, and "Apply Crop" takes that frame,
// whatever the image and view sizes make of the arithmetic.
TEST(CropPanelEdges, AFrameDraggedToTheImagesFarEdgesIsApplied)
{
    const QSize images[] = {{400, 300}, {6000, 4000}, {3000, 4500}, {1234, 567}, {333, 777}};
    const QSize views[] = {{800, 500}, {805, 605}, {1001, 333}, {417, 919}};
    const struct {
        Qt::Edge first, second;
        QRectF expected;
    } drags[] = {
        {Qt::RightEdge, Qt::BottomEdge, QRectF(0.1, 0.1, 0.9, 0.9)},
        {Qt::LeftEdge, Qt::TopEdge, QRectF(0, 0, 0.5, 0.5)},
    };
    for (const QSize image : images)
        for (const QSize viewSize : views)
            for (const auto& d : drags) {
                SCOPED_TRACE(QStringLiteral("image %1 x %2, view %3 x %4, edges %5 %6")
                                 .arg(image.width()).arg(image.height())
                                 .arg(viewSize.width()).arg(viewSize.height())
                                 .arg(int(d.first)).arg(int(d.second)).toStdString());
                QWidget target;
                target.resize(viewSize);
                CropWidget panel;
                panel.setOverlayTarget(&target);
                panel.imageChanged(image, cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
                panel.form()->startCroppingButton->click();
                ASSERT_NE(panel.overlay(), nullptr);
                panel.form()->aspectRatioComboBox->setCurrentIndex(FreeResize);
                const QPoint far = d.first == Qt::RightEdge ? QPoint(5 * viewSize.width(), 5 * viewSize.height())
                                                            : QPoint(-5 * viewSize.width(), -5 * viewSize.height());
                dragEdge(panel.overlay(), d.first, far);
                dragEdge(panel.overlay(), d.second, far);
                QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
                panel.form()->applyCropButton->click();
                EXPECT_EQ(panel.overlay(), nullptr) << "the frame was reset instead";
                ASSERT_EQ(settings.count(), 1);
                EXPECT_TRUE(settings.last().at(1).toBool());
                const QRectF applied = settingsOf(settings.last()).cropRect;
                EXPECT_TRUE(near(applied, d.expected, 1e-6))
                    << applied.x() << " " << applied.y() << " " << applied.width() << " " << applied.height();
                EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(applied));
            }
}

// An edge less than a billionth from the image's edge is on it (the overlay's arithmetic leaves
// such errors); one a billionth or more away is where it is: inside it is kept, outside the frame
// is not applied. The view and image sizes are ones whose arithmetic gives back a billionth exactly.
TEST(CropPanelEdges, AnEdgeWithinABillionthOfTheImagesEdgeIsOnIt)
{
    const double billionth = 1e-9;
    const struct {
        double asked;     // the frame's left edge as set
        double readBack;  // as the overlay gives it back
        bool applied;
        double left;  // as applied
    } cases[] = {
        {std::nextafter(billionth, 1.0), billionth, true, billionth},
        {-std::nextafter(billionth, 1.0), -billionth, false, 0.0},
        {0.5e-9, 0.5e-9, true, 0.0},
        {-0.5e-9, -0.5e-9, true, 0.0},
        {0.0, 0.0, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QWidget target;
        target.resize(600, 402);
        CropWidget panel;
        panel.setOverlayTarget(&target);
        panel.imageChanged(QSize(5750, 3837), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
        panel.form()->startCroppingButton->click();
        ASSERT_NE(panel.overlay(), nullptr);
        panel.form()->aspectRatioComboBox->setCurrentIndex(FreeResize);
        panel.overlay()->setCropRect(RectFrame(QRectF(c.asked, 0.2, 0.5, 0.5)));
        const double readBack = panel.overlay()->getCropRect().left();
        if (std::abs(c.readBack) == billionth)
            ASSERT_EQ(readBack, c.readBack);  // the sizes no longer give the exact case
        else
            ASSERT_NEAR(readBack, c.readBack, 1e-12);
        QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
        panel.form()->applyCropButton->click();
        if (!c.applied) {
            EXPECT_NE(panel.overlay(), nullptr);
            EXPECT_EQ(settings.count(), 0);
            EXPECT_TRUE(near(panel.overlay()->getCropRect(), QRectF(0, 0, 1, 1)));
            continue;
        }
        EXPECT_EQ(panel.overlay(), nullptr) << "the frame was reset instead";
        ASSERT_EQ(settings.count(), 1);
        const QRectF applied = settingsOf(settings.last()).cropRect;
        EXPECT_EQ(applied.left(), c.left);
        EXPECT_NEAR(applied.top(), 0.2, 1e-9);
    }
}

// Crop mode ended quietly by new settings silences only that ending: what the user does next
// (a turn, entering crop mode again) is still asked for.
TEST_F(CropPanel, AfterNewSettingsEndedCropModeTheUsersChangesAreAskedForAgain)
{
    panel.imageChanged(QSize(400, 300), cropped(QRectF(0.1, 0.1, 0.4, 0.4)));
    ui()->startCroppingButton->click();
    ASSERT_NE(panel.overlay(), nullptr);
    panel.setCropSettings(cropped(QRectF(0.3, 0.3, 0.5, 0.5)));
    ASSERT_EQ(panel.overlay(), nullptr);
    EXPECT_FALSE(panel.signalsBlocked());

    QSignalSpy settings(&panel, &CropWidget::requestSettingsChange);
    QSignalSpy mode(&panel, &CropWidget::requestCropModeChange);
    ui()->rotateCWButton->click();
    ASSERT_EQ(settings.count(), 1);
    EXPECT_DOUBLE_EQ(settingsOf(settings.last()).angle, 90.0);
    ui()->startCroppingButton->click();
    ASSERT_EQ(mode.count(), 1);
    EXPECT_TRUE(mode.last().at(0).toBool());
    EXPECT_TRUE(mode.last().at(1).toBool());
}

// The Crop action (key C) turns the crop on and enters crop mode from every state the panel can
// be in, and that is the user's choice: the next image with a crop opens in crop mode too.
TEST_F(CropPanel, TheCropActionEntersCropModeFromEveryState)
{
    const struct {
        const char* state;
        CropSettings settings;
        std::function<void(Ui_CropWidget*)> before;
    } cases[] = {
        {"crop off", cropped(QRectF(0, 0, 1, 1), false), [](Ui_CropWidget*) {}},
        {"crop on, never in crop mode", cropped(QRectF(0.1, 0.1, 0.4, 0.4)), [](Ui_CropWidget*) {}},
        {"crop mode left by the user", cropped(QRectF(0.1, 0.1, 0.4, 0.4)),
         [](Ui_CropWidget* f) {
             f->startCroppingButton->click();
             f->cropModeCheckBox->setChecked(false);
         }},
        {"already in crop mode", cropped(QRectF(0.1, 0.1, 0.4, 0.4)),
         [](Ui_CropWidget* f) { f->startCroppingButton->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        CropWidget fresh;
        fresh.setGlobalOpsManager(&manager);
        fresh.setOverlayTarget(&target);
        fresh.imageChanged(QSize(400, 300), c.settings);
        c.before(fresh.form());
        QAction* crop = nullptr;
        for (QAction* a : fresh.actions())
            if (a->text() == QLatin1String("Crop"))
                crop = a;
        ASSERT_NE(crop, nullptr);
        QSignalSpy mode(&fresh, &CropWidget::requestCropModeChange);
        crop->trigger();
        EXPECT_TRUE(fresh.form()->groupRadioButton->isChecked());
        EXPECT_TRUE(fresh.form()->cropModeCheckBox->isChecked());
        EXPECT_NE(fresh.overlay(), nullptr);
        EXPECT_TRUE(fresh.cropModePreference());
        ASSERT_GE(mode.count(), 1);
        EXPECT_TRUE(mode.last().at(0).toBool());
        EXPECT_TRUE(mode.last().at(1).toBool());
        EXPECT_TRUE(fresh.getCropSettings().enabled);

        fresh.imageWillChange();
        fresh.imageChanged(QSize(600, 400), cropped(QRectF(0.2, 0.2, 0.5, 0.5)));
        EXPECT_NE(fresh.overlay(), nullptr);
        fresh.imageWillChange();
    }
}

// A style stored by another version (or edited by hand) that names none of the four forms leaves
// every form button unchecked rather than reaching past the list of buttons.
TEST(CropPanelStoredStyle, AStoredStyleOutsideTheFormsChecksNoFormButton)
{
    for (const int stored : {-1, 4, 1000000, -1000000}) {
        SCOPED_TRACE(stored);
        QSettings().setValue("CropOverlayStyle", stored);
        CropWidget panel;
        const Ui_CropWidget* ui = panel.form();
        EXPECT_FALSE(ui->gridFrameButton->isChecked());
        EXPECT_FALSE(ui->thirdsFrameButton->isChecked());
        EXPECT_FALSE(ui->goldenRatioFrameButton->isChecked());
        EXPECT_FALSE(ui->goldenSpiralFrameButton->isChecked());
    }
    QSettings().remove("CropOverlayStyle");
}
