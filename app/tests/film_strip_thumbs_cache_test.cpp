// The film strip's thumbnail cache: one task per item, items that are not wanted or gone, file
// thumbnails into the pixmap cache with the corner mark (not corrected yet) until the open image's
// own rendering replaces them, a loaded document making its own thumbnail, and the final waits of
// a program: a GUI thread that waits for the pool while tasks wait for it ends once the cache is
// gone or the application quits.
#include "FilmStripThumbsCache.h"
#include "ImageLoader.h"
#include "LoaderTestHelpers.h"
#include "OpenFileManager.h"
#include "PoolOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPixmapCache>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

using namespace loadertest;

namespace {

class FilmStripThumbsCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStagedEngine();
        QPixmapCache::clear();
        for (const char* name : {"coffee.png", "chelsea.png", "rocket.jpg"})
            model.appendRow(new QStandardItem(photo(name)));
        cache = FilmStripThumbsCache::create();
        QObject::connect(cache.data(), &FilmStripThumbsCache::shouldProcess, &context, [this](QString path, int row) {
            asked.append({path, row});
            return answer;
        });
    }
    void TearDown() override
    {
        cache.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone(-1);
        QCoreApplication::processEvents();
    }
    QString key(int row) const { return QDir::toNativeSeparators(model.item(row)->text()); }
    QModelIndex item(int row) const { return model.index(row, 0); }
    // Until the three tasks (as many as the pool runs at once) have asked and wait for the answer.
    // No event is handled meanwhile, so none is answered.
    void waitUntilAsked() const
    {
        const int running = std::min(3, QThreadPool::globalInstance()->maxThreadCount());
        while (cache->tasksAwaitingAnswer() < running)
            QThread::yieldCurrentThread();
    }

    QStandardItemModel model;
    QSharedPointer<FilmStripThumbsCache> cache;
    QObject context;
    QList<QPair<QString, int>> asked;
    bool answer = true;
};

// True when the 10 x 10 corner at the top right differs from the rest of the picture's edge:
// the warning mark is drawn there.
bool cornerMarked(const QPixmap& pixmap, const QImage& plain)
{
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage ref = plain.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = img.width() - 10; x < img.width(); ++x)
            differing += img.pixel(x, y) != ref.pixel(x, y);
    return differing > 5;
}

// Pixels of the mark's orange (#F5A623) in the 10 x 10 corner at the top right.
int orangeInCorner(const QPixmap& pixmap)
{
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    int orange = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = img.width() - 10; x < img.width(); ++x) {
            const QColor c(img.pixel(x, y));
            orange += c.red() > 200 && c.green() > 120 && c.green() < 210 && c.blue() < 100;
        }
    return orange;
}

// The picture outside the marked corner (and its smoothed edge) is the file's thumbnail as it is.
bool sameOutsideTheCorner(const QPixmap& pixmap, const QImage& plain)
{
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage ref = plain.convertToFormat(QImage::Format_RGB32);
    if (img.size() != ref.size())
        return false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((y > 10 || x < img.width() - 11) && img.pixel(x, y) != ref.pixel(x, y))
                return false;
    return true;
}

}  // namespace

TEST_F(FilmStripThumbsCacheTest, FileThumbnailOncePerItem)
{
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    for (int i = 0; i < 5; ++i)
        cache->cacheImageAsync(model.item(1)->text(), item(1));
    EXPECT_EQ(cache->itemsInWork(), 1);
    ASSERT_TRUE(waitFor([&] { return cached.count() == 1 && cache->itemsInWork() == 0; }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, model.item(1)->text());
    EXPECT_EQ(asked[0].second, 1);
    QPixmap pixmap;
    ASSERT_TRUE(QPixmapCache::find(key(1), &pixmap));
    EXPECT_EQ(std::max(pixmap.width(), pixmap.height()), 94);
    QImage plain;
    QLMVPlatform platform;
    ASSERT_EQ(platform.getThumbnail(plain, model.item(1)->text(), QSize(94, 94)), 0);
    // Read from the file: the picture with the small mark in its top right corner, not corrected yet.
    EXPECT_TRUE(cornerMarked(pixmap, plain));
    EXPECT_GT(orangeInCorner(pixmap), 5);
    EXPECT_TRUE(sameOutsideTheCorner(pixmap, plain));
    EXPECT_EQ(cache->mark(key(1)), FilmStripThumbsCache::Mark::NotCorrectedYet);
    if (qEnvironmentVariableIsSet("LMV_FILMSTRIP_THUMB"))
        pixmap.scaled(pixmap.size() * 4).save(qEnvironmentVariable("LMV_FILMSTRIP_THUMB"));
    // Cached: a later paint asks again (the strip answers no for cached items).
    cache->cacheImageAsync(model.item(1)->text(), item(1));
    EXPECT_EQ(cache->itemsInWork(), 1);
    ASSERT_TRUE(waitFor([&] { return cache->itemsInWork() == 0; }));
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(FilmStripThumbsCacheTest, UnwantedOrRemovedItemsDecodeNothing)
{
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    QSignalSpy obtained(cache.data(), &FilmStripThumbsCache::thumbObtained);
    answer = false;
    cache->cacheImageAsync(model.item(0)->text(), item(0));
    ASSERT_TRUE(waitFor([&] { return cache->itemsInWork() == 0; }));
    EXPECT_EQ(asked.size(), 1);
    // Removed before its task asks: the strip is not even asked.
    answer = true;
    cache->cacheImageAsync(model.item(2)->text(), item(2));
    model.removeRow(2);
    ASSERT_TRUE(waitFor([&] { return cache->itemsInWork() == 0; }));
    drain();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(obtained.count(), 0);
    EXPECT_EQ(cached.count(), 0);
    EXPECT_EQ(QPixmapCache::cacheLimit() > 0, true);
    QPixmap none;
    EXPECT_FALSE(QPixmapCache::find(key(0), &none));
}

TEST_F(FilmStripThumbsCacheTest, TheOpenImagesRenderingWins)
{
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    QPixmap mine(20, 20);
    mine.fill(Qt::red);
    QPixmapCache::insert(key(0), mine);
    cache->onThumbObtained(key(0), QImage(94, 60, QImage::Format_RGB32));
    QPixmap found;
    ASSERT_TRUE(QPixmapCache::find(key(0), &found));
    EXPECT_EQ(found.size(), QSize(20, 20));
    EXPECT_EQ(cached.count(), 0);
}

TEST_F(FilmStripThumbsCacheTest, ALoadedDocumentMakesItsOwnThumbnail)
{
    OpenFileManager files(nullptr, 4);
    SharedLmvImage image = document(photo("chelsea.png"));
    files.addImages({image}, false);
    cache->setFileManager(&files);
    ImageLoader loader(true, nullptr);
    ASSERT_TRUE(settle(loader.loadForDisplay(image)));
    ASSERT_TRUE(waitFor([&] { return image->loadStatus() == LmvImage::EDITED_LOADED; }));
    QPixmapCache::clear();
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    QSignalSpy changed(image.data(), &LmvImage::requestThumbChanged);
    cache->cacheImageAsync(image->filePath(), item(1));
    ASSERT_TRUE(waitFor([&] { return cache->itemsInWork() == 0; }));
    drain();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cached.count(), 0);  // no file thumbnail was made
    QPixmap pixmap;
    EXPECT_TRUE(QPixmapCache::find(QDir::toNativeSeparators(image->filePath()), &pixmap));
    cache->setFileManager(nullptr);
    // The loader owns the platform and detector it gave the document: closing releases them.
    EXPECT_TRUE(settle(loader.unload(image, true)));
}

// A photo not loaded yet shows the file's picture with the mark; once the document has its
// corrected preview, its own rendering takes the place of the marked one.
TEST_F(FilmStripThumbsCacheTest, TheMarkGoesWhenTheDocumentsRenderingReplacesTheFileThumbnail)
{
    OpenFileManager files(nullptr, 4);
    SharedLmvImage image = document(photo("rocket_sky.png"));  // deep blue where the mark goes
    files.addImages({image}, false);
    cache->setFileManager(&files);
    const QString path = QDir::toNativeSeparators(image->filePath());
    model.appendRow(new QStandardItem(path));
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    cache->cacheImageAsync(path, item(3));
    ASSERT_TRUE(waitFor([&] { return cached.count() == 1 && cache->itemsInWork() == 0; }));
    QPixmap fromFile;
    ASSERT_TRUE(QPixmapCache::find(path, &fromFile));
    EXPECT_GT(orangeInCorner(fromFile), 5);

    ImageLoader loader(true, nullptr);
    QSignalSpy changed(image.data(), &LmvImage::requestThumbChanged);
    ASSERT_TRUE(settle(loader.loadForDisplay(image)));
    ASSERT_TRUE(waitFor([&] { return changed.count() > 0; }));
    QPixmap rendered;
    ASSERT_TRUE(QPixmapCache::find(path, &rendered));
    EXPECT_EQ(orangeInCorner(rendered), 0);
    EXPECT_NE(rendered.toImage(), fromFile.toImage());
    // A file thumbnail that comes late does not put the mark back.
    QImage late(94, 60, QImage::Format_RGB32);
    late.fill(Qt::blue);
    cache->onThumbObtained(path, late);
    QPixmap still;
    ASSERT_TRUE(QPixmapCache::find(path, &still));
    EXPECT_EQ(orangeInCorner(still), 0);
    cache->setFileManager(nullptr);
    EXPECT_TRUE(settle(loader.unload(image, true)));
}

// The cache's delete is deferred and outlives the window's file manager: a thumbnail that
// arrives then is stored without asking the manager that is gone.
TEST_F(FilmStripThumbsCacheTest, AThumbnailAfterTheFileManagerHasGoneIsStillStored)
{
    auto* files = new OpenFileManager(nullptr, 1);
    files->addImages({document(photo("rocket_sky.png"))}, false);
    cache->setFileManager(files);
    delete files;
    QImage thumb(94, 60, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    emit cache->thumbObtained(key(0), thumb);
    QPixmap pixmap;
    ASSERT_TRUE(QPixmapCache::find(key(0), &pixmap));
    EXPECT_EQ(cache->mark(key(0)), FilmStripThumbsCache::Mark::NotCorrectedYet);
}

// Film-strip tasks run at pool priority 1050: after work at 1051, before work at 1049. A task
// holds the one pool thread until this thread has answered its question, so the answer marks
// its place in the order.
TEST_F(FilmStripThumbsCacheTest, TasksRunAtPriority1050)
{
    answer = false;
    PoolOrder pool;
    QObject::connect(cache.data(), &FilmStripThumbsCache::shouldProcess, &context,
                     [&pool](QString, int) {
                         pool.append("task");
                         return false;
                     });
    pool.marker(1049);
    cache->cacheImageAsync(model.item(0)->text(), item(0));
    pool.marker(1051);
    pool.release();
    ASSERT_TRUE(waitFor([&] { return pool.order().size() == 3; }));
    EXPECT_EQ(pool.order(), QStringList({"1051", "task", "1049"}));
}

// The GUI thread waits for the pool while tasks wait for the GUI thread: releasing the cache
// ends the tasks' waits, so the pool's wait ends.
TEST_F(FilmStripThumbsCacheTest, ReleasingTheCacheEndsTasksWaitingForTheGuiThread)
{
    for (int row = 0; row < 3; ++row)
        cache->cacheImageAsync(model.item(row)->text(), item(row));
    waitUntilAsked();  // the tasks have asked and wait; this thread does not answer
    cache.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(-1));
    QCoreApplication::processEvents();  // the questions left behind find no cache
    EXPECT_TRUE(asked.isEmpty());
}

// A program whose event loop has ended releases its window and then waits for the pool: the
// cache's deferred delete never runs, yet the waiting tasks end with its last owner.
TEST_F(FilmStripThumbsCacheTest, ReleasingTheCacheEndsTheWaitsBeforeItsDeferredDelete)
{
    for (int row = 0; row < 3; ++row)
        cache->cacheImageAsync(model.item(row)->text(), item(row));
    waitUntilAsked();
    cache.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(-1));
}

TEST_F(FilmStripThumbsCacheTest, QuittingWithTasksInFlightEnds)
{
    bool poolDone = false;
    const QMetaObject::Connection atQuit =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &context, [&poolDone] {
            // A program's final wait, with the GUI thread no longer answering.
            poolDone = QThreadPool::globalInstance()->waitForDone(-1);
        });
    QTimer::singleShot(0, &context, [this] {
        for (int row = 0; row < 3; ++row)
            cache->cacheImageAsync(model.item(row)->text(), item(row));
        waitUntilAsked();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QObject::disconnect(atQuit);
    EXPECT_TRUE(poolDone);
}

// A file that gives no thumbnail ends its placeholder: the strip's grey with the warning mark in
// the middle, cached like a thumbnail.
TEST_F(FilmStripThumbsCacheTest, AFileThatCannotBeReadGetsTheWarningMark)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4000, '\x5a'));
    f.close();
    model.appendRow(new QStandardItem(broken));
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    cache->cacheImageAsync(broken, item(3));
    ASSERT_TRUE(waitFor([&] { return cached.count() == 1 && cache->itemsInWork() == 0; }));
    QPixmap pixmap;
    ASSERT_TRUE(QPixmapCache::find(broken, &pixmap));
    const QImage tile = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(tile.size(), QSize(64, 64));
    EXPECT_EQ(tile.pixel(1, 1), qRgb(0x3d, 0x3d, 0x3d));
    int marked = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            marked += tile.pixel(x, y) != qRgb(0x3d, 0x3d, 0x3d);
    EXPECT_GT(marked, 100);
    EXPECT_EQ(cache->mark(broken), FilmStripThumbsCache::Mark::CannotBeOpened);
    // The reader's reason, kept for the tile's tool tip; a file that gave its thumbnail has none.
    EXPECT_TRUE(cache->reason(broken).contains("broken.jpg")) << cache->reason(broken).toStdString();
    const QString good = model.item(0)->text();
    cache->cacheImageAsync(good, item(0));
    ASSERT_TRUE(waitFor([&] { return cached.count() == 2 && cache->itemsInWork() == 0; }));
    EXPECT_EQ(cache->reason(good), QString());
    EXPECT_TRUE(cache->reason(broken).contains("broken.jpg"));
}
