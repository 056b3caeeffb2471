// The library style: sheet and font fragments, the palette form, style hints, the resources the
// sheet names, and the bundles' exported registration.
#include "UI/Kit/DummyPaletteEditingWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "KitApp.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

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
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Style, PlatformSheetsFollowTheSmallInterfacePreference)
{
    ScopedGlobals scope;
    const QString base = baseSheet();
    ASSERT_FALSE(base.isEmpty());
    MacStyle mac;
    LinuxStyle linux_;
    globals->smallUI = false;
    EXPECT_EQ(mac.styleSheet(), base + QStringLiteral("QWidget { font-size: 11px; }\n"));
    EXPECT_EQ(linux_.styleSheet(), base + QStringLiteral("QWidget { font-size: 11px; }\n"));
    EXPECT_EQ(mac.headingFont(), QStringLiteral("font: bold 13px;"));
    EXPECT_EQ(linux_.toolbarFont(), QStringLiteral("font-size: 13px;"));
    globals->smallUI = true;
    EXPECT_EQ(mac.styleSheet(), base + QStringLiteral("QWidget { font-size: 9px; }\n"));
    EXPECT_EQ(linux_.headingFont(), QStringLiteral("font: bold 11px;"));
    EXPECT_EQ(mac.toolbarFont(), QStringLiteral("font-size: 11px;"));

    WindowsStyle windows;
    EXPECT_EQ(windows.styleSheet(), base);
    EXPECT_TRUE(windows.headingFont().isNull());
    EXPECT_TRUE(windows.toolbarFont().isNull());
}

TEST(Style, MakePlatformStyleGivesTheLinuxStyleOverFusion)
{
    kitApp();
    std::unique_ptr<Style> style(Style::makePlatformStyle());
    EXPECT_STREQ(style->metaObject()->className(), "KestravonStyle::LinuxStyle");
    EXPECT_EQ(style->baseStyle()->objectName().toLower(), QStringLiteral("fusion"));
}

TEST(Style, PaletteFormIsBuiltOnceAndCarriesTheTable)
{
    kitApp();
    LinuxStyle style;
    const int before = DummyPaletteEditingWidget::constructions();
    const QPalette first = style.palette();
    const QPalette second = style.palette();
    EXPECT_EQ(DummyPaletteEditingWidget::constructions(), before + 1);
    EXPECT_EQ(first, second);
    const struct {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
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
    button.setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
    style.applyTo(&button);
    EXPECT_EQ(button.styleSheet(), style.styleSheet());
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::Button).rgb(), 0xFF757575u);
    // A widget with a style sheet is drawn through the sheet's proxy over this style.
    EXPECT_NE(button.style(), nullptr);
}

TEST(Style, EveryImageTheSheetNamesResolvesAndDraws)
{
    kitApp();
    const QString sheet = baseSheet();
    QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    int names = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        ++names;
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        if (path.endsWith(QLatin1String(".svg")))
            EXPECT_TRUE(QSvgRenderer(path).isValid()) << path.toStdString();
        else
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    EXPECT_GT(names, 40);
}

TEST(Style, BundleCarriesTheImagesTheCodeLoads)
{
    kitApp();
    for (const char* name : {"star_on-16.png", "star_off-16.png", "star_transparent-16.png", "pin.svg", "pinned.svg",
                             "triangle.svg", "triangle-expanded.svg", "addtab.svg", "red_star.png", "KestravonPro.ico",
                             "KestravonPro_48.png", "SplashScreen.png", "SplashScreenLarge1080.png",
                             "SplashScreenLarge2560.png"})
        EXPECT_FALSE(QImage(QStringLiteral(":/images/") + QLatin1String(name)).isNull()) << name;
    EXPECT_EQ(QImage(QStringLiteral(":/images/KestravonPro_48.png")).size(), QSize(48, 48));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/images/KestravonPro.icns")));
}

TEST(Style, BundlesRegisterAndUnregisterOnRequest)
{
    kitApp();
    LinuxStyle registers;
    EXPECT_EQ(qCleanupResources_StyleResources(), 1);
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/stylesheets/stylesheet.css")));
    EXPECT_EQ(qInitResources_StyleResources(), 1);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/stylesheets/stylesheet.css")));
    EXPECT_EQ(qCleanupResources_kernels(), 1);
    EXPECT_EQ(qInitResources_kernels(), 1);
    EXPECT_EQ(qCleanupResources_cameras(), 1);
    EXPECT_EQ(qInitResources_cameras(), 1);
}

TEST(Style, MissingSheetLeavesAnEmptyKeptSheet)
{
    kitApp();
    LinuxStyle registers; // the bundles are registered once, with the first style
    ASSERT_EQ(qCleanupResources_StyleResources(), 1);
    WindowsStyle style;
    const QString first = style.styleSheet();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_FALSE(first.isNull());
    ASSERT_EQ(qInitResources_StyleResources(), 1);
    // Not tried again once kept.
    EXPECT_TRUE(style.styleSheet().isEmpty());
}

} // namespace
