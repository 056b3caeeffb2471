// The work progress list: one line per job, removal after completion on a monotonic clock, and
// the notice path through the one live list.
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/WorkLineItemWidget.h"
#include "UI/Panels/WorkProgressWidget.h"
#include "Batch/WorkieHub.h"
#include "../../Kit/tests/KitApp.h"

#include <QLayout>
#include <QProgressBar>
#include <QLabel>
#include <QMouseEvent>
#include <QVariant>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Records the arguments of every emission of a signal.
template <typename Sender, typename... Args>
struct Recorder {
    QList<QVariantList> calls;
    template <typename Signal>
    Recorder(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, [this](Args... args) { calls.append(QVariantList{QVariant::fromValue(args)...}); });
    }
    int count() const { return calls.size(); }
    const QVariantList& at(int i) const { return calls.at(i); }
};

qint64 g_now = 0;
qint64 fakeClock() { return g_now; }

WorkStatus status(int id, int completed, int total, bool complete = false, bool idle = false)
{
    WorkStatus s;
    s.id = id;
    s.name = QStringLiteral("Job %1").arg(id);
    s.completed = completed;
    s.totalJobs = total;
    s.isComplete = complete;
    s.isIdle = idle;
    return s;
}

struct WorkListTest : ::testing::Test {
    void SetUp() override
    {
        kitApp();
        WorkProgressWidget::s_clock = fakeClock;
        g_now = 1000;
    }
    void TearDown() override { WorkProgressWidget::s_clock = saved; }
    qint64 (*saved)() = WorkProgressWidget::s_clock;
};

TEST_F(WorkListTest, InstanceFollowsTheLiveList)
{
    EXPECT_EQ(WorkProgressWidget::s_instance, nullptr);
    {
        WorkProgressWidget list;
        EXPECT_EQ(WorkProgressWidget::s_instance, &list);
        const QMargins m = list.layout()->contentsMargins();
        EXPECT_EQ(m, QMargins(3, 0, 3, 0));
        EXPECT_EQ(list.layout()->spacing(), 0);
    }
    EXPECT_EQ(WorkProgressWidget::s_instance, nullptr);
}

TEST_F(WorkListTest, OneLineAndOneSignalPerId)
{
    WorkProgressWidget list;
    Recorder<WorkProgressWidget, int> added(&list, &WorkProgressWidget::jobAdded);
    list.updateJob(status(7, 0, 10));
    list.updateJob(status(7, 3, 10));
    list.updateJob(status(8, 0, 4));
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added.at(0).at(0).toInt(), 7);
    EXPECT_EQ(added.at(1).at(0).toInt(), 8);
    EXPECT_EQ(list.layout()->count(), 2);
    ASSERT_NE(list.line(7), nullptr);
    EXPECT_EQ(list.line(7)->parentWidget(), &list);
    EXPECT_EQ(list.line(7)->progress()->value(), 3);
    EXPECT_EQ(list.line(7)->progress()->maximum(), 10);
}

TEST_F(WorkListTest, ExpiryRules)
{
    WorkProgressWidget list;
    // Complete with work: due 5 s later; a repeated completion keeps the first expiry.
    list.updateJob(status(1, 10, 10, true));
    EXPECT_EQ(list.expiry(1), 6000);
    g_now = 3000;
    list.updateJob(status(1, 10, 10, true));
    EXPECT_EQ(list.expiry(1), 6000);
    EXPECT_TRUE(list.expiryTimer().isActive());
    // An idle report keeps it, a running one cancels it.
    list.updateJob(status(1, 10, 10, false, true));
    EXPECT_EQ(list.expiry(1), 6000);
    list.updateJob(status(1, 5, 10));
    EXPECT_FALSE(list.hasExpiry(1));
    // Nothing to count: due at once.
    list.updateJob(status(2, 0, 0, true));
    EXPECT_EQ(list.expiry(2), 3000);
}

TEST_F(WorkListTest, RemovalDoesNotDependOnTheTimeOfDay)
{
    // The clock runs on across midnight; only the elapsed 5 s count.
    g_now = 86400000 - 2000; // "23:59:58"
    WorkProgressWidget list;
    Recorder<WorkProgressWidget, int> removed(&list, &WorkProgressWidget::jobRemoved);
    list.updateJob(status(4, 2, 2, true));
    g_now += 4000; // past midnight, still before the expiry
    QMetaObject::invokeMethod(&list, "removeExpired");
    EXPECT_NE(list.line(4), nullptr);
    EXPECT_EQ(removed.count(), 0);
    g_now += 1001;
    QMetaObject::invokeMethod(&list, "removeExpired");
    EXPECT_EQ(list.line(4), nullptr);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 4);
    EXPECT_FALSE(list.hasExpiry(4));
    // A new report for the same id makes a new line.
    Recorder<WorkProgressWidget, int> added(&list, &WorkProgressWidget::jobAdded);
    list.updateJob(status(4, 0, 3));
    EXPECT_EQ(added.count(), 1);
}

TEST_F(WorkListTest, TimerRemovesDueLines)
{
    WorkProgressWidget::s_clock = saved; // the real monotonic clock
    WorkProgressWidget list;
    list.updateJob(status(9, 0, 0, true));
    ASSERT_TRUE(spinUntil([&] { return list.line(9) == nullptr; }));
}

TEST_F(WorkListTest, LineTexts)
{
    WorkLineItemWidget line;
    WorkStatus s = status(3, 2, 5);
    s.name = "Export ^^^copy_2";
    s.description = "Exporting 5 photos";
    s.isPausable = true;
    s.isPaused = true;
    line.setValues(s);
    EXPECT_EQ(line.nameLabel()->text(), QString("Export"));
    EXPECT_EQ(line.toolTip(), QString("Exporting 5 photos"));
    EXPECT_EQ(line.progress()->format(), QString("%v of %m"));
    EXPECT_TRUE(line.pauseButton()->isChecked());
    EXPECT_FALSE(line.hasNoWork());
    s.totalJobs = 0;
    line.setValues(s);
    EXPECT_EQ(line.progress()->format(), QString("Starting"));
    EXPECT_TRUE(line.hasNoWork());
    s.isComplete = true;
    line.setValues(s);
    EXPECT_EQ(line.progress()->format(), QString("Complete"));
    s.isCancelled = true;
    line.setValues(s);
    EXPECT_EQ(line.progress()->format(), QString("Cancelled"));
}

TEST_F(WorkListTest, RemovalNoticeReachesOnlyALiveList)
{
    NotifyWorkieRemoved(3).run(); // no list: nothing happens
    WorkProgressWidget list;
    Recorder<WorkProgressWidget, int> removed(&list, &WorkProgressWidget::jobRemoved);
    list.updateJob(status(3, 1, 4));
    NotifyWorkieRemoved(3).run();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(list.expiry(3), 1000) << "a line with work is due at once";
    // A job without a line is due after the removal delay; a second request keeps it.
    list.removeJob(11);
    EXPECT_EQ(list.expiry(11), 6000);
    g_now = 2000;
    list.removeJob(11);
    EXPECT_EQ(list.expiry(11), 6000);
    EXPECT_EQ(removed.count(), 3);
}

} // namespace
