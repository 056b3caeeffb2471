// A folder on dorrin's command line reaches the folder import: once the window is up, the import
// dialog opens on that folder, as the File menu's folder import opens it on a chosen one.
#include "../DorrinProgram.h"

#include "../../src/UI/MainWindow/tests/MainWindowFixture.h"

#include "Catalogue/ProgramArguments.h"
#include "UI/Dialogs/ImportDialog.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace mainwindowfixture;

namespace {

TEST_F(MainWindowTest, EachFolderArgumentOpensTheImportDialogOnIt)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    ProgramArguments arguments({QStringLiteral("dorrin"), first.path(), QStringLiteral("-nuke"), second.path()});
    ProgramArguments* saved = globals->programArguments;
    globals->programArguments = &arguments;

    QStringList opened;
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        auto* dialog = qobject_cast<ImportDialog*>(modal);
        opened << (dialog ? dialog->importSettings().importPath : QStringLiteral("<not the import dialog>"));
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        if (opened.size() < 2)
            whenModal(answer);
    };
    whenModal(answer);
    dorrinprogram::importArgumentFolders(window);
    const bool both = [&] {
        while (opened.size() < 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return opened.size() == 2;
    }();
    globals->programArguments = saved;
    ASSERT_TRUE(both) << opened.join(", ").toStdString();
    EXPECT_EQ(opened, (QStringList{first.path(), second.path()}));
}

// Without the program's arguments, or without a window, nothing is imported and nothing opens.
TEST_F(MainWindowTest, WithoutArgumentsOrAWindowNoImportDialogOpens)
{
    ProgramArguments* saved = globals->programArguments;
    bool opened = false;
    QTimer poll; // gone with the test: nothing waits on past its end
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    poll.start(10);
    globals->programArguments = nullptr;
    dorrinprogram::importArgumentFolders(window);
    QTemporaryDir folder;
    ProgramArguments arguments({QStringLiteral("dorrin"), folder.path()});
    globals->programArguments = &arguments;
    dorrinprogram::importArgumentFolders(nullptr);
    // The import is queued behind the shown window: a call queued after both runs once they would
    // have asked for their dialogs, and a dialog's own loop ends (rejected, seen) before this one
    // goes on.
    bool drained = false;
    QMetaObject::invokeMethod(qApp, [&] { drained = true; }, Qt::QueuedConnection);
    while (!drained)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    globals->programArguments = saved;
    EXPECT_FALSE(opened);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
