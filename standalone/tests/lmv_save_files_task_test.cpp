// The standalone save task on real files: names by rule and counter, the three overwrite modes
// with the collision dialog, images of one save that share a name, stop(), a failed save that
// keeps the old target, and the 16-bit request that stays with the save.
#include "BitmapUtils.h"
#include "DialogTestHelpers.h"
#include "Executor.h"
#include "LmvSaveFilesTask.h"
#include "LoaderTestHelpers.h"
#include "SaveTaskTestHelpers.h"

#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tiffio.h>

#include <set>

using namespace loadertest;

namespace {

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The task's own destination rule, called as start() calls it.
struct Probe : LmvSaveFilesTask {
    using LmvSaveFilesTask::LmvSaveFilesTask;
    using LmvSaveFilesTask::getDestinationPath;
    using LmvSaveFilesTask::getRawParams;
    using LmvSaveFilesTask::getLmvSaveSettings;
};

class StandaloneSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useStagedEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath("out");
    }

    QString put(const char* photoName, const QString& relative)
    {
        const QString to = dir.filePath(relative);
        QDir().mkpath(QFileInfo(to).absolutePath());
        EXPECT_TRUE(QFile::copy(photo(photoName), to));
        return to;
    }

    SaveDialogOptions options(int rule, const QString& custom, int overwrite, int type = 0)
    {
        SaveDialogOptions o;
        o.saveLocationOption = 1;
        o.customSaveLocation = out;
        o.fileNameOption = rule;
        o.customFileName = custom;
        o.overwriteMode = overwrite;
        o.saveTypeOption = type;
        o.lmvSaveSettings.fJpegQuality = 0.93f;
        return o;
    }

    static SharedLmvImage doc(const QString& path)
    {
        SharedLmvImage image = document(path);
        image->setNeedsCategoryPreset(false);
        return image;
    }

    struct Result {
        QList<QString> saved;
        QList<int> statuses;
        int failed = -1;
        bool finished = false;
        QList<SaveFilesTask::NotSaved> notSaved;
    };

    Result run(const QList<SharedLmvImage>& images, const SaveDialogOptions& o)
    {
        Result r;
        auto task = LmvSaveFilesTask::create(images, o);
        QObject::connect(task.data(), &SaveFilesTask::fileProcessed, task.data(),
                         [&r](int status, QString, QString) { r.statuses << status; });
        QObject::connect(task.data(), &SaveFilesTask::saveFinished, task.data(),
                         [&r](QList<SharedLmvImage>, QList<QString> paths, int failed) {
                             r.saved = paths;
                             r.failed = failed;
                             r.finished = true;
                         });
        task->start();
        EXPECT_TRUE(waitFor([&r] { return r.finished; }));
        r.notSaved = task->notSaved();
        return r;
    }

    QStringList outFiles() const { return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    QString out;
};

}  // namespace

TEST_F(StandaloneSave, FileNamesByRule)
{
    Probe task({}, SaveDialogOptions{});
    struct Case {
        int rule;
        const char* custom;
        const char* source;
        int type;
        int counter;
        const char* expected;
    };
    const Case cases[] = {
        {1, "Trip", "/p/a.jpg", 0, 1, "Trip1.jpg"},       {1, "Trip", "/p/b.png", 0, 3, "Trip3.jpg"},
        {1, "", "/p/a.jpg", 0, 2, "2.jpg"},               {0, "", "/p/IMG_0001.CR2", 2, 1, "IMG_0001_Lumivant.tif"},
        {2, "-edit", "/p/IMG_0001.CR2", 5, 1, "IMG_0001-edit.png"}, {0, "", "/p/a.JPEG", 3, 1, "a_Lumivant.jpg"},
        {0, "", "/p/a.b.png", 4, 1, "a.b_Lumivant.png"},   {0, "", "/p/scan.bmp", 3, 1, "scan_Lumivant.tif"},
        {0, "", "/p/x.jpg", 9, 1, "x_Lumivant.jpg"},
        // A "%N" in the typed name or the photograph's is text, never a place for the counter.
        {1, "Trip%2", "/p/a.jpg", 0, 1, "Trip%21.jpg"},   {1, "a%1b", "/p/a.jpg", 0, 4, "a%1b4.jpg"},
        {1, "%3", "/p/a.jpg", 0, 2, "%32.jpg"},          {2, "-%1", "/p/x%2.CR2", 5, 1, "x%2-%1.png"},
        {0, "", "/p/f%1%2.jpg", 0, 1, "f%1%2_Lumivant.jpg"},
    };
    for (const Case& c : cases) {
        SaveDialogOptions o;
        o.fileNameOption = c.rule;
        o.customFileName = c.custom;
        o.saveTypeOption = c.type;
        EXPECT_EQ(task.getNewFileName(o, c.source, c.counter), c.expected) << c.source;
    }
}

// A picture with some texture, of the given colour model: a grey or a palette PNG, a grey JPEG
// (through Qt's writers), a grey or CMYK TIFF (through libtiff, which Qt does not write CMYK with).
QString pictureOfModel(const QString& path, const char* kind)
{
    const int w = 96, h = 64;
    const QByteArray k(kind);
    if (k.startsWith("tiff")) {
        const bool cmyk = k == "tiff-cmyk";
        const int samples = cmyk ? 4 : 1;
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
        EXPECT_NE(tif, nullptr);
        if (!tif)
            return path;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_MINISBLACK);
        std::vector<uint8_t> row(size_t(w) * samples);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w * samples; ++x)
                row[size_t(x)] = uint8_t((x * 7 + y * 3 + (x * y) % 11) & 0xff);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFClose(tif);
        return path;
    }
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb((x * 5) & 0xff, (y * 4) & 0xff, ((x * y) % 13) * 19));
    if (k == "jpeg-grey" || k == "png-grey")
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    else if (k == "png-palette")
        picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    EXPECT_TRUE(picture.save(path, k.startsWith("jpeg") ? "JPEG" : k.startsWith("bmp") ? "BMP" : "PNG")) << kind;
    return path;
}

// The window and the save take a photograph by one rule: of every colour model the reader tells,
// in each type that holds it, a photograph is saved exactly when the window's loader opens it; one
// the window cannot open writes nothing and is counted among those not saved with the window's
// reason ("'camera.png': greyscale and CMYK images are not supported").
TEST_F(StandaloneSave, APhotographIsSavedExactlyWhenTheWindowOpensIt)
{
    namespace io = lmv::imageio;
    QDir().mkpath(dir.filePath("src"));
    const QStringList fixtures = {
        put("rocket.jpg", "src/rgb-jpeg.jpg"),
        put("chelsea.png", "src/rgb-png.png"),
        put("coffee_rgb16.tif", "src/rgb16.tif"),
        put("camera.png", "src/camera.png"),
        pictureOfModel(dir.filePath("src/grey-jpeg.jpg"), "jpeg-grey"),
        pictureOfModel(dir.filePath("src/grey-tiff.tif"), "tiff-grey"),
        pictureOfModel(dir.filePath("src/cmyk.tif"), "tiff-cmyk"),
        pictureOfModel(dir.filePath("src/palette.png"), "png-palette"),
        pictureOfModel(dir.filePath("src/scan.bmp"), "bmp"),
    };
    // Each fixture is of the model it stands for, and every model the reader tells has one.
    std::set<int> models;
    for (const QString& path : fixtures) {
        io::Image image;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::readImage(QFile::encodeName(path).toStdString(), image, info, error))
            << path.toStdString() << ": " << error;
        models.insert(int(info.model));
    }
    for (int m = int(io::ColorModel::Rgb); m <= int(io::ColorModel::Indexed); ++m)
        EXPECT_TRUE(models.count(m)) << "no fixture of colour model " << m;

    QList<SharedLmvImage> images;
    QMap<QString, QString> refusedBy;  // the window's reason, by photograph
    for (const QString& path : fixtures) {
        images << doc(path);
        LmvBitmap pixels;
        int iso = -1, orientation = 1;
        bool flash = false, hasModel = false;
        std::string model, why;
        if (!BitmapUtils::sRGBA8imageFromFileName(QFile::encodeName(path).toStdString(), pixels, &iso, &orientation,
                                                  &flash, &model, &hasModel, &why))
            refusedBy[path] = QString::fromStdString(why);
    }
    ASSERT_TRUE(refusedBy.contains(dir.filePath("src/camera.png")));
    EXPECT_EQ(refusedBy[dir.filePath("src/camera.png")],
              "'" + dir.filePath("src/camera.png") + "': greyscale and CMYK images are not supported");
    ASSERT_LT(refusedBy.size(), fixtures.size()) << "the window opens none of them";

    const Result r = run(images, options(0, QString(), 0));
    EXPECT_EQ(r.failed, refusedBy.size());
    EXPECT_EQ(int(outFiles().size()), fixtures.size() - refusedBy.size()) << outFiles().join(' ').toStdString();
    QMap<QString, SaveFilesTask::NotSaved> notSaved;
    for (const SaveFilesTask::NotSaved& one : r.notSaved)
        notSaved[one.fromPath] = one;
    EXPECT_EQ(notSaved.size(), refusedBy.size());
    for (const QString& path : fixtures) {
        SCOPED_TRACE(path.toStdString());
        const QString written = out + "/" + QFileInfo(path).completeBaseName() + "_Lumivant.jpg";
        if (refusedBy.contains(path)) {
            EXPECT_FALSE(QFile::exists(written));
            ASSERT_TRUE(notSaved.contains(path));
            EXPECT_EQ(notSaved[path].reason, refusedBy[path]);
            EXPECT_FALSE(notSaved[path].writeFailed);
        } else {
            EXPECT_TRUE(QFile::exists(written));
            EXPECT_FALSE(notSaved.contains(path)) << notSaved.value(path).reason.toStdString();
        }
    }
    // Every photograph is reported to the progress, the refused ones as failures.
    EXPECT_EQ(r.statuses.size(), fixtures.size());
    EXPECT_EQ(int(r.statuses.count(0)), fixtures.size() - refusedBy.size());
}

// A summary names a photograph once: a reason that names it by its path says it by its name.
TEST(SaveSummary, EachPhotographIsNamedOnce)
{
    const QString path = QStringLiteral("/photos/trip/cut.jpg");
    const struct {
        QString reason;
        QString line;
    } cases[] = {
        {"'" + path + "' is a truncated JPEG file", "cut.jpg is a truncated JPEG file"},
        {"'" + path + "': greyscale and CMYK images are not supported",
         "cut.jpg: greyscale and CMYK images are not supported"},
        {"the raw data of '" + path + "' is damaged: tile 2 of 4", "the raw data of 'cut.jpg' is damaged: tile 2 of 4"},
        {"cannot save '/out/cut_Lumivant.jpg': the disk is full", "cut.jpg: cannot save '/out/cut_Lumivant.jpg': the disk is full"},
        {"cancelled", "cut.jpg: cancelled"},
        // Another photograph's path is not this one's.
        {"'/photos/cut.jpg' is a truncated JPEG file", "cut.jpg: '/photos/cut.jpg' is a truncated JPEG file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFilesTask::summaryLine({path, c.reason}), c.line);
}

TEST_F(StandaloneSave, ThreeImagesWithACustomNameAndCounter)
{
    const QList<SharedLmvImage> images = {doc(put("rocket.jpg", "src/a.jpg")), doc(put("chelsea.png", "src/b.png")),
                                          doc(put("coffee.png", "src/c.png"))};
    const Result r = run(images, options(1, "Trip", 0));
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(outFiles(), QStringList({"Trip1.jpg", "Trip2.jpg", "Trip3.jpg"}));
    EXPECT_EQ(QImageReader(out + "/Trip2.jpg").size(), QSize(451, 300));
}

// "Stop": the second image's name exists and the user cancels it; the third keeps its number.
TEST_F(StandaloneSave, CancelledCollisionSkipsOnlyThatImage)
{
    QDir().mkpath(out);
    QFile::copy(photo("coffee.png"), out + "/Trip2.jpg");
    const QByteArray old = bytes(out + "/Trip2.jpg");
    const QList<SharedLmvImage> images = {doc(put("rocket.jpg", "src/a.jpg")), doc(put("chelsea.png", "src/b.png")),
                                          doc(put("coffee.png", "src/c.png"))};
    int asked = 0;
    dialogtest::onNextModal([&asked](QDialog* d) {
        ++asked;
        QTest::mouseClick(d->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    });
    const Result r = run(images, options(1, "Trip", 2));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(outFiles(), QStringList({"Trip1.jpg", "Trip2.jpg", "Trip3.jpg"}));
    EXPECT_EQ(bytes(out + "/Trip2.jpg"), old);
    // The user declined: no fault of the folder or of the write.
    ASSERT_EQ(r.notSaved.size(), 1);
    EXPECT_EQ(r.notSaved[0].fromPath, dir.filePath("src/b.png"));
    EXPECT_EQ(r.notSaved[0].reason, "cancelled when its name was taken");
    EXPECT_FALSE(r.notSaved[0].writeFailed);
}

// The collision dialog's four answers as the task turns them into targets.
TEST_F(StandaloneSave, CollisionResultsBecomeTargets)
{
    QDir().mkpath(out);
    const QString taken = out + "/a_Lumivant.jpg";
    QFile::copy(photo("rocket.jpg"), taken);
    Probe task({}, SaveDialogOptions{});
    const SaveDialogOptions ask = options(0, QString(), 2);
    const std::vector<std::pair<const char*, QString>> cases = {{"cancelButton", QString()},
                                                                {"keepBothButton", out + "/a_Lumivant-1.jpg"},
                                                                {"changeNameButton", out + "/renamed.jpg"},
                                                                {"replaceExistingButton", taken}};
    for (const auto& [button, expected] : cases) {
        SCOPED_TRACE(button);
        dialogtest::onNextModal([button = button](QDialog* d) {
            d->findChild<QLineEdit*>("newNameLineEdit")->setText("renamed");
            QTest::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        EXPECT_EQ(task.getFilePathAfterResolvingConflicts(ask, taken), expected);
    }
}

TEST_F(StandaloneSave, KeepBothCountsPastTakenNamesAndFolders)
{
    QDir().mkpath(out);
    for (const char* name : {"IMG_0001_Lumivant.jpg", "IMG_0001_Lumivant-1.jpg"})
        QFile::copy(photo("rocket.jpg"), out + "/" + name);
    QDir(out).mkdir("IMG_0001_Lumivant-2.jpg");  // a folder of the name counts as taken
    Probe task({}, SaveDialogOptions{});
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(options(0, QString(), 1), out + "/IMG_0001_Lumivant.jpg"),
              out + "/IMG_0001_Lumivant-3.jpg");
    EXPECT_EQ(task.addCounterToFileName(out + "/a-1.jpg"), out + "/a-1-1.jpg");
    // Replace existing leaves the path as it is.
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(options(0, QString(), 0), out + "/IMG_0001_Lumivant.jpg"),
              out + "/IMG_0001_Lumivant.jpg");
}

// Two images of one save with one name: the later one is numbered even under "Replace
// existing", which still replaces an older file.
// Whatever lies at a name takes it, not only a file or a folder: a FIFO, a socket or a link
// that leads nowhere is counted past (it was replaced by the save's rename), and stays.
TEST_F(StandaloneSave, ANameHeldByAnythingIsCountedPastAndStays)
{
    QDir().mkpath(out);
    ASSERT_EQ(::mkfifo(QFile::encodeName(out + "/Trip1.jpg").constData(), 0600), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(out + "/Trip1-1.jpg").constData()), 0);
    const Result r = run({doc(put("rocket.jpg", "src/a.jpg"))}, options(1, "Trip", 1));
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.saved, QList<QString>{out + "/Trip1-2.jpg"});
    EXPECT_EQ(QImageReader(out + "/Trip1-2.jpg").size(), QSize(640, 427));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(out + "/Trip1.jpg").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(QFile::encodeName(out + "/Trip1-1.jpg").constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(StandaloneSave, ImagesOfOneSaveNeverReplaceEachOther)
{
    const QList<SharedLmvImage> images = {doc(put("rocket.jpg", "a/x.jpg")), doc(put("chelsea.png", "b/x.png"))};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QFile::copy(photo("coffee.png"), out + "/x_Lumivant.jpg");  // an older file
        const Result r = run(images, options(0, QString(), mode));
        EXPECT_EQ(r.failed, 0);
        // Replace existing replaces the older file; keep both keeps it.
        const QString first = out + (mode == 0 ? "/x_Lumivant.jpg" : "/x_Lumivant-1.jpg");
        const QString second = out + (mode == 0 ? "/x_Lumivant-1.jpg" : "/x_Lumivant-2.jpg");
        EXPECT_EQ(QImageReader(first).size(), QSize(640, 427));
        EXPECT_EQ(QImageReader(second).size(), QSize(451, 300));
        if (mode == 1) {
            EXPECT_EQ(bytes(out + "/x_Lumivant.jpg"), bytes(photo("coffee.png")));
        }
    }
}

TEST_F(StandaloneSave, SubFolderAndSameFolderLocations)
{
    const QString a = put("rocket.jpg", "src/IMG_0001.jpg");
    SaveDialogOptions o = options(0, QString(), 0);
    o.saveLocationOption = 0;
    o.putInSubFolder = true;
    o.subfolderName = "Corrected";
    Result r = run({doc(a)}, o);
    EXPECT_EQ(r.saved, QList<QString>({dir.filePath("src/Corrected/IMG_0001_Lumivant.jpg")}));
    o.putInSubFolder = false;
    r = run({doc(a)}, o);
    EXPECT_EQ(r.saved, QList<QString>({dir.filePath("src/IMG_0001_Lumivant.jpg")}));
    EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
}

TEST_F(StandaloneSave, UnusableCustomFolderSavesNothing)
{
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QList<SharedLmvImage> images = {doc(put("rocket.jpg", "src/a.jpg")), doc(put("chelsea.png", "src/b.png"))};
    for (const QString& folder : {dir.filePath("blocker/out"), QString(), QString("relative")}) {
        SaveDialogOptions o = options(0, QString(), 0);
        o.customSaveLocation = folder;
        const Result r = run(images, o);
        EXPECT_EQ(r.failed, 2);
        EXPECT_TRUE(r.statuses.isEmpty());
        // Each photograph with the folder as its reason, a fault the user may look for there.
        ASSERT_EQ(r.notSaved.size(), 2);
        for (const SaveFilesTask::NotSaved& one : r.notSaved) {
            EXPECT_TRUE(one.writeFailed) << one.reason.toStdString();
            if (!folder.startsWith('/')) {
                EXPECT_EQ(one.reason, "the save folder \"" + folder + "\" is not a full folder path");
            }
        }
        EXPECT_EQ(r.notSaved[0].fromPath, dir.filePath("src/a.jpg"));
        EXPECT_EQ(r.notSaved[1].fromPath, dir.filePath("src/b.png"));
    }
}

// The save writes beside the target and renames: a failure leaves the old file whole.
TEST_F(StandaloneSave, FailedSaveLeavesTheOldTargetIntact)
{
    QDir().mkpath(out);
    const QString target = out + "/broken_Lumivant.jpg";
    QFile::copy(photo("rocket.jpg"), target);
    const QString bad = dir.filePath("src/broken.jpg");
    QDir().mkpath(dir.filePath("src"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const Result r = run({doc(bad)}, options(0, QString(), 0));
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.statuses.size(), 1);
    EXPECT_NE(r.statuses.at(0), 0);
    EXPECT_EQ(bytes(target), bytes(photo("rocket.jpg")));
    EXPECT_EQ(outFiles(), QStringList({"broken_Lumivant.jpg"}));  // no temporary left behind
}

TEST_F(StandaloneSave, StopSavesNothingMore)
{
    const QList<SharedLmvImage> images = {doc(put("rocket.jpg", "src/a.jpg")), doc(put("chelsea.png", "src/b.png"))};
    auto task = LmvSaveFilesTask::create(images, options(0, QString(), 0));
    QSignalSpy processed(task.data(), &SaveFilesTask::fileProcessed);
    QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
    savetest::startAndStopBeforeThePoolRuns(*task);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_EQ(processed.size(), 0);
    EXPECT_TRUE(outFiles().isEmpty());
}

// The 16-bit request is the save's own: the image's record is not changed.
TEST_F(StandaloneSave, SixteenBitRequestStaysWithTheSave)
{
    SharedLmvImage image = doc(put("rocket.jpg", "src/a.jpg"));
    image->rawParams()->iBitDepth = 0;
    for (int type : {2, 4, 0}) {
        Probe task({image}, options(0, QString(), 0, type));
        const QSharedPointer<LMVRAWParams> params = task.getRawParams(image);
        EXPECT_NE(params.data(), image->rawParams().data());
        EXPECT_EQ(params->iBitDepth, type == 0 ? 0 : 1);
        EXPECT_EQ(image->rawParams()->iBitDepth, 0);
    }
    SaveDialogOptions o = options(0, QString(), 0);
    o.lmvSaveSettings = LMVSaveSettings{true, 3, 0.93f, 4, 0, 0, false, false, 0, 0};
    Probe task({}, o);
    const LMVSaveSettings s = task.getLmvSaveSettings();
    EXPECT_TRUE(s.bResize);
    EXPECT_EQ(s.iResizeMode, 3);
    EXPECT_EQ(s.iColorSpace, 4);
}
