// The status bar's colour part: its buttons and the main window's actions follow each other,
// the starting states, fonts and icons, and the soft-proofing menu on its button.
#include "../../Preferences/tests/PreferencesFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include "UI/Panels/ColorStatusWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Preferences/SoftProofingMenu.h"

namespace {

struct StatusBar : PreferencesFixture {
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    }
    // The library's main window and the four actions the status bar mirrors.
    void open()
    {
        setMainWindow(&window);
        warning = window.main->action(DorrinMainWindow::ACT_TOGGLE_CLIPPING_WARNING);
        lock = window.main->action(DorrinMainWindow::ACT_LOCK_POSITION_AND_ZOOM);
        multi = window.main->action(DorrinMainWindow::ACT_TOGGLE_MULTI_IMAGE_VIEW);
        proof = window.main->action(DorrinMainWindow::ACT_TOGGLE_SOFT_PROOFING);
        for (QAction* a : {warning, lock, multi, proof}) {
            ASSERT_NE(a, nullptr);
            a->setCheckable(true);
        }
    }
    TestMainWindow window;
    QAction *warning = nullptr, *lock = nullptr, *multi = nullptr, *proof = nullptr;
};

TEST_F(StatusBar, ButtonsAndActionsFollowEachOther)
{
    open();
    // The main window's actions start as its preferences say.
    lock->setChecked(globals->lockZoom);
    multi->setChecked(globals->multiView);
    // The window's own colour status widget: the one its soft-proofing toggle reaches.
    ColorStatusWidget* own = window.main->findChild<ColorStatusWidget*>();
    ASSERT_NE(own, nullptr);
    ColorStatusWidget& bar = *own;
    struct Pair { QToolButton* button; QAction* action; } pairs[] = {
        {bar.btnWarning, warning}, {bar.btnLock, lock}, {bar.btnMultiView, multi}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.action->text().toStdString());
        const bool start = p.button->isChecked();
        p.action->trigger(); // what its shortcut does
        EXPECT_EQ(p.button->isChecked(), !start);
        p.button->click();
        EXPECT_EQ(p.action->isChecked(), start);
        EXPECT_EQ(p.button->isChecked(), start);
    }
    // The soft-proofing button goes through the main window's toggle to the menu's switch.
    ASSERT_FALSE(globals->useSoftProofing);
    // The window's own toggles (warning, multi-image view) refresh the view too: counted from here.
    const int refreshes = window.view->refreshes;
    bar.btnSoftProof->click();
    EXPECT_TRUE(proof->isChecked());
    EXPECT_TRUE(globals->useSoftProofing);
    EXPECT_TRUE(bar.softProofingMenu()->menuAction()->isChecked());
    EXPECT_EQ(window.view->refreshes, refreshes + 1);
}

TEST_F(StatusBar, StartingStatesComeFromTheActionAndThePreferences)
{
    open();
    warning->setChecked(true);
    globals->lockZoom = false;
    globals->multiView = true;
    globals->useSoftProofing = true;
    ColorStatusWidget bar(nullptr);
    EXPECT_TRUE(bar.btnWarning->isChecked());
    EXPECT_FALSE(bar.btnLock->isChecked());
    EXPECT_TRUE(bar.btnMultiView->isChecked());
    EXPECT_TRUE(bar.btnSoftProof->isChecked());
    EXPECT_EQ(bar.btnSoftProof->menu(), bar.softProofingMenu());
    EXPECT_TRUE(bar.softProofingMenu()->isOnToolbar());
    EXPECT_EQ(bar.btnSoftProof->toolTip(), QStringLiteral("Soft Proofing"));
    EXPECT_EQ(bar.font().pointSize(), 11);
}

TEST_F(StatusBar, AMissingActionLeavesItsButtonUnconnected)
{
    open();
    // An action the status bar looks up by a text no action has any more.
    warning->setText(QStringLiteral("Renamed"));
    warning->setChecked(false);
    ColorStatusWidget bar(nullptr);
    EXPECT_FALSE(bar.btnWarning->isChecked());
    bar.btnWarning->click();
    EXPECT_TRUE(bar.btnWarning->isChecked());
    for (QAction* a : {lock, multi, proof})
        EXPECT_FALSE(a->isChecked() && a != lock) << a->text().toStdString();
    lock->trigger();
    EXPECT_EQ(bar.btnLock->isChecked(), lock->isChecked());

    EXPECT_FALSE(warning->isChecked()) << "the renamed action is not mirrored";

    // Without a main window for the globals (the window itself still lives) nothing is
    // connected and the warning starts unchecked.
    globals->mainWindow = nullptr;
    ColorStatusWidget alone(nullptr);
    EXPECT_FALSE(alone.btnWarning->isChecked());
    const bool multiBefore = multi->isChecked();
    alone.btnMultiView->click();
    EXPECT_EQ(multi->isChecked(), multiBefore);
}

TEST_F(StatusBar, SmallInterfaceFontAndIcons)
{
    globals->smallUI = true;
    ColorStatusWidget bar(nullptr);
    EXPECT_EQ(bar.font().pointSize(), 9);
    for (QToolButton* b : {bar.btnSoftProof, bar.btnMultiView, bar.btnWarning}) {
        EXPECT_EQ(b->iconSize(), QSize(14, 14));
        EXPECT_FALSE(b->icon().pixmap(14, 14).isNull()) << b->objectName().toStdString();
    }
    EXPECT_EQ(bar.btnLock->iconSize(), QSize(20, 20));
    const QImage locked = bar.btnLock->icon().pixmap(QSize(14, 14), QIcon::Normal, QIcon::On).toImage();
    const QImage open = bar.btnLock->icon().pixmap(QSize(14, 14), QIcon::Normal, QIcon::Off).toImage();
    EXPECT_FALSE(locked.isNull());
    EXPECT_NE(locked, open);
    EXPECT_EQ(bar.btnLock->icon().pixmap(QSize(14, 14), QIcon::Active, QIcon::On).toImage(), locked);
}

} // namespace

#include "../../Preferences/tests/moc_PreferencesFixture.cpp"

LMV_XDG_SANDBOX_MAIN
