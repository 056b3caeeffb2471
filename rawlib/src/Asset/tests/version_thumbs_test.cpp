// A version's thumbnail and preview: where the JPEG comes from and its fall-backs, the resets
// and when they announce, the stored JPEG forms, the thumbnail image, and the mip levels of the
// writer and the live thumbnail.
#include "Asset/AssetManager.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/StackTile.h"
#include "Asset/ThumbQImageAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionJpegAssets.h"
#include "Asset/VersionThumbAsset.h"
#include "Asset/VersionWriterAsset.h"

#include "Utilities/Image/BImage.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "TestAssets.h"
#include "../../Pipe/tests/PipeTestFilters.h"

#include "Commands/Commander.h"
#include "Pipe/JpegRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSemaphore>

namespace {
const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

QByteArray jpegBytes(const QSize& size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // QBuffer writes into the array it points at, so `bytes` holds the whole JPEG once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Blocks until the asset has run, with a local user that lasts as long as the wait. Callers that
// expect a fall-back ignore the result, as a first source may fail.
int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

// A thumbnail whose state the table below sets, counting its announcements.
class CountingThumb : public VersionThumbAsset
{
public:
    // The version is null, so this thumbnail is for testing reset and is not run.
    CountingThumb() : VersionThumbAsset(AssetPtr<VersionAsset>()) {}
    void set(bool valid, ThumbSource state)
    {
        // Writes the base's members directly, which gives any pair of validity and state without a
        // run that would lead there.
        m_valid = valid;
        m_state = state;
    }
    // Replaces the base's announcement, so nothing is sent and each call adds exactly one.
    void sendAssetChanged() override { ++announced; }
    int announced = 0;
};

class VersionThumbs : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        setUpCatalogue();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        // The tests work on a copy, which leaves the test data untouched, and it is in place
        // before the folder's path asset runs.
        QFile::copy(kPhotos + QStringLiteral("chelsea_orient6.jpg"), folderPath + QStringLiteral("/IMG_0001.JPG"));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        runBlocking(folder.get());
        versions = VersionAllocator::instance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `versions` without checking it.
        ASSERT_NE(versions, nullptr);
    }

    AssetPtr<ImageMasterAsset> master(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericJpeg");
        assets->masterTable.updateItem(row);
        // The row was changed behind a master that had already run. Letting it go and running a
        // newly fetched one makes the returned master work from the updated row.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    // Makes a version with default settings stored and its first run done. It sets no thumbnail
    // id; tests that want a stored thumbnail call giveThumb afterwards.
    AssetPtr<VersionAsset> newVersion()
    {
        AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(versions->findAsset(id)));
        EXPECT_EQ(runBlocking(v.get()), 0);
        return v;
    }

    // Stores `bytes` as the version's thumbnail blob.
    void giveThumb(const AssetPtr<VersionAsset>& v, const QByteArray& bytes)
    {
        ThumbTable::ThumbTableData data;
        // Points into `bytes` without copying, so the array must stay alive and unchanged until
        // addThumb returns. The cast only fits the field's non-const type.
        data.data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        data.size = quint32(bytes.size());
        VersionTableItem row = v->row();
        row.thumbID = assets->thumbTable.addThumb(data, db);
        // A failed ASSERT leaves this helper but not the calling test, which then goes on without
        // a stored thumbnail.
        ASSERT_TRUE(row.thumbID.isValid());
        ASSERT_TRUE(assets->versionTable.updateItem(row));
        // The table and the asset each hold a row, so both are given the new id.
        v->setRow(row);
    }

    AssetPtr<VersionThumbAsset> thumbOf(const AssetPtr<VersionAsset>& v)
    {
        return AssetPtr<VersionThumbAsset>(AssetRef(v->thumb()));
    }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    VersionAllocator* versions = nullptr;
};

} // namespace

TEST(VersionThumbLevels, WriterAndLiveThumbnailLevels)
{
    // In each row the longer side shifted by the thumbnail level is at most 512, and one level
    // lower it is still above 512: 6000 >> 4 is 375, but 6000 >> 3 is 750. A side of exactly 512
    // stays at level 0.
    const struct {
        QSize full;
        int thumb;
        int preview;
    } cases[] = {
        {QSize(6000, 4000), 4, 2},
        {QSize(1600, 1200), 2, 1},
        {QSize(800, 600), 1, 0},
        {QSize(512, 300), 0, 0},
        {QSize(300, 5000), 4, 0}, // the longer side decides the thumbnail, the width the preview
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionWriterAsset::thumbnailLevel(c.full), c.thumb) << c.full.width();
        // Writer and live thumbnail are held to the same column, so a version's thumbnail keeps
        // its size when it changes between a written JPEG and the live pipe.
        EXPECT_EQ(ThumbQImageAsset::liveMipLevel(c.full), c.thumb) << c.full.width();
        const int w = c.full.width();
        // The preview level is found by asking for the width at a level, so a plain shift stands
        // in for a real pipe. A width of 1600 is still reduced, to 800, while 6000 stops at 1500,
        // level 2.
        EXPECT_EQ(VersionWriterAsset::previewLevel([&](int level) { return w >> level; }), c.preview) << w;
    }
    // The live thumbnail's image size at its level.
    EXPECT_EQ(QSize(6000 >> 4, 4000 >> 4), QSize(375, 250));
    EXPECT_EQ(ThumbQImageAsset::liveMipLevel(QSize(1000, 800)), 1);
}

TEST(VersionThumbResets, AnnouncesByStateAndReason)
{
    testApp();
    MemoryManager::instance();
    using T = VersionThumbAsset;
    using V = VersionAsset;
    // For a valid thumbnail the state decides. One from the live pipe announces an edit but not a
    // write or going cold; one from the version's JPEG ignores an edit and announces a write or
    // going hot. The last two rows turn silent pairs into announcing ones just by starting
    // invalid.
    const struct {
        bool valid;
        T::ThumbSource state;
        V::ThumbChangeType reason;
        bool announces;
    } cases[] = {
        {true, T::ThumbLivePipe, V::SettingsEdited, true},
        {true, T::ThumbLivePipe, V::Written, false},
        {true, T::ThumbLivePipe, V::BecameCold, false},
        {true, T::ThumbFromVersion, V::SettingsEdited, false},
        {true, T::ThumbFromVersion, V::BecameHot, true},
        {true, T::ThumbFromVersion, V::Written, true},
        {true, T::ThumbFromVersion, V::BecameCold, false},
        {true, T::ThumbFromMaster, V::SettingsEdited, true},
        {true, T::ThumbNone, V::BecameCold, true},
        {false, T::ThumbFromVersion, V::SettingsEdited, true},
        {false, T::ThumbLivePipe, V::Written, true},
    };
    for (const auto& c : cases) {
        // A new thumbnail for each row starts the count at 0 and carries over no hot check from
        // the row before.
        AssetPtr<CountingThumb> t(new CountingThumb);
        t->set(c.valid, c.state);
        t->reset(c.reason);
        EXPECT_EQ(t->announced, c.announces ? 1 : 0) << c.state << " reason " << c.reason;
        // Silent or not, a reset leaves the thumbnail invalid and its source undecided, so the
        // next run has to choose again.
        EXPECT_FALSE(t->valid());
        EXPECT_EQ(t->state(), T::ThumbUndecided);
    }
    AssetPtr<CountingThumb> t(new CountingThumb);
    t->reset(V::BecameHot);
    EXPECT_TRUE(t->hotCheck());
    t->reset(V::Written);
    EXPECT_TRUE(t->hotCheck()) << "only hot and cold change the hot check";
    t->reset(V::BecameCold);
    EXPECT_FALSE(t->hotCheck());
}

TEST(PostImageSettings, DefaultsPassTheWholeImageUnchanged)
{
    PostImageExtraPipeSettings s;
    EXPECT_TRUE(s.region.isNull());
    EXPECT_EQ(s.outputSize(QSize(640, 427)), QSize(640, 427));
    EXPECT_FALSE(s.converts());
    EXPECT_FALSE(s.sharpen);
    EXPECT_TRUE(s.stack.isNull());
    s.inputProfile = BString("a.icc");
    EXPECT_FALSE(s.converts()) << "one profile alone converts nothing";
    // Both profiles are now set, but they are the same, so there is still nothing to convert; it
    // takes two different names.
    s.outputProfile = BString("a.icc");
    EXPECT_FALSE(s.converts());
    s.outputProfile = BString("b.icc");
    EXPECT_TRUE(s.converts());
    s.scale = 0.5;
    s.region = QRect(0, 0, 5, 3);
    // The region replaces the given image size: 5 x 3 at scale 0.5 is 2.5 x 1.5, which rounds to 3
    // x 2. The 640 x 427 plays no part.
    EXPECT_EQ(s.outputSize(QSize(640, 427)), QSize(3, 2)) << "halves round up";
}

TEST_F(VersionThumbs, WrittenThumbnailShowsInWorkingSpaceZero)
{
    AssetPtr<VersionAsset> v = newVersion();
    giveThumb(v, jpegBytes(QSize(160, 120), Qt::red));
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(runBlocking(t.get()), 0);
    EXPECT_TRUE(t->valid());
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbFromVersion);
    // The working space tells the sources apart: 0 for the version's own JPEG here, 1 for the
    // master's in the next test.
    EXPECT_EQ(t->workingSpace(), 0);
    EXPECT_EQ(t->jpegSize(), QSize(160, 120));
    AssetPtr<TileStack> stack;
    {
        // The stack is read with the wait list's lock held. The pointer keeps it alive, so the
        // checks below can run after the lock is released.
        QMutexLocker lock(t->waitList()->lock());
        stack = t->tileStack();
    }
    ASSERT_FALSE(stack.isNull());
    EXPECT_EQ(stack->size(), QSize(160, 120));
    EXPECT_EQ(stack->workingSpace(), 0);
    EXPECT_FALSE(stack->childAsset(QStringLiteral("JpegRenderer")).isNull());

    // The thumbnail image holds the tiles' high bytes.
    AssetPtr<ThumbQImageAsset> image(new ThumbQImageAsset(v));
    EXPECT_EQ(runBlocking(image.get()), 0);
    const QImage got = image->image();
    ASSERT_EQ(got.size(), QSize(160, 120));
    const QRgb centre = got.pixel(80, 60);
    // The limits are loose because the red went through lossy JPEG coding; they still tell red
    // from a swapped channel order or an empty image.
    EXPECT_GT(qRed(centre), 200);
    EXPECT_LT(qGreen(centre), 60);
    EXPECT_LT(qBlue(centre), 60);
}

TEST_F(VersionThumbs, WithoutThumbIdTheMastersThumbnailInWorkingSpaceOne)
{
    AssetPtr<VersionAsset> v = newVersion();
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
    EXPECT_EQ(runBlocking(t.get()), 0);
    // The master's thumbnail, or nothing when its file offers none: never the version's.
    EXPECT_NE(t->state(), VersionThumbAsset::ThumbFromVersion);
    EXPECT_EQ(t->workingSpace(), 1);
}

TEST_F(VersionThumbs, UnreadableJpegGivesNoneForThumbnail)
{
    AssetPtr<VersionAsset> v = newVersion();
    // The blob is stored and its id is valid, so the lookup works and it is the decoding that
    // fails.
    giveThumb(v, QByteArray("this is no jpeg at all"));
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
    EXPECT_EQ(runBlocking(t.get()), 0);
    EXPECT_TRUE(t->valid()) << "a failure shows as a null stack, not an error";
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbNone);
    // Held to the end of the test, since tileStack() is read under this lock.
    QMutexLocker lock(t->waitList()->lock());
    EXPECT_TRUE(t->tileStack().isNull());
}

TEST_F(VersionThumbs, MissingBlobFallsBackToTheMaster)
{
    AssetPtr<VersionAsset> v = newVersion();
    VersionTableItem row = v->row();
    row.thumbID = DbID(db, 987654); // names a row that is not there
    // Sets the row on the asset alone and leaves the table as it was; the thumbnail's run meets
    // the bad id through the version.
    v->setRow(row);
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
    // The result is not checked, because this run may fail. The loop allows up to three more runs,
    // and a thumbnail that never settles fails the check after it.
    runBlocking(t.get());
    // The version's JPEG failed; the next run goes to the master.
    for (int i = 0; i < 3 && !t->valid(); ++i)
        runBlocking(t.get());
    EXPECT_TRUE(t->valid());
    EXPECT_NE(t->state(), VersionThumbAsset::ThumbFromVersion);
    EXPECT_EQ(t->workingSpace(), 1);
}

TEST_F(VersionThumbs, PreviewResetKeepsItsSource)
{
    AssetPtr<VersionAsset> v = newVersion();
    AssetPtr<VersionPreviewAsset> p(AssetRef(v->preview()));
    ASSERT_FALSE(p.isNull());
    runBlocking(p.get());
    for (int i = 0; i < 3 && !p->valid(); ++i)
        runBlocking(p.get());
    // The source is meaningful only once a run has settled it, so the test stops here if none did.
    ASSERT_TRUE(p->valid());
    // No preview file was written: the version's preview fails and the master's is used.
    const VersionPreviewAsset::PreviewSource fellBack = p->state();
    EXPECT_NE(fellBack, VersionPreviewAsset::PreviewFromVersion);
    p->reset();
    EXPECT_FALSE(p->valid());
    // Unlike the thumbnail's reset, which goes back to undecided, the preview's reset clears
    // validity and keeps the source it had fallen back to.
    EXPECT_EQ(p->state(), fellBack);
}

namespace {

// A version without a catalogue row whose first run waits until the test lets it finish.
class HeldVersion : public VersionAsset
{
public:
    HeldVersion() : VersionAsset(BaseAssetPtr(), heldAllocator(), DbID()) {}
    static Allocator* heldAllocator()
    {
        // Created on first use and never deleted, so it outlives the assets made with it.
        // SyntheticVersion uses the same allocator.
        static AnonAllocator* s_alloc = new AnonAllocator(nullptr, 1000, false, QStringLiteral("HeldVersions"));
        return s_alloc;
    }
    bool valid() override { return m_done.load(); }
    // No master, so the thumbnail under test has no other source to turn to.
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    TMReturnStatus run() override
    {
        // A handshake with the test: `started` tells it that the run has begun, then the run
        // sleeps until the test releases `go`. Validity is set before finishRun, so whoever wakes
        // on the finished run finds the version valid.
        started.release();
        go.acquire();
        m_done = true;
        return finishRun(0);
    }
    // Both start with no permits, so each acquire waits for the other side's release.
    QSemaphore started, go;

private:
    // Atomic because the run sets it on one thread while valid() may be called on another.
    std::atomic<bool> m_done{false};
};

class RunCountingThumb : public VersionThumbAsset
{
public:
    using VersionThumbAsset::VersionThumbAsset;
    TMReturnStatus run() override
    {
        // Counted on entry, so a run that blocks and is later entered again counts twice.
        ++runs;
        return VersionThumbAsset::run();
    }
    void sendAssetChanged() override { ++announced; }
    std::atomic<int> runs{0};
    int announced = 0;
};

} // namespace

TEST(VersionThumbRun, ResetDuringARunOnlyMarksItAndTheRunEndsAgain)
{
    testApp();
    ensureResources();
    MemoryManager::instance();
    AssetPtr<HeldVersion> v(new HeldVersion);
    AssetPtr<RunCountingThumb> t(new RunCountingThumb(AssetPtr<VersionAsset>(v.get())));
    // Starts the run without waiting for it. The wait list comes back with its lock held, and it
    // is unlocked at once so that the run can go on.
    t->waitRedispatch()->lock()->unlock();
    // The thumbnail's run waits for the version, whose run is held.
    v->started.acquire(1);
    // The count alone would be too early: the run could have been entered but not yet be waiting.
    // The reset must arrive while the run is blocked in the middle.
    ASSERT_TRUE(spinUntil([&] { return t->runs.load() == 1 && t->isBlocked(); }));
    ASSERT_TRUE(t->isActive());
    t->reset(VersionAsset::SettingsEdited);
    EXPECT_TRUE(t->resetPending());
    EXPECT_EQ(t->announced, 0) << "a reset during a run announces nothing";
    v->go.release();
    // valid() must stay false through the run that ends "again"; if that run set it, the count
    // below could be read as 2 instead of 3.
    ASSERT_TRUE(spinUntil([&] { return t->valid(); }));
    // Woken, it ran to its end, found the reset and ended "again"; the next run decided afresh.
    EXPECT_EQ(t->runs.load(), 3);
    EXPECT_FALSE(t->resetPending());
    EXPECT_EQ(t->announced, 0);
}

namespace {

// The known samples of a full-size image, drawn at whatever mip level the stack renders.
class MipSource : public pipetest::TestFilter
{
public:
    explicit MipSource(QSize full) : m_full(full) {}
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings& pipe, const QSize&) override
    {
        // The size shrinks with the stack's mip level: 6000 x 4000 at level 4 is 375 x 250.
        return QSize(m_full.width() >> pipe.mip(), m_full.height() >> pipe.mip());
    }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        // Pixels are written at positions within the tile but valued by their position in the
        // whole image, so neighbouring tiles join without a seam. The position is not scaled back
        // to full size, so pixel (x, y) has the same known value at every level.
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    pipetest::px(img, x, y, c) = pipetest::sourceValue(tile.x() + x, tile.y() + y, c);
    }

private:
    QSize m_full;
};

// A version of a real master whose stacks are the synthetic image above.
class SyntheticVersion : public VersionAsset
{
public:
    SyntheticVersion(const AssetPtr<ImageMasterAsset>& master, QSize full)
        : VersionAsset(master, HeldVersion::heldAllocator())
    {
        m_pipe.addFilter(new MipSource(full), ImagePipeline::Last);
        // The steps are numbered after the filter has been added, so that it is included.
        m_pipe.numberSteps();
    }
    bool valid() override { return true; }
    TMReturnStatus run() override { return finishRun(0); }
    // There are no settings to hand out; MipSource ignores the settings it is given.
    ProcessingSettings* processingSettingsAcquire() override { return nullptr; }
    void processingSettingsRelease(ProcessingSettings*) override {}
    AssetPtr<TileStack> tileStack(int mip, bool) override
    {
        // The lock keeps two threads that ask for the same level from each building a stack. A
        // stack is made on first request and then shared by later calls.
        QMutexLocker lock(&m_lock);
        if (m_stacks[mip].isNull())
            m_stacks[mip] = AssetPtr<TileStack>(new TileStack(m_pipe, nullptr, AssetPtr<VersionAsset>(), mip, true));
        return m_stacks[mip];
    }
    // Takes no lock, so it must be called when no run can still be asking for a stack.
    void dropStacks()
    {
        for (auto& s : m_stacks)
            s.reset();
    }

private:
    ImagePipeline m_pipe;
    QMutex m_lock;
    // One slot for each mip level. Declared after m_pipe, so the stacks are released before the
    // pipe when the version is destroyed.
    AssetPtr<TileStack> m_stacks[kMips];
};

} // namespace

TEST_F(VersionThumbs, LiveThumbnailImageAtTheLevelOfItsSize)
{
    // The fixture does not set this up; this test needs it because it renders tiles through a
    // pipe.
    pipetest::ensurePipeEnvironment(4);
    // The sizes follow from levels 4 and 1: 6000 x 4000 >> 4 is 375 x 250, and 1000 x 800 >> 1 is
    // 500 x 400.
    const struct {
        QSize full;
        QSize image;
    } cases[] = {{QSize(6000, 4000), QSize(375, 250)}, {QSize(1000, 800), QSize(500, 400)}};
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    ASSERT_TRUE(m->fileExists());
    Commander* commander = Commander::instance();
    for (const auto& c : cases) {
        AssetPtr<SyntheticVersion> v(new SyntheticVersion(m, c.full));
        // Being the hot version and having the hot check are separate conditions for the live
        // pipe, so the test sets one here and the other through the reset.
        commander->hotVersion = AssetPtr<VersionAsset>(v.get());
        AssetPtr<VersionThumbAsset> t = thumbOf(AssetPtr<VersionAsset>(v.get()));
        t->reset(VersionAsset::BecameHot);
        ASSERT_EQ(runBlocking(t.get()), 0);
        ASSERT_EQ(t->state(), VersionThumbAsset::ThumbLivePipe);
        {
            QMutexLocker lock(t->waitList()->lock());
            EXPECT_TRUE(t->tileStack().isNull()) << "the live pipe gives no JPEG stack";
        }
        AssetPtr<ThumbQImageAsset> image(new ThumbQImageAsset(AssetPtr<VersionAsset>(v.get())));
        ASSERT_EQ(runBlocking(image.get()), 0);
        ASSERT_TRUE(image->valid());
        const QImage got = image->image();
        ASSERT_EQ(got.size(), c.image) << c.full.width();
        ASSERT_EQ(got.format(), QImage::Format_RGB32);
        // Every pixel holds the high bytes of the samples, across the tiles' edges.
        int wrong = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) {
                const QRgb p = got.pixel(x, y);
                // The image keeps the high byte of each 16-bit sample, so 0x12FF becomes 0x12,
                // without rounding. qRgb sets alpha to 255, so the comparison covers alpha too.
                const QRgb want = qRgb(pipetest::sourceValue(x, y, 0) >> 8, pipetest::sourceValue(x, y, 1) >> 8,
                                       pipetest::sourceValue(x, y, 2) >> 8);
                // Mismatches are counted so that a broken image gives one failure and not up to
                // 200,000 of them.
                wrong += p != want;
            }
        EXPECT_EQ(wrong, 0) << c.full.width();
        EXPECT_EQ(qAlpha(got.pixel(0, 0)), 255);

        // Cold again, the thumbnail leaves the live pipe.
        commander->hotVersion.reset();
        t->reset(VersionAsset::BecameCold);
        EXPECT_FALSE(t->hotCheck());
        ASSERT_EQ(runBlocking(t.get()), 0);
        EXPECT_NE(t->state(), VersionThumbAsset::ThumbLivePipe);
        // The stacks go while the version is still alive, after the last run that could draw from
        // them has ended.
        v->dropStacks();
    }
}

TEST_F(VersionThumbs, HotAndColdSwitchBetweenLivePipeAndJpeg)
{
    AssetPtr<VersionAsset> v = newVersion();
    giveThumb(v, jpegBytes(QSize(64, 48), Qt::blue));
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
    ASSERT_EQ(runBlocking(t.get()), 0);
    ASSERT_EQ(t->state(), VersionThumbAsset::ThumbFromVersion);
    Commander* commander = Commander::instance();

    // Hot for a while: the live pipe; a version that is not the hot one stays on its JPEG.
    commander->hotVersion.reset();
    v->invalidateThumb(VersionAsset::BecameHot);
    ASSERT_EQ(runBlocking(t.get()), 0);
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbFromVersion) << "the hot check alone is not enough";
    commander->hotVersion = v;
    // Goes through the version this time, and the test's own `t` must feel it: both refer to the
    // same thumbnail asset.
    v->invalidateThumb(VersionAsset::BecameHot);
    ASSERT_EQ(runBlocking(t.get()), 0);
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbLivePipe);
    {
        QMutexLocker lock(t->waitList()->lock());
        EXPECT_TRUE(t->tileStack().isNull());
    }
    // An edit keeps it there; cold brings the JPEG back.
    v->invalidateThumb(VersionAsset::SettingsEdited);
    ASSERT_EQ(runBlocking(t.get()), 0);
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbLivePipe);
    commander->hotVersion.reset();
    v->invalidateThumb(VersionAsset::BecameCold);
    ASSERT_EQ(runBlocking(t.get()), 0);
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbFromVersion);
    QMutexLocker lock(t->waitList()->lock());
    AssetPtr<TileStack> stack = t->tileStack();
    ASSERT_FALSE(stack.isNull());
    // The size of the JPEG stored at the start shows that it is that blob which came back, and not
    // the master's thumbnail.
    EXPECT_EQ(stack->size(), QSize(64, 48));
}

TEST_F(VersionThumbs, FallBackChainEndsInNone)
{
    // The version's blob is missing in each case; the master's thumbnail decides the rest.
    const QByteArray good = jpegBytes(QSize(120, 80), Qt::green);
    // QSize(-1, -1) is Qt's invalid default size, which jpegSize() must report when no JPEG could
    // be read.
    const struct {
        const char* what;
        QByteArray masterThumb; // empty: the master's thumbnail asset fails
        VersionThumbAsset::ThumbSource state;
        QSize size;
    } cases[] = {
        {"master thumbnail", good, VersionThumbAsset::ThumbFromMaster, QSize(120, 80)},
        {"unreadable master thumbnail", QByteArray("no jpeg"), VersionThumbAsset::ThumbNone, QSize(-1, -1)},
        {"failing master thumbnail", QByteArray(), VersionThumbAsset::ThumbNone, QSize(-1, -1)},
    };
    for (const auto& c : cases) {
        // A JPEG is its own preview, from which the reader makes a thumbnail: where the master's
        // thumbnail must fail, the file is gone by the time the thumbnail is asked for.
        const QString name = QStringLiteral("plain%1.jpg").arg(int(&c - cases));
        QImage plain(16, 16, QImage::Format_RGB32);
        plain.fill(Qt::gray);
        ASSERT_TRUE(plain.save(folderPath + QLatin1Char('/') + name, "JPG"));
        AssetPtr<ImageMasterAsset> m = master(name);
        if (!c.masterThumb.isEmpty()) {
            ThumbTable::ThumbTableData data;
            data.data = reinterpret_cast<unsigned char*>(const_cast<char*>(c.masterThumb.data()));
            data.size = quint32(c.masterThumb.size());
            // The unreadable bytes are stored like good ones, so that case fails in decoding,
            // while the case with no bytes gets no id at all.
            m->setThumbID(assets->thumbTable.addThumb(data, db));
        }
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        AssetPtr<VersionAsset> v(AssetRef(versions->findAsset(id)));
        ASSERT_EQ(runBlocking(v.get()), 0);
        VersionTableItem row = v->row();
        row.thumbID = DbID(db, 987654); // names no row
        // Set after the version has run, so the bad id is in the row that the thumbnail will see.
        v->setRow(row);
        if (c.masterThumb.isEmpty()) {
            // Removed only now, because making the master and the version above needs the file.
            ASSERT_TRUE(QFile::remove(folderPath + QLatin1Char('/') + name));
        }
        AssetPtr<VersionThumbAsset> t = thumbOf(v);
        // A source that fails can end a run without making the thumbnail valid, so it is run again
        // until the chain has been walked, four times at most.
        for (int i = 0; i < 4 && !t->valid(); ++i)
            runBlocking(t.get());
        ASSERT_TRUE(t->valid()) << c.what;
        EXPECT_EQ(t->state(), c.state) << c.what;
        EXPECT_EQ(t->jpegSize(), c.size) << c.what;
        // The working space stays at the master's value of 1 even when the master's thumbnail
        // fails too and the state is none.
        EXPECT_EQ(t->workingSpace(), 1) << c.what;
        QMutexLocker lock(t->waitList()->lock());
        // The stack is null exactly when the state is none, so an unreadable JPEG must not leave
        // an empty stack behind.
        EXPECT_EQ(t->tileStack().isNull(), c.state == VersionThumbAsset::ThumbNone) << c.what;
    }
}
