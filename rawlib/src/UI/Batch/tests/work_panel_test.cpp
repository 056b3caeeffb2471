// The work list's lines, their expiry on a fake clock, the folded strip's spinner and the batch
// image view. A picture of the strip with two jobs, not blank
// and no label cut, goes to LMV_SNAPSHOT_DIR (a temporary folder when it is not set).
#include "UI/Batch/BatchImageWidget.h"
#include "UI/Panels/CIconButton.h"
#include "Globals/Globals.h"
#include "UI/Batch/MinimizableWorkProgressWidget.h"
#include "UI/Panels/WorkLineItemWidget.h"
#include "UI/Panels/WorkProgressWidget.h"
#include "Batch/Workie.h"
#include <QFontMetrics>
#include "Batch/WorkieHub.h"
#include "../../Kit/tests/ShotCheck.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so they are static
// rather than locals. The application is built on the first call and handed out again afterwards,
// since a process can hold just one.
QApplication* app()
{
    static int argc = 1;
    static char name[] = "rawlib_work_panel_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

// Time in milliseconds as the list sees it. It is shared by the tests and not reset between them,
// so a test must compare with g_now and not with 100000.
qint64 g_now = 100000;
qint64 fakeClock() { return g_now; }

// A job that records what the hub asks of it.
class FakeJob : public Workie
{
public:
    QString name() override { return QStringLiteral("fake"); }
    QString description() override { return QString(); }
    QString currentJob() override { return QString(); }
    QString currentItem() override { return QString(); }
    int remaining() override { return 0; }
    int completed() override { return 0; }
    int totalJobs() override { return 1; }
    bool isPaused() override { return paused; }
    void setPaused(bool p) override { paused = p; }
    bool isIdle() override { return false; }
    void cancel() override { cancelled = true; }
    bool isComplete() override { return false; }
    bool isCancelled() override { return cancelled; }
    bool paused = false;
    bool cancelled = false;
};

// Makes a job that may be paused and cancelled. Fields not set here keep the defaults of
// WorkStatus, so a test switches on isPaused, isComplete or isCancelled itself.
WorkStatus status(int id, const QString& name, int completed, int total)
{
    WorkStatus s;
    s.id = id;
    s.name = name;
    s.completed = completed;
    s.totalJobs = total;
    s.isPausable = true;
    s.isCancelable = true;
    return s;
}

// Widgets need the application first and find their icons through systemHome, so both are in place
// before a test body runs. TearDown puts back systemHome alone: the fake clock stays, and so does
// a Globals made here.
class WorkPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        if (!globals)
            globals = new Globals;
        saved = globals->systemHome;
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        WorkProgressWidget::s_clock = fakeClock;
    }
    void TearDown() override { globals->systemHome = saved; }
    BString saved;
};

TEST_F(WorkPanel, LineTexts)
{
    WorkLineItemWidget line;
    EXPECT_EQ(line.progress()->format(), QStringLiteral("%v of %m"));
    EXPECT_EQ(line.id(), -1);
    EXPECT_EQ(line.nameLabel()->size(), QSize(80, 16));
    EXPECT_EQ(line.pauseButton()->size(), QSize(16, 16));
    EXPECT_TRUE(line.pauseButton()->isCheckable());
    EXPECT_EQ(line.pauseButton()->toolTip(), QStringLiteral("Pause after current items are finished"));
    EXPECT_EQ(line.stopButton()->toolTip(), QStringLiteral("Cancel after current items are finished"));
    EXPECT_FALSE(line.pauseButton()->icon().isNull()) << "the icons come from the support files";
    EXPECT_FALSE(line.stopButton()->icon().isNull());

    WorkStatus s = status(4, "Export", 3, 10);
    s.description = QStringLiteral("Exporting 10 photos");
    line.setValues(s);
    EXPECT_EQ(line.progress()->text(), QStringLiteral("3 of 10"));
    EXPECT_EQ(line.toolTip(), QStringLiteral("Exporting 10 photos"));
    s.completed = 10;
    s.isComplete = true;
    line.setValues(s);
    EXPECT_EQ(line.progress()->text(), QStringLiteral("Complete"));
    s.isCancelled = true;
    line.setValues(s);
    EXPECT_EQ(line.progress()->text(), QStringLiteral("Cancelled")) << "cancelled wins over complete";
    // Without a total the bar is a busy bar, whose format still says what is happening.
    s = status(4, "Export", 0, 0);
    // QProgressBar::text() is empty while the range is 0 to 0, so this part reads format()
    // instead. The fresh status also clears the cancelled flag set above.
    line.setValues(s);
    EXPECT_EQ(line.progress()->format(), QStringLiteral("Starting"));
    EXPECT_TRUE(line.hasNoWork());
    s.isComplete = true;
    line.setValues(s);
    EXPECT_EQ(line.progress()->format(), QStringLiteral("Complete"));
}

TEST_F(WorkPanel, CopySuffixesAreDropped)
{
    // The suffix is a space, ^^^copy and optionally an underscore with digits, and it must end the
    // name. So copy12 stays for want of the underscore, copy_ for want of digits, Web^^^copy for
    // want of the space, and copy_2 x because text follows.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Web ^^^copy", "Web"},          {"Web ^^^copy_2", "Web"},          {"Web ^^^copy_123", "Web"},
        {"Web ^^^copy12", "Web ^^^copy12"}, {"Web copy", "Web copy"},        {"Web ^^^copy_", "Web ^^^copy_"},
        {"Web^^^copy", "Web^^^copy"},    {"Web ^^^copy_2 x", "Web ^^^copy_2 x"},
    };
    WorkLineItemWidget line;
    for (const auto& t : cases) {
        line.setValues(status(1, QString::fromLatin1(t.name), 0, 1));
        // The expected text goes through the same elision at 80 pixels, the label's width, so the
        // check holds with whatever font the machine has.
        EXPECT_EQ(line.nameLabel()->text(),
                  QFontMetrics(line.font()).elidedText(QString::fromLatin1(t.shown), Qt::ElideRight, 80))
            << t.name;
    }
    line.setValues(status(1, QStringLiteral("A very long queue name that cannot fit ^^^copy_3"), 0, 1));
    EXPECT_TRUE(line.nameLabel()->text().endsWith(QChar(0x2026))) << "elided at the right";
    EXPECT_FALSE(line.nameLabel()->text().contains(QLatin1String("^^^")));
}

TEST_F(WorkPanel, ButtonsVisibleAsTheJobAllowsAndSendToTheHub)
{
    FakeJob job;
    WorkLineItemWidget line;
    line.pauseButton()->click();
    EXPECT_FALSE(job.paused) << "no job yet: nothing is sent";
    // The line receives the id of the job and no pointer to it, so the clicks below can reach the
    // job only by that id.
    WorkStatus s = status(job.id(), "Job", 1, 4);
    s.isPaused = true;
    line.setValues(s);
    EXPECT_TRUE(line.pauseButton()->isChecked());
    EXPECT_FALSE(job.paused) << "showing a paused job does not send a pause";
    // This click takes the button from checked to unchecked, which asks for paused = false; the
    // next one checks it again and asks for true.
    line.pauseButton()->click();
    EXPECT_FALSE(job.paused);
    line.pauseButton()->click();
    EXPECT_TRUE(job.paused);
    line.stopButton()->click();
    EXPECT_TRUE(job.cancelled);

    s.isPausable = false;
    s.isCancelable = false;
    // isVisible() is false for a child of a window that is not shown, so without show() the two
    // checks would pass whatever setValues() did.
    line.show();
    line.setValues(s);
    EXPECT_FALSE(line.pauseButton()->isVisible());
    EXPECT_FALSE(line.stopButton()->isVisible());
}

TEST_F(WorkPanel, FinishedLinesExpireByTheirOwnTimerRuns)
{
    // With g_now at 100000, A finishes then and expires at 105000; B finishes at 101000 and
    // expires at 106000. One timer serves both lines and is set to the nearest expiry, 105000 -
    // 101000 = 4000.
    WorkProgressWidget list;
    list.updateJob(status(1, "A", 0, 3));
    list.updateJob(status(2, "B", 0, 3));
    WorkStatus a = status(1, "A", 3, 3);
    a.isComplete = true;
    list.updateJob(a);
    EXPECT_EQ(list.expiry(1), g_now + 5000);
    g_now += 1000;
    WorkStatus b = status(2, "B", 3, 3);
    b.isComplete = true;
    list.updateJob(b);
    EXPECT_EQ(list.expiry(2), g_now + 5000);
    EXPECT_TRUE(list.expiryTimer().isActive());
    EXPECT_EQ(list.expiryTimer().interval(), 4000) << "until the earlier one";

    // The clock reaches 105001: A is past its expiry and B has 106000 - 105001 = 999 ms left, to
    // which the timer must be set again.
    g_now += 4001;
    // The slot is called by name and runs at once, because the list lives in this thread. The test
    // runs no event loop, so the real timer does not fire in between.
    QMetaObject::invokeMethod(&list, "removeExpired");
    EXPECT_EQ(list.line(1), nullptr);
    EXPECT_NE(list.line(2), nullptr);
    EXPECT_EQ(list.expiryTimer().interval(), 999);
    g_now += 1000;
    QMetaObject::invokeMethod(&list, "removeExpired");
    EXPECT_EQ(list.line(2), nullptr);
    EXPECT_FALSE(list.hasExpiry(1) || list.hasExpiry(2));
}

TEST_F(WorkPanel, TheSpinnerTurnsWhileAJobIsListed)
{
    MinimizableWorkProgressWidget strip;
    ASSERT_TRUE(strip.movie()->isValid());
    EXPECT_EQ(strip.movie()->frameCount(), 8);
    EXPECT_EQ(strip.maximizedWidget(), strip.progressWidget());
    EXPECT_EQ(WorkProgressWidget::s_instance, strip.progressWidget());
    // The strip is not shown in this test, so isVisible() would be false throughout; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_TRUE(strip.spinnerLabel()->isHidden());
    WorkProgressWidget* list = strip.progressWidget();
    list->updateJob(status(7, "A", 0, 2));
    list->updateJob(status(8, "B", 0, 2));
    // A second update of job 7 must not add a second entry, and the jobs keep the order in which
    // they first arrived.
    list->updateJob(status(7, "A", 1, 2));
    EXPECT_EQ(strip.runningJobs(), (QList<int>{7, 8}));
    EXPECT_FALSE(strip.spinnerLabel()->isHidden());
    EXPECT_EQ(strip.movie()->state(), QMovie::Running);
    list->removeJob(7);
    EXPECT_EQ(strip.movie()->state(), QMovie::Running) << "one job remains";
    list->removeJob(8);
    EXPECT_EQ(strip.movie()->state(), QMovie::NotRunning);
    EXPECT_TRUE(strip.spinnerLabel()->isHidden());
    EXPECT_TRUE(strip.runningJobs().isEmpty());
}

TEST_F(WorkPanel, TheBatchImageIsFittedBetweenDarkGreyBands)
{
    BatchImageWidget view(nullptr, "image");
    EXPECT_EQ(view.objectName(), QStringLiteral("image"));
    EXPECT_EQ(view.minimumSize(), QSize(200, 200));
    view.resize(200, 200);
    // 400 x 200 halves to 200 x 100 in the square view, which leaves (200 - 100) / 2 = 50 rows
    // above and below: the picture fills rows 50 to 149.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(250, 20, 20));
    view.snarfImage(picture);
    picture.fill(Qt::green); // the view keeps its own copy
    QImage shown(200, 200, QImage::Format_RGB32);
    // White occurs in neither the bands nor the picture, so a pixel the view leaves unpainted
    // counts as wrong.
    shown.fill(Qt::white);
    view.render(&shown);
    // The name gives the SVG colour, 169 in each channel, which is lighter than Qt::darkGray with
    // 128.
    const QColor grey(QStringLiteral("darkGray"));
    for (int y : {0, 49, 150, 199})
        EXPECT_EQ(shown.pixelColor(100, y), grey) << y;
    for (int y : {50, 100, 149})
        for (int x : {0, 100, 199})
            EXPECT_EQ(shown.pixelColor(x, y), QColor(250, 20, 20)) << x << "," << y;
    // Every pixel is the picture's inside its place and band grey outside it, to the corners.
    auto wrongPixels = [&](const QImage& image, const QRect& place, const QColor& inside) {
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                wrong += image.pixelColor(x, y) != (place.contains(x, y) ? inside : grey);
        return wrong;
    };
    EXPECT_EQ(wrongPixels(shown, QRect(0, 50, 200, 100), QColor(250, 20, 20)), 0);

    // A tall image gets bands at the sides.
    view.resize(300, 200);
    // 100 x 200 already fits the height, so it keeps its size and (300 - 100) / 2 = 100 columns
    // stay on each side: the picture covers columns 100 to 199.
    QImage tall(100, 200, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    view.snarfImage(tall);
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(Qt::white);
    view.render(&wide);
    EXPECT_EQ(wide.pixelColor(99, 100), grey);
    EXPECT_EQ(wide.pixelColor(100, 100), QColor(Qt::blue));
    EXPECT_EQ(wide.pixelColor(199, 100), QColor(Qt::blue));
    EXPECT_EQ(wide.pixelColor(200, 100), grey);
    EXPECT_EQ(wrongPixels(wide, QRect(100, 0, 100, 200), QColor(Qt::blue)), 0);
}

TEST_F(WorkPanel, Snapshot)
{
    MinimizableWorkProgressWidget strip;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    strip.setPalette(dark);
    strip.setAutoFillBackground(true);
    WorkStatus first = status(21, "Export for web ^^^copy_2", 3, 10);
    WorkStatus second = status(22, "Contact sheets", 1, 4);
    second.isPaused = true;
    strip.progressWidget()->updateJob(first);
    strip.progressWidget()->updateJob(second);
    strip.resize(260, 60);
    strip.show();
    // Layout and paint requests are posted as events, so they are handled before the picture is
    // taken; the same applies after the fold below.
    QCoreApplication::processEvents();
    shotcheck::check(&strip, strip.grab().toImage(), QStringLiteral("work_progress"));
    strip.minimize();
    strip.resize(24, 60);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotcheck::notBlank(strip.grab().toImage()));
    EXPECT_TRUE(strip.grab().save(QDir(shotcheck::folder()).filePath(QStringLiteral("work_progress_folded.png"))));
}

} // namespace
