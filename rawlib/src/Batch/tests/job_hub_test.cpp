// The job hub: ids, registration, status and removal notices on the GUI thread in posting
// order, pause and cancel through the hub.
#include "Batch/WorkieHub.h"
#include "Batch/Workie.h"

#include "../../Asset/tests/QtApp.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {
// Stub job with fixed answers, most of them distinct, so that a mixed-up field shows in the
// snapshot test. It leaves cancel(), isPausable() and isCancelable() to the base class;
// CancelableJob overrides those.
struct Job : Workie
{
    QString name() override { return QStringLiteral("job"); }
    QString description() override { return QStringLiteral("describes"); }
    QString currentJob() override { return QStringLiteral("current job"); }
    QString currentItem() override { return QStringLiteral("current item"); }
    int remaining() override { return 3; }
    int completed() override { return done; }
    int totalJobs() override { return 9; }
    bool isPaused() override { return paused; }
    void setPaused(bool p) override
    {
        paused = p;
        // Counts calls, not changes of state: a pause followed by a resume adds 2.
        ++pauses;
    }
    bool isIdle() override { return true; }
    bool isComplete() override { return false; }
    bool isCancelled() override { return true; }

    int done = 0;
    bool paused = false;
    int pauses = 0;
};

struct CancelableJob : Job
{
    // Neither calls the base nor posts anything, so a status seen after cancelling this job does
    // not come from the job itself.
    void cancel() override { ++cancels; }
    bool isPausable() override { return true; }
    bool isCancelable() override { return true; }
    int cancels = 0;
};

// Every hub notice as the GUI thread delivers it: "status <id> <completed>" or "removed <id>".
struct NoticeLog : QObject
{
    NoticeLog()
    {
        // Notices of jobs that ended before this log began are not its business.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Qt calls a filter only when it lives in the same thread as the watched object, so the
        // log must be created on the hub's thread.
        AssetHub::instance()->installEventFilter(this);
    }
    ~NoticeLog() override { AssetHub::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The type test has to come first, because the static_cast below is unchecked.
        if (e->type() != QEvent::Type(EnvelopeEvent::kType))
            return false;
        AssetNotification* n = static_cast<EnvelopeEvent*>(e)->notification();
        if (auto* s = dynamic_cast<NotifyWorkStatusChanged*>(n)) {
            lines << QStringLiteral("status %1 %2").arg(s->status().id).arg(s->status().completed);
            // Keeps a copy, since the notice belongs to an event that ends after delivery.
            statuses << s->status();
        } else if (auto* r = dynamic_cast<NotifyWorkieRemoved*>(n)) {
            lines << QStringLiteral("removed %1").arg(r->id());
        } else {
            return false;
        }
        // Reached only for logged notices, so onGui and lines stay the same length.
        onGui.append(QThread::currentThread() == qApp->thread());
        return false; // the notice still runs: with no panel it does nothing
    }
    // Delivers what is already posted and returns every line since the log began. Nothing is
    // cleared, so a second call repeats the earlier lines.
    QStringList settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return lines;
    }
    QStringList lines;
    QList<WorkStatus> statuses;
    QList<bool> onGui;
};
} // namespace

// First in the file: the first job of the process.
TEST(JobHub, IdsCountUpFromZeroAndCopiesAreNewJobs)
{
    testApp();
    Job first;
    Job second;
    // Holds only while no earlier code in the process has made a job.
    EXPECT_EQ(first.id(), 0);
    EXPECT_EQ(second.id(), 1);
    Job copy(first);
    EXPECT_EQ(copy.id(), 2);
    copy = second;
    EXPECT_EQ(copy.id(), 2) << "assignment keeps the job's own id";
    EXPECT_TRUE(WorkieHub::instance()->isRegistered(2));
}

TEST(JobHub, EveryJobEndsWithOneRemovalNotice)
{
    testApp();
    NoticeLog log;
    int id;
    {
        Job quiet;
        // Saved outside the block because the job is gone by the time its notice is checked.
        id = quiet.id();
        EXPECT_TRUE(WorkieHub::instance()->isRegistered(id));
    }
    EXPECT_FALSE(WorkieHub::instance()->isRegistered(id));
    EXPECT_EQ(log.settle(), QStringList({QStringLiteral("removed %1").arg(id)})) << "and no status";
}

TEST(JobHub, AStatusIsASnapshotOfTheThirteenValues)
{
    testApp();
    NoticeLog log;
    CancelableJob job;
    // Differs from the default 0, so the 4 checked below must have been read from this job.
    job.done = 4;
    WorkieHub::jobChanged(&job);
    log.settle();
    ASSERT_EQ(log.statuses.size(), 1);
    const WorkStatus& s = log.statuses[0];
    EXPECT_EQ(s.id, job.id());
    EXPECT_EQ(s.name, "job");
    EXPECT_EQ(s.description, "describes");
    EXPECT_EQ(s.currentJob, "current job");
    EXPECT_EQ(s.currentItem, "current item");
    EXPECT_EQ(s.remaining, 3);
    EXPECT_EQ(s.completed, 4);
    EXPECT_EQ(s.totalJobs, 9);
    EXPECT_FALSE(s.isPaused);
    EXPECT_TRUE(s.isIdle);
    EXPECT_TRUE(s.isPausable);
    EXPECT_TRUE(s.isCancelable);
    EXPECT_FALSE(s.isComplete);
    EXPECT_TRUE(s.isCancelled);
}

TEST(JobHub, CancelAndPauseReachOnlyRegisteredJobs)
{
    testApp();
    NoticeLog log;
    Job plain;
    CancelableJob cancelable;
    WorkieHub* hub = WorkieHub::instance();

    hub->doCancelJob(plain.id());
    hub->doCancelJob(cancelable.id());
    EXPECT_EQ(cancelable.cancels, 1);
    int goneId;
    {
        Job gone;
        goneId = gone.id();
    }
    // Neither a job that has ended nor a number never given out may post a status or gain an
    // entry.
    hub->doCancelJob(goneId);
    hub->doCancelJob(9999);
    EXPECT_FALSE(hub->isRegistered(goneId)) << "no entry left behind";
    // Both statuses end in 0 because done was never changed.
    EXPECT_EQ(log.settle(), QStringList({QStringLiteral("status %1 0").arg(plain.id()),
                                         QStringLiteral("status %1 0").arg(cancelable.id()),
                                         QStringLiteral("removed %1").arg(goneId)}))
        << "a base cancel still reports; unknown ids post nothing";

    hub->doPauseJob(plain.id(), true);
    EXPECT_TRUE(plain.paused);
    hub->doPauseJob(plain.id(), false);
    EXPECT_FALSE(plain.paused);
    hub->doPauseJob(goneId, true);
    // Both calls are plain's, one to pause and one to resume; the call with goneId adds none.
    EXPECT_EQ(plain.pauses + cancelable.pauses, 2) << "an unknown id pauses nothing";
    // These are the same three lines as before, as settle() keeps them.
    EXPECT_EQ(log.settle().size(), 3) << "pausing posts no status itself";
}

TEST(JobHub, NoticesFromAnotherThreadArriveOnTheGuiThreadInPostingOrder)
{
    testApp();
    NoticeLog log;
    int id = -1;
    // The job is also destroyed on this thread, so its removal notice is posted from here after
    // the last status.
    std::thread worker([&] {
        Job job;
        id = job.id();
        for (int i = 1; i <= 20; ++i) {
            // Each status must capture done when jobChanged() is called. If it were read at
            // delivery, after the loop, the lines would all say 20 instead of 1 to 20.
            job.done = i;
            WorkieHub::jobChanged(&job);
        }
    });
    // Joining first makes id safe to read. This thread delivers no events meanwhile, so posting
    // must not wait for delivery.
    worker.join();
    // Twenty statuses and one removal make 21; merging repeated statuses of one job would leave
    // this short.
    ASSERT_TRUE(spinUntil([&] { return log.lines.size() == 21; }));
    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("status %1 %2").arg(id).arg(i);
    expected << QStringLiteral("removed %1").arg(id);
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(log.onGui, QList<bool>::fromVector(QVector<bool>(21, true)));
}
