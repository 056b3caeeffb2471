// The queue menus' hotkey link with its default: the main window sets a queue's key and says
// whether it did; without globals or a main window nothing is set and the answer is no.
#include "../../MainWindow/tests/MainWindowFixture.h"

#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWindowLinks.h"

#include <QShortcut>

namespace {

struct HotkeyLink : MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QueueWindowLinks::reset();
        delete globals->printQueues;
        globals->printQueues = new QList<PrintQueue*>;
    }
    void TearDown() override
    {
        globals->mainWindow = nullptr;
        delete guard.data();
        qDeleteAll(*globals->printQueues);
        globals->printQueues->clear();
        MainWindowTest::TearDown();
    }
    PrintQueue* queue(const char* name)
    {
        auto* q = new PrintQueue(BString(name));
        globals->printQueues->append(q);
        return q;
    }
};

TEST_F(HotkeyLink, TheMainWindowSetsTheKeyAndSaysWhenItRefusesOne)
{
    PrintQueue* proofs = queue("Proofs");
    PrintQueue* prints = queue("Prints");
    ASSERT_EQ(globals->mainWindow, window) << "the window names itself the main one";
    QKeySequence key(QStringLiteral("Ctrl+Shift+F7"));
    EXPECT_TRUE(QueueWindowLinks::setQueueHotkey(key, proofs, false));
    EXPECT_EQ(proofs->hotkey, key);
    QShortcut* shortcut = window->queueShortcuts().value(proofs->shortcutId);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), key);

    // Held by the first queue: refused for the second, which keeps no key.
    prints->hotkey = QKeySequence(QStringLiteral("Ctrl+Shift+F8"));
    QKeySequence taken = key;
    EXPECT_FALSE(QueueWindowLinks::setQueueHotkey(taken, prints, false));
    EXPECT_TRUE(prints->hotkey.isEmpty());
    EXPECT_EQ(proofs->hotkey, key);

    // An empty key clears the shortcut.
    QKeySequence none;
    EXPECT_TRUE(QueueWindowLinks::setQueueHotkey(none, proofs, false));
    EXPECT_TRUE(proofs->hotkey.isEmpty());
    EXPECT_TRUE(window->queueShortcuts().isEmpty());
}

TEST_F(HotkeyLink, WithoutAMainWindowOrGlobalsNothingIsSet)
{
    PrintQueue* proofs = queue("Proofs");
    QKeySequence key(QStringLiteral("Ctrl+Shift+F7"));
    globals->mainWindow = nullptr;
    EXPECT_FALSE(QueueWindowLinks::setQueueHotkey(key, proofs, false));
    EXPECT_TRUE(proofs->hotkey.isEmpty());
    EXPECT_TRUE(window->queueShortcuts().isEmpty());

    Globals* kept = globals;
    globals = nullptr;
    const bool set = QueueWindowLinks::setQueueHotkey(key, proofs, false);
    globals = kept;
    EXPECT_FALSE(set);
    EXPECT_TRUE(proofs->hotkey.isEmpty());
}

} // namespace

LMV_XDG_SANDBOX_MAIN
