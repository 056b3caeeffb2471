// A photograph imported into a catalogue, then stored the way an edit stores it: the version
// writer's thumbnail blob and preview file, the JPEG assets that load them back, the master's
// own-format sidecar with what other programs keep in it, and the standard sidecar writer.
#include "ImportJobFixture.h"
#include "Options/OptionIds.h"
#include "QtApp.h"
#include "../../../testsupport/Unprivileged.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include "Utilities/Image/BImage.h"
#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/MonitorConversion.h"
#include "Settings/Settings.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Asset/ThumbQImageAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionJpegAssets.h"
#include "Asset/VersionThumbAsset.h"
#include "Asset/VersionWriterAsset.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"
#include "XmpToolkit.h"
#include "Asset/XmpWriterAsset.h"
#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Catalogue/NewSettingsTable.h"
#include "Asset/PreviewRequestor.h"
#include "Tasks/TMMangler.h"
#include "Asset/SettingsRequestor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QReadLocker>
#include <QWriteLocker>

#include <signal.h>
#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

using namespace importfixture;

namespace {

int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString property(TXMPMeta<XQString>& meta, const char* ns, const QString& path)
{
    XQString value;
    XMP_OptionBits options = 0;
    if (!meta.GetProperty(ns, path.toUtf8().constData(), &value, &options))
        return QStringLiteral("<absent>");
    return value.value();
}

// Set in a copy of this program that a test starts as a second process.
QString childMode() { return qEnvironmentVariable("LMV_WRITER_CHILD"); }

class StoredVersion : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        // Made on this thread, so that completions reach the requestors through its event loop.
        AssetHub::instance();
        static const BString s_home(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        ICCManager::setSystemHomeFolder(s_home);
        // A restarted program opens the catalogue it is given instead.
        if (childMode() == QLatin1String("restart"))
            return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea_orient6.jpg"),
                                source + "/chelsea.jpg"));
        const unsigned long long container = containerFor(library, db);
        ASSERT_NE(container, 0u);
        ASSERT_EQ(runJob(newJob(settings(1, container))), 0);
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id "
                                          "where m.filename = 'chelsea.jpg'")));
        ASSERT_TRUE(q.next());
        versionId = DbID(db, q.value(0).toULongLong());
        // The master row's size, which the JPEG source and the writer's levels rely on: stored,
        // then read by a fresh master asset.
        {
            VersionTableItem vrow;
            vrow.id = versionId;
            ASSERT_TRUE(assets->versionTable.getItem(vrow));
            AssetPtr<ImageMasterAsset> old(assets->getAsset(vrow.masterID, "", false));
            ASSERT_FALSE(old.isNull());
            ASSERT_EQ(runBlocking(old.get()), 0);
            image = QString(old->filePathName());
            const DbID folderId = old->pathId();
            MasterTableItem row = old->row();
            const QSize size = QImage(image).size();
            row.fileWidth = quint32(size.width());
            row.fileHeight = quint32(size.height());
            ASSERT_TRUE(assets->masterTable.updateItem(row));
            old->dissociate();
            master = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(QFileInfo(image).fileName()), "Master", folderId));
            ASSERT_FALSE(master.isNull());
            ASSERT_EQ(master->runInline(), 0);
            ASSERT_EQ(master->mipSize(0), size);
        }
        // A version of the fresh master (the import's version asset still holds the old one).
        versionId = master->createVersion(DbID(db, 77), DbID(db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings defaults(true);
        defaults.toSettingsItems(rows, versionId, true, nullptr);
        ASSERT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        version = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(versionId)));
        ASSERT_FALSE(version.isNull());
        ASSERT_EQ(runBlocking(version.get()), 0);
        ASSERT_EQ(version->imageMaster().get(), master.get());
    }

    // Another version of `m`, with default settings stored.
    AssetPtr<VersionAsset> addVersion(const AssetPtr<ImageMasterAsset>& m)
    {
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        m->appendVersion(id);
        QMultiMap<int, NewSettingsItem> rows;
        Settings defaults(true);
        defaults.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        EXPECT_EQ(runBlocking(v.get()), 0);
        return v;
    }

    // A master of a copy of the photograph named `name` beside it.
    AssetPtr<ImageMasterAsset> masterNamed(const QString& name)
    {
        const QString path = QFileInfo(image).path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::copy(image, path));
        AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", master->pathId()));
        EXPECT_FALSE(m.isNull());
        if (!m.isNull()) {
            EXPECT_EQ(m->runInline(), 0);
        }
        return m;
    }

    QString storedValue(const DbID& id, const QString& option)
    {
        QMultiMap<int, NewSettingsItem> rows;
        assets->newSettingsTable.getItems(rows, id, -1);
        for (const NewSettingsItem& item : qAsConst(rows))
            if (item.layer == 0 && item.name == option)
                return item.value;
        return QString();
    }

    QByteArray thumbBlob()
    {
        const DbID id = storedRow().thumbID;
        if (!id.isValid())
            return QByteArray();
        ThumbTable::ThumbTableData blob = assets->thumbTable.getThumb(id);
        const QByteArray bytes(reinterpret_cast<const char*>(blob.data), int(blob.size));
        delete[] blob.data;
        return bytes;
    }

    void TearDown() override
    {
        // Writes still under way end before the catalogue goes away with the test.
        SettingsRequestor* sr = SettingsRequestor::instance();
        PreviewRequestor* pr = PreviewRequestor::instance();
        spinUntil([&] {
            return sr->queuedCount() == 0 && sr->inFlightCount() == 0 && pr->pendingCount() == 0 &&
                   pr->inFlightCount() == 0;
        });
        ImportJob::TearDown();
    }

    VersionTableItem storedRow()
    {
        VersionTableItem row;
        row.id = versionId;
        assets->versionTable.getItem(row);
        return row;
    }

    DbID versionId;
    AssetPtr<VersionAsset> version;
    AssetPtr<ImageMasterAsset> master;
    QString image;
};

} // namespace

TEST_F(StoredVersion, WriterStoresThumbnailAndPreviewThatLoadBack)
{
    ASSERT_FALSE(storedRow().thumbID.isValid());
    version->setDirty(true);
    AssetPtr<VersionWriterAsset> writer = version->versionWriterAsset();
    ASSERT_EQ(runBlocking(writer.get()), 0);
    EXPECT_TRUE(writer->valid());
    EXPECT_FALSE(version->isDirty());

    // A new Thumb row, named by the stored Version row.
    const DbID thumbID = storedRow().thumbID;
    ASSERT_TRUE(thumbID.isValid());
    EXPECT_EQ(version->row().thumbID, thumbID);
    ThumbTable::ThumbTableData blob = assets->thumbTable.getThumb(thumbID);
    const QByteArray thumbBytes(reinterpret_cast<const char*>(blob.data), int(blob.size));
    delete[] blob.data;
    const QImage thumb = QImage::fromData(thumbBytes, "JPG");
    ASSERT_FALSE(thumb.isNull());
    EXPECT_LE(qMax(thumb.width(), thumb.height()), 512);

    const QString previewFile = QString(version->getPreviewFileName(master->pathAsset()));
    ASSERT_FALSE(previewFile.isEmpty());
    EXPECT_TRUE(previewFile.contains(QStringLiteral("/.cache.noindex/")));
    const QImage preview = QImage(previewFile, "JPG");
    ASSERT_FALSE(preview.isNull());
    EXPECT_GE(preview.width(), thumb.width());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(previewFile).path()).entryList(QDir::Files).size(), 1);

    // The JPEG assets load what was written.
    AssetPtr<VersionThumbJpegAsset> thumbJpeg(AssetRef(version->thumbJpeg()));
    ASSERT_EQ(runBlocking(thumbJpeg.get()), 0);
    EXPECT_EQ(qint64(thumbJpeg->data().size()), qint64(thumbBytes.size()));
    AssetPtr<VersionPreviewJpegAsset> previewJpeg(AssetRef(version->previewJpeg()));
    ASSERT_EQ(runBlocking(previewJpeg.get()), 0);
    EXPECT_EQ(qint64(previewJpeg->data().size()), QFileInfo(previewFile).size());

    // The thumbnail now shows the version's own JPEG, in working space 0.
    AssetPtr<VersionThumbAsset> t(AssetRef(version->thumb()));
    ASSERT_EQ(runBlocking(t.get()), 0);
    EXPECT_EQ(t->state(), VersionThumbAsset::ThumbFromVersion);
    EXPECT_EQ(t->workingSpace(), 0);
    EXPECT_EQ(t->jpegSize(), thumb.size());
    AssetPtr<ThumbQImageAsset> qimage(new ThumbQImageAsset(version));
    ASSERT_EQ(runBlocking(qimage.get()), 0);
    EXPECT_EQ(qimage->image().size(), thumb.size());

    // A second write replaces the blob of the same row.
    version->setDirty(true);
    ASSERT_EQ(runBlocking(writer.get()), 0);
    EXPECT_EQ(storedRow().thumbID, thumbID);
}

// A version listed in a container without a folder of its own (a stack) keeps its preview in the
// cache of the folder above that container, where the preview asset reads it back.
TEST_F(StoredVersion, PreviewOfAVersionInAContainerWithoutAFolderGoesToTheParentsFolder)
{
    ContainerChildItem child;
    child.hid = master->row().masterVersionHID;
    ASSERT_TRUE(assets->containerTable.getItemByHid(child));
    const DbID folder = child.id;
    ContainerItem stack;
    stack.parentID = folder;
    ASSERT_TRUE(assets->containerInfoTable.addItem(stack, IDTable::Container, db));
    child.id = stack.id;
    ASSERT_TRUE(assets->containerTable.updateChildItem(child));

    const QString previewFile = QString(version->getPreviewFileName(master->pathAsset()));
    ASSERT_FALSE(previewFile.isEmpty());
    QFile::remove(previewFile);
    version->setDirty(true);
    AssetPtr<VersionWriterAsset> writer = version->versionWriterAsset();
    ASSERT_EQ(runBlocking(writer.get()), 0);
    EXPECT_FALSE(version->isDirty());
    EXPECT_FALSE(QImage(previewFile, "JPG").isNull()) << previewFile.toStdString();
    AssetPtr<VersionPreviewJpegAsset> previewJpeg(AssetRef(version->previewJpeg()));
    ASSERT_EQ(runBlocking(previewJpeg.get()), 0);
    EXPECT_EQ(qint64(previewJpeg->data().size()), QFileInfo(previewFile).size());
}

TEST_F(StoredVersion, WriterOfAnOfflineMasterWritesNothing)
{
    ASSERT_TRUE(QFile::rename(image, image + QStringLiteral(".away")));
    master->fileExistsHint(false);
    // The hint runs the master again, which finds the file gone.
    ASSERT_TRUE(spinUntil([&] { return !master->fileExists(); }));
    version->setDirty(true);
    AssetPtr<VersionWriterAsset> writer = version->versionWriterAsset();
    EXPECT_EQ(runBlocking(writer.get()), 1);
    EXPECT_FALSE(writer->valid());
    EXPECT_FALSE(storedRow().thumbID.isValid());
    QFile::rename(image + QStringLiteral(".away"), image);
    master->fileExistsHint(true);
    // Its run ends before the catalogue goes away with the test.
    ASSERT_TRUE(spinUntil([&] { return master->fileExists(); }));
}

TEST_F(StoredVersion, OwnSidecarHoldsEveryVersionAndKeepsOtherContent)
{
    const QString sidecar = image + QStringLiteral(".xmp");
    // An older sidecar: three items, a plain settings value in the first, a title of another program.
    const QByteArray old =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dmf=\"" +
        QByteArray(kXmpNsDigitalMasterFile) + "\" xmlns:dmfversion=\"" + QByteArray(kXmpNsDigitalMasterFileVersion) +
        "\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Kept title</rdf:li></rdf:Alt></dc:title>"
        "<dmf:versionCount>3</dmf:versionCount><dmf:versions><rdf:Seq>"
        "<rdf:li rdf:parseType=\"Resource\"><dmfversion:versionName>one</dmfversion:versionName>"
        "<dmfversion:settings>plain</dmfversion:settings></rdf:li>"
        "<rdf:li rdf:parseType=\"Resource\"><dmfversion:versionName>two</dmfversion:versionName></rdf:li>"
        "<rdf:li rdf:parseType=\"Resource\"><dmfversion:versionName>three</dmfversion:versionName></rdf:li>"
        "</rdf:Seq></dmf:versions></rdf:Description></rdf:RDF></x:xmpmeta>";
    ASSERT_TRUE(writeFile(sidecar, old));
    ASSERT_TRUE(master->justWrite());

    TXMPMeta<XQString> meta;
    registerXMP(meta);
    const QByteArray written = readAll(sidecar);
    meta.ParseFromBuffer(written.constData(), XMP_StringLen(written.size()), 0);
    const char* dmf = kXmpNsDigitalMasterFile;
    const QList<DbID> listed = master->versions();
    ASSERT_FALSE(listed.isEmpty());
    VersionTableItem first;
    first.id = listed.first();
    ASSERT_TRUE(assets->versionTable.getItem(first));
    EXPECT_EQ(property(meta, dmf, "versionCount"), QString::number(listed.size()));
    EXPECT_EQ(meta.CountArrayItems(dmf, "versions"), 3) << "items behind the count stay";
    EXPECT_EQ(property(meta, dmf, "versions[1]/dmfversion:software"), QStringLiteral("dorrin"));
    EXPECT_EQ(property(meta, dmf, "versions[1]/dmfversion:softwareVersion"), QStringLiteral("2008.1"));
    EXPECT_EQ(property(meta, dmf, "versions[1]/dmfversion:versionName"), QString(first.name));
    EXPECT_EQ(property(meta, dmf, "versions[3]/dmfversion:versionName"), QStringLiteral("three"));
    XQString value;
    XMP_OptionBits options = 0;
    ASSERT_TRUE(meta.GetProperty(dmf, "versions[1]/dmfversion:settings", &value, &options));
    EXPECT_TRUE(options & 0x100) << "the plain value became the settings struct";
    EXPECT_TRUE(written.contains("Kept title"));

    // The catalogue records the sidecar's time.
    const QString when = QString(optionValueConverter().toSQLDate(QFileInfo(sidecar).lastModified().toUTC()));
    MasterFileTableItem fileRow = assets->masterFileTable.getItem(master->dbId());
    ASSERT_TRUE(fileRow.id.isValid());
    EXPECT_EQ(QString(fileRow.xmpDate), when);
    SettingsTableItem settingsRow;
    settingsRow.id = first.settingID;
    ASSERT_TRUE(assets->settingsTable.getItem(settingsRow));
    EXPECT_EQ(QString(settingsRow.modifiedDate), when);
}

TEST_F(StoredVersion, OwnSidecarFailuresLeaveTheFileAlone)
{
    const QString sidecar = image + QStringLiteral(".xmp");
    {
        // Not XMP: false, and the file is as it was.
        const QByteArray junk("<not xmp");
        ASSERT_TRUE(writeFile(sidecar, junk));
        LogCapture log;
        EXPECT_FALSE(master->justWrite());
        EXPECT_EQ(readAll(sidecar), junk);
        EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("XMP Error")));
        QFile::remove(sidecar);
    }
}

TEST_F(StoredVersion, OwnSidecarInAReadOnlyFolderIsNotWritten)
{
    const QString sidecar = image + QStringLiteral(".xmp");
    {
        // The write runs in a forked child, where none of the scheduler's workers is: what it
        // waits for, each version and its settings, is made ready here and held over the fork.
        QList<BaseAssetPtr> ready;
        for (const DbID& id : master->versions()) {
            AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
            ASSERT_FALSE(v.isNull());
            ASSERT_EQ(runBlocking(v.get()), 0);
            AssetPtr<SettingsAsset> s = v->settingsAsset();
            ASSERT_FALSE(s.isNull());
            ASSERT_EQ(runBlocking(s.get()), 0);
            ready << v << s;
        }
        // A folder that takes no file: the message names the sidecar, and no file appears.
        // Written as a user whom the folder's mode binds, also when the test runs as root.
        QFile::Permissions before = QFile::permissions(QFileInfo(image).path());
        ASSERT_TRUE(QFile::setPermissions(QFileInfo(image).path(), QFile::ReadOwner | QFile::ExeOwner));
        const int seen = testsupport::runUnprivileged(
            [&] {
                LogCapture log;
                const bool ok = master->justWrite();
                return (ok ? 1 : 0) |
                       (log.lines().join('\n').contains(QStringLiteral("Unable to write XMP chelsea.jpg.xmp: ")) ? 2 : 0);
            },
            {dir.path()});
        QFile::setPermissions(QFileInfo(image).path(), before);
        if (seen == testsupport::kNoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to write as";
        EXPECT_EQ(seen, 2) << "1: written into a read-only folder, 2: the failure logged";
        EXPECT_FALSE(QFileInfo::exists(sidecar));
    }
}

TEST_F(StoredVersion, StandardSidecarKeepsOtherProgramsProperties)
{
    const QString sidecar = XmpWriterAsset::sidecarName(image);
    EXPECT_EQ(sidecar, QFileInfo(image).path() + QStringLiteral("/chelsea.xmp"));
    const QByteArray other =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:oth=\"http://example.com/other/1.0/\">"
        "<oth:note>from another program</oth:note></rdf:Description></rdf:RDF></x:xmpmeta>";
    ASSERT_TRUE(writeFile(sidecar, other));
    AssetPtr<XmpWriterAsset> writer(new XmpWriterAsset(master->dbId(), false));
    EXPECT_EQ(runBlocking(writer.get()), 0);
    EXPECT_TRUE(writer->valid());
    const QByteArray written = readAll(sidecar);
    EXPECT_TRUE(written.contains("from another program"));
    EXPECT_EQ(QString::fromUtf8(written).size() % 2, 0);
    // An independent reader finds the photograph's orientation (6) in it.
    Exiv2::XmpData xmp;
    ASSERT_EQ(Exiv2::XmpParser::decode(xmp, std::string(written.constData(), size_t(written.size()))), 0);
    auto orientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    ASSERT_NE(orientation, xmp.end());
    EXPECT_EQ(orientation->toString(), "6");

    // Not XMP: logged, not written, not valid.
    const QByteArray junk("<junk");
    ASSERT_TRUE(writeFile(sidecar, junk));
    AssetPtr<XmpWriterAsset> again(new XmpWriterAsset(master->dbId(), false));
    EXPECT_EQ(runBlocking(again.get()), 0);
    EXPECT_FALSE(again->valid());
    EXPECT_EQ(readAll(sidecar), junk);

    AssetPtr<XmpWriterAsset> none(new XmpWriterAsset(DbID(), false));
    EXPECT_EQ(runBlocking(none.get()), 1);

    // The own form goes through the master's sidecar writer.
    AssetPtr<XmpWriterAsset> own(new XmpWriterAsset(master->dbId(), true));
    EXPECT_EQ(runBlocking(own.get()), 0);
    EXPECT_TRUE(own->valid());
    EXPECT_TRUE(QFileInfo::exists(image + QStringLiteral(".xmp")));
}

TEST(StandardSidecar, OddLengthsArePadded)
{
    EXPECT_EQ(XmpWriterAsset::sidecarBytes(QStringLiteral("abc")), QByteArray("abc "));
    EXPECT_EQ(XmpWriterAsset::sidecarBytes(QStringLiteral("abcd")), QByteArray("abcd"));
    EXPECT_EQ(XmpWriterAsset::sidecarName(QStringLiteral("/p/a.b.NEF")), QStringLiteral("/p/a.b.xmp"));
}

TEST_F(StoredVersion, MetadataReloadFromTheSidecar)
{
    // The sidecar's rating and keywords; the photograph gives no label or pick flag.
    ASSERT_TRUE(writeSidecar(XmpWriterAsset::sidecarName(image), 4, {"alpha", "beta"}));
    Settings settings(true);
    SettingsLayer* before = settings.layerByID(0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(master->loadMetaData(&settings), 0);
    SettingsLayer* main = settings.layerByID(0);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->options, nullptr);
    bool found = false;
    EXPECT_EQ(main->options->getInt(QStringLiteral("rating"), 0, found), 4);
    EXPECT_TRUE(found);
    EXPECT_EQ(main->options->getInt(QStringLiteral("label"), 0, found), 0);
    EXPECT_TRUE(found) << "flags no source gives are set to 0";
    EXPECT_EQ(main->options->getInt(QStringLiteral("tag"), 0, found), 0);
    EXPECT_TRUE(found);
    EXPECT_TRUE(master->isDirty()) << "the master is stored afresh";

    // Without settings, and when synchronising: one "Reload Metadata" step per version.
    Commander* commander = Commander::instance();
    const int steps = commander->count();
    EXPECT_EQ(master->loadMetaData(nullptr), 0);
    ASSERT_EQ(commander->count(), steps + 1);
    EXPECT_EQ(commander->text(steps), QStringLiteral("Reload Metadata"));
    EXPECT_EQ(master->syncMetaData(false), 0);
    EXPECT_EQ(commander->count(), steps + 2);
}

TEST(MetadataReload, SidecarNamesAndFilter)
{
    QTemporaryDir dir;
    const QString image = dir.path() + QStringLiteral("/a.b.NEF");
    EXPECT_EQ(ImageMasterAsset::metadataSidecarName(image), dir.path() + QStringLiteral("/a.b.XMP"));
    ASSERT_TRUE(writeFile(dir.path() + QStringLiteral("/a.b.xmp"), "x"));
    EXPECT_EQ(ImageMasterAsset::metadataSidecarName(image), dir.path() + QStringLiteral("/a.b.xmp"));

    if (!OptionList::s_table)
        OptionList::buildFactoryDefaults();
    OptionList options(true);
    QStringList all;
    for (int i = 0; OptionList::metadataNames[i]; ++i)
        all << QLatin1Char('"') + QString::fromLatin1(OptionList::metadataNames[i]) + QLatin1Char('"');
    EXPECT_EQ(ImageMasterAsset::metadataFilter(options), all.join(QLatin1Char(',')));
    options.setInt(QStringLiteral("rating"), 0, 3);
    options.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("a"));
    const QString filter = ImageMasterAsset::metadataFilter(options);
    EXPECT_FALSE(filter.contains(QStringLiteral("\"rating\"")));
    EXPECT_TRUE(filter.contains(QStringLiteral("\"keywordlist\""))) << "list fields are always rewritten whole";
}


namespace {

double meanLevel(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}

// The quality whose standard luminance table (as libjpeg scales it) the JPEG carries; -1 if none.
int jpegQuality(const QByteArray& jpeg)
{
    static const int base[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const int at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    if (at < 0 || at + 5 + 64 > jpeg.size() || (jpeg.at(at + 4) & 0xF0) != 0)
        return -1;
    // The table is stored in zig-zag order; the standard table above is in natural order.
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    for (int q = 1; q <= 100; ++q) {
        const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
        bool same = true;
        for (int i = 0; i < 64 && same; ++i) {
            const int want = qBound(1, (base[zigzag[i]] * scale + 50) / 100, 255);
            same = quint8(jpeg.at(at + 5 + i)) == want;
        }
        if (same)
            return q;
    }
    return -1;
}

} // namespace

TEST_F(StoredVersion, StoredFormsAreRenderedAtTheirLevelsAndQualities)
{
    version->setDirty(true);
    ASSERT_EQ(runBlocking(version->versionWriterAsset().get()), 0);
    const QSize full = master->mipSize(0);
    const int thumbLevel = VersionWriterAsset::thumbnailLevel(full);
    const QImage thumb = QImage::fromData(thumbBlob(), "JPG");
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), version->tileStack(thumbLevel)->size());
    EXPECT_EQ(jpegQuality(thumbBlob()), 75);
    const QString previewFile = QString(version->getPreviewFileName(master->pathAsset()));
    const QByteArray preview = readAll(previewFile);
    const int previewLevel =
        VersionWriterAsset::previewLevel([&](int level) { return version->tileStack(level)->size().width(); });
    EXPECT_EQ(QImage::fromData(preview, "JPG").size(), version->tileStack(previewLevel)->size());
    EXPECT_EQ(jpegQuality(preview), 80);
}

// The high bytes of a stack's last step, converted from one profile to another first when
// both are given.
QImage renderOf(const AssetPtr<TileStack>& s, const char* from = nullptr, const char* to = nullptr)
{
    AutoUser users;
    if (s.isNull() || s->waitBlock(users) != 0)
        return QImage();
    QSharedPointer<ICCTransform> transform;
    if (from && to) {
        BString names[2] = {BString(from), BString(to)};
        transform = ICCManager::instance()->getTransform(2, names, true, 161, nullptr);
        if (!transform)
            return QImage();
    }
    const QSize size = s->size();
    QImage out(size, QImage::Format_RGB32);
    for (const AssetPtr<StackTile>& t : s->tilesIn(QRect(QPoint(0, 0), size))) {
        if (t->waitBlock(users) != 0)
            return QImage();
        std::unique_ptr<BImage> img(BImage::imageWithFormat(t->image()));
        img->copy(t->image());
        volatile bool cancel = false;
        if (transform && !transform->Apply(img.get(), cancel, 0, 0, false, 0))
            return QImage();
        const QSize a = t->activeSize();
        for (int y = 0; y < a.height(); ++y) {
            const uint16_t* r = img->row16(y);
            for (int x = 0; x < a.width(); ++x)
                out.setPixel(t->x() + x, t->y() + y,
                             qRgb(r[x] >> 8, r[x + img->planeWords()] >> 8, r[x + 2 * img->planeWords()] >> 8));
        }
    }
    if (transform)
        transform->releaseTransform();
    return out;
}

// Channel means of `img` over the cell (i, j) of a grid of n x n cells.
QVector<double> cellMeans(const QImage& img, int i, int j, int n)
{
    const QRect r(img.width() * i / n, img.height() * j / n, img.width() / n, img.height() / n);
    QVector<double> m(3, 0.0);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            m[0] += qRed(p);
            m[1] += qGreen(p);
            m[2] += qBlue(p);
        }
    for (double& v : m)
        v /= double(r.width() * r.height());
    return m;
}

// The stored preview is the version's render in Adobe RGB. The imported version holds its
// working space (Pro Photo RGB), so its render is already encoded: the writer must convert from
// there, not from the linear working space.
TEST_F(StoredVersion, ThePreviewIsTheRenderInAdobeRgb)
{
    {
        ProcessingSettings* ps = version->processingSettingsAcquire();
        ASSERT_NE(ps, nullptr);
        SettingsLayer* main = ps->layerByID(0);
        bool found = false;
        const bool held = main && main->options && main->options->contains(OptionId::kWorkingspace, 0);
        const int ws = held ? main->options->getInt(OptionId::kWorkingspace, 0, found) : -1;
        version->processingSettingsRelease(ps);
        ASSERT_TRUE(held);
        ASSERT_EQ(ws, 2);
    }
    version->setDirty(true);
    ASSERT_EQ(runBlocking(version->versionWriterAsset().get()), 0);
    const QImage preview(QString(version->getPreviewFileName(master->pathAsset())), "JPG");
    ASSERT_FALSE(preview.isNull());
    const QImage render = renderOf(version->tileStack(0), "ProPhotoRGB.icm", "Adobe.icm");
    ASSERT_FALSE(render.isNull());
    const QImage scaled = render.scaled(preview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QVector<double> all = cellMeans(scaled, 0, 0, 1);
    const QVector<double> stored = cellMeans(preview, 0, 0, 1);
    // Cell by cell, so that a shift shows even where the whole picture's means agree.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            const QVector<double> r = cellMeans(scaled, i, j, 6);
            const QVector<double> p = cellMeans(preview, i, j, 6);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(p[c], r[c], 3.0) << "cell " << i << "," << j << " channel " << c << " (means: render "
                                             << all[0] << "/" << all[1] << "/" << all[2] << ", preview "
                                             << stored[0] << "/" << stored[1] << "/" << stored[2] << ")";
        }
}

TEST_F(StoredVersion, ThumbnailAndVersionRowsAreStoredTogetherOrNotAtAll)
{
    const qlonglong thumbsBefore = scalar(QStringLiteral("select count(*) from Thumb")).toLongLong();
    // The Version row cannot be written: the new Thumb row goes too and the version stays dirty.
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("alter table Version rename to VersionAway")));
    }
    version->setDirty(true);
    AssetPtr<VersionWriterAsset> writer = version->versionWriterAsset();
    EXPECT_EQ(runBlocking(writer.get()), 1);
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("alter table VersionAway rename to Version")));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Thumb")).toLongLong(), thumbsBefore);
    EXPECT_FALSE(version->row().thumbID.isValid());
    EXPECT_TRUE(version->isDirty());
    EXPECT_FALSE(writer->valid());
    // The next write stores both.
    EXPECT_EQ(runBlocking(writer.get()), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Thumb")).toLongLong(), thumbsBefore + 1);
    EXPECT_TRUE(storedRow().thumbID.isValid());
}

namespace {
// Records whether each writer it ran came out valid.
class RecordingRequestor : public AssetRequestor
{
public:
    void assetComplete(const BaseAssetPtr& asset, int error) override
    {
        completions.append(qMakePair(error, asset->valid()));
    }
    QList<QPair<int, bool>> completions;
};
} // namespace

TEST_F(StoredVersion, SettingsWriterChangedAgainWhileRunningIsNotValid)
{
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    ASSERT_EQ(runBlocking(settings.get()), 0);
    settings->setDirty(true);
    AssetPtr<VSettingsWriterAsset> writer = version->vSettingsWriterAsset();
    RecordingRequestor requestor;
    requestor.setBasePriority(10000);
    requestor.addAsset(writer, 0);
    {
        // The run stops at the settings store's lock, after it cleared its pending flag.
        QReadLocker store(&NewSettingsTable::s_rwLock);
        writer->m_rewriteRequested.store(true);
        requestor.startAsset(writer);
        ASSERT_TRUE(spinUntil([&] { return !writer->m_rewriteRequested.load(); }));
        // The version changes again now.
        writer->m_rewriteRequested.store(true);
    }
    ASSERT_TRUE(spinUntil([&] { return requestor.completions.size() == 1; }));
    EXPECT_EQ(requestor.completions.at(0), qMakePair(0, false)) << "a pending run does not become valid";
    requestor.startAsset(writer);
    ASSERT_TRUE(spinUntil([&] { return requestor.completions.size() == 2; }));
    EXPECT_EQ(requestor.completions.at(1), qMakePair(0, true));
    EXPECT_FALSE(settings->isDirty());
    requestor.removeAsset(writer);
}

TEST_F(StoredVersion, OwnSidecarOfTwoVersionsWrittenAfresh)
{
    AssetPtr<ImageMasterAsset> m = masterNamed(QStringLiteral("pair.jpg"));
    AssetPtr<VersionAsset> one = addVersion(m), two = addVersion(m);
    ASSERT_EQ(m->versions().size(), 2);
    const QString sidecar = QString(m->filePathName()) + QStringLiteral(".xmp");
    ASSERT_FALSE(QFileInfo::exists(sidecar));
    ASSERT_TRUE(m->justWrite());
    TXMPMeta<XQString> meta;
    const QByteArray written = readAll(sidecar);
    meta.ParseFromBuffer(written.constData(), XMP_StringLen(written.size()), 0);
    const char* dmf = kXmpNsDigitalMasterFile;
    EXPECT_EQ(property(meta, dmf, "versionCount"), QStringLiteral("2"));
    ASSERT_EQ(meta.CountArrayItems(dmf, "versions"), 2);
    const QString names[] = {QString(one->row().name), QString(two->row().name)};
    ASSERT_NE(names[0], names[1]);
    for (int i = 1; i <= 2; ++i) {
        const QString item = QStringLiteral("versions[%1]/dmfversion:").arg(i);
        EXPECT_EQ(property(meta, dmf, item + "software"), QStringLiteral("dorrin"));
        EXPECT_EQ(property(meta, dmf, item + "softwareVersion"), QStringLiteral("2008.1"));
        EXPECT_EQ(property(meta, dmf, item + "versionName"), names[i - 1]);
        EXPECT_NE(property(meta, dmf, item + "settings/bset:settingsVersion"), QStringLiteral("<absent>"));
    }
    // Nothing beside the image but the sidecar.
    QStringList beside = QDir(QFileInfo(sidecar).path()).entryList({QStringLiteral("pair*")}, QDir::Files);
    EXPECT_EQ(beside, QStringList({QStringLiteral("pair.jpg"), QStringLiteral("pair.jpg.xmp")}));
}

// A version whose settings cannot be had (their wait gives up) fails the write: the sidecar that
// holds them is not replaced by one without them, nor is it recorded as written.
TEST_F(StoredVersion, OwnSidecarIsNotWrittenWhenAVersionsSettingsCannotBeHad)
{
    AssetPtr<ImageMasterAsset> m = masterNamed(QStringLiteral("stuck.jpg"));
    AssetPtr<VersionAsset> one = addVersion(m), two = addVersion(m);
    ASSERT_EQ(m->versions().size(), 2);
    ASSERT_EQ(runBlocking(one->settingsAsset().get()), 0);
    const QString sidecar = QString(m->filePathName()) + QStringLiteral(".xmp");
    const QByteArray old =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dmf=\"" +
        QByteArray(kXmpNsDigitalMasterFile) + "\" xmlns:dmfversion=\"" + QByteArray(kXmpNsDigitalMasterFileVersion) +
        "\"><dmf:versionCount>2</dmf:versionCount><dmf:versions><rdf:Seq>"
        "<rdf:li rdf:parseType=\"Resource\"><dmfversion:settings>first</dmfversion:settings></rdf:li>"
        "<rdf:li rdf:parseType=\"Resource\"><dmfversion:settings>second</dmfversion:settings></rdf:li>"
        "</rdf:Seq></dmf:versions></rdf:Description></rdf:RDF></x:xmpmeta>";
    ASSERT_TRUE(writeFile(sidecar, old));
    const QString dateBefore = QString(assets->masterFileTable.getItem(m->dbId()).xmpDate);

    bool written = true;
    QString logged;
    {
        // The second version's settings are never read while the store is held for writing, so
        // the short span always runs out.
        struct Span {
            int saved = TMMangler::s_blockTimeoutMs.exchange(200);
            ~Span() { TMMangler::s_blockTimeoutMs.store(saved); }
        } span;
        QWriteLocker store(&NewSettingsTable::s_rwLock);
        ASSERT_FALSE(two->settingsAsset()->valid());
        LogCapture log;
        written = m->justWrite();
        logged = log.lines().join('\n');
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(sidecar), old);
    EXPECT_EQ(QString(assets->masterFileTable.getItem(m->dbId()).xmpDate), dateBefore);
    const QString reason = QStringLiteral("the settings of version %1 ").arg(two->dbId().id);
    EXPECT_TRUE(logged.contains(reason) && logged.contains(QStringLiteral("timed out"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("version %1 ").arg(one->dbId().id))) << logged.toStdString();
    QStringList beside = QDir(QFileInfo(sidecar).path()).entryList({QStringLiteral("stuck*")}, QDir::Files);
    EXPECT_EQ(beside, QStringList({QStringLiteral("stuck.jpg"), QStringLiteral("stuck.jpg.xmp")}));

    // Once the settings can be read, the same write succeeds and holds both versions' settings.
    ASSERT_EQ(runBlocking(two->settingsAsset().get()), 0);
    ASSERT_TRUE(m->justWrite());
    TXMPMeta<XQString> meta;
    const QByteArray after = readAll(sidecar);
    meta.ParseFromBuffer(after.constData(), XMP_StringLen(after.size()), 0);
    for (int i = 1; i <= 2; ++i)
        EXPECT_NE(property(meta, kXmpNsDigitalMasterFile,
                           QStringLiteral("versions[%1]/dmfversion:settings/bset:settingsVersion").arg(i)),
                  QStringLiteral("<absent>"));
}

TEST_F(StoredVersion, OwnSidecarThatCannotBeReplacedStaysWhole)
{
    // A name so long that the name plus a suffix would not fit: the temporary name beside it is
    // shortened, so the sidecar is still replaced whole and nothing is left beside it.
    const QString name = QString(246, QLatin1Char('a')) + QStringLiteral(".jpg");
    AssetPtr<ImageMasterAsset> m = masterNamed(name);
    addVersion(m);
    const QString sidecar = QString(m->filePathName()) + QStringLiteral(".xmp");
    const QByteArray old = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    ASSERT_TRUE(writeFile(sidecar, old));
    const QStringList before = QDir(QFileInfo(sidecar).path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(m->justWrite());
    EXPECT_TRUE(readAll(sidecar).contains("versionCount"));
    EXPECT_EQ(QDir(QFileInfo(sidecar).path()).entryList(QDir::Files | QDir::Hidden), before);

    // A sidecar name taken by a folder is not written either, and says so.
    const QString taken = image + QStringLiteral(".xmp");
    ASSERT_TRUE(QDir().mkpath(taken));
    LogCapture log;
    EXPECT_FALSE(master->justWrite());
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Unable to write XMP chelsea.jpg.xmp: ")));
    QDir().rmdir(taken);
}

// A sidecar the master's write could not write stays due: the next write writes it.
TEST_F(StoredVersion, ASidecarNotWrittenIsWrittenByTheNextWrite)
{
    const QString sidecar = image + QStringLiteral(".xmp");
    QFile::remove(sidecar);
    ASSERT_TRUE(QDir().mkpath(sidecar));
    master->setSidecarSync(true);
    master->setDirty(true);
    EXPECT_FALSE(master->write(BaseAssetPtr()));
    EXPECT_TRUE(master->isDirty());
    EXPECT_TRUE(master->sidecarSync());
    ASSERT_TRUE(QDir().rmdir(sidecar));
    EXPECT_TRUE(master->write(BaseAssetPtr()));
    EXPECT_TRUE(QFileInfo(sidecar).isFile());
    EXPECT_TRUE(readAll(sidecar).contains("versionCount"));
    EXPECT_FALSE(master->sidecarSync());
}

TEST_F(StoredVersion, WriterStoppedAtAnyMomentLeavesAWholeSidecar)
{
    const QString sidecar = image + QStringLiteral(".xmp");
    if (childMode() == QLatin1String("sidecar-loop")) {
        // Another program's large description, kept through every rewrite.
        const QByteArray other =
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:oth=\"http://example.com/other/1.0/\"><oth:note>" +
            QByteArray(1 << 20, 'n') + "</oth:note><oth:marker>kept-whole</oth:marker></rdf:Description></rdf:RDF></x:xmpmeta>";
        ASSERT_TRUE(writeFile(sidecar, other));
        ASSERT_TRUE(master->justWrite());
        printf("SIDECAR-READY %s\n", sidecar.toUtf8().constData());
        fflush(stdout);
        for (;;)
            master->justWrite();
    }
    QTemporaryDir scratch;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LMV_WRITER_CHILD"), QStringLiteral("sidecar-loop"));
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoredVersion.WriterStoppedAtAnyMomentLeavesAWholeSidecar")});
    ASSERT_TRUE(child.waitForStarted());
    QString path;
    while (path.isEmpty() && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("SIDECAR-READY ")))
                path = line.mid(14);
        }
    }
    ASSERT_FALSE(path.isEmpty()) << "the writer process did not start writing";
    const qint64 pid = child.processId();
    // The writer's state letter: 'T' stopped, 0 when it is gone.
    auto state = [pid]() -> char {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        return close > 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
    };
    auto whole = [](const QByteArray& bytes) {
        return bytes.size() > (1 << 20) && bytes.contains("kept-whole") && bytes.right(64).contains("</x:xmpmeta>") &&
               bytes.contains("versionCount");
    };
    QSet<quint64> inodes;
    int broken = 0;
    // At least 200 stops, at spread moments; on a loaded machine the writer may rewrite slowly, so
    // stopping goes on until several rewrites were seen.
    for (int i = 0; i < 200 || inodes.size() <= 3; ++i) {
        QThread::usleep(300 + unsigned(i * 7919) % 3000);
        ::kill(pid_t(pid), SIGSTOP);
        // A writer inside a file sync stops only when the sync returns, which a busy disk delays.
        spinUntil([&] { return state() == 'T' || state() == 0 || state() == 'Z'; });
        ASSERT_EQ(state(), 'T') << "the writer process ended";
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            inodes.insert(quint64(info.st_ino));
        broken += !whole(readAll(path));
        ::kill(pid_t(pid), SIGCONT);
    }
    child.kill();
    child.waitForFinished();
    EXPECT_EQ(broken, 0) << "the sidecar was seen cut off or missing";
    EXPECT_TRUE(whole(readAll(path))) << "after the writer was killed";
    // Each rewrite put a new file in place of the old one.
    EXPECT_GT(inodes.size(), 3);
}

// A bulk command rewrites the stored settings of its versions by SQL: the allocator first writes what
// a live version holds unstored (its change still waiting for the settings timer), so the change is
// in the store at once and what the version reloads afterwards still holds it.
TEST_F(StoredVersion, PendingSettingsAreStoredBeforeABulkRewriteReloadsThem)
{
    if (!childMode().isEmpty())
        GTEST_SKIP() << "the first process's test only";
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    ASSERT_EQ(runBlocking(settings.get()), 0);
    auto* change = new Settings(false);
    SettingsLayer* main = layer(0, -1);
    main->name = BString();
    main->options->setDouble(QStringLiteral("exposureval"), 0, 0.75);
    change->addLayer(main);
    settings->changeSettings(change);
    delete change;
    ASSERT_TRUE(settings->isDirty());
    ASSERT_NE(storedValue(versionId, QStringLiteral("exposureval")).toDouble(), 0.75) << "stored before the test";

    VersionAllocator::instance()->writeSettings(true, {versionId});
    EXPECT_EQ(storedValue(versionId, QStringLiteral("exposureval")).toDouble(), 0.75);
    EXPECT_FALSE(settings->isDirty());
    EXPECT_FALSE(settings->valid()) << "the settings are read again after the rewrite";
    ASSERT_EQ(runBlocking(settings.get()), 0);
    EXPECT_EQ(storedValue(versionId, QStringLiteral("exposureval")).toDouble(), 0.75);
    EXPECT_FALSE(settings->isDirty());

    // Without a reload the settings stay as they are, stored.
    auto* again = new Settings(false);
    SettingsLayer* second = layer(0, -1);
    second->name = BString();
    second->options->setDouble(QStringLiteral("exposureval"), 0, -0.5);
    again->addLayer(second);
    settings->changeSettings(again);
    delete again;
    VersionAllocator::instance()->writeSettings(false, {versionId, DbID(db, 999999)});
    EXPECT_EQ(storedValue(versionId, QStringLiteral("exposureval")).toDouble(), -0.5);
    EXPECT_TRUE(settings->valid());
}

TEST_F(StoredVersion, ExposureEditIsStoredThenShownFromTheStoredJpegAfterARestart)
{
    if (childMode() == QLatin1String("restart")) {
        // A fresh program: the catalogue as the first one left it.
        const DbIndex other = registerTestCatalogue(qEnvironmentVariable("LMV_RESTART_CATALOGUE"), false);
        ASSERT_NE(other, 0u);
        const DbID id(other, qEnvironmentVariable("LMV_RESTART_VERSION").toULongLong());
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        ASSERT_FALSE(v.isNull());
        ASSERT_EQ(runBlocking(v.get()), 0);
        AssetPtr<VersionThumbAsset> t(AssetRef(v->thumb()));
        ASSERT_EQ(runBlocking(t.get()), 0);
        EXPECT_EQ(t->state(), VersionThumbAsset::ThumbFromVersion);
        EXPECT_EQ(t->workingSpace(), 0);
        // The stored JPEG as the screen shows it: its bytes are Adobe RGB.
        QImage stored = QImage(qEnvironmentVariable("LMV_RESTART_THUMB"), "JPG").convertToFormat(QImage::Format_RGB32);
        MonitorConversion::Converter screen(ICCManager::workingSpace(0));
        ASSERT_TRUE(screen.converts());
        for (int y = 0; y < stored.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(stored.scanLine(y));
            std::vector<uint16_t> line;
            for (int x = 0; x < stored.width(); ++x)
                for (int c : {qRed(row[x]), qGreen(row[x]), qBlue(row[x])})
                    line.push_back(uint16_t(c * 257));
            screen.convert(line.data(), stored.width(), row);
        }
        AssetPtr<ThumbQImageAsset> image(new ThumbQImageAsset(v));
        ASSERT_EQ(runBlocking(image.get()), 0);
        const QImage shown = image->image();
        ASSERT_EQ(shown.size(), stored.size());
        int far = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                far += qAbs(qGray(shown.pixel(x, y)) - qGray(stored.pixel(x, y))) > 3;
        EXPECT_LT(far, shown.width() * shown.height() / 100) << "the image is the stored JPEG's";
        printf("RESTART-OK\n");
        return;
    }
    // Written once as it was imported, for comparison.
    version->setDirty(true);
    ASSERT_EQ(runBlocking(version->versionWriterAsset().get()), 0);
    const QImage before = QImage::fromData(thumbBlob(), "JPG");
    ASSERT_FALSE(before.isNull());

    const bool allowed = globals->DoAllowCatalogXMPCreation;
    globals->DoAllowCatalogXMPCreation = true;
    master->setSidecarSync(false); // the change itself must ask for the sidecar
    const QString sidecar = image + QStringLiteral(".xmp");
    const QString previewFile = QString(version->getPreviewFileName(master->pathAsset()));
    const QDateTime previewBefore = QFileInfo(previewFile).lastModified();
    QFile::remove(sidecar);

    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    ASSERT_EQ(runBlocking(settings.get()), 0);
    auto* change = new Settings(false);
    SettingsLayer* main = layer(0, -1);
    main->name = BString();
    main->options->setDouble(QStringLiteral("exposureval"), 0, 1.5);
    change->addLayer(main);
    settings->changeSettings(change);
    delete change;

    // The change waits for the settings requestor's timer: while it runs (it fires on this
    // thread), the change is queued and not yet stored.
    SettingsRequestor* sr = SettingsRequestor::instance();
    ASSERT_TRUE(spinUntil([&] { return sr->timer().isActive(); }));
    EXPECT_GE(sr->queuedCount(), 1);
    EXPECT_NE(storedValue(versionId, QStringLiteral("exposureval")).toDouble(), 1.5) << "stored before the timer";
    ASSERT_TRUE(spinUntil([&] {
        return storedValue(versionId, QStringLiteral("exposureval")).toDouble() == 1.5 && !version->isDirty() &&
               QFileInfo::exists(sidecar) && QFileInfo(previewFile).lastModified() != previewBefore;
    }));
    globals->DoAllowCatalogXMPCreation = allowed;

    const QByteArray blob = thumbBlob();
    const QImage after = QImage::fromData(blob, "JPG");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_GT(meanLevel(after), meanLevel(before) + 20) << "+1.5 EV shows in the stored thumbnail";
    const QImage preview(previewFile, "JPG");
    ASSERT_FALSE(preview.isNull());
    EXPECT_GT(meanLevel(preview), meanLevel(before) + 20);
    EXPECT_TRUE(readAll(sidecar).contains("exposureval")) << "the sidecar holds the settings";

    const QString keep = qEnvironmentVariable("LMV_KEEP_OUTPUT");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        before.save(keep + QStringLiteral("/thumb-before.png"));
        writeFile(keep + QStringLiteral("/thumb-after.jpg"), blob);
        QFile::copy(previewFile, keep + QStringLiteral("/preview-after.jpg"));
        after.save(keep + QStringLiteral("/thumb-after.png"));
        preview.save(keep + QStringLiteral("/preview-after.png"));
    }

    // Another run of the program opens this catalogue and shows the stored thumbnail.
    const QString thumbFile = dir.path() + QStringLiteral("/stored-thumb.jpg");
    ASSERT_TRUE(writeFile(thumbFile, blob));
    // As a program that ends does, this one gives up its hold on the catalogue.
    DbManager::instance()->unlockAllCatalogs();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir scratch;
    env.insert(QStringLiteral("LMV_WRITER_CHILD"), QStringLiteral("restart"));
    env.insert(QStringLiteral("LMV_RESTART_CATALOGUE"), dir.path() + QStringLiteral("/cat"));
    env.insert(QStringLiteral("LMV_RESTART_VERSION"), QString::number(versionId.id));
    env.insert(QStringLiteral("LMV_RESTART_THUMB"), thumbFile);
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoredVersion.ExposureEditIsStoredThenShownFromTheStoredJpegAfterARestart")});
    ASSERT_TRUE(child.waitForFinished(-1));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.right(3000).constData();
    EXPECT_TRUE(out.contains("RESTART-OK"));
}
