// Saving from the correction window over real photographs (jobs with their trigger file, close
// and save, the pending count), presets made from the window, and the printed page's layout.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "KeyPressEventMonitor.h"
#include "LoaderTestHelpers.h"
#include "NewPresetDialog.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetModelTestHelpers.h"
#include "PrintLayout.h"
#include "PoolOrder.h"
#include <QThreadPool>
#include "PresetWidget.h"
#include <QMessageBox>
#include <QPushButton>
#include "QLMVParams.h"
#include "SaveFilesTask.h"
#include "LmvImageState.h"
#include "StackManager.h"

#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QProgressBar>
#include <QScreen>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(TriggerFile, MadeOnlyWhereNothingIsAndRemovedOnlyWhenAnEmptyRegularFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    write(target, "");
    write(dir.filePath("full"), "job output list");
    write(dir.filePath("empty"), "");
    QDir().mkpath(dir.filePath("folder"));
    QFile::link(target, dir.filePath("link"));
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));
    struct Case {
        const char* name;
        bool created;  // createTriggerFile's answer
        bool removed;  // removeTriggerFile's answer on what is there afterwards
    } cases[] = {
        {"absent", true, true},  // made empty, then removed
        {"full", false, false},  // left as it is
        {"empty", false, true},  // already there: not truncated, but an empty file may go
        {"folder", false, false},
        {"link", false, false},  // neither written nor removed through the link
        {"dangling", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        EXPECT_EQ(MainWindow::createTriggerFile(path), c.created);
        if (c.created) {
            EXPECT_EQ(readAll(path), "");
        }
        EXPECT_EQ(MainWindow::removeTriggerFile(path), c.removed);
        EXPECT_EQ(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !c.removed);
    }
    EXPECT_EQ(readAll(dir.filePath("full")), "job output list");
    EXPECT_TRUE(QFileInfo(target).exists());  // the link's target stays
    EXPECT_FALSE(QFileInfo(dir.filePath("nowhere")).exists());
    EXPECT_FALSE(MainWindow::createTriggerFile(QString()));
    EXPECT_FALSE(MainWindow::removeTriggerFile(QString()));
}

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStagedEngine();
        Environment::setSupportedFileTypes({"jpg", "tif", "png"});
        Environment::setIsPhotoshopPlugin(false);
        QSettings().remove("ViewMode");
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("src"));
        QDir().mkpath(dir.filePath("out"));
    }
    void TearDown() override { Environment::setSupportedFileTypes({}); }

    static MainWindowOptions* jobOptions()
    {
        auto* o = new MainWindowOptions;
        o->hasFileControls = true;
        o->hasMenu = true;
        o->hasJobs = true;
        return o;
    }
    QString source(const char* photograph, const QString& name)
    {
        const QString path = dir.filePath("src/" + name);
        EXPECT_TRUE(QFile::copy(photo(photograph), path));
        return path;
    }
    // A file-list job as a manifest gives it: the catalogue's first preset, the files, output
    // into an absolute folder.
    static JobConfiguration fileListJob(const MainWindow& w, const QStringList& files, const QString& out)
    {
        JobConfiguration job;
        QSharedPointer<Preset> preset = w.presetManager()->theVeryFirstPreset();
        job.presetGroupName = preset->group->name();
        job.presetName = preset->name();
        job.inputMode = JobConfiguration::InputMode::FileList;
        job.outputMode = JobConfiguration::OutputMode::Absolute;
        job.outputFolder = out;
        job.backupMode = JobConfiguration::BackupMode::Leave;
        job.sourceFolder = QDir(QFileInfo(files.first()).absolutePath());
        job.sourceFiles = files;
        return job;
    }
    static bool loaded(MainWindow& w, int images)
    {
        return waitFor([&] {
            return w.fileManager()->images().size() == images && !w.pageLoading() && w.currentImage() &&
                   w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED && w.imageLoader()->numPendingLoads() == 0;
        });
    }

    QTemporaryDir dir;
};

TEST_F(SaveFixture, AManifestLeavesATriggerPathThatIsNotAnEmptyFile)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    write(dir.filePath("full"), "kept");
    write(dir.filePath("empty"), "");
    QFile::link(dir.filePath("empty"), dir.filePath("link"));
    struct Case {
        const char* name;
        bool stays;
    } cases[] = {{"full", true}, {"link", true}, {"empty", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobConfiguration job = fileListJob(w, {photo("rocket.jpg")}, dir.filePath("out"));
        job.sourceFiles.clear();  // no image, so no question about the open ones
        job.triggerFilePath = dir.filePath(c.name);
        w.configureJob(job);
        EXPECT_EQ(w.jobConfiguration().triggerFilePath, job.triggerFilePath);
        EXPECT_EQ(QFileInfo(job.triggerFilePath).exists() || QFileInfo(job.triggerFilePath).isSymLink(), c.stays);
    }
    EXPECT_EQ(readAll(dir.filePath("full")), "kept");
    EXPECT_TRUE(QFileInfo(dir.filePath("empty")).exists() == false);  // removed in its own case only
}

TEST_F(SaveFixture, SaveAllClosesTheSavedImageKeepsTheFailedOneAndTheLastSaveMakesTheTriggerFile)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    w.resize(1200, 800);
    w.show();
    const QString rocket = source("rocket.jpg", "rocket.jpg");
    const QString coffee = source("coffee.png", "coffee.png");
    JobConfiguration job = fileListJob(w, {rocket, coffee}, dir.filePath("out"));
    job.triggerFilePath = dir.filePath("done.trigger");
    w.configureJob(job);
    ASSERT_TRUE(loaded(w, 2));
    // The second original goes away after opening: its save fails.
    const QByteArray coffeeBytes = readAll(coffee);
    ASSERT_TRUE(QFile::remove(coffee));
    // With LMV_CAPTURE_DIR set, the screen is written there while the progress dialog shows.
    QTimer watch;
    const QString captures = qEnvironmentVariable("LMV_CAPTURE_DIR");
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = w.findChild<QProgressDialog*>();
        if (captures.isEmpty() || !progress || !progress->isVisible())
            return;
        watch.stop();
        QTimer::singleShot(150, [captures] {  // once the window system has shown it
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QDir(captures).filePath("save-all-progress.png"));
        });
    });
    watch.start(5);
    w.form()->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().size() == 1; }));
    drain([] { return SaveFilesTask::savePool()->activeThreadCount() == 0; });
    // The progress box goes once the save has finished.
    for (QProgressDialog* box : w.findChildren<QProgressDialog*>())
        EXPECT_FALSE(box->isVisible()) << box->labelText().toStdString();
    EXPECT_EQ(w.fileManager()->images().first()->filePath(), coffee);
    EXPECT_TRUE(QFileInfo(dir.filePath("out/rocket.jpg")).size() > 0);
    EXPECT_FALSE(QFileInfo(dir.filePath("out/coffee.png")).exists());
    EXPECT_FALSE(QFileInfo(job.triggerFilePath).exists());  // an image is still open

    write(coffee, coffeeBytes);
    w.form()->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().isEmpty(); }));
    drain([] { return SaveFilesTask::savePool()->activeThreadCount() == 0; });
    for (QProgressDialog* box : w.findChildren<QProgressDialog*>())
        EXPECT_FALSE(box->isVisible()) << box->labelText().toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("out/coffee.png")).size() > 0);
    EXPECT_EQ(readAll(job.triggerFilePath), "");
}

// The host waits for the trigger file: one that cannot be written is said, not passed over.
TEST_F(SaveFixture, ATriggerFileThatCannotBeWrittenIsSaid)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    w.resize(1200, 800);
    w.show();
    const QString rocket = source("rocket.jpg", "rocket.jpg");
    write(dir.filePath("plain"), "a file, not a folder");  // fails for root as well
    JobConfiguration job = fileListJob(w, {rocket}, dir.filePath("out"));
    job.triggerFilePath = dir.filePath("plain/done.trigger");
    w.configureJob(job);
    ASSERT_TRUE(loaded(w, 1));
    w.form()->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().isEmpty(); }));
    drain([] { return SaveFilesTask::savePool()->activeThreadCount() == 0; });
    EXPECT_TRUE(QFileInfo(dir.filePath("out/rocket.jpg")).size() > 0);
    // Said in the same turn that closed the image.
    auto* said = w.findChild<QMessageBox*>(QStringLiteral("notStoredMessage"));
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().contains(job.triggerFilePath)) << said->text().toStdString();
    EXPECT_EQ(readAll(dir.filePath("plain")), "a file, not a folder");
}

// One save at a time: a Cancel as the first image is counted leaves the others not begun and
// open, and the box stays up, counting, until the saves already begun have finished.
TEST_F(SaveFixture, CancelInSaveAllStopsTheImagesNotBegunAndKeepsThemOpen)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    w.resize(1200, 800);
    w.show();
    QStringList files;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        files << source("rocket.jpg", name);
    w.configureJob(fileListJob(w, files, dir.filePath("out")));
    ASSERT_TRUE(loaded(w, 3));
    const int threads = SaveFilesTask::savePool()->maxThreadCount();
    SaveFilesTask::savePool()->setMaxThreadCount(1);
    bool pressed = false, stayed = false;
    QString label;
    QTimer hook;
    QObject::connect(&hook, &QTimer::timeout, [&] {
        auto* progress = w.findChild<QProgressDialog*>();
        auto* bar = progress ? progress->findChild<QProgressBar*>() : nullptr;
        if (!bar)
            return;
        hook.stop();
        QObject::connect(bar, &QProgressBar::valueChanged, progress, [&, progress](int value) {
            if (value != 1 || pressed)
                return;
            pressed = true;
            progress->findChild<QPushButton*>()->click();
            stayed = progress->isVisible() && progress->value() == 1;
            label = progress->labelText();
        });
    });
    hook.start(1);
    w.form()->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().size() == 2; }));
    SaveFilesTask::savePool()->waitForDone();
    drain([] { return SaveFilesTask::savePool()->activeThreadCount() == 0; });
    SaveFilesTask::savePool()->setMaxThreadCount(threads);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(label.startsWith("Cancelling")) << label.toStdString();
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(w.fileManager()->images().size(), 2);
}

TEST_F(SaveFixture, CloseAndSaveOnTheLastPageSavesAndSettlesThePendingCount)
{
    struct Case {
        const char* name;
        bool absoluteOutput;  // a relative folder gives the image no destination: it is skipped
    } cases[] = {{"saved", true}, {"skipped", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w(nullptr, nullptr, jobOptions());
        w.resize(1200, 800);
        w.show();
        const QString rocket = source("rocket.jpg", QString("%1.jpg").arg(c.name));
        JobConfiguration job = fileListJob(w, {rocket}, c.absoluteOutput ? dir.filePath("out") : QString("out"));
        job.triggerFilePath = dir.filePath(QString("%1.trigger").arg(c.name));
        w.configureJob(job);
        ASSERT_TRUE(loaded(w, 1));
        w.form()->closeAndSaveButton->click();
        EXPECT_TRUE(w.fileManager()->images().isEmpty());
        // The save starts when the emptied page has settled; once it has finished, nothing being
        // open any more, the file-list job leaves its trigger file (skipped image or not).
        ASSERT_TRUE(waitFor([&] { return QFileInfo(job.triggerFilePath).exists(); }));
        EXPECT_EQ(readAll(job.triggerFilePath), "");
        EXPECT_EQ(w.pendingSaves(), 0);
        EXPECT_EQ(w.form()->progressLabel->text(), "");
        if (w.pendingSaves() == 0)
            w.warnIfPendingSaves();  // returns at once (with a count left it would wait for ever)
        const QString written = dir.filePath(QString("out/%1.jpg").arg(c.name));
        EXPECT_EQ(QFileInfo(written).size() > 0, c.absoluteOutput);
    }
}

TEST_F(SaveFixture, WaitingForPendingSavesShowsTheCountAndEndsWhenTheyAreDone)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    w.resize(1200, 800);
    w.show();
    const QString rocket = source("rocket.jpg", "waited.jpg");
    JobConfiguration job = fileListJob(w, {rocket}, dir.filePath("out"));
    w.configureJob(job);
    ASSERT_TRUE(loaded(w, 1));
    ASSERT_TRUE(waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    {
        PoolOrder held;  // the save's work waits for the pool's one thread
        w.form()->closeAndSaveButton->click();
        ASSERT_TRUE(waitFor([&] { return w.pendingSaves() == 1; }));
        EXPECT_EQ(w.form()->progressLabel->text(), "Saving: 1");
        // Goes with this block: the save may end before it fires, and a later test's stack is not held's.
        QTimer release;
        release.setSingleShot(true);
        QObject::connect(&release, &QTimer::timeout, [&held] { held.release(); });
        release.start(300);
        w.warnIfPendingSaves();  // returns when the dialog has seen the last save
        EXPECT_EQ(w.pendingSaves(), 0);
        auto* waiting = w.findChild<QProgressDialog*>();
        ASSERT_NE(waiting, nullptr);
        EXPECT_FALSE(waiting->isVisible());
        EXPECT_EQ(waiting->labelText(), QCoreApplication::applicationName() + ": Saving images...");
        // It counts the saves pending when it opened, cannot be cancelled, and is wide enough to read.
        EXPECT_EQ(waiting->maximum(), 1);
        EXPECT_EQ(waiting->findChild<QPushButton*>(), nullptr);
        EXPECT_EQ(waiting->minimumWidth(), 400);
        EXPECT_EQ(waiting->minimumHeight(), 100);
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("out/waited.jpg")).size() > 0);
    EXPECT_EQ(w.form()->progressLabel->text(), "");
}

// A page that settles while a background save is still pending keeps the save's count in the
// status label (the page's loading does not end in an empty label).
TEST_F(SaveFixture, APageSettlingWhileASaveIsPendingShowsTheSavingCount)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    w.resize(1200, 800);
    w.show();
    const QStringList files = {source("rocket.jpg", "one.jpg"), source("coffee.png", "two.png"),
                               source("chelsea.png", "three.png")};
    w.configureJob(fileListJob(w, files, dir.filePath("out")));
    ASSERT_TRUE(loaded(w, 3));
    // The saves' own pool is held, so the save stays pending while the pages load.
    QThreadPool* saves = SaveFilesTask::savePool();
    const int threads = saves->maxThreadCount();
    saves->setMaxThreadCount(1);
    QSemaphore running, hold;
    saves->start([&] {
        running.release();
        hold.acquire();
    });
    running.acquire();
    bool released = false;
    const auto release = [&] {
        if (!released)
            hold.release();
        released = true;
    };
    const auto restore = qScopeGuard([&] {
        release();
        saves->waitForDone();
        saves->setMaxThreadCount(threads);
    });
    w.form()->closeAndSaveButton->click();
    ASSERT_TRUE(waitFor([&] { return w.pendingSaves() == 1 && w.form()->progressLabel->text() == "Saving: 1"; }));
    const SharedLmvImage second = w.currentImage();
    w.form()->actionNextPage->trigger();
    ASSERT_TRUE(waitFor([&] { return w.currentImage() != second && w.currentImage(); }));
    ASSERT_TRUE(loaded(w, 2));
    drain();
    EXPECT_EQ(w.form()->progressLabel->text(), "Saving: 1");
    EXPECT_EQ(w.pendingSaves(), 1);
    release();
    ASSERT_TRUE(waitFor([&] { return w.pendingSaves() == 0; }));
    EXPECT_EQ(w.form()->progressLabel->text(), "");
    EXPECT_TRUE(QFileInfo(dir.filePath("out/one.jpg")).size() > 0);
}

TEST_F(SaveFixture, SaveAllOutsideJobModeAsksTheShellForEveryImage)
{
    auto* o = jobOptions();
    o->hasJobs = false;
    o->fileList = QStringList{photo("rocket.jpg"), photo("coffee.png"), photo("chelsea.png")};
    MainWindow w(nullptr, nullptr, o);
    ASSERT_TRUE(loaded(w, 3));
    QList<QList<QSharedPointer<LmvImage>>> asked;
    QList<bool> forced;
    QObject::connect(&w, &MainWindow::requestSaveFiles, [&](QList<QSharedPointer<LmvImage>> images, bool force) {
        asked << images;
        forced << force;
    });
    w.form()->actionSaveAll->trigger();
    w.form()->actionSaveAs->trigger();
    w.form()->actionSave->trigger();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], w.fileManager()->images());
    EXPECT_EQ(asked[1], QList<QSharedPointer<LmvImage>>{w.fileManager()->currentImage()});
    EXPECT_EQ(asked[2], asked[1]);
    EXPECT_EQ(forced, (QList<bool>{false, true, false}));
}

// Presets made from the window: what the dialog proposes, and what saving it does.
class PresetFromWindow : public SaveFixture {
protected:
    static QStringList names(const PresetGroup* g)
    {
        QStringList n;
        for (const auto& p : g->presets())
            n << p->name();
        return n;
    }

    // Runs createPreset and answers its dialog: name and group typed in, saved when given.
    QString create(MainWindow& w, PresetGroup* group, const QString& name = {}, const QString& groupName = {})
    {
        QString proposed;
        presetview::answerNextDialog([&](QDialog* d) {
            auto* dialog = qobject_cast<NewPresetDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            proposed = dialog->presetName();
            if (name.isEmpty()) {
                d->reject();
                return;
            }
            dialog->setPresetName(name);
            if (!groupName.isEmpty())
                d->findChild<QComboBox*>(QStringLiteral("newGroupComboBox"))->setEditText(groupName);
            d->accept();
        });
        w.createPreset(group);
        return proposed;
    }
};

TEST_F(PresetFromWindow, NamesAreProposedAndSavingMakesOrOverwritesAUserPreset)
{
    auto* o = jobOptions();
    o->hasJobs = false;
    o->fileList = QStringList{photo("rocket.jpg")};
    MainWindow w(nullptr, nullptr, o);
    ASSERT_TRUE(loaded(w, 1));
    ASSERT_TRUE(waitFor([&] { return w.currentImage(); }));
    PresetManager* catalogue = w.presetManager();

    // Without a preset picked from the catalogue (its group gone), a new name is made up.
    QSharedPointer<Preset> builtIn = catalogue->theVeryFirstPreset();
    ASSERT_TRUE(builtIn->readOnly);
    PresetGroup* other = nullptr;
    for (PresetGroup* g : catalogue->groups())
        if (g != builtIn->group && g->count() > 0 && g->isReadOnly())
            other = g;
    ASSERT_NE(other, nullptr);
    builtIn = other->preset(0);
    catalogue->removeGroup(catalogue->theVeryFirstPreset()->group);
    auto* mine = new PresetGroup("Mine");
    for (const char* name : {"New preset", "New preset(2)"}) {
        QSharedPointer<Preset> p(new Preset);
        p->setName(name, "user");
        p->uid = catalogue->generatePresetUid();
        mine->appendPreset(p);
    }
    catalogue->sortedAddGroup(mine);
    EXPECT_EQ(create(w, mine), "New preset(3)");

    // A built-in preset picked in the browser: its name, marked as edited.
    emit w.form()->presetWidget->requestActivatePreset(builtIn);
    EXPECT_EQ(create(w, nullptr), builtIn->name() + " - edited");

    // Saved under a new group: the group is made and the image gets the preset, one undo step.
    QUndoStack* history = w.undoGroup()->activeStack();
    ASSERT_NE(history, nullptr);
    const int steps = history->count();
    create(w, nullptr, "Evening", "Fresh");
    PresetGroup* fresh = catalogue->findGroup("Fresh");
    ASSERT_NE(fresh, nullptr);
    QSharedPointer<Preset> made = fresh->preset("Evening");
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->readOnly);
    EXPECT_TRUE(made->paramsStack()->IsEqual(builtIn->paramsStack()));
    EXPECT_EQ(history->count(), steps + 1);
    const auto* step = dynamic_cast<const BaseCommand<LmvImageState>*>(history->command(history->count() - 1));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->cmdId(), "createPreset");
    EXPECT_EQ(w.currentImage()->preset()->name(), "Evening");

    // The user's own preset picked again: its name is proposed and saving overwrites it in place.
    emit w.form()->presetWidget->requestActivatePreset(made);
    w.currentImage()->setUberValue(60, IMMEDIATE, true);
    drain();
    const int uid = made->uid;
    int changes = 0;
    QObject::connect(made.data(), &Preset::changed, [&changes] { ++changes; });
    const int stepsBefore = history->count();
    EXPECT_EQ(create(w, nullptr, "Evening", "Fresh"), "Evening");
    EXPECT_EQ(fresh->count(), 1);
    EXPECT_EQ(fresh->preset("Evening"), made);
    EXPECT_EQ(made->uid, uid);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(history->count(), stepsBefore);  // the image keeps its state
}

TEST_F(PresetFromWindow, TheBrowsersDeleteRequestsAskFirst)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    PresetManager* catalogue = w.presetManager();
    catalogue->sortedAddGroup(presetview::userGroup("Trio", {"One", "Two", "Three"}));
    catalogue->sortedAddGroup(presetview::userGroup("Empty", {}));
    PresetWidget* browser = w.form()->presetWidget;
    struct Asked {
        QString text, detail;
    };
    auto answer = [](Asked* asked, QMessageBox::StandardButton button) {
        presetview::answerNextDialog([asked, button](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "largeMessageBox");
            asked->text = box->text();
            asked->detail = box->informativeText();
            box->button(button)->click();
        });
    };
    Asked asked;
    PresetGroup* trio = catalogue->findGroup("Trio");
    answer(&asked, QMessageBox::No);
    emit browser->requestDeleteGroup(trio);
    EXPECT_EQ(asked.text, "Are you sure you want to delete the group:\n'Trio'?");
    EXPECT_EQ(asked.detail,
              "There are 3 preset(s) in this group that will also be deleted.  This operation cannot be undone.");
    ASSERT_EQ(catalogue->findGroup("Trio"), trio);  // No keeps it

    answer(&asked, QMessageBox::Yes);
    emit browser->requestDeletePreset(trio->preset("Two"));
    EXPECT_EQ(asked.text, "Are you sure you want to delete the preset:\n'Two'?");
    EXPECT_EQ(asked.detail, "This operation cannot be undone.");
    EXPECT_EQ(names(trio), (QStringList{"One", "Three"}));

    answer(&asked, QMessageBox::Yes);
    emit browser->requestDeleteGroup(catalogue->findGroup("Empty"));
    EXPECT_EQ(asked.detail, "This operation cannot be undone.");
    EXPECT_EQ(catalogue->findGroup("Empty"), nullptr);
}

TEST_F(PresetFromWindow, NothingWithoutAnImage)
{
    MainWindow w(nullptr, nullptr, jobOptions());
    int dialogs = 0;
    presetview::answerNextDialog([&dialogs](QDialog* d) {
        ++dialogs;
        d->reject();
    });
    w.createPreset(nullptr);
    drain();
    EXPECT_EQ(dialogs, 0);
    presetview::cancelDialogAnswers();  // its answer refers to this test's count
}

TEST(PrintLayout, ALandscapeCropFillsAPortraitPageWideAndCentred)
{
    // A 400 x 300 image, red with its crop (100,50 200x100) green: the crop alone is printed.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QRect crop(100, 50, 200, 100);
    for (int y = crop.top(); y <= crop.bottom(); ++y)
        for (int x = crop.left(); x <= crop.right(); ++x)
            image.setPixel(x, y, qRgb(0, 255, 0));
    QImage page(500, 800, QImage::Format_RGB32);  // portrait
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        drawImageForPrinting(painter, image, QTransform(), QRectF(crop));
    }
    // Scaled by 2.5 to the page's width, 250 high, centred: rows 275 to 524.
    EXPECT_EQ(page.pixel(0, 400), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(499, 400), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(250, 277), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(250, 522), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(250, 272), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(250, 527), qRgb(255, 255, 255));

    // The same on a PDF printer's portrait page: the page gets the picture.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    printer.setPageOrientation(QPageLayout::Portrait);
    {
        QPainter painter(&printer);
        ASSERT_GT(printer.height(), printer.width());
        drawImageForPrinting(painter, image, QTransform(), QRectF(crop));
    }
    EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 1000);

    // Turned a quarter: the crop is in the turned picture's coordinates, its corner at the origin.
    QTransform turn;
    turn.rotate(90);
    QImage tall(500, 800, QImage::Format_RGB32);
    tall.fill(Qt::white);
    {
        QPainter painter(&tall);
        drawImageForPrinting(painter, image, turn, QRectF(0, 0, 300, 400));
    }
    // Scaled by 5/3 to the width, rows 67 to 733; the crop's green lies across the middle.
    EXPECT_EQ(tall.pixel(260, 400), qRgb(0, 255, 0));
    EXPECT_EQ(tall.pixel(250, 100), qRgb(255, 0, 0));
    EXPECT_EQ(tall.pixel(250, 10), qRgb(255, 255, 255));
}

TEST(KeyMonitor, CtrlPlusOrEqualsCallsBackAndGoesNoFurther)
{
    struct Catcher : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent* e) override
        {
            if (e->key() < Qt::Key_Shift || e->key() > Qt::Key_Alt)  // not the modifiers' own presses
                keys << e->key();
        }
    } widget;
    widget.show();
    int calls = 0;
    {
        KeyPressEventMonitor monitor([&calls] { ++calls; });
        QTest::keyClick(&widget, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(&widget, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&widget, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&widget, Qt::Key_Equal);
        QTest::keyClick(&widget, Qt::Key_Plus, Qt::AltModifier);
    }
    QTest::keyClick(&widget, Qt::Key_Equal, Qt::ControlModifier);  // the hook is gone
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(widget.keys, (QList<int>{Qt::Key_Minus, Qt::Key_Equal, Qt::Key_Plus, Qt::Key_Equal}));
}

}  // namespace
