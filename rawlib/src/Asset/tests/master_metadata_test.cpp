// Reloading a master's descriptive metadata from the files beside and inside its image: generated
// JPEGs with EXIF, IPTC and embedded XMP, imported into a catalogue, then given sidecars, a
// version's own values and an old settings file; the results as settings and as undo steps.
#include "ImportJobFixture.h"
#include "QtApp.h"

#include "Asset/AssetHub.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/NewSettingsTable.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QFileInfo>

using namespace importfixture;

namespace {

// Shared by the generated JPEGs in both tests, written the way EXIF writes a date, with colons
// between year, month and day.
const QString kDate = QStringLiteral("2021:06:05 10:20:30");

// An XMP packet: `attributes` on the description (xmp:Rating="4"), `elements` inside it.
QString packet(const QString& attributes, const QString& elements = QString())
{
    // Both texts go in unescaped, so callers must pass well-formed XML. The two-argument arg()
    // replaces %1 and %2 in one pass, so a percent sequence inside the attributes is not taken for
    // a place marker.
    return QStringLiteral(
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
               "%1>%2</rdf:Description></rdf:RDF></x:xmpmeta>")
        .arg(attributes, elements);
}

// The title is a language alternative with a single x-default entry. The loader keeps the language
// in front of the text, which is why the tests expect "x-default|Sidecar title" and not the bare
// title.
QString title(const QString& text)
{
    return QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>").arg(text);
}

// A bag has no order of its own: the sidecar of both.jpg lists beta before alpha, yet the expected
// option holds them sorted. An empty list still gives a dc:subject element, with an empty bag.
QString subjects(const QStringList& keywords)
{
    QString items;
    for (const QString& k : keywords)
        items += QStringLiteral("<rdf:li>%1</rdf:li>").arg(k);
    return QStringLiteral("<dc:subject><rdf:Bag>%1</rdf:Bag></dc:subject>").arg(items);
}

// An APP13 segment with one IPTC resource of record-2 data sets (number, text).
QByteArray iptcSegment(const QList<QPair<int, QByteArray>>& datasets)
{
    // The data sets come first, because the resource header in front of them needs their total
    // size.
    QByteArray iim;
    for (const auto& d : datasets) {
        // A data set is the marker 0x1C, the record number 2, its own number, a two-byte
        // big-endian length and the text. {25, "beta"} becomes 1C 02 19 00 04 and four letters,
        // nine bytes in all.
        iim.append(char(0x1C)).append(char(2)).append(char(d.first));
        iim.append(char((d.second.size() >> 8) & 0xff)).append(char(d.second.size() & 0xff));
        iim.append(d.second);
    }
    // The length 22 is given because the header contains zero bytes, at which a plain C string
    // would end: 14 for the signature with its zero, 4 for 8BIM, 2 for the resource number and 2
    // for the empty name.
    QByteArray body("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22);
    // The four-byte size counts the data sets without the padding byte below.
    const int size = iim.size();
    body.append(char((size >> 24) & 0xff)).append(char((size >> 16) & 0xff));
    body.append(char((size >> 8) & 0xff)).append(char(size & 0xff));
    body.append(iim);
    // Resource data is padded to an even length. The four data sets of both.jpg take 9 + 10 + 14 +
    // 18 = 51 bytes, so a zero follows them while the size field still says 51.
    if (size % 2)
        body.append('\0');
    QByteArray segment("\xFF\xED", 2);
    // A JPEG segment's length covers its own two bytes but not the marker. The single headline of
    // bad.jpg gives 18 bytes of data, a body of 22 + 4 + 18 = 44 and a length of 46.
    const int length = body.size() + 2;
    segment.append(char((length >> 8) & 0xff)).append(char(length & 0xff));
    return segment + body;
}

// Rewrites a finished JPEG in place with the IPTC segment added. False means that the file could
// not be opened or not be written whole.
bool addIptc(const QString& path, const QList<QPair<int, QByteArray>>& datasets)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray jpeg = f.readAll();
    // Offset 2 is just behind the start-of-image marker, which has to stay first in the file.
    jpeg.insert(2, iptcSegment(datasets));
    // Reading has moved the position to the end, so it goes back to 0 before writing. The new
    // content is longer than the old, so nothing of the old file is left behind it.
    return f.seek(0) && f.write(jpeg) == jpeg.size();
}

// Creates the file or replaces its content; a short write counts as failure. The file is closed on
// return, so the loader sees the whole text.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Stands for "no such option" in the expected values, which keeps a missing option apart from one
// that holds 0.
const QString kAbsent = QStringLiteral("<absent>");

// Turns an option into text, so that integer options such as the rating can be compared with the
// same string map as the titles. Presence is settled first, which is why `found` is not looked at
// afterwards.
QString value(const OptionList* options, const QString& n)
{
    if (!options->contains(n, 0))
        return kAbsent;
    bool found = false;
    if (options->getType(n, 0, found) == OptionTable::IntType)
        return QString::number(options->getInt(n, 0, found));
    return QString(options->getString(n, 0, found));
}

// Runs an asset to its end on the calling thread, with a user that lives just for this call. The
// callers take 0 as success.
int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

// A test first writes its JPEGs into the source folder, then calls importAll(), then fetches the
// masters with masterOf(). Sidecars come last, because beside() takes their folder from the
// imported master.
class MasterMetadata : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        // Made on this thread, so that the assets' completions reach it through its event loop.
        AssetHub::instance();
        testApp();
    }

    // Imports the JPEGs written into the source folder; false when the job fails.
    bool importAll()
    {
        const unsigned long long container = containerFor(library, db);
        // A container id of 0 means that the library folder has no container in the catalogue; the
        // job is then not started and the import counts as failed.
        return container != 0 && runJob(newJob(settings(1, container))) == 0;
    }

    // Looks a master up by the bare file name of its image and runs it before handing it out. The
    // pointer is null when the query fails or no row has that name. Just the first row is used, so
    // names must be unique within a test.
    AssetPtr<ImageMasterAsset> masterOf(const QString& name)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select id from MasterFile where filename = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return AssetPtr<ImageMasterAsset>();
        AssetPtr<ImageMasterAsset> m(assets->getAsset(DbID(db, q.value(0).toULongLong()), "", false));
        if (!m.isNull()) {
            // A failed run is reported here, but the master is still returned; callers check for
            // null themselves.
            EXPECT_EQ(runBlocking(m.get()), 0);
        }
        return m;
    }

    // Beside the master's image.
    QString beside(const AssetPtr<ImageMasterAsset>& m, const QString& name)
    {
        // The folder comes from the path the master itself reports, not from the import's source
        // folder.
        return QFileInfo(QString(m->filePathName())).absolutePath() + QLatin1Char('/') + name;
    }

    // A new version of `m`, in its list, with `meta` stored in its main layer.
    DbID addVersion(const AssetPtr<ImageMasterAsset>& m, const QMap<QString, QString>& meta)
    {
        // The order matters: the id made here is needed for the master's list and as the key of
        // the settings rows.
        const DbID id = m->createVersion(DbID(db, 77), DbID(db, 78));
        m->appendVersion(id);
        // Settings built with true already have a main layer, so layer 0 can be filled without
        // adding one.
        Settings settings(true);
        for (auto it = meta.constBegin(); it != meta.constEnd(); ++it)
            settings.layerByID(0)->options->setString(it.key(), 0, it.value());
        QMultiMap<int, NewSettingsItem> rows;
        settings.toSettingsItems(rows, id, true, nullptr);
        EXPECT_TRUE(assets->newSettingsTable.addOrUpdate(rows, db, false, false));
        return id;
    }

    // An empty text is no value.
    QString stored(const DbID& version, const QString& option)
    {
        // Reads the settings table and not an asset in memory, so the checks see what a reload
        // really stored. A missing row and a row with an empty text both come back as kAbsent, so
        // a field may be cleared either way.
        QMultiMap<int, NewSettingsItem> rows;
        assets->newSettingsTable.getItems(rows, version, -1);
        for (const NewSettingsItem& item : qAsConst(rows))
            if (item.layer == 0 && item.name == option)
                return item.value.isEmpty() ? kAbsent : item.value;
        return kAbsent;
    }
};

} // namespace

// Each source fills only what the ones before it left open: the sidecar, then the embedded
// packet, then EXIF and IPTC; keyword lists are merged instead.
TEST_F(MasterMetadata, SourcesInTheirOrder)
{
    struct Case {
        // Also names the case in failure messages and is the key by which the imported master is
        // found again.
        const char* file;
        // An empty string gives a JPEG without a packet of its own.
        QString embedded;
        QList<QPair<int, QByteArray>> iptc;
        QMap<QString, QByteArray> sidecars; // written beside the imported image
        // Just the options named here are compared; one that must be missing is listed with
        // kAbsent.
        QMap<QString, QString> expected;
    };
    // In both.jpg the sidecar's rating 4 wins over the embedded 2, the city comes from the packet
    // before IPTC's, and the headline is left to IPTC. The keywords are the sidecar's alpha and
    // beta joined with IPTC's beta and gamma, beta once. The embedded "emb" is not among them, as
    // the sidecar has a list; emb.jpg, which has no sidecar, expects "emb,iptc".
    const QList<Case> cases = {
        {"both.jpg",
         packet(QStringLiteral("xmp:Rating=\"2\" photoshop:City=\"Embedded city\""),
                title(QStringLiteral("Embedded title")) + subjects({QStringLiteral("emb")})),
         {{25, "beta"}, {25, "gamma"}, {90, "IPTC city"}, {105, "IPTC headline"}},
         {{QStringLiteral("both.xmp"),
           packet(QStringLiteral("xmp:Rating=\"4\""),
                  title(QStringLiteral("Sidecar title")) + subjects({QStringLiteral("beta"), QStringLiteral("alpha")}))
               .toUtf8()}},
         {{"title", QStringLiteral("x-default|Sidecar title")},
          {"rating", QStringLiteral("4")},
          {"City", QStringLiteral("Embedded city")},
          {"Headline", QStringLiteral("IPTC headline")},
          {"keywordlist", QStringLiteral("alpha,beta,gamma")},
          {"label", QStringLiteral("0")},
          {"tag", QStringLiteral("0")}}},
        // The sidecar's explicit 0 is a value: the embedded rating does not replace it.
        {"zero.jpg",
         packet(QStringLiteral("xmp:Rating=\"3\"")),
         {},
         {{QStringLiteral("zero.xmp"), packet(QStringLiteral("xmp:Rating=\"0\"")).toUtf8()}},
         {{"rating", QStringLiteral("0")}}},
        {"emb.jpg",
         packet(QStringLiteral("xmp:Rating=\"2\" xmp:Label=\"Green\""), subjects({QStringLiteral("emb")})),
         {{25, "iptc"}},
         {},
         {{"rating", QStringLiteral("2")}, {"label", QStringLiteral("3")}, {"keywordlist", QStringLiteral("emb,iptc")}}},
        // No source gives a rating, label or pick flag.
        {"plain.jpg",
         QString(),
         {},
         {},
         {{"rating", QStringLiteral("0")},
          {"label", QStringLiteral("0")},
          {"tag", QStringLiteral("0")},
          {"keywordlist", kAbsent},
          {"title", kAbsent}}},
        // A sidecar that does not parse: the embedded packet and the IPTC values still come in.
        {"bad.jpg",
         packet(QStringLiteral("xmp:Rating=\"2\"")),
         {{105, "IPTC headline"}},
         {{QStringLiteral("bad.xmp"), QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF")}},
         {{"rating", QStringLiteral("2")}, {"Headline", QStringLiteral("IPTC headline")}}},
        // Only the last suffix goes: a.b.xmp, else a.b.XMP; not a.xmp, nor the own-format a.b.jpg.xmp.
        {"a.b.jpg",
         QString(),
         {},
         {{QStringLiteral("a.b.XMP"), packet(QStringLiteral("xmp:Rating=\"5\"")).toUtf8()},
          {QStringLiteral("a.xmp"), packet(QStringLiteral("xmp:Rating=\"1\"")).toUtf8()},
          {QStringLiteral("a.b.jpg.xmp"), packet(QStringLiteral("xmp:Rating=\"3\"")).toUtf8()}},
         {{"rating", QStringLiteral("5")}}},
        {"c.d.jpg",
         QString(),
         {},
         {{QStringLiteral("c.d.xmp"), packet(QStringLiteral("xmp:Rating=\"4\"")).toUtf8()},
          {QStringLiteral("c.d.XMP"), packet(QStringLiteral("xmp:Rating=\"1\"")).toUtf8()}},
         {{"rating", QStringLiteral("4")}}},
    };
    // All images are written before the one import that follows. The sidecars are held back until
    // then, so their values can reach the settings through the reload alone.
    for (const Case& c : cases) {
        const QString path = source + QLatin1Char('/') + QString::fromLatin1(c.file);
        ASSERT_TRUE(writeJpeg(path, "Acme Co.", "X-100 II", 1, kDate, int(qHash(path) % 200), c.embedded));
        if (!c.iptc.isEmpty()) {
            ASSERT_TRUE(addIptc(path, c.iptc));
        }
    }
    ASSERT_TRUE(importAll());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AssetPtr<ImageMasterAsset> m = masterOf(QString::fromLatin1(c.file));
        ASSERT_FALSE(m.isNull());
        for (auto it = c.sidecars.constBegin(); it != c.sidecars.constEnd(); ++it)
            ASSERT_TRUE(writeText(beside(m, it.key()), it.value()));

        // The caller's layer 0 is replaced; its other layers stay.
        Settings settings(true);
        // A leftover that the reload has to drop. It may be replaced by a source's headline, as in
        // both.jpg, or vanish, as in zero.jpg; "stale" itself must never show.
        settings.layerByID(0)->options->setString(QStringLiteral("Headline"), 0, QStringLiteral("stale"));
        // A second layer, with id and position 1, to show that the reload touches the main layer
        // alone. The settings hold it from addLayer() on; the test keeps a pointer just to
        // compare.
        auto* other = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        other->layerId = 1;
        other->layerPos = 1;
        settings.addLayer(other);
        // The capture has to exist before the reload, whose messages about bad.xmp are checked
        // below.
        LogCapture log;
        ASSERT_EQ(m->loadMetaData(&settings), 0);
        // Compares addresses: the very same layer object must still be there, not an equal copy.
        EXPECT_EQ(settings.layerByID(1), other);
        EXPECT_EQ(settings.curLayer, 0);
        // Fetched after the reload, because layer 0 has been replaced and a pointer taken earlier
        // would belong to the old one.
        const SettingsLayer* main = settings.layerByID(0);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->options, nullptr);
        for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it)
            EXPECT_EQ(value(main->options, it.key()), it.value()) << it.key().toStdString();
        // Cases that expect a headline have been compared above; in the others no source gives
        // one, so any value here would be the stale text.
        if (!c.expected.contains(QStringLiteral("Headline"))) {
            EXPECT_EQ(value(main->options, QStringLiteral("Headline")), kAbsent) << "nothing of the old layer 0 is left";
        }

        // firstKey() may not be called on an empty map, hence the test for sidecars. The path is
        // used for bad.jpg, which has a single one.
        const QString sidecar = c.sidecars.isEmpty() ? QString() : beside(m, c.sidecars.firstKey());
        if (QByteArray(c.file) == "bad.jpg") {
            // The parser's message goes on after this text, so it is sought inside the joined log,
            // while the next line must match a whole entry.
            EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("\tError parsing external XMP file: ")));
            EXPECT_TRUE(log.lines().contains(QStringLiteral("\tMeta data not loaded from: ") + sidecar));
        }
        EXPECT_TRUE(m->isDirty()) << "the master is stored afresh";
    }
}

// Synchronising keeps what each version holds and what the old settings file gives; one undo
// step per version, each clearing only the fields its own list lacks. Reloading without
// settings takes neither, so a field no source gives any more is cleared.
TEST_F(MasterMetadata, ReloadCommandsPerVersion)
{
    // The name has two dots so that the two ways of naming a settings file beside it, a.b.jpg.dor
    // and a.b.dor, can be told apart.
    ASSERT_TRUE(writeJpeg(source + QStringLiteral("/a.b.jpg"), "Acme Co.", "X-100 II", 1, kDate, 7));
    ASSERT_TRUE(importAll());
    AssetPtr<ImageMasterAsset> m = masterOf(QStringLiteral("a.b.jpg"));
    ASSERT_FALSE(m.isNull());
    // The import gives the master one version; the two added below stand behind it in the list.
    ASSERT_EQ(m->versions().size(), 1);
    const DbID first = m->versions().first();
    // The own headline has no rival in any source, while the own rating of 1 competes with the
    // sidecar's 4. One field must therefore survive the synchronising and the other be replaced.
    const DbID second = addVersion(m, {{QStringLiteral("Headline"), QStringLiteral("own headline")},
                                       {QStringLiteral("rating"), QStringLiteral("1")}});
    const DbID third = addVersion(m, {{QStringLiteral("Instructions"), QStringLiteral("own instructions")}});
    const QList<DbID> all{first, second, third};

    ASSERT_TRUE(writeText(beside(m, QStringLiteral("a.b.xmp")),
                          packet(QStringLiteral("xmp:Rating=\"4\""), subjects({QStringLiteral("alpha")})).toUtf8()));
    // The settings file is sought under the image's full name plus .dor. The file written next
    // drops the image's suffix and must be ignored: its "Wrong" would show as the Credit or the
    // Source below.
    ASSERT_TRUE(writeText(beside(m, QStringLiteral("a.b.jpg.dor")), "[iptc]\nCREDIT=From dor\n"));
    ASSERT_TRUE(writeText(beside(m, QStringLiteral("a.b.dor")), "[iptc]\nCREDIT=Wrong\nSOURCE=Wrong\n"));

    Commander* commander = Commander::instance();
    // The commander is shared by the whole process and may already hold steps, so the test counts
    // from here.
    const int before = commander->count();
    ASSERT_EQ(m->syncMetaData(true), 0);
    ASSERT_EQ(commander->count(), before + 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(commander->text(before + i), QStringLiteral("Reload Metadata"));
        // The cast shows the kind of command and gives access to its version list. A null result
        // ends the test before it is used.
        const auto* cmd = dynamic_cast<const BulkSettingsChangedCmd*>(commander->command(before + i));
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->versions, QList<DbID>{all.at(i)}) << "one version per step, in list order";
    }
    // The first version has nothing of its own, so it shows the sources alone: rating and keywords
    // from the sidecar, Credit from the settings file, label 0 because no source names one. The
    // absent Headline and Instructions show that one version's own values do not spread to the
    // others.
    const struct {
        DbID version;
        const char* option;
        QString expected;
    } synced[] = {
        {first, "rating", QStringLiteral("4")},
        {second, "rating", QStringLiteral("4")}, // the sidecar's value over the version's own
        {first, "keywordlist", QStringLiteral("alpha")},
        {second, "Headline", QStringLiteral("own headline")},
        {first, "Headline", kAbsent},
        {third, "Headline", kAbsent},
        {third, "Instructions", QStringLiteral("own instructions")},
        {second, "Instructions", kAbsent},
        {first, "Credit", QStringLiteral("From dor")},
        {third, "Credit", QStringLiteral("From dor")},
        {first, "Source", kAbsent},
        {first, "label", QStringLiteral("0")},
    };
    for (const auto& s : synced)
        EXPECT_EQ(stored(s.version, QString::fromLatin1(s.option)), s.expected)
            << "synchronised: version " << s.version.id << " " << s.option;

    // Without settings to fill, the reload goes to the stored versions, again one step each, so
    // the count rises from before + 3 to before + 6 and the last step is at before + 5.
    ASSERT_EQ(m->loadMetaData(nullptr), 0);
    ASSERT_EQ(commander->count(), before + 6);
    EXPECT_EQ(commander->text(before + 5), QStringLiteral("Reload Metadata"));
    // What the sidecar gives stays, the rating 4 and the keyword alpha. The own headline, the own
    // instructions and the Credit from the settings file have no source in this kind of reload and
    // are gone.
    const struct {
        DbID version;
        const char* option;
        QString expected;
    } loaded[] = {
        {second, "Headline", kAbsent},
        {third, "Instructions", kAbsent},
        {first, "Credit", kAbsent},
        {second, "rating", QStringLiteral("4")},
        {third, "keywordlist", QStringLiteral("alpha")},
    };
    for (const auto& s : loaded)
        EXPECT_EQ(stored(s.version, QString::fromLatin1(s.option)), s.expected)
            << "loaded: version " << s.version.id << " " << s.option;
}
