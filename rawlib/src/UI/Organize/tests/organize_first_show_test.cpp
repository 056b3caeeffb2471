// The organize window's first show against a temporary catalogue on disk holding photographs of
// the test data: "Opened Files" emptied when the command line names nothing to open, the
// command line's files opened when the creator asked for it, a failed restore tried again at the
// next show, and files dropped from outside.
#include "Catalogue/CFileOpener.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Print/PrintQueue.h"
#include "Catalogue/ProgramArguments.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"

#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace {
using namespace importfixture;

// Reaches the drop handler directly: a test sends no real drag.
struct DropTarget : UberWindow {
    using UberWindow::UberWindow;
    using UberWindow::dropEvent;
};

class FirstShow : public ImportJob
{
protected:
    void SetUp() override
    {
        AssetHub::instance();
        ImportJob::SetUp();
        // The GUI thread's tasks (the print controller among them) run through this.
        if (!ResourceManager::s_gui) {
            static GuiMangler* gui = new GuiMangler;
            ResourceManager::s_gui = gui->resource();
        }
        savedTmp = DbManager::s_tmpDb;
        DbManager::s_tmpDb = db;
        savedArguments = globals->programArguments;
        one = dir.path() + "/one";
        ASSERT_TRUE(QDir().mkpath(one));
        for (const char* photo : {"rocket.jpg", "chelsea_orient6.jpg"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + photo, one + "/" + photo));
    }
    void TearDown() override
    {
        delete window.data();
        globals->programArguments = savedArguments;
        runQueuedJobs();
        waitForBackgroundWork();
        DbManager::s_tmpDb = savedTmp;
        ImportJob::TearDown();
    }

    // "Opened Files" shows the file, through a file opener as the program does it.
    void openFirst(const QString& path, const QString& also = QString())
    {
        QStringList paths{path};
        if (!also.isEmpty())
            paths << also;
        auto* opener = new CFileOpener(paths, false);
        QPointer<CFileOpener> alive(opener);
        ASSERT_EQ(opener->error(), 0);
        opened = opener->snoop()->openedFiles()->dbId();
        runQueuedJobs();
        ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
        QStringList names;
        for (const QString& p : paths)
            names << QFileInfo(p).fileName();
        names.sort();
        ASSERT_EQ(openedNames(), names);
    }

    QStringList openedNames()
    {
        QStringList names;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select mf.filename from Container c join Version v on v.id = c.childID "
                                          "join Master m on m.id = v.masterID join MasterFile mf on mf.id = m.id "
                                          "where c.id = %1 and c.remove = 0 order by mf.filename")
                               .arg(opened.id)));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    UberWindow* build()
    {
        window = new UberWindow(nullptr, Qt::WindowFlags());
        return window;
    }

    QString one;
    DbIndex savedTmp = 0;
    ProgramArguments* savedArguments = nullptr;
    DbID opened;
    QPointer<UberWindow> window;
};

TEST_F(FirstShow, WithoutArgumentFilesTheLastRunsOpenedFilesAreEmptiedAndNothingIsOpened)
{
    openFirst(one + "/rocket.jpg");
    ProgramArguments arguments({QStringLiteral("prog"), one + "/chelsea_orient6.jpg"});
    globals->programArguments = &arguments;

    UberWindow* w = build();
    w->show();
    EXPECT_FALSE(w->m_firstShow);
    EXPECT_TRUE(openedNames().isEmpty());
    EXPECT_TRUE(assets->importJobTable.jobs(-1).isEmpty()) << "the argument files are not opened here";

    // Only the first show does it.
    openFirst(one + "/rocket.jpg");
    w->hide();
    w->show();
    EXPECT_EQ(openedNames(), QStringList{"rocket.jpg"});
}

TEST_F(FirstShow, ArgumentFilesAreOpenedInPlaceOfTheLastRunsWhenTheCreatorAsks)
{
    openFirst(one + "/rocket.jpg");
    ProgramArguments arguments({QStringLiteral("prog"), one + "/chelsea_orient6.jpg"});
    globals->programArguments = &arguments;

    UberWindow* w = build();
    w->m_openArgumentFiles = true;
    w->show();
    EXPECT_FALSE(w->m_firstShow);
    const QList<ImportJobTable::ImportJob> jobs = assets->importJobTable.jobs(-1);
    ASSERT_EQ(jobs.size(), 1);
    ImportSettings s;
    s.fromString(QString(jobs[0].data));
    EXPECT_EQ(s.folderFilter, QStringList{"chelsea_orient6.jpg"});
    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return openedNames() == QStringList{"chelsea_orient6.jpg"}; }))
        << openedNames().join(',').toStdString();
}

TEST_F(FirstShow, NoOpenedFilesYetIsNoFailure)
{
    UberWindow* w = build();
    w->show();
    EXPECT_FALSE(w->m_firstShow);
}

TEST_F(FirstShow, ARestoreThatFailsIsTriedAgainAtTheNextShow)
{
    openFirst(one + "/rocket.jpg");
    // No temporary catalogue to take the root container from.
    DbManager::s_tmpDb = 0;
    UberWindow* w = build();
    w->show();
    EXPECT_TRUE(w->m_firstShow);
    EXPECT_EQ(openedNames(), QStringList{"rocket.jpg"}) << "nothing emptied";
    w->hide();
    DbManager::s_tmpDb = db;
    w->show();
    EXPECT_FALSE(w->m_firstShow);
    EXPECT_TRUE(openedNames().isEmpty());
}

// The asset manager keeps its I/O manager to itself; a failing one is put in its place through
// the one access that explicit instantiation allows.
IoAssetManager*& ioManagerOf(AssetManager& assets);
template <IoAssetManager* AssetManager::*Slot>
struct IoManagerSlot {
    friend IoAssetManager*& ioManagerOf(AssetManager& assets) { return assets.*Slot; }
};
template struct IoManagerSlot<&AssetManager::m_io>;

// An I/O manager that cannot give the container of one path row, as when memory runs out; it
// hands every other request to the real one.
struct NoContainerIo : IoAssetManager {
    using IoAssetManager::getAsset;
    AssetRef getAsset(const BString& name, const char* kind, const DbID& id) override
    {
        if (id == refused && qstrcmp(kind, "container") == 0)
            return AssetRef();
        return real->getAsset(name, kind, id);
    }
    IoAssetManager* real = nullptr;
    DbID refused;
};

TEST_F(FirstShow, AnOpenedFilesContainerThatCannotBeHadIsTriedAgainAtTheNextShow)
{
    openFirst(one + "/rocket.jpg");
    PathTableItem row;
    ASSERT_TRUE(assets->pathTable.doesPathExist(row, db, CFileOpener::openedFilesPath()));
    IoAssetManager*& io = ioManagerOf(*assets);
    IoAssetManager* const real = io;
    NoContainerIo failing;
    failing.real = real;
    failing.refused = row.id;
    io = &failing;
    UberWindow* w = build();
    w->show();
    io = real;
    EXPECT_TRUE(w->m_firstShow);
    EXPECT_EQ(openedNames(), QStringList{"rocket.jpg"}) << "nothing emptied";
    w->hide();
    w->show();
    EXPECT_FALSE(w->m_firstShow);
    EXPECT_TRUE(openedNames().isEmpty());
}

TEST_F(FirstShow, DroppedFilesAreOpenedAndDroppedFoldersAreNot)
{
    auto* w = new DropTarget(nullptr, Qt::WindowFlags());
    window = w;
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(one)});
    QDropEvent dropFolder(QPointF(1, 1), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    w->dropEvent(&dropFolder);
    EXPECT_TRUE(assets->importJobTable.jobs(-1).isEmpty());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(one + "/rocket.jpg"), QUrl::fromLocalFile(one)});
    QDropEvent dropFiles(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    w->dropEvent(&dropFiles);
    ASSERT_EQ(assets->importJobTable.jobs(-1).size(), 1);
    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return scalar("select count(*) from Version").toInt() == 1; }));
}

TEST_F(FirstShow, TheGridsVisibleSelectionGoesToTheChosenPrintQueueInListOrder)
{
    openFirst(one + "/rocket.jpg", one + "/chelsea_orient6.jpg");
    QList<HID> rows;
    {
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select hid from Container where id = %1 and remove = 0 order by hid desc")
                               .arg(opened.id)));
        while (q.next())
            rows << HID(db, q.value(0).toULongLong());
    }
    ASSERT_EQ(rows.size(), 2);

    UberWindow* w = build();
    SelectionList& selection = w->m_thumbView->m_selection;
    selection.beginChange();
    for (const HID& h : rows) {
        selection.addItem(SelectionRecord(h, opened, DbID()));
        selection.setVisible(h, true);
    }
    // A selected record that is not visible stays behind.
    selection.addItem(SelectionRecord(HID(db, 999999), opened, DbID()));
    selection.endChange();
    ASSERT_EQ(selection.visibleRecords().size(), 2);

    PrintQueue queue(BString("Proofs"));
    queue.setName(BString("Proofs"));
    queue.printToFile = true;
    queue.printFileName = dir.path() + QStringLiteral("/proofs.pdf");
    // No page layout: laying pages out would start renderers this test has no use for.
    queue.formatIndex = -1;
    w->printSelected(nullptr);
    w->batchSelected(nullptr);
    EXPECT_TRUE(queue.waiting.isEmpty());
    w->printSelected(&queue);
    QList<HID> queued;
    for (PrintItem* item : queue.waiting)
        queued << item->hid;
    EXPECT_EQ(queued, rows);
    for (PrintItem* item : QList<PrintItem*>(queue.waiting))
        queue.removeItem(item, true);
    EXPECT_TRUE(waitForBackgroundWork());
}

} // namespace

LMV_XDG_SANDBOX_MAIN
