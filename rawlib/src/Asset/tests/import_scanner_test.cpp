// The import's folder walk: rows written a batch per call with yields between, the job row
// marked scanned in the call that finds no more files, recursion, name filters, the file-type
// preference and cancelling.
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImportAssetScanner.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"

#include "../../Catalogue/tests/CatalogueFixture.h"
#include "TestAssets.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstring>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The walk's calls failing on one entry each, as a folder closed to its user or a failing disk
// fail them (root passes through permissions, so the test fails them itself).
QByteArray g_unopenable, g_unlookable;

} // namespace

// Defined in the test program, this is found before the C library's opendir, so a chosen folder
// can be made to fail. The path is compared byte for byte, so it must be spelled as the walk
// passes it, in the file system's encoding. While g_unopenable is empty, each call goes straight
// through.
extern "C" DIR* opendir(const char* path)
{
    // RTLD_NEXT gives the definition after this one in the search order; calling opendir by name
    // here would recurse without end.
    static const auto real = reinterpret_cast<DIR* (*)(const char*)>(::dlsym(RTLD_NEXT, "opendir"));
    if (!g_unopenable.isEmpty() && g_unopenable == path) {
        // The reason the walk reports comes from errno, so it has to be set before the null
        // return; a test below expects EACCES to read as permission denied.
        errno = EACCES;
        return nullptr;
    }
    return real(path);
}

extern "C" int lstat(const char* path, struct stat* st)
{
    static const auto real = reinterpret_cast<int (*)(const char*, struct stat*)>(::dlsym(RTLD_NEXT, "lstat"));
    if (!g_unlookable.isEmpty() && g_unlookable == path) {
        errno = EIO;
        return -1;
    }
    return real(path, st);
}

namespace {

class Scanner : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        if (!globals)
            globals = new Globals;
        // globals outlives each test, so the two preferences a test may change are kept here,
        // ahead of this method's first assertion, and TearDown can put them back even when the
        // rest of the setup fails.
        savedFilter = globals->importFileTypes;
        {
            QMutexLocker hold(&globals->browseTypesLock);
            savedTypes = globals->browseTypes;
        }
        assets->importJobTable.cleanUp(false);
        source = dir.path() + QStringLiteral("/in");
        ASSERT_TRUE(QDir().mkpath(source));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(source), db)));
        ASSERT_FALSE(folder.isNull());
        // scanner() takes its database id from this asset, so the setup blocks until the asset is
        // loaded and fails here if it did not become valid.
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        ASSERT_TRUE(folder->valid());
    }

    void TearDown() override
    {
        globals->importFileTypes = savedFilter;
        QMutexLocker hold(&globals->browseTypesLock);
        globals->browseTypes = savedTypes;
    }

    // Makes missing parent folders too, so "sub/deeper/k.tif" needs no preparation. The single
    // byte is no image: the rows expected below depend on the name, not on readable content.
    void touch(const QString& relative)
    {
        const QString path = source + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    QUuid newJob()
    {
        // The row's data is only a placeholder document; the settings under test go to the scanner
        // directly through its constructor.
        ImportJobTable::ImportJob job;
        job.db = DbManager::instance()->spec(db).guid;
        job.data = BString("<x/>");
        return assets->importJobTable.createJob(job, QUuid::createUuid()).uid;
    }

    AssetPtr<ImportAssetScanner> scanner(const QUuid& job, const ImportSettings& settings)
    {
        return AssetPtr<ImportAssetScanner>(new ImportAssetScanner(job, folder->dbId(), settings, BaseAssetPtr()));
    }

    ImportSettings settings(bool recurse = false, const QStringList& filter = {})
    {
        ImportSettings s;
        s.importPath = source;
        s.recurse = recurse;
        s.folderFilter = filter;
        return s;
    }

    // Runs the scanner to its end; the statuses of its calls.
    QList<int> runAll(ImportAssetScanner* s)
    {
        QList<int> statuses;
        // A scanner that kept yielding would end the loop after 100 calls instead of hanging the
        // test.
        for (int i = 0; i < 100; ++i) {
            TMReturnStatus r = s->run();
            if (r.list)
                r.list->lock()->unlock();
            statuses.append(r.status);
            if (r.status != TMReturnStatus::Yield)
                break;
        }
        return statuses;
    }

    QSet<QString> rowPaths(const QUuid& job)
    {
        QSet<QString> paths;
        // Cuts the source folder and its slash: source + "/sub/j.jpg" becomes "sub/j.jpg". A set,
        // because the order in which a folder is read is not fixed.
        for (const auto& m : assets->importMasterTable.getMasters(job, ImportMasterTable::Listed, 100000))
            paths.insert(QString(m.path).mid(source.size() + 1));
        return paths;
    }

    QString source;
    AssetPtr<PathAsset> folder;
    int savedFilter = 0;
    QStringList savedTypes;
};

TEST_F(Scanner, BatchesOfAHundredWithYields)
{
    // 250 files take three calls, of 100, 100 and 50. 200 take two, not three: the second call
    // fills its batch, finds nothing further and finishes at once. An empty folder finishes in the
    // first call.
    for (const int count : {250, 200, 0}) {
        SCOPED_TRACE(count);
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        for (int i = 0; i < count; ++i)
            touch(QStringLiteral("f%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        const QUuid job = newJob();
        AssetPtr<ImportAssetScanner> s = scanner(job, settings());
        QList<int> totals;
        QList<int> statuses;
        for (int i = 0; i < 10; ++i) {
            TMReturnStatus r = s->run();
            if (r.list)
                r.list->lock()->unlock();
            statuses.append(r.status);
            totals.append(s->total());
            // The job row must stay at 0 for as long as the scanner yields and turn 1 in the very
            // call that ends the walk, neither earlier nor one call later.
            EXPECT_EQ(assets->importJobTable.job(job).state, r.status == TMReturnStatus::Yield ? 0 : 1);
            if (r.status != TMReturnStatus::Yield)
                break;
        }
        if (count == 250) {
            EXPECT_EQ(statuses, QList<int>({TMReturnStatus::Yield, TMReturnStatus::Yield, TMReturnStatus::Done}));
            EXPECT_EQ(totals, QList<int>({100, 200, 250}));
        } else if (count == 200) {
            EXPECT_EQ(statuses, QList<int>({TMReturnStatus::Yield, TMReturnStatus::Done}));
            EXPECT_EQ(totals, QList<int>({100, 200}));
        } else {
            EXPECT_EQ(statuses, QList<int>({TMReturnStatus::Done}));
        }
        EXPECT_EQ(rowPaths(job).size(), count);
        EXPECT_TRUE(s->valid());
        EXPECT_EQ(s->scanState(), 3);
        // A later call in the last state ends the same way.
        TMReturnStatus again = s->run();
        if (again.list)
            again.list->lock()->unlock();
        EXPECT_EQ(again.status, TMReturnStatus::Done);
    }
}

TEST_F(Scanner, RecursionFiltersAndSidecars)
{
    // Beside plain images there are sidecars in mixed case, a text file and a hidden JPEG, which
    // no case below expects as rows, and a name with a quote, brackets, a comma and non-ASCII
    // letters, which must come through unchanged.
    for (const char* name : {"a.jpg", "b.JPG", "c.tif", "d.xmp", "e.XMP", "f.dor", "g.Dor", "h.txt", ".i.jpg",
                             "it's [1], Größe.jpg", "sub/j.jpg", "sub/deeper/k.tif"})
        touch(QString::fromUtf8(name));

    // A name filter chooses files, not folders: "*.tif" with recursion still goes down through
    // sub/deeper to k.tif. The last case needs literalFilterItem because "[1]" in a wildcard
    // stands for the single character 1, so the bare name would not match itself.
    const struct {
        bool recurse;
        QStringList filter;
        QSet<QString> rows;
    } cases[] = {
        {false, {}, {"a.jpg", "b.JPG", "c.tif", QString::fromUtf8("it's [1], Größe.jpg")}},
        {true, {}, {"a.jpg", "b.JPG", "c.tif", QString::fromUtf8("it's [1], Größe.jpg"), "sub/j.jpg",
                    "sub/deeper/k.tif"}},
        {true, {"*.tif"}, {"c.tif", "sub/deeper/k.tif"}},
        {false, {ImportSettings::literalFilterItem(QString::fromUtf8("it's [1], Größe.jpg"))},
         {QString::fromUtf8("it's [1], Größe.jpg")}},
    };
    for (const auto& c : cases) {
        const QUuid job = newJob();
        AssetPtr<ImportAssetScanner> s = scanner(job, settings(c.recurse, c.filter));
        runAll(s.get());
        EXPECT_EQ(rowPaths(job), c.rows) << c.recurse << " " << c.filter.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(assets->importJobTable.job(job).state, 1);
    }
}

TEST_F(Scanner, NamesThatAreNotUtf8AreReportedNotSkippedInSilence)
{
    touch(QStringLiteral("good.jpg"));
    // A name made of bytes that are no UTF-8, as a camera card or an old archive may hold.
    const QByteArray raw = QFile::encodeName(source) + "/caf\xe9-\xff.jpg";
    // fopen takes the raw bytes, which a QString could not carry. The characters after the two hex
    // escapes above must not be hex digits, or they would be read as part of the escape.
    FILE* f = std::fopen(raw.constData(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    const QUuid job = newJob();
    AssetPtr<ImportAssetScanner> s = scanner(job, settings());
    runAll(s.get());
    EXPECT_EQ(rowPaths(job), QSet<QString>({QStringLiteral("good.jpg")})) << "no row names another file";
    EXPECT_EQ(s->namesNotCarried(), 1);
    EXPECT_EQ(assets->importJobTable.job(job).state, 1);
    // A filter that would not take it reports nothing.
    AssetPtr<ImportAssetScanner> filtered = scanner(newJob(), settings(false, {QStringLiteral("*.tif")}));
    runAll(filtered.get());
    EXPECT_EQ(filtered->namesNotCarried(), 0);
    ::unlink(raw.constData()); // a name the temporary folder's clean-up cannot give
}

// What the walk cannot open or look at is named with why, and what lies beside it is walked.
TEST_F(Scanner, AFolderOrEntryTheWalkCannotOpenIsNamedNotPassedOver)
{
    for (const char* name : {"a.jpg", "b.jpg", "closed/c.jpg", "open/d.jpg"})
        touch(QString::fromLatin1(name));
    // Encoded as the hooks compare them. Both names are cleared right after the run, before the
    // checks, so the failures touch nothing but the walk.
    g_unopenable = QFile::encodeName(source + "/closed");
    g_unlookable = QFile::encodeName(source + "/b.jpg");
    const QUuid job = newJob();
    AssetPtr<ImportAssetScanner> s = scanner(job, settings(true));
    runAll(s.get());
    g_unopenable.clear();
    g_unlookable.clear();
    EXPECT_EQ(rowPaths(job), QSet<QString>({"a.jpg", "open/d.jpg"}));
    QStringList notWalked = s->pathsNotWalked();
    notWalked.sort();
    EXPECT_EQ(notWalked, QStringList({source + "/b.jpg: it cannot be looked at: " + QString::fromLocal8Bit(std::strerror(EIO)),
                                      source + "/closed: the folder cannot be read: permission denied"}));
    EXPECT_EQ(assets->importJobTable.job(job).state, 1);
}

TEST_F(Scanner, LegalFileUnderEachPreference)
{
    for (const char* name : {"a.Jpg", "b.jpeg", "c.tif", "d.xmp"})
        touch(QString::fromLatin1(name));
    // Preference 0 takes .jpg and .jpeg, 1 takes .jpeg but not .jpg, and 2 goes by browseTypes
    // without regard to case, so ".TIF" admits c.tif and an empty list admits nothing.
    const struct {
        int filter;
        QStringList types;
        const char* name;
        bool legal;
    } cases[] = {
        {0, {}, "a.Jpg", true},   {1, {}, "a.Jpg", false}, {1, {}, "b.jpeg", true}, {0, {}, "b.jpeg", true},
        {0, {}, "d.xmp", false},  {2, {".TIF"}, "c.tif", true}, {2, {".TIF"}, "b.jpeg", false},
        {2, {}, "c.tif", false},  {5, {}, "c.tif", false}, // an unknown preference takes nothing here
    };
    for (const auto& c : cases) {
        globals->importFileTypes = c.filter;
        {
            QMutexLocker hold(&globals->browseTypesLock);
            globals->browseTypes = c.types;
        }
        QFileInfo file(source + QLatin1Char('/') + QLatin1String(c.name));
        EXPECT_EQ(ImportAssetScanner::legalFile(file), c.legal) << c.filter << " " << c.name;
    }
}

TEST_F(Scanner, CancelStillMarksTheJobScanned)
{
    for (int i = 0; i < 150; ++i)
        touch(QStringLiteral("f%1.jpg").arg(i));
    const QUuid job = newJob();
    AssetPtr<ImportAssetScanner> s = scanner(job, settings());
    TMReturnStatus r = s->run();
    EXPECT_EQ(r.status, TMReturnStatus::Yield);
    // The first call has written 100 of the 150 rows. After the cancel one more call ends the scan
    // without the other 50, and the rows already written stay. The job still has to reach state 1
    // and the scanner has to be valid, as after a full scan.
    s->setCancel();
    EXPECT_EQ(runAll(s.get()), QList<int>({TMReturnStatus::Done}));
    EXPECT_EQ(rowPaths(job).size(), 100);
    EXPECT_EQ(assets->importJobTable.job(job).state, 1);
    EXPECT_TRUE(s->valid());
}

} // namespace
