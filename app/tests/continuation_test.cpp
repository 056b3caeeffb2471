// Continuations on the GUI thread: order, results, flattening, cancellation passed on, death of
// the context, all-settled and the promise.
#include "Continuation.h"
#include "Executor.h"
#include "Quiet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs the event loop until the future has finished, with no time limit of its own.
template <typename T>
bool settle(const QFuture<T>& f)
{
    while (!f.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

using quiet::drain;

}  // namespace

TEST(Continuation, ReadyFutures)
{
    EXPECT_TRUE(cont::finished().isFinished());
    EXPECT_FALSE(cont::finished().isCanceled());
    EXPECT_EQ(cont::finished(5).result(), 5);
    EXPECT_TRUE(cont::canceled().isCanceled());
    EXPECT_TRUE(cont::canceled<int>().isFinished());
}

TEST(Continuation, RunsOnTheContextThreadInOrderAndLater)
{
    QObject context;
    std::vector<int> order;
    QFuture<int> input = Executor::run<int>([] { return 3; });
    QThread* mainThread = QThread::currentThread();
    bool onMain = true;
    auto a = cont::then(&context, input, [&](const QFuture<int>& f) {
        onMain = onMain && QThread::currentThread() == mainThread;
        order.push_back(f.result());
        return f.result() * 2;
    });
    auto b = cont::then(&context, input, [&](const QFuture<int>&) { order.push_back(4); });
    // A ready input still runs its step in a later event pass.
    bool ran = false;
    auto c = cont::then(&context, cont::finished(), [&](const QFuture<void>&) { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(settle(a));
    ASSERT_TRUE(settle(b));
    ASSERT_TRUE(settle(c));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(order, (std::vector<int>{3, 4}));
    EXPECT_EQ(a.result(), 6);
}

TEST(Continuation, ChainsAndFollowsReturnedFutures)
{
    QObject context;
    QFuture<int> chained = cont::then(&context, cont::finished(1), [&](const QFuture<int>& f) {
        const int v = f.result();
        return Executor::run<int>([v] { return v + 10; });
    });
    auto last = cont::then(&context, chained, [](const QFuture<int>& f) { return f.result() + 100; });
    ASSERT_TRUE(settle(last));
    EXPECT_EQ(last.result(), 111);
}

TEST(Continuation, CancellationIsPassedOn)
{
    QObject context;
    int calls = 0;
    auto first = cont::then(&context, cont::canceled<int>(), [&](const QFuture<int>&) { return ++calls; });
    auto second = cont::then(&context, first, [&](const QFuture<int>&) { ++calls; });
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(first.isCanceled());
    EXPECT_TRUE(second.isCanceled());
    // A step that returns a cancelled future cancels its own.
    auto inner = cont::then(&context, cont::finished(), [&](const QFuture<void>&) { return cont::canceled(); });
    ASSERT_TRUE(settle(inner));
    EXPECT_TRUE(inner.isCanceled());
}

TEST(Continuation, DiesWithItsContext)
{
    cont::Promise<void> promise;
    bool called = false;
    QFuture<void> out;
    {
        auto context = std::make_unique<QObject>();
        out = cont::then(context.get(), promise.future(), [&](const QFuture<void>&) { called = true; });
    }
    promise.finish();
    drain();  // all that the settled input set going has run
    EXPECT_FALSE(called);
    EXPECT_TRUE(out.isFinished());
    EXPECT_TRUE(out.isCanceled());
}

TEST(Continuation, AllSettledWaitsForEveryInputAndIsNeverCancelled)
{
    cont::Promise<void> a, b;
    QFuture<void> all = cont::allSettled({a.future(), b.future(), cont::canceled()});
    a.cancel();
    drain();  // all that the settled input set going has run
    EXPECT_FALSE(all.isFinished());
    b.finish();
    ASSERT_TRUE(settle(all));
    EXPECT_FALSE(all.isCanceled());
    EXPECT_TRUE(cont::allSettled({}).isFinished());
    QFuture<void> onlyCancelled = cont::allSettled({cont::canceled()});
    ASSERT_TRUE(settle(onlyCancelled));
    EXPECT_FALSE(onlyCancelled.isCanceled());
}

TEST(Continuation, PromiseFinishesOnce)
{
    cont::Promise<int> p;
    cont::Promise<int> copy = p;
    EXPECT_FALSE(p.future().isFinished());
    copy.finish(8);
    p.cancel();  // too late
    EXPECT_TRUE(p.future().isFinished());
    EXPECT_FALSE(p.future().isCanceled());
    EXPECT_EQ(p.future().result(), 8);
}
