// Keywords on photographs in catalogues on disk: a keyword set built by commands applied to two
// selected versions as one undoable step, its rows in the settings store and the metadata index,
// the sidecars written for the versions, a fresh catalogue importing them, removal with "-" and
// undo; the field table's values of a version and its suggestions from a catalogue.
#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetsController.h"
#include "Keywords/CKeywordsController.h"
#include "Globals/GlobalsServices.h"
#include "Keywords/IptcDataDisplay.h"
#include "KeywordTestSupport.h"

#include "../../Commands/tests/BulkSettingsFixture.h"

#include "Asset/AssetHub.h"
#include "Asset/ExifAsset.h"
#include "Metadata/BModulator.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionServices.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Asset/XmpWriterAsset.h"
#include "Tasks/TMMangler.h"

#include <QApplication>
#include <QMessageBox>
#include <QSqlError>
#include <QTimer>

#include <atomic>

#include <unistd.h>

using namespace bulkfixture;

namespace {
QList<DbID> g_selected;
} // namespace

// The organise window's selection, as the tests see it.
QList<DbID> GlobalsServices::topWindowVersions(bool)
{
    return g_selected;
}

namespace {

// Runs the hub's notices posted so far, accepting the disk-error box when it opens; true once a
// notice posted after them has run.
bool answerPostedDiskError()
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Disk error"))
            box->accept();
    });
    poll.start(5);
    bool reached = false;
    QMetaObject::invokeMethod(AssetHub::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return spinUntil([&reached] { return reached; });
}

class KeywordRoundTrip : public BulkSettings
{
protected:
    void SetUp() override
    {
        kwtest::app();
        BulkSettings::SetUp();
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        g_selected.clear();
        stack()->clear();
    }
    void TearDown() override
    {
        g_selected.clear();
        stack()->clear();
        BulkSettings::TearDown();
    }
    QStringList keywordRows(DbIndex index, const QList<DbID>& versions)
    {
        QStringList out;
        for (const DbID& v : versions)
            out << QString::number(versions.indexOf(v)) + ":" +
                       rows(index, QStringLiteral("select value from NewSettingsMulti where name = 'keywordlist' and "
                                                  "settingsID = %1 and coalesce(remove, 0) = 0 order by value")
                                       .arg(v.id))
                           .join(',');
        return out;
    }
    QString browse(DbIndex index, const DbID& v, const QString& path)
    {
        BSqlQuery q(index, false);
        q.prepare(QStringLiteral("select b.value from Browse b join MetaData m on m.id = b.id where m.path = ? and "
                                 "b.childID = ? and coalesce(b.remove, 0) = 0 order by b.value"));
        q.addBindValue(path);
        q.addBindValue(qlonglong(v.id));
        QStringList values;
        if (q.exec())
            while (q.next())
                values << q.value(0).toString();
        return values.join(',');
    }
    AssetPtr<VersionAsset> versionAsset(const DbID& id)
    {
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
        if (!v.isNull()) {
            AutoUser user;
            user.record(v.get());
            v->waitBlock(user);
        }
        return v;
    }
    static QObject* entry(const QString& path)
    {
        auto* e = new CKeyword(path.split(';').last(), nullptr, false);
        e->setInternalPath(path);
        return e;
    }
};

TEST_F(KeywordRoundTrip, SetAppliedToTwoVersionsReachesRowsIndexSidecarsAndAFreshCatalogue)
{
    const QList<DbID> versions = importVersions(3, db, "rt");
    ASSERT_EQ(versions.size(), 3);
    stack()->clear();

    // The tree and the set "Travel", built by commands.
    CKeywordsController keywords;
    CKeywordSetsController sets(&keywords);
    auto* places = new CKeyword("Places", nullptr, false);
    auto* europe = new CKeyword("Europe", places, false);
    places->addChild(europe, -1);
    europe->addChild(new CKeyword("Paris", europe, false), -1);
    auto* animals = new CKeyword("Animals", nullptr, false);
    animals->addChild(new CKeyword("Dogs", animals, false), -1);
    ASSERT_TRUE(keywords.addKeywords({places, animals}, keywords.getRoot(), -1));
    ASSERT_TRUE(sets.addSets({new CKeywordSet("Travel")}, -1));
    ASSERT_TRUE(sets.addKeywords({entry(";Places;Europe;Paris"), entry(";Animals;Dogs")}, sets.findSet("Travel"), -1));
    EXPECT_EQ(sets.findSet("Travel")->keywordList(), (QStringList{";Places;Europe;Paris", ";Animals;Dogs"}));

    // The sets widget hands over the set's paths without their leading ";".
    QStringList picked;
    for (CKeyword* e : sets.findSet("Travel")->keywords())
        picked << e->internalPath().mid(1);
    g_selected = versions.mid(0, 2);
    const int before = stack()->count();
    sets.postKeywords(picked.join(", "));
    ASSERT_EQ(stack()->count(), before + 1) << "one undo step for both versions";
    EXPECT_EQ(stack()->text(before), "Add Keywords");

    const QStringList applied{"0:Animals;Dogs,Places;Europe;Paris", "1:Animals;Dogs,Places;Europe;Paris", "2:"};
    EXPECT_EQ(keywordRows(db, versions), applied);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(browse(db, versions[i], "Root of All Meta;Keywords;Places;Europe"), i < 2 ? "Paris" : "") << i;
        EXPECT_EQ(browse(db, versions[i], "Root of All Meta;Keywords;Animals"), i < 2 ? "Dogs" : "") << i;
    }

    // The sidecars the writer then writes list the keywords.
    QStringList sidecars;
    for (int i = 0; i < 2; ++i) {
        AssetPtr<VersionAsset> v = versionAsset(versions[i]);
        ASSERT_FALSE(v.isNull());
        AssetPtr<ImageMasterAsset> master = v->imageMaster();
        ASSERT_FALSE(master.isNull());
        AssetPtr<XmpWriterAsset> writer(new XmpWriterAsset(master->dbId(), false));
        AutoUser user;
        user.record(writer.get());
        EXPECT_EQ(writer->waitBlock(user), 0);
        const QString sidecar = XmpWriterAsset::sidecarName(QString(master->filePathName()));
        QFile f(sidecar);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << sidecar.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("Places|Europe|Paris")) << text.toStdString();
        EXPECT_TRUE(text.contains("Animals|Dogs")) << text.toStdString();
        sidecars << sidecar;
    }

    // The folder, sidecars and all, imported into a fresh catalogue gives the same keywords.
    const DbIndex fresh = registerTestCatalogue(dir.path() + QStringLiteral("/cat2"), true, QStringLiteral("fresh"));
    ASSERT_NE(fresh, 0u);
    const QString lib2 = dir.path() + QStringLiteral("/lib2");
    QDir().mkpath(lib2);
    ImportSettings s = settings(1, containerFor(lib2, fresh), fresh);
    s.importPath = QFileInfo(sidecars.first()).absolutePath();
    ASSERT_EQ(runJob(newJob(s, fresh)), 0);
    QStringList freshRows = rows(fresh, "select m.filename, n.value from NewSettingsMulti n join Version v on "
                                        "v.id = n.settingsID join MasterFile m on m.id = v.masterID where n.name = "
                                        "'keywordlist' and coalesce(n.remove, 0) = 0 order by m.filename, n.value");
    EXPECT_EQ(freshRows, (QStringList{"p0000.jpg|Animals;Dogs", "p0000.jpg|Places;Europe;Paris",
                                      "p0001.jpg|Animals;Dogs", "p0001.jpg|Places;Europe;Paris"}));

    // "-" takes one keyword off; undo puts it back.
    sets.postKeywords("-Animals;Dogs");
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:Places;Europe;Paris", "1:Places;Europe;Paris", "2:"}));
    EXPECT_EQ(browse(db, versions[0], "Root of All Meta;Keywords;Animals"), "");
    stack()->undo();
    EXPECT_EQ(keywordRows(db, versions), applied);
    EXPECT_EQ(browse(db, versions[1], "Root of All Meta;Keywords;Animals"), "Dogs");
    stack()->undo();
    EXPECT_EQ(keywordRows(db, versions), (QStringList{"0:", "1:", "2:"}));
}

TEST_F(KeywordRoundTrip, KeywordShortcutAndTypedTextsAreNormalised)
{
    const QList<DbID> versions = importVersions(1, db, "kw");
    stack()->clear();
    g_selected = versions;
    CKeywordsController keywords;
    kwtest::grow(keywords.getRoot(), {"Animals;Dogs"});
    keywords.applyKeyword(keywords.findKeyword(";Animals;Dogs"));
    EXPECT_EQ(keywordRows(db, versions), QStringList{"0:Animals;Dogs"});
    keywords.applyKeywords("dog , cat ; kitten");
    EXPECT_EQ(keywordRows(db, versions), QStringList{"0:Animals;Dogs,cat;kitten,dog"});
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_EQ(stack()->text(1), "Add Keywords");
}

TEST_F(KeywordRoundTrip, SuggestionsComeMostUsedFirstAsText)
{
    importVersions(1, db, "ac");
    BSqlQuery q(db, true);
    int id = 9000;
    auto put = [&](const char* table, const char* name, const QString& value, int times) {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 (settingsID, layer, name, value, remove) values "
                                              "(%2, 0, '%3', '%4', 0)")
                                   .arg(table)
                                   .arg(id++)
                                   .arg(name, value)))
                << q.lastError().text().toStdString();
    };
    put("NewSettings", "Headline", "Oak", 3);
    put("NewSettings", "Headline", "Elm", 12);
    put("NewSettings", "Headline", "Pine", 3);
    put("NewSettings", "Credit", "Other", 1);
    put("NewSettings", "title", "x-default|Sunset", 2);
    put("NewSettingsMulti", "Category", "Trees", 2);
    put("NewSettings", "Category", "NotMulti", 5);

    IptcDataDisplay display;
    const struct {
        const char* key;
        QStringList expected;
    } cases[] = {
        // The sort keys 3|Oak, 12|Elm, 3|Pine compare as text.
        {"Headline", {"Pine", "Oak", "Elm"}},
        {"title", {"Sunset"}},
        {"Category", {"Trees"}},
        {"Nothing", {}},
        // A key with a quote is bound, not pasted.
        {"Headline' or '1'='1", {}},
        {"x' union select name, 99 from NewSettings --", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display.autoCompleteList(c.key, db), c.expected) << c.key;
}

// A catalogue without connection suggests nothing; its statement also raises the hub's disk
// error, which closes the program (no event loop runs after it), so it runs in a process of its own.
TEST_F(KeywordRoundTrip, ACatalogueWithoutConnectionSuggestsNothingAndTheProgramCloses)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    IptcDataDisplay display;
    EXPECT_EXIT(
        {
            const bool empty = display.autoCompleteList(QStringLiteral("Headline"), 987654).isEmpty();
            const bool answered = answerPostedDiskError();
            ::_exit(empty && answered ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "error writing to the disk and will now close");
}

// Moves a file back into place the moment one task has failed, before its waiters wake: what they
// do next finds the file. Passes every notice on to the monitor it stands in for.
class PutBackOnFailure : public TMMonitor
{
public:
    void arm(TmTask* task, QString away, QString home)
    {
        m_away = away;
        m_home = home;
        m_previous = TMMangler::instance()->monitor();
        m_putBack.store(false);
        m_task.store(task);
        TMMangler::instance()->setMonitor(this);
    }
    void disarm()
    {
        m_task.store(nullptr);
        TMMangler::instance()->setMonitor(m_previous);
    }
    bool putBack() const { return m_putBack.load(); }

    void taskQueued(TmTask* t) override
    {
        if (m_previous)
            m_previous->taskQueued(t);
    }
    void taskComplete(TmTask* t, int error) override
    {
        if (error != 0 && t == m_task.load() && !m_putBack.exchange(true))
            QFile::rename(m_away, m_home);
        if (m_previous)
            m_previous->taskComplete(t, error);
    }
    void taskHeapExhausted(TmTask* t) override
    {
        if (m_previous)
            m_previous->taskHeapExhausted(t);
    }

private:
    std::atomic<TmTask*> m_task{nullptr};
    std::atomic<bool> m_putBack{false};
    TMMonitor* m_previous = nullptr;
    QString m_away;
    QString m_home;
};

// An EXIF field of a photograph whose file could not be read is read again: once the file is back
// the data arrive without another look at the field.
TEST_F(KeywordRoundTrip, AnExifFieldThatCouldNotBeReadIsReadAgain)
{
    const QList<DbID> versions = importVersions(1, db, "ex");
    AssetPtr<VersionAsset> version = versionAsset(versions.first());
    ASSERT_FALSE(version.isNull());
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    ASSERT_FALSE(master.isNull());
    // No copy of the EXIF data in the catalogue, none in memory (as the memory manager leaves it):
    // they can only come from the file.
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("delete from Exif")));
    }
    master->purge();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    ASSERT_FALSE(exif.isNull());
    ASSERT_FALSE(exif->valid()) << "the data are held still";
    const QString file = QString(master->filePathName());
    const QString away = file + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(file, away));

    // Never deleted: a worker may still be inside one of its notices when the test ends.
    static auto* monitor = new PutBackOnFailure;
    monitor->arm(exif.get(), away, file);
    struct Restore
    {
        ~Restore() { monitor->disarm(); }
    } restore;
    IptcDataDisplay display;
    display.getDisplayValue("TIFFTAG_MAKE", version);
    ASSERT_TRUE(monitor->putBack()) << "the first read did not fail";
    EXPECT_TRUE(spinUntil([&] { return exif->valid(); }));
    EXPECT_EQ(display.getDisplayValue("TIFFTAG_MAKE", version), "Acme");
}

TEST_F(KeywordRoundTrip, DisplayValuesOfAVersion)
{
    const QList<DbID> versions = importVersions(1, db, "dv");
    stack()->clear();
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) {
        o.setString(QStringLiteral("Headline"), 0, QStringLiteral("Harbour"));
        o.setInt(QStringLiteral("rating"), 0, 4);
    }));
    QList<DbID> list = versions;
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Set"), QString())));
    AssetPtr<VersionAsset> version = versionAsset(versions.first());
    ASSERT_FALSE(version.isNull());
    IptcDataDisplay display;
    const QString name = value(db, QStringLiteral("select name from Version where id = %1").arg(versions.first().id)).toString();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(display.getDisplayValue("filename", version), name);
    EXPECT_TRUE(display.getUnModulatedDisplayValue("filename", version).isEmpty());
    EXPECT_TRUE(display.getDisplayValue("fullfilename", version).endsWith("/p0000.jpg"));
    EXPECT_EQ(display.getDisplayValue("Headline", version), "Harbour");
    EXPECT_EQ(display.getUnModulatedDisplayValue("rating", version), "4");
    EXPECT_EQ(display.getDisplayValue("TIFFTAG_MAKE", version), "Acme");
    EXPECT_TRUE(display.getDisplayValue("NoSuchField", version).isEmpty());

    // Settings without a base layer hold no value: empty text, no crash.
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    AutoUser user;
    user.record(settings.get());
    settings->waitBlock(user);
    delete settings->settings.takeLayerByID(0);
    EXPECT_TRUE(display.getUnModulatedDisplayValue("Headline", version).isEmpty());
    QVariant none;
    EXPECT_EQ(display.getDisplayValue("Headline", version), QString(globals->modulator->displayString(none, "Headline")));
}

} // namespace
