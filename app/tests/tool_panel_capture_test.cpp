// The panels over photographs: a 3 x 2 page with quick-correction buttons beside the bar, the crop
// overlay in crop mode beside the crop panel, and a radial graduated filter whose mask shows while
// its size is dragged. With LMV_CAPTURE_DIR set each window is written there, for looking at.
#include "CropWidget.h"
#include "CropWidgetForm.h"
#include "CropWidgetUtils.h"
#include "GraduatedFilterWidget.h"
#include "GraduatedFilterWidgetForm.h"
#include "ImageArea.h"
#include "LoaderTestHelpers.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "PageItemWidgetForm.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "QuickCorrectWidget.h"
#include "SingleImageArea.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {
// Grabs the window even when nothing is written, so a grab that fails is noticed in every run. The
// ASSERT returns from this helper alone; the calling test goes on.
void save(QWidget& window, const QString& name)
{
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("LMV_CAPTURE_DIR");
    if (!dir.isEmpty()) {
        // QImage takes the file format from the suffix of the name. The directory must exist
        // already, as it is not created here.
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    }
}

// Loads a photograph and waits for it. EXPECT is used because ASSERT needs a function returning
// void; after a failure the document is still returned and the test runs on.
SharedLmvImage loaded(ImageLoader& loader, const char* name)
{
    SharedLmvImage doc = document(photo(name));
    EXPECT_TRUE(settle(loader.loadForDisplay(doc)));
    EXPECT_EQ(doc->loadStatus(), LmvImage::EDITED_LOADED) << name;
    return doc;
}

// How many distinct grey levels a widget shows: a photograph shows many, an empty view few.
int greyLevels(QWidget* widget)
{
    // Looks at every fourth pixel in both directions, a sixteenth of them, which is plenty to tell
    // a photograph from a flat area. The set keeps each level once, so the result is at most 256.
    const QImage shot = widget->grab().toImage();
    QSet<int> levels;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            levels.insert(qGray(shot.pixel(x, y)));
    return levels.size();
}
}  // namespace

TEST(ToolPanelCapture, PageOfSixWithQuickCorrections)
{
    useStagedEngine();
    ImageLoader loader(true);
    QList<SharedLmvImage> page;
    for (const char* name : {"astronaut.png", "chelsea_orient6.jpg", "chelsea.png", "coffee.png", "rocket.jpg", "rocket_sky.png"})
        page << loaded(loader, name);

    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background-color: rgb(40, 40, 40); color: white; font-size: 11px; }"));
    auto* layout = new QHBoxLayout(&window);
    // The widgets made with new belong to the window, which lives on the stack and deletes them at
    // the end of the test.
    auto* grid = new PageGridView(&window);
    grid->setMinimumSize(1020, 640);
    auto* bar = new QuickCorrectWidget(&window);
    bar->setFixedWidth(305);
    layout->addWidget(grid);
    layout->addWidget(bar, 0, Qt::AlignTop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    grid->displayImages(page, 3, 2);
    // The second image is the current one in the grid and also the one given to the bar, so both
    // parts of the picture show the same document.
    grid->setCurrentImage(page.at(1));
    grid->setVisibleAllQuickCorrectButtons(true, false);
    grid->setQuickCorrectValue(QC_STRENGTH, 100);
    bar->setImage(page.at(1));
    bar->readParams(page.at(1)->preset()->paramsStack());
    // The test gives the strength to the bar as well as to the grid, and does so after the bar's
    // read so that the stored value does not replace it.
    bar->setQuickCorrectValue(QC_STRENGTH, 100);
    drain();
    save(window, QStringLiteral("page-3x2-quick-corrections.png"));
    for (int i = 0; i < 6; ++i) {
        PageItemWidget* cell = grid->cells().at(i);
        EXPECT_TRUE(cell->isVisible()) << i;
        EXPECT_TRUE(cell->form()->quickCorrectButtons->isVisible()) << i;
        // More than 20 levels means that the photograph itself is drawn in the cell, and not just
        // the cell's background.
        EXPECT_GT(greyLevels(cell->imageArea()), 20) << i;
        EXPECT_TRUE(cell->form()->strengthButton->text().startsWith(QStringLiteral("S: "))) << i;
    }
}

TEST(ToolPanelCapture, CropOverlayInCropMode)
{
    useStagedEngine();
    ImageLoader loader(true);
    SharedLmvImage doc = loaded(loader, "rocket.jpg");

    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background-color: rgb(40, 40, 40); color: white; font-size: 11px; }"));
    auto* layout = new QHBoxLayout(&window);
    auto* area = new ImageArea(&window);
    area->setMinimumSize(720, 520);
    auto* panel = new CropWidget(&window);
    layout->addWidget(area);
    layout->addWidget(panel, 0, Qt::AlignTop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    area->setLmvImage(doc);
    area->setZoomMode(AbstractImageArea::Fit);
    panel->setOverlayTarget(area);
    panel->imageChanged(doc->sizeFullRes(), doc->cropSettings());
    drain();
    // Taken before cropping starts and with the zoom already fitted, so the same pixel can be
    // compared with and without the overlay.
    const QImage plain = area->grab().toImage();
    panel->form()->groupRadioButton->setChecked(true);
    panel->form()->aspectRatioComboBox->setCurrentIndex(CropWidgetUtils::Square);  // starts cropping
    drain();
    // The overlay is used through its pointer from here on, so the test has to stop if there is
    // none.
    ASSERT_NE(panel->overlay(), nullptr);
    EXPECT_TRUE(panel->overlay()->isVisible());
    EXPECT_TRUE(panel->form()->applyCropButton->isVisible());
    const QRectF crop = panel->overlay()->cropFrame();
    // A square in whole screen pixels may be out by one through rounding.
    EXPECT_NEAR(crop.width(), crop.height(), 1.0);
    save(window, QStringLiteral("crop-mode.png"));
    // Outside the frame but on the picture it is darkened; inside it is not.
    const QImage shot = area->grab().toImage();
    const QRectF image = panel->overlay()->imageFrame();
    // Halfway between the left edges of the picture and of the frame, at the frame's mid-height:
    // with the picture at 10 and the frame at 110 this is x = 60. It needs a crop that leaves a
    // strip at the side.
    const QPoint outside((int(image.left()) + int(crop.left())) / 2, int(crop.center().y()));
    // A twelfth of the frame away from its centre on both axes: 40 pixels for a frame of 480.
    const QPoint inside = crop.center().toPoint() + QPoint(crop.width() / 12, crop.height() / 12);  // off the guides
    EXPECT_LT(qGray(shot.pixel(outside)), qGray(plain.pixel(outside)));
    // Small differences of up to 3 grey levels are allowed; darkening would change the pixel by
    // more.
    EXPECT_NEAR(qGray(shot.pixel(inside)), qGray(plain.pixel(inside)), 3);
}

TEST(ToolPanelCapture, RadialGraduatedFilterWithItsMask)
{
    useStagedEngine();
    ImageLoader loader(true);
    SharedLmvImage doc = loaded(loader, "astronaut.png");

    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background-color: rgb(40, 40, 40); color: white; font-size: 11px; }"));
    auto* layout = new QHBoxLayout(&window);
    auto* area = new ImageArea(&window);
    area->setMinimumSize(640, 640);
    auto* panel = new GraduatedFilterWidget(&window);
    layout->addWidget(area);
    layout->addWidget(panel, 0, Qt::AlignTop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    area->setLmvImage(doc);
    area->setZoomMode(AbstractImageArea::Fit);
    area->setDisplayMode(AbstractImageArea::EditedImageOnly);
    panel->activeImageAreaChanged(0, area);

    // The main window's part: each change is stored in the image, the mask shows while dragging.
    QObject::connect(panel, &GraduatedFilterWidget::changed, panel, [&] {
        // The panel writes into a stack built from the stored one, which is then set on the image
        // and read back, so the controls show what the image really holds. The lambda refers to
        // local variables; doc is declared before window, so the panel is destroyed first and its
        // connections go with it.
        QLMVParams stack(doc->preset()->paramsStack());
        panel->fillParams(&stack);
        doc->setCorrectionParamsGF(stack, QStringLiteral("settings"));
        panel->readParams(doc->preset()->paramsStack());
    });
    QObject::connect(panel, &GraduatedFilterWidget::maskChanging, doc.data(), &LmvImage::showMask);
    QObject::connect(panel, &GraduatedFilterWidget::maskChangeFinished, doc.data(), &LmvImage::hideMask);
    panel->readParams(doc->preset()->paramsStack());
    // Called directly, as if the entry had been chosen in the box; it also selects the radial
    // gradient, which is checked below.
    panel->on_presetComboBox_activated(QStringLiteral("Heavy Portrait Vignette"));
    drain();
    // The preset is already applied in this picture, so what differs later comes from the size
    // drag and its mask.
    const QImage before = area->grab().toImage();

    Ui_GraduatedFilterWidget* ui = panel->form();
    ASSERT_TRUE(ui->radialGradientButton->isChecked());
    // The move action marks what follows as a drag. The cast then calls QSlider's own setValue in
    // place of one declared by the slider's class.
    ui->sizeSlider->triggerAction(QAbstractSlider::SliderMove);
    static_cast<QSlider*>(ui->sizeSlider)->setValue(ui->sizeSlider->value() - 20);
    drain();
    save(window, QStringLiteral("graduated-filter-radial-mask.png"));
    const QImage withMask = area->grab().toImage();
    // The loop below reads both images at the same coordinates, so their sizes must agree.
    ASSERT_EQ(before.size(), withMask.size());
    int changedPixels = 0;
    for (int y = 0; y < before.height(); y += 4)
        for (int x = 0; x < before.width(); x += 4)
            changedPixels += before.pixel(x, y) != withMask.pixel(x, y);
    EXPECT_GT(changedPixels, 100);  // the mask lies over the picture
    EXPECT_EQ(ui->presetComboBox->currentIndex(), -1);  // a new size is no preset
    // This is the image's own stack and not the panel's, so it shows that the handler for changed
    // has stored the filter.
    EXPECT_TRUE(doc->preset()->paramsStack()->gradFiltersEnabled());
    EXPECT_EQ(doc->preset()->paramsStack()->mask(1)->type, 2);
}
