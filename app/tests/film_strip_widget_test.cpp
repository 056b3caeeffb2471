// The film strip: its remembered shown state, the scroll buttons at the ends, the visible range
// after rebuilds, centring, the cells' painting, and the tiles of photos that cannot be opened
// with tool tips that say what a mark means.
#include "FilmStripItemDelegate.h"
#include "FilmStripThumbsCache.h"
#include "FilmStripWidget.h"
#include "Executor.h"
#include "FilmStripWidgetForm.h"
#include "ImageLoader.h"
#include "LoaderTestHelpers.h"
#include "OpenFileManager.h"

#include <QAction>
#include <QPainter>
#include <QPixmapCache>
#include <QSemaphore>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

QList<SharedLmvImage> documents(int n)
{
    const char* names[] = {"rocket.jpg", "chelsea.png", "coffee.png", "astronaut.png", "camera.png"};
    QList<SharedLmvImage> out;
    for (int i = 0; i < n; ++i)
        out << document(photo(names[i % 5]) + (i >= 5 ? QStringLiteral("?%1").arg(i) : QString()));
    return out;
}

struct Strip : ::testing::Test {
    void SetUp() override
    {
        useStagedEngine();
        QSettings().remove(QStringLiteral("filmStripBar"));
    }
    void TearDown() override { QSettings().remove(QStringLiteral("filmStripBar")); }
};

}  // namespace

TEST_F(Strip, ShownWithoutASettingAndTheToggleStoresTheChoice)
{
    {
        FilmStripWidget strip;
        strip.show();
        EXPECT_TRUE(strip.toggled());
        EXPECT_TRUE(strip.form()->filmStripContainer->isVisible());
        EXPECT_EQ(strip.form()->filmStripToggle->arrowType(), Qt::DownArrow);
        EXPECT_EQ(QPixmapCache::cacheLimit(), 100240);
        strip.form()->filmStripToggle->click();
        EXPECT_FALSE(strip.form()->filmStripContainer->isVisible());
        EXPECT_EQ(strip.form()->filmStripToggle->arrowType(), Qt::UpArrow);
        EXPECT_FALSE(QSettings().value(QStringLiteral("filmStripBar")).toBool());
        // Shift+Space inverts it.
        QAction* shortcut = nullptr;
        for (QAction* a : strip.actions())
            if (a->shortcut() == QKeySequence(Qt::SHIFT + Qt::Key_Space))
                shortcut = a;
        ASSERT_NE(shortcut, nullptr);
        shortcut->trigger();
        EXPECT_TRUE(strip.toggled());
        strip.toggle(false);
    }
    FilmStripWidget hidden;
    hidden.show();
    EXPECT_FALSE(hidden.toggled());
    EXPECT_FALSE(hidden.form()->filmStripContainer->isVisible());
}

TEST_F(Strip, ButtonsHideAtTheEndsAndTheRangeFollowsRebuilds)
{
    OpenFileManager files(nullptr, 1);
    FilmStripWidget strip;
    strip.resize(622, 136);
    strip.setFileManager(&files);
    strip.show();
    QSignalSpy preload(&files, &OpenFileManager::requestPreloadImages);

    files.addImages(documents(2), true);
    drain();
    EXPECT_TRUE(strip.form()->previousButton->isHidden());
    EXPECT_TRUE(strip.form()->nextButton->isHidden());
    EXPECT_EQ(strip.visibleRange(), qMakePair(0, -1));  // fewer than fit: nothing at the right edge
    EXPECT_TRUE(strip.isIndexVisible(1));
    EXPECT_TRUE(strip.isIndexVisible(7));
    auto* model = qobject_cast<QStandardItemModel*>(strip.form()->filmStrip->model());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->item(1)->data(Qt::ToolTipRole).toString().startsWith("<p>chelsea.png</p>"));
    EXPECT_EQ(model->item(1)->text(), QDir::toNativeSeparators(photo("chelsea.png")));

    files.addImages(documents(20).mid(2), false);
    drain();
    QScrollBar* bar = strip.form()->filmStrip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(strip.form()->previousButton->isHidden());
    EXPECT_FALSE(strip.form()->nextButton->isHidden());
    const QPair<int, int> range = strip.visibleRange();
    EXPECT_EQ(range.first, 0);
    EXPECT_GT(range.second, 1);
    // Reported at once after the rebuild, not after the delay.
    EXPECT_EQ(files.imagesVisibleOnFilmstrip().size(), range.second);
    EXPECT_FALSE(strip.isIndexVisible(range.second + 1));
    // The item cut by the right edge is shown, so its thumbnail is made.
    EXPECT_TRUE(strip.isIndexVisible(range.second));

    strip.form()->nextButton->click();
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(strip.form()->previousButton->isHidden());
    EXPECT_TRUE(strip.rangeTimer()->isActive());
    EXPECT_EQ(strip.rangeTimer()->interval(), 1000);
    bar->setValue(bar->maximum());
    EXPECT_TRUE(strip.form()->nextButton->isHidden());
    EXPECT_FALSE(strip.isIndexVisible(0));

    strip.centerScrollList(0);
    EXPECT_EQ(bar->value(), 0);  // the negative start is clamped
    strip.centerScrollList(10);
    EXPECT_EQ(bar->value(), 10 - bar->pageStep() / 2);
    // The delayed report comes 1000 ms after the last scroll.
    const int before = preload.size();
    drain();
    EXPECT_EQ(preload.size(), before);
    ASSERT_TRUE(strip.rangeTimer()->isActive());
    EXPECT_EQ(strip.rangeTimer()->interval(), 1000);
    fireSingleShots({strip.rangeTimer()});  // the delay has passed
    EXPECT_GT(preload.size(), before);
    EXPECT_EQ(files.imagesVisibleOnFilmstrip().first(), files.images().at(strip.visibleRange().first));

    files.selectFileByIndex(4);
    fireSingleShots();
    EXPECT_EQ(strip.form()->filmStrip->currentIndex().row(), 4);
    files.removeAllImages();
    drain();
    EXPECT_EQ(strip.form()->filmStrip->model()->rowCount(), 0);
}

TEST(FilmStripDelegate, SelectedCellIsLightAndThumbnailsAreCentred)
{
    FilmStripItemDelegate delegate(QSharedPointer<FilmStripThumbsCache>(), nullptr);
    QStandardItemModel model;
    const QString key = QStringLiteral("/no/such/portrait.cr2");
    model.appendRow(new QStandardItem(key));
    QPixmap portrait(50, 100);
    portrait.fill(QColor(255, 0, 0));
    QPixmapCache::insert(key, portrait);
    for (bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        QImage canvas(300, 100, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(100, 0, 100, 100);
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        EXPECT_EQ(QColor(canvas.pixel(105, 50)), QColor(selected ? "#D8D8D8" : "#3d3d3d"));
        EXPECT_EQ(QColor(canvas.pixel(125, 50)), QColor(255, 0, 0));  // x = 100 + (100 - 50) / 2
        EXPECT_EQ(QColor(canvas.pixel(174, 50)), QColor(255, 0, 0));
        EXPECT_NE(QColor(canvas.pixel(176, 50)), QColor(255, 0, 0));
        EXPECT_EQ(QColor(canvas.pixel(50, 50)), QColor(Qt::black));  // nothing outside the cell
    }
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(100, 100));
    QPixmapCache::remove(key);
}

namespace {

// The strip's grey tile of a photo that cannot be opened: 64 x 64, the mark in its middle.
bool isCannotBeOpenedTile(const QPixmap& pixmap)
{
    const QImage tile = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (tile.size() != QSize(64, 64) || tile.pixel(1, 1) != qRgb(0x3d, 0x3d, 0x3d))
        return false;
    int marked = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            marked += tile.pixel(x, y) != qRgb(0x3d, 0x3d, 0x3d);
    return marked > 100;
}

QString cutOff(const QTemporaryDir& dir)
{
    QFile whole(photo("rocket.jpg"));
    if (!whole.open(QIODevice::ReadOnly))
        return QString();
    const QString path = dir.filePath("truncated.jpg");
    QFile part(path);
    if (!part.open(QIODevice::WriteOnly) || part.write(whole.read(40000)) != 40000)
        return QString();
    return path;
}

}  // namespace

// A cut-off JPEG: with the raw library the thumbnail reader still gives a picture of its first
// part (here Qt's reader makes it, as the tests run without that library). Once the document's
// load has failed, its tile is the broken-file tile like any unreadable file's, also when the
// picture of the file comes again, and its tool tip says why. The good photo beside it keeps the
// mark of "not corrected yet" until its rendering replaces it.
TEST_F(Strip, APhotoTheViewCannotOpenGetsTheBrokenTileAndItsToolTipSaysWhy)
{
    QPixmapCache::clear();
    QTemporaryDir dir;
    const QString truncated = cutOff(dir);
    ASSERT_FALSE(truncated.isEmpty());
    const QImage firstPart = QImage(truncated).scaled(94, 94, Qt::KeepAspectRatio);
    ASSERT_FALSE(firstPart.isNull());
    const QString good = photo("rocket_sky.png");
    OpenFileManager files(nullptr, 1);
    FilmStripWidget strip;  // not shown yet: no tile is asked for
    strip.resize(622, 136);
    strip.setFileManager(&files);
    SharedLmvImage cut = document(truncated);
    SharedLmvImage sky = document(good);
    files.addImages({cut, sky}, false);
    const QString cutKey = QDir::toNativeSeparators(truncated);
    const QString skyKey = QDir::toNativeSeparators(good);
    auto tip = [&](int row) { return strip.model()->item(row)->data(Qt::ToolTipRole).toString(); };
    EXPECT_EQ(tip(0), "<p>truncated.jpg</p>");

    // The reader's picture of the first part: shown with the corner mark, which the tool tip explains.
    emit strip.cache()->thumbObtained(cutKey, firstPart);
    QPixmap pixmap;
    ASSERT_TRUE(QPixmapCache::find(cutKey, &pixmap));
    EXPECT_FALSE(isCannotBeOpenedTile(pixmap));
    EXPECT_EQ(strip.cache()->mark(cutKey), FilmStripThumbsCache::Mark::NotCorrectedYet);
    EXPECT_TRUE(tip(0).startsWith("<p>truncated.jpg</p>"));
    EXPECT_TRUE(tip(0).contains("not corrected yet")) << tip(0).toStdString();

    ImageLoader loader(true, nullptr);
    ASSERT_TRUE(settle(loader.loadForDisplay(cut)));
    ASSERT_EQ(cut->loadStatus(), LmvImage::LOAD_FAILED);
    ASSERT_FALSE(cut->loadFailure().isEmpty());
    ASSERT_TRUE(QPixmapCache::find(cutKey, &pixmap));
    EXPECT_TRUE(isCannotBeOpenedTile(pixmap));
    EXPECT_EQ(strip.cache()->mark(cutKey), FilmStripThumbsCache::Mark::CannotBeOpened);
    EXPECT_TRUE(tip(0).contains("cannot be opened")) << tip(0).toStdString();
    EXPECT_TRUE(tip(0).contains(cut->loadFailure().toHtmlEscaped())) << tip(0).toStdString();
    EXPECT_FALSE(tip(0).contains("not corrected yet"));

    // The picture of the file made again (the pixmap cache let the tile go): still the broken tile.
    QPixmapCache::remove(cutKey);
    emit strip.cache()->thumbObtained(cutKey, firstPart);
    ASSERT_TRUE(QPixmapCache::find(cutKey, &pixmap));
    EXPECT_TRUE(isCannotBeOpenedTile(pixmap));

    // The good photo: read from its file when the strip paints it, then its own rendering.
    strip.show();
    ASSERT_TRUE(waitFor([&] { return strip.cache()->mark(skyKey) == FilmStripThumbsCache::Mark::NotCorrectedYet; }));
    EXPECT_TRUE(tip(1).contains("not corrected yet")) << tip(1).toStdString();
    ASSERT_TRUE(settle(loader.loadForDisplay(sky)));
    ASSERT_TRUE(waitFor([&] { return strip.cache()->mark(skyKey) == FilmStripThumbsCache::Mark::None; }));
    EXPECT_EQ(tip(1), "<p>rocket_sky.png</p>");
    ASSERT_TRUE(QPixmapCache::find(cutKey, &pixmap));
    EXPECT_TRUE(isCannotBeOpenedTile(pixmap));
    EXPECT_TRUE(settle(loader.unloadForDisplay(sky)));
    EXPECT_TRUE(settle(loader.unloadForDisplay(cut)));
}

// A file that gives no thumbnail, painted before it was ever loaded: its tool tip gives the
// reader's reason (escaped, as the tip is rich text), not only that it cannot be opened.
TEST_F(Strip, AFileThatGaveNoThumbnailSaysTheReadersReasonBeforeItIsLoaded)
{
    QPixmapCache::clear();
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken <1>.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, '\x5a'));
    }
    OpenFileManager files(nullptr, 1);
    FilmStripWidget strip;
    strip.resize(622, 136);
    strip.setFileManager(&files);
    files.addImages({document(broken)}, false);
    const QString key = QDir::toNativeSeparators(broken);
    strip.show();
    ASSERT_TRUE(waitFor([&] { return strip.cache()->mark(key) == FilmStripThumbsCache::Mark::CannotBeOpened; }));
    const QString reason = strip.cache()->reason(key);
    EXPECT_TRUE(reason.contains("broken <1>.jpg")) << reason.toStdString();
    EXPECT_EQ(strip.model()->item(0)->data(Qt::ToolTipRole).toString(),
              "<p>broken &lt;1&gt;.jpg</p><p>The mark: this photo cannot be opened: " + reason.toHtmlEscaped() + "</p>");
}

// A load stopped before it read the file (the photo left the view) also ends LOAD_FAILED, but the
// file was never found broken: its tile keeps the picture read from it, and the tool tip says
// nothing of a photo that cannot be opened. A load that failed on the file does mark it.
TEST_F(Strip, AStoppedLoadLeavesTheTileAsItWasAndAFailedOneMarksIt)
{
    QPixmapCache::clear();
    QTemporaryDir dir;
    const QString truncated = cutOff(dir);
    ASSERT_FALSE(truncated.isEmpty());
    const QString good = photo("coffee.png");
    OpenFileManager files(nullptr, 1);
    FilmStripWidget strip;
    strip.resize(622, 136);
    strip.setFileManager(&files);
    SharedLmvImage stopped = document(good);
    SharedLmvImage cut = document(truncated);
    files.addImages({stopped, cut}, false);
    const QString key = QDir::toNativeSeparators(good);
    const QImage picture = QImage(good).scaled(94, 94, Qt::KeepAspectRatio);
    ASSERT_FALSE(picture.isNull());
    emit strip.cache()->thumbObtained(key, picture);
    ASSERT_EQ(strip.cache()->mark(key), FilmStripThumbsCache::Mark::NotCorrectedYet);

    // One pool thread, held: the load waits in the queue until the unload stops it.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore entered, release;
    QFuture<void> blocker = Executor::run<void>(100000, [&] {
        entered.release();
        release.acquire();
    });
    entered.acquire();
    ImageLoader loader(true, nullptr);
    const QFuture<void> load = loader.loadForDisplay(stopped);
    const bool queued = waitFor([&] { return loader.numPendingLoads() == 1; });
    const QFuture<void> unload = loader.unloadForDisplay(stopped);
    release.release();
    blocker.waitForFinished();
    const bool unloaded = settle(unload);
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(queued);
    ASSERT_TRUE(unloaded);
    ASSERT_TRUE(load.isCanceled());
    ASSERT_EQ(stopped->loadStatus(), LmvImage::LOAD_FAILED);
    ASSERT_TRUE(stopped->loadFailure().isEmpty());

    QPixmap pixmap;
    ASSERT_TRUE(QPixmapCache::find(key, &pixmap));
    EXPECT_FALSE(isCannotBeOpenedTile(pixmap));
    EXPECT_EQ(strip.cache()->mark(key), FilmStripThumbsCache::Mark::NotCorrectedYet);
    const QString tip = strip.model()->item(0)->data(Qt::ToolTipRole).toString();
    EXPECT_FALSE(tip.contains("cannot be opened")) << tip.toStdString();

    // The cut-off file beside it fails on its data: that one is marked.
    const QString cutKey = QDir::toNativeSeparators(truncated);
    ASSERT_TRUE(settle(loader.loadForDisplay(cut)));
    ASSERT_EQ(cut->loadStatus(), LmvImage::LOAD_FAILED);
    ASSERT_TRUE(QPixmapCache::find(cutKey, &pixmap));
    EXPECT_TRUE(isCannotBeOpenedTile(pixmap));
    EXPECT_EQ(strip.cache()->mark(cutKey), FilmStripThumbsCache::Mark::CannotBeOpened);
    EXPECT_TRUE(settle(loader.unloadForDisplay(cut)));
}
