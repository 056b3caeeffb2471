// The library style: sheet and font fragments, the palette form, style hints, the resources the
// sheet names, and the bundles' exported registration.
#include "UI/Kit/DummyPaletteEditingWidget.h"
#include "UiDrain.h"
#include "UI/Kit/KestravonStyle.h"
#include "KitApp.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

// Qt's resource compiler generates these functions without a header, so they are declared by hand.
// They must stay outside the namespaces, or the names would not match at link time.
int qInitResources_StyleResources();
int qCleanupResources_StyleResources();
int qInitResources_kernels();
int qCleanupResources_kernels();
int qInitResources_cameras();
int qCleanupResources_cameras();

namespace {

using namespace KestravonStyle;

QString baseSheet()
{
    QFile f(QStringLiteral(":/stylesheets/stylesheet.css"));
    // A sheet that cannot be opened gives a null text, so callers must check that they got
    // something before relying on a comparison with it.
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Style, PlatformSheetsFollowTheSmallInterfacePreference)
{
    ScopedGlobals scope;
    const QString base = baseSheet();
    // With an empty base the comparisons below could pass without any sheet having been read.
    ASSERT_FALSE(base.isEmpty());
    MacStyle mac;
    LinuxStyle linux_;
    globals->smallUI = false;
    // The font rule follows the whole base sheet, where it wins over an earlier rule of equal
    // weight. The comparison is exact, down to the closing newline.
    EXPECT_EQ(mac.styleSheet(), base + QStringLiteral("QWidget { font-size: 11px; }\n"));
    EXPECT_EQ(linux_.styleSheet(), base + QStringLiteral("QWidget { font-size: 11px; }\n"));
    EXPECT_EQ(mac.headingFont(), QStringLiteral("font: bold 13px;"));
    EXPECT_EQ(linux_.toolbarFont(), QStringLiteral("font-size: 13px;"));
    // The same style objects answer differently after this, so the preference is read at each call
    // and not when a style is made. Every size drops by two pixels: 11 to 9 and 13 to 11.
    globals->smallUI = true;
    EXPECT_EQ(mac.styleSheet(), base + QStringLiteral("QWidget { font-size: 9px; }\n"));
    EXPECT_EQ(linux_.headingFont(), QStringLiteral("font: bold 11px;"));
    EXPECT_EQ(mac.toolbarFont(), QStringLiteral("font-size: 11px;"));

    // The small interface is still switched on here, yet this style gives the bare sheet and null
    // font fragments, not just empty ones.
    WindowsStyle windows;
    EXPECT_EQ(windows.styleSheet(), base);
    EXPECT_TRUE(windows.headingFont().isNull());
    EXPECT_TRUE(windows.toolbarFont().isNull());
}

TEST(Style, MakePlatformStyleGivesTheLinuxStyleOverFusion)
{
    kitApp();
    // The caller owns the returned style.
    std::unique_ptr<Style> style(Style::makePlatformStyle());
    // The class name comes from the object's own meta-object, so it tells the type really made
    // behind the base pointer.
    EXPECT_STREQ(style->metaObject()->className(), "KestravonStyle::LinuxStyle");
    EXPECT_EQ(style->baseStyle()->objectName().toLower(), QStringLiteral("fusion"));
}

TEST(Style, PaletteFormIsBuiltOnceAndCarriesTheTable)
{
    kitApp();
    LinuxStyle style;
    // The counter covers the whole process and earlier tests may have raised it, so only the
    // difference counts. It is read after the style is made, which shows that the form is built by
    // the first palette() call and not by the constructor.
    const int before = DummyPaletteEditingWidget::constructions();
    const QPalette first = style.palette();
    const QPalette second = style.palette();
    EXPECT_EQ(DummyPaletteEditingWidget::constructions(), before + 1);
    EXPECT_EQ(first, second);
    const struct {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        // Written without alpha. QColor::rgb() reports an opaque colour, so the comparison adds
        // 0xFF000000: 0x757575 is expected as 0xFF757575.
        QRgb rgb;
    } cases[] = {{QPalette::Active, QPalette::Button, 0x757575},   {QPalette::Inactive, QPalette::Button, 0x5C5C5C},
                 {QPalette::Disabled, QPalette::Text, 0x7E7E7E},   {QPalette::Active, QPalette::Dark, 0xC5C5C5},
                 {QPalette::Inactive, QPalette::HighlightedText, 0xDDDDDD},
                 {QPalette::Disabled, QPalette::AlternateBase, 0x535353}, {QPalette::Active, QPalette::NoRole, 0x7D1A31},
                 {QPalette::Disabled, QPalette::ToolTipText, 0xDCDCDC}};
    for (const auto& c : cases)
        EXPECT_EQ(first.color(c.group, c.role).rgb(), 0xFF000000u | c.rgb) << int(c.group) << " " << int(c.role);
}

TEST(Style, DisabledTextIsNeitherEtchedNorDithered)
{
    kitApp();
    LinuxStyle style;
    QStyle* fusion = style.baseStyle();
    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText), 0);
    EXPECT_EQ(style.styleHint(QStyle::SH_DitherDisabledText), 0);
    // A sample of hints the style does not answer itself: they must come out as the base style
    // gives them, as must the scroll bar's width below.
    for (QStyle::StyleHint hint : {QStyle::SH_Menu_SpaceActivatesItem, QStyle::SH_ScrollBar_MiddleClickAbsolutePosition,
                                   QStyle::SH_ComboBox_Popup, QStyle::SH_Widget_Animate, QStyle::SH_ToolTip_WakeUpDelay})
        EXPECT_EQ(style.styleHint(hint), fusion->styleHint(hint)) << int(hint);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent), fusion->pixelMetric(QStyle::PM_ScrollBarExtent));
}

TEST(Style, ApplyToReplacesTheSheetAndSetsPaletteAndStyle)
{
    ScopedGlobals scope;
    LinuxStyle style;
    QPushButton button;
    // A sheet of the button's own, there to be replaced: had applyTo appended to it, the equality
    // below would fail.
    button.setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
    style.applyTo(&button);
    EXPECT_EQ(button.styleSheet(), style.styleSheet());
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::Button).rgb(), 0xFF757575u);
    // A widget with a style sheet is drawn through the sheet's proxy over this style.
    EXPECT_NE(button.style(), nullptr);
}

// The colour that covers most of a picture, and the largest grey-level distance from it.
struct Look {
    QRgb background = 0;
    int contrast = 0;
};

Look lookOf(const QImage& picture)
{
    // One common format makes the pixel values opaque and comparable, whatever format the grab
    // came in.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    Look look;
    int most = 0;
    // The comparison is strict, so between two equally frequent colours the first one met in the
    // hash's order wins. An empty picture keeps the defaults, black and no contrast.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            look.background = it.key();
        }
    // Every colour counts, however few pixels it has. Text of 0xDDDDDD on 0x323232 gives 221 - 50
    // = 171.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        look.contrast = qMax(look.contrast, qAbs(qGray(it.key()) - qGray(look.background)));
    return look;
}

// What opens as a window of its own in the program (a menu of the styled main window's bar, a
// dialog and a message box made without a parent, the folder chooser, a drop-down's list) is
// dark with readable text once the style is on the application; each came up light, and the
// labels and the list's entries were grey on grey.
TEST(Style, WindowsOfTheirOwnAreDarkWithReadableText)
{
    ScopedGlobals scope;
    // The style is about to be set on the whole application, which later tests share, so the old
    // palette and sheet are kept and put back at the end.
    const QPalette oldPalette = QApplication::palette();
    const QString oldSheet = qApp->styleSheet();
    LinuxStyle style;
    style.applyToApplication();

    QMainWindow main;
    style.applyTo(&main);
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("File"));
    menu->addAction(QStringLiteral("Import Photos from Folder..."));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Import Selected Files..."))->setEnabled(false);
    main.show();

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Source Folder:"));
    layout->addWidget(label);
    layout->addWidget(new QLineEdit(QStringLiteral("/tmp/photos")));
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("Large"), QStringLiteral("Medium"), QStringLiteral("Small")});
    layout->addWidget(box);

    QMessageBox message;
    message.setText(QStringLiteral("The catalogue could not be opened."));
    message.setStandardButtons(QMessageBox::Ok);

    QFileDialog chooser(nullptr, QStringLiteral("Select a folder"), QDir::tempPath());
    // A native chooser would be drawn by the platform and not by the style, and could not be
    // grabbed as a widget.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);

    // The order of the rows matters: the drop-down belongs to the dialog, which the second row has
    // to show first.
    const struct {
        const char* name;
        // Shows the window and returns the widget to be judged, which may be only a part of it,
        // such as a label.
        std::function<QWidget*()> open;
    } windows[] = {
        {"menu", [&]() -> QWidget* { menu->popup(QPoint(10, 10)); return menu; }},
        // A dialog's and a message box's labels, judged on the window's own background.
        {"dialog", [&]() -> QWidget* { dialog.show(); return label; }},
        {"message box", [&]() -> QWidget* { message.show(); return message.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }},
        {"folder chooser", [&]() -> QWidget* { chooser.show(); return &chooser; }},
        {"drop-down list", [&]() -> QWidget* { box->showPopup(); return box->view()->viewport(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        QWidget* shown = w.open();
        uidrain::deliverPosted();
        // The null check also covers a message box in which no label of that name was found.
        ASSERT_TRUE(shown && shown->isVisible());
        // A part is judged in the picture of its whole window, whose background it shows.
        QWidget* window = shown->isWindow() || qobject_cast<QAbstractItemView*>(shown->parentWidget()) ? shown : shown->window();
        // A label is cut out of its window's picture at its place there. A window, or the viewport
        // of a list, is its own picture, so the offset is zero and the whole of it is used.
        const QRect part(shown->mapTo(window, QPoint(0, 0)), shown->size());
        const Look look = lookOf(window->grab().toImage().copy(part));
        // Dark means a grey level below 80 of 255, and readable means some colour at least 100
        // levels away from it.
        EXPECT_LT(qGray(look.background), 80) << std::hex << look.background;
        EXPECT_GE(look.contrast, 100);
    }
    box->hidePopup();
    menu->hide();
    qApp->setStyleSheet(oldSheet);
    QApplication::setPalette(oldPalette);
}

TEST(Style, EveryImageTheSheetNamesResolvesAndDraws)
{
    kitApp();
    const QString sheet = baseSheet();
    // Captures the unquoted resource paths inside url(...), so "url(:/images/a.svg)" yields
    // ":/images/a.svg". Quoted paths are not matched.
    QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    int names = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        // Counts uses and not distinct files: an image named twice counts twice.
        ++names;
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        if (path.endsWith(QLatin1String(".svg")))
            EXPECT_TRUE(QSvgRenderer(path).isValid()) << path.toStdString();
        else
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    // Without this, an empty sheet or a pattern that matches nothing would pass with no image
    // checked.
    EXPECT_GT(names, 40);
}

TEST(Style, BundleCarriesTheImagesTheCodeLoads)
{
    kitApp();
    // Each is really decoded, the SVG and ICO files too, so the image plugins for those formats
    // must be available.
    for (const char* name : {"star_on-16.png", "star_off-16.png", "star_transparent-16.png", "pin.svg", "pinned.svg",
                             "triangle.svg", "triangle-expanded.svg", "addtab.svg", "red_star.png", "KestravonPro.ico",
                             "KestravonPro_48.png", "SplashScreen.png", "SplashScreenLarge1080.png",
                             "SplashScreenLarge2560.png"})
        EXPECT_FALSE(QImage(QStringLiteral(":/images/") + QLatin1String(name)).isNull()) << name;
    EXPECT_EQ(QImage(QStringLiteral(":/images/KestravonPro_48.png")).size(), QSize(48, 48));
    // Only the presence of this one is checked, not that it decodes.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/KestravonPro.icns")));
}

TEST(Style, BundlesRegisterAndUnregisterOnRequest)
{
    kitApp();
    // Making a style registers the bundles, so the cleanups below have something to remove.
    LinuxStyle registers;
    EXPECT_EQ(qCleanupResources_StyleResources(), 1);
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/stylesheets/stylesheet.css")));
    EXPECT_EQ(qInitResources_StyleResources(), 1);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/stylesheets/stylesheet.css")));
    // Each bundle is removed and then put back, so the test ends with all three registered for the
    // tests that follow.
    EXPECT_EQ(qCleanupResources_kernels(), 1);
    EXPECT_EQ(qInitResources_kernels(), 1);
    EXPECT_EQ(qCleanupResources_cameras(), 1);
    EXPECT_EQ(qInitResources_cameras(), 1);
}

TEST(Style, MissingSheetLeavesAnEmptyKeptSheet)
{
    kitApp();
    LinuxStyle registers; // the bundles are registered once, with the first style
    // Has to come after the style above: a first style made later would register the sheet again.
    ASSERT_EQ(qCleanupResources_StyleResources(), 1);
    // This style returns the base sheet alone. The Linux one adds its font rule, so its sheet
    // would not be empty even now.
    WindowsStyle style;
    const QString first = style.styleSheet();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_FALSE(first.isNull());
    // The sheet can be read again before the last check, so an empty answer there can only be the
    // kept one. It also restores the bundle for other tests.
    ASSERT_EQ(qInitResources_StyleResources(), 1);
    // Not tried again once kept.
    EXPECT_TRUE(style.styleSheet().isEmpty());
}

} // namespace
