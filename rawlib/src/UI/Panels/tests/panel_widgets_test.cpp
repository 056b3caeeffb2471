// The small widgets of the panels: icon buttons and their group, colour wells, the option
// transformers, the settings-tree base, the double-click label, the count label, the minimizable
// panel, the position grid and the painted panel.
#include "UI/Panels/BLabel.h"
#include "UI/Panels/BPanel.h"
#include "UI/Panels/CBaseSettingsWidget.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/CImageCountWidget.h"
#include "UI/Panels/CMinimizableWidget.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/Panels/OptionBot.h"
#include "UI/Panels/RegionDebugImage.h"
#include "Utilities/Image/BTiledImageAsset.h"
#include "../../Kit/tests/KitApp.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QMouseEvent>
#include <QVariant>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Records the arguments of every emission of a signal.
template <typename Sender, typename... Args>
struct Recorder {
    QList<QVariantList> calls;
    template <typename Signal>
    Recorder(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this](Args... args) { calls.append(QVariantList{QVariant::fromValue(args)...}); });
    }
    int count() const { return calls.size(); }
    const QVariantList& at(int i) const { return calls.at(i); }
};

QIcon iconOf(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::red);
    return QIcon(p);
}

QStringList g_log;
void recordLog(QtMsgType, const QMessageLogContext&, const QString& text) { g_log.append(text); }

TEST(IconButton, SizesAndModes)
{
    kitApp();
    CIconButton none;
    EXPECT_EQ(none.sizeHint(), QSize(-1, -1));
    EXPECT_EQ(none.maximumSize(), QSize(-1, -1));
    EXPECT_TRUE(none.hasMouseTracking());

    CIconButton wide;
    wide.setIcon(iconOf(40, 20));
    wide.resize(40, 20);
    EXPECT_EQ(wide.sizeHint(), QSize(40, 20));
    EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Hover look only inside the centred 20 x 20 square (x 10 to 29).
    EXPECT_EQ(wide.paintMode({15, 10}).first, QIcon::Disabled);
    EXPECT_EQ(wide.paintMode({5, 10}).first, QIcon::Normal);
    EXPECT_EQ(wide.paintMode({35, 10}).first, QIcon::Normal);
    wide.setHighlightOnHover(false);
    EXPECT_EQ(wide.paintMode({15, 10}).first, QIcon::Normal);
    EXPECT_FALSE(wide.hasMouseTracking());
    wide.setHighlightOnHover(true);

    // Pressed and checked: selected, not the hover look. Disabled wins over checked.
    wide.setCheckable(true);
    wide.setChecked(true);
    wide.setDown(true);
    EXPECT_EQ(wide.paintMode({15, 10}), qMakePair(QIcon::Selected, QIcon::On));
    wide.setDown(false);
    wide.setEnabled(false);
    EXPECT_EQ(wide.paintMode({5, 10}), qMakePair(QIcon::Disabled, QIcon::On));
}

// The hover look covers exactly the largest centred square, the odd pixel left on the far side,
// across the long side whichever it is.
TEST(IconButton, HoverSquareIsTheCentredSquareOfEitherShape)
{
    kitApp();
    struct Case {
        QSize size;
        QRect square; // the pixels that take the hover look
    };
    const Case cases[] = {{{40, 20}, {10, 0, 20, 20}}, {{41, 20}, {10, 0, 20, 20}}, {{20, 40}, {0, 10, 20, 20}},
                          {{20, 41}, {0, 10, 20, 20}}, {{21, 40}, {0, 9, 21, 21}},  {{24, 24}, {0, 0, 24, 24}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(QString::number(c.size.width()), QString::number(c.size.height()))
                         .toStdString());
        CIconButton button;
        button.setIcon(iconOf(c.size.width(), c.size.height()));
        button.resize(c.size);
        for (int y = -1; y <= c.size.height(); ++y)
            for (int x = -1; x <= c.size.width(); ++x) {
                const QIcon::Mode expected = c.square.contains(x, y) ? QIcon::Disabled : QIcon::Normal;
                if (button.paintMode({x, y}).first != expected) {
                    ADD_FAILURE() << "at " << x << "," << y;
                    return;
                }
            }
    }
}

// Between two buttons of a group a line of the outline's colour runs down the face, from the top
// border to the bottom one; the buttons' own cells carry none.
TEST(IconButton, GroupSeparatorsRunDownTheFace)
{
    kitApp();
    IconGroupButton group;
    for (int id = 1; id <= 3; ++id) {
        auto* b = new CIconButton;
        b->setIcon(iconOf(16, 16));
        group.addButton(b, id);
    }
    group.adjustSize();
    const QImage shot = group.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int h = group.height();
    ASSERT_EQ(shot.height(), h);
    const QRgb outline = group.palette().color(QPalette::Window).darker(178).rgb();
    const int half = (group.grid()->horizontalSpacing() + 1) / 2;
    for (int i = 0; i < 2; ++i) {
        const int x = group.grid()->cellRect(0, i).right() + half;
        SCOPED_TRACE(x);
        QString column;
        for (int y = 0; y < h; ++y)
            column += shot.pixel(x, y) == outline ? QLatin1Char('#') : QLatin1Char('.');
        // Rows 1 to h - 3 (the face's top border to the row above its bottom border).
        EXPECT_EQ(column, QLatin1Char('.') + QString(h - 3, QLatin1Char('#')) + QStringLiteral(".."));
        const QRgb beside = shot.pixel(group.grid()->cellRect(0, i).center().x(), h / 2);
        EXPECT_NE(beside, outline);
    }
}

TEST(IconButton, GroupIdsAndMargins)
{
    kitApp();
    g_log.clear();
    IconGroupButton group;
    Recorder<IconGroupButton, int> byId(&group, QOverload<int>::of(&IconGroupButton::buttonClicked));
    auto* small = new CIconButton;
    small->setIcon(iconOf(16, 16));
    group.addButton(small, 1);
    EXPECT_TRUE(small->isCheckable());
    EXPECT_FALSE(small->highlightOnHover());
    EXPECT_EQ(group.grid()->contentsMargins(), QMargins(8, 4, 8, 5));
    auto* tall = new CIconButton;
    tall->setIcon(iconOf(24, 24));
    group.addButton(tall, 7);
    EXPECT_EQ(group.grid()->contentsMargins(), QMargins(12, 4, 12, 5));
    auto* low = new CIconButton;
    low->setIcon(iconOf(10, 10));
    group.addButton(low, 8);
    EXPECT_EQ(group.grid()->contentsMargins(), QMargins(12, 4, 12, 5)) << "margins only grow";

    const QtMessageHandler previous = qInstallMessageHandler(recordLog);
    CIconButton duplicate;
    group.addButton(&duplicate, 7);
    group.addButton(nullptr, 9);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_log.contains("IconGroupButton::addButton - ID 7 is already in use.")) << g_log.join('|').toStdString();
    EXPECT_EQ(group.grid()->count(), 3);
    EXPECT_EQ(group.button(7), tall);
    EXPECT_EQ(group.button(9), nullptr);

    tall->click();
    ASSERT_EQ(byId.count(), 1);
    EXPECT_EQ(byId.at(0).at(0).toInt(), 7);
    EXPECT_EQ(group.checkedButton(), tall);
    group.setExclusive(false);
    tall->setChecked(false);
    group.setExclusive(true);
    EXPECT_EQ(group.checkedButton(), nullptr);
}

TEST(ColorWell, SignalsAndClicks)
{
    kitApp();
    int dialogs = 0;
    static int* counter;
    counter = &dialogs;
    CColorWell::s_pickColor = [](const QColor&) {
        ++*counter;
        return QColor(); // cancelled
    };
    CColorWell well;
    EXPECT_EQ(well.color(), QColor(Qt::blue));
    EXPECT_EQ(well.sizeHint(), QSize(20, 20));
    EXPECT_EQ(well.maximumSize(), QSize(20, 20));
    Recorder<CColorWell, QString> byName(&well, QOverload<QString>::of(&CColorWell::colorChanged));
    Recorder<CColorWell, QColor> byColor(&well, QOverload<QColor>::of(&CColorWell::colorChanged));
    well.setColor(QColor(255, 0, 0));
    well.setColor(QColor(255, 0, 0));
    ASSERT_EQ(byName.count(), 1);
    EXPECT_EQ(byName.at(0).at(0).toString(), QString("#ff0000"));
    EXPECT_EQ(byColor.count(), 1);

    well.click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(well.color(), QColor(255, 0, 0)) << "a cancelled dialog changes nothing";
    well.setDisplayOnly(true);
    well.click();
    well.setDisplayOnly(false);
    well.setCheckable(true);
    well.click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(well.isChecked());
    CColorWell::s_pickColor = nullptr;
}

TEST(ColorWell, DisplayOnlyFillsTheWholeWidget)
{
    kitApp();
    CColorWell well;
    well.resize(20, 20);
    well.setColor(QColor(0, 200, 0));
    well.setDisplayOnly(true);
    well.setCheckable(true);
    well.setChecked(true);
    const QImage shot = well.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(0, 200, 0));
    well.setDisplayOnly(false);
    const QImage framed = well.grab().toImage();
    EXPECT_NE(QColor(framed.pixel(1, 10)), QColor(0, 200, 0)) << "a 3-pixel frame around the swatch";
}

TEST(OptionBot, NewToneRoundTripAndUnknowns)
{
    OptionBot& bot = OptionBot::instance();
    ASSERT_TRUE(bot.contains("newTone"));
    const OptionTransformer& tone = bot.transformer("newTone");
    const int display[9] = {4, 1, 7, 8, 0, 2, 3, 5, 6};
    for (int v = 0; v <= 8; ++v) {
        EXPECT_EQ(tone.xformFromOption(v), display[v]);
        EXPECT_EQ(tone.xformFromDisplay(tone.xformFromOption(v)), v);
    }
    for (int v : {-1, 9, 100}) {
        EXPECT_EQ(tone.xformFromOption(v), 0);
        EXPECT_EQ(tone.xformFromDisplay(v), 0);
    }
    EXPECT_FALSE(bot.contains("newtone"));
    EXPECT_FALSE(bot.contains("exposure"));
    EXPECT_EQ(bot.transformer("exposure").xformFromOption(3), 0);
}

struct ProbeView : CBaseSettingsWidget {
    using CBaseSettingsWidget::CBaseSettingsWidget;
    void layersChanged() override {}
    void dataChanged(CSettingsItem*, CSettingsItem*) override {}
};

TEST(SettingsWidgetBase, ControllerOwnership)
{
    kitApp();
    QPointer<CSettingsTreeController> own;
    {
        ProbeView view(nullptr, nullptr);
        own = view.controller();
        ASSERT_FALSE(own.isNull());
    }
    EXPECT_TRUE(own.isNull()) << "a controller the view made goes with it";

    auto* shared = new CSettingsTreeController;
    QPointer<CSettingsTreeController> guard(shared);
    {
        ProbeView view(nullptr, shared);
        EXPECT_EQ(view.controller(), shared);
    }
    EXPECT_FALSE(guard.isNull()) << "a given controller stays";
    delete shared;
}

TEST(DoubleClickLabel, EmitsOncePerDoubleClick)
{
    kitApp();
    BLabel label("text");
    Recorder<BLabel> spy(&label, &BLabel::doubleClicked);
    for (int i = 0; i < 2; ++i) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&label, &dbl);
    }
    EXPECT_EQ(spy.count(), 2);
}

TEST(ImageCount, Texts)
{
    kitApp();
    const struct {
        bool window;
        int total, shown, selected;
        const char* text;
    } cases[] = {
        {false, 0, 0, 0, "0 images"},
        {true, 12, 9, 0, "9 images (3 hidden)"},
        {true, 12, 9, 2, "2 selected of 9 images (3 hidden)"},
        {true, 5, 5, 0, "5 images"},
        {true, 1, 1, 0, "1 image"},
        {true, 1, 1, 1, "1 selected of 1 image"},
        {true, 4, 1, 0, "1 image (3 hidden)"},
    };
    for (const auto& c : cases) {
        CImageCountWidget::s_counts = [&c](int& total, int& shown, int& selected) {
            total = c.total;
            shown = c.shown;
            selected = c.selected;
            return c.window;
        };
        CImageCountWidget label;
        EXPECT_EQ(label.text(), QString(c.text));
    }
    CImageCountWidget::s_counts = nullptr;
}

// Every recount tells the listener, once, with the new text already shown; without a listener a
// recount still counts.
TEST(ImageCount, EachRecountTellsItsListenerAfterTheTextIsSet)
{
    kitApp();
    int shown = 3;
    CImageCountWidget::s_counts = [&shown](int& total, int& s, int& selected) {
        total = s = shown;
        selected = 0;
        return true;
    };
    CImageCountWidget label;
    QStringList heard;
    label.setRecountListener([&] { heard << label.text(); });
    shown = 4;
    label.imageCountChanged();
    shown = 7;
    label.imageCountChanged();
    EXPECT_EQ(heard, (QStringList{"4 images", "7 images"}));
    label.setRecountListener(nullptr);
    shown = 8;
    label.imageCountChanged();
    EXPECT_EQ(label.text(), QStringLiteral("8 images"));
    EXPECT_EQ(heard.size(), 2);
    CImageCountWidget::s_counts = nullptr;
}

TEST(Minimizable, MinimizeAndReplace)
{
    kitApp();
    QWidget parent;
    auto* panel = new CMinimizableWidget(&parent);
    ASSERT_NE(panel->maximizedWidget(), nullptr);
    EXPECT_EQ(panel->stack()->currentWidget(), panel->maximizedWidget());
    panel->minimize();
    EXPECT_EQ(panel->maximumWidth(), 24);
    EXPECT_EQ(parent.maximumWidth(), 24);
    EXPECT_EQ(panel->stack()->currentWidget(), panel->minimizedWidget());
    panel->maximize();
    EXPECT_EQ(panel->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(parent.maximumWidth(), QWIDGETSIZE_MAX);

    QPointer<QWidget> old = panel->maximizedWidget();
    auto* replacement = new QWidget;
    panel->setMaximizedWidget(replacement);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(panel->stack()->indexOf(replacement), -1) << "shown only at the next maximize";
    panel->maximize();
    EXPECT_EQ(panel->stack()->currentWidget(), replacement);
}

TEST(PositionGrid, ClicksAndValues)
{
    kitApp();
    CPositionGrid grid;
    Recorder<CPositionGrid, int> spy(&grid, &CPositionGrid::positionChanged);
    EXPECT_EQ(grid.position(), 16);
    grid.setPosition(16);
    EXPECT_EQ(spy.count(), 0);
    grid.button(36)->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 36);
    grid.setPosition(36);
    EXPECT_EQ(spy.count(), 1);
    // A value that is none of the nine is ignored.
    for (int bad : {16, 0, 11, 64})
        grid.setPosition(bad);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(grid.position(), 36);
    EXPECT_TRUE(grid.button(36)->isChecked());
}

BPanel makePanel(int w, int h, float radius)
{
    BPanel p;
    p.dirty = true;
    p.width = w;
    p.height = h;
    p.radius = radius;
    p.lightX = w / 2.f;
    p.lightY = h / 2.f;
    p.lightZ = 100;
    p.reach = 1000;
    p.redGain = p.greenGain = p.blueGain = 1;
    p.redOffset = p.blueOffset = p.greenOffset = 0;
    p.img = nullptr;
    return p;
}

TEST(PaintedPanel, ImageCacheCornersAndRadiusZero)
{
    BPanel clean = makePanel(10, 10, 2);
    clean.dirty = false;
    EXPECT_EQ(clean.image(false), nullptr);

    BPanel panel = makePanel(40, 30, 8);
    QImage* first = panel.image(false);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(panel.dirty);
    EXPECT_EQ(qAlpha(first->pixel(0, 0)), 0) << "outside the corner's quarter circle";
    EXPECT_EQ(qAlpha(first->pixel(39, 29)), 0);
    EXPECT_EQ(qAlpha(first->pixel(20, 15)), 255);
    EXPECT_EQ(qAlpha(first->pixel(20, 1)), 255) << "top edge";
    panel.lightX = 0;
    panel.dirty = true;
    EXPECT_EQ(panel.image(false), first) << "a changed light reuses the image";
    panel.width = 50;
    panel.dirty = true;
    QImage* second = panel.image(false);
    EXPECT_EQ(second->width(), 50);
    // Open bottom: the bottom corners are gone.
    panel.dirty = true;
    EXPECT_EQ(qAlpha(panel.image(true)->pixel(49, 29)), 255);
    delete panel.img;

    BPanel flat = makePanel(6, 5, 0);
    QImage* img = flat.image(false);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(qAlpha(img->pixel(x, 0)), 0);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(qAlpha(img->pixel(0, y)), 0);
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(qAlpha(img->pixel(x, y)), 255) << x << "," << y;
    delete flat.img;

    BPanel::sphXYZ p{1, 2, 3}, c{0, 0, 0};
    float mu1 = 5, mu2 = 5;
    EXPECT_FALSE(BPanel::RaySphere(p, p, c, 4, mu1, mu2));
    EXPECT_EQ(mu1, 0.f);
    EXPECT_EQ(mu2, 0.f);
}

// A ray from p1 through p2 meets a sphere at p1 + mu (p2 - p1) for the two roots, the far one
// first; a ray that passes the sphere by meets it nowhere (both zero), one that grazes it once.
TEST(PaintedPanel, ARayMeetsTheSphereAtBothRootsFarOneFirst)
{
    const struct {
        BPanel::sphXYZ p1, p2, centre;
        float r;
        bool hits;
        float mu1, mu2;
    } cases[] = {
        {{0, 0, 10}, {0, 0, 9}, {0, 0, 0}, 2, true, 12, 8},      // straight down through the centre
        {{0, 0, 10}, {0, 0, 8}, {0, 0, 0}, 2, true, 6, 4},       // a longer step: half the roots
        {{1, 0, 10}, {1, 0, 9}, {1, 0, 0}, 3, true, 13, 7},      // a sphere off the origin
        {{0, 2, 10}, {0, 2, 9}, {0, 2, 0}, 3, true, 13, 7},      // off the origin the other way
        {{2, 1, 10}, {2, 1, 8}, {0, 0, 0}, 3, true, 6, 4},       // off the axis: a shorter chord
        {{0, 0, 10}, {0, 0, 9}, {0, 0, 1}, 2, true, 11, 7},      // its centre raised along the ray
        {{3, 4, 10}, {3, 4, 9}, {0, 0, 0}, 5, true, 10, 10},     // grazing: one point
        {{3, 4, 10}, {3, 4, 9}, {0, 0, 0}, 4.9f, false, 0, 0},   // passing by
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, true, 1, -1},       // from inside: one root behind
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "r " << k.r << " centre " << k.centre.x << "," << k.centre.y << "," << k.centre.z
                                         << " p1 " << k.p1.x << "," << k.p1.y);
        BPanel::sphXYZ centre = k.centre;
        float mu1 = 5, mu2 = 5;
        EXPECT_EQ(BPanel::RaySphere(k.p1, k.p2, centre, k.r, mu1, mu2), k.hits);
        EXPECT_NEAR(mu1, k.mu1, 1e-3);
        EXPECT_NEAR(mu2, k.mu2, 1e-3);
    }
}

TEST(PaintedPanel, ALitPixelTakesEachChannelsGainAndOffsetWithinTheByte)
{
    // A flat pixel straight under the light with no fall-off is lit at exactly 1.
    BPanel panel = makePanel(6, 6, 0);
    panel.lightX = 3;
    panel.lightY = 3;
    panel.lightZ = 10;
    panel.reach = 1e30f;
    panel.redGain = 0.5f;
    panel.redOffset = 0;
    panel.greenGain = 1;
    panel.greenOffset = 0.5f;
    panel.blueGain = 0.2f;
    panel.blueOffset = -0.21f;
    const QRgb px = panel.image(false)->pixel(3, 3);
    EXPECT_EQ(qRed(px), 127) << "0.5 of 255, cut toward zero";
    EXPECT_EQ(qGreen(px), 255) << "above 1";
    EXPECT_EQ(qBlue(px), 0) << "below 0 is dark, not a wrapped bright byte";
    EXPECT_EQ(qAlpha(px), 255);
    delete panel.img;
}

// The region debug image refuses an image it cannot write as a grey TIFF (no width, no height,
// samples of neither 8 nor 16 bits, no channel) before it reads a tile or opens a file: the
// target the user had stays as it was and no file is left beside it.
namespace {
// A tiled image with no tiles, of the size and sample format the test sets.
struct BareTiledImage : BTiledImageAsset {
    BareTiledImage() : BTiledImageAsset(BaseAssetPtr()) {}
    TMReturnStatus run() override { return TMReturnStatus(); }
    bool valid() override { return true; }
};
} // namespace

TEST(RegionDebugImage, AnImageItCannotWriteIsRefusedAndLeavesTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("region.tiff"));
    QFile keep(target);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("earlier");
    keep.close();
    struct Case {
        const char* name;
        int width, height, bytes, channels;
    };
    const Case cases[] = {{"no width", 0, 4, 1, 1},         {"no height", 4, 0, 1, 1},
                          {"negative width", -1, 4, 1, 1},  {"three-byte samples", 4, 4, 3, 1},
                          {"no byte per sample", 4, 4, 0, 1}, {"no channel", 4, 4, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareTiledImage image;
        image.width = c.width;
        image.height = c.height;
        image.bytesPerChannel = c.bytes;
        image.numChannels = c.channels;
        EXPECT_FALSE(RegionDebugImageAsset::writeGreyTiff(&image, target));
        ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
        EXPECT_EQ(keep.readAll(), QByteArray("earlier"));
        keep.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("region.tiff")});
    }
}

} // namespace

namespace {
// A step of squared length 1.2e-7 is the shortest ray that still meets the sphere; one a float
// shorter is no ray at all. From the centre of a unit sphere the roots are plus and minus one
// over the step.
TEST(PaintedPanel, TheShortestRayThatMeetsTheSphereIsOneOfSquaredLengthOnePointTwoTimesTenToTheMinusSeven)
{
    const float step = 0x1.6b3cc4p-12f; // squares to 1.2e-7f exactly
    ASSERT_EQ(step * step, 1.2e-7f);
    const struct {
        float dz;
        bool hits;
        float mu;
    } cases[] = {{step, true, float(1.0 / double(step))}, {std::nextafter(step, 0.f), false, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "step " << k.dz);
        BPanel::sphXYZ p1{0, 0, 0}, p2{0, 0, k.dz}, centre{0, 0, 0};
        float mu1 = 5, mu2 = 5;
        EXPECT_EQ(BPanel::RaySphere(p1, p2, centre, 1, mu1, mu2), k.hits);
        EXPECT_NEAR(mu1, k.mu, 1e-2);
        EXPECT_NEAR(mu2, -k.mu, 1e-2);
    }
}
} // namespace

namespace {

// How far a pixel's grey lies from the window colour's.
int contrast(const QImage& shot, int x, int y, QRgb window) { return qAbs(qGray(shot.pixel(x, y)) - qGray(window)); }

// The group's rounded outline is two pixels wide on every side and leaves the last column and the
// last row of the widget clear, whatever the number of buttons and whichever is checked.
TEST(IconButton, GroupOutlineIsTwoPixelsOnEverySideInsideTheWidget)
{
    kitApp();
    struct Case { int buttons; int checked; } cases[] = {{1, 0}, {3, 0}, {3, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 buttons, %2 checked").arg(c.buttons).arg(c.checked).toStdString());
        IconGroupButton group;
        for (int id = 1; id <= c.buttons; ++id) {
            auto* b = new CIconButton;
            b->setIcon(iconOf(16, 16));
            group.addButton(b, id);
        }
        if (c.checked)
            group.button(c.checked)->setChecked(true);
        group.adjustSize();
        const QImage shot = group.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb window = group.palette().color(QPalette::Window).rgb();
        const int w = shot.width(), h = shot.height();
        ASSERT_EQ(w, group.width());
        const int midY = h / 2;
        // A column through a button's middle, away from the separators.
        const int midX = group.grid()->cellRect(0, 0).center().x();
        struct Probe { const char* side; QPoint frame1, frame2, outside; } probes[] = {
            {"left", {0, midY}, {1, midY}, {-1, -1}},
            {"right", {w - 3, midY}, {w - 2, midY}, {w - 1, midY}},
            {"top", {midX, 0}, {midX, 1}, {-1, -1}},
            {"bottom", {midX, h - 3}, {midX, h - 2}, {midX, h - 1}},
        };
        for (const Probe& p : probes) {
            EXPECT_GT(contrast(shot, p.frame1.x(), p.frame1.y(), window), 40) << p.side;
            EXPECT_GT(contrast(shot, p.frame2.x(), p.frame2.y(), window), 40) << p.side;
            if (p.outside.x() >= 0) {
                EXPECT_LT(contrast(shot, p.outside.x(), p.outside.y(), window), 8) << p.side;
            }
        }
    }
}

// The bevel is lit by the light's side: with the light beyond one edge of a square panel, that
// edge's bevel is brighter than the opposite one, and the shading turns with the light (a light
// above lights the top bevel as a light to the left lights the left one).
TEST(PaintedPanel, TheBevelFacingTheLightIsTheBrightOneOnEverySide)
{
    const int n = 40;
    const float r = 10, d = -30;
    const auto grey = [](BPanel& p, int x, int y) { return qGreen(p.image(false)->pixel(x, y)); };
    BPanel above = makePanel(n, n, r), left = makePanel(n, n, r);
    above.lightX = n / 2.f;
    above.lightY = d;
    left.lightX = d;
    left.lightY = n / 2.f;
    above.lightZ = left.lightZ = 20;
    const int mid = n / 2, nearEdge = 3, farEdge = n - 1 - 3;
    EXPECT_GT(grey(above, mid, nearEdge), grey(above, mid, farEdge)) << "top against bottom, light above";
    EXPECT_GT(grey(left, nearEdge, mid), grey(left, farEdge, mid)) << "left against right, light to the left";
    for (const int along : {mid, 12, 27})
        for (const int across : {1, nearEdge, 6, farEdge, n - 2})
            EXPECT_EQ(grey(above, along, across), grey(left, across, along)) << along << "," << across;
    delete above.img;
    delete left.img;
}
} // namespace
