// The export helper's window on a list file: Save corrects every open photograph over its file
// with a progress dialog counting them; a photograph that cannot be written is named and the
// run is not reported as a success. With LMV_SCREENSHOT_DIR set, the steps are written there.
#include "InputFileParser.h"
#include "LRMainWindow.h"
#include "LoaderTestHelpers.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "PresetLookup.h"
#include "QLMVParams.h"
#include "ApplicationFont.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

using namespace loadertest;

namespace {

// Copies of the test photographs `names` in `dir`, by their own names.
QStringList copiesIn(const QTemporaryDir& dir, std::initializer_list<const char*> names)
{
    QStringList paths;
    for (const char* name : names) {
        paths << dir.filePath(name);
        QFile::copy(photo(name), paths.last());
    }
    return paths;
}

void screenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        widget->grab().save(folder + "/" + name + ".png");
    }
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MainWindowOptions* listOptions(const QString& listFile)
{
    InputFileParser parser(listFile);
    EXPECT_TRUE(parser.parse());
    auto* o = new MainWindowOptions;
    o->hasFileControls = true;
    o->preloadImages = true;
    o->preloadSizeRatio = 3;
    o->fileList = parser.files();
    o->defaultPresetName = getPresetWithName(parser.preset())->name(QString());
    return o;
}

// Follows the bar of every progress dialog shown while it lives.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(std::function<void(QProgressDialog*, int)> seen) : m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && !m_followed.contains(dialog)) {
            m_followed << dialog;
            auto* bar = dialog->findChild<QProgressBar*>();
            connect(bar, &QProgressBar::valueChanged, this, [this, dialog](int v) { m_seen(dialog, v); });
            if (bar->value() >= bar->minimum())
                m_seen(dialog, bar->value());
        }
        return false;
    }

private:
    std::function<void(QProgressDialog*, int)> m_seen;
    QList<QProgressDialog*> m_followed;
};

// The export ends the application's event loop; without one running (as here) the request
// would end the next dialog's loop at once. The application's own loop takes it back.
void clearQuitRequest()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
}

// How closely two pictures of one size follow each other: the correlation of their grey values
// on a coarse grid, so that a correction's change of colour and tone counts for little.
double likeness(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8).scaled(64, 64);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8).scaled(64, 64);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int n = 64 * 64;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            const double u = x.constScanLine(r)[c], v = y.constScanLine(r)[c];
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    const double cov = sxy / n - (sx / n) * (sy / n);
    const double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n);
    return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0.0;
}

bool loaded(LRMainWindow& w, int count)
{
    return waitFor([&] {
        return w.fileManager()->images().size() == count && !w.pageLoading() && w.currentImage() &&
               w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED;
    });
}

// Lets the window go with nothing of it still running.
void endWindow(LRMainWindow& w)
{
    clearQuitRequest();
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
}

// A photograph that corrects and a BMP (scene.bmp, written as scene.jpg) in `dir`, and the options
// that open both, preloaded.
void openPhotographAndBmp(const QTemporaryDir& dir, QString& good, QString& bmp, MainWindowOptions*& options)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    good = dir.filePath("rocket.jpg");
    bmp = dir.filePath("scene.bmp");
    QFile::copy(photo("rocket.jpg"), good);
    ASSERT_TRUE(QImage(photo("rocket_sky.png")).convertToFormat(QImage::Format_RGB888).save(bmp, "BMP"));
    options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->fileList = QStringList{good, bmp};
}

TEST(ExportHelperWindow, ListFileExportWritesEveryPhotographInPlace)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QStringList paths = copiesIn(dir, {"rocket.jpg", "chelsea.png", "coffee_rgb16.tif"});
    const QString list = dir.filePath("export.txt");
    {
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        f.write(("header\nZentro '21\nx\n0.8\n" + paths.join('\n') + '\n').toUtf8());
    }
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, listOptions(list));
    ASSERT_TRUE(w.canShow());
    EXPECT_EQ(w.form()->applyButton->text(), "Save All");
    w.resize(1280, 820);
    w.show();
    ASSERT_TRUE(loaded(w, 3));
    spin(300);
    screenshot(&w, "lr-list-window");

    // Every value the export's progress dialog takes, with a picture of each.
    QList<int> counted;
    ProgressWatch watch([&](QProgressDialog* progress, int value) {
        counted << value;
        screenshot(progress, QString("lr-progress-%1").arg(value));
    });
    QMetaObject::invokeMethod(&w, "slotApplyActivated");

    EXPECT_EQ(counted, (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(w.failedPaths().isEmpty());
    for (const QString& p : paths) {
        EXPECT_NE(bytesOf(p), bytesOf(photo(QFileInfo(p).fileName().toUtf8().constData()))) << p.toStdString();
        // The whole picture is written, never a crop of it.
        const QImage written(p);
        EXPECT_FALSE(written.isNull());
        const QImage original(photo(QFileInfo(p).fileName().toUtf8().constData()));
        EXPECT_EQ(written.size(), original.size()) << p.toStdString();
        // Neither mirrored nor turned: the written picture follows the original, not its mirror image.
        EXPECT_GT(likeness(written, original), likeness(written, original.mirrored(true, false)) + 0.1)
            << p.toStdString();
        EXPECT_GT(likeness(written, original), likeness(written, original.mirrored(false, true)) + 0.1)
            << p.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);  // nothing beside them
    EXPECT_TRUE(QFile::exists(Environment::getLastPresetFilePath()));
    endWindow(w);
}

// The values the progress box's bar was painted with, in order, each once.
class PaintedProgress : public QObject {
public:
    PaintedProgress() { qApp->installEventFilter(this); }
    ~PaintedProgress() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* bar = qobject_cast<QProgressBar*>(watched);
        if (bar && event->type() == QEvent::Paint && qobject_cast<QProgressDialog*>(bar->window()) &&
            (values.isEmpty() || values.last() != bar->value()))
            values << bar->value();
        return false;
    }
    QList<int> values;
};

// The export runs on the window's own thread: the box must be painted with each count before
// the next photograph starts, from 0 on, not only once two are written.
TEST(ExportHelperWindow, TheProgressBoxIsPaintedWithEveryCount)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QStringList paths = copiesIn(dir, {"rocket.jpg", "chelsea.png", "coffee_rgb16.tif"});
    const QString list = dir.filePath("export.txt");
    {
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        f.write(("header\nZentro '21\nx\n0.8\n" + paths.join('\n') + '\n').toUtf8());
    }
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, listOptions(list));
    w.resize(1280, 820);
    w.show();
    ASSERT_TRUE(loaded(w, 3));
    spin(300);

    PaintedProgress painted;
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    EXPECT_EQ(painted.values, (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(w.failedPaths().isEmpty());
    endWindow(w);
}

TEST(ExportHelperWindow, UnwrittenPhotographIsNamed)
{
    QTemporaryDir dir;
    QString good, bmp;
    MainWindowOptions* options = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPhotographAndBmp(dir, good, bmp, options));
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(loaded(w, 2));
    // The BMP would be written as scene.jpg, a name another photograph took meanwhile.
    const QString other = dir.filePath("scene.jpg");
    QFile::copy(photo("chelsea_orient6.jpg"), other);
    const QByteArray bmpBefore = bytesOf(bmp);

    QString named;
    auto* poll = new QTimer(&w);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>()) {
            if (!box->isVisible() || box->objectName() != "largeMessageBox")
                continue;
            poll->stop();
            named = box->informativeText();
            screenshot(box, "lr-not-written");
            box->accept();
        }
    });
    poll->start();
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    EXPECT_EQ(w.failedPaths(), QStringList{bmp});
    EXPECT_EQ(named, "scene.bmp: its corrected copy scene.jpg would replace another file");
    EXPECT_EQ(bytesOf(other), bytesOf(photo("chelsea_orient6.jpg")));
    EXPECT_EQ(bytesOf(bmp), bmpBefore);
    EXPECT_NE(bytesOf(good), bytesOf(photo("rocket.jpg")));
    endWindow(w);
}

// A photograph that cannot be read is named with the reader's reason, not as one that could not
// be written, and stays as it was.
TEST(ExportHelperWindow, AnUnreadablePhotographIsNamedWithTheReadersReason)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG", "DNG"});
    QTemporaryDir dir;
    const QString good = dir.filePath("rocket.jpg"), broken = dir.filePath("broken.jpg");
    QFile::copy(photo("rocket.jpg"), good);
    // A camera raw, which the helper opens no raw library for; its first directory holds a
    // picture the image reading could take for the photograph.
    const QString raw = dir.filePath("shot.dng");
    QFile::copy(photo("coffee_rgb16.tif"), raw);
    const QByteArray rawBefore = bytesOf(raw);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, '\x5a'));
    }
    const QByteArray brokenBefore = bytesOf(broken);
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->fileList = QStringList{good, broken, raw};
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(loaded(w, 3));

    QString text, named;
    // Behind the summary the progress box stays, full and modal to the window.
    int progressValue = -2, progressMaximum = -2;
    Qt::WindowModality modality = Qt::ApplicationModal;
    auto* poll = new QTimer(&w);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>()) {
            if (!box->isVisible() || box->objectName() != "largeMessageBox")
                continue;
            poll->stop();
            text = box->text();
            named = box->informativeText();
            for (QProgressDialog* progress : w.findChildren<QProgressDialog*>()) {
                progressValue = progress->value();
                progressMaximum = progress->maximum();
                modality = progress->windowModality();
            }
            box->accept();
        }
    });
    poll->start();
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    EXPECT_EQ(w.failedPaths(), (QStringList{broken, raw}));
    EXPECT_EQ(text, "2 photographs were not corrected and stay as they were:");
    EXPECT_EQ(progressMaximum, 3);
    EXPECT_EQ(progressValue, 3);
    EXPECT_EQ(modality, Qt::WindowModal);
    const QStringList lines = named.split('\n');
    ASSERT_EQ(lines.size(), 2) << named.toStdString();
    // Each is named once, by its name (the reasons name the file by its path).
    EXPECT_TRUE(lines[0].startsWith("broken.jpg")) << named.toStdString();
    EXPECT_FALSE(named.contains(dir.path())) << named.toStdString();
    EXPECT_EQ(named.indexOf("written"), -1) << named.toStdString();
    EXPECT_GT(lines[0].size(), QString("broken.jpg: ").size() + 5);
    EXPECT_EQ(lines[1], "shot.dng is a camera raw file: open it in LumivantOmnis or develop it with lmv-develop first");
    EXPECT_EQ(bytesOf(broken), brokenBefore);
    EXPECT_EQ(bytesOf(raw), rawBefore);
    EXPECT_FALSE(QFile::exists(dir.filePath("shot.jpg")));
    EXPECT_NE(bytesOf(good), bytesOf(photo("rocket.jpg")));
    endWindow(w);
}

// The window and its Save All take a photograph by one rule with the application's: a greyscale
// PNG or TIFF, which the window showed it could not open, is not written over (the save's own
// decoder would take it); the closing box names each, and its bytes stay as they were.
TEST(ExportHelperWindow, SaveAllKeepsThePhotographsTheWindowCouldNotOpen)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QString good = dir.filePath("rocket.jpg"), png = dir.filePath("camera.png"), tif = dir.filePath("grey.tif");
    QFile::copy(photo("rocket.jpg"), good);
    QFile::copy(photo("camera.png"), png);
    const QImage grey(photo("camera.png"));
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    ASSERT_TRUE(grey.save(tif, "TIFF"));
    const QByteArray pngBefore = bytesOf(png), tifBefore = bytesOf(tif);
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->fileList = QStringList{good, png, tif};
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(loaded(w, 3));
    // The window said of each that it could not open it, and why.
    for (int i = 1; i < 3; ++i) {
        const SharedLmvImage image = w.fileManager()->images().at(i);
        ASSERT_TRUE(waitFor([&] { return image->loadStatus() == LmvImage::LOAD_FAILED; })) << i;
        EXPECT_TRUE(image->loadFailure().endsWith("greyscale and CMYK images are not supported"))
            << image->loadFailure().toStdString();
    }

    QString text, named;
    auto* poll = new QTimer(&w);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>()) {
            if (!box->isVisible() || box->objectName() != "largeMessageBox")
                continue;
            poll->stop();
            text = box->text();
            named = box->informativeText();
            screenshot(box, "lr-grey-not-written");
            box->accept();
        }
    });
    poll->start();
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    EXPECT_EQ(w.failedPaths(), (QStringList{png, tif}));
    EXPECT_EQ(text, "2 photographs were not corrected and stay as they were:");
    EXPECT_EQ(named, "camera.png: greyscale and CMYK images are not supported\n"
                     "grey.tif: greyscale and CMYK images are not supported");
    EXPECT_EQ(bytesOf(png), pngBefore);
    EXPECT_EQ(bytesOf(tif), tifBefore);
    EXPECT_NE(bytesOf(good), bytesOf(photo("rocket.jpg")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"camera.png", "grey.tif", "rocket.jpg"}));
    endWindow(w);
}

// A Cancel in the progress box stops the export before the next photograph: the one being
// written is finished, the ones after it stay as they were and are named as cancelled.
TEST(ExportHelperWindow, CancelInTheProgressBoxStopsBeforeTheNextPhotograph)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QStringList paths = copiesIn(dir, {"rocket.jpg", "chelsea.png", "coffee_rgb16.tif"});
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->fileList = paths;
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(loaded(w, 3));

    // The user clicks Cancel while the first photograph is written (the box shows 1 of 3 next).
    ProgressWatch watch([&](QProgressDialog* dialog, int value) {
        if (value != 1)
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        screenshot(dialog, "lr-progress-cancel");
        QTimer::singleShot(0, cancel, &QPushButton::click);
    });
    QString text, named;
    auto* poll = new QTimer(&w);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>()) {
            if (!box->isVisible() || box->objectName() != "largeMessageBox")
                continue;
            poll->stop();
            text = box->text();
            named = box->informativeText();
            box->accept();
        }
    });
    poll->start();
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    ASSERT_FALSE(w.failedPaths().isEmpty());
    EXPECT_TRUE(text.startsWith("Correcting cancelled: ")) << text.toStdString();
    // Every photograph not corrected is named as cancelled and kept; every other one is written.
    const QStringList lines = named.split('\n');
    EXPECT_EQ(lines.size(), w.failedPaths().size());
    EXPECT_EQ(w.failedPaths().last(), paths.last());
    for (const QString& p : paths) {
        const QByteArray original = bytesOf(photo(QFileInfo(p).fileName().toUtf8().constData()));
        if (w.failedPaths().contains(p)) {
            EXPECT_EQ(bytesOf(p), original) << p.toStdString();
            EXPECT_TRUE(lines.contains(QFileInfo(p).fileName() + ": cancelled")) << named.toStdString();
        } else {
            EXPECT_NE(bytesOf(p), original) << p.toStdString();
        }
    }
    EXPECT_NE(bytesOf(paths.first()), bytesOf(photo("rocket.jpg")));
    endWindow(w);
}

// The colour that covers most of a picture, and the largest grey-level distance from it.
std::pair<QRgb, int> groundAndSpread(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++count[img.pixel(x, y)];
    QRgb ground = 0;
    int most = 0, spread = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        spread = qMax(spread, qAbs(qGray(it.key()) - qGray(ground)));
    return {ground, spread};
}

// In the application's style the boxes over the dark window are dark with readable text: the
// progress box while the photographs are written, and the summary box with its OK button (which
// came up light, its look taken before the box had its name).
TEST(ExportHelperWindow, TheProgressAndSummaryBoxesAreDark)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    const QFont font = QApplication::font();
    ASSERT_TRUE(useWindowFont());
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    auto restore = qScopeGuard([font] {
        qApp->setStyleSheet(QString());
        QApplication::setFont(font);
    });
    QTemporaryDir dir;
    const QString good = dir.filePath("rocket.jpg"), broken = dir.filePath("broken.jpg");
    QFile::copy(photo("rocket.jpg"), good);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, '\x5a'));
    }
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    options->fileList = QStringList{good, broken};
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(loaded(w, 2));

    bool progressSeen = false;
    ProgressWatch watch([&](QProgressDialog* dialog, int) {
        if (progressSeen)
            return;
        progressSeen = true;
        const QImage picture = dialog->grab().toImage();
        const auto [ground, spread] = groundAndSpread(picture);
        EXPECT_LT(qGray(ground), 80) << "a light progress box: " << std::hex << ground;
        auto* label = dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const auto [labelGround, labelSpread] =
            groundAndSpread(picture.copy(QRect(label->mapTo(dialog, QPoint(0, 0)), label->size())));
        EXPECT_GE(labelSpread, 120) << "its text does not read";
        EXPECT_LT(qAbs(qGray(labelGround) - qGray(ground)), 40);
        picture.save(QDir(shotcheck::folder()).filePath(QStringLiteral("lr-progress.png")));
    });
    bool boxSeen = false;
    auto* poll = new QTimer(&w);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>()) {
            if (!box->isVisible() || box->objectName() != "largeMessageBox")
                continue;
            poll->stop();
            boxSeen = true;
            QApplication::processEvents();
            const QImage picture = box->grab().toImage();
            const auto [ground, spread] = groundAndSpread(picture);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            EXPECT_NE(ok, nullptr);
            if (ok) {
                const auto [button, buttonSpread] = groundAndSpread(ok->grab().toImage());
                EXPECT_LT(qGray(ground), 80);
                EXPECT_LT(qAbs(qGray(button) - qGray(ground)), 40) << "a light button on a dark box: " << std::hex << button;
                EXPECT_GE(buttonSpread, 120);
            }
            picture.save(QDir(shotcheck::folder()).filePath(QStringLiteral("lr-summary.png")));
            box->accept();
        }
    });
    poll->start();
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(boxSeen);
    endWindow(w);
}

// Close, and the window closed by its close button, end the program with status 0 and write
// nothing: not the photographs, not the last-used preset (a caller tells a cancel by the files).
TEST(ExportHelperWindow, CancelWritesNothing)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    for (const bool byCloseButton : {false, true}) {
        SCOPED_TRACE(byCloseButton ? "the close button" : "Close");
        QTemporaryDir dir;
        const QStringList paths = copiesIn(dir, {"rocket.jpg", "chelsea.png"});
        const QString last = Environment::getLastPresetFilePath();
        QDir().mkpath(QFileInfo(last).path());
        {
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<kept/>");
        }
        auto* options = new MainWindowOptions;
        options->hasFileControls = true;
        options->preloadImages = true;
        options->fileList = paths;
        QLMVParams params(4);
        LRMainWindow w(nullptr, &params, options);
        w.show();
        ASSERT_TRUE(loaded(w, 2));

        QTimer::singleShot(0, &w, [&w, byCloseButton] {
            if (byCloseButton)
                w.close();
            else
                QMetaObject::invokeMethod(&w, "slotCancelActivated");
        });
        QTimer limit;  // this loop's only: it goes with the iteration
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(20000);
        EXPECT_EQ(qApp->exec(), 0);
        for (const QString& p : paths)
            EXPECT_EQ(bytesOf(p), bytesOf(photo(QFileInfo(p).fileName().toUtf8().constData()))) << p.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"chelsea.png", "rocket.jpg"}));
        EXPECT_EQ(bytesOf(last), QByteArray("<kept/>"));
        EXPECT_TRUE(w.failedPaths().isEmpty());
        w.cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
    }
}

// "Apply" in a window without photographs is an export of nothing: it ends with success, and the
// last preset stays as it was.
TEST(ExportHelperWindow, ApplyingAnEmptyWindowEndsWithSuccessAndWritesNothing)
{
    useStagedEngine();
    const QString last = Environment::getLastPresetFilePath();
    QDir().mkpath(QFileInfo(last).path());
    {
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<kept/>");
    }
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(w.fileManager()->images().isEmpty());
    QTimer::singleShot(0, &w, [&w] { QMetaObject::invokeMethod(&w, "slotApplyActivated"); });
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_EQ(bytesOf(last), QByteArray("<kept/>"));
    EXPECT_TRUE(w.failedPaths().isEmpty());
}

// Files sent by a later helper process: into an empty window the first of them becomes the
// photograph shown; into a window with a photograph they join the list and the one shown stays.
// A single file from the system's open request is always shown.
TEST(ExportHelperWindow, LaterFilesAreShownOnlyInAnEmptyWindow)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QString a = dir.filePath("rocket.jpg"), b = dir.filePath("chelsea.png"), c = dir.filePath("coffee.jpg");
    QFile::copy(photo("rocket.jpg"), a);
    QFile::copy(photo("chelsea.png"), b);
    QFile::copy(photo("rocket.jpg"), c);
    auto* options = new MainWindowOptions;
    options->hasFileControls = true;
    options->preloadImages = true;
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    spin(50);
    ASSERT_TRUE(w.fileManager()->images().isEmpty());

    w.openFiles({a});
    ASSERT_TRUE(loaded(w, 1));
    EXPECT_EQ(w.currentImage()->filePath(), a);

    w.openFiles({b});
    ASSERT_TRUE(waitFor([&] { return w.fileManager()->images().size() == 2; }));
    spin(200);
    ASSERT_TRUE(w.currentImage());
    EXPECT_EQ(w.currentImage()->filePath(), a);
    EXPECT_EQ(w.fileManager()->currentImage()->filePath(), a);

    QString one = c;
    w.openFile(one);
    ASSERT_TRUE(waitFor([&] {
        return w.fileManager()->images().size() == 3 && w.currentImage() && w.currentImage()->filePath() == c;
    }));
    EXPECT_EQ(w.fileManager()->currentImage()->filePath(), c);
    w.cancelPreloading();
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace

// The last-used preset is written as the preset it is: a built-in (read-only) preset stays
// read-only when read back, so the next window cannot edit the built-in one in place.
TEST(ExportHelperWindow, SaveAllKeepsTheLastPresetsReadOnlyFlag)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QString path = dir.filePath("rocket.jpg");
    QFile::copy(photo("rocket.jpg"), path);
    const QString list = dir.filePath("export.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("header\nZentro '21\nx\n0.8\n" + path + '\n').toUtf8());
    }
    const QString last = Environment::getLastPresetFilePath();
    QDir().mkpath(QFileInfo(last).path());
    QFile::remove(last);
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, listOptions(list));
    ASSERT_TRUE(w.canShow());
    w.show();
    ASSERT_TRUE(loaded(w, 1));
    ASSERT_TRUE(w.currentImage()->preset());
    const bool builtIn = w.currentImage()->preset()->readOnly || w.currentImage()->preset()->readOnly4;
    ASSERT_TRUE(builtIn);
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    EXPECT_TRUE(w.failedPaths().isEmpty());
    const QByteArray written = bytesOf(last);
    ASSERT_FALSE(written.isEmpty());
    QXmlStreamReader reader(written);
    QSharedPointer<Preset> back;
    while (!reader.atEnd() && !back)
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("profile"))
            back = Preset::fromXml(reader, false, 1.0f);
    ASSERT_TRUE(back) << written.constData();
    EXPECT_EQ(back->readOnly, w.currentImage()->preset()->readOnly) << written.constData();
    EXPECT_EQ(back->readOnly4, w.currentImage()->preset()->readOnly4) << written.constData();
    endWindow(w);
}

// On a small screen the top bar still shows which preset the list applied: its button lies whole
// within the preset strip, at every width down to a 1024-pixel screen.
TEST(ExportHelperWindow, TheListsPresetShowsInTheTopBarOnASmallScreen)
{
    useStagedEngine();
    Environment::setSupportedFileTypes({"JPEG", "TIF", "BMP", "PNG"});
    QTemporaryDir dir;
    const QString path = dir.filePath("rocket.jpg");
    QFile::copy(photo("rocket.jpg"), path);
    for (const char* preset : {"Zentro Classic", "Zentro Soft"}) {
        SCOPED_TRACE(preset);
        const QString list = dir.filePath("export.txt");
        {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(("header\n" + QByteArray(preset) + "\nx\n0.8\n" + path.toUtf8() + '\n'));
        }
        QLMVParams params(4);
        LRMainWindow w(nullptr, &params, listOptions(list));
        ASSERT_TRUE(w.canShow());
        w.resize(1280, 720);
        w.show();
        ASSERT_TRUE(loaded(w, 1));
        ASSERT_EQ(w.currentImage()->preset()->name(QString()), preset);
        for (const int width : {1280, 1024}) {
            SCOPED_TRACE(width);
            w.resize(width, 720);
            spin(100);
            auto* area = w.form()->presetCarousel->findChild<QScrollArea*>();
            ASSERT_NE(area, nullptr);
            QToolButton* lit = nullptr;
            for (QToolButton* button : area->widget()->findChildren<QToolButton*>())
                if (button->isChecked())
                    lit = button;
            ASSERT_NE(lit, nullptr) << "no preset is lit";
            // Its name, maybe cut short to the button's width.
            const QString name = lit->text();
            EXPECT_TRUE(name == preset || (name.endsWith(QChar(0x2026)) && QString(preset).startsWith(name.chopped(1))))
                << name.toStdString();
            const QRect shown(lit->mapTo(area->viewport(), QPoint(0, 0)), lit->size());
            EXPECT_TRUE(area->viewport()->rect().contains(shown))
                << "the lit preset lies at " << shown.x() << ".." << shown.right() << " of a strip "
                << area->viewport()->width() << " wide";
            screenshot(&w, QString("lr-top-bar-%1-%2").arg(width).arg(QString(preset).replace(' ', '-')));
        }
        endWindow(w);
    }
}

// While the warning names what was not corrected, the progress box behind it stays full: every
// photograph was gone through, none is still to come.
TEST(ExportHelperWindow, TheProgressStaysFullWhileTheFailuresAreNamed)
{
    QTemporaryDir dir;
    QString good, bmp;
    MainWindowOptions* options = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPhotographAndBmp(dir, good, bmp, options));
    QLMVParams params(4);
    LRMainWindow w(nullptr, &params, options);
    w.show();
    ASSERT_TRUE(loaded(w, 2));
    QFile::copy(photo("chelsea_orient6.jpg"), dir.filePath("scene.jpg"));  // the BMP's output name, taken

    bool seen = false;
    QList<QPair<int, int>> bars;  // value, maximum of each progress box shown meanwhile
    auto* poll = new QTimer(&w);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        for (QMessageBox* box : w.findChildren<QMessageBox*>()) {
            if (!box->isVisible() || box->objectName() != "largeMessageBox")
                continue;
            poll->stop();
            seen = true;
            for (QProgressDialog* progress : w.findChildren<QProgressDialog*>())
                if (progress->isVisible())
                    bars << qMakePair(progress->value(), progress->maximum());
            box->accept();
        }
    });
    poll->start();
    QMetaObject::invokeMethod(&w, "slotApplyActivated");
    ASSERT_TRUE(seen);
    EXPECT_EQ(w.failedPaths(), QStringList{bmp});
    EXPECT_EQ(bars, (QList<QPair<int, int>>{{2, 2}}));
    endWindow(w);
}
