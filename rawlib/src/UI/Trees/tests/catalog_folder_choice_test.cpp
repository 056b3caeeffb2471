// Choosing a catalogue folder through the catalogue dialog: it opens on the folder the caller
// already has, so accepting it straight away keeps that folder; a cancelled dialog chooses nothing.
#include "CatalogTreeFixture.h"

#include "Globals/GlobalsServices.h"
#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"

#include <QApplication>
#include <QTimer>

namespace {

using FolderChoice = ImportedTree;

TEST_F(FolderChoice, TheDialogOpensOnTheCurrentFolderAndAnsweringItDecidesTheChoice)
{
    const struct {
        const char* folder;
        bool accept;
    } cases[] = {{"Q1", true}, {"Q2", true}, {"Q1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.accept ? " accepted" : " cancelled"));
        const DbID current = folderNamed(QString::fromLatin1(c.folder));
        ASSERT_TRUE(current.isValid());
        // Answers the dialog once it is the modal window, noting the folder it shows.
        DbID shown;
        bool answered = false;
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<DBDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            answered = true;
            shown = dialog->view->selectedContainerId;
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        answer.start();
        const DbID untouched(db, 987654);
        DbID chosen = untouched;
        QString path = QStringLiteral("untouched");
        const bool ok = GlobalsServices::chooseCatalogFolder(nullptr, QStringLiteral("Choose"), current, chosen, path);
        ASSERT_TRUE(answered);
        EXPECT_EQ(shown, current) << "the dialog opens on the current folder";
        EXPECT_EQ(ok, c.accept);
        if (c.accept) {
            EXPECT_EQ(chosen, current);
            EXPECT_TRUE(path.endsWith(QLatin1Char('/') + QString::fromLatin1(c.folder))) << path.toStdString();
        } else {
            EXPECT_EQ(chosen, untouched);
            EXPECT_EQ(path, QStringLiteral("untouched"));
        }
    }
}

} // namespace
