// The main window's commands that reach the real organize window: a folder queue's hotkey
// selecting its folder in the folder tree, and the three view modes by their menu actions.
#include "../../MainWindow/tests/MainWindowFixture.h"

#include "UI/Trees/BaseDirectory.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/FolderQueue.h"
#include "UI/Organize/ModeSettings.h"
#include "UI/Viewer/MultiImageView.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Organize/ThumbView.h"

#include "../../../Asset/tests/TestAssets.h"

#include <QDir>
#include <QShortcut>
#include <QSignalSpy>

namespace {
using W = DorrinMainWindow;

// Places a real UberWindow in the fixture's main window as its central widget, so that shortcuts
// and menu actions act on actual panels and trees.
class OrganizeMain : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ensureResources();
        for (int i = 0; i < ModeSettings::kModeCount; ++i)
            globals->modes[i].loadDefaultConfig(i);
        uber = new UberWindow(window->innerWindow(), Qt::WindowFlags());
        window->innerWindow()->setCentralWidget(uber);
        // Registration is what lets getTopWindow find this window; the hotkey test checks that
        // before anything else.
        globals->addWindow(uber);
    }
    void TearDown() override
    {
        // The global list holds plain pointers, so each queue is taken out of it before being
        // deleted.
        if (globals && globals->folderQueues)
            for (FolderQueue* q : queues)
                globals->folderQueues->removeAll(q);
        qDeleteAll(queues);
        delete uber.data();
        MainWindowTest::TearDown();
    }
    // The main window's widget tree owns the window too; the guarded pointer turns null if it is
    // destroyed there first, and deleting null does nothing.
    QPointer<UberWindow> uber;
    QList<FolderQueue*> queues;
};

TEST_F(OrganizeMain, AFolderQueuesHotkeySelectsItsFolderInTheFolderTree)
{
    ASSERT_EQ(globals->getTopWindow(), uber.data());
    ASSERT_NE(uber->m_folderView, nullptr);
    const QString path = QDir::homePath() + QStringLiteral("/Trips/Coast");
    ASSERT_TRUE(QDir().mkpath(path));
    // A sibling folder, so that selecting Coast takes a real choice between two entries.
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/Trips/Hills")));
    // Both folders were made after the tree was built, so it has to read the disk again.
    uber->m_folderView->refresh();

    QString name = QStringLiteral("Coast"), folder = path;
    auto* queue = new FolderQueue(name, folder);
    queues << queue;
    if (!globals->folderQueues)
        globals->folderQueues = new QList<FolderQueue*>;
    globals->folderQueues->append(queue);
    QKeySequence key(QStringLiteral("Ctrl+Shift+F9"));
    ASSERT_TRUE(window->setQueueHotkey(key, queue, false));
    QShortcut* shortcut = nullptr;
    // The queue keeps only the id of its shortcut, so the object is found by comparing ids.
    for (QShortcut* s : window->findChildren<QShortcut*>())
        if (s->id() == queue->shortcutId)
            shortcut = s;
    ASSERT_NE(shortcut, nullptr);

    QSignalSpy selected(uber->m_folderView, SIGNAL(containerSelectionChanged(QWidget*, bool)));
    // Emitting the signal directly needs neither keyboard focus nor an active window.
    emit shortcut->activated();
    ASSERT_EQ(selected.count(), 1);
    auto* current = dynamic_cast<BaseDirectory*>(uber->m_folderView->currentItem());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Coast"));
    EXPECT_EQ(QDir::cleanPath(current->fullName()), path);
    EXPECT_EQ(QDir::cleanPath(globals->settings.value(QStringLiteral("/Browser/dir")).toString()), path);
    // The controller of the tool box hands the selected folder on to be browsed.
    EXPECT_EQ(QDir::cleanPath(uber->m_browseDir), path);
    uber->cancelImportJob();

    // A key no queue holds selects nothing.
    QShortcut stray(QKeySequence(QStringLiteral("Ctrl+Shift+F10")), window);
    QObject::connect(&stray, &QShortcut::activated, window, &DorrinMainWindow::doAccel);
    emit stray.activated();
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(OrganizeMain, TheViewMenusActionsSwitchTheRealPanels)
{
    // Mode 5 hides neither panel by default, so the first case has to hide the grid itself. Each
    // later case also changes at least one panel: the second flips both, the third brings the
    // viewer back.
    uber->setView(5);
    struct Case {
        int action;
        W::viewModes mode;
        bool gridShown, viewerShown;
    } cases[] = {{W::ACT_IMAGE_VIEW_MENU, W::ImageViewMode, false, true},
                 {W::ACT_THUMBNAIL_VIEW_MENU, W::ThumbnailViewMode, true, false},
                 {W::ACT_STANDARD_VIEW_MENU, W::StandardViewMode, true, true}};
    for (const Case& c : cases) {
        QAction* a = window->action(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_EQ(a->shortcut().isEmpty(), false) << a->text().toStdString();
        a->trigger();
        EXPECT_EQ(window->viewMode, int(c.mode)) << a->text().toStdString();
        // isHidden reports a panel's own hidden state, whereas isVisible would also be false
        // whenever a parent window is not shown.
        EXPECT_EQ(!uber->m_thumbView->isHidden(), c.gridShown) << a->text().toStdString();
        EXPECT_EQ(!uber->m_viewerPanel->isHidden(), c.viewerShown) << a->text().toStdString();
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
