// A folder imported from the menu into a catalogue, with the import manager running: the import
// runs once, so a damaged file is reported once, and when it ends the organize window shows the
// catalogue folder that holds the imported photographs. Browsing the real folder instead would
// import it a second time, into the temporary catalogue.
#include "../../Organize/tests/FolderBrowseFixture.h"
#include "MainWindowFixture.h"

#include "UI/Dialogs/ImportDialog.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Trees/BaseDirectory.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/DirectoryViewPopupMenu.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

class MenuFolderImport : public FolderBrowse
{
protected:
    void SetUp() override
    {
        FolderBrowse::SetUp();
        // The user's catalogue; the fixture's own one serves as the temporary catalogue.
        user = registerTestCatalogue(userDir.path() + QStringLiteral("/cat"), true, QStringLiteral("user"));
        ASSERT_NE(user, 0u);
        DbManager::instance()->mount(user);
        main->m_topWindow = window.get();
        // Heard after the menu bar, which hears first (both are queued, the bar connected first).
        QObject::connect(ImportManager::instance(), &ImportManager::importEnded, &listener,
                         [this](const QUuid&, const QStringList&) { ++ended; }, Qt::QueuedConnection);
        ImportDialog::s_chooseCatalog = [this](QWidget*, const QString&, const DbID&, DbID& chosen, QString& path) {
            chosen = DbID(user, 1);
            path = QStringLiteral("/user");
            return true;
        };
        shoot = dir.path() + QStringLiteral("/shoot");
        copyPhotos(shoot, {"rocket.jpg"});
        // A TIFF cut off inside its header: no reader takes it.
        QFile whole(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee_rgb16.tif"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(shoot + QStringLiteral("/broken.tif"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        ASSERT_EQ(cut.write(whole.read(3000)), 3000);
    }
    void TearDown() override
    {
        ImportDialog::s_chooseCatalog = nullptr;
        ImportDialog::s_getDirectory = nullptr;
        for (QMessageBox* box : notImportedBoxes())
            delete box;
        FolderBrowse::TearDown();
    }

    static QList<QMessageBox*> notImportedBoxes()
    {
        QList<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("notImportedMessage") && w->isVisible())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    boxes << box;
        return boxes;
    }

    // The import dialog on `folder` as the menu opens it, the user's catalogue chosen (and the
    // source folder `picked` instead, when given) and the import begun.
    void importFromMenu(const QString& folder, const QString& picked = QString())
    {
        ImportDialog::s_getDirectory = [picked](QWidget*, const QString&, const QString&) { return picked; };
        mainwindowfixture::whenModal([picked](QWidget* modal) {
            auto* dialog = qobject_cast<ImportDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            if (!picked.isEmpty())
                dialog->sourceFolderButton->click();
            dialog->catalogButton->click();
            dialog->okButton->click();
        });
        main->menuBarWidget()->importFolder(folder);
    }

    // Every filed job has ended and the window has heard of the ends (the table is emptied
    // before the end is told, and the window may file a job of its own when it hears).
    bool importsDone()
    {
        return ended > 0 && jobCount() == 0 && ImportManager::instance()->runningJobs().isEmpty();
    }
    // Waits until the imports are done, and done again once whatever their ends started has run.
    bool waitForImports()
    {
        if (!spinUntil([this] { return importsDone(); }))
            return false;
        waitForBackgroundWork();
        return spinUntil([this] { return importsDone(); });
    }

    // The live container of the user's catalogue that holds the version of `file`.
    DbID containerHolding(const QString& file)
    {
        BSqlQuery q(user, false);
        q.prepare(QStringLiteral("select id from Container where name = ? and coalesce(remove, 0) = 0"));
        q.addBindValue(file);
        return q.exec() && q.next() ? DbID(user, q.value(0).toULongLong()) : DbID();
    }

    QObject listener;
    int ended = 0;
    QTemporaryDir userDir;
    DbIndex user = 0;
    QString shoot;
};

TEST_F(MenuFolderImport, TheFolderIsImportedOnceAndItsCatalogueFolderShown)
{
    startedImportManager();
    // Another job's end shows nothing.
    emit ImportManager::instance()->importEnded(QUuid::createUuid(), QStringList());
    ASSERT_TRUE(spinUntil([this] { return ended == 1; }));
    EXPECT_TRUE(window->m_thumbView->m_container.isNull());
    ended = 0;

    importFromMenu(shoot);
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(ended, 1);

    const QList<QMessageBox*> boxes = notImportedBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first()->text().contains(shoot + QStringLiteral("/broken.tif: "))) << boxes.first()->text().toStdString();
    EXPECT_TRUE(boxes.first()->text().startsWith(QStringLiteral("1 file could not be read and was not imported:\n"))) << boxes.first()->text().toStdString();

    // The grid shows the user's catalogue folder that holds the photograph; the temporary
    // catalogue was given no job.
    const DbID holding = containerHolding(QStringLiteral("rocket.jpg"));
    ASSERT_TRUE(holding.isValid());
    ASSERT_FALSE(window->m_thumbView->m_container.isNull());
    EXPECT_EQ(window->m_thumbView->m_container->initialContainer, holding);
    EXPECT_TRUE(window->m_importJob.uid.isNull());
    EXPECT_TRUE(window->m_browseDir.isEmpty()) << window->m_browseDir.toStdString();
}

// The folder shown is the one the dialog imported: the user may pick another there.
TEST_F(MenuFolderImport, TheFolderPickedInTheDialogIsTheOneShown)
{
    startedImportManager();
    importFromMenu(shoot, other);
    ASSERT_TRUE(waitForImports());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(notImportedBoxes().isEmpty());
    const DbID holding = containerHolding(QStringLiteral("chelsea_orient6.jpg"));
    ASSERT_TRUE(holding.isValid());
    ASSERT_FALSE(window->m_thumbView->m_container.isNull());
    EXPECT_EQ(window->m_thumbView->m_container->initialContainer, holding);
}

// The folder tree's own Import: a job the catalogue refuses to store is said where the import was
// asked, and nothing is filed or begun.
TEST_F(MenuFolderImport, TheFolderTreesImportSaysWhenTheCatalogueDidNotStoreTheJob)
{
    DirectoryView tree(nullptr, "", true);
    tree.popupMenu->currentDir = new Directory(&tree, shoot, nullptr);
    BSqlQuery refuse(DbManager::instance()->rootConnection(), true);
    ASSERT_TRUE(refuse.exec(QStringLiteral("CREATE TEMP TRIGGER refuseJobs BEFORE INSERT ON ImportJob "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    mainwindowfixture::whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<ImportDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->catalogButton->click();
        dialog->okButton->click();
    });
    tree.popupMenu->doImport();
    ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER temp.refuseJobs")));
    QStringList said;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == QLatin1String("notStoredNotice")) {
            said << box->text();
            box->close();
        }
    EXPECT_EQ(said, QStringList{QStringLiteral("The import could not be started: the catalogue did not store its job")});
    EXPECT_EQ(jobCount(), 0);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
