// A photograph imported into a catalogue, then stored the way an edit stores it: the version
// writer's thumbnail blob and preview file, the JPEG assets that load them back, the master's
// own-format sidecar with what other programs keep in it, and the standard sidecar writer.
#include "ImportJobFixture.h"
#include "QtApp.h"
#include "../../Settings/tests/SettingsTestSupport.h"

#include "CameraReaderAsset.h"
#include "Commander.h"
#include "ICCManager.h"
#include "ImageMasterAsset.h"
#include "Settings.h"
#include "OptionServices.h"
#include "SettingsAsset.h"
#include "SettingsLayer.h"
#include "ThumbQImageAsset.h"
#include "TileStack.h"
#include "VersionAllocator.h"
#include "VersionAsset.h"
#include "VersionJpegAssets.h"
#include "VersionThumbAsset.h"
#include "VersionWriterAsset.h"
#include "XQString.h"
#include "XmpNamespaces.h"
#include "XmpToolkit.h"
#include "XmpWriterAsset.h"
#include "BModulator.h"

#include <QFileInfo>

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

class StoredVersion : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        static const BString s_home(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        ICCManager::setSystemHomeFolder(s_home);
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
        // A folder that takes no file: the message names the sidecar, and no file appears.
        QFile::Permissions before = QFile::permissions(QFileInfo(image).path());
        ASSERT_TRUE(QFile::setPermissions(QFileInfo(image).path(), QFile::ReadOwner | QFile::ExeOwner));
        LogCapture log;
        const bool ok = master->justWrite();
        QFile::setPermissions(QFileInfo(image).path(), before);
        if (QFileInfo(QFileInfo(image).path()).isWritable() && ok)
            GTEST_SKIP() << "running with rights that ignore folder permissions";
        EXPECT_FALSE(ok);
        EXPECT_FALSE(QFileInfo::exists(sidecar));
        EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Unable to write XMP chelsea.jpg.xmp: ")));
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

