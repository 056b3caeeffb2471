// "Process folder" of a queue list runs only a queue of the list's own kind: a print queue in a
// batch list, or a batch queue in a print list, asks for no folder and is sent nothing.
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "UI/Queues/QueuePopupMenu.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "UI/Organize/UberWindow.h"

#include "QueueListFixture.h"

#include <QApplication>

namespace {

class QueueFolderKind : public QueueListTest
{
protected:
    // Deletes the widgets when the base fixture asks for it; reset() does nothing for a panel that
    // was never made.
    void closePanels() override
    {
        batchPanel.reset();
        printPanel.reset();
    }

    // Held by the fixture and not by the test body, so that closePanels() can reach them.
    std::unique_ptr<BatchQueueDWidget> batchPanel;
    std::unique_ptr<PrintQueueDWidget> printPanel;
};

TEST_F(QueueFolderKind, AQueueOfTheOtherKindIsAskedNoFolderAndSentNothing)
{
    batchPanel.reset(new BatchQueueDWidget);
    printPanel.reset(new PrintQueueDWidget);
    // The links below capture this window and the test's other locals by reference, so they may be
    // called only while the test body runs.
    UberWindow organize{UberWindow::Bare};
    QueueWindowLinks::topWindow = [&] { return &organize; };
    QueueWindowLinks::mainOrganizeWindow = [&] { return &organize; };
    QStringList heard;
    // Kind, folder and queue name go into one string, so a wrong link, folder or queue shows in a
    // single comparison.
    QueueWindowLinks::sendFolderToBatchQueue = [&](UberWindow*, const QString& f, BatchQueue* q, int) {
        heard << QStringLiteral("batch folder %1 %2").arg(f, q ? q->name() : QStringLiteral("none"));
    };
    QueueWindowLinks::sendFolderToPrintQueue = [&](UberWindow*, const QString& f, PrintQueue* q, int) {
        heard << QStringLiteral("print folder %1 %2").arg(f, q ? q->name() : QStringLiteral("none"));
    };
    int asked = 0;
    const QString folder = home.path();
    // Answers at once with the home folder in place of a real chooser, and counts how often it was
    // asked.
    QueueWindowLinks::getExistingDirectory = [&](QWidget*, const QString&, const QString&) {
        ++asked;
        return folder;
    };

    auto* web = new BatchQueue(BString("Web"));
    batchQueues << web;
    globals->batchQueues->append(web);
    web->srcdirmode = 2; // asks for its folder
    auto* cards = new PrintQueue(BString("Cards"));
    cards->setName(BString("Cards"));
    ASSERT_TRUE(cards->saveQueue());
    globals->printQueues->append(cards);

    QueuePopupMenu* bm = view(batchPanel.get())->queuePopupMenu();
    QueuePopupMenu* pm = view(printPanel.get())->queuePopupMenu();
    const struct {
        const char* what;
        QueuePopupMenu* menu;
        Queue* queue;
    } cases[] = {
        {"a print queue in the batch list", bm, cards},
        {"a batch queue in the print list", pm, web},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        asked = 0;
        // Set directly, to give a menu a queue its own list would not hold. The pointer is a plain
        // Queue, so doFolder() has to find out the kind itself.
        c.menu->currentQueue = c.queue;
        c.menu->doFolder();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(heard.isEmpty()) << heard.join(QStringLiteral("; ")).toStdString();
    }

    // Each in its own kind of list is asked for its folder and sent it.
    const struct {
        QueuePopupMenu* menu;
        Queue* queue;
        QString heard;
    } own[] = {{bm, web, "batch folder " + folder + " Web"}, {pm, cards, "print folder " + folder + " Cards"}};
    for (const auto& c : own) {
        heard.clear();
        asked = 0;
        c.menu->currentQueue = c.queue;
        c.menu->doFolder();
        EXPECT_EQ(asked, 1) << c.heard.toStdString();
        // Comparing the whole list also rules out a second message or one through the other kind's
        // link.
        EXPECT_EQ(heard, QStringList{c.heard});
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
