// The built-in export and download batches under a temporary user folder: one object each,
// created once and in order however they are first asked for; their fixed names, files and empty
// hot keys whatever their files hold; saving directly in the user folder; kept out of the user
// lists, out of the rename check and out of the main window's teardown.
//
// The objects live for the whole process, so every test starts from the same first start: the
// user folder and its files are laid out once, before the first instance is asked for (mode 2,
// the gallery batch, first).
#include "Batch/BatchQueue.h"
#include "Batch/BatchQueueCommands.h"
#include "UI/Dialogs/ExportFilesDialog.h"
#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString home() { return sandboxPath(QStringLiteral("user")); }

bool write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files that name the queues otherwise and give them hot keys; the export files and gallery
// batches have none.
const QByteArray kCopyFile = "[batch]\nname-en=Renamed\nname-de=Umbenannt\nname-ja=Renamed\nhotkey=Ctrl+E\n"
                             "dstdir=/out/copies\ndstdirmode=fixed\n[output1]\ntype=copy\n";
const QByteArray kDownloadFile = "[batch]\nname-en=Fetch\nname-de=Fetch\nname-ja=Fetch\nhotkey=Ctrl+D\n"
                                 "dstdirmode=askonce\n";

QStringList debugLog;
void recordDebug(QtMsgType, const QMessageLogContext&, const QString& text) { debugLog << text; }

struct BuiltIns
{
    FileExportBatch* files;
    FileExportBatch* copy;
    FileExportBatch* gallery;
    FileDownloadBatch* download;
};

const BuiltIns& firstStart()
{
    static const BuiltIns built = [] {
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(home());
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        EXPECT_TRUE(write(home() + QStringLiteral("/MakeCopy.batch"), kCopyFile));
        EXPECT_TRUE(write(home() + QStringLiteral("/Download.batch"), kDownloadFile));
        BuiltIns b;
        b.gallery = FileExportBatch::instance(FileExportBatch::exportGallery);
        b.files = FileExportBatch::instance(FileExportBatch::exportFiles);
        b.copy = FileExportBatch::instance(FileExportBatch::exportCopy);
        b.download = FileDownloadBatch::instance();
        return b;
    }();
    return built;
}

} // namespace

TEST(BuiltInQueues, AskingForTheGalleryFirstStillCreatesAllThreeInOrder)
{
    const BuiltIns& b = firstStart();
    ASSERT_TRUE(b.files && b.copy && b.gallery && b.download);
    EXPECT_NE(b.files, b.copy);
    EXPECT_NE(b.copy, b.gallery);
    // Job ids are handed out as the objects are built.
    EXPECT_LT(b.files->id(), b.copy->id());
    EXPECT_LT(b.copy->id(), b.gallery->id());
    EXPECT_LT(b.gallery->id(), b.download->id());
    EXPECT_EQ(FileExportBatch::instance(2), b.gallery);
    EXPECT_EQ(FileDownloadBatch::instance(), b.download);
    EXPECT_EQ(b.files->exportMode, 0);
    EXPECT_EQ(b.copy->exportMode, 1);
    EXPECT_EQ(b.gallery->exportMode, 2);
}

TEST(BuiltInQueues, AnyOtherModeGivesTheExportFilesBatchAndIsLogged)
{
    const BuiltIns& b = firstStart();
    for (int mode : {-1, 3, 42}) {
        debugLog.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordDebug);
        FileExportBatch* got = FileExportBatch::instance(mode);
        qInstallMessageHandler(previous);
        EXPECT_EQ(got, b.files) << mode;
        ASSERT_EQ(debugLog.size(), 1) << mode;
        EXPECT_TRUE(debugLog.first().contains(QString::number(mode))) << debugLog.first().toStdString();
    }
    debugLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordDebug);
    FileExportBatch::instance(1);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(debugLog.isEmpty());
}

TEST(BuiltInQueues, FirstStartGivesNewQueueValuesAndFixedNames)
{
    const BuiltIns& b = firstStart();
    const BatchQueue fresh(BString("fresh"));
    const struct {
        BatchQueue* queue;
        const char* name;
        const char* file;
    } cases[] = {{b.files, "Export Files", "/ExportFiles.batch"},
                 {b.gallery, "Create a Web Gallery", "/CreateGallery.batch"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.queue->name(), QLatin1String(c.name));
        EXPECT_EQ(c.queue->names(), QStringList({c.name, c.name, c.name}));
        EXPECT_TRUE(c.queue->hotkey.isEmpty()) << c.name;
        EXPECT_EQ(c.queue->dstdirmode, fresh.dstdirmode) << c.name;
        EXPECT_EQ(c.queue->srcdirmode, fresh.srcdirmode) << c.name;
        EXPECT_EQ(c.queue->dstdir.toQString(), QString()) << c.name;
        EXPECT_TRUE(c.queue->outputs.isEmpty()) << c.name;
        EXPECT_EQ(c.queue->storedFilename(), home() + QLatin1String(c.file)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(home() + QLatin1String(c.file))) << "asking creates no file";
    }
    EXPECT_EQ(b.files->BuildFilename(), home() + QStringLiteral("/ExportFiles.batch"));
    EXPECT_EQ(b.copy->BuildFilename(), home() + QStringLiteral("/MakeCopy.batch"));
    EXPECT_EQ(b.gallery->BuildFilename(), home() + QStringLiteral("/CreateGallery.batch"));
    EXPECT_EQ(b.download->BuildFilename(), home() + QStringLiteral("/Download.batch"));
}

TEST(BuiltInQueues, AFileWithAnotherNameOrAHotKeyChangesNeither)
{
    const BuiltIns& b = firstStart();
    EXPECT_EQ(b.copy->name(), QStringLiteral("Make a Copy"));
    EXPECT_EQ(b.copy->names(), QStringList({"Make a Copy", "Make a Copy", "Make a Copy"}));
    EXPECT_TRUE(b.copy->hotkey.isEmpty());
    EXPECT_EQ(b.copy->exportMode, FileExportBatch::exportCopy);
    // The rest of the file is read.
    EXPECT_EQ(b.copy->dstdirmode, 1);
    EXPECT_EQ(b.copy->dstdir.toQString(), QStringLiteral("/out/copies"));
    ASSERT_EQ(b.copy->outputs.size(), 1);
    EXPECT_EQ(b.copy->outputs.first()->getType(), OutputFormat::copy);

    EXPECT_EQ(b.download->name(), QStringLiteral("Download"));
    EXPECT_EQ(b.download->names(), QStringList({"Download", "Download", "Download"}));
    EXPECT_TRUE(b.download->hotkey.isEmpty());
    EXPECT_EQ(b.download->dstdirmode, 3);
}

TEST(BuiltInQueues, SavingWritesTheFixedFileInTheUserFolder)
{
    const BuiltIns& b = firstStart();
    for (BatchQueue* q : {static_cast<BatchQueue*>(b.files), static_cast<BatchQueue*>(b.download)}) {
        const QString path = q->storedFilename();
        ASSERT_TRUE(q->saveQueue()) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(path).absolutePath(), home());
        EXPECT_FALSE(QFileInfo::exists(BatchQueue::buildFilename(q->name()))) << "nothing in batches";
        BatchQueue back(BString("back"));
        BatchQueue::loadQueue(path, &back);
        EXPECT_EQ(back.name(), q->name());
        EXPECT_TRUE(back.hotkey.isEmpty());
        q->deleteQueue();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // The copy batch's own file goes to the same place and keeps what it was read with.
    const QByteArray before = bytes(b.copy->storedFilename());
    ASSERT_TRUE(b.copy->saveQueue());
    EXPECT_NE(bytes(b.copy->storedFilename()), before) << "written again with its fixed name";
    BatchQueue back(BString("back"));
    BatchQueue::loadQueue(b.copy->storedFilename(), &back);
    EXPECT_EQ(back.name(), QStringLiteral("Make a Copy"));
    EXPECT_EQ(back.dstdir.toQString(), QStringLiteral("/out/copies"));
}

TEST(BuiltInQueues, KeptOutOfUserListsAndTheirTeardown)
{
    const BuiltIns& b = firstStart();
    // A user queue may bear a built-in queue's name.
    ASSERT_TRUE(write(BatchQueue::buildFilename(QStringLiteral("Download")),
                      "[batch]\nname-en=Download\nname-de=Download\nname-ja=Download\n"));
    ASSERT_TRUE(write(BatchQueue::buildFilename(QStringLiteral("Web")), "[batch]\nname-en=Web\nname-de=Web\nname-ja=Web\n"));
    globals->batchQueues->clear();
    BatchQueue::loadAllQueues();
    QList<BatchQueue*> users;
    QList<BatchQueue*> builtIns;
    for (BatchQueue* q : *globals->batchQueues)
        (BatchQueue::isExcluded(q) ? builtIns : users) << q;
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users.at(0)->name(), QStringLiteral("Download"));
    EXPECT_NE(users.at(0), static_cast<BatchQueue*>(b.download));
    EXPECT_TRUE(builtIns.contains(b.files) && builtIns.contains(b.copy) && builtIns.contains(b.gallery)
                && builtIns.contains(b.download));
    const int files = globals->batchQueues->indexOf(b.files);
    EXPECT_EQ(globals->batchQueues->indexOf(b.copy), files + 1);
    EXPECT_EQ(globals->batchQueues->indexOf(b.gallery), files + 2);
    EXPECT_EQ(globals->batchQueues->indexOf(b.download), files + 3);
    EXPECT_GT(files, globals->batchQueues->indexOf(users.at(1))) << "after the user's queues";

    // Renaming a user queue to a built-in name keeps the name as asked: the built-in queues are
    // not in the uniqueness check.
    {
        RenameBatchQueueCommand rename(users.at(1), QStringLiteral("Export Files"));
        EXPECT_EQ(users.at(1)->name(), QStringLiteral("Export Files"));
    }
    EXPECT_EQ(b.files->name(), QStringLiteral("Export Files"));

    // The main window's teardown deletes only the queues on the heap.
    for (BatchQueue* q : {static_cast<BatchQueue*>(b.files), static_cast<BatchQueue*>(b.copy),
                          static_cast<BatchQueue*>(b.gallery), static_cast<BatchQueue*>(b.download)})
        EXPECT_FALSE(q->isOnHeap()) << q->name().toStdString();
    for (BatchQueue* q : users)
        EXPECT_TRUE(q->isOnHeap());
    for (BatchQueue* q : *globals->batchQueues)
        if (q->isOnHeap())
            delete q;
    globals->batchQueues->clear();
    EXPECT_EQ(FileDownloadBatch::instance()->name(), QStringLiteral("Download"));
    EXPECT_EQ(FileExportBatch::instance(0)->name(), QStringLiteral("Export Files"));
}

TEST(BuiltInQueues, TheExportDialogRunsOnTheBatchAndCloses)
{
    const BuiltIns& b = firstStart();
    for (bool accept : {false, true}) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<ExportFilesDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (!dialog)
                return;
            EXPECT_EQ(dialog->parentWidget(), globals->dialogParent());
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        b.gallery->showDialog();
        EXPECT_TRUE(seen) << accept;
    }
}

// Ending the process destroys the objects, the last created first, without touching anything
// that has gone before them.
TEST(BuiltInQueuesDeathTest, DestroyedWhenTheProcessEnds)
{
    firstStart();
    EXPECT_EXIT(
        {
            FileExportBatch::instance(0);
            FileDownloadBatch::instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

LMV_XDG_SANDBOX_MAIN
