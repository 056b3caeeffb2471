// The thumbnail processor on real photographs with the staged engine: results in queue order
// with the run's path, a copy of a parent platform's image, a run without a picture, stop with and without
// waiting, and the release of the last owner in the middle of a run.
#include "LoaderTestHelpers.h"
#include "PoolOrder.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "SanitizerHandoff.h"
#include "ThumbnailProcessor.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

using namespace loadertest;

namespace {

// A stack of the empty correction with the finishing temperature at `temp`, so that every item
// renders differently.
QSharedPointer<QLMVParams> stackWith(int temp)
{
    LMVParams p;
    QLMVPlatform::initializeEmptyParams(&p);
    p.bGroupFinishing = true;
    p.bFinishExposure = true;
    p.iFinishExposure = temp;
    return QSharedPointer<QLMVParams>(new QLMVParams(&p));
}

QList<ThumbnailInfo> items(int count, int first = 0)
{
    QList<ThumbnailInfo> list;
    for (int i = first; i < first + count; ++i)
        list.append({QVariant(QString("item %1").arg(i)), stackWith(i * 5 - 50)});
    return list;
}

struct Result {
    QString uid;
    QImage image;
    QString path;
    bool loading;
};

// Records results as the GUI thread receives them, and counts emissions on the pool thread.
struct Receiver {
    explicit Receiver(const QSharedPointer<ThumbnailProcessor>& p, QList<ThumbnailInfo> answer = {})
    {
        QObject::connect(p.data(), &ThumbnailProcessor::setThumbnailAsync, &context,
                         [this](QVariant uid, QImage image, QString path, bool loading) {
                             handoff::acquire(ThumbnailProcessor::thumbnailHandoff());
                             results.append({uid.toString(), image, path, loading});
                         });
        QObject::connect(p.data(), &ThumbnailProcessor::setThumbnailAsync, p.data(),
                         [this](QVariant, QImage, QString, bool) { emitted.ref(); }, Qt::DirectConnection);
        QObject::connect(p.data(), &ThumbnailProcessor::imageLoaded, &context, [this, answer]() {
            ++loadedCalls;
            return answer;
        });
    }
    QObject context;
    QList<Result> results;
    QAtomicInt emitted;
    int loadedCalls = 0;
};

class ThumbnailProcessorTest : public ::testing::Test {
protected:
    void SetUp() override { useStagedEngine(); }
};

}  // namespace

TEST_F(ThumbnailProcessorTest, RendersInQueueOrderWithThePathOfTheRun)
{
    const QString path = photo("rocket.jpg");
    auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
    Receiver r(p, items(4));
    p->start(path);
    EXPECT_EQ(p->thumbnailFilePath(), path);
    ASSERT_TRUE(waitFor([&] { return r.results.size() == 4; }));
    EXPECT_EQ(r.loadedCalls, 1);
    const QImage original = p->originalThumbnail();
    ASSERT_FALSE(original.isNull());
    EXPECT_LE(std::max(original.width(), original.height()), 1200);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.results[i].uid, QString("item %1").arg(i));
        EXPECT_EQ(r.results[i].path, path);
        EXPECT_FALSE(r.results[i].loading);
        ASSERT_EQ(r.results[i].image.size(), original.size());
    }
    // Different stacks, different pictures; darker for the lower exposure.
    EXPECT_NE(r.results[0].image, r.results[3].image);
    EXPECT_LT(psnr(r.results[0].image, original), 99);

    // Items enqueued after the loop ended start a new one, again in order.
    p->enqueue(items(3, 10));
    ASSERT_TRUE(waitFor([&] { return r.results.size() == 7; }));
    EXPECT_EQ(r.results[4].uid, "item 10");
    EXPECT_EQ(r.results[6].uid, "item 12");
    p->stop(true);
}

// Items queued while the photograph still loads wait for the load and render on it.
TEST_F(ThumbnailProcessorTest, ItemsQueuedDuringTheLoadWaitForIt)
{
    const QString path = photo("rocket.jpg");
    auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
    Receiver r(p);
    p->start(path);
    p->enqueue(items(3));
    ASSERT_TRUE(waitFor([&] { return r.results.size() == 3; }));
    const QImage original = p->originalThumbnail();
    ASSERT_FALSE(original.isNull());
    for (const Result& result : r.results) {
        SCOPED_TRACE(result.uid.toStdString());
        EXPECT_EQ(result.image.size(), original.size());
    }
    EXPECT_EQ(r.results.first().uid, "item 0");
    p->stop(true);
}

TEST_F(ThumbnailProcessorTest, EmptyPathCopiesTheParentsImage)
{
    QLMVPlatform parent(QLMVPlatform::Modes(), nullptr);
    ASSERT_EQ(parent.loadImageFromFile(photo("astronaut.png"), nullptr, 1600, nullptr, nullptr, nullptr), 0);
    auto p = ThumbnailProcessor::makeThumbnailProcessor(&parent);
    Receiver r(p, items(1));
    p->start(QString());
    ASSERT_TRUE(waitFor([&] { return r.results.size() == 1; }));
    EXPECT_TRUE(r.results[0].path.isEmpty());
    const QImage original = p->originalThumbnail();
    ASSERT_FALSE(original.isNull());
    EXPECT_EQ(original.size(), QSize(512, 512));  // the photograph is within the copy's preview size
    EXPECT_FALSE(r.results[0].image.isNull());
    p->stop(true);
}

TEST_F(ThumbnailProcessorTest, AStoppedLoadAsksForNothing)
{
    for (const QString& path : {QString(), photo("no-such-file.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
        Receiver r(p, items(2));
        p->start(path);
        p->stop(true);  // the load has ended; its continuation follows on this thread
        drain();
        EXPECT_EQ(r.loadedCalls, 0);
        EXPECT_TRUE(p->originalThumbnail().isNull());
        EXPECT_TRUE(r.results.isEmpty());
    }
}

// No photo open (no path, no parent) or a file that does not load: the items asked for then and
// later come back at once without pictures, so that no thumbnail stays in its loading state.
TEST_F(ThumbnailProcessorTest, WithoutAPictureEveryItemComesBackAtOnceWithout)
{
    for (const QString& path : {QString(), photo("no-such-file.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
        Receiver r(p, items(3));
        p->start(path);
        p->enqueue(items(2, 10));  // during the load
        drain();  // the load and what follows it, with no delayed timer fired
        ASSERT_EQ(r.results.size(), 5);
        EXPECT_EQ(r.loadedCalls, 1);
        EXPECT_TRUE(p->originalThumbnail().isNull());
        QStringList uids;
        for (const Result& result : r.results) {
            uids << result.uid;
            EXPECT_TRUE(result.image.isNull());
            EXPECT_FALSE(result.loading);
            EXPECT_EQ(result.path, path);
        }
        EXPECT_EQ(uids, (QStringList{"item 10", "item 11", "item 0", "item 1", "item 2"}));
        p->enqueue(items(1, 20));  // a group opened later
        ASSERT_TRUE(waitFor([&] { return r.results.size() == 6; }));
        EXPECT_TRUE(r.results.last().image.isNull());
        p->stop(true);
    }
}

TEST_F(ThumbnailProcessorTest, EnqueueWithoutStartRendersNothing)
{
    auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
    Receiver r(p);
    p->enqueue(items(2));
    p->stop(true);
    drain();
    EXPECT_TRUE(r.results.isEmpty());
}

TEST_F(ThumbnailProcessorTest, StopWithWaitReturnsAfterTheLoop)
{
    // A loaded machine may let the run end before the stop comes: then it is tried again, until
    // one stop lands inside the run.
    bool inside = false;
    for (int attempt = 0; attempt < 20 && !inside && !HasFailure(); ++attempt) {
        auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
        Receiver r(p, items(40));
        p->start(photo("coffee.png"));
        ASSERT_TRUE(waitFor([&] { return r.emitted.loadAcquire() >= 1; }));
        p->stop(true);
        const int atStop = r.emitted.loadAcquire();
        inside = atStop < 40;
        drain();
        EXPECT_EQ(r.emitted.loadAcquire(), atStop);  // nothing rendered after stop returned
    }
    EXPECT_TRUE(inside) << "no stop came before the run's end";

    // stop(false) returns at once; at most the item in hand still comes.
    auto q = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
    Receiver s(q, items(40));
    q->start(photo("coffee.png"));
    ASSERT_TRUE(waitFor([&] { return s.emitted.loadAcquire() >= 1; }));
    q->stop(false);
    const int atStopNoWait = s.emitted.loadAcquire();
    drain();
    EXPECT_LE(s.emitted.loadAcquire(), atStopNoWait + 1);
    q->stop(true);
}

TEST_F(ThumbnailProcessorTest, ReleasingTheLastOwnerEndsTheRunQuietly)
{
    // Tried again while the run ended before its owner went, as a loaded machine allows.
    bool inside = false;
    for (int attempt = 0; attempt < 20 && !inside && !HasFailure(); ++attempt) {
        auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
        auto r = std::make_unique<Receiver>(p, items(40));
        p->start(photo("coffee.png"));
        ASSERT_TRUE(waitFor([&] { return r->emitted.loadAcquire() >= 1; }));
        QPointer<ThumbnailProcessor> watch(p.data());
        p.reset();
        const int atRelease = r->emitted.loadAcquire();
        inside = atRelease < 40;
        drain();
        // The item in hand when the owner went is not reported; at most one already being emitted.
        EXPECT_LE(r->emitted.loadAcquire(), atRelease + 1);
        inside = inside && r->emitted.loadAcquire() < 40;
        EXPECT_TRUE(waitFor([&] {  // deleted later on this thread
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return watch.isNull();
        }));
    }
    EXPECT_TRUE(inside) << "the owner never went before the run's end";
}

// The render loop runs at pool priority 220: after work at 221, before work at 219.
TEST_F(ThumbnailProcessorTest, RendersAtPriority220)
{
    auto p = ThumbnailProcessor::makeThumbnailProcessor(nullptr);
    Receiver r(p);
    p->start(photo("chelsea.png"));
    p->enqueue({});
    ASSERT_TRUE(waitFor([&] { return !p->originalThumbnail().isNull(); }));
    {
        PoolOrder pool;
        QObject::connect(p.data(), &ThumbnailProcessor::setThumbnailAsync, p.data(),
                         [&pool] { pool.append("render"); }, Qt::DirectConnection);
        pool.marker(219);
        p->enqueue(items(1));
        pool.marker(221);
        pool.release();
        ASSERT_TRUE(waitFor([&] { return pool.order().size() == 3; }));
        EXPECT_EQ(pool.order(), QStringList({"221", "render", "219"}));
    }
    p->stop(true);
}
