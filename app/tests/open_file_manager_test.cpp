// The open-file list: what addFiles accepts, the order of its announcements, pages and delayed
// navigation, closing; and the synchronisations across documents: presets in copy and category
// mode, RAW settings, the average background and the order in which balancing visits documents.
#include "DocumentTestHelpers.h"
#include "Environment.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "Quiet.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every announcement of a manager, in order, as text.
struct Recorder {
    explicit Recorder(OpenFileManager& m)
    {
        // Joins the paths with spaces. The connections below capture this lambda by copy because
        // it is local to the constructor and they outlive it.
        auto names = [](const QList<SharedLmvImage>& list) {
            QStringList out;
            for (const SharedLmvImage& image : list)
                out << image->filePath();
            return out.join(QLatin1Char(' '));
        };
        // The connections have no context object, so they last until the manager is destroyed and
        // write through this pointer. A recorder must therefore stay in place, and the manager
        // must announce nothing once the recorder is gone.
        QObject::connect(&m, &OpenFileManager::currentFileWillChange, [this] { log << "will"; });
        QObject::connect(&m, &OpenFileManager::openFilesChanged, [this](const QStringList& files, bool append) {
            // The append flag is formatted as a number, so an appended batch reads "files(0 1
            // 2,1)" and a replaced list ends in ",0)".
            log << QStringLiteral("files(%1,%2)").arg(files.join(QLatin1Char(' '))).arg(append);
        });
        // The three numbers are the file index, its page and its position on that page. File 8
        // with six per page gives "index(8,1,2)".
        QObject::connect(&m, &OpenFileManager::currentFileIndexChanged, [this](int i, int p, int k) {
            log << QStringLiteral("index(%1,%2,%3)").arg(i).arg(p).arg(k);
        });
        QObject::connect(&m, &OpenFileManager::currentPageChanged,
                         [this, names](const QList<SharedLmvImage>& l) { log << "page(" + names(l) + ")"; });
        QObject::connect(&m, &OpenFileManager::requestPreloadImages,
                         [this, names](const QList<SharedLmvImage>& l) { log << "preload(" + names(l) + ")"; });
        QObject::connect(&m, &OpenFileManager::openImagesChanged,
                         [this](const QList<SharedLmvImage>& l) { log << QStringLiteral("images(%1)").arg(l.size()); });
        QObject::connect(&m, &OpenFileManager::nextFileSelected, [this](int i) { log << QStringLiteral("next(%1)").arg(i); });
        QObject::connect(&m, &OpenFileManager::previousFileSelected,
                         [this](int i) { log << QStringLiteral("previous(%1)").arg(i); });
    }
    // Hands over the log and empties it, so the next expectation sees only what was announced
    // since this call.
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;
};

// Builds documents whose paths are just "0", "1", "2" and so on. No such files are needed, because
// the tests pass them to addImages directly, and the names make the recorded lists easy to read.
QList<SharedLmvImage> documents(int n)
{
    QList<SharedLmvImage> out;
    for (int i = 0; i < n; ++i)
        out << SharedLmvImage(new LmvImage(QString::number(i)));
    return out;
}

// Whether the delayed selection lands on `expected` once its delay has passed.
bool landsOn(OpenFileManager& m, int expected)
{
    // This check has a side effect: it fires the delayed selections before comparing, so the
    // manager may have moved on when it returns, even if the answer is false.
    quiet::fireSingleShots();
    return m.currentFileIndex() == expected;
}

// The supported types are static state shared by the whole process. They are set for each test and
// emptied afterwards, so no later test inherits them.
class OpenFiles : public ::testing::Test {
protected:
    void SetUp() override { Environment::setSupportedFileTypes({"jpg", "tif", "png", "cr2"}); }
    void TearDown() override { Environment::setSupportedFileTypes({}); }
};

TEST_F(OpenFiles, AddingAnnouncesInOrder)
{
    OpenFileManager m(nullptr, 1);
    Recorder r(m);
    const QList<SharedLmvImage> docs = documents(3);
    // With true as second argument the first added document becomes current, hence the closing
    // "will" and "index(0,0,0)". With false the index stays at -1, as later tests rely on.
    m.addImages(docs, true);
    EXPECT_EQ(r.take(), QStringList({"images(3)", "files(0 1 2,1)", "page(0)", "will", "index(0,0,0)"}));
    // An empty batch is silent even when it asks for a selection.
    m.addImages({}, true);
    EXPECT_TRUE(r.take().isEmpty());
}

TEST_F(OpenFiles, PagesOfFourteen)
{
    // Page and position are the quotient and remainder of the index by the page size. Index 13
    // with six per page gives page 2, position 1, and that last page holds only 14 - 12 = 2 files.
    struct Case {
        int pageSize, index;
        int page, onPage, lastPage, pageCount;
        const char* pageFiles;
    } const cases[] = {
        {1, 0, 0, 0, 13, 1, "0"},        {1, 13, 13, 0, 13, 1, "13"},
        {6, 0, 0, 0, 2, 6, "0 1 2 3 4 5"}, {6, 8, 1, 2, 2, 6, "6 7 8 9 10 11"},
        {6, 13, 2, 1, 2, 2, "12 13"},
    };
    for (const Case& c : cases) {
        OpenFileManager m(nullptr, c.pageSize);
        m.addImages(documents(14), false);
        m.setCurrentFileIndex(c.index);
        EXPECT_EQ(m.currentPageNumber(), c.page) << c.pageSize << " " << c.index;
        EXPECT_EQ(m.indexOnPage(c.index), c.onPage);
        EXPECT_EQ(m.lastPageNumber(), c.lastPage);
        EXPECT_EQ(m.filesOnCurrentPage().join(' '), QString::fromLatin1(c.pageFiles));
    }
    OpenFileManager m(nullptr, 6);
    // No file maps to no page. Plain integer division would turn -1 / 6 into page 0, so -1 needs
    // its own answer.
    EXPECT_EQ(m.pageNumber(-1), -1);
    EXPECT_EQ(m.indexOnPage(-1), -1);
    // The range is pure arithmetic with both ends included: 2 * 6 = 12 to 17. It is given even
    // though this manager holds no documents.
    EXPECT_EQ(m.pageIndexRange(2), qMakePair(12, 17));
    EXPECT_TRUE(m.imagesOnCurrentPage().isEmpty());
}

TEST_F(OpenFiles, SetCurrentFileIndexClampsAndAnnounces)
{
    for (int pageSize : {1, 6}) {
        OpenFileManager m(nullptr, pageSize);
        m.addImages(documents(5), true);
        Recorder r(m);
        // Too large an index is clamped to the last file, 4 of five, and any negative one becomes
        // -1, meaning no current document.
        m.setCurrentFileIndex(99);
        EXPECT_EQ(m.currentFileIndex(), 4);
        m.setCurrentFileIndex(-7);
        EXPECT_EQ(m.currentFileIndex(), -1);
        EXPECT_FALSE(m.currentImage());
        // With one file per page the move also changes the page, which is announced between "will"
        // and "index". With six per page all five files share page 0, so no page is announced.
        // Clearing the selection falls back to the first page, and the position on the page is
        // then 0 for single pages but -1 for larger ones.
        if (pageSize == 1)
            EXPECT_EQ(r.take(), QStringList({"will", "page(4)", "index(4,4,0)", "will", "page(0)", "index(-1,-1,0)"}));
        else
            EXPECT_EQ(r.take(), QStringList({"will", "index(4,0,4)", "will", "index(-1,-1,-1)"}));
        // the file already current, again: nothing happens, with none current or one
        m.setCurrentFileIndex(-1);
        EXPECT_TRUE(r.take().isEmpty());
        m.setCurrentFileIndex(2);
        r.take();
        m.setCurrentFileIndex(2);
        EXPECT_TRUE(r.take().isEmpty());
        EXPECT_EQ(m.currentFileIndex(), 2);
    }
    // without files nothing becomes current
    OpenFileManager empty(nullptr, 6);
    Recorder r(empty);
    empty.setCurrentFileIndex(0);
    EXPECT_EQ(empty.currentFileIndex(), -1);
    EXPECT_TRUE(r.take().isEmpty());
}

TEST_F(OpenFiles, PageNavigationWithSixPerPage)
{
    // Pages start at 0, 6 and 12. Going forward lands on the first file of the next page, going
    // back on the last file of the previous one, so 8 leads to 12 or 5. Both directions wrap
    // around: 13 goes to 0, and 0 goes to 13.
    struct Case {
        int from;
        void (OpenFileManager::*op)();
        int to;
    } const cases[] = {
        {13, &OpenFileManager::selectNextPage, 0},     {0, &OpenFileManager::selectPreviousPage, 13},
        {8, &OpenFileManager::selectPreviousPage, 5},  {8, &OpenFileManager::selectLastPage, 12},
        {8, &OpenFileManager::selectNextPage, 12},     {8, &OpenFileManager::selectFirstPage, 0},
        {8, &OpenFileManager::selectLastFile, 13},
    };
    for (const Case& c : cases) {
        OpenFileManager m(nullptr, 6);
        m.addImages(documents(14), false);
        m.setCurrentFileIndex(c.from);
        (m.*c.op)();
        // The operation only queues the selection; the index must not move until the delay has
        // passed.
        EXPECT_EQ(m.currentFileIndex(), c.from) << "not before the delay";
        EXPECT_TRUE(landsOn(m, c.to)) << c.from << " -> " << c.to;
    }
    OpenFileManager m(nullptr, 6);
    m.addImages(documents(14), false);
    m.setCurrentFileIndex(8);
    // The position counts from the start of the current page: file 8 is on the page starting at 6,
    // so position 4 means file 6 + 4 = 10.
    m.selectFileByIndexOnCurrentPage(4);
    EXPECT_TRUE(landsOn(m, 10));
}

// A jump asked twice before the delay ends lands once: the second finds the file it names
// current already and announces nothing.
TEST_F(OpenFiles, AJumpAskedTwiceAnnouncesOneChange)
{
    struct Case {
        int from;
        void (OpenFileManager::*op)();
        int to;
    } const cases[] = {
        {8, &OpenFileManager::selectLastFile, 13},  {8, &OpenFileManager::selectFirstFile, 0},
        {8, &OpenFileManager::selectLastPage, 12},  {8, &OpenFileManager::selectFirstPage, 0},
        {8, &OpenFileManager::selectNextPage, 12},  {8, &OpenFileManager::selectPreviousPage, 5},
    };
    for (const Case& c : cases) {
        OpenFileManager m(nullptr, 6);
        m.addImages(documents(14), false);
        m.setCurrentFileIndex(c.from);
        // Attached after the starting file is set, so that selection's own "will" is not in the
        // count.
        Recorder r(m);
        (m.*c.op)();
        (m.*c.op)();
        ASSERT_TRUE(landsOn(m, c.to)) << c.from << " -> " << c.to;
        // Queued after both: when it lands, both jumps have run.
        const int marker = c.to == 1 ? 2 : 1;
        m.selectFileByIndex(marker);
        ASSERT_TRUE(landsOn(m, marker));
        // One "will" belongs to the jump and one to the marker. A third would mean that the
        // repeated jump had announced a change of its own.
        EXPECT_EQ(r.log.count(QStringLiteral("will")), 2) << c.from << " -> " << c.to << ": " << r.log.join(' ').toStdString();
    }
}

TEST_F(OpenFiles, NextFileWrapsAndASingleDocumentStays)
{
    OpenFileManager m(nullptr, 1);
    m.addImages(documents(4), false);
    m.setCurrentFileIndex(3);
    Recorder r(m);
    m.selectNextFile();
    // The target is announced at once, before the delay: 3 + 1 wraps to 0 among four files. No
    // "will" is logged yet because the selection itself is still pending.
    EXPECT_EQ(r.log, QStringList({"next(0)"}));
    EXPECT_TRUE(landsOn(m, 0));
    m.selectPreviousFile();
    EXPECT_TRUE(landsOn(m, 3));

    // Two photographs: next and previous each go to the other one.
    OpenFileManager two(nullptr, 1);
    two.addImages(documents(2), false);
    two.setCurrentFileIndex(0);
    two.selectPreviousFile();
    EXPECT_TRUE(landsOn(two, 1));
    two.selectNextFile();
    EXPECT_TRUE(landsOn(two, 0));
    two.selectNextFile();
    EXPECT_TRUE(landsOn(two, 1));

    OpenFileManager one(nullptr, 1);
    one.addImages(documents(1), true);
    Recorder r1(one);
    one.selectNextFile();
    one.selectPreviousFile();
    quiet::fireSingleShots();  // the delayed selections
    // With one document both moves still name their target, 0, but the log holds no "will" or
    // "index" because nothing is selected.
    EXPECT_EQ(r1.take(), QStringList({"next(0)", "previous(0)"}));
}

// With a single photograph open, navigation selects nothing, even when that photograph is not
// current: none of the moves may make it current behind the user's back.
TEST_F(OpenFiles, OnePhotographOpenAndNoneCurrentNavigationSelectsNothing)
{
    // The operations are wrapped in functions, not member pointers, because the last two take an
    // argument.
    struct Case {
        const char* name;
        std::function<void(OpenFileManager&)> op;
    } const cases[] = {
        {"first file", [](OpenFileManager& m) { m.selectFirstFile(); }},
        {"first page", [](OpenFileManager& m) { m.selectFirstPage(); }},
        {"last file", [](OpenFileManager& m) { m.selectLastFile(); }},
        {"last page", [](OpenFileManager& m) { m.selectLastPage(); }},
        {"next file", [](OpenFileManager& m) { m.selectNextFile(); }},
        {"previous file", [](OpenFileManager& m) { m.selectPreviousFile(); }},
        {"next page", [](OpenFileManager& m) { m.selectNextPage(); }},
        {"previous page", [](OpenFileManager& m) { m.selectPreviousPage(); }},
        {"file by index", [](OpenFileManager& m) { m.selectFileByIndex(0); }},
        {"file on the page", [](OpenFileManager& m) { m.selectFileByIndexOnCurrentPage(0); }},
    };
    for (int pageSize : {1, 6})
        for (const Case& c : cases) {
            OpenFileManager m(nullptr, pageSize);
            m.addImages(documents(1), false);
            // The case depends on this starting state: a document is open, but adding it did not
            // select it.
            ASSERT_EQ(m.currentFileIndex(), -1);
            Recorder r(m);
            c.op(m);
            // A selection asked after the move lands after anything the move asked for.
            m.addImages({SharedLmvImage(new LmvImage(QStringLiteral("1")))}, false);
            // By now two documents are open, so a selection queued by the move would no longer be
            // held back by the single-document rule when it lands. It would add its own "will" to
            // the marker's, and the count would be 2.
            m.selectFileByIndex(1);
            ASSERT_TRUE(landsOn(m, 1)) << c.name;
            EXPECT_EQ(r.log.count(QStringLiteral("will")), 1)
                << pageSize << " " << c.name << ": " << r.log.join(' ').toStdString();
        }
}

// A new page size rearranges the pages around the current document and says so once; the same
// size again says nothing.
TEST_F(OpenFiles, APageSizeChangeAnnouncesThePageAndTheIndex)
{
    OpenFileManager m(nullptr, 1);
    m.addImages(documents(14), false);
    m.setCurrentFileIndex(8);
    EXPECT_EQ(m.currentFile(), QStringLiteral("8"));
    Recorder r(m);
    m.setPageSize(6);
    // File 8 moves to page 8 / 6 = 1, position 8 % 6 = 2. There is no "will", because the current
    // document itself does not change.
    EXPECT_EQ(r.take(), QStringList({"page(6 7 8 9 10 11)", "index(8,1,2)"}));
    EXPECT_EQ(m.lastPageNumber(), 2);
    m.setPageSize(6);
    EXPECT_TRUE(r.take().isEmpty());
    m.setPageSize(4);
    // With four per page, file 8 is the first of page 2, so only files 8 to 11 are listed.
    EXPECT_EQ(r.take(), QStringList({"page(8 9 10 11)", "index(8,2,0)"}));
    m.setCurrentFileIndex(-1);
    EXPECT_EQ(m.currentFile(), QString());
}

// A file is supported by the last suffix of its own name, in any case; a folder's suffix or a
// name without a dot does not count.
TEST_F(OpenFiles, SupportedFilesByTheLastSuffixOfTheName)
{
    // The paths need not exist, since the decision is made on the name alone. Note the edges: "a."
    // has an empty suffix and is refused, while ".cr2" counts as having the suffix cr2.
    struct Case {
        const char* path;
        bool supported;
    } const cases[] = {
        {"/p/a.jpg", true},      {"/p/A.JPG", true},         {"/p/a.tif.txt", false}, {"/p/a.txt.Tif", true},
        {"/p/jpg", false},       {"/p/x.jpg/readme", false}, {"/p/a.", false},        {"/p/.cr2", true},
        {"/p/a.jpeg2", false},   {"relative.png", true},
    };
    QStringList given, expected;
    for (const Case& c : cases) {
        given << QString::fromLatin1(c.path);
        if (c.supported)
            expected << QString::fromLatin1(c.path);
        // Checking each path alone names the one that fails; the call on the whole list after the
        // loop checks that filtering keeps the order.
        EXPECT_EQ(OpenFileManager::supportedFileList({QString::fromLatin1(c.path)}).size(), c.supported ? 1 : 0)
            << c.path;
    }
    EXPECT_EQ(OpenFileManager::supportedFileList(given), expected) << "in the order given";
}

TEST_F(OpenFiles, PendingSelectionDiesWithTheManager)
{
    // Held by pointer so that the manager can be destroyed while its selection is still waiting.
    auto m = std::make_unique<OpenFileManager>(nullptr, 1);
    m->addImages(documents(3), true);
    m->selectNextFile();
    m.reset();
    quiet::fireSingleShots();  // a selection that outlived its manager would run on freed memory here
}

TEST_F(OpenFiles, FilmstripRangeRequestsPreloads)
{
    OpenFileManager m(nullptr, 1);
    m.addImages(documents(10), true);
    Recorder r(m);
    // The end of the range is excluded: 3 to 7 asks for files 3, 4, 5 and 6. An end of -1 empties
    // the range and requests nothing.
    m.setFilmstripVisibleRange(3, 7);
    EXPECT_EQ(r.take(), QStringList({"preload(3 4 5 6)"}));
    EXPECT_EQ(m.imagesVisibleOnFilmstrip().size(), 4);
    m.setFilmstripVisibleRange(3, -1);
    EXPECT_TRUE(r.take().isEmpty());
    EXPECT_TRUE(m.imagesVisibleOnFilmstrip().isEmpty());
}

TEST_F(OpenFiles, ClosingTheCurrentDocument)
{
    OpenFileManager m(nullptr, 1);
    const QList<SharedLmvImage> docs = documents(3);
    m.addImages(docs, false);
    m.setCurrentFileIndex(2);
    Recorder r(m);
    m.removeCurrentImage();
    // Closing the last file in the list makes the one before it current, here index 1. The change
    // is announced before the list shrinks, so listeners can let go of the old document first.
    EXPECT_EQ(r.take(), QStringList({"will", "images(2)", "files(0 1,0)", "page(1)", "index(1,1,0)"}));
    m.setCurrentFileIndex(0);
    m.removeCurrentImage();
    // Closing the file at index 0 leaves the index at 0, where the next document has moved up.
    EXPECT_EQ(m.currentImage(), docs.at(1));
    r.take();
    m.removeCurrentImage();
    // Closing the only document left reports an empty list, an empty page and index -1. One more
    // call finds nothing current and stays silent.
    EXPECT_EQ(r.take(), QStringList({"will", "images(0)", "files(,0)", "page()", "index(-1,-1,0)"}));
    m.removeCurrentImage();
    EXPECT_TRUE(r.take().isEmpty());
}

TEST_F(OpenFiles, ClosingAnotherDocumentOfTheCurrentPageAnnouncesThePageAndTheIndex)
{
    OpenFileManager m(nullptr, 6);
    const QList<SharedLmvImage> docs = documents(8);
    m.addImages(docs, false);
    m.setCurrentFileIndex(1);
    Recorder r(m);
    m.removeImages({docs.at(3)});
    // The current file keeps index 1 but is announced again, because the page around it has
    // changed: file 6 moves up from the second page to fill the gap left by 3.
    EXPECT_EQ(r.take(), QStringList({"will", "images(7)", "files(0 1 2 4 5 6 7,0)", "page(0 1 2 4 5 6)",
                                     "index(1,0,1)"}));
    // The current document moves up: announced once, with its new index.
    m.removeImages({docs.at(0)});
    EXPECT_EQ(r.take(), QStringList({"will", "images(6)", "files(1 2 4 5 6 7,0)", "page(1 2 4 5 6 7)",
                                     "index(0,0,0)"}));
    EXPECT_EQ(m.currentImage(), docs.at(1));
    // A document that is not open changes nothing but still rebinds the listeners.
    m.removeImages({SharedLmvImage(new LmvImage(QStringLiteral("x")))});
    // Neither the list nor the page is announced here, only "will" and the unchanged index.
    EXPECT_EQ(r.take(), QStringList({"will", "index(0,0,0)"}));
}

TEST_F(OpenFiles, ClosingDropsTheThumbnailAndThePath)
{
    OpenFileManager m(nullptr, 1);
    m.addImages(documents(2), true);
    QPixmap pixel(1, 1);
    // Puts a thumbnail into the cache by hand under the document's native path, so its absence
    // after closing can only come from the removal.
    QPixmapCache::insert(QDir::toNativeSeparators(QStringLiteral("1")), pixel);
    // The path that is not open is ignored and does not stop the other one from being closed.
    m.removeFiles({QStringLiteral("1"), QStringLiteral("nope")});
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("1"), &found));
    EXPECT_EQ(m.files(), QStringList({"0"}));
}

TEST_F(OpenFiles, AddFilesTellsJpegAndTiffByContentAndExpandsFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photos = QStringLiteral(LMV_TESTDATA_DIR "/photos/");
    QDir(dir.path()).mkdir("pictures");
    const QString folder = dir.filePath("pictures");
    ASSERT_TRUE(QFile::copy(photos + "rocket.jpg", folder + "/B.jpg"));
    ASSERT_TRUE(QFile::copy(photos + "coffee_rgb16.tif", folder + "/a.tif"));
    ASSERT_TRUE(QFile::copy(photos + "camera.png", folder + "/c.png"));
    ASSERT_TRUE(QFile::copy(photos + "rocket.jpg", folder + "/d.dat"));       // JPEG under another name
    ASSERT_TRUE(QFile::copy(photos + "chelsea.png", folder + "/e.jpg"));      // a PNG named .jpg
    ASSERT_TRUE(QFile::copy(photos + "README.md", folder + "/f.txt"));        // text
    ASSERT_TRUE(QFile::copy(photos + "README.md", folder + "/g.cr2"));        // a RAW name, whatever inside
    ASSERT_TRUE(QFile::copy(photos + "rocket.jpg", folder + "/.hidden.jpg"));
    QDir(folder).mkdir("sub");
    ASSERT_TRUE(QFile::copy(photos + "rocket.jpg", folder + "/sub/h.jpg"));

    PresetGroup group(QStringLiteral("Mine"));
    QSharedPointer<Preset> preset(new Preset);
    OpenFileManager m(nullptr, 1);
    m.setDefaultPreset(preset);
    Recorder r(m);
    m.addFiles({folder}, true, true);
    QStringList names;
    for (const QString& f : m.files())
        names << QFileInfo(f).fileName();
    // The order ignores case, so a.tif comes before B.jpg. The JPEG named d.dat gets in by its
    // content and g.cr2 by its name alone, while the text file, the hidden file and the one in the
    // subfolder are left out.
    EXPECT_EQ(names, QStringList({"a.tif", "B.jpg", "c.png", "d.dat", "e.jpg", "g.cr2"}));
    EXPECT_EQ(m.currentFileIndex(), 0);
    ASSERT_EQ(m.rawImages().size(), 1);
    for (const SharedLmvImage& image : m.images()) {
        EXPECT_EQ(image->preset(), preset);
        // The default preset is part of the document's starting state and not an edit, so undo
        // cannot take it away.
        EXPECT_EQ(image->undoStack()->count(), 0);
        EXPECT_FALSE(image->needsCategoryPreset());  // no scene classifier installed
        ASSERT_NE(image->detector(), nullptr);
        EXPECT_TRUE(image->needsPostprocessBGinDetector());
        delete image->detector();
        image->setDetector(nullptr);
    }

    // Open paths are not added again; nothing is announced.
    r.take();
    // B.jpg is already open and f.txt is not a supported photograph, so nothing remains to be
    // added.
    m.addFiles({folder + "/B.jpg", folder + "/f.txt"}, true, false);
    EXPECT_TRUE(r.take().isEmpty());
    EXPECT_EQ(m.files().size(), 6);

    // The same set again changes nothing; another order replaces every document.
    const QStringList same = m.files();
    const SharedLmvImage first = m.images().first();
    m.setFiles(same);
    // Comparing the pointers shows that the document object itself survived, not merely its path.
    EXPECT_EQ(m.images().first(), first);
    QStringList reversed = same;
    std::reverse(reversed.begin(), reversed.end());
    m.setFiles(reversed);
    EXPECT_EQ(m.files(), reversed);
    // After the reversal the last path is the one that used to be first, so a different object
    // here proves that the document was created anew.
    EXPECT_NE(m.images().last(), first);
    for (const SharedLmvImage& image : m.images())
        delete image->detector(), image->setDetector(nullptr);

    EXPECT_TRUE(OpenFileManager::getFilesFromPath(dir.filePath("missing")).isEmpty());

    // Without a default preset a new document keeps its own.
    OpenFileManager bare(nullptr, 1);
    bare.addFiles({folder + "/B.jpg"}, true, false);
    ASSERT_EQ(bare.images().size(), 1);
    EXPECT_NE(bare.currentImage()->preset(), nullptr);
    delete bare.currentImage()->detector();
    bare.currentImage()->setDetector(nullptr);
}

// ---- synchronisations ---------------------------------------------------------------------------

QSharedPointer<Preset> presetWithUid(PresetGroup& group, int uid, float contrast)
{
    QSharedPointer<Preset> p(new Preset);
    p->uid = uid;
    p->params(0)->contrastOn = true;
    p->params(0)->contrast = contrast;
    group.appendPreset(p);
    return p;
}

class Sync : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* categories = new PresetGroup(QStringLiteral("Categories"));
        byClass[0] = presetWithUid(*categories, 0, 0.1f);
        byClass[1] = presetWithUid(*categories, 1, 0.2f);
        byClass[2] = presetWithUid(*categories, 2, 0.3f);
        auto* mine = new PresetGroup(QStringLiteral("Mine"));
        stored = presetWithUid(*mine, 50, 0.9f);
        presets.setPresetGroups({categories, mine});
        presets.setCategoryPresetGroup(categories);
        m.setPresetManager(&presets);
        docs = documents(3);
        // The presets are shifted by one against the classes: document 0 has class 0 but shows the
        // preset of class 1, and document 2 wraps around to that of class 0. Handing out a class
        // preset is therefore always a visible change.
        for (int i = 0; i < 3; ++i) {
            docs[i]->setPreset(byClass[(i + 1) % 3], QString(), NONE);  // not its own class's preset
            docs[i]->setDetectedClass(i);
        }
        m.addImages(docs, true);
    }

    // Declared before the manager, which is given its address: members are destroyed in reverse
    // order, so the preset manager outlives its user.
    PresetManager presets;
    OpenFileManager m{nullptr, 1};
    QSharedPointer<Preset> byClass[3];
    QSharedPointer<Preset> stored;
    QList<SharedLmvImage> docs;
};

TEST_F(Sync, CopyModeSharesTheCurrentPresetOneUndoEntryEach)
{
    // This preset is in "Mine" and not in the category group, which makes the synchronisation copy
    // it to the others instead of giving out class presets.
    docs[0]->setPreset(stored, QStringLiteral("preset"));
    for (bool toAll : {false, true}) {
        for (const SharedLmvImage& d : docs)
            d->undoStack()->clear();
        // The second round needs new starting presets because the first left both documents with
        // the stored one. Setting them with NONE records no undo entry, so the count of 1 below
        // belongs to the synchronisation alone.
        docs[1]->setPreset(byClass[2], QString(), NONE);
        docs[2]->setPreset(byClass[0], QString(), NONE);
        // The current document is the first, so going forward and going to all must reach the same
        // two others.
        toAll ? m.synchronizeCurrentPresetToAll() : m.synchronizeCurrentPresetForward();
        EXPECT_EQ(docs[0]->undoStack()->count(), 0) << toAll;
        for (int i : {1, 2}) {
            EXPECT_EQ(docs[i]->preset(), stored) << toAll;
            ASSERT_EQ(docs[i]->undoStack()->count(), 1) << toAll;
            EXPECT_EQ(docs[i]->undoStack()->command(0)->id(), commandIdFor(QStringLiteral("sync")));
            EXPECT_FALSE(docs[i]->needsCategoryPreset());
        }
    }
    // Every document has its own undo stack: undoing in document 1 brings back the preset it had
    // before the last round and leaves document 2 alone.
    docs[1]->undoStack()->undo();
    EXPECT_EQ(docs[1]->preset(), byClass[2]);
    EXPECT_EQ(docs[2]->preset(), stored);

    // From the last document forward there is nobody to give it to.
    m.setCurrentFileIndex(2);
    docs[2]->setPreset(byClass[1], QString(), NONE);
    m.synchronizeCurrentPresetForward();
    // Document 1 still has the preset that undo restored. Had the forward run wrapped around the
    // end, it would now have class 1's preset.
    EXPECT_EQ(docs[1]->preset(), byClass[2]);
}

TEST_F(Sync, CategoryModeGivesEachItsOwnClassPreset)
{
    for (bool toAll : {false, true}) {
        docs[0]->setPreset(byClass[0], QString(), NONE);  // the current one shows its class's preset
        for (int i : {1, 2})
            docs[i]->setPreset(stored, QString(), NONE);
        // The flags and stacks are reset each round, so what is found below was set by this call.
        for (const SharedLmvImage& d : docs)
            d->setNeedsCategoryPreset(false), d->undoStack()->clear();
        toAll ? m.synchronizeCurrentPresetToAll() : m.synchronizeCurrentPresetForward();
        for (int i : {1, 2}) {
            // The presets differ per document: document 1 gets class 1's preset and document 2
            // that of class 2, although the current document shows class 0's.
            EXPECT_EQ(docs[i]->preset(), byClass[i]) << toAll;
            EXPECT_TRUE(docs[i]->needsCategoryPreset()) << toAll;
            EXPECT_EQ(docs[i]->undoStack()->count(), 1) << toAll;
        }
        EXPECT_EQ(docs[0]->preset(), byClass[0]);
        EXPECT_EQ(docs[0]->undoStack()->count(), 0);
        // The current document keeps its preset and its empty undo stack either way, but
        // synchronising to all also sets its flag, while going forward leaves it out.
        EXPECT_EQ(docs[0]->needsCategoryPreset(), toAll);
    }
}

TEST_F(Sync, RawSettingsGoForwardAsOwnCopies)
{
    m.setCurrentFileIndex(1);
    // The settings are changed on a copy and then set, so the object the document already holds is
    // not edited in place.
    QSharedPointer<LMVRAWParams> raw(new LMVRAWParams(*docs[1]->rawParams()));
    raw->iSharpen = 33;
    docs[1]->setCorrectionParamsRaw(raw);
    m.synchronizeCurrentRawSettingsForward();
    EXPECT_EQ(docs[2]->rawParams()->iSharpen, 33);
    // The values are equal but the objects differ, so a later edit of one document's settings does
    // not reach the other.
    EXPECT_NE(docs[2]->rawParams(), raw);
    EXPECT_EQ(docs[2]->undoStack()->count(), 1);
    // Document 0 lies before the current one and keeps the value that a fresh document has.
    EXPECT_EQ(docs[0]->rawParams()->iSharpen, LmvImage().rawParams()->iSharpen);
    m.synchronizeCurrentRawSettingsForward();
    // A repeat with equal settings changes nothing, so it must not add an undo entry.
    EXPECT_EQ(docs[2]->undoStack()->count(), 1);
}

TEST(InitialBG, MeanPlusStandardDeviation)
{
    // Each channel is computed alone with the sample deviation, dividing by n - 1. For 32, 64 and
    // 96 the mean is 64 and the deviation is the root of 2048 / 2, which is 32, so the result is
    // 96, or 0x60. Fewer than two colours give 0. Results above 255 are capped, as 247.5 + 10.6
    // is, and fractions are cut off: 16 + 22.6 gives 38, or 0x26.
    struct Case {
        QList<uint> colours;
        uint expected;
        double factor = 1.0;
    } const cases[] = {
        {{0x202020, 0x404040, 0x606060}, 0x606060},
        {{0x202020, 0x404040, 0x606060}, 0x404040, 0.0},  // the mean alone
        {{0x202020, 0x404040, 0x606060}, 0x808080, 2.0},  // mean 64 + twice sd 32
        {{0x102030, 0x304050}, 0x203040, 0.0},             // each channel its own mean
        {{0x404040}, 0},
        {{}, 0},
        {{0xF0F0F0, 0xFFFFFF}, 0xFFFFFF},
        {{0x100000, 0x300000, 0x000010, 0x000030}, 0x260026},  // red and blue: mean 16 + sd 22.6
    };
    for (const Case& c : cases) {
        OpenFileManager m(nullptr, 1);
        // The extra document must not take part in the statistics. Counted as black, it would pull
        // the mean of the first case from 64 down to 48.
        QList<SharedLmvImage> docs = documents(c.colours.size() + 1);  // one without a colour
        for (int i = 0; i < c.colours.size(); ++i) {
            LMVDetector* detector = QLMVPlatform::defaultDetector();  // the document's own
            detector->bDoneBGDetection = true;
            detector->rgbBG = c.colours.at(i);
            docs[i]->setDetector(detector);
        }
        m.addImages(docs, true);
        EXPECT_EQ(m.initialBG(c.factor), c.expected) << QString::number(c.expected, 16).toStdString();
    }
}

TEST(Balancing, VisitsThePageThenTheFilmstripThenTheRest)
{
    OpenFileManager m(nullptr, 1);
    const QList<SharedLmvImage> docs = documents(10);
    m.addImages(docs, false);
    m.setCurrentFileIndex(4);
    // Covers files 2 to 6 and includes the current file 4, so the test also shows that a document
    // in two groups is visited once.
    m.setFilmstripVisibleRange(2, 7);
    QStringList order;
    for (const SharedLmvImage& d : docs)
        // A raw pointer: the connection lives in the document, and a shared one would keep it alive.
        QObject::connect(d.data(), &LmvImage::requestStateChange,
                         [&order, doc = d.data()] { order << doc->filePath(); });
    // The four values all differ, so a value copied into the wrong field would show.
    QLMVParams mask(4);
    mask.params(0)->bgm_iTolerance = 11;
    mask.params(0)->bgm_iExposure = 12;
    mask.params(0)->bgm_iBG = 13;
    mask.params(0)->bgm_iFG = 14;
    // The empty list of documents stands for all open ones, as the ten visits below confirm.
    m.synchronizePostprocessingBG(true, 0x336699, {}, &mask);
    EXPECT_EQ(order.join(' '), QStringLiteral("4 2 3 5 6 0 1 7 8 9"));
    EXPECT_TRUE(m.hasBG());
    EXPECT_EQ(m.lastBG(), 0x336699u);
    const LMVParams* p = docs[0]->preset()->params(0);
    EXPECT_TRUE(p->bgm_bEnabled);
    EXPECT_EQ(p->bgm_colorTarget, 0x336699u);
    EXPECT_EQ(p->bgm_iTolerance, 11);
    EXPECT_EQ(p->bgm_iExposure, 12);
    EXPECT_NE(p->bgm_iBG, 13);  // kept: not per image
    EXPECT_NE(p->bgm_iFG, 14);
    // Several values changed in this document, but the user needs only one undo step to take them
    // back.
    EXPECT_EQ(docs[0]->undoStack()->count(), 1);

    // Per image takes the two mask values too; off for one document clears only its switch.
    m.synchronizePostprocessingBG(true, 0x112233, {docs[1]}, &mask, true);
    EXPECT_EQ(docs[1]->preset()->params(0)->bgm_iBG, 13);
    EXPECT_EQ(docs[1]->preset()->params(0)->bgm_iFG, 14);
    // Neither the zero colour nor the missing mask is applied when switching off: the target stays
    // 0x112233 and the tolerance 11, as checked below.
    m.synchronizePostprocessingBG(false, 0, {docs[1]}, nullptr);
    p = docs[1]->preset()->params(0);
    EXPECT_FALSE(p->bgm_bEnabled);
    EXPECT_EQ(p->bgm_colorTarget, 0x112233u);
    EXPECT_EQ(p->bgm_iTolerance, 11);
    // One entry for each call that reached this document: the run over all, the one per image and
    // the switching off.
    EXPECT_EQ(docs[1]->undoStack()->count(), 3);

    // The remembered background goes with the last document, even though the test's own list still
    // keeps the documents alive.
    m.removeAllImages();
    EXPECT_FALSE(m.hasBG());
    EXPECT_EQ(m.lastBG(), 0u);
}

}  // namespace
