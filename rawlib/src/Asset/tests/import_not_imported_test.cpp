// A folder import that meets files it cannot read: the readable ones are imported, each left-out
// file is named with the reason in the job's result, and the import manager hands that list on
// when the job ends.
#include "../../../testsupport/DngFixture.h"

#include "ImportJobFixture.h"

#include <QHash>
#include <QPair>
#include <QVector>

using namespace importfixture;

namespace {

class ImportNotImported : public ImportJob
{
protected:
    // Live versions whose master file is `name`: what the grid shows.
    int versionsOf(const QString& name)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select count(*) from Version v join MasterFile m on v.masterID = m.id "
                                 "where m.filename = ? and coalesce(v.remove, 0) = 0"));
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    // A good JPEG, and a DNG cut off after its first 3000 bytes.
    void writeFolder()
    {
        ASSERT_TRUE(writeJpeg(source + "/good.jpg", "Acme Co.", "X-100 II", 1, QStringLiteral("2021:06:05 10:20:30")));
        DngFixture::Options o;
        o.photo = QImage(64, 48, QImage::Format_RGB888);
        o.photo.fill(qRgb(120, 140, 90));
        DngFixture::Result r;
        const QString whole = dir.path() + "/whole.dng";
        ASSERT_TRUE(DngFixture::write(whole, o, r));
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(source + "/short.dng");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(in.read(3000)), 3000);
    }
};

TEST_F(ImportNotImported, TheJobNamesEachFileItLeftOutWithTheReason)
{
    writeFolder();
    const unsigned long long container = containerFor(library, db);
    AssetPtr<FolderImportAsset> job;
    ASSERT_EQ(runJob(newOwnJob(settings(2, container)), 10000, &job), 0);
    EXPECT_EQ(versionsOf("good.jpg"), 1);
    EXPECT_EQ(versionsOf("short.dng"), 0);
    const QStringList left = job->notImported();
    ASSERT_EQ(left.size(), 1) << left.join('\n').toStdString();
    EXPECT_TRUE(left.first().startsWith(source + "/short.dng: ")) << left.first().toStdString();
    // The reader's own reason, not only that the file was left out.
    EXPECT_TRUE(left.first().contains("past the end of the file")) << left.first().toStdString();
}

TEST_F(ImportNotImported, TheManagerHandsTheListOnWhenTheJobEnds)
{
    writeFolder();
    ImportManager* manager = startedImportManager();
    // Heard on this thread, as a window hears it: the job ends on one of the scheduler's.
    QVector<QPair<QUuid, QStringList>> ended;
    QObject listener;
    QObject::connect(manager, &ImportManager::importEnded, &listener,
                     [&ended](const QUuid& uid, const QStringList& files) { ended.append(qMakePair(uid, files)); });
    const QUuid uid = newJob(settings(2, containerFor(library, db)));
    manager->jobAdded();
    ASSERT_TRUE(spinUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended.first().first, uid);
    const QStringList left = ended.first().second;
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(source + "/short.dng: "));

    // A job that left nothing out says so with an empty list.
    ASSERT_TRUE(QFile::remove(source + "/short.dng"));
    ASSERT_TRUE(writeJpeg(source + "/second.jpg", "Acme Co.", "X-100 II", 1, QStringLiteral("2021:06:05 10:20:31"), 4));
    newJob(settings(2, containerFor(library, db)));
    manager->jobAdded();
    ASSERT_TRUE(spinUntil([&] { return ended.size() == 2; }));
    EXPECT_TRUE(ended.at(1).second.isEmpty());
}

// Refused files of a copy or move import leave nothing in the library: a cut file and one of lossy
// JPEG tiles (refused, with the reason, before they become masters) and one whose image is too
// small to read (refused once its master is made), with their sidecars. A moved file and its
// sidecar go back where they were, whole.
class ImportRefusedPlacement : public ImportNotImported, public ::testing::WithParamInterface<int>
{
};

TEST_P(ImportRefusedPlacement, RefusedFilesAreNotLeftInTheLibrary)
{
    const int moveCopy = GetParam();
    writeFolder();
    DngFixture::Options o;
    o.photo = QImage(64, 48, QImage::Format_RGB888);
    o.photo.fill(qRgb(90, 140, 120));
    o.cropX = o.cropY = 0;
    o.cropWidth = o.cropHeight = 4;
    DngFixture::Result r;
    ASSERT_TRUE(DngFixture::write(source + "/tiny.dng", o, r));
    // Lossy (DCT) JPEG tiles under the lossless compression value, as a cinema camera writes them.
    DngFixture::Options lossy;
    lossy.photo = o.photo;
    lossy.storage = DngFixture::Storage::LossyJpeg;
    lossy.lossyCompression = 7;
    lossy.whiteLevel = 255;
    std::fill(std::begin(lossy.black), std::end(lossy.black), 0);
    ASSERT_TRUE(DngFixture::write(source + "/dct.dng", lossy, r));
    ASSERT_TRUE(writeSidecar(source + "/short.xmp", 3, {"cut"}));
    ASSERT_TRUE(writeSidecar(source + "/tiny.xmp", 4, {"small"}));
    const QStringList refused = {"short.dng", "short.xmp", "tiny.dng", "tiny.xmp", "dct.dng"};
    QHash<QString, QByteArray> before;
    for (const QString& name : refused)
        before.insert(name, digest(source + "/" + name));

    AssetPtr<FolderImportAsset> job;
    ASSERT_EQ(runJob(newOwnJob(settings(moveCopy, containerFor(library, db))), 10000, &job), 0);
    const QStringList left = job->notImported();
    EXPECT_EQ(left.size(), 3) << left.join('\n').toStdString();
    EXPECT_EQ(left.filter(source + "/dct.dng: lossy JPEG tiles").size(), 1) << left.join('\n').toStdString();
    EXPECT_EQ(versionsOf("good.jpg"), 1);
    EXPECT_EQ(QDir(library + "/in").entryList(QDir::Files | QDir::Hidden), QStringList{"good.jpg"});
    for (const QString& name : refused)
        EXPECT_EQ(digest(source + "/" + name), before.value(name)) << name.toStdString();
    // Nor is a master of them left live in the catalogue.
    BSqlQuery q(db, false);
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from MasterFile where coalesce(remove, 0) = 0 and "
                                      "filename in ('short.dng', 'tiny.dng', 'dct.dng')")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, ImportRefusedPlacement, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "Copy" : "Move");
                         });

} // namespace
