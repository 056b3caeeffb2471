// Pictures for a person to look at (run under a real display server, e.g. xvfb-run with
// QT_QPA_PLATFORM=xcb): a heads-up window and a floating tool beside its tool-bar button, a
// column of dock panels, and the keyboard page asking about a taken shortcut. Written as PNG
// files into LMV_SNAPSHOT_DIR; skipped when it is not set.
#include "UI/Panels/CFloatingTool.h"
#include "../../Kit/tests/UiDrain.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/CShortcutWidget.h"
#include "UI/Panels/DWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "UI/Preferences/ShortcutSettingsDelegate.h"
#include "UI/Preferences/ShortcutWidget.h"
#include "../../Preferences/tests/ShortcutFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QApplication>

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QWindow>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString folder() { return shotcheck::folder(); }

// Every visible window's labels fit, and the screen's picture is not blank.
void checkScreen(const QImage& shot, const char* name)
{
    // Adds the picture's name to each failure reported below, since the same checks run for
    // several pictures.
    SCOPED_TRACE(name);
    EXPECT_TRUE(shotcheck::notBlank(shot));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) {
            // The comparison with an empty text makes a failure print what cutLabels() found, and
            // the class name tells which window it was in.
            EXPECT_EQ(shotcheck::cutLabels(top), "") << top->metaObject()->className();
        }
}


// On a display the shot comes from the screen: every shown window is on it, and what showing them
// posted (layouts, fades) is done.
void settle()
{
    // A visible widget without a window handle counts as not ready yet. Hidden top-level windows
    // are passed over, as they would never be exposed and the wait could not succeed.
    uidrain::waitFor([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (!w->windowHandle() || !w->windowHandle()->isExposed()))
                return false;
        return true;
    });
    // Comes after the wait, because getting exposed can itself post more work.
    uidrain::deliverPosted();
}

// The area is in screen coordinates; a null rectangle keeps the whole screen. The result only says
// whether the file was written. Failed picture checks are recorded as test failures of their own
// and do not stop the saving.
bool saveScreen(const char* name, const QRect& area = QRect())
{
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (shot.isNull()) {
        // A platform without a screen to grab (offscreen): the visible windows drawn where they stand.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        shot = QPixmap(screen.size());
        // A new pixmap has undefined contents, so the places no window covers are filled first.
        shot.fill(Qt::black);
        // Lives only inside this block: painting must have ended before the pixmap is copied and
        // saved below.
        QPainter painter(&shot);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                painter.drawPixmap(top->geometry().topLeft(), top->grab());
    }
    if (!area.isNull())
        shot = shot.copy(area);
    // Looks at the cropped picture, so a blank cut-out fails even when the rest of the screen
    // shows something.
    checkScreen(shot.toImage(), name);
    return shot.save(QDir(folder()).filePath(QString::fromLatin1(name) + ".png"));
}

struct Snapshots : ShortcutFixture {
    void SetUp() override
    {
        // The base runs first; globals is used below to publish the style.
        ShortcutFixture::SetUp();
        KitResources::ensureRegistered();
        QDir().mkpath(folder());
        style.reset(KestravonStyle::Style::makePlatformStyle());
        // Only a borrowed pointer: the fixture's unique_ptr owns the style. It is taken back in
        // TearDown before the base runs, so the base's teardown does not meet it there.
        globals->style = style.get();
    }
    void TearDown() override
    {
        if (globals)
            globals->style = nullptr;
        ShortcutFixture::TearDown();
    }
    std::unique_ptr<KestravonStyle::Style> style;
};

// Builds one row per name. The panel has no parent, so the caller has to hand it to a window that
// takes it over.
QWidget* sliders(const QStringList& names)
{
    auto* panel = new QWidget;
    auto* grid = new QVBoxLayout(panel);
    grid->setContentsMargins(10, 8, 10, 10);
    for (const QString& n : names) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(n);
        // Gives short names a common width, so that their sliders start at the same column.
        label->setMinimumWidth(70);
        auto* slider = new QSlider(Qt::Horizontal);
        // Puts the handles at different places: "Width" has 5 letters and gives 35 + 20 = 55,
        // "Highlights" has 10 and gives 75, both inside the slider's default range of 0 to 99.
        slider->setValue(35 + n.size() * 4);
        row->addWidget(label);
        row->addWidget(slider);
        grid->addLayout(row);
    }
    return panel;
}

TEST_F(Snapshots, HeadsUpAndFloatingTool)
{
    QWidget main;
    style->applyTo(&main);
    main.setGeometry(40, 40, 720, 460);
    auto* layout = new QVBoxLayout(&main);
    auto* bar = new QHBoxLayout;
    QStringList tools = {"Pan", "Crop", "Red-eye", "Layers"};
    QToolButton* crop = nullptr;
    for (const QString& t : tools) {
        auto* b = new QToolButton;
        b->setText(t);
        b->setCheckable(true);
        bar->addWidget(b);
        if (t == "Crop")
            crop = b;
    }
    bar->addStretch();
    layout->addLayout(bar);
    auto* image = new QLabel("image view");
    image->setAlignment(Qt::AlignCenter);
    image->setStyleSheet("background: #3a3a3a; color: #777;");
    layout->addWidget(image, 1);
    main.show();
    crop->setChecked(true);
    // The crop button needs its final place on the screen before the tool is positioned beside it.
    settle();

    // The tool and the history window are locals declared after main, so they are destroyed before
    // it. In the other order main would delete its children, which were never allocated with new.
    CFloatingTool tool(QObject::tr("Cropping"), "cropping.tool", &main, 0);
    tool.setWidget(sliders({"Aspect", "Width", "Height", "Angle"}));
    tool.setFloatingTarget(crop, 0);
    tool.show();

    // kFreeSize is needed for the resize() below; without it the window's layout fixes the size.
    CHudWidget history(QObject::tr("History"), "historyTool", &main, CHudWidget::kFreeSize);
    auto* list = new QListWidget;
    list->addItems({"Open", "Exposure +0.3", "White balance", "Crop", "Sharpen"});
    list->setCurrentRow(3);
    history.setWidget(list);
    history.resize(200, 170);
    // main ends at column 759, so the window starts at 529 and, 200 wide, ends at 728, inside main
    // and inside the picture.
    history.move(main.geometry().right() - 230, main.geometry().top() + 120);
    history.show();
    settle();
    ASSERT_TRUE(saveScreen("hud_and_floating_tool", main.frameGeometry().adjusted(-10, -10, 10, 10)));
}

TEST_F(Snapshots, DockPanelColumn)
{
    QWidget column;
    style->applyTo(&column);
    column.setGeometry(40, 40, 280, 520);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // The name is used twice: for the panel's settings key and, as the content's object name, for
    // its title. The column owns the panels.
    auto make = [&](const char* name, QWidget* content) {
        auto* p = new DWidget(&column, name);
        p->settingsGroup = BString(QStringLiteral("Snap/Develop"));
        content->setObjectName(QString::fromLatin1(name));
        p->setWidget(content);
        layout->addWidget(p);
        return p;
    };
    DWidget* exposure = make("Exposure", sliders({"Exposure", "Contrast", "Highlights"}));
    DWidget* colour = make("Color", sliders({"Saturation", "Vibrance"}));
    DWidget* detail = make("Detail", sliders({"Sharpen", "Radius"}));
    auto* catalogs = new QTreeView;
    DWidget* tree = make("Catalogs", catalogs);
    // One panel each is pinned, closed and given a title widget, and Detail is left as built, so
    // the picture shows the variants side by side.
    exposure->setPinned(true);
    colour->setOpen(false);
    tree->setTitleWidget(new QLabel("3 items"));
    (void)detail;
    layout->addStretch();
    column.show();
    settle();
    ASSERT_TRUE(saveScreen("dock_panels", column.frameGeometry().adjusted(-6, -6, 6, 6)));
}

TEST_F(Snapshots, KeyboardPageConflict)
{
    QWidget dialog;
    style->applyTo(&dialog);
    dialog.setGeometry(60, 60, 480, 460);
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new ShortcutWidget(&dialog);
    layout->addWidget(page);
    dialog.show();
    settle();
    QSortFilterProxyModel* proxy = page->proxy();
    const int row = page->pageModel()->rowList().indexOf("Zoom to Fit");
    // The row belongs to the page's own model while the view shows the proxy, which may sort or
    // filter, so the index has to be mapped. An unknown name gives row -1 and an invalid index,
    // and the test then stops at the check for the field.
    const QModelIndex index = proxy->mapFromSource(page->pageModel()->index(row, 1));
    page->shortcutSettingsView->setCurrentIndex(index);
    page->shortcutSettingsView->edit(index);
    auto* field = qobject_cast<CShortcutWidget*>(page->shortcutSettingsView->indexWidget(index));
    ASSERT_TRUE(field);
    field->setText("Ctrl+Z");
    bool shot = false;
    // setModelData() does not return while the warning is open, so the picture must be taken from
    // the event loop that runs meanwhile. The timer looks for the modal warning, takes the shot
    // and accepts it; without the click the call would not come back.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* warning = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
        if (!warning || !warning->isVisible() || shot)
            return;
        // Set before settle(), which handles events and may let the timer fire again inside this
        // slot.
        shot = true;
        settle();
        saveScreen("keyboard_page_conflict");
        warning->btnAccept->click();
    });
    poll.start(20);
    page->delegate()->setModelData(field, proxy, index);
    // Fails if the warning never came up, in which case no conflict picture was written.
    EXPECT_TRUE(shot);
    settle();
    ASSERT_TRUE(saveScreen("keyboard_page_after", dialog.frameGeometry().adjusted(-6, -6, 6, 6)));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
