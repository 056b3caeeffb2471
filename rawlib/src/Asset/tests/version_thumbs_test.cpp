// A version's thumbnail and preview: where the JPEG comes from and its fall-backs, the resets
// and when they announce, the stored JPEG forms, the thumbnail image, and the mip levels of the
// writer and the live thumbnail.
#include "AssetManager.h"
#include "CameraReaderFactory.h"
#include "ExifList.h"
#include "ImageMasterAsset.h"
#include "MemoryManager.h"
#include "PathAsset.h"
#include "PostImageExtraPipeSettings.h"
#include "SettingsAsset.h"
#include "StackTile.h"
#include "ThumbQImageAsset.h"
#include "TileStack.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"
#include "VersionJpegAssets.h"
#include "VersionThumbAsset.h"
#include "VersionWriterAsset.h"

#include "BImage.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "TestAssets.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {
const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

QByteArray jpegBytes(const QSize& size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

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
    CountingThumb() : VersionThumbAsset(AssetPtr<VersionAsset>()) {}
    void set(bool valid, ThumbSource state)
    {
        m_valid = valid;
        m_state = state;
    }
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
        QFile::copy(kPhotos + QStringLiteral("chelsea_orient6.jpg"), folderPath + QStringLiteral("/IMG_0001.JPG"));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        runBlocking(folder.get());
        versions = VersionAllocator::instance();
        ASSERT_NE(versions, nullptr);
    }

    AssetPtr<ImageMasterAsset> master(const QString& name)
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString("GenericJpeg");
        assets->masterTable.updateItem(row);
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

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
        data.data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        data.size = quint32(bytes.size());
        VersionTableItem row = v->row();
        row.thumbID = assets->thumbTable.addThumb(data, db);
        ASSERT_TRUE(row.thumbID.isValid());
        ASSERT_TRUE(assets->versionTable.updateItem(row));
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
        EXPECT_EQ(ThumbQImageAsset::liveMipLevel(c.full), c.thumb) << c.full.width();
        const int w = c.full.width();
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
        AssetPtr<CountingThumb> t(new CountingThumb);
        t->set(c.valid, c.state);
        t->reset(c.reason);
        EXPECT_EQ(t->announced, c.announces ? 1 : 0) << c.state << " reason " << c.reason;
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
    s.outputProfile = BString("a.icc");
    EXPECT_FALSE(s.converts());
    s.outputProfile = BString("b.icc");
    EXPECT_TRUE(s.converts());
    s.scale = 0.5;
    s.region = QRect(0, 0, 5, 3);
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
    EXPECT_EQ(t->workingSpace(), 0);
    EXPECT_EQ(t->jpegSize(), QSize(160, 120));
    AssetPtr<TileStack> stack;
    {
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
    giveThumb(v, QByteArray("this is no jpeg at all"));
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
    EXPECT_EQ(runBlocking(t.get()), 0);
    EXPECT_TRUE(t->valid()) << "a failure shows as a null stack, not an error";
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbNone);
    QMutexLocker lock(t->waitList()->lock());
    EXPECT_TRUE(t->tileStack().isNull());
}

TEST_F(VersionThumbs, MissingBlobFallsBackToTheMaster)
{
    AssetPtr<VersionAsset> v = newVersion();
    VersionTableItem row = v->row();
    row.thumbID = DbID(db, 987654); // names a row that is not there
    v->setRow(row);
    AssetPtr<VersionThumbAsset> t = thumbOf(v);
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
    ASSERT_TRUE(p->valid());
    // No preview file was written: the version's preview fails and the master's is used.
    const VersionPreviewAsset::PreviewSource fellBack = p->state();
    EXPECT_NE(fellBack, VersionPreviewAsset::PreviewFromVersion);
    p->reset();
    EXPECT_FALSE(p->valid());
    EXPECT_EQ(p->state(), fellBack);
}
