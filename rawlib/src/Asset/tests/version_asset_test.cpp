// Versions over a test catalogue: the "Version" allocator (one asset per id, also under a race,
// removed rows), tile stacks and the renderers a stack gets, the restart step of a settings
// change, counted snapshots, the crop refit's refusal of unusable sizes, preview file names,
// eight threads on one master's children and one version's snapshots, and the noise engine of a
// noisy photograph filtering its rectangle.
#include "Asset/AssetManager.h"
#include "Asset/AutoNoiseProfileAsset.h"
#include "Asset/NoiseEngineAsset.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/LmvNoiseFilter.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Asset/RawDataAsset.h"
#include "Asset/ReadyWait.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/TileStack.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"
#include "Catalogue/MetaVersionList.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "../../Settings/tests/SettingsTestSupport.h"
#include "TestAssets.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {
// A renderer stand-in: it only has to be there, under its name.
class MarkerRenderer : public Asset
{
public:
    // The stack is passed as the parent and the run succeeds at once, so a test can look for the
    // renderer among the stack's children without any image being decoded.
    explicit MarkerRenderer(const AssetPtr<TileStack>& stack) : Asset(BaseAssetPtr(stack), Asset::s_allocator) {}
    bool valid() override { return true; }
    TMReturnStatus run() override { return finishRun(0); }
};
} // namespace

// The JPEG renderer is the real one: the version's thumbnail code links it in.
Asset* makeTiffRenderer(const AssetPtr<TileStack>& stack) { return new MarkerRenderer(stack); }
// These factories lie outside the unnamed namespace because other code must be able to link to
// them.
Asset* makeHealingRenderer(const AssetPtr<TileStack>& stack) { return new MarkerRenderer(stack); }

namespace {
const QString kPhotos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");

// Holds every ready poll it is asked in until told to answer.
struct HoldingRequestor : AssetRequestor
{
    // The poll is only kept, not answered, so the version's change stays pending until the test
    // calls submitState itself. A later poll replaces the pointer, so each must be answered before
    // the next one is asked.
    void assetWantsToChange(const BaseAssetPtr&, ReadyWait* poll) override { held = poll; }
    ReadyWait* held = nullptr;
};

class Versions : public Catalogue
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
        AutoUser user;
        user.record(folder.get());
        // The folder must have run before a test calls master(), which looks its files up under
        // the folder's database id.
        folder->waitBlock(user);
        versions = VersionAllocator::instance();
        ASSERT_NE(versions, nullptr);
    }

    // Gives a master whose row names the wanted camera. A first asset is run to get the row, the
    // row is changed in the table, and a second asset is then fetched and run to read it. The
    // image size is fixed at 400 x 300 whatever the file holds.
    AssetPtr<ImageMasterAsset> master(const QString& name, const char* camera = "GenericJpeg")
    {
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        MasterTableItem row = m->row();
        row.camera = BString(camera);
        row.fileWidth = 400;
        row.fileHeight = 300;
        assets->masterTable.updateItem(row);
        // Without this the lookup by name would find the same asset again, with the row it read
        // before the change.
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", folder->dbId()));
        EXPECT_EQ(m->runInline(), 0);
        return m;
    }

    // A version row of the master whose settings rows are stored under its own id.
    DbID versionRow(const AssetPtr<ImageMasterAsset>& m)
    {
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        // The settings are written under the new version's own id, so the version finds rows of
        // its own when its settings are loaded.
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return id;
    }

    AssetPtr<VersionAsset> version(const DbID& id) { return AssetPtr<VersionAsset>(AssetRef(versions->findAsset(id))); }

    // Builds a change that touches only the layer with id 0. The caller owns the result; the tests
    // put it in a unique_ptr.
    static Settings* mainChange(const std::function<void(OptionList*)>& fill)
    {
        auto* change = new Settings(false);
        SettingsLayer* l = layer(0, -1);
        fill(l->options);
        change->addLayer(l);
        return change;
    }

    // Steps are looked up by filter name, so the expectations follow the pipe's order instead of
    // fixed numbers.
    static int step(const char* name) { return Pipe::instance()->filter(QString::fromLatin1(name))->step(); }

    QString folderPath;
    AssetPtr<PathAsset> folder;
    VersionAllocator* versions = nullptr;
};

TEST_F(Versions, OneAssetPerIdAndNoneForRemovedRows)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    const DbID id = versionRow(m);
    AssetPtr<VersionAsset> v = version(id);
    ASSERT_FALSE(v.isNull());
    EXPECT_TRUE(v->valid());
    EXPECT_EQ(v.get(), version(id).get());
    EXPECT_EQ(v.get(), AssetPtr<VersionAsset>(assets->getAsset(id, "", false)).get()) << "the asset manager's lookup";
    EXPECT_EQ(v->imageMaster().get(), m.get());
    // A version cannot be created from a name, only from an id.
    EXPECT_EQ(versions->create(BString("IMG_0001")), nullptr);
    // liveSettings only looks: it gives null for a version whose settings nobody has asked for,
    // and for an id with no version at all, and creates nothing.
    EXPECT_TRUE(versions->liveSettings(id).isNull()) << "no settings asset yet";
    EXPECT_TRUE(versions->liveSettings(DbID(db, 999999)).isNull());

    ASSERT_TRUE(assets->versionTable.removeID(id));
    // The row is gone but the asset is still held by the test. The ordinary lookup must now refuse
    // the id, while the two lookups for dead assets still return that same object.
    EXPECT_TRUE(version(id).isNull()) << "a removed row";
    EXPECT_EQ(AssetRef(versions->findDeadAsset(id)).asset(), v.get()) << "still live";
    EXPECT_EQ(assets->getAsset(id, "", true).asset(), v.get()) << "the dead lookup";

    VersionTableItem orphan;
    orphan.name = BString("orphan");
    ASSERT_TRUE(assets->versionTable.addItem(orphan, db));
    EXPECT_EQ(versions->create(orphan.id), nullptr) << "a row without a master";
}

TEST_F(Versions, TwoRacingLookupsGiveOneVersion)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    // Each round needs a new id, since only the first lookup of an id can race to create the
    // asset.
    for (int round = 0; round < 8; ++round) {
        const DbID id = versionRow(m);
        const int before = versions->namedCount();
        Asset* found[2] = {nullptr, nullptr};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        // Both results are held until they have been compared. If one were let go early, its
        // memory could be used again and two different assets could show the same address.
        std::vector<AssetPtr<VersionAsset>> held(2);
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                // Each thread spins until the other has arrived, so that the two lookups start as
                // close together as possible.
                while (ready.load() < 2) {
                }
                held[t] = version(id);
                found[t] = held[t].get();
            });
        for (auto& t : threads)
            t.join();
        ASSERT_NE(found[0], nullptr);
        EXPECT_EQ(found[0], found[1]);
        // The count is taken afresh in each round; a rise of two would mean that both threads had
        // registered an asset of their own.
        EXPECT_EQ(versions->namedCount(), before + 1);
    }
}

TEST_F(Versions, StacksAreSharedPerMipAndRowWithTheirRenderers)
{
    // The camera reader decides the renderer, and only at mip 0: a JPEG master at mip 1 gets no
    // JPEG renderer. The healing renderer is expected on every stack here, and the DNG reader adds
    // neither of the other two.
    const struct {
        const char* camera;
        int mip;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"GenericJpeg", 0, {"JpegRenderer", "HealingRenderer"}, {"TiffRenderer"}},
        {"GenericJpeg", 1, {"HealingRenderer"}, {"JpegRenderer", "TiffRenderer"}},
        {"GenericTiff", 0, {"TiffRenderer", "HealingRenderer"}, {"JpegRenderer"}},
        {"DngReader", 0, {"HealingRenderer"}, {"JpegRenderer", "TiffRenderer"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own file, IMG_1.JPG to IMG_4.JPG, because masters are found by name
        // and a shared one would bring along the camera and stacks of the case before.
        const QString name = QStringLiteral("IMG_%1.JPG").arg(++n);
        QFile::copy(kPhotos + QStringLiteral("chelsea_orient6.jpg"), folderPath + QLatin1Char('/') + name);
        AssetPtr<ImageMasterAsset> m = master(name, c.camera);
        AssetPtr<VersionAsset> v = version(versionRow(m));
        AssetPtr<TileStack> stack = v->tileStack(c.mip);
        ASSERT_FALSE(stack.isNull());
        // Leaving out the second argument must mean true, and a stack asked for with false must be
        // a separate one.
        EXPECT_EQ(stack.get(), v->tileStack(c.mip, true).get());
        EXPECT_NE(stack.get(), v->tileStack(c.mip, false).get());
        for (const QString& r : c.present)
            EXPECT_FALSE(stack->childAsset(r).isNull()) << c.camera << " mip " << c.mip << " " << r.toStdString();
        for (const QString& r : c.absent)
            EXPECT_TRUE(stack->childAsset(r).isNull()) << c.camera << " mip " << c.mip << " " << r.toStdString();
    }
}

// The noise filter's engine of a version: the automatic profile of the version's master measured at
// the mip and preset the filter asks for (its first and second figures), under the key of the
// master, the third figure, the mip and the preset, one engine per key.
TEST_F(Versions, TheAutomaticNoiseEngineMeasuresTheMipAndPresetAskedFor)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    const DbID id = m->dbId();
    // The four triples use different figures, so a swap shows. For {1, 2, 0} the profile must
    // report mip 1 and preset 2, while the key ends in 0:1:2, with the third figure first.
    for (const auto& [first, second, third] : {std::tuple<int, int, int>{0, 4, 3}, {1, 2, 0}, {2, 0, 5}, {3, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << first << ", " << second << ", " << third);
        AssetPtr<NoiseEngineAsset> engine(AssetRef(v->noiseEngineAsset(nullptr, first, second, third)));
        ASSERT_FALSE(engine.isNull());
        EXPECT_EQ(engine->name(),
                  QStringLiteral("auto:%1:%2:%3:%4:%5").arg(id.db).arg(id.id).arg(third).arg(first).arg(second));
        AssetPtr<AutoNoiseProfileAsset> profile = engine->profileAsset();
        ASSERT_FALSE(profile.isNull());
        EXPECT_EQ(profile->mip(), first);
        EXPECT_EQ(profile->preset(), second);
        // The profile belongs to the master: asking the master directly for the same mip and
        // preset must give the very same asset.
        EXPECT_EQ(profile.get(), AssetPtr<AutoNoiseProfileAsset>(AssetRef(m->autoNoiseProfileAsset(first, second))).get());
        AssetPtr<NoiseEngineAsset> again(AssetRef(v->noiseEngineAsset(nullptr, first, second, third)));
        EXPECT_EQ(again.get(), engine.get());
    }
}

TEST_F(Versions, ChangeRestartsFromTheEarliestStepItTouches)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    HoldingRequestor holder;
    // With a requestor attached, a change has to ask before it is performed, which leaves time to
    // read the restart step while it waits.
    holder.addAsset(BaseAssetPtr(v), 0);
    // A full reset restarts at the step right after this filter, hence the + 1.
    const int reset = step("CameraRgbToWorkingspace_Rendered") + 1;
    const struct {
        const char* what;
        std::function<Settings*()> change;
        int expected;
    } cases[] = {
        {"sharpen", [] { return mainChange([](OptionList* o) { o->setInt(OptionId::kNewsharpen, 0, 150,
         false); }); }, step("Sharpen")},
        {"reset after sharpen", [] {
             Settings* s = mainChange([](OptionList* o) { o->setInt(OptionId::kNewsharpen, 0, 150, false); });
             // The flag outweighs the single option: the same sharpen change as in the first case
             // must now restart from the earlier reset step.
             s->allChanged = true;
             return s;
         },
         reset},
        {"other layer", [] {
             auto* s = new Settings(false);
             // The option lies on a layer other than the main one, so the restart comes from the
             // step that handles layers and not from the exposure option itself.
             SettingsLayer* l = layer(3, 1);
             l->options->setDouble(OptionId::kExposureval, 0, 0.5, false);
             s->addLayer(l);
             return s;
         },
         step("CloneLayer")},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Settings> change(c.change());
        EXPECT_TRUE(v->settingsChanged(change.get())) << c.what;
        EXPECT_EQ(v->restartStep(), c.expected) << c.what;
        EXPECT_TRUE(v->isDirty());
        ASSERT_NE(holder.held, nullptr);
        // While the first poll is unanswered, a second change returns false. The pending one is
        // then released by the answer below.
        EXPECT_FALSE(v->settingsChanged(change.get())) << "a poll is under way";
        holder.held->submitState(&holder, ReadyWait::Ready);
        // Cleared so that the check in the next case proves that a new poll was started, and not
        // that an old pointer was left over.
        holder.held = nullptr;
        EXPECT_EQ(v->restartStep(), VersionAsset::kNoRestart) << "performed and reset";
    }
    Settings nothing(false);
    EXPECT_FALSE(v->settingsChanged(&nothing)) << "an empty change starts no poll";
    EXPECT_EQ(holder.held, nullptr);
    // The holder is a local object, so it lets go of the version before it goes out of scope.
    holder.removeAsset(BaseAssetPtr(v));
}

TEST_F(Versions, SnapshotsOutliveTheChangeThatReplacesThem)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    ProcessingSettings* first = v->processingSettingsAcquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(v->processingSettingsAcquire(), first) << "shared until a change";
    // Two were taken and one is given back, so the test still owns exactly one count. That is the
    // 1 expected after the change.
    v->processingSettingsRelease(first);
    std::unique_ptr<Settings> change(mainChange([](OptionList* o) { o->setInt(OptionId::kNewsharpen, 0, 150,
                                     false); }));
    v->settingsChanged(change.get());
    EXPECT_EQ(first->refCount, 1) << "still held after the change";
    ProcessingSettings* second = v->processingSettingsAcquire();
    // The comparison of addresses is sound because the first snapshot is still held, so its memory
    // cannot have been reused for the second.
    EXPECT_NE(second, first);
    v->processingSettingsRelease(first);
    v->processingSettingsRelease(second);
    // Releasing null is allowed; the thread tests below rely on this when an acquire gives
    // nothing.
    v->processingSettingsRelease(nullptr);
}

TEST_F(Versions, CropRefitLeavesUnusableSizesAlone)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    OptionList exposureOnly(true);
    exposureOnly.setDouble(OptionId::kExposureval, 0, 1.0, false);
    // doDependencies adds options to the list it is given, so the test looks into that list
    // afterwards for crop options it did not put there.
    v->doDependencies(&exposureOnly);
    EXPECT_FALSE(exposureOnly.contains(OptionId::kCropon, 0)) << "no straighten change: nothing added";

    // The stored crop has a zero size: the change keeps only its angle.
    std::unique_ptr<Settings> zero(mainChange([](OptionList* o) {
        o->setDouble(OptionId::kCropwidth, 0, 0.0, false);
        o->setDouble(OptionId::kCropheight, 0, 0.0, false);
    }));
    AssetPtr<SettingsAsset> s = v->settingsAsset();
    {
        AutoUser user;
        user.record(s.get());
        // The settings must be loaded before the crop is changed in them.
        s->waitBlock(user);
    }
    // The zero crop goes into the stored settings and not into the straighten change, because the
    // refit starts from the stored crop.
    s->changeSettings(zero.get());
    OptionList straighten(true);
    straighten.setDouble(OptionId::kRotateangle, 0, 5.0, false);
    LogCapture log;
    v->doDependencies(&straighten);
    // None of these options may appear in the change. With a width and height of zero there is no
    // crop to fit, so the list keeps the angle alone.
    for (int id : {97, 100, 101, 102, 103, 105, 106})
        EXPECT_FALSE(straighten.contains(id, 0)) << id;
}

TEST_F(Versions, PreviewFileNamesNeedAUuid)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    const QString uuid = v->row().uuid;
    const QString name = v->getPreviewFileName(folder);
    EXPECT_EQ(name, folderPath + QStringLiteral("/.cache.noindex/") + uuid + QStringLiteral(".prv.noindex"));
    // Asking for the name also creates the cache folder, so a caller can write to the path
    // straight away.
    EXPECT_TRUE(QDir(folderPath + QStringLiteral("/.cache.noindex")).exists());
    // The word NULL stored as text counts as no uuid, just like an empty one. Both must give an
    // empty name, or versions without a uuid would share one preview file.
    for (const char* bad : {"", "NULL"}) {
        VersionTableItem row = v->row();
        row.uuid = BString(bad);
        v->setRow(row);
        EXPECT_TRUE(QString(v->getPreviewFileName(folder)).isEmpty()) << bad;
    }
    // The false returned here does not mean that nothing happened: the next check shows that the
    // row carries the new name.
    EXPECT_FALSE(v->rename(BString("renamed"), false));
    EXPECT_EQ(QString(v->row().name), QStringLiteral("renamed"));
}

TEST_F(Versions, BareRowsOfNewVersionGetTheirOwnUuid)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    // Both versions are made from the same settings asset, so anything copied along with it would
    // be equal. The uuid must differ, since the preview file is named after it.
    AssetPtr<VersionAsset> a = m->newVersion(v->settingsAsset());
    AssetPtr<VersionAsset> b = m->newVersion(v->settingsAsset());
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_FALSE(QString(a->row().uuid).isEmpty());
    EXPECT_NE(QString(a->row().uuid), QString(b->row().uuid));
    EXPECT_NE(a->getPreviewFileName(folder), b->getPreviewFileName(folder));
}

// Eight threads: four take and drop the master's children, four take and give back the
// version's snapshots while one of them keeps replacing the current snapshot.
TEST_F(Versions, EightThreadsOnChildrenAndSnapshots)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    // The first snapshot is built and given back before the threads start, so they begin with the
    // settings already loaded.
    ProcessingSettings* warm = v->processingSettingsAcquire();
    ASSERT_NE(warm, nullptr);
    v->processingSettingsRelease(warm);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Adding the thread number shifts the threads against each other: at i = 0, thread
                // 0 takes the raw data while thread 3 takes the uncompressed data. Each pointer is
                // dropped at once, so children are let go while others ask for them.
                switch ((i + t) % 5) {
                case 0: { AssetPtr<RawDataAsset> r = m->rawDataAsset(); break; }
                case 1: { AssetPtr<CameraReaderAsset> r = m->cameraReaderAsset(); break; }
                case 2: { AssetPtr<ExifAsset> e = m->exifAsset(); break; }
                case 3: { AssetPtr<UnCompressedRawDataAsset> u = m->unCompressedRawDataAsset(); break; }
                // The last branch writes the row, reads it and purges the master while the other
                // threads are taking its children.
                default: m->setExifID(DbID(db, quint64(i))); (void)m->row(); m->purge(); break;
                }
            }
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // One thread in four replaces the snapshot at every tenth turn, 30 times in all,
                // while the others may be holding the old one.
                if (t == 0 && i % 10 == 0) {
                    v->requestorsReady(0);
                    continue;
                }
                ProcessingSettings* s = v->processingSettingsAcquire();
                // Whatever the moment of the acquire, the snapshot must be complete, which is
                // checked by its main layer. A null one also counts as a failure and may still be
                // passed to release.
                if (!s || !s->layerByID(0))
                    failed = true;
                v->processingSettingsRelease(s);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(failed.load());
}
// A settings change drops the snapshot holding the asset mutex and then the snapshot mutex; a render
// building the next snapshot must take them in the same order, or the two hang each other.
TEST_F(Versions, DroppingAndBuildingSnapshotsAtOnceNeverHang)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    ProcessingSettings* warm = v->processingSettingsAcquire();
    ASSERT_NE(warm, nullptr);
    v->processingSettingsRelease(warm);
    // Threads that hang each other (the lock order) hang the case until the test runner's limit.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    // One thread drops the snapshot 1500 times while three others acquire it 9000 times in all, so
    // that many acquires have to build a new one.
    threads.emplace_back([&] {
        for (int i = 0; i < 1500; ++i)
            v->requestorsReady(0);
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                ProcessingSettings* s = v->processingSettingsAcquire();
                if (!s || !s->layerByID(0))
                    failed = true;
                v->processingSettingsRelease(s);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(failed.load());
}
// A layer edit of the region manager holds the settings lock across its change, and a change that
// carries curve options takes the snapshot lock inside it: a render building the next snapshot
// must not hold the snapshot lock while it waits for the settings.
TEST_F(Versions, ACurvesChangeUnderTheSettingsLockAndASnapshotBuildNeverHang)
{
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("IMG_0001.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    AssetPtr<SettingsAsset> settings = v->settingsAsset();
    ProcessingSettings* warm = v->processingSettingsAcquire();
    ASSERT_NE(warm, nullptr);
    v->processingSettingsRelease(warm);
    // The change is made once and used for every turn. It must carry a curve option, since that is
    // what makes the change take the snapshot lock.
    std::unique_ptr<Settings> curves(mainChange([](OptionList* o) { o->setBool(OptionId::kCurveson, 0, true,
                                     false); }));
    // A snapshot build and a change under the settings lock that hang each other hang the case
    // until the test runner's limit.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 1500; ++i) {
            // The lock is taken anew in each turn and freed at its end, so the snapshot builds can
            // get at the settings between two changes.
            QMutexLocker held(settings->dataLock());
            // No requestor: the change is performed at once, the snapshot dropped.
            v->settingsChanged(curves.get());
        }
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                ProcessingSettings* s = v->processingSettingsAcquire();
                if (!s || !s->layerByID(0))
                    failed = true;
                v->processingSettingsRelease(s);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(failed.load());
}
// The metadata index of a version: each keyword is a path below the keyword node (";" nests, a
// leading ";" is dropped, a blank keyword is skipped), then rating, label and tag.
TEST_F(Versions, AppendedMetadataNestsKeywordsAndSkipsBlankOnes)
{
    OptionList options(true);
    // Commas split this into three keywords: "Animals;Dogs" nests, " " is blank, and ";Cats" loses
    // its leading separator. The result is Dogs below Animals, and Cats directly below the keyword
    // node.
    options.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("Animals;Dogs, ,;Cats"));
    options.setInt(OptionId::kRating, 0, 3, false);
    options.setInt(OptionId::kLabel, 0, 2, false);
    options.setInt(OptionId::kTag, 0, 1, false);
    QHash<QString, MetaVersionList> meta;
    VersionAsset::appendMetadataOf(&options, DbID(db, 5), meta);
    const QString K = options.getMetaName(OptionId::kKeywordlist, 0);
    QSet<QString> own;
    // Items marked as implied are the nodes on the way to a keyword, here Animals. They are kept
    // apart so that the exact comparison covers only what the version itself carries.
    QSet<QString> implied;
    for (auto it = meta.constBegin(); it != meta.constEnd(); ++it)
        for (const BrowseTableItem& item : it.value().browseItems) {
            EXPECT_EQ(item.childID, DbID(db, 5));
            (item.implied ? implied : own) << it.key() + QStringLiteral(" = ") + QString(item.value);
        }
    const QSet<QString> expectedOwn{
        K + QStringLiteral(";Animals = Dogs"), K + QStringLiteral(" = Cats"),
        options.getMetaName(OptionId::kRating, 0) + QStringLiteral(" = 3"),
        options.getMetaName(OptionId::kLabel, 0) + QStringLiteral(" = 2"),
        options.getMetaName(OptionId::kTag, 0) + QStringLiteral(" = 1")};
    // A QSet has no fixed order, so both sets are sorted into one line of text, which also makes a
    // failure readable.
    auto text = [](const QSet<QString>& set) {
        QStringList list = set.values();
        list.sort();
        return list.join(QStringLiteral(" | ")).toStdString();
    };
    EXPECT_EQ(text(own), text(expectedOwn));
    EXPECT_TRUE(implied.contains(K + QStringLiteral(" = Animals")));
    // A key ending in the separator would mean that an empty part of a keyword had become a node.
    for (const QString& key : meta.keys())
        EXPECT_FALSE(key.endsWith(QLatin1Char(';'))) << key.toStdString();
}

// An engine measured on a noisy photograph filters the buffer its work record names as packed rows
// of six bytes a pixel: on an odd width it gives what the library gives for those rows with the
// same profile, and leaves everything past the rectangle alone.
TEST_F(Versions, AnEngineFiltersItsRectangleAsPackedRows)
{
    if (!globals)
        globals = new Globals; // binds the noise library
    ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles")); // the render's profiles
    ASSERT_NE(NoiseLibraryEntries::filterImage(), nullptr);
    QImage photo(kPhotos + QStringLiteral("rocket_sky.png"));
    ASSERT_FALSE(photo.isNull());
    photo = photo.convertToFormat(QImage::Format_RGB888).scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The fixed seed gives the same noise in every run on the same library.
    std::mt19937 gen(7);
    std::normal_distribution<double> grain(0.0, 24.0);
    for (int y = 0; y < photo.height(); ++y) {
        uchar* row = photo.scanLine(y);
        // Each colour byte gets its own grain. The sum is clamped before it is narrowed to a byte,
        // or a bright 250 + 24 = 274 would wrap round to 18.
        for (int x = 0; x < photo.width() * 3; ++x)
            row[x] = uchar(std::clamp(row[x] + grain(gen), 0.0, 255.0));
    }
    // The file must be in place before master() is called, because the noise profile is measured
    // on it. The pixels filtered further down come from the image in memory instead.
    ASSERT_TRUE(photo.save(folderPath + QStringLiteral("/NOISY.JPG"), "JPEG", 100));
    AssetPtr<ImageMasterAsset> m = master(QStringLiteral("NOISY.JPG"));
    AssetPtr<VersionAsset> v = version(versionRow(m));
    AssetPtr<NoiseEngineAsset> engine(AssetRef(v->noiseEngineAsset(nullptr, 0, 4, 0)));
    ASSERT_FALSE(engine.isNull());
    {
        AutoUser user;
        user.record(engine.get());
        // The profile is measured during this run, so the engine is neither asked nor used until
        // the wait has returned 0.
        ASSERT_EQ(engine->waitBlock(user), 0);
    }
    ASSERT_TRUE(engine->valid());
    ASSERT_TRUE(engine->usable()) << "the photograph's noise was measured";
    LMVNProfile profile{};
    ASSERT_TRUE(engine->profileAsset()->getLmvProfile(profile));

    // A rectangle of 77 x 40 pixels out of the photograph, followed by a guard the filter must not touch.
    LmvNoiseWork work{};
    work.flags = int(kNoiseFlags16);
    work.left = 101;
    work.top = 60;
    // The right and bottom edges belong to the rectangle: 101 to 177 is 77 pixels and 60 to 99 is
    // 40 rows, hence the + 1 in the size below.
    work.right = work.left + 76;
    work.bottom = work.top + 39;
    const int w = work.right - work.left + 1, h = work.bottom - work.top + 1;
    // Four more rows, 308 pixels, follow the 3080 of the rectangle.
    const size_t guard = size_t(4) * w;
    std::vector<LmvNPixel> pixels(size_t(w) * h + guard);
    for (int y = 0; y < h; ++y) {
        // The source row starts at the rectangle's left edge, three bytes to a pixel. Multiplying
        // by 257 spreads 8 bits over the full 16-bit range: 255 * 257 = 65535.
        const uchar* row = photo.constScanLine(work.top + y) + 3 * work.left;
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = LmvNPixel{uint16_t(row[3 * x] * 257), uint16_t(row[3 * x + 1] * 257),
                                                  uint16_t(row[3 * x + 2] * 257)};
    }
    for (size_t i = size_t(w) * h; i < pixels.size(); ++i)
        pixels[i] = LmvNPixel{0xA5A5, 0x5A5A, 0xA5A5};
    // Copied before any filtering, so that both runs start from the same pixels.
    std::vector<LmvNPixel> expected = pixels;

    LMVNParams params{};
    params.iISO = -1;
    // The same 4 was asked for as the preset when the engine was fetched.
    NoiseLibraryEntries::setDefaults()(&params, 4);
    // Each run gets its own copy of the parameters, so anything the first call changes in them
    // cannot reach the second.
    LMVNParams sameParams = params;
    ASSERT_EQ(engine->removeNoise(&work, &params, reinterpret_cast<unsigned char*>(pixels.data())), 0);
    // The direct call states the packed layout openly: 6 * 77 = 462 bytes a row. If the engine
    // rounded rows up to a multiple of four, 464 bytes, the pixels would shift row by row and the
    // last row would end 80 bytes past the rectangle.
    ASSERT_EQ(NoiseLibraryEntries::filterImage()(&sameParams, 0, reinterpret_cast<unsigned char*>(expected.data()),
                                                 kNoiseFlags16, w, h, double(w) * h * 3 / 1000000.0, 6 * w, nullptr,
                                                 nullptr, &profile),
              0);
    int changed = 0, differing = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const LmvNPixel& a = pixels[i];
        const LmvNPixel& b = expected[i];
        // A pixel counts once, however many of its channels differ.
        differing += a.red != b.red || a.green != b.green || a.blue != b.blue;
    }
    // Equal results alone would also come from two calls that did nothing, so the green values are
    // compared with the source as well: more than 1540 of the 3080 must have changed.
    for (int y = 0; y < h; ++y) {
        const uchar* row = photo.constScanLine(work.top + y) + 3 * work.left;
        for (int x = 0; x < w; ++x)
            changed += pixels[size_t(y) * w + x].green != uint16_t(row[3 * x + 1] * 257);
    }
    EXPECT_GT(changed, w * h / 2) << "the noise was removed";
    EXPECT_EQ(differing, 0) << "pixels filtered otherwise than as packed rows of the rectangle's width";
    for (size_t i = size_t(w) * h; i < pixels.size(); ++i)
        ASSERT_TRUE(pixels[i].red == 0xA5A5 && pixels[i].green == 0x5A5A && pixels[i].blue == 0xA5A5)
            << "pixel " << i - size_t(w) * h << " past the rectangle was written";
}
} // namespace
