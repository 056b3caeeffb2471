// The active place of an item passes to the next one as soon as its last output is written: the
// next item renders while the earlier one still finishes (here held at the viewer's start).
#include "Asset/AssetHub.h"
#include "Asset/VersionAsset.h"
#include "Batch/BatchAsset.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "Asset/OutputFormat.h"
#include "Batch/RoundtripQueue.h"
#include "ICCManager/ICCManager.h"
#include "../../Asset/tests/ImportJobFixture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

using namespace importfixture;

namespace {

// Runs batch tests on top of an import job: SetUp points the global user home into the test's
// directory and empties the shared queue list, and TearDown undoes both.
class BatchHandover : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        AssetHub::instance();
        ensureResources(4);
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        savedHome = globals->userHome;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        QDir().mkpath(dir.path() + QStringLiteral("/user"));
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        globals->batchQueues->clear();
        container = containerFor(library, db);
        // Container id 0 counts as failure here. makePhotos passes this id to the import settings,
        // so the tests cannot go on without it.
        ASSERT_NE(container, 0u);
    }

    void TearDown() override
    {
        AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
        // Items hold raw queue pointers, so the wait for an empty stage has to come before the
        // queues are deleted.
        spinUntil([&] { return controller->snapshot().staged == 0; });
        // Queues that are neither excluded nor the round-trip instance are freed here. The clear
        // below then drops the pointers to all of them, so the next test starts with an empty
        // list.
        for (BatchQueue* q : *globals->batchQueues)
            if (!BatchQueue::isExcluded(q) && q != RoundtripQueue::instance())
                delete q;
        globals->batchQueues->clear();
        globals->userHome = savedHome;
        ImportJob::TearDown();
    }

    void makePhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            QImage image(160, 120, QImage::Format_RGB888);
            // The red value follows the index, 0 for img0 and 40 for img1, so the two pictures
            // differ in content.
            image.fill(qRgb(40 * i, 120, 200));
            const QString file = QStringLiteral("img%1.jpg").arg(i);
            ASSERT_TRUE(image.save(source + "/" + file, "JPG", 90));
            files << file;
        }
        ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
        BSqlQuery q(db, false);
        // A null remove column counts as 0 through coalesce, so such versions are kept along with
        // those that hold 0.
        ASSERT_TRUE(q.exec(QStringLiteral("select v.id, m.filename from Version v join MasterFile m on v.masterID = "
                                          "m.id where coalesce(v.remove, 0) = 0")));
        while (q.next())
            versionOf.insert(q.value(1).toString(), DbID{quint64(db), q.value(0).toULongLong()});
        // The map is keyed by file name and insert replaces an equal key, so its size is the
        // number of distinct names that got a version.
        ASSERT_EQ(versionOf.size(), count);
    }

    BString savedHome;
    unsigned long long container = 0;
    QStringList files;
    // Master file name to version id, filled by makePhotos and read when a test builds its batch
    // items.
    QMap<QString, DbID> versionOf;
};

TEST_F(BatchHandover, TheNextItemRendersWhileTheEarlierOneStillFinishes)
{
    makePhotos(2);
    const QString viewer = dir.path() + "/viewer";
    {
        QFile f(viewer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto* queue = new BatchQueue(BString("Handover"));
    auto* jpeg = new FileOutputFormat;
    jpeg->subdir = BString("v");
    jpeg->rename = BString("[oname]");
    jpeg->openexternal = true;
    jpeg->externalviewer = BString(viewer);
    jpeg->externalviewerArgs = BString("%1");
    queue->outputs.append(jpeg);
    globals->addBatchQueue(queue);

    AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    // With a single active place, img1.jpg can appear while img0 is held only if img0 has given
    // that place up. The in-flight limit of 3 leaves room for both items.
    controller->setActiveCount(1);
    controller->setInflight(3);
    const QString out = dir.path() + "/out";
    // Each item, its output written, waits here to start the viewer: it is finishing.
    externalAppLock.lock();
    for (const QString& file : files) {
        auto* item = new BatchItem;
        item->versionId = versionOf.value(file);
        item->destination = BString(out);
        item->queueName = BString(queue->name());
        item->queue = queue;
        ASSERT_TRUE(queue->queueItem(item));
    }
    // The result is stored and checked after the unlock. An assertion that left the test here
    // would keep the lock held, and the items would stay staged while TearDown waits for them.
    const bool both = spinUntil(
        [&] { return QFileInfo::exists(out + "/v/img0.jpg") && QFileInfo::exists(out + "/v/img1.jpg"); });
    // Taken while the lock still holds both items; after the unlock they can finish and the
    // finishing count could already have dropped from 2.
    const BatchControllerAsset::Snapshot held = controller->snapshot();
    externalAppLock.unlock();
    EXPECT_TRUE(both) << "one item held while finishing kept the other from rendering";
    EXPECT_EQ(held.active, 0) << "both items have written their output";
    EXPECT_EQ(held.finishing, 2);
    EXPECT_TRUE(spinUntil([&] { return controller->snapshot().staged == 0 && !controller->snapshot().running; }));
    EXPECT_EQ(controller->snapshot().failed, 0);
}

} // namespace
