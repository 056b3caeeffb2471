// The raw data and decoded raw data assets of a catalogue master over a generated DNG: the bytes
// and samples of the file, every way their runs fail (with the code and the message each gives),
// and invalidation, which waits for the last use to end and makes the next wait read the file
// again. Where no file can make the reader misbehave, the DNG reader is scripted.
#include "../../../testsupport/ThreadState.h"
#include "../../../testsupport/DngFixture.h"

#include "Asset/AssetManager.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Asset/RawDataAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Metadata/ExifList.h"
#include "Utilities/BError.h"
#include "cameras/DngReader.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "QtApp.h"
#include "TestAssets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Guards lines(), because Qt calls the installed handler on whichever thread logs and the asset
// runs may log from background threads.
QMutex s_linesLock;
// Returns a reference that carries no lock of its own, so a caller holds s_linesLock for as long
// as it touches the list.
QStringList& lines()
{
    static QStringList l;
    return l;
}

// Stands in for Qt's message handler during waitLogged(). It drops the severity and context and
// keeps one list entry per message, which is what lets the tests check order and message
// boundaries.
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker l(&s_linesLock);
    lines().append(text);
}

// Walks the linked list of factories from its head and takes the first exact match. An unknown
// name gives nullptr, which SetUp() asserts against.
CameraReaderFactory* entryNamed(const QString& qualName)
{
    for (CameraReaderFactory* e = CameraReaderFactory::s_list; e; e = e->next())
        if (e->qualName() == qualName)
            return e;
    return nullptr;
}

// The DNG reader with one step replaced.
class ScriptedDng : public DngReader
{
public:
    // EmptyExtract replaces the extraction only. The other three leave extraction to the real
    // reader, so that the raw bytes are good and the failure comes from the decode.
    enum Script { EmptyExtract, DecodeFails, DecodeGivesNothing, DecodeThrows };
    ScriptedDng(ICameraReaderEngine* engine, Script script) : DngReader(engine), m_script(script) {}

    // Nonzero means success here. EmptyExtract leaves raw untouched, so the caller sees a
    // successful call with no bytes behind it.
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override
    {
        if (m_script == EmptyExtract)
            return 1; // success, with nothing read
        return DngReader::extractRawData(raw);
    }
    // Zero reports failure, nonzero success. The three decode scripts return or throw without
    // writing to out or bits, and EmptyExtract falls to the default branch.
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override
    {
        switch (m_script) {
        case DecodeFails:
            return 0;
        case DecodeGivesNothing:
            // Success is claimed while out stays empty, so the run has to notice the missing
            // samples by itself; the test expects its "no data" message.
            return 1;
        case DecodeThrows:
            // The run is expected to end with the code carried by this error, not with the general
            // code 1.
            throw BError(QStringLiteral("the decoder met a broken strip"), IBError::CorruptJpegData);
        default:
            return DngReader::decompressRawData(out, raw, bits, cancel);
        }
    }

private:
    Script m_script;
};

class RawDataAssets : public Catalogue
{
protected:
    // Runs before each test. The catalogue and the factories come first, then the folder asset
    // that master() needs, and last the DNG file the tests read.
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        // The factory list outlives a single test, so the camera descriptor is added once per
        // process. The flag is set before the assertions, so a failed attempt is not repeated by
        // the next test.
        static bool added = false;
        if (!added) {
            added = true;
            // This local pointer hides the member dng inside the block; the DngFixture::write()
            // call further down fills the member.
            CameraReaderFactory* dng = entryNamed(QStringLiteral("DngReader"));
            ASSERT_NE(dng, nullptr);
            CameraDescriptor* d = dng->getAnyCameraDescriptor();
            ASSERT_NE(d, nullptr);
            d->setModelName(QStringLiteral("Test Camera"));
            // A descriptor that add() turns down still belongs to this function and is deleted
            // here.
            if (!dng->add(d))
                delete d;
        }
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        // The folder must have finished its run before a master is asked for, since master() looks
        // files up by the folder's database id.
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);

        DngFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/coffee.png"));
        o.reference = false;
        // Besides writing the file, this fills dng with the raw width and height from which the
        // first test works out the expected sizes.
        ASSERT_TRUE(DngFixture::write(folderPath + QStringLiteral("/shot.dng"), o, dng));
    }

    // Background runs of the master's children must end before the catalogue goes.
    void TearDown() override
    {
        // Polls the master and its four children until none is active. A child pointer may be
        // null, which the loop condition skips.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            for (Asset* a : {static_cast<Asset*>(m.get()), static_cast<Asset*>(m->exifAsset().get()),
                             static_cast<Asset*>(m->cameraReaderAsset().get()),
                             static_cast<Asset*>(m->rawDataAsset().get()),
                             static_cast<Asset*>(m->unCompressedRawDataAsset().get())})
                while (a && a->isActive())
                    QThread::msleep(1);
        // The references are dropped while the catalogue still stands, before the base class takes
        // it down.
        masters.clear();
        Catalogue::TearDown();
    }

    // Runs the master on the calling thread, so it is complete on return. The copy kept in masters
    // holds it alive after the caller's pointer goes and lets TearDown() wait for its children.
    AssetPtr<ImageMasterAsset> master(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        masters.append(m);
        return m;
    }

    // The master's reader, ready.
    CameraReader* readyReader(const AssetPtr<ImageMasterAsset>& m, AutoUser& user)
    {
        // Both waits record their uses in the caller's user. The raw pointer returned is meant to
        // be used while that user and the master live.
        AssetPtr<CameraReaderAsset> r = m->cameraReaderAsset();
        EXPECT_EQ(r->waitBlock(user), 0);
        AssetPtr<ExifAsset> e = m->exifAsset();
        EXPECT_EQ(e->waitBlock(user), 0);
        return r->cameraReader();
    }

    // Clears the list, then collects messages only while the wait lasts, so logged() afterwards
    // holds this wait's output. The lock is released before the wait because collect() takes the
    // same lock, and holding it here would deadlock.
    static int waitLogged(Asset* asset, AutoUser& user)
    {
        {
            QMutexLocker l(&s_linesLock);
            lines().clear();
        }
        QtMessageHandler previous = qInstallMessageHandler(collect);
        const int error = asset->waitBlock(user);
        qInstallMessageHandler(previous);
        return error;
    }

    // Returns a copy made under the lock, so the caller can search it without holding the lock.
    static QStringList logged()
    {
        QMutexLocker l(&s_linesLock);
        return lines();
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    DngFixture::Result dng;
    // Every master handed out by master(), kept until TearDown() has seen its runs end.
    QList<AssetPtr<ImageMasterAsset>> masters;
};

// Here size() counts samples, not bytes, so it sizes the vector directly. The caller keeps a use
// of the asset meanwhile, as an invalidation would otherwise be free to drop the samples.
std::vector<uint16_t> samplesOf(UnCompressedRawDataAsset& u)
{
    std::vector<uint16_t> v(size_t(u.samples.size()));
    TBufferedPointer<unsigned short> cursor(u.samples);
    cursor.seek(0);
    cursor.copyTo(v.data(), (unsigned long)v.size());
    return v;
}

TEST_F(RawDataAssets, ReadTheFileAndDecodeItsSamples)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
    AutoUser user;
    AssetPtr<RawDataAsset> raw = m->rawDataAsset();
    ASSERT_EQ(raw->waitBlock(user), 0);
    EXPECT_TRUE(raw->valid());
    // 16-bit samples of the whole raw area.
    EXPECT_EQ(raw->data().size(), uint64_t(dng.rawWidth) * dng.rawHeight * 2);

    AssetPtr<UnCompressedRawDataAsset> u = m->unCompressedRawDataAsset();
    ASSERT_EQ(u->waitBlock(user), 0);
    EXPECT_TRUE(u->valid());
    EXPECT_TRUE(u->decoded);
    EXPECT_TRUE(u->rawData.isNull()) << "the decoded asset lets the raw bytes go";
    const std::vector<uint16_t> s = samplesOf(*u);
    ASSERT_EQ(s.size(), size_t(dng.rawWidth) * dng.rawHeight);
    // A buffer of the right size filled with zeros would pass the size check, so at least one
    // sample must be above zero.
    EXPECT_GT(*std::max_element(s.begin(), s.end()), 0) << "samples decoded";
}

// Each failure: the run's code and the messages it leaves, in order.
TEST_F(RawDataAssets, EveryFailureEndsTheRunWithItsCodeAndSaysWhy)
{
    const QString path = folderPath + QStringLiteral("/shot.dng");
    struct Case
    {
        const char* what;
        // Sets the case up and returns the asset to wait for.
        std::function<Asset*(AutoUser&)> make;
        int code;
        // Parts of messages, matched with contains(). An empty list makes no demand on the log.
        QStringList messages;
    };
    AssetPtr<Asset> keep; // the asset under test outlives the case's set-up
    // The lambdas hold keep and the fixture by reference and run one at a time in the loop below,
    // so building the table creates no asset.
    const Case cases[] = {
        {"raw data without a master",
         [&](AutoUser&) {
             keep = AssetPtr<Asset>(new RawDataAsset(AssetPtr<ImageMasterAsset>()));
             return keep.get();
         },
         1, {QStringLiteral("RawDataAsset::run() - no image master")}},
        {"decoded data without a master",
         [&](AutoUser&) {
             keep = AssetPtr<Asset>(new UnCompressedRawDataAsset(AssetPtr<ImageMasterAsset>()));
             return keep.get();
         },
         1, {}},
        {"the reader reads nothing",
         [&](AutoUser& user) {
             AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
             CameraReader* reader = readyReader(m, user);
             // The plugin is swapped after the reader and the Exif data are ready, so their runs
             // use the real reader and only the extraction or the decode can fail.
             reader->setPlugin(new ScriptedDng(reader, ScriptedDng::EmptyExtract), false);
             keep = AssetPtr<Asset>(m->unCompressedRawDataAsset().get());
             return keep.get();
         },
         1, {QStringLiteral("UnCompressedRawDataAsset::run() raw data is invalid")}},
        {"the decoder fails",
         [&](AutoUser& user) {
             AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
             CameraReader* reader = readyReader(m, user);
             reader->setPlugin(new ScriptedDng(reader, ScriptedDng::DecodeFails), false);
             keep = AssetPtr<Asset>(m->unCompressedRawDataAsset().get());
             return keep.get();
         },
         1,
         {QStringLiteral("Error decoding file: "), QStringLiteral("UnCompressedRawDataAsset::run() reached the end")}},
        {"the decoder gives no samples",
         [&](AutoUser& user) {
             AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
             CameraReader* reader = readyReader(m, user);
             reader->setPlugin(new ScriptedDng(reader, ScriptedDng::DecodeGivesNothing), false);
             keep = AssetPtr<Asset>(m->unCompressedRawDataAsset().get());
             return keep.get();
         },
         1, {QStringLiteral("UnCompressedRawDataAsset::run() - no data")}},
        {"the decoder throws",
         [&](AutoUser& user) {
             AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
             CameraReader* reader = readyReader(m, user);
             reader->setPlugin(new ScriptedDng(reader, ScriptedDng::DecodeThrows), false);
             keep = AssetPtr<Asset>(m->unCompressedRawDataAsset().get());
             return keep.get();
         },
         IBError::CorruptJpegData, {QStringLiteral("the decoder met a broken strip")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new user for each case, so uses recorded for one case do not carry over into the next.
        AutoUser user;
        Asset* asset = k.make(user);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(waitLogged(asset, user), k.code);
        EXPECT_FALSE(asset->valid());
        const QStringList got = logged();
        // The messages appear in order, each in one message of its own.
        int at = 0;
        // The search goes on from just after the last match. For wanted A, B and a log of x, A, y,
        // B, at stops at 1, moves to 2, stops at 3 and ends at 4. A missing message leaves at
        // beyond the end, so later ones are reported too, without reading outside the list.
        for (const QString& want : k.messages) {
            while (at < got.size() && !got.at(at).contains(want))
                ++at;
            EXPECT_LT(at, got.size()) << "no message " << want.toStdString() << " in order in\n"
                                      << got.join(QLatin1Char('\n')).toStdString();
            ++at;
        }
        // The cast gives null for the raw data case, which has no such member to check.
        if (auto* u = dynamic_cast<UnCompressedRawDataAsset*>(asset)) {
            EXPECT_TRUE(u->rawData.isNull()) << "a failed decode keeps no raw bytes";
        }
        if (QFile::exists(path + QStringLiteral(".away")))
            QFile::rename(path + QStringLiteral(".away"), path);
        keep.reset();
        // The list still holds the masters of earlier cases, so they are dissociated again along
        // with the newest one.
        for (const AssetPtr<ImageMasterAsset>& m : masters)
            m->dissociate();
    }
}

// A file its reader cannot read: the raw data's run ends with the reader's own code, and so does
// the decode's.
TEST_F(RawDataAssets, AReaderThatFailedPassesItsCodeOn)
{
    QFile junk(folderPath + QStringLiteral("/junk.dng"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A DNG is a TIFF file and starts with II or MM; a run of one repeated byte has no such
    // header, so the reader cannot parse it.
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("junk.dng"));
    AutoUser user;
    const int readerCode = m->cameraReaderAsset()->waitBlock(user);
    // With a zero code the comparisons below would accept success as a match, so the test stops
    // here in that case.
    ASSERT_NE(readerCode, 0);
    AssetPtr<RawDataAsset> raw = m->rawDataAsset();
    EXPECT_EQ(raw->waitBlock(user), readerCode);
    EXPECT_FALSE(raw->valid());
    AssetPtr<UnCompressedRawDataAsset> u = m->unCompressedRawDataAsset();
    EXPECT_EQ(u->waitBlock(user), readerCode);
    EXPECT_FALSE(u->valid());
}

// The path follows two tabs, in a message of its own.
TEST_F(RawDataAssets, AFailedExtractionNamesTheFileOnALineOfItsOwn)
{
    const QString path = folderPath + QStringLiteral("/shot.dng");
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
    AutoUser user;
    // The reader and the Exif data must be ready while the file exists. Otherwise their own runs
    // would fail first and the extraction would never be reached.
    readyReader(m, user);
    ASSERT_TRUE(QFile::remove(path));
    AssetPtr<RawDataAsset> raw = m->rawDataAsset();
    EXPECT_EQ(waitLogged(raw.get(), user), 1);
    const QStringList got = logged();
    // indexOf() matches the whole string, so this message must stand alone, with the path in the
    // next entry.
    const int i = got.indexOf(QStringLiteral("RawDataAsset::run() - extract raw data returned an error"));
    ASSERT_GE(i, 0) << got.join(QLatin1Char('\n')).toStdString();
    ASSERT_LT(i + 1, got.size());
    EXPECT_TRUE(got.at(i + 1).startsWith(QStringLiteral("\t\t"))) << got.at(i + 1).toStdString();
    EXPECT_TRUE(got.at(i + 1).trimmed() == QStringLiteral("\"%1\"").arg(path)) << got.at(i + 1).toStdString();
}

// invalidate() returns only once the consumer's use has ended; then the bytes are gone and the
// next wait reads the file again (here it has gone, so that wait fails).
template <class A>
void invalidateWaitsForTheUseAndDropsTheData(const AssetPtr<A>& asset, const std::function<uint64_t()>& size,
                                             const QString& path)
{
    // The size comes through a callback because the two asset types keep their data in different
    // members.
    AutoUser consumer;
    ASSERT_EQ(asset->waitBlock(consumer), 0);
    ASSERT_GT(size(), 0u);
    ASSERT_GT(asset->uses(), 0);
    std::atomic<bool> returned{false};
    // Stays 0 until the thread has started and stored its own id.
    std::atomic<pid_t> invalidator{0};
    std::thread t([&] {
        invalidator = lmvtest::currentThreadId();
        asset->invalidate();
        returned = true;
    });
    // Until the invalidation is seen asleep, waiting for the consumer, or has returned.
    lmvtest::waitUntilWaiting(invalidator, [&] { return returned.load(); });
    // These checks are EXPECT and not ASSERT, since an early return before join() would destroy a
    // running std::thread and end the process.
    EXPECT_FALSE(returned.load()) << "returned while a consumer used the asset";
    EXPECT_TRUE(asset->valid());
    EXPECT_GT(size(), 0u) << "dropped while a consumer used it";
    // This has to come before join(): invalidate() waits for this use to end, so joining first
    // would block both threads for good.
    consumer.clear();
    t.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(asset->valid());
    EXPECT_EQ(size(), 0u);

    // With the file gone, code 0 from the next wait would mean that old data had been served.
    ASSERT_TRUE(QFile::remove(path));
    AutoUser again;
    EXPECT_EQ(asset->waitBlock(again), 1) << "the next wait did not read the file again";
}

TEST_F(RawDataAssets, InvalidatingTheRawDataWaitsForItsUseAndReadsTheFileAgain)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
    AssetPtr<RawDataAsset> raw = m->rawDataAsset();
    invalidateWaitsForTheUseAndDropsTheData<RawDataAsset>(
        raw, [&] { return raw->data().size(); }, folderPath + QStringLiteral("/shot.dng"));
}

TEST_F(RawDataAssets, InvalidatingTheSamplesWaitsForTheirUseAndDecodesAgain)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("shot.dng"));
    // The decoded asset has let its raw bytes go, so decoding again needs the raw data anew. With
    // the file removed, that chain ends in code 1.
    AssetPtr<UnCompressedRawDataAsset> u = m->unCompressedRawDataAsset();
    invalidateWaitsForTheUseAndDropsTheData<UnCompressedRawDataAsset>(
        u, [&] { return u->samples.size(); }, folderPath + QStringLiteral("/shot.dng"));
}

}
