// The image loader over the real platform and the staged engine on the test photographs:
// loading and unloading, display loads and the cache, rendering, synchronisation, the
// full-resolution upgrade and reloading.
#include "BackgroundTaskPriorities.h"
#include "DocumentTestHelpers.h"
#include "Executor.h"
#include "TransformModel.h"
#include "ImageLoader.h"
#include "ImageModel.h"
#include "LoaderTestHelpers.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "SFBFacesModel.h"

#include <QFile>
#include <QFutureWatcher>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace loadertest;

// The members read here are the loader's own bookkeeping. Tests wait on these counts because a
// picture can be published before the record of its render is gone. The loader is taken by const
// reference, so probing changes nothing.
struct ImageLoaderProbe {
    static int lowResRecords(const ImageLoader& l) { return l.m_lowResApplications.size(); }
    static int fullResRecords(const ImageLoader& l) { return l.m_fullResApplications.size(); }
    // A document without a listed reload gives the default cont::finished(), so callers need no
    // separate check for a missing entry.
    static QFuture<void> reloadEntry(const ImageLoader& l, const SharedLmvImage& i)
    {
        return l.m_displayReloads.value(i, cont::finished());
    }
    static int unloadsInProgress(const ImageLoader& l) { return l.m_displayUnloads.size(); }
    // Counts the entries of one document, so a reload that connected it again without dropping the
    // earlier connections would show as a larger number.
    static int correctionConnections(const ImageLoader& l, const SharedLmvImage& i)
    {
        return l.m_correctionsSyncConnections.count(i);
    }
};

namespace {

// Block 0 with the tone group on, so the correction changes the pixels.
LMVParams toned(const LmvImage& image, float contrast)
{
    LMVParams p = doctest::withContrast(image, contrast);
    p.bGroupTone = true;
    p.bGroupQuickCorrect = true;
    // The cast drops the fraction: 0.5 gives 50, while 0.203 and 0.206 both give 20. Neighbouring
    // values in a fine series can therefore share the same shift and differ in contrast alone.
    p.iDeltaR = int(contrast * 100);  // a visible red shift that follows the value
    return p;
}

// Each test gets a fresh fixture and with it a folder of its own, so a test may rename, rewrite or
// remove its photographs without touching the shared ones or another test's copies.
class ImageLoaderTest : public ::testing::Test {
protected:
    // googletest calls this once before the first test of the suite, so all the tests here run on
    // the same engine setup.
    static void SetUpTestSuite() { useStagedEngine(); }
    // A fatal failure in SetUp keeps the test body from running, so no test has to check the
    // folder again.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A copy of a test photograph in the test's own folder.
    QString copy(const char* name, const QString& as = QString())
    {
        // Without a second name the copy keeps the photograph's own. Tests that need several files
        // from one photograph pass different names, since a repeated name replaces the earlier
        // copy.
        const QString target = m_dir.filePath(as.isEmpty() ? QString::fromLatin1(name) : as);
        // QFile::copy refuses to overwrite, so a file left under the same name has to go first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(photo(name), target));
        // The copy takes over the source's permissions. A read-only photograph would otherwise
        // give a copy that a test could not save over.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile closes and flushes as it goes out of scope, so the bytes are on disk before
        // the caller opens the returned path.
        return f.fileName();
    }

    // Loads for display and waits; the document ends corrected or failed.
    void display(ImageLoader& loader, const SharedLmvImage& image)
    {
        QFuture<void> f = loader.loadForDisplay(image);
        // A fatal assertion leaves this helper but not the test that called it. Tests that depend
        // on the outcome therefore assert the load status themselves.
        ASSERT_TRUE(settle(f));
    }

    // A visible document of a copy of `name` with a tone correction of `contrast`, shown by `loader`.
    SharedLmvImage shownToned(ImageLoader& loader, const char* name, float contrast)
    {
        SharedLmvImage d = document(copy(name));
        d->setVisibilityStatus(LmvImage::VISIBLE);
        // Set before the load, so the first edited preview already carries the correction and can
        // serve as the starting picture of a comparison.
        d->setCorrectionParams(toned(*d, contrast), QStringLiteral("contrast"), IMMEDIATE);
        display(loader, d);
        return d;
    }

    static bool nothingToRender(const ImageLoader& loader)
    {
        // Low-size and full-size renders are recorded separately, and a document counts as settled
        // when both lists are empty. The lists cover the whole loader, so another document's
        // render also gives false.
        return ImageLoaderProbe::lowResRecords(loader) == 0 && ImageLoaderProbe::fullResRecords(loader) == 0;
    }

    // Asks for the full size of a shown document and waits until it is there and nothing is left
    // to render.
    static void showFullSize(ImageLoader& loader, const SharedLmvImage& d)
    {
        // The flag alone starts the upgrade; no loader call is needed. The picture, the reload and
        // the render records can each be the last to finish, so each gets its own wait. Being
        // fatal assertions in a helper, they stop a test that wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        d->setShouldComputeFullRes(true);
        ASSERT_TRUE(waitFor([&] { return d->availableImages().testFlag(LmvImage::EDITED_FULL_RES); }));
        ASSERT_TRUE(settle(ImageLoaderProbe::reloadEntry(loader, d)));
        ASSERT_TRUE(waitFor([&] { return nothingToRender(loader); }));
    }

    // What one render of the document's current stack on a platform of its own gives.
    static QImage renderAlone(const SharedLmvImage& image, bool lowRes = true)
    {
        // A platform of its own shares no state with the loader's, so the result is an independent
        // reference for what the loader published.
        QLMVPlatform platform(lowRes ? QLMVPlatform::LOWRES_ONLY : QLMVPlatform::Modes());
        LMVParams analysis;
        QLMVPlatform::initializeEmptyParams(&analysis);
        analysis.bgm_bEnabled = false;
        // The file is developed with the default RAW parameters, not with the document's. The
        // reference therefore fits documents whose RAW settings were left alone.
        auto raw = QLMVPlatform::defaultRawParams();
        // Zero means success. PREVIEW_SIZE is the loader's own constant, which keeps the reference
        // at the same scale as the loader's preview, as a pixel for pixel comparison needs.
        EXPECT_EQ(platform.loadImageFromFile(image->filePath(), &analysis, ImageLoader::PREVIEW_SIZE, nullptr,
                                             nullptr, raw.get(), {}),
                  0);
        // Reads the stack at the time of the call, so a test has to compare before it changes the
        // correction again.
        QLMVParams stack(image->preset()->paramsStack());
        std::unique_ptr<LMVDetector> detector(QLMVPlatform::defaultDetector());
        platform.applyCorrection(&stack, detector.get(), false);
        QImage out;
        platform.getImage(out, false, false);
        // The deep copy gives the caller pixels of its own, which matters because the platform is
        // destroyed on return.
        return out.copy();
    }

    // Deletes the folder and its files when the fixture goes. That is after the test body has
    // ended, so the loaders and documents held in the body's locals are gone by then.
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(ImageLoaderTest, FreshPlatformQueuesNoFullSizeRenderAndSaysSo)
{
    QLMVPlatform platform;
    QLMVParams stack;
    // A non-zero result is the refusal. The caller has to see it, because no render was queued and
    // so no end of one will come.
    EXPECT_NE(platform.applyCorrectionFullAsync(&stack), 0);
}

TEST_F(ImageLoaderTest, LoadPublishesSizesBeforeStatusAndUnloadKeepsOrReleasesThePlatform)
{
    // With true, a load publishes the low-size original alone. The loader made with false at the
    // end of this test publishes both sizes.
    ImageLoader loader(true);
    SharedLmvImage image = document(copy("chelsea.png"));
    std::vector<QString> events;
    QObject::connect(image.data(), &LmvImage::requestImageSizeChange, [&] { events.push_back("sizes"); });
    QObject::connect(image.data(), &LmvImage::requestLoadStatusChange, [&](LmvImage::LoadStatus s) {
        events.push_back("status" + QString::number(s));
    });
    QObject::connect(image.data(), &LmvImage::requestImageChange, [&](LmvImage::ImageTypes) {
        // Announcements that come before the status has changed are left out, so an entry here
        // shows that a listener told of new images already finds the document loaded.
        if (image->loadStatus() == LmvImage::ORIGINAL_LOADED)
            events.push_back("images");
    });
    QFuture<void> f = loader.load(image);
    // The load is counted as soon as load() returns, before its work has ended.
    EXPECT_EQ(loader.numPendingLoads(), 1);
    ASSERT_TRUE(settle(f));
    EXPECT_FALSE(f.isCanceled());
    EXPECT_EQ(loader.numPendingLoads(), 0);
    // Fatal, because the lines below index the first three entries and would read past the end of
    // a shorter list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "sizes");
    EXPECT_EQ(events[1], "status1");
    EXPECT_EQ(events[2], "images");
    EXPECT_EQ(image->sizeFullRes(), QSize(451, 300));
    EXPECT_EQ(image->availableImages(), LmvImage::ImageTypes(LmvImage::ORIGINAL_LOW_RES));
    // At 451 x 300 the photograph is below the preview limit, so the preview has the same size as
    // the file.
    EXPECT_EQ(image->image(LmvImage::ORIGINAL_LOW_RES).size(), QSize(451, 300));

    // A second load of a loaded document does nothing.
    QFuture<void> again = loader.load(image);
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(loader.numPendingLoads(), 0);

    // Kept to compare addresses: the first unload must leave this very object in place, and the
    // next load must use it.
    QLMVPlatform* platform = image->platform();
    ASSERT_TRUE(settle(loader.unload(image, false)));
    EXPECT_EQ(image->loadStatus(), LmvImage::UNLOADED);
    EXPECT_EQ(image->platform(), platform);
    EXPECT_NE(image->detector(), nullptr);
    EXPECT_EQ(image->image(LmvImage::ORIGINAL_LOW_RES).size(), QSize(451, 300));  // private copy
    // The kept platform is used again.
    ASSERT_TRUE(settle(loader.load(image)));
    EXPECT_EQ(image->platform(), platform);
    // Counting the platforms, and not just comparing the pointer, also catches a second one
    // created beside the kept one.
    EXPECT_EQ(platformsOf(image), 1);
    // With true, the unload gives up the platform, the detector and the published picture. With
    // false, above, the document kept all three.
    ASSERT_TRUE(settle(loader.unload(image, true)));
    EXPECT_EQ(image->platform(), nullptr);
    EXPECT_EQ(image->detector(), nullptr);
    EXPECT_TRUE(image->image(LmvImage::ORIGINAL_LOW_RES).isNull());

    // A different loader takes over the document after the full release, which shows that nothing
    // of the first loader's work is needed to load it again.
    ImageLoader full(false);
    ASSERT_TRUE(settle(full.load(image)));
    EXPECT_EQ(image->availableImages(), LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES);
    EXPECT_TRUE(settle(full.unload(image, true)));  // frees the platform and detector the loader gave
}

TEST_F(ImageLoaderTest, FoldersOfPhotosAndBrokenFilesEndLoadedOrFailedAtBothPageSizes)
{
    QStringList files;
    for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg", "camera.png",
                             "coffee_rgb16.tif", "chelsea_orient6.jpg", "rocket_sky.png"})
        files << copy(name);
    QFile jpeg(photo("rocket.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // The first third of a JPEG still begins like a picture but ends in the middle of its data, so
    // it fails later in the decode than the text file does.
    files << writeFile("truncated.jpg", jpeg.read(jpeg.size() / 3));
    files << writeFile("text.png", "this is not a picture\n");

    // The ten files give ten pages of one, or a page of six and a page of four. The short last
    // page exercises the qMin bounds and has no neighbours left to preload.
    for (int pageSize : {1, 6}) {
        SCOPED_TRACE(pageSize);
        ImageLoader loader(true);
        // With no room in the queue, unloadLater unloads at once instead of holding the document
        // back, so the cache follows the page closely.
        loader.setMaxPendingUndloads(0);
        std::vector<SharedLmvImage> docs;
        for (const QString& f : files)
            docs.push_back(document(f));
        for (const SharedLmvImage& d : docs)
            QObject::connect(d.data(), &LmvImage::requestLoadStatusChange, [d = d.data()](LmvImage::LoadStatus s) {
                // The size has to be in place when this status is announced. The lambda holds a
                // plain pointer, because a shared one stored in the document's own connection
                // would keep the document alive.
                if (s == LmvImage::ORIGINAL_LOADED) {
                    EXPECT_GT(d->sizeFullRes().width(), 0) << d->filePath().toStdString();
                }
            });
        // Two paging cycles over the folder: the page and one preloaded neighbour page.
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (int start = 0; start < int(docs.size()); start += pageSize) {
                QList<QFuture<void>> page;
                // The new page must overtake whatever is still pending. With six per page and 1000
                // the highest pending, top is 1007 (if LOAD is not higher), and the page gets 1013
                // down to 1008.
                const int top = qMax(int(BackgroundTaskPriorities::LOAD), loader.maxPendingPriority() + pageSize + 1);
                for (int i = start; i < qMin(start + pageSize, int(docs.size())); ++i) {
                    docs[i]->setVisibilityStatus(LmvImage::VISIBLE);
                    docs[i]->setLoadPriority(top + pageSize - (i - start));
                    page << loader.loadForDisplay(docs[i]);
                }
                // Counts down from the cache priority, so the document nearest to the page is
                // preloaded first.
                int preload = BackgroundTaskPriorities::LOAD_CACHE;
                for (int i = start + pageSize; i < qMin(start + 2 * pageSize, int(docs.size())); ++i) {
                    docs[i]->setVisibilityStatus(LmvImage::HIDDEN);
                    docs[i]->setLoadPriority(preload--);
                    // The future is dropped on purpose: nobody waits for a neighbour. When its
                    // page is shown, loadForDisplay is called for it again and that future is
                    // waited for.
                    loader.loadForDisplay(docs[i]);
                }
                // The visible page alone is waited for, so neighbours may still be loading while
                // the checks below run.
                ASSERT_TRUE(settle(cont::allSettled(page)));
                for (int i = start; i < qMin(start + pageSize, int(docs.size())); ++i) {
                    const LmvImage::LoadStatus s = docs[i]->loadStatus();
                    // Either end is accepted here because broken files are among the ten. What
                    // must not remain is a document stuck in between. The two broken files are
                    // checked by index at the end.
                    EXPECT_TRUE(s == LmvImage::EDITED_LOADED || s == LmvImage::LOAD_FAILED)
                        << docs[i]->filePath().toStdString() << " " << s;
                    if (s == LmvImage::EDITED_LOADED) {
                        const QImage preview = docs[i]->image(LmvImage::EDITED_LOW_RES);
                        EXPECT_FALSE(preview.isNull());
                        EXPECT_LE(qMax(preview.width(), preview.height()), 1200);
                        EXPECT_NE(docs[i]->imageModel(), nullptr);
                        EXPECT_NE(docs[i]->sfbFacesModel(), nullptr);
                    } else {
                        // A failed load must not leave half of its objects behind, or every broken
                        // file in a folder would hold on to a platform.
                        EXPECT_EQ(docs[i]->platform(), nullptr);
                        EXPECT_EQ(docs[i]->imageModel(), nullptr);
                    }
                }
                // Everything outside the page and its neighbours leaves the cache.
                for (const SharedLmvImage& d : loader.imagesInCache()) {
                    // The index decides whether the document is in the window from start up to,
                    // but not including, start + 2 * pageSize. With one per page and start 4,
                    // documents 4 and 5 stay and all others go.
                    const int i = int(std::find(docs.begin(), docs.end(), d) - docs.begin());
                    if (i < start || i >= start + 2 * pageSize)
                        loader.unloadLater(d);
                }
            }
        }
        // No platform object outlives the cache.
        ASSERT_TRUE(waitFor([&] { return ImageLoaderProbe::unloadsInProgress(loader) == 0; }));
        drain();
        const QList<SharedLmvImage> cached = loader.imagesInCache();
        // The last pass of the paging loop leaves at most the page and its neighbours cached: two
        // documents at one per page, at most twelve at six.
        EXPECT_LE(cached.size(), 2 * pageSize);
        for (const SharedLmvImage& d : docs)
            if (!cached.contains(d)) {
                EXPECT_EQ(platformsOf(d), 0) << d->filePath().toStdString();
            }
        QList<QFuture<void>> closing;
        // Covers every document, including those already unloaded or failed. Unloading such a
        // document must end as well, or the wait below would time out.
        for (const SharedLmvImage& d : docs)
            closing << loader.unloadForDisplay(d);
        ASSERT_TRUE(settle(cont::allSettled(closing)));
        drain();  // deleteLater of the platforms
        EXPECT_TRUE(loader.imagesInCache().isEmpty());
        for (const SharedLmvImage& d : docs) {
            EXPECT_EQ(platformsOf(d), 0) << d->filePath().toStdString();
            const LmvImage::LoadStatus s = d->loadStatus();
            // A failed document may keep its failure through the unload, so the end state still
            // tells it from one that was loaded and closed.
            EXPECT_TRUE(s == LmvImage::UNLOADED || s == LmvImage::LOAD_FAILED);
        }
        // Indexes 8 and 9 are the truncated JPEG and the text file, appended after the eight good
        // photographs.
        EXPECT_EQ(docs[8]->loadStatus(), LmvImage::LOAD_FAILED);
        EXPECT_EQ(docs[9]->loadStatus(), LmvImage::LOAD_FAILED);
    }
}

TEST_F(ImageLoaderTest, LoadsFollowTheirPriorities)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread the loads run one at a time, so the order in which they end is the
    // order in which the pool took them. The pool is shared by the whole process, which is why the
    // old count is put back later.
    pool->setMaxThreadCount(1);
    QSemaphore entered, release;
    // Occupies the one thread, so that all three loads are waiting together before the first is
    // chosen. Without it the first one asked for would start at once, whatever its priority.
    QFuture<void> blocker = Executor::run<void>(100000, [&] {
        entered.release();
        release.acquire();
    });
    // Waits until the blocker is really running, not merely queued, so no load can slip in ahead
    // of it.
    entered.acquire();

    ImageLoader loader(true);
    std::vector<int> order;
    std::vector<SharedLmvImage> docs;
    // The loads are asked for in an order that is neither rising nor falling, so the expected
    // 1000, 500, 100 cannot come from first-in or last-in handling.
    for (int priority : {500, 1000, 100}) {
        SharedLmvImage d = document(copy("rocket_sky.png", QString("sky%1.png").arg(priority)));
        d->setLoadPriority(priority);
        QObject::connect(d.data(), &LmvImage::requestLoadStatusChange, [&order, priority](LmvImage::LoadStatus s) {
            if (s == LmvImage::ORIGINAL_LOADED)
                order.push_back(priority);
        });
        docs.push_back(d);
        loader.loadForDisplay(d);
    }
    drainEvents();  // the loads are queued behind the busy thread
    EXPECT_EQ(loader.numPendingLoads(), 3);
    EXPECT_EQ(loader.maxPendingPriority(), 1000);
    release.release();
    blocker.waitForFinished();  // it uses the semaphores above
    // The result is kept and asserted after the thread count is restored. A fatal failure here
    // would otherwise leave the pool at one thread for the tests that follow.
    const bool done = waitFor([&] { return order.size() == 3; });
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(done);
    EXPECT_EQ(order, (std::vector<int>{1000, 500, 100}));
    for (const SharedLmvImage& d : docs)
        ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

TEST_F(ImageLoaderTest, UnloadingAQueuedLoadCancelsIt)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // The thread is held as in the priority test, so the load is still queued when its unload is
    // asked for.
    pool->setMaxThreadCount(1);
    QSemaphore entered, release;
    QFuture<void> blocker = Executor::run<void>(100000, [&] {
        entered.release();
        release.acquire();
    });
    entered.acquire();
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("coffee.png"));
    QFuture<void> load = loader.loadForDisplay(d);
    drainEvents();
    EXPECT_EQ(loader.numPendingLoads(), 1);
    QFuture<void> unload = loader.unloadForDisplay(d);
    EXPECT_EQ(loader.unloadForDisplay(d), unload);  // the same operation
    // The cancelled load leaves the count when the unload is asked for, while the thread is still
    // held, and not when the queued task would have run.
    EXPECT_EQ(loader.numPendingLoads(), 0);
    release.release();
    blocker.waitForFinished();  // it uses the semaphores above
    const bool ok = settle(unload);
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(load.isCanceled());
    // A load cancelled before it ran ends as failed, not as unloaded. Code that reads the status
    // has to expect this after closing a waiting document.
    EXPECT_EQ(d->loadStatus(), LmvImage::LOAD_FAILED);
    drain();
    EXPECT_EQ(platformsOf(d), 0);
    EXPECT_TRUE(loader.imagesInCache().isEmpty());
}

// A display load asked for while the document's display unload runs waits for that unload and
// then loads the document again from its file.
TEST_F(ImageLoaderTest, ADisplayLoadDuringAnUnloadLoadsAgainAfterIt)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("coffee.png"));
    ASSERT_TRUE(settle(loader.loadForDisplay(d)));
    ASSERT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    // Connected after the first load has ended, so the list holds the unload and what follows it,
    // and not the first load's statuses.
    std::vector<LmvImage::LoadStatus> statuses;
    QObject::connect(d.data(), &LmvImage::requestLoadStatusChange,
                     [&statuses](LmvImage::LoadStatus s) { statuses.push_back(s); });
    const QFuture<void> unload = loader.unloadForDisplay(d);
    // Fatal, because with the unload already ended the next call would be a plain load and the
    // overlap would go untested.
    ASSERT_FALSE(unload.isFinished());
    const QFuture<void> again = loader.loadForDisplay(d);
    ASSERT_TRUE(settle(again));
    EXPECT_TRUE(unload.isFinished());
    EXPECT_FALSE(again.isCanceled());
    // The search for ORIGINAL_LOADED below starts at this position, so a decode counts if it comes
    // after the unload and not before it.
    const auto unloaded = std::find(statuses.begin(), statuses.end(), LmvImage::UNLOADED);
    ASSERT_NE(unloaded, statuses.end()) << "the unload ran to its end";
    EXPECT_NE(std::find(unloaded, statuses.end(), LmvImage::ORIGINAL_LOADED), statuses.end())
        << "and the file was decoded again after it";
    EXPECT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    EXPECT_NE(d->platform(), nullptr);
    EXPECT_NE(d->imageModel(), nullptr);
    EXPECT_NE(d->sfbFacesModel(), nullptr);
    EXPECT_TRUE(loader.imagesInCache().contains(d));
    EXPECT_EQ(ImageLoaderProbe::unloadsInProgress(loader), 0);
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
    EXPECT_EQ(d->loadStatus(), LmvImage::UNLOADED);
}

// Unload, load and unload again, asked for at once: the first unload, ending, leaves the second
// one listed (so that a later request joins it and a later load waits for it), and the last
// request wins.
TEST_F(ImageLoaderTest, AnEndingUnloadLeavesALaterUnloadOfTheDocumentListed)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("coffee.png"));
    ASSERT_TRUE(settle(loader.loadForDisplay(d)));
    const QFuture<void> first = loader.unloadForDisplay(d);
    ASSERT_FALSE(first.isFinished());
    const QFuture<void> load = loader.loadForDisplay(d);
    const QFuture<void> second = loader.unloadForDisplay(d);
    // Two unload requests in a row share one operation. Here a load was asked for in between, so
    // the second has to be an operation of its own.
    ASSERT_NE(second, first);
    // Starts at -1, so that a watcher that was not called can be told from an empty list.
    int listedAtTheFirstsEnd = -1;
    QFutureWatcher<void> watcher;
    // (seen as the first unload ends: the load after it and the second unload cannot have ended yet)
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, [&] {
        listedAtTheFirstsEnd = ImageLoaderProbe::unloadsInProgress(loader);
    });
    watcher.setFuture(first);
    ASSERT_TRUE(settle(second));
    // One is the second unload's entry. Zero would mean that the first had removed it on ending,
    // and a later load would then have nothing to wait for.
    EXPECT_EQ(listedAtTheFirstsEnd, 1);
    // Only the end is required. The load may have been completed or cancelled, since the unload
    // asked for after it decides the final state.
    EXPECT_TRUE(load.isFinished());
    EXPECT_EQ(d->loadStatus(), LmvImage::UNLOADED);
    EXPECT_TRUE(waitFor([&] { return ImageLoaderProbe::unloadsInProgress(loader) == 0; }));
    EXPECT_FALSE(loader.imagesInCache().contains(d));
}

TEST_F(ImageLoaderTest, NegativePendingPrioritiesCountAsZero)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Holds the pool's one thread and gives it back from the destructor, so the fatal assertions
    // further down can leave the test at any point without blocking the pool.
    struct Held {
        QThreadPool* pool;
        int threads;
        QSemaphore entered, release;
        QFuture<void> blocker;
        ~Held()
        {
            // The order matters: the blocker has to be let go before it can be waited for, and
            // waited for before the semaphores it uses are destroyed with this object.
            release.release();
            blocker.waitForFinished();
            pool->setMaxThreadCount(threads);
        }
    } held{pool, pool->maxThreadCount(), QSemaphore(0), QSemaphore(0), QFuture<void>()};
    pool->setMaxThreadCount(1);
    held.blocker = Executor::run<void>(100000, [&held] {
        held.entered.release();
        held.release.acquire();
    });
    held.entered.acquire();

    // Declared after the held thread and so destroyed before it: the loader goes while the thread
    // is still occupied.
    ImageLoader loader(true);
    EXPECT_EQ(loader.maxPendingPriority(), 0);  // none pending
    std::vector<SharedLmvImage> docs;
    // The greater of the two is -5, but the expected answer is 0. The result therefore has a floor
    // at zero and is not a plain maximum.
    for (int priority : {-5, -100}) {
        docs.push_back(document(copy("rocket_sky.png", QString("neg%1.png").arg(-priority))));
        docs.back()->setLoadPriority(priority);
        loader.loadForDisplay(docs.back());
    }
    drainEvents();
    ASSERT_EQ(loader.numPendingLoads(), 2);
    EXPECT_EQ(loader.maxPendingPriority(), 0);
    docs.push_back(document(copy("rocket_sky.png", QStringLiteral("pos7.png"))));
    docs.back()->setLoadPriority(7);
    loader.loadForDisplay(docs.back());
    drainEvents();
    // A positive priority lifts the result above that floor, here to 7, with the negative ones
    // still pending.
    EXPECT_EQ(loader.maxPendingPriority(), 7);
    for (const SharedLmvImage& d : docs)
        loader.unloadForDisplay(d);
    // The unloads are not waited for. The count must reach zero on the requests alone, as no
    // queued load can run while the thread is held.
    EXPECT_EQ(loader.numPendingLoads(), 0);
    EXPECT_EQ(loader.maxPendingPriority(), 0);
}

TEST_F(ImageLoaderTest, BurstOfDelayedChangesRendersTheLastStackOnceAndUndoesInOneStep)
{
    ImageLoader loader(true);
    SharedLmvImage d = shownToned(loader, "coffee.png", 0.1f);
    ASSERT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    // A copy, so that later renders cannot change the picture that the undo is compared with.
    const QImage before = d->image(LmvImage::EDITED_LOW_RES).copy();
    const int undoBefore = d->undoStack()->count();

    QSignalSpy ends(&loader, &ImageLoader::lowResApplicationCountChanged);
    int most = 0;
    // The contrast runs from 0.203 to 0.8 in steps of 0.003, all under the same label.
    for (int i = 1; i <= 200; ++i) {
        d->setCorrectionParams(toned(*d, 0.2f + 0.003f * i), QStringLiteral("contrast"), DELAYED);
        // Lets timers fire and finished renders report between two changes, as in a running
        // program. Without it the changes would all arrive before the loader could start anything.
        QCoreApplication::processEvents();
        most = qMax(most, ImageLoaderProbe::lowResRecords(loader));
    }
    ASSERT_TRUE(waitFor([&] { return ImageLoaderProbe::lowResRecords(loader) == 0; }));
    drain();
    // At most one render record exists at any time, so changes that arrive meanwhile are folded
    // together and do not pile up.
    EXPECT_LE(most, 1);
    EXPECT_GE(ends.size(), 1);
    // Fewer ends than changes shows that intermediate values were skipped. At least one end is
    // required above, so doing nothing does not pass.
    EXPECT_LT(ends.size(), 200);
    for (const QList<QVariant>& e : ends)
        EXPECT_EQ(e.at(0).toInt(), 0);
    const QImage after = d->image(LmvImage::EDITED_LOW_RES);
    // Exact equality with an independent render shows that the last change won: a late result from
    // an earlier stack would differ.
    EXPECT_EQ(after, renderAlone(d));
    EXPECT_NE(after, before);

    // The 200 delayed changes with one label merge into a single undo step, so one undo leads back
    // to the picture from before the burst.
    EXPECT_EQ(d->undoStack()->count(), undoBefore + 1);
    d->undoStack()->undo();
    // The empty record list alone could be seen before the undo's render has begun, so the wait
    // also asks for the old picture.
    ASSERT_TRUE(waitFor([&] { return ImageLoaderProbe::lowResRecords(loader) == 0 && d->image(LmvImage::EDITED_LOW_RES) == before; }));
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

TEST_F(ImageLoaderTest, CropOnlyChangesRenderNothingButReachTheModel)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("chelsea.png"));
    display(loader, d);
    QSignalSpy ends(&loader, &ImageLoader::lowResApplicationCountChanged);
    CropSettings crop;
    crop.enabled = true;
    crop.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    d->setCropSettings(crop, IMMEDIATE);
    // Gives a render, had one been started, the time to end and announce itself, so the zero below
    // means more than "not yet".
    drain();
    EXPECT_EQ(ends.size(), 0);
    EXPECT_TRUE(d->imageModel()->hasCrop());
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

TEST_F(ImageLoaderTest, UpgradeRendersTheFullSizeAndAFailedOneKeepsThePreview)
{
    ImageLoader loader(true);
    SharedLmvImage d = shownToned(loader, "rocket.jpg", 0.3f);
    // Remembered for its address alone. The object may be gone by the time it is compared, so it
    // must not be dereferenced.
    QLMVPlatform* preview = d->platform();
    d->setShouldComputeFullRes(true);
    ASSERT_TRUE(waitFor([&] { return d->availableImages().testFlag(LmvImage::EDITED_FULL_RES); }));
    QFuture<void> upgrade = ImageLoaderProbe::reloadEntry(loader, d);
    ASSERT_TRUE(settle(upgrade));
    EXPECT_FALSE(upgrade.isCanceled());
    EXPECT_NE(d->platform(), preview);
    EXPECT_TRUE(d->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES));
    EXPECT_TRUE(d->availableImages().testFlag(LmvImage::EDITED_LOW_RES));
    const QImage full = d->image(LmvImage::EDITED_FULL_RES);
    EXPECT_EQ(full.size(), QSize(640, 427));
    const QImage low = d->image(LmvImage::EDITED_LOW_RES);
    // The two sizes are rendered separately, so they are compared by signal-to-noise ratio with a
    // margin and not for equality.
    const QImage scaled = full.scaled(low.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GE(psnr(scaled, low), 30.0);  // the same correction at both sizes
    EXPECT_LT(psnr(full, d->image(LmvImage::ORIGINAL_FULL_RES)), 40.0);  // and it is corrected
    drain();
    EXPECT_EQ(platformsOf(d), 1);  // the preview platform is gone
    // Further changes render at both sizes on the new platform.
    d->setCorrectionParams(toned(*d, 0.6f), QStringLiteral("contrast"), IMMEDIATE);
    ASSERT_TRUE(waitFor([&] {
        return ImageLoaderProbe::lowResRecords(loader) == 0 && ImageLoaderProbe::fullResRecords(loader) == 0
               && d->availableImages().testFlag(LmvImage::EDITED_FULL_RES);
    }));
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));

    // A failed upgrade: the file is gone when the full size is wanted.
    SharedLmvImage e = document(copy("coffee.png"));
    display(loader, e);
    QLMVPlatform* kept = e->platform();
    // The file is moved after the preview has loaded, so the document is complete on screen and
    // the upgrade's own read is what fails.
    const QString moved = e->filePath() + ".away";
    ASSERT_TRUE(QFile::rename(e->filePath(), moved));
    e->setShouldComputeFullRes(true);
    drain();
    QFuture<void> failed = ImageLoaderProbe::reloadEntry(loader, e);
    ASSERT_TRUE(settle(failed));
    // A failed upgrade ends as cancelled and its entry stays listed, which is how the outcome can
    // still be read here.
    EXPECT_TRUE(failed.isCanceled());
    drain();
    // The preview's platform may be given up only once its replacement has loaded. Here it has to
    // survive, and the count of one shows that the failed platform is gone.
    EXPECT_EQ(e->platform(), kept);
    EXPECT_EQ(platformsOf(e), 1);
    EXPECT_FALSE(e->image(LmvImage::EDITED_LOW_RES).isNull());
    EXPECT_FALSE(e->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES));
    // A RAW change afterwards still reloads the document.
    ASSERT_TRUE(QFile::rename(moved, e->filePath()));
    std::vector<LmvImage::LoadStatus> seen;
    QObject::connect(e.data(), &LmvImage::requestLoadStatusChange, [&](LmvImage::LoadStatus s) { seen.push_back(s); });
    // Changes a fresh copy, so the document's current parameters stay as they were until the new
    // ones are set.
    auto raw = QSharedPointer<LMVRAWParams>::create(*e->rawParams());
    raw->fExposure += 0.5f;
    e->setCorrectionParamsRaw(raw);
    // The check for an empty list comes first because back() on an empty vector is undefined.
    ASSERT_TRUE(waitFor([&] { return !seen.empty() && seen.back() == LmvImage::EDITED_LOADED; }));
    // Passing through UNLOADED shows that the file was read again. A new render of the loaded
    // picture would not change the status this way.
    EXPECT_NE(std::find(seen.begin(), seen.end(), LmvImage::UNLOADED), seen.end());
    ASSERT_TRUE(settle(loader.unloadForDisplay(e)));
}

TEST_F(ImageLoaderTest, ReloadAfterAnOutsideEditResetsTheCropInOneStep)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("chelsea.png"));
    display(loader, d);
    CropSettings crop;
    crop.enabled = true;
    crop.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    d->setCropSettings(crop, IMMEDIATE);
    // Counted after the crop was set, so the crop's own undo step is already included.
    const int steps = d->undoStack()->count();
    // The file turned a quarter.
    QImage turned = QImage(d->filePath()).transformed(QTransform().rotate(90));
    // Saved over the same path, so the reload finds a file of 300 x 451 where the document still
    // holds 451 x 300.
    ASSERT_TRUE(turned.save(d->filePath(), "PNG"));
    QFuture<void> first = loader.reload(d);
    // Asked for while the first is still under way. Its end must imply the first one's end, which
    // is checked right after the wait.
    QFuture<void> second = loader.reload(d);
    ASSERT_TRUE(settle(second));
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(second.isCanceled());
    EXPECT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    EXPECT_EQ(d->sizeFullRes(), QSize(300, 451));
    // Compared through operator!=: "not different from a default CropSettings" means that the crop
    // was reset. The old rectangle was drawn for the unturned picture.
    EXPECT_FALSE(d->cropSettings() != CropSettings());
    // Two reloads, but one added undo step, so a single undo covers the reset of the crop.
    EXPECT_EQ(d->undoStack()->count(), steps + 1);
    ASSERT_NE(d->imageModel(), nullptr);
    // Stays at three after two reloads. Connections added twice would make one correction change
    // start several renders.
    EXPECT_EQ(ImageLoaderProbe::correctionConnections(loader, d), 3);
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

// Two reloads of one document run one after the other: the second unloads only once the first
// has loaded and rendered again, and each unload comes after an edited rendering.
TEST_F(ImageLoaderTest, TwoReloadsOfOneDocumentRunOneAfterTheOther)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("chelsea.png"));
    display(loader, d);
    ASSERT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    std::vector<LmvImage::LoadStatus> seen;
    // Declared before the connection because the lambda refers to it, and given its value only
    // when the reload is asked for.
    QFuture<void> first;
    bool firstDoneAtSecondUnload = false;
    QObject::connect(d.data(), &LmvImage::requestLoadStatusChange, [&](LmvImage::LoadStatus s) {
        // The status is appended after this check, so a count of one means that the first unload
        // is already listed and the one being announced is the second.
        if (s == LmvImage::UNLOADED && std::count(seen.begin(), seen.end(), LmvImage::UNLOADED) == 1)
            firstDoneAtSecondUnload = first.isFinished();
        seen.push_back(s);
    });
    first = loader.reload(d);
    QFuture<void> second = loader.reload(d);
    ASSERT_TRUE(settle(second));
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(first.isCanceled());
    EXPECT_FALSE(second.isCanceled());
    EXPECT_TRUE(firstDoneAtSecondUnload);
    // Fatal, because the iterators below rely on both entries being found; the search from
    // firstUnload + 1 needs a valid position.
    ASSERT_EQ(std::count(seen.begin(), seen.end(), LmvImage::UNLOADED), 2);
    // Between the two unloads the document was loaded and rendered again.
    const auto firstUnload = std::find(seen.begin(), seen.end(), LmvImage::UNLOADED);
    const auto secondUnload = std::find(firstUnload + 1, seen.end(), LmvImage::UNLOADED);
    // The search is limited to the range between the two unloads, and its end iterator means "not
    // found".
    EXPECT_NE(std::find(firstUnload, secondUnload, LmvImage::EDITED_LOADED), secondUnload);
    EXPECT_EQ(seen.back(), LmvImage::EDITED_LOADED);
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

// A RAW change's reload develops the file again but keeps the crop, the image model and the
// face model, and adds no undo step.
TEST_F(ImageLoaderTest, ReloadRawKeepsTheCropAndTheModels)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("chelsea.png"));
    display(loader, d);
    CropSettings crop;
    crop.enabled = true;
    crop.cropRect = QRectF(0.1, 0.2, 0.5, 0.4);
    d->setCropSettings(crop, IMMEDIATE);
    // The addresses are kept to show that the same objects survive the reload. Views that hold
    // these pointers would otherwise be left with deleted ones.
    ImageModel* model = d->imageModel();
    SFBFacesModel* faces = d->sfbFacesModel();
    ASSERT_NE(model, nullptr);
    const int steps = d->undoStack()->count();
    std::vector<LmvImage::LoadStatus> seen;
    QObject::connect(d.data(), &LmvImage::requestLoadStatusChange, [&](LmvImage::LoadStatus s) { seen.push_back(s); });
    QFuture<void> reloaded = loader.reloadRaw(d);
    ASSERT_TRUE(settle(reloaded));
    EXPECT_FALSE(reloaded.isCanceled());
    EXPECT_NE(std::find(seen.begin(), seen.end(), LmvImage::UNLOADED), seen.end());  // it was developed again
    // The status is waited for separately, so the test does not depend on the edited status being
    // in place at the moment the future ends.
    ASSERT_TRUE(waitFor([&] { return d->loadStatus() == LmvImage::EDITED_LOADED; }));
    // Unlike a plain reload after the picture was turned, the crop is kept here: the file was
    // developed again but its shape did not change.
    EXPECT_FALSE(d->cropSettings() != crop);
    EXPECT_EQ(d->imageModel(), model);
    EXPECT_EQ(d->sfbFacesModel(), faces);
    EXPECT_EQ(d->undoStack()->count(), steps);
    EXPECT_TRUE(d->imageModel()->hasCrop());
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

TEST_F(ImageLoaderTest, ClosingManyDocumentsWithLoadsPendingIsClean)
{
    ImageLoader loader(true);
    // All 200 documents share one file. Each is still a document with a platform of its own, so
    // the count of platforms is checked per document.
    const QString file = copy("rocket_sky.png");
    std::vector<SharedLmvImage> docs;
    for (int i = 0; i < 200; ++i) {
        docs.push_back(document(file));
        // Spreads the loads over priorities 0 to 6, so the order in which they start differs from
        // the order in which they are closed.
        docs.back()->setLoadPriority(i % 7);
        loader.loadForDisplay(docs.back());
    }
    QList<QFuture<void>> closing;
    for (int i = 0; i < 200; ++i) {
        // Events are handled at every third document, so the unloads meet loads in different
        // stages: still queued, running or already finished.
        if (i % 3 == 0)
            QCoreApplication::processEvents();  // some loads get under way first
        closing << loader.unloadForDisplay(docs[i]);
    }
    ASSERT_TRUE(settle(cont::allSettled(closing)));
    drain();
    EXPECT_EQ(loader.numPendingLoads(), 0);
    EXPECT_TRUE(loader.imagesInCache().isEmpty());
    for (const SharedLmvImage& d : docs)
        EXPECT_EQ(platformsOf(d), 0);
    // The documents go while the loader is still there. The remaining pool tasks then end and
    // their notifications are delivered, so anything that still used a document would do so inside
    // this test.
    docs.clear();
    QThreadPool::globalInstance()->waitForDone();
    drain();
}

TEST_F(ImageLoaderTest, TurnedPhotographIsUprightAndCorrected)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("chelsea_orient6.jpg"));
    d->setCorrectionParams(toned(*d, 0.5f), QStringLiteral("contrast"), IMMEDIATE);
    display(loader, d);
    ASSERT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    const QImage preview = d->image(LmvImage::EDITED_LOW_RES);
    // Without the turn, width and height would be swapped to 300 x 451, in the preview and in the
    // reported full size alike.
    EXPECT_EQ(preview.size(), QSize(451, 300));
    EXPECT_EQ(d->sizeFullRes(), QSize(451, 300));
    EXPECT_NE(preview, d->image(LmvImage::ORIGINAL_LOW_RES));
    // The upright reference: the same cat stored without a turn.
    const QImage upright = QImage(photo("chelsea.png"));
    // A margin and not equality, because the turned copy is a lossy JPEG and the reference is a
    // PNG.
    EXPECT_GE(psnr(d->image(LmvImage::ORIGINAL_LOW_RES), upright), 25.0);
    // Saves the preview for looking at when the variable names a file. Unset or empty, nothing is
    // written, and a failed save does not fail the test.
    const QByteArray out = qgetenv("LMV_PREVIEW_OUT");
    if (!out.isEmpty())
        preview.save(QString::fromLocal8Bit(out), "PNG");
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

TEST_F(ImageLoaderTest, AnApplicationEndingOnAnUnloadedDocumentLeavesNoRecordBehind)
{
    ImageLoader loader(true);
    SharedLmvImage d = document(copy("chelsea.png"));
    ASSERT_TRUE(settle(loader.load(d)));
    // Unloading with false leaves the platform and detector in place, so the render asked for next
    // has something to work on although the document counts as unloaded.
    ASSERT_TRUE(settle(loader.unload(d, false)));
    ASSERT_EQ(d->loadStatus(), LmvImage::UNLOADED);
    QSignalSpy ends(&loader, &ImageLoader::lowResApplicationCountChanged);
    ASSERT_TRUE(settle(loader.applyLowResCorrections(d)));
    // A record left behind would be waited for by everything that waits until nothing is
    // rendering, and no end would come to remove it.
    EXPECT_EQ(ImageLoaderProbe::lowResRecords(loader), 0);
    EXPECT_EQ(ends.size(), 0);  // nothing published
    EXPECT_FALSE(d->availableImages().testFlag(LmvImage::EDITED_LOW_RES));
    // Later renders of the document work again.
    ASSERT_TRUE(settle(loader.loadForDisplay(d)));
    EXPECT_EQ(d->loadStatus(), LmvImage::EDITED_LOADED);
    EXPECT_TRUE(d->availableImages().testFlag(LmvImage::EDITED_LOW_RES));
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

TEST_F(ImageLoaderTest, AFullSizeRequestThePlatformCannotQueueDoesNotHoldUpUnloading)
{
    ImageLoader loader(false);
    SharedLmvImage d = document(copy("chelsea.png"));
    // A platform without an analysed image in a document that looks loaded.
    d->setPlatform(new QLMVPlatform(QLMVPlatform::Modes(), d.data()));
    d->setDetector(QLMVPlatform::defaultDetector());
    d->setLoadStatus(LmvImage::ORIGINAL_LOADED);
    d->setAvailableImages(LmvImage::ORIGINAL_LOW_RES | LmvImage::ORIGINAL_FULL_RES);
    d->setShouldComputeFullRes(true);
    loader.applyFullResCorrections(d);
    // The platform refuses the render, as the fresh platform does in the first test, so the loader
    // must not keep a record for it.
    EXPECT_EQ(ImageLoaderProbe::fullResRecords(loader), 0);
    QFuture<void> unloaded = loader.unload(d, true);
    // An unload that waited for the refused render would not end, and the wait would time out
    // here.
    ASSERT_TRUE(settle(unloaded));
    EXPECT_EQ(d->loadStatus(), LmvImage::UNLOADED);
}

TEST_F(ImageLoaderTest, DeferredUnloadsWaitUpToTheCapacityAndDisplayLoadsAreShared)
{
    ImageLoader loader(true);
    // Two documents may wait for their unload. The third one queued pushes out the one that has
    // waited longest.
    loader.setMaxPendingUndloads(2);
    std::vector<SharedLmvImage> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(document(copy("rocket_sky.png", QString("s%1.png").arg(i))));
        QFuture<void> a = loader.loadForDisplay(docs.back());
        EXPECT_EQ(loader.loadForDisplay(docs.back()), a);  // one operation
        ASSERT_TRUE(settle(a));
    }
    EXPECT_EQ(loader.numPendingLoads(), 0);
    loader.unloadLater(docs[0]);
    loader.unloadLater(docs[1]);
    // Three documents are loaded and two of them queued, so one is left in the reported cache
    // although all three still hold their pictures.
    EXPECT_EQ(loader.imagesInCache().size(), 1);  // queued ones are left out
    drain();
    EXPECT_EQ(docs[0]->loadStatus(), LmvImage::EDITED_LOADED);
    loader.unloadLater(docs[2]);  // the oldest goes
    ASSERT_TRUE(waitFor([&] { return docs[0]->loadStatus() == LmvImage::UNLOADED; }));
    // Only the oldest was unloaded; this one is now the head of the queue and still complete.
    EXPECT_EQ(docs[1]->loadStatus(), LmvImage::EDITED_LOADED);
    // Loading a queued document takes it off the queue.
    ASSERT_TRUE(settle(loader.loadForDisplay(docs[1])));
    EXPECT_TRUE(loader.imagesInCache().contains(docs[1]));
    // Still queued and so still left out, which shows that loading one document does not clear the
    // whole queue.
    EXPECT_FALSE(loader.imagesInCache().contains(docs[2]));
    for (const SharedLmvImage& d : docs)
        ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

// A render still waiting for the pool when its loader goes renders the stack it was given.
// The loader goes while the full-size render of an upgrade waits for the pool: the task keeps the
// upgrade's detector and platform until it has ended (a sanitized run sees no use after free).
TEST_F(ImageLoaderTest, AFullResolutionUpgradeOutlivesItsLoader)
{
    // On the heap, so the test can destroy it at a chosen moment while its render is still
    // waiting.
    auto* loader = new ImageLoader(true);
    SharedLmvImage d = document(copy("rocket.jpg"));
    d->setVisibilityStatus(LmvImage::VISIBLE);
    display(*loader, d);
    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool has to be idle first, so that the work waited for below is the upgrade's and not a
    // leftover of the display load.
    ASSERT_TRUE(waitFor([&] { return pool->activeThreadCount() == 0; }));
    d->setShouldComputeFullRes(true);
    ASSERT_TRUE(waitFor([&] { return platformsOf(d) == 2; }));  // the upgrade's decode has started
    // Its end is not heard until the pool is held, so the render it starts has to wait.
    pool->waitForDone();  // without delivering its end
    ASSERT_EQ(pool->activeThreadCount(), 0);
    QSemaphore gate;
    QAtomicInt busy;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            // Counts tasks that have begun. A task that is only queued holds no thread, so the
            // wait below needs the count to reach the number of threads.
            busy.fetchAndAddOrdered(1);
            gate.acquire();
        });
    ASSERT_TRUE(waitFor([&] { return busy.loadAcquire() == threads; }));
    drainEvents();  // the decode's end is heard: the render is queued
    delete loader;
    // One permit for each blocking task. The wait that follows must come before the end of the
    // test, because the tasks refer to the semaphore and counter on this stack.
    gate.release(threads);
    pool->waitForDone();
    drain();
    EXPECT_FALSE(d->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES));  // nobody took the result
}

TEST_F(ImageLoaderTest, ARenderOutlivesItsLoader)
{
    SharedLmvImage d = document(copy("chelsea.png"));
    auto* loader = new ImageLoader(true);
    // A plain load publishes the original and leaves the document on a platform that is ready to
    // render.
    ASSERT_TRUE(settle(loader->load(d)));
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore gate;
    QAtomicInt busy;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            busy.fetchAndAddOrdered(1);
            gate.acquire();
        });
    ASSERT_TRUE(waitFor([&] { return busy.loadAcquire() == threads; }));
    // With every thread held the render can only be queued, so the loader is certain to be
    // destroyed before it starts.
    loader->applyLowResCorrections(d);
    delete loader;
    gate.release(threads);
    pool->waitForDone();
    QImage rendered;
    // Read straight from the platform, because the loader that would have published the picture is
    // gone. Zero means success.
    ASSERT_EQ(d->platform()->getImage(rendered, false, false), 0);
    EXPECT_GT(psnr(rendered, renderAlone(d)), 40.0);
}

// The debug log follows a photograph through the loader by its file name: its load, the start
// of its unload and the unload's end, in that order, whether the platform is kept or released.
namespace {
// Kept at namespace level because a Qt message handler is a plain function and cannot capture
// anything.
QStringList g_loaderLog;
// Messages can come from the pool's threads as well as from the test's own, so each access made
// while the handler is installed takes this lock.
QMutex g_loaderLogLock;
void keepLoaderLine(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Other kinds of message are dropped while this handler is installed; they are not passed on
    // to the previous one.
    if (type != QtDebugMsg)
        return;
    QMutexLocker lock(&g_loaderLogLock);
    g_loaderLog << text;
}
}  // namespace

TEST_F(ImageLoaderTest, TheDebugLogNamesEachLoadAndUnloadOfAPhotograph)
{
    ImageLoader loader(true);
    SharedLmvImage image = document(copy("chelsea.png"));
    // The first pass leaves the platform in place, so the second pass loads on the kept one and
    // then releases it.
    for (bool release : {false, true}) {
        SCOPED_TRACE(release ? "platform released" : "platform kept");
        {
            // Held for the clearing alone. The handler takes the same lock, so a message logged
            // with it still held by this thread would block for good.
            QMutexLocker lock(&g_loaderLogLock);
            g_loaderLog.clear();
        }
        QtMessageHandler previous = qInstallMessageHandler(keepLoaderLine);
        // The results are stored and asserted after the handler has been put back, so a failure
        // cannot leave this one installed for later tests.
        const bool loaded = settle(loader.load(image));
        const bool unloaded = settle(loader.unload(image, release));
        qInstallMessageHandler(previous);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(unloaded);
        ASSERT_EQ(image->loadStatus(), LmvImage::UNLOADED);
        const QStringList log = g_loaderLog;
        // indexOf matches a whole line and gives -1 when it is missing. The comparisons below
        // build on each other: a missing later line is -1, which is not greater than the position
        // before it.
        const int load = log.indexOf(QStringLiteral("load: chelsea.png"));
        const int unloading = log.indexOf(QStringLiteral("Unloading: chelsea.png"));
        const int gone = log.indexOf(QStringLiteral("UNLOADED: chelsea.png"));
        EXPECT_GE(load, 0) << log.join('|').toStdString();
        EXPECT_GT(unloading, load) << log.join('|').toStdString();
        EXPECT_GT(gone, unloading) << log.join('|').toStdString();
    }
}

// Once the full size is shown, a correction change renders it again with the new stack, not only
// the preview: the full-size picture never keeps the correction from before.
TEST_F(ImageLoaderTest, ACorrectionChangeRendersTheFullSizeAgain)
{
    ImageLoader loader(true);
    SharedLmvImage d = shownToned(loader, "rocket.jpg", 0.1f);
    // The helper's fatal assertions end the helper alone; this wrapper ends the test too, instead
    // of going on without a full-size picture.
    ASSERT_NO_FATAL_FAILURE(showFullSize(loader, d));
    // Both pictures are copied before the change, as the wait below recognises a new render by its
    // difference from them.
    const QImage fullBefore = d->image(LmvImage::EDITED_FULL_RES).copy();
    const QImage lowBefore = d->image(LmvImage::EDITED_LOW_RES).copy();
    ASSERT_EQ(fullBefore.size(), QSize(640, 427));

    d->setCorrectionParams(toned(*d, 0.8f), QStringLiteral("contrast"), IMMEDIATE);
    const bool rendered = waitFor([&] {
        // The lists could be empty before the new renders have started, and the two sizes need not
        // arrive together, so all three conditions are required at once.
        return nothingToRender(loader) && d->image(LmvImage::EDITED_LOW_RES) != lowBefore && d->image(LmvImage::EDITED_FULL_RES) != fullBefore;
    });
    EXPECT_TRUE(rendered) << "the full size kept the earlier correction";
    const QImage full = d->image(LmvImage::EDITED_FULL_RES);
    const QImage low = d->image(LmvImage::EDITED_LOW_RES);
    ASSERT_EQ(full.size(), QSize(640, 427));
    EXPECT_GE(psnr(full.scaled(low.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), low), 30.0);
    ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
}

// A new face list renders both sizes again when the stack works on faces (skin smoothing), and
// nothing when it does not.
TEST_F(ImageLoaderTest, AFaceListChangeRendersBothSizesAgainOnlyForAStackOnFaces)
{
    for (bool onFaces : {true, false}) {
        SCOPED_TRACE(onFaces ? "smoothing the skin" : "tone only");
        ImageLoader loader(true);
        SharedLmvImage d = document(copy("rocket.jpg"));
        d->setVisibilityStatus(LmvImage::VISIBLE);
        LMVParams p = toned(*d, 0.3f);
        // The group and its smoothing switch follow the flag, while the amount is set in both
        // passes. The switches are thus the one difference between a stack that works on faces and
        // one that does not.
        p.bGroupSkin = onFaces;
        p.fbSmoothOn = onFaces;
        p.fbSmooth = 60;
        d->setCorrectionParams(p, QStringLiteral("skin"), IMMEDIATE);
        display(loader, d);
        ASSERT_NO_FATAL_FAILURE(showFullSize(loader, d));

        // Created after the full size has settled, so the announcements of the first renders are
        // not counted.
        QSignalSpy images(d.data(), &LmvImage::requestImageChange);
        // Value-initialised, so every field not set below is zero.
        LMV_FACE face{};
        face.id = 1;
        // The rectangle spans 260 to 380 across and 80 to 230 down, well inside the 640 x 427
        // photograph.
        face.left = 260;
        face.top = 80;
        face.width = 120;
        face.height = 150;
        d->setSFBFaces({face});
        // Delivers the calls queued for the loader and nothing else. A full turn of the event loop
        // could also deliver a render's end, and the record counted below might already be gone.
        QCoreApplication::sendPostedEvents(&loader, QEvent::MetaCall);  // the loader hears of the change
        EXPECT_EQ(ImageLoaderProbe::lowResRecords(loader), onFaces ? 1 : 0);
        EXPECT_EQ(ImageLoaderProbe::fullResRecords(loader), onFaces ? 1 : 0);
        ASSERT_TRUE(waitFor([&] { return nothingToRender(loader); }));
        // Gathers the types of all announcements, so it does not matter whether the two sizes are
        // announced together or one by one.
        LmvImage::ImageTypes rendered;
        for (const QList<QVariant>& e : images)
            rendered |= e.at(0).value<LmvImage::ImageTypes>();
        // Checked in both passes: with smoothing each size must have been announced, and with tone
        // only neither may have been.
        EXPECT_EQ(rendered.testFlag(LmvImage::EDITED_LOW_RES), onFaces);
        EXPECT_EQ(rendered.testFlag(LmvImage::EDITED_FULL_RES), onFaces);
        ASSERT_TRUE(settle(loader.unloadForDisplay(d)));
    }
}
