// The import's question to the user: asked from a worker thread, shown on the GUI thread as a
// Retry/Ignore/Abort box, and the button pressed is the worker's answer.
#include "Asset/AssetHub.h"
#include "Asset/FolderImportAsset.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QApplication* guiApp()
{
    static int argc = 1;
    static char name[] = "import_problem_message_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

TEST(ImportProblemMessage, TheButtonPressedIsTheAskingThreadsAnswer)
{
    guiApp();
    AssetHub::instance(); // lives on the GUI thread
    const struct {
        QMessageBox::StandardButton button;
        int answer;
    } cases[] = {{QMessageBox::Retry, ImportProblemMessage::Retry},
                 {QMessageBox::Ignore, ImportProblemMessage::Ignore},
                 {QMessageBox::Abort, ImportProblemMessage::Abort}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::atomic<int> result{-1};
        std::thread asker([&] {
            ImportProblemMessage question(BaseAssetPtr(), QStringLiteral("Importing folder: "),
                                          QStringLiteral("Unable to copy file to Library.\n/x/y.jpg"));
            result.store(question.exec());
        });
        QString shownTitle, shownText;
        bool retryIsDefault = false;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownTitle = box->windowTitle();
            shownText = box->text();
            retryIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::Retry);
            box->button(c.button)->click();
        });
        press.start(5);
        while (result.load() == -1)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        press.stop();
        asker.join();
        EXPECT_EQ(result.load(), c.answer);
        EXPECT_EQ(shownTitle, QStringLiteral("Importing folder: "));
        EXPECT_EQ(shownText, QStringLiteral("Unable to copy file to Library.\n/x/y.jpg"));
        EXPECT_TRUE(retryIsDefault);
    }
}

// Once the hub delivers nothing more (the program is ending), a question is answered Abort
// instead of leaving its task waiting for ever.
TEST(ImportProblemMessage, AQuestionNobodyCanSeeIsAnsweredAbort)
{
    guiApp();
    AssetHub::instance()->stopEvents();
    std::atomic<int> result{-1};
    std::thread asker([&] {
        ImportProblemMessage question(BaseAssetPtr(), QStringLiteral("t"), QStringLiteral("x"));
        result.store(question.exec());
    });
    asker.join();
    EXPECT_EQ(result.load(), int(ImportProblemMessage::Abort));
}

} // namespace
