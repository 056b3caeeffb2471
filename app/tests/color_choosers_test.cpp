// The hue/saturation/brightness picker and the swatch sampler with its row painter.
#include "BlushWidget.h"
#include "ColorSamplerDelegate.h"
#include "ColorSamplerWidget.h"
#include "FoundationWidget.h"
#include "HsbColorWidget.h"
#include "PanelTestHelpers.h"
#include "ui_ColorSamplerWidget.h"
#include "ui_HsbColorWidget.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>


// Drives the colour choosers through their forms and through simulated mouse and keyboard input,
// then reads back values, style sheets, signals and painted pixels. The picker tests follow a
// colour into three sliders and spin boxes and back out through currentColorChanged, whose second
// value tells a drag from a click, key or typed digit. The sampler tests do the same for a list of
// swatches, where the setters stay silent and a click on a row reports. The delegate tests paint
// into an image directly, without a window. Tests that send clicks to a list or ask for its row
// positions first show the widget and wait until it is exposed.
TEST(HsbColorWidget, ShowsHueSaturationAndBrightnessAndGivesThemBack)
{
    // Expected values are on Qt's HSV scale: hue 0 to 359, the others 0 to 255. For (255, 128,
    // 128) the saturation is (255 - 128) * 255 / 255 = 127 and the value is the largest channel,
    // 255.
    const struct {
        QColor color;
        int h, s, v;
    } cases[] = {
        {QColor(255, 0, 0), 0, 255, 255},     {QColor(0, 255, 0), 120, 255, 255},
        {QColor(0, 0, 255), 240, 255, 255},   {QColor(255, 255, 0), 60, 255, 255},
        {QColor(0, 128, 128), 180, 255, 128}, {QColor(255, 128, 128), 0, 127, 255},
        {QColor(255, 255, 255), 0, 0, 255},   {QColor(128, 128, 128), 0, 0, 128},
        {QColor(0, 0, 0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.color.name()));
        // A new picker for each case, so the colour shown before cannot influence how the next one
        // is taken.
        HsbColorWidget picker;
        Ui::HsbColorWidget* ui = picker.form();
        // The spy is connected before the colour is set, so the count of 0 shows that setting a
        // colour from code reports nothing.
        QSignalSpy reports(&picker, &HsbColorWidget::currentColorChanged);
        picker.setCurrentColor(c.color);
        EXPECT_EQ(reports.count(), 0);
        EXPECT_EQ(ui->hSlider->value(), c.h);
        EXPECT_EQ(ui->hSpinBox->value(), c.h);
        EXPECT_EQ(ui->sSlider->value(), c.s);
        EXPECT_EQ(ui->sSpinBox->value(), c.s);
        EXPECT_EQ(ui->bSlider->value(), c.v);
        EXPECT_EQ(ui->bSpinBox->value(), c.v);
        EXPECT_EQ(picker.currentColor(), c.color);
        // Greys have no hue: -1 goes into the saturation groove.
        const bool grey = c.color.hsvHue() < 0;
        EXPECT_EQ(ui->sSlider->styleSheet().contains(QLatin1String("hsv(-1, 0, 178)")), grey);
        // The hue groove is drawn with the colour's own saturation: for (255, 128, 128) the text
        // must contain hsv(180, 127, 178).
        EXPECT_TRUE(ui->hSlider->styleSheet().contains(QStringLiteral("hsv(180, %1, 178)").arg(c.s)));
        EXPECT_TRUE(ui->bSlider->styleSheet().isEmpty());
        // What the sliders give back is the colour's HSV value.
        picker.calculateColor(0, false);
        ASSERT_EQ(reports.count(), 1);
        // Compared by HSV components, not as RGB. A grey must come back with hue 0 as the slider
        // has it; a grey rebuilt from RGB would give -1.
        const QColor back = reports.first().at(0).value<QColor>();
        EXPECT_EQ(back.hsvHue(), c.h);
        EXPECT_EQ(back.hsvSaturation(), c.s);
        EXPECT_EQ(back.value(), c.v);
        EXPECT_EQ(back.alpha(), 255);
    }
}

TEST(HsbColorWidget, TheSameRgbWithAnotherAlphaChangesNothing)
{
    HsbColorWidget picker;
    picker.setCurrentColor(QColor(10, 200, 30));
    const QString groove = picker.form()->sSlider->styleSheet();
    // Emptying the style sheet makes it a marker: if the picker updates itself, the text is filled
    // in again. With another alpha it must stay empty, and with green changed from 200 to 201 it
    // must return.
    picker.form()->sSlider->setStyleSheet(QString());
    picker.setCurrentColor(QColor(10, 200, 30, 7));
    EXPECT_TRUE(picker.form()->sSlider->styleSheet().isEmpty());
    EXPECT_EQ(picker.currentColor().alpha(), 255);
    picker.setCurrentColor(QColor(10, 201, 30));
    EXPECT_FALSE(picker.form()->sSlider->styleSheet().isEmpty());
    // Confirms that the first colour did fill the groove, without which the marker would prove
    // nothing.
    EXPECT_FALSE(groove.isEmpty());
    // The first colour shown is taken even when it is black.
    HsbColorWidget fresh;
    // An invalid QColor has the RGB values of black, so comparing RGB alone would mistake the
    // first black for no change.
    EXPECT_FALSE(fresh.currentColor().isValid());
    fresh.setCurrentColor(Qt::black);
    EXPECT_EQ(fresh.currentColor(), QColor(Qt::black));
}

TEST(HsbColorWidget, DraggingIsMovingClicksKeysAndTypingAreNot)
{
    HsbColorWidget picker;
    picker.resize(200, 90);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    Ui::HsbColorWidget* ui = picker.form();
    // This red has hue 0, so the first position of the drag, 3, is already a change and gets
    // reported.
    picker.setCurrentColor(QColor(200, 40, 40));
    QSignalSpy reports(&picker, &HsbColorWidget::currentColorChanged);

    // The handle held and moved, as a drag moves it.
    ui->hSlider->setSliderDown(true);
    // Ten positions, 3 to 30 in steps of 3, for the ten reports expected below.
    for (int v = 3; v <= 30; v += 3)
        ui->hSlider->setSliderPosition(v);
    // Counted while the handle is still held, to separate the reports of the drag from any that
    // the release might add.
    const int dragged = reports.count();
    ui->hSlider->setSliderDown(false);
    QTest::mouseRelease(ui->hSlider, Qt::LeftButton);  // the release that ends the drag
    EXPECT_EQ(dragged, 10);
    EXPECT_EQ(reports.count(), dragged);  // nothing more on release
    for (const auto& r : reports)
        EXPECT_TRUE(r.at(1).toBool());
    EXPECT_EQ(reports.last().at(0).value<QColor>().hsvHue(), 30);
    EXPECT_EQ(ui->hSpinBox->value(), ui->hSlider->value());

    reports.clear();
    // Clicks near the right end of the groove, away from the handle, so the click has a value to
    // change. Together with the key press below it must give two reports, neither marked as a
    // drag.
    QTest::mouseClick(ui->sSlider, Qt::LeftButton, Qt::NoModifier, QPoint(ui->sSlider->width() - 3, 5));
    ui->bSlider->setFocus();
    QTest::keyClick(ui->bSlider, Qt::Key_Left);
    ASSERT_EQ(reports.count(), 2);
    for (const auto& r : reports)
        EXPECT_FALSE(r.at(1).toBool());

    reports.clear();
    ui->hSpinBox->setFocus();
    // With the old number selected, the first digit replaces it; otherwise the digits would be
    // added to the 30 left by the drag.
    ui->hSpinBox->selectAll();
    QTest::keyClicks(ui->hSpinBox, QStringLiteral("123"));
    ASSERT_EQ(reports.count(), 3);  // 1, 12, 123
    for (const auto& r : reports)
        EXPECT_FALSE(r.at(1).toBool());
    EXPECT_EQ(ui->hSlider->value(), 123);
    EXPECT_EQ(reports.last().at(0).value<QColor>().hsvHue(), 123);
    EXPECT_EQ(picker.currentColor().hsvHue(), 123);
}

TEST(ColorSamplerWidget, RowsSettersAndClicks)
{
    ColorSamplerWidget sampler;
    Ui::ColorSamplerWidget* ui = sampler.form();
    EXPECT_TRUE(ui->colorList->isHidden());
    EXPECT_EQ(ui->showButton->arrowType(), Qt::LeftArrow);
    EXPECT_TRUE(ui->currentColorLabel->styleSheet().isEmpty());
    EXPECT_FALSE(sampler.currentColor().isValid());

    const QList<QColor> colors = {QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90)};
    // One name for three colours: the names may be shorter than the colours, and the rows left
    // over have a null text.
    sampler.setColors(colors, {QStringLiteral("One")});
    QAbstractItemModel* model = ui->colorList->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("One"));
    EXPECT_TRUE(model->index(2, 0).data(Qt::DisplayRole).toString().isNull());
    EXPECT_EQ(model->index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(38, 38));
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), colors[1]);

    // Connected before the setters below are called, so the later count of 0 covers all of them.
    QSignalSpy reports(&sampler, &ColorSamplerWidget::currentColorChanged);
    sampler.setCurrentRow(1);
    EXPECT_EQ(sampler.currentRow(), 1);
    EXPECT_EQ(sampler.currentColor(), colors[1]);
    EXPECT_EQ(ui->currentColorLabel->styleSheet(), QStringLiteral("background-color: rgb(40, 50, 60); border-radius:4px"));
    // Just outside the valid rows 0 to 2 on either side. Both must clear the selection and give
    // opaque black, not an invalid colour.
    for (int missing : {-1, 3}) {
        sampler.setCurrentRow(missing);
        EXPECT_EQ(sampler.currentRow(), -1);
        EXPECT_EQ(sampler.currentColor(), QColor(Qt::black));
        EXPECT_EQ(sampler.currentColor().alpha(), 255);
        EXPECT_TRUE(ui->currentColorLabel->styleSheet().contains(QLatin1String("rgb(0, 0, 0)")));
    }
    // Selects a row first, so that the -1 after setCurrentColor shows the selection being cleared
    // and not a state left over from the loop.
    sampler.setCurrentRow(2);
    sampler.setCurrentColor(QColor(1, 2, 3));
    EXPECT_EQ(sampler.currentRow(), -1);
    EXPECT_TRUE(ui->currentColorLabel->styleSheet().contains(QLatin1String("rgb(1, 2, 3)")));
    sampler.setCurrentColor(colors[0]);  // a swatch's colour: still no row searched
    EXPECT_EQ(sampler.currentRow(), -1);
    EXPECT_EQ(reports.count(), 0);

    sampler.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sampler));
    QTest::mouseClick(ui->currentColorLabel, Qt::LeftButton);  // opens the list through the arrow
    EXPECT_TRUE(ui->colorList->isVisible());
    EXPECT_EQ(ui->showButton->arrowType(), Qt::DownArrow);
    // Taken after the list has opened, because the position of a row depends on its layout. The
    // rectangle is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself.
    const QRect row = ui->colorList->visualRect(model->index(2, 0));
    QTest::mouseClick(ui->colorList->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.first().at(0).value<QColor>(), colors[2]);
    EXPECT_EQ(sampler.currentRow(), 2);
    EXPECT_TRUE(ui->colorList->isVisible());  // stays open
    QTest::mouseClick(ui->showButton, Qt::LeftButton);
    EXPECT_FALSE(ui->colorList->isVisible());
    EXPECT_EQ(ui->showButton->arrowType(), Qt::LeftArrow);
}

// A swatch of `color` as the sampler's list holds one.
static void addSwatch(QStandardItemModel& model, const QColor& color)
{
    // appendRow hands the item over to the model, which deletes it; the caller must not.
    auto* item = new QStandardItem;
    item->setData(QBrush(color), Qt::BackgroundRole);
    model.appendRow(item);
}

TEST(ColorSamplerDelegate, OutlinesInWhiteOrUnderThePointerInBlue)
{
    QStandardItemModel model;
    addSwatch(model, QColor(200, 0, 0));
    ColorSamplerDelegate delegate;
    for (bool hovered : {false, true}) {
        QImage canvas(38, 38, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 38, 38);
        // Selection and focus are set on purpose: a standard item painter would mark them, and the
        // pixel checks below require the swatch to look the same without such marks.
        option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus;
        if (hovered)
            option.state |= QStyle::State_MouseOver;
        {
            // The inner scope destroys the painter before the pixels are read, so drawing on the
            // image is finished by then.
            QPainter painter(&canvas);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        const QColor outline = hovered ? QColor(70, 210, 242) : QColor(Qt::white);
        // Column 1 and row 1 carry the outline, column 0 keeps the canvas black, and the middle
        // shows the swatch's own colour.
        EXPECT_EQ(canvas.pixelColor(1, 19), outline);
        EXPECT_EQ(canvas.pixelColor(19, 1), outline);
        EXPECT_EQ(canvas.pixelColor(0, 19), QColor(Qt::black));  // one pixel in, no selection marks
        EXPECT_EQ(canvas.pixelColor(19, 19), QColor(200, 0, 0));
    }
}

TEST(FoundationAndBlushWidgets, FixedSwatchLists)
{
    FoundationWidget foundation;
    EXPECT_EQ(foundation.colors(), (QList<QColor>{QColor(246, 213, 211), QColor(214, 155, 146), QColor(252, 136, 110),
                                                  QColor(176, 84, 73), QColor(228, 144, 112)}));
    EXPECT_EQ(foundation.names(), (QStringList{QStringLiteral("White"), QStringLiteral("Pale"), QStringLiteral("Warm"),
                                               QStringLiteral("Tan"), QStringLiteral("Foundation")}));
    EXPECT_EQ(foundation.listView()->width(), 153);
    // Five swatches of 38 pixels need 190, so the list can show them all without scrolling.
    EXPECT_EQ(foundation.listView()->minimumHeight(), 5 * 38);  // every swatch reachable
    BlushWidget blush;
    EXPECT_EQ(blush.colors(),
              (QList<QColor>{QColor(227, 129, 92), QColor(223, 143, 118), QColor(232, 135, 116), QColor(203, 136, 120),
                             QColor(189, 105, 102), QColor(209, 126, 118), QColor(207, 127, 131), QColor(229, 126, 189),
                             QColor(153, 105, 85), QColor(172, 56, 105), QColor(249, 119, 131), QColor(228, 120, 154)}));
    EXPECT_TRUE(blush.names().isEmpty());
    // 153 pixels hold four swatches of 38 (152) and 115 hold three (114), which makes room for all
    // twelve colours.
    EXPECT_EQ(blush.listView()->size(), QSize(153, 115));
    EXPECT_EQ(blush.listView()->flow(), QListView::LeftToRight);
    EXPECT_TRUE(blush.listView()->isWrapping());
    // Four columns by three rows.
    blush.form()->showButton->click();
    blush.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blush));
    QAbstractItemModel* model = blush.listView()->model();
    // Swatches 0 and 3 share a row, 4 begins the second and 8 the third.
    EXPECT_EQ(blush.listView()->visualRect(model->index(3, 0)).top(), blush.listView()->visualRect(model->index(0, 0)).top());
    EXPECT_GT(blush.listView()->visualRect(model->index(4, 0)).top(), blush.listView()->visualRect(model->index(3, 0)).top());
    EXPECT_GT(blush.listView()->visualRect(model->index(8, 0)).top(), blush.listView()->visualRect(model->index(4, 0)).top());
}

TEST(ColorChoosers, Picture)
{
    QWidget box;
    box.resize(180, 340);
    // The widgets are children of the box, which deletes them when it goes out of scope.
    auto* foundation = new FoundationWidget(&box);
    auto* picker = new HsbColorWidget(&box);
    auto* blush = new BlushWidget(&box);
    foundation->setGeometry(0, 0, 164, 230);
    picker->setGeometry(0, 232, 164, 80);
    blush->setGeometry(0, 190, 164, 0);
    foundation->form()->showButton->click();
    foundation->setCurrentRow(2);
    picker->setCurrentColor(QColor(252, 136, 110));
    Ui::HsbColorWidget* hsb = picker->form();
    const QImage picture =
        paneltest::grab(box, QStringLiteral("ColorChoosers"),
                        {{foundation->form()->colorList, QString()}, {hsb->hDescriptionLabel, QStringLiteral("H")},
                         {hsb->hSlider, QString()}, {hsb->hSpinBox, QString()}, {hsb->sSpinBox, QString()},
                         {hsb->bSpinBox, QString()}});
    // The picked colour as hue, saturation and brightness.
    EXPECT_EQ(hsb->hSpinBox->value(), 10);
    EXPECT_EQ(hsb->sSpinBox->value(), 144);
    EXPECT_EQ(hsb->bSpinBox->value(), 252);
    // The chosen row, Warm, in the list's place with its own swatch colour.
    const QListView* list = foundation->form()->colorList;
    // visualRect answers in viewport coordinates, while the picture shows the whole box, so the
    // rectangle is moved by the viewport's position inside the box.
    const QRect warm = list->visualRect(list->model()->index(2, 0)).translated(list->viewport()->mapTo(&box, QPoint(0, 0)));
    EXPECT_TRUE(paneltest::holdsColour(picture, warm, list->model()->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color()))
        << "the chosen row is not drawn in its colour";
}

// The outline closes on all four sides of the swatch and stays inside it: the swatches below and
// beside it are left as they are.
TEST(ColorSamplerDelegate, TheOutlineClosesInsideItsSwatch)
{
    QStandardItemModel model;
    addSwatch(model, QColor(200, 0, 0));
    ColorSamplerDelegate delegate;
    // Set away from the origin, with 10 pixels of canvas to the left and above and 22 to the right
    // and below, so that paint outside the swatch becomes visible on any side.
    const QRect swatch(10, 10, 38, 38);
    QImage canvas(70, 70, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QStyleOptionViewItem option;
    option.rect = swatch;
    option.state = QStyle::State_Enabled;
    {
        QPainter painter(&canvas);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    const QColor white(Qt::white);
    // One number serves as x and y because the swatch is square and has equal offsets: (10 + 47) /
    // 2 = 28.
    const int mid = swatch.center().x();
    // QRect's right and bottom are the last pixels inside, 47 here. The outline therefore runs
    // from 11 to 47: one pixel in at the top and left, and on the last pixel at the bottom and
    // right.
    EXPECT_EQ(canvas.pixelColor(mid, swatch.top() + 1), white);
    EXPECT_EQ(canvas.pixelColor(mid, swatch.bottom()), white);
    EXPECT_EQ(canvas.pixelColor(swatch.left() + 1, mid), white);
    EXPECT_EQ(canvas.pixelColor(swatch.right(), mid), white);
    EXPECT_EQ(canvas.pixelColor(mid, mid), QColor(200, 0, 0));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!swatch.contains(x, y)) {
                // Fatal, so that a stray line stops at its first pixel with its position instead
                // of reporting each pixel it covers.
                ASSERT_EQ(canvas.pixelColor(x, y), QColor(Qt::black)) << x << ", " << y;
            }
}
