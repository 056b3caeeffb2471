// Shows the splash with start-up messages and a window of styled controls, and grabs both. With
// LMV_SCREENSHOT_DIR set the pictures are written there to be looked at.
#include "UI/Kit/BSplashScreen.h"
#include "UI/Kit/CEHandler.h"
#include "UI/Kit/KestravonStyle.h"
#include "KitApp.h"

#include <QCheckBox>
#include <QDesktopWidget>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Makes two pictures of the kit's look and checks a few facts about each: a splash that gets its
// text by way of the event handler, and a window of standard controls with the style laid over it.
// Splash and handler know each other only through the shared globals, so each test opens a
// ScopedGlobals before it touches anything else. Both tests end by passing the grabbed picture to
// keep(), which writes a PNG only when the environment names a folder; a plain run leaves no
// files.
void keep(const QPixmap& shot, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name)));
}

TEST(StyledWidgets, SplashShowsStartUpMessages)
{
    ScopedGlobals scope;
    const int height = QApplication::desktop()->height();
    // The picture is chosen by the desktop's height, so the expected size further down is read
    // from the splash and not written as a number.
    BSplashScreen splash(QPixmap(BSplashScreen::pictureFor(height)));
    splash.show();
    globals->splashScreen = &splash;
    CEHandler handler;
    // The handler is never handed the splash; it finds it through globals, so both pointers must
    // be set before message() is called.
    globals->eventHandler = &handler;
    handler.message(BString("Reading camera modules..."), 4000);
    EXPECT_EQ(splash.currentMessage(), QStringLiteral("Reading camera modules..."));
    const QPixmap shot = splash.grab();
    EXPECT_EQ(shot.size(), splash.pixmap().size());
    keep(shot, "splash.png");
    // Splash and handler are locals that die before scope does, so globals must let go of them
    // first.
    globals->splashScreen = nullptr;
    globals->eventHandler = nullptr;
}

TEST(StyledWidgets, WindowOfStyledControls)
{
    ScopedGlobals scope;
    // Declared before the window, so the style is destroyed after the widgets it was applied to.
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    QWidget window;
    window.setObjectName(QStringLiteral("FramelessDialog"));
    // Makes Qt paint a style sheet background on this plain QWidget; the pixel check at the end
    // reads that background.
    window.setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Apply"));
    auto* disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    grid->addWidget(button, 0, 0);
    grid->addWidget(disabled, 0, 1);
    auto* on = new QCheckBox(QStringLiteral("Checked"));
    on->setChecked(true);
    grid->addWidget(on, 1, 0);
    grid->addWidget(new QCheckBox(QStringLiteral("Unchecked")), 1, 1);
    auto* radio = new QRadioButton(QStringLiteral("Radio"));
    radio->setChecked(true);
    grid->addWidget(radio, 2, 0);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Days"), QStringLiteral("Weeks")});
    grid->addWidget(combo, 2, 1);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    grid->addWidget(slider, 3, 0);
    auto* kelvin = new QSlider(Qt::Horizontal);
    kelvin->setObjectName(QStringLiteral("kelvin_slider"));
    kelvin->setValue(70);
    grid->addWidget(kelvin, 3, 1);
    auto* edit = new QLineEdit(QStringLiteral("Text"));
    grid->addWidget(edit, 4, 0);
    auto* spin = new QSpinBox;
    spin->setValue(12);
    grid->addWidget(spin, 4, 1);
    auto* progress = new QProgressBar;
    progress->setValue(40);
    grid->addWidget(progress, 5, 0, 1, 2);
    auto* tabs = new QTabWidget;
    auto* model = new QStandardItemModel(&window);
    // Three parents with twelve folders each make 39 rows once expanded, far more than fit in the
    // tree's share of a window 520 high.
    for (const char* name : {"Pictures", "Imports", "Travel"}) {
        auto* item = new QStandardItem(QLatin1String(name));
        for (int i = 0; i < 12; ++i)
            item->appendRow(new QStandardItem(QStringLiteral("Folder %1").arg(i)));
        model->appendRow(item);
    }
    auto* tree = new QTreeView;
    tree->setModel(model);
    tree->header()->hide();
    tree->expandAll();
    tree->setCurrentIndex(model->index(1, 0));
    tabs->addTab(tree, QStringLiteral("Catalog"));
    tabs->addTab(new QLabel(QStringLiteral("Folders")), QStringLiteral("Folders"));
    grid->addWidget(tabs, 6, 0, 1, 2);
    auto* hbar = new QScrollBar(Qt::Horizontal);
    hbar->setRange(0, 100);
    hbar->setValue(30);
    grid->addWidget(hbar, 7, 0, 1, 2);
    window.resize(420, 520);
    // Applied once the controls are in place and before the first show, so the grab sees the
    // finished look.
    style->applyTo(&window);
    window.show();
    spinUntil([&] { return window.isVisible(); });
    const QPixmap shot = window.grab();
    // Stops here on a null picture, which has no pixel to read. The pixel taken lies two in from
    // the left and in the third row from the bottom, in the layout's margin where no control
    // covers it.
    ASSERT_FALSE(shot.isNull());
    // The dark look reached the window: its background is the sheet's 272727.
    EXPECT_EQ(shot.toImage().pixelColor(2, shot.height() - 3).rgb() & 0xFFFFFF, 0x272727u);
    keep(shot, "styled_widgets.png");
}

} // namespace
