// The standalone window over real photographs: files dropped on it open, and a save through the
// dialog runs with its progress and ends in the offer to close the saved photos. With
// LMV_SCREENSHOT_DIR set, each step is written there for looking at.
#include "DialogTestHelpers.h"
#include "FolderChooser.h"
#include "LMVMainWindow.h"
#include "LoaderTestHelpers.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "QLMVParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QLabel>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace loadertest;

namespace {

// The program's own start-up options, as main builds them.
MainWindowOptions* standaloneOptions() { return standaloneWindowOptions({}); }

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Calls `act` on the first message box shown modally (the save dialog may still be closing).
void onNextMessageBox(std::function<void(QMessageBox*)> act)
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(box);
            }
        }
    });
    timer->start();
}

TEST(StandaloneWindow, DroppedPhotographsSavedThroughTheDialog)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QSettings().clear();
    QTemporaryDir dir;
    const QString a = dir.filePath("rocket.jpg"), b = dir.filePath("chelsea.png");
    QFile::copy(photo("rocket.jpg"), a);
    QFile::copy(photo("chelsea.png"), b);

    QLMVParams params(4);
    LMVMainWindow w(nullptr, &params, standaloneOptions());
    ASSERT_TRUE(w.canShow());
    EXPECT_FALSE(w.form()->cancelButton->isVisibleTo(&w));
    EXPECT_EQ(w.form()->applyButton->text(), "Save");
    w.resize(1280, 820);
    w.show();

    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    ASSERT_TRUE(waitFor([&] {
        return w.fileManager()->images().size() == 2 && !w.pageLoading() && w.currentImage() &&
               w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED;
    }));
    spin(300);
    dialogtest::screenshot(&w, "standalone-two-dropped");

    // Progress: the window-modal dialog counts the saved files; pictures of it as it goes.
    QList<int> counted;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = w.findChild<QProgressDialog*>();
        if (progress && progress->isVisible() && (counted.isEmpty() || counted.last() != progress->value())) {
            counted << progress->value();
            EXPECT_EQ(progress->labelText(), "Processing files...");
            dialogtest::screenshot(progress, QString("standalone-progress-%1").arg(progress->value()));
        }
    });
    watch.start();

    QString closingText;
    dialogtest::onNextModal([&](QDialog* dialog) {
        dialogtest::screenshot(dialog, "standalone-save-dialog");
        onNextMessageBox([&](QMessageBox* message) {
            QDialog* box = message;
            EXPECT_EQ(message->objectName(), "largeMessageBox");
            closingText = message->text();
            QStringList buttons;
            QAbstractButton* close = nullptr;
            for (QAbstractButton* button : message->buttons()) {
                buttons << button->text();
                if (button->text() == "Close photos")
                    close = button;
            }
            EXPECT_EQ(buttons.size(), 2);
            EXPECT_TRUE(buttons.contains("Done"));
            dialogtest::screenshot(box, "standalone-keep-or-close");
            ASSERT_NE(close, nullptr);
            close->click();
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    });
    const QList<SharedLmvImage> images = w.fileManager()->images();
    QMetaObject::invokeMethod(&w, "saveFiles", Q_ARG(QList<SharedLmvImage>, images), Q_ARG(bool, true));
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().isEmpty(); }));
    watch.stop();

    EXPECT_EQ(closingText, "Corrections complete, 2 photos saved.");
    ASSERT_FALSE(counted.isEmpty());
    EXPECT_EQ(counted.first(), 0);
    EXPECT_LE(counted.last(), 2);
    // The originals stay; the corrected copies sit beside them.
    EXPECT_EQ(bytesOf(a), bytesOf(photo("rocket.jpg")));
    EXPECT_EQ(bytesOf(b), bytesOf(photo("chelsea.png")));
    EXPECT_GE(QDir(dir.path()).entryList(QDir::Files).size() + QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
}

// A save of four photographs with one worker thread: the progress counts each photograph as it is
// written, Cancel after the first stops the others before they begin, and the closing offer says
// how many were saved and how many were not, as the folder shows.
// One save at a time, so that the photos after the cancelled one have not begun; the closing
// offer names each photo not saved with its own reason.
TEST(StandaloneWindow, ProgressPerPhotographAndCancelBetweenThem)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QSettings().clear();
    QTemporaryDir dir;
    QStringList files;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        files << dir.filePath(name);
        ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), files.last()));
    }
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->fileList = files;
    LMVMainWindow w(nullptr, &params, options);
    ASSERT_TRUE(w.canShow());
    w.resize(1280, 820);
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.pageLoading() && w.currentImage() &&
                                     w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED; }));
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
    {
        // b.jpg becomes unreadable after it opened.
        QFile f(files[1]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(2000, 'x'));
    }
    const int threads = SaveFilesTask::savePool()->maxThreadCount();
    SaveFilesTask::savePool()->setMaxThreadCount(1);

    auto written = [&] {
        return QDir(dir.path()).entryList({"*_Lumivant.jpg"}, QDir::Files).size();
    };
    QList<int> counted;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = w.findChild<QProgressDialog*>();
        if (!progress || !progress->isVisible())
            return;
        if (counted.isEmpty() || counted.last() != progress->value()) {
            counted << progress->value();
            // The bar never runs ahead of the files on disk (until b.jpg fails and is counted).
            if (progress->value() <= 1) {
                EXPECT_LE(progress->value(), written());
            }
        }
    });
    // Cancel is pressed as the first photograph is counted, while its worker waits for the count.
    QProgressDialog* hooked = nullptr;
    QTimer hook;
    hook.setInterval(1);
    QObject::connect(&hook, &QTimer::timeout, [&] {
        auto* progress = w.findChild<QProgressDialog*>();
        auto* bar = progress ? progress->findChild<QProgressBar*>() : nullptr;
        if (!bar || progress == hooked)
            return;
        hooked = progress;
        QObject::connect(bar, &QProgressBar::valueChanged, progress, [progress, &counted](int value) {
            counted << value;
            if (value == 2) {
                progress->findChild<QPushButton*>()->click();
                // The box stays up, counting, until the saves already begun have finished.
                EXPECT_TRUE(progress->isVisible());
                EXPECT_TRUE(progress->labelText().startsWith("Cancelling")) << progress->labelText().toStdString();
                EXPECT_EQ(progress->value(), 2);
            }
        });
    });
    hook.start();
    watch.start();
    QString text, info, details = "unread";
    dialogtest::onNextModal([&](QDialog* dialog) {
        onNextMessageBox([&](QMessageBox* message) {
            text = message->text();
            info = message->informativeText();
            details = message->detailedText();
            dialogtest::screenshot(message, "standalone-after-cancel");
            message->reject();
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    });
    QMetaObject::invokeMethod(&w, "saveFiles", Q_ARG(QList<SharedLmvImage>, w.fileManager()->images()),
                              Q_ARG(bool, true));
    ASSERT_TRUE(waitFor([&] { return !text.isEmpty(); }));
    watch.stop();
    SaveFilesTask::savePool()->waitForDone();
    SaveFilesTask::savePool()->setMaxThreadCount(threads);

    EXPECT_EQ(counted.first(), 0);
    EXPECT_TRUE(counted.contains(2));
    EXPECT_EQ(written(), 1);
    // Not "complete": what was saved, what the Cancel stopped and what failed of itself.
    EXPECT_EQ(text, "Saving cancelled: 1 photo saved.\n2 photos cancelled before they were saved.\n"
                    "1 photo not saved.");
    const QStringList lines = info.split('\n');
    ASSERT_GE(lines.size(), 7) << info.toStdString();
    // No write failed: nothing sends the user to the folder.
    EXPECT_EQ(lines[0], "Nothing was written for them, for the reason given with each.");
    EXPECT_FALSE(info.contains("verify the folder")) << info.toStdString();
    EXPECT_EQ(lines[1], "");
    // The unreadable file with the reader's reason (named once), the two a Cancel stopped as cancelled.
    EXPECT_EQ(lines[2], "b.jpg is not a JPEG, PNG, TIFF, BMP or GIF file") << info.toStdString();
    EXPECT_TRUE(lines[2].contains("is not a JPEG") && !lines[2].contains("cancelled") &&
                !lines[2].contains("folder"))
        << info.toStdString();
    EXPECT_EQ(lines.mid(3, 2), (QStringList{"c.jpg: cancelled", "d.jpg: cancelled"})) << info.toStdString();
    EXPECT_EQ(lines.mid(5), (QStringList{"", "Click below to close the photo you just saved, or click 'Leave "
                                             "photos open' to keep every photo open in Lumivant Omnis."}))
        << info.toStdString();
    EXPECT_EQ(details, "") << "every photo not saved is named above: no details";
    EXPECT_EQ(w.fileManager()->images().size(), 4);
}

TEST(StandaloneWindow, OpenRequestsWithin100msOpenAsOneBatch)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->preloadImages = false;
    LMVMainWindow w(nullptr, &params, options);
    QString first = photo("rocket.jpg"), second = photo("chelsea.png"), late = photo("coffee.png");
    w.openFile(first);
    w.openFile(second);
    // What is posted runs; the period's end is a timer, which fires only when the event loop
    // runs: still collecting, however slow the machine.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(w.fileManager()->images().isEmpty());  // still collecting
    // Both arrive together once the period is over, however long a loaded machine takes to get there.
    ASSERT_TRUE(waitFor([&] { return !w.fileManager()->images().isEmpty(); }));
    EXPECT_EQ(w.fileManager()->images().size(), 2);
    // Each batch shows its first photograph.
    EXPECT_EQ(w.fileManager()->currentFile(), first);
    w.openFile(late);  // a new period
    EXPECT_EQ(w.fileManager()->images().size(), 2);
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().size() > 2; }));
    EXPECT_EQ(w.fileManager()->images().size(), 3);
    EXPECT_EQ(w.fileManager()->currentFile(), late);
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
}

// The closing offer's texts and buttons, with and without failures, each button named in the
// form its number takes; only "Close photo" closes the saved photo.
TEST(StandaloneWindow, ClosingOfferTellsFailuresAndClosesOnlyOnRequest)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    const struct {
        int failed;
        const char* press;  // a button caption, or null for the window's close control
        const char* text;
        const char* info;
        const char* keep;
        bool closes;
    } cases[] = {
        {0, "Close photo", "Corrections complete, 1 photo saved.",
         "Click below to close the photo you just saved, or click 'Done' to leave it open in Lumivant Omnis.",
         "Done", true},
        {2, "Leave photos open", "Corrections complete, 1 photo saved.\n2 photos not saved.",
         "Warning: 2 photos could not be saved.  Click 'Leave photos open' and save again - and verify the "
         "folder where the images will be saved.",
         "Leave photos open", false},
        {0, nullptr, "Corrections complete, 1 photo saved.",
         "Click below to close the photo you just saved, or click 'Done' to leave it open in Lumivant Omnis.",
         "Done", false},
    };
    for (const auto& c : cases) {
        QLMVParams params(4);
        auto* options = standaloneOptions();
        options->fileList = QStringList{photo("rocket.jpg")};
        options->preloadImages = false;
        LMVMainWindow w(nullptr, &params, options);
        ASSERT_EQ(w.fileManager()->images().size(), 1);
        QString text, info;
        QStringList captions;
        onNextMessageBox([&](QMessageBox* box) {
            text = box->text();
            info = box->informativeText();
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            EXPECT_EQ(box->defaultButton()->text(), "Close photo");
            if (!c.press) {
                box->reject();
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == c.press) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << c.press;
            box->reject();
        });
        QMetaObject::invokeMethod(&w, "closeProgress", Q_ARG(QList<SharedLmvImage>, w.fileManager()->images()),
                                  Q_ARG(QList<QString>, QList<QString>{"x"}), Q_ARG(int, c.failed));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(captions.size(), 2);
        EXPECT_TRUE(captions.contains(c.keep));
        EXPECT_EQ(w.fileManager()->images().isEmpty(), c.closes);
    }
}

// The offer after a save counts only what happened, each line when it counts something: after a
// Cancel, what was saved and what the Cancel stopped (photos the save never reported); the next
// save without a Cancel is complete again; without a Cancel every photo not saved is a failure,
// and a failure without its own reason sends the user to the folder.
TEST(StandaloneWindow, TheOfferCountsWhatASaveDidWithAndWithoutACancel)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->fileList = QStringList{photo("rocket.jpg"), photo("coffee.png")};
    options->preloadImages = false;
    LMVMainWindow w(nullptr, &params, options);
    const QList<SharedLmvImage> both = w.fileManager()->images();
    ASSERT_EQ(both.size(), 2);
    const QString leave =
        "Click below to close the photos you just saved, or click 'Done' to leave them open in Lumivant Omnis.";
    const QString leaveOne =
        "Click below to close the photo you just saved, or click 'Done' to leave it open in Lumivant Omnis.";
    const QString closeOne = "\n\nClick below to close the photo you just saved, or click 'Leave photos open' to "
                             "keep every photo open in Lumivant Omnis.";
    const QString folder = "Warning: %1 could not be saved.  Click 'Leave photos open' and save again - and "
                           "verify the folder where the images will be saved.";
    const struct {
        int shown;  // photos the progress counts
        bool cancel;
        int saved, failed;
        QString text, info;
        QString keep;  // the caption of the button that leaves the photos open
    } cases[] = {
        // The Cancel came after every photo had begun: nothing was cancelled, nothing failed.
        {2, true, 2, 0, "Saving cancelled: 2 photos saved.", leave, "Done"},
        {3, true, 2, 0, "Saving cancelled: 2 photos saved.\n1 photo cancelled before it was saved.",
         "Nothing was written for it, for the reason given.\n\nClick below to close the photos you just saved, or "
         "click 'Leave photos open' to keep every photo open in Lumivant Omnis.",
         "Leave photos open"},
        {4, true, 1, 0, "Saving cancelled: 1 photo saved.\n3 photos cancelled before they were saved.",
         "Nothing was written for them, for the reason given with each." + closeOne, "Leave photos open"},
        // Nothing saved: nothing to close.
        {2, true, 0, 0, "Saving cancelled: 0 photos saved.\n2 photos cancelled before they were saved.",
         "Nothing was written for them, for the reason given with each.", "Leave photos open"},
        // The save after a cancelled one was not cancelled.
        {2, false, 2, 0, "Corrections complete, 2 photos saved.", leave, "Done"},
        {2, false, 1, 1, "Corrections complete, 1 photo saved.\n1 photo not saved.", folder.arg("1 photo"),
         "Leave photos open"},
        // The one photo of the save failed: nothing to close, and the photo named as one.
        {1, false, 0, 1, "Corrections complete, 0 photos saved.\n1 photo not saved.",
         "Warning: 1 photo could not be saved.  Click 'Leave photo open' and save again - and verify the folder "
         "where the images will be saved.",
         "Leave photo open"},
        // Photos the save never reported count as not saved.
        {3, false, 1, 1, "Corrections complete, 1 photo saved.\n2 photos not saved.", folder.arg("2 photos"),
         "Leave photos open"},
        {3, true, 1, 0, "Saving cancelled: 1 photo saved.\n2 photos cancelled before they were saved.",
         "Nothing was written for them, for the reason given with each." + closeOne, "Leave photos open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QMetaObject::invokeMethod(&w, "showProgress", Q_ARG(int, c.shown));
        auto* progress = w.findChild<QProgressDialog*>();
        ASSERT_TRUE(progress && progress->isVisible());
        if (c.cancel)
            progress->findChild<QPushButton*>()->click();
        QString text, info;
        QStringList captions;
        onNextMessageBox([&](QMessageBox* box) {
            text = box->text();
            info = box->informativeText();
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            box->reject();  // the photos stay open for the next case
        });
        QMetaObject::invokeMethod(&w, "closeProgress", Q_ARG(QList<SharedLmvImage>, both.mid(0, c.saved)),
                                  Q_ARG(QList<QString>, QList<QString>{}), Q_ARG(int, c.failed));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(info.toStdString(), c.info.toStdString());
        captions.sort();
        QStringList buttons{c.keep};
        if (c.saved > 0)
            buttons << (c.saved == 1 ? "Close photo" : "Close photos");
        buttons.sort();
        EXPECT_EQ(captions, buttons);
        EXPECT_FALSE(progress->isVisible());
        ASSERT_EQ(w.fileManager()->images().size(), 2);
    }
    // Once the program is ending the progress goes and nothing is offered: nobody is left to answer.
    QMetaObject::invokeMethod(&w, "showProgress", Q_ARG(int, 2));
    w.stopSaving();
    bool offered = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            offered = true;
            box->reject();
        }
    });
    poll.start();
    QMetaObject::invokeMethod(&w, "closeProgress", Q_ARG(QList<SharedLmvImage>, both),
                              Q_ARG(QList<QString>, QList<QString>{}), Q_ARG(int, 0));
    EXPECT_FALSE(offered);
    EXPECT_FALSE(w.findChild<QProgressDialog*>()->isVisible());
    EXPECT_EQ(w.fileManager()->images().size(), 2);
}

// The fill main makes: the files as given, the start preset, menus, file controls, the crop and
// RAW tools and preloading on, the preload ratio from the settings; the rest as the record has it.
TEST(StandaloneWindow, StartOptionsOfTheProgram)
{
    const MainWindowOptions defaults;
    // What the file holds: nothing, a ratio, and what a hand edit may leave (held to 0 to the
    // preload cache's size, a word to the default).
    const std::pair<QVariant, int> ratios[] = {{QVariant(), 3},           {QVariant(7), 7},
                                               {QVariant(-1), 0},         {QVariant("99999999999"),
                                                                           defaults.preloadCacheSize},
                                               {QVariant("nan"), 3},      {QVariant("text"), 3}};
    for (const auto& ratio : ratios) {
        const QVariant& stored = ratio.first;
        QSettings().clear();
        if (stored.isValid())
            QSettings().setValue("preloadSizeRatio", stored);
        const QStringList files{"a.jpg", "some folder", "/abs/b.NEF"};
        std::unique_ptr<MainWindowOptions> o(standaloneWindowOptions(files));
        EXPECT_EQ(o->fileList, files);
        EXPECT_EQ(o->defaultPresetName, "Zentro '21");
        EXPECT_TRUE(o->preloadImages);
        EXPECT_TRUE(o->hasMenu);
        EXPECT_TRUE(o->hasFileControls);
        EXPECT_TRUE(o->showCropTool);
        EXPECT_FALSE(o->hideToolRaw);
        EXPECT_EQ(o->preloadSizeRatio, ratio.second) << stored.toString().toStdString();
        EXPECT_EQ(o->jpegQuality, defaults.jpegQuality);
        EXPECT_EQ(o->hasQuickCorrectButtons, defaults.hasQuickCorrectButtons);
        EXPECT_EQ(o->hasJobs, defaults.hasJobs);
        EXPECT_EQ(o->supportsMultipleMotifsOnScreen, defaults.supportsMultipleMotifsOnScreen);
        EXPECT_EQ(o->hasFaceDetectionControls, defaults.hasFaceDetectionControls);
        EXPECT_EQ(o->showSaveButtons, defaults.showSaveButtons);
        EXPECT_EQ(o->showSaveAllButton, defaults.showSaveAllButton);
        EXPECT_EQ(o->hideToolJobPostprocess, defaults.hideToolJobPostprocess);
        EXPECT_EQ(o->preloadCacheSize, defaults.preloadCacheSize);
        EXPECT_EQ(o->preloadCacheSizeFull, defaults.preloadCacheSizeFull);
        EXPECT_EQ(o->callerPath, defaults.callerPath);
    }
    QSettings().clear();
}

// A drop of a web link and a file: the file opens, and the link, which names no local file,
// reaches the window as an empty name that it reports as unsupported.
TEST(StandaloneWindow, DroppedLinkThatIsNoLocalFileIsReported)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QSettings().clear();
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->preloadImages = false;
    LMVMainWindow w(nullptr, &params, options);
    ASSERT_TRUE(w.canShow());
    QMimeData urls;
    urls.setUrls({QUrl("https://example.org/rocket.jpg"), QUrl::fromLocalFile(photo("rocket.jpg"))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QString reported;
    onNextMessageBox([&](QMessageBox* box) {
        reported = box->text();
        box->accept();
    });
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(reported, "One or more files are in unsupported format");
    ASSERT_EQ(w.fileManager()->images().size(), 1);
    EXPECT_EQ(w.fileManager()->images().first()->filePath(), photo("rocket.jpg"));
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
}

// "Use these settings without asking next time": the next save runs at once with what the dialog
// stored, and a save that forces the dialog asks again; cancelled there, nothing starts.
TEST(StandaloneWindow, RememberedOptionsSaveAtOnceUnlessTheDialogIsForced)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QSettings().clear();
    QTemporaryDir dir, out;
    const QString a = dir.filePath("rocket.jpg");
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), a));
    folderchooser::hook() = [&](QWidget*, const QString&, const QString&) { return out.path(); };
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->fileList = QStringList{a};
    LMVMainWindow w(nullptr, &params, options);
    ASSERT_TRUE(w.canShow());
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.pageLoading() && w.currentImage() &&
                                     w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED; }));
    auto savedInOut = [&] { return QDir(out.path()).entryList({"*.jpg"}, QDir::Files).size(); };
    // Saves the open photo, answering the save dialog if one comes and leaving the photos open at
    // the closing offer; gives the number of save dialogs and the offer's text.
    auto saveWithAnswer = [&](bool force, bool offerExpected, std::function<void(QDialog*)> dialogAnswer) {
        int dialogs = 0;
        QString offered;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<SaveFileDialog*>(modal)) {
                if (dialog->isVisible() && dialog->property("answered").isNull()) {
                    dialog->setProperty("answered", true);
                    ++dialogs;
                    dialogAnswer(dialog);
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (box->isVisible() && offered.isEmpty()) {
                    offered = box->text();
                    box->reject();
                }
            }
        });
        watch.start();
        QMetaObject::invokeMethod(&w, "saveFiles", Q_ARG(QList<SharedLmvImage>, w.fileManager()->images()),
                                  Q_ARG(bool, force));
        if (offerExpected)
            waitFor([&] { return !offered.isEmpty(); });
        spin(200);
        return std::make_pair(dialogs, offered);
    };

    // The first save: the dialog, told to save into `out`, keeping both on a clash, and to remember.
    auto first = saveWithAnswer(false, true, [](QDialog* dialog) {
        dialog->findChild<QComboBox*>("saveLocation")->setCurrentIndex(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>("choose"), Qt::LeftButton);
        dialog->findChild<QRadioButton*>("radioKeepBoth")->setChecked(true);
        dialog->findChild<QCheckBox*>("saveSettings")->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    });
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.second, "Corrections complete, 1 photo saved.");
    EXPECT_EQ(savedInOut(), 1);
    EXPECT_TRUE(QSettings().value("bShouldUsePreservedSettings").toBool());

    // The next save asks nothing and saves beside the first.
    auto again = saveWithAnswer(false, true, [](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(again.first, 0);
    EXPECT_EQ(again.second, "Corrections complete, 1 photo saved.");
    EXPECT_EQ(savedInOut(), 2);

    // Forced, the dialog comes; its Cancel starts no save, shows no progress and writes nothing.
    auto* before = w.findChild<QProgressDialog*>();
    ASSERT_NE(before, nullptr);
    before->setObjectName("earlier");
    auto forced = saveWithAnswer(true, false, [](QDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(forced.first, 1);
    EXPECT_EQ(forced.second, "");
    EXPECT_EQ(savedInOut(), 2);
    const QList<QProgressDialog*> progress = w.findChildren<QProgressDialog*>();
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first()->objectName(), "earlier");
    EXPECT_FALSE(progress.first()->isVisible());
    EXPECT_EQ(w.fileManager()->images().size(), 1);
    folderchooser::hook() = nullptr;
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
    SaveFilesTask::savePool()->waitForDone();
    QSettings().clear();
}

// The save dialog starts at JPEG the first time and then at the type of the last save, whichever
// action made it: a PNG chosen in Save As is what the next Save All offers.
TEST(StandaloneWindow, TheSaveTypeIsTheLastSavesWhicheverActionMadeIt)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QSettings().clear();
    QTemporaryDir dir, out;
    const QString a = dir.filePath("rocket.jpg");
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), a));
    folderchooser::hook() = [&](QWidget*, const QString&, const QString&) { return out.path(); };
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->fileList = QStringList{a};
    LMVMainWindow w(nullptr, &params, options);
    ASSERT_TRUE(w.canShow());
    w.show();
    ASSERT_TRUE(waitFor([&] { return !w.pageLoading() && w.currentImage() &&
                                     w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED; }));
    // Runs an action, notes the type its dialog shows and answers it; the offer after a save
    // leaves the photo open.
    auto typeShownBy = [&](QAction* action, bool saves, std::function<void(SaveFileDialog*)> answer) {
        QString shown, offered;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<SaveFileDialog*>(modal)) {
                if (dialog->isVisible() && shown.isEmpty()) {
                    shown = dialog->findChild<QComboBox*>("saveFileType")->currentText();
                    answer(dialog);
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (box->isVisible() && offered.isEmpty()) {
                    offered = box->text();
                    box->reject();
                }
            }
        });
        watch.start();
        action->trigger();
        waitFor([&] { return !shown.isEmpty() && (!saves || !offered.isEmpty()); });
        return std::make_pair(shown, offered);
    };
    const auto saveAs = typeShownBy(w.form()->actionSaveAs, true, [](SaveFileDialog* dialog) {
        dialog->findChild<QComboBox*>("saveLocation")->setCurrentIndex(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>("choose"), Qt::LeftButton);
        auto* type = dialog->findChild<QComboBox*>("saveFileType");
        type->setCurrentIndex(type->findText("PNG"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    });
    EXPECT_EQ(saveAs.first, "JPEG");
    EXPECT_EQ(saveAs.second, "Corrections complete, 1 photo saved.");
    EXPECT_EQ(QDir(out.path()).entryList({"*.png"}, QDir::Files), QStringList{"rocket_Lumivant.png"});
    const auto saveAll = typeShownBy(w.form()->actionSaveAll, false, [](SaveFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(saveAll.first, "PNG");
    folderchooser::hook() = nullptr;
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
    SaveFilesTask::savePool()->waitForDone();
    QSettings().clear();
}

// The closing offer sends the user to the folder only when a write failed there: photographs that
// could not be read are named with the reader's reason instead, whether or not anything was saved.
TEST(StandaloneWindow, TheFolderWarningOnlyWhenAWriteFailed)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    const struct {
        const char* name;
        QStringList files;  // "!" before a name: a file that is no picture
        rlim_t sizeLimit;
        const char* text;
        bool folderWarning;
        const char* line;  // a line of the offer, when the case has one to name
    } cases[] = {
        // Nothing that can be saved: the dialog says so and offers no Save (null text: no offer).
        {"only broken photos", {"!x.jpg", "!y.png"}, RLIM_INFINITY, nullptr, false, nullptr},
        {"a photo saved beside a broken one", {"rocket.jpg", "!x.jpg"}, RLIM_INFINITY,
         "Corrections complete, 1 photo saved.\n1 photo not saved.", false, nullptr},
        {"a write that fails", {"rocket.jpg"}, 4096, "Corrections complete, 0 photos saved.\n1 photo not saved.",
         true, nullptr},
        // The window cannot open a greyscale photograph: the save writes nothing for it either.
        {"a photo the window cannot open", {"camera.png", "rocket.jpg"}, RLIM_INFINITY,
         "Corrections complete, 1 photo saved.\n1 photo not saved.", false,
         "camera.png: greyscale and CMYK images are not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        QTemporaryDir dir;
        QStringList files, broken;
        for (QString name : c.files) {
            const bool noPicture = name.startsWith('!');
            name.remove(0, noPicture ? 1 : 0);
            files << dir.filePath(name);
            if (noPicture) {
                broken << name;
                QFile f(files.last());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("not a picture");
            } else {
                ASSERT_TRUE(QFile::copy(photo(name.toUtf8().constData()), files.last()));
            }
        }
        QLMVParams params(4);
        auto* options = standaloneOptions();
        options->fileList = files;
        LMVMainWindow w(nullptr, &params, options);
        ASSERT_TRUE(w.canShow());
        w.show();
        ASSERT_TRUE(waitFor([&] {
            if (w.fileManager()->images().size() != files.size() || w.pageLoading() || !w.currentImage())
                return false;
            for (const SharedLmvImage& image : w.fileManager()->images())
                if (image->loadStatus() != LmvImage::EDITED_LOADED && image->loadStatus() != LmvImage::LOAD_FAILED)
                    return false;
            return true;
        }));
        // A file-size limit fails the write itself (the folder accepts new files).
        struct rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = before;
        limited.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString text, info, count;
        QPixmap offer;
        bool saveOffered = false;
        dialogtest::onNextModal([&](QDialog* dialog) {
            count = dialog->findChild<QLabel*>("fileCountLabel")->text();
            saveOffered = dialog->findChild<QPushButton*>("saveButton")->isEnabled();
            if (!c.text) {
                dialog->findChild<QPushButton*>("cancelButton")->click();
                return;
            }
            onNextMessageBox([&](QMessageBox* message) {
                text = message->text();
                info = message->informativeText();
                offer = message->grab();  // written once the size limit is gone
                message->reject();
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
        });
        QMetaObject::invokeMethod(&w, "saveFiles", Q_ARG(QList<SharedLmvImage>, w.fileManager()->images()),
                                  Q_ARG(bool, true));
        if (!c.text) {
            // Also with remembered choices, which save without the dialog, the dialog says it.
            QSettings().setValue("bShouldUsePreservedSettings", true);
            dialogtest::onNextModal([&](QDialog* dialog) {
                count += '|' + dialog->findChild<QLabel*>("fileCountLabel")->text();
                dialog->findChild<QPushButton*>("cancelButton")->click();
            });
            QMetaObject::invokeMethod(&w, "saveFiles", Q_ARG(QList<SharedLmvImage>, w.fileManager()->images()),
                                      Q_ARG(bool, false));
            EXPECT_EQ(count.toStdString(), "Nothing to save: none of the 2 photos could be opened.|"
                                           "Nothing to save: none of the 2 photos could be opened.");
            EXPECT_FALSE(saveOffered);
            EXPECT_EQ(w.findChild<QProgressDialog*>(), nullptr) << "no save started";
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "nothing written";
            setrlimit(RLIMIT_FSIZE, &before);
            signal(SIGXFSZ, oldHandler);
            w.cancelPreloading();
            QThreadPool::globalInstance()->waitForDone();
            continue;
        }
        EXPECT_TRUE(saveOffered);
        const bool offered = waitFor([&] { return !text.isEmpty(); });
        SaveFilesTask::savePool()->waitForDone();
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldHandler);
        ASSERT_TRUE(offered);
        if (!qEnvironmentVariable("LMV_SCREENSHOT_DIR").isEmpty())
            offer.save(qEnvironmentVariable("LMV_SCREENSHOT_DIR") + "/standalone-summary-" +
                       QString(c.name).replace(' ', '-') + ".png");
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(info.contains("verify the folder where the images will be saved"), c.folderWarning)
            << info.toStdString();
        // Each photograph not saved is named once, by its name (the reader's reason names it by its path).
        for (const QString& name : broken) {
            EXPECT_TRUE(info.contains(name)) << name.toStdString() << " is not named in " << info.toStdString();
            EXPECT_FALSE(info.contains(dir.filePath(name))) << info.toStdString();
        }
        if (c.line) {
            EXPECT_TRUE(info.split('\n').contains(c.line)) << info.toStdString();
        }
        EXPECT_EQ(QDir(dir.path()).entryList({"camera_Lumivant*"}), QStringList());
        if (c.folderWarning) {
            EXPECT_TRUE(info.contains("rocket.jpg: cannot save")) << info.toStdString();
        }
        w.cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
    }
    QSettings().clear();
}

// The command-line program's platform mode corrects as the application does: a photograph saved
// through the save dialog at its defaults and the same photograph through `lmv-correct --platform`
// give the same pixels.
TEST(StandaloneWindow, SaveAtTheDialogDefaultsMatchesTheCommandLineProgram)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "bmp", "png"});
    QSettings().clear();
    QTemporaryDir dir;
    const std::vector<const char*> names{"chelsea_orient6.jpg", "coffee.png"};
    QStringList originals;
    for (const char* name : names) {
        originals << dir.filePath(name);
        ASSERT_TRUE(QFile::copy(photo(name), originals.last()));
    }
    QLMVParams params(4);
    auto* options = standaloneOptions();
    options->fileList = originals;
    LMVMainWindow w(nullptr, &params, options);
    ASSERT_TRUE(w.canShow());
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().size() == 2 && !w.pageLoading() && w.currentImage() &&
                                     w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED; }));
    QString offered;
    dialogtest::onNextModal([&](QDialog* dialog) {
        onNextMessageBox([&](QMessageBox* message) {
            offered = message->text();
            message->reject();
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    });
    QMetaObject::invokeMethod(&w, "saveFiles", Q_ARG(QList<SharedLmvImage>, w.fileManager()->images()),
                              Q_ARG(bool, true));
    ASSERT_TRUE(waitFor([&] { return !offered.isEmpty(); }));
    EXPECT_EQ(offered, "Corrections complete, 2 photos saved.");

    for (const char* name : names) {
        const QString base = QFileInfo(QString::fromUtf8(name)).completeBaseName();
        const QString saved = dir.filePath(base + "_Lumivant.jpg");
        const QString corrected = dir.filePath(base + "_cli.jpg");
        QProcess program;
        program.start(QStringLiteral(LMV_CORRECT_PROGRAM), {"--platform", photo(name), corrected});
        ASSERT_TRUE(program.waitForFinished(-1)) << name;
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        const QImage fromWindow(saved), fromProgram(corrected);
        ASSERT_FALSE(fromWindow.isNull()) << saved.toStdString();
        ASSERT_FALSE(fromProgram.isNull()) << corrected.toStdString();
        EXPECT_EQ(fromWindow.size(), fromProgram.size()) << name;
        EXPECT_TRUE(fromWindow.convertToFormat(QImage::Format_RGB888) ==
                    fromProgram.convertToFormat(QImage::Format_RGB888))
            << name << ": the program's pixels differ from the window's save";
    }
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
    SaveFilesTask::savePool()->waitForDone();
    QSettings().clear();
}

}  // namespace
