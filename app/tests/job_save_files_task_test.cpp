// The job save task on real files: output and backup modes on a job folder with a sub-folder,
// numbered names, the originals that must survive a failed backup, a save onto the source
// itself and shared targets, and the base task's signals (stop, all skipped, per-image preset).
#include "Executor.h"
#include "JobSaveFilesTask.h"
#include "LMVPlatform.h"
#include "LoaderTestHelpers.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SaveAdmission.h"
#include "SaveTaskTestHelpers.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <sys/mount.h>
#include <unistd.h>

using namespace loadertest;

namespace {
// No save runs on the save pool.
bool savesIdle() { return SaveFilesTask::savePool()->activeThreadCount() == 0; }

// The lock a task's saves take to record what they did.
struct TaskLock : SaveFilesTask {
    static QMutex& of(SaveFilesTask& task) { return task.*(&TaskLock::mutex); }
};
}  // namespace

namespace {

using Output = JobConfiguration::OutputMode;
using Backup = JobConfiguration::BackupMode;

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool decodes(const QString& path)
{
    QImageReader reader(path);
    return !reader.read().isNull();
}

class JobSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useStagedEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        src = m_root.filePath("job");
        ASSERT_TRUE(QDir().mkpath(src + "/sub"));
    }

    QString put(const char* photoName, const QString& relative)
    {
        const QString to = src + "/" + relative;
        QDir().mkpath(QFileInfo(to).absolutePath());
        EXPECT_TRUE(QFile::copy(photo(photoName), to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return to;
    }

    JobConfiguration config(Output out, const QString& outFolder, Backup backup, const QString& backupFolder)
    {
        JobConfiguration c;
        c.sourceFolder = QDir(src);
        c.outputMode = out;
        c.outputFolder = outFolder;
        c.backupMode = backup;
        c.backupFolder = backupFolder;
        return c;
    }

    static SharedLmvImage doc(const QString& path)
    {
        SharedLmvImage image = document(path);
        image->setNeedsCategoryPreset(false);
        return image;
    }

    struct Result {
        int failed = -1;
        QList<QString> saved;
        QList<int> statuses;
        bool finished = false;
    };

    Result run(const QList<QString>& paths, const JobConfiguration& c)
    {
        QList<SharedLmvImage> images;
        for (const QString& p : paths)
            images << doc(p);
        return run(images, c);
    }

    Result run(const QList<SharedLmvImage>& images, const JobConfiguration& c)
    {
        Result r;
        auto task = JobSaveFilesTask::create(images, c, false);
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
        drain(savesIdle);  // the deletions queued behind the last result
        return r;
    }

    // Every file below the temporary root, relative to it.
    std::set<std::string> files() const
    {
        std::set<std::string> out;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        const QDir root(m_root.path());
        while (it.hasNext())
            out.insert(root.relativeFilePath(it.next()).toStdString());
        return out;
    }

    QTemporaryDir m_root;
    QString src;
};

}  // namespace

// Every output mode with every backup mode, on a job folder with a sub-folder.
TEST_F(JobSave, OutputAndBackupModesPlaceEveryFile)
{
    struct Case {
        Output out;
        Backup backup;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Output::Absolute, Backup::Absolute, {"out/a.jpg", "out/sub/b.png", "bak/a.jpg", "bak/sub/b.png"}},
        {Output::Absolute, Backup::Relative,
         {"out/a.jpg", "out/sub/b.png", "job/Originals/a.jpg", "job/Originals/b.png"}},
        {Output::Absolute, Backup::Delete, {"out/a.jpg", "out/sub/b.png"}},
        {Output::Absolute, Backup::Leave, {"out/a.jpg", "out/sub/b.png", "job/a.jpg", "job/sub/b.png"}},
        {Output::Relative, Backup::Absolute, {"job/Corrected/a.jpg", "job/Corrected/b.png", "bak/a.jpg", "bak/sub/b.png"}},
        {Output::Relative, Backup::Relative,
         {"job/Corrected/a.jpg", "job/Corrected/b.png", "job/Originals/a.jpg", "job/Originals/b.png"}},
        {Output::Relative, Backup::Delete, {"job/Corrected/a.jpg", "job/Corrected/b.png"}},
        {Output::Relative, Backup::Leave, {"job/Corrected/a.jpg", "job/Corrected/b.png", "job/a.jpg", "job/sub/b.png"}},
        // Overwrite never deletes: the corrected file is where the original was.
        {Output::Overwrite, Backup::Absolute, {"job/a.jpg", "job/sub/b.png", "bak/a.jpg", "bak/sub/b.png"}},
        {Output::Overwrite, Backup::Relative, {"job/a.jpg", "job/sub/b.png", "job/Originals/a.jpg", "job/Originals/b.png"}},
        {Output::Overwrite, Backup::Delete, {"job/a.jpg", "job/sub/b.png"}},
        {Output::Overwrite, Backup::Leave, {"job/a.jpg", "job/sub/b.png"}},
    };
    const QByteArray rocket = bytes(photo("rocket.jpg")), chelsea = bytes(photo("chelsea.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.out) * 10 + int(c.backup));
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(src + "/sub");
        const QString a = put("rocket.jpg", "a.jpg"), b = put("chelsea.png", "sub/b.png");
        const QString outFolder = c.out == Output::Absolute ? m_root.filePath("out") : QString("Corrected");
        const QString bakFolder = c.backup == Backup::Absolute ? m_root.filePath("bak") : QString("Originals");
        const Result r = run({a, b}, config(c.out, outFolder, c.backup, bakFolder));
        EXPECT_EQ(r.failed, 0);
        EXPECT_EQ(r.statuses, QList<int>({0, 0}));
        EXPECT_EQ(files(), c.expected);
        for (const std::string& f : c.expected) {
            const QString path = m_root.filePath(QString::fromStdString(f));
            EXPECT_TRUE(decodes(path)) << f;
            const bool isCopy = f.rfind("bak/", 0) == 0 || f.find("Originals") != std::string::npos ||
                                (c.out != Output::Overwrite && f.rfind("job/", 0) == 0 && f.find("Corrected") == std::string::npos);
            if (isCopy)
                EXPECT_EQ(bytes(path), QFileInfo(path).suffix() == "jpg" ? rocket : chelsea) << f;
            else
                EXPECT_NE(bytes(path), QFileInfo(path).suffix() == "jpg" ? rocket : chelsea) << f;
        }
    }
}

TEST_F(JobSave, BackupCollisionsGetNumberedNames)
{
    const QString a = put("rocket.jpg", "a.jpg");
    QDir().mkpath(m_root.filePath("bak"));
    QFile::copy(photo("chelsea.png"), m_root.filePath("bak/a.jpg"));
    QFile::copy(photo("chelsea.png"), m_root.filePath("bak/a_1.jpg"));
    const Result r = run({a}, config(Output::Relative, "Corrected", Backup::Absolute, m_root.filePath("bak")));
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(bytes(m_root.filePath("bak/a_2.jpg")), bytes(photo("rocket.jpg")));
    EXPECT_EQ(bytes(m_root.filePath("bak/a.jpg")), bytes(photo("chelsea.png")));
    EXPECT_FALSE(QFileInfo::exists(a));
}

// A "%1" or "%2" in the photograph's name or its folder's is text: the numbered name keeps it.
TEST_F(JobSave, NumberedNamesKeepPlaceholderLikeText)
{
    const QString x = put("rocket.jpg", "x%1y.jpg"), r = put("chelsea.png", "r%2s.jpg");
    const QString backups = m_root.filePath("bak%1");
    QDir().mkpath(backups);
    QFile::copy(photo("coffee.png"), backups + "/x%1y.jpg");
    QFile::copy(photo("coffee.png"), backups + "/r%2s.jpg");
    const Result result = run({x, r}, config(Output::Relative, "Corrected", Backup::Absolute, backups));
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(bytes(backups + "/x%1y_1.jpg"), bytes(photo("rocket.jpg")));
    EXPECT_EQ(bytes(backups + "/r%2s_1.jpg"), bytes(photo("chelsea.png")));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files, QDir::Name),
              QStringList({"r%2s.jpg", "r%2s_1.jpg", "x%1y.jpg", "x%1y_1.jpg"}));
    EXPECT_EQ(QDir(m_root.path()).entryList({"bak*"}, QDir::Dirs), QStringList({"bak%1"}));
}

// The copy's error text is translated; whether the name is taken is asked of the file system.
TEST_F(JobSave, NumberedBackupUnderAGermanTranslation)
{
    QTranslator german;
    ASSERT_TRUE(german.load("qtbase_de", QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&german);
    const QString a = put("rocket.jpg", "a.jpg");
    QDir().mkpath(m_root.filePath("bak"));
    QFile::copy(photo("chelsea.png"), m_root.filePath("bak/a.jpg"));
    const Result r = run({a}, config(Output::Relative, "Corrected", Backup::Absolute, m_root.filePath("bak")));
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(bytes(m_root.filePath("bak/a_1.jpg")), bytes(photo("rocket.jpg")));
    EXPECT_FALSE(QFileInfo::exists(a));  // moved: the copy exists
}

// An original whose backup could not be made is never deleted.
TEST_F(JobSave, FailedBackupKeepsTheOriginal)
{
    QFile blocker(m_root.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<QString> backupFolders = {m_root.filePath("blocker/bak"), QString(), "relative/bak"};
    // A read-only folder: permissions bind everyone but root; for root, a read-only mount.
    const QString readOnly = m_root.filePath("ro");
    QDir().mkpath(readOnly);
    bool mounted = false;
    if (geteuid() != 0) {
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        backupFolders.push_back(readOnly);
    } else if (mount("tmpfs", QFile::encodeName(readOnly).constData(), "tmpfs", MS_RDONLY, "size=64k") == 0) {
        mounted = true;
        backupFolders.push_back(readOnly);
    }
    for (const QString& folder : backupFolders) {
        SCOPED_TRACE(folder.toStdString());
        const QString a = put("rocket.jpg", "a.jpg");
        const Result r = run({a}, config(Output::Relative, "Corrected", Backup::Absolute, folder));
        EXPECT_EQ(r.failed, 0);
        EXPECT_TRUE(decodes(src + "/Corrected/a.jpg"));
        EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
        QFile::remove(a);
        QFile::remove(src + "/Corrected/a.jpg");
    }
    if (mounted)
        umount2(QFile::encodeName(readOnly).constData(), MNT_DETACH);
}

// A copy that comes out shorter or longer than its source is removed and counts as no copy: the
// backup failed, so the job keeps the original.
TEST_F(JobSave, ACopyOfAnotherSizeIsNotKept)
{
    struct Case {
        int change;  // bytes the copy gains or loses
        bool kept;
    };
    static int change = 0;
    const auto original = JobSaveFilesTask::copyContents;
    JobSaveFilesTask::copyContents = [](const QString& from, const QString& to) {
        QByteArray data = bytes(from);
        data.resize(data.size() + change);
        QFile f(to);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    };
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, false}, Case{-100, false}}) {
        SCOPED_TRACE(c.change);
        change = c.change;
        const QString a = put("rocket.jpg", "a.jpg");
        const QString copy = JobSaveFilesTask::copyFileCreateDirectoriesIfNeeded(a, m_root.filePath("copies/a.jpg"));
        EXPECT_EQ(!copy.isEmpty(), c.kept);
        EXPECT_EQ(QFileInfo::exists(m_root.filePath("copies/a.jpg")), c.kept);
        // A job that backs up, then deletes the original.
        const Result r = run({a}, config(Output::Relative, "Corrected", Backup::Absolute, m_root.filePath("bak")));
        EXPECT_EQ(r.failed, 0);
        EXPECT_EQ(QFileInfo::exists(m_root.filePath("bak/a.jpg")), c.kept);
        EXPECT_EQ(QFileInfo::exists(a), !c.kept);
        if (!c.kept) {
            EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
        }
        QDir(m_root.filePath("copies")).removeRecursively();
        QDir(m_root.filePath("bak")).removeRecursively();
        QDir(src + "/Corrected").removeRecursively();
        QFile::remove(a);
    }
    JobSaveFilesTask::copyContents = original;
}

// A name held by a file, a link to a file or a link to nothing is taken: the output and the
// backup copy get numbered names, and the entry holding the name stays as it was.
TEST_F(JobSave, ANameHeldByAnyEntryIsTaken)
{
    enum class Occupant { File, Link, DanglingLink };
    const QByteArray chelsea = bytes(photo("chelsea.png"));
    for (const Occupant occupant : {Occupant::File, Occupant::Link, Occupant::DanglingLink}) {
        SCOPED_TRACE(int(occupant));
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(src);
        const QString a = put("rocket.jpg", "a.jpg");
        const QString out = m_root.filePath("out"), bak = m_root.filePath("bak");
        QDir().mkpath(out);
        QDir().mkpath(bak);
        const QString elsewhere = m_root.filePath("elsewhere.png");
        if (occupant != Occupant::DanglingLink) {
            ASSERT_TRUE(QFile::copy(photo("chelsea.png"), elsewhere));
        }
        for (const QString& held : {out + "/a.jpg", bak + "/a.jpg"}) {
            if (occupant == Occupant::File)
                ASSERT_TRUE(QFile::copy(photo("chelsea.png"), held));
            else
                ASSERT_TRUE(QFile::link(elsewhere, held));
        }
        const Result r = run({a}, config(Output::Absolute, out, Backup::Absolute, bak));
        EXPECT_EQ(r.failed, 0);
        EXPECT_TRUE(decodes(out + "/a_1.jpg"));
        EXPECT_EQ(bytes(bak + "/a_1.jpg"), bytes(photo("rocket.jpg")));
        for (const QString& held : {out + "/a.jpg", bak + "/a.jpg"}) {
            const QFileInfo info(held);
            EXPECT_EQ(info.isSymLink(), occupant != Occupant::File) << held.toStdString();
            if (occupant == Occupant::File) {
                EXPECT_EQ(bytes(held), chelsea) << held.toStdString();
            }
        }
        EXPECT_EQ(QFileInfo::exists(elsewhere), occupant != Occupant::DanglingLink);
        if (occupant == Occupant::Link) {
            EXPECT_EQ(bytes(elsewhere), chelsea);
        }
    }
}

// When the original goes after a save: only when the job deletes or backs up to elsewhere, the
// save succeeded, its file is there and is not the original itself, and the asked-for backup exists.
TEST_F(JobSave, TheOriginalGoesOnlyAfterAGoodSaveElsewhere)
{
    enum To { ToOutput, ToNothing, ToOriginal, ToLinkToOriginal };
    const struct {
        const char* name;
        Output out;
        Backup backup;
        int status;
        To to;
        bool backupMissing;
        bool deleted;
    } cases[] = {
        {"delete after a good save", Output::Relative, Backup::Delete, 0, ToOutput, false, true},
        {"backed up after a good save", Output::Absolute, Backup::Relative, 0, ToOutput, false, true},
        {"failed save", Output::Relative, Backup::Delete, -1, ToOutput, false, false},
        {"failed save, status 1", Output::Relative, Backup::Delete, 1, ToOutput, false, false},
        {"no output file", Output::Relative, Backup::Delete, 0, ToNothing, false, false},
        {"output is the original", Output::Relative, Backup::Delete, 0, ToOriginal, false, false},
        {"output is a link to the original", Output::Relative, Backup::Delete, 0, ToLinkToOriginal, false, false},
        {"backup missing", Output::Relative, Backup::Relative, 0, ToOutput, true, false},
        {"leave mode", Output::Relative, Backup::Leave, 0, ToOutput, false, false},
        {"overwrite mode", Output::Overwrite, Backup::Delete, 0, ToOutput, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = put("rocket.jpg", "a.jpg");
        const QString out = m_root.filePath("out.jpg");
        QFile::remove(out);
        QString to = out;
        if (c.to == ToOutput) {
            ASSERT_TRUE(QFile::copy(photo("chelsea.png"), out));
        } else if (c.to == ToOriginal) {
            to = a;
        } else if (c.to == ToLinkToOriginal) {
            ASSERT_TRUE(QFile::link(a, out));
        }
        JobSaveFilesTask::deleteOriginalFile(config(c.out, "Corrected", c.backup, "Originals"), c.status, a, to,
                                             c.backupMissing);
        EXPECT_EQ(!QFileInfo::exists(a), c.deleted);
        QFile::remove(a);
        QFile::remove(out);
    }
}

// Output folder = source folder: the corrected file is the "original"; deleting it would lose it.
TEST_F(JobSave, OutputOntoTheSourceDeletesNothing)
{
    for (Backup backup : {Backup::Delete, Backup::Relative}) {
        SCOPED_TRACE(int(backup));
        const QString a = put("rocket.jpg", "a.jpg");
        for (const auto& c : {config(Output::Relative, ".", backup, "Originals"),
                              config(Output::Absolute, src, backup, "Originals")}) {
            const Result r = run({a}, c);
            EXPECT_EQ(r.failed, 0);
            ASSERT_TRUE(QFileInfo::exists(a));
            EXPECT_TRUE(decodes(a));
            EXPECT_NE(bytes(a), bytes(photo("rocket.jpg")));
        }
        QFile::remove(a);
        QDir(src + "/Originals").removeRecursively();
    }
}

// Backup folder = output folder: the save goes beside the backup, never onto it.
TEST_F(JobSave, SaveNeverWritesOntoItsBackups)
{
    const QString a = put("rocket.jpg", "a.jpg"), b = put("chelsea.png", "b.png");
    const QString shared = m_root.filePath("shared");
    const Result r = run({a, b}, config(Output::Absolute, shared, Backup::Absolute, shared));
    EXPECT_EQ(r.failed, 0);
    const QByteArray rocket = bytes(photo("rocket.jpg")), chelsea = bytes(photo("chelsea.png"));
    EXPECT_TRUE(bytes(shared + "/a.jpg") == rocket || bytes(shared + "/a_1.jpg") == rocket);
    EXPECT_TRUE(bytes(shared + "/b.png") == chelsea || bytes(shared + "/b_1.png") == chelsea);
    EXPECT_EQ(QDir(shared).entryList(QDir::Files).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST_F(JobSave, ImagesSharingATargetGetNumberedNames)
{
    const QString x1 = put("rocket.jpg", "a/x.jpg"), x2 = put("chelsea.png", "b/x.jpg");
    // chelsea is a PNG under a .jpg name: the decoder goes by content.
    const Result r = run({x1, x2}, config(Output::Relative, "out", Backup::Delete, QString()));
    EXPECT_EQ(r.failed, 0);
    const QSet<QString> saved(r.saved.begin(), r.saved.end());
    EXPECT_EQ(saved, QSet<QString>({src + "/out/x.jpg", src + "/out/x_1.jpg"}));
    EXPECT_TRUE(decodes(src + "/out/x.jpg"));
    EXPECT_TRUE(decodes(src + "/out/x_1.jpg"));
    EXPECT_EQ(QImageReader(src + "/out/x.jpg").size(), QSize(640, 427));
    EXPECT_EQ(QImageReader(src + "/out/x_1.jpg").size(), QSize(451, 300));
    EXPECT_FALSE(QFileInfo::exists(x1));
    EXPECT_FALSE(QFileInfo::exists(x2));
}

// A raw file is written as ".jpg": beside its camera JPEG it takes a numbered name.
TEST_F(JobSave, RawBesideItsCameraJpegKeepsTheJpeg)
{
    const std::wstring support = L"/support", cache = L"/cache";
    LMVLIBHANDLE raw = LmvPlatformRawInit(FAKE_DORRIN_PATH, reinterpret_cast<const uint16_t*>(support.c_str()),
                                          reinterpret_cast<const uint16_t*>(cache.c_str()), nullptr);
    ASSERT_NE(raw, nullptr);
    Environment::setRawLibHandle(raw);
    const QString jpeg = put("rocket.jpg", "IMG_0001.jpg");
    const QString cr2 = src + "/IMG_0001.cr2";
    {
        QFile f(cr2);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fake raw bytes");
    }
    const QByteArray camera = bytes(jpeg);
    for (bool rawFirst : {true, false}) {
        SCOPED_TRACE(rawFirst);
        const QList<QString> order = rawFirst ? QList<QString>{cr2} : QList<QString>{jpeg, cr2};
        const Result r = run(order, config(Output::Overwrite, QString(), Backup::Leave, QString()));
        EXPECT_EQ(r.failed, 0);
        if (rawFirst) {
            EXPECT_EQ(bytes(jpeg), camera);  // the camera's JPEG is untouched
        }
        EXPECT_TRUE(decodes(src + "/IMG_0001_1.jpg"));
        EXPECT_TRUE(QFileInfo::exists(cr2));
        QFile::remove(src + "/IMG_0001_1.jpg");
    }
    Environment::setRawLibHandle(nullptr);
    LmvPlatformRawTerminate(raw);
}

TEST_F(JobSave, EmptyOrRelativeAbsoluteFolderWritesNothing)
{
    const QString a = put("rocket.jpg", "a.jpg");
    const auto before = files();
    for (const QString& folder : {QString(), QString("relative/out")}) {
        const Result r = run({a}, config(Output::Absolute, folder, Backup::Delete, QString()));
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.failed, 1);
        EXPECT_TRUE(r.statuses.isEmpty());
        EXPECT_EQ(files(), before);
    }
}

// With no closure posted the save still finishes.
TEST_F(JobSave, AllSkippedSaveFinishes)
{
    auto task = JobSaveFilesTask::create({doc(src + "/a.jpg"), doc(src + "/b.jpg")},
                                         config(Output::Absolute, QString(), Backup::Leave, QString()), false);
    QSignalSpy started(task.data(), &SaveFilesTask::saveStarted);
    QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
    task->start();
    drain(savesIdle);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0).at(0).toInt(), 2);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(2).toInt(), 2);
}

TEST_F(JobSave, EmptyListEmitsNothing)
{
    auto task = JobSaveFilesTask::create({}, config(Output::Relative, "c", Backup::Leave, QString()), false);
    QSignalSpy started(task.data(), &SaveFilesTask::saveStarted);
    QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
    task->start();
    drain(savesIdle);
    EXPECT_EQ(started.size(), 0);
    EXPECT_EQ(finished.size(), 0);
}

// stop() before the pool takes the closures up: nothing is saved or counted, the save ends.
TEST_F(JobSave, StopSavesNothingMore)
{
    const QString a = put("rocket.jpg", "a.jpg"), b = put("chelsea.png", "b.png");
    auto task = JobSaveFilesTask::create({doc(a), doc(b)}, config(Output::Relative, "out", Backup::Delete, QString()),
                                         false);
    QSignalSpy processed(task.data(), &SaveFilesTask::fileProcessed);
    QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
    savetest::startAndStopBeforeThePoolRuns(*task);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_EQ(processed.size(), 0);
    EXPECT_EQ(finished.at(0).at(2).toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(src + "/out/a.jpg"));
    EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
}

// The save works on a copy of the preset taken at start().
TEST_F(JobSave, PresetIsCopiedAtStart)
{
    const QString a = put("rocket.jpg", "a.jpg");
    SharedLmvImage image = doc(a);
    QSharedPointer<Preset> seen;
    auto task = JobSaveFilesTask::create({image}, config(Output::Relative, "out", Backup::Leave, QString()), false);
    bool done = false;
    QObject::connect(task.data(), &SaveFilesTask::presetGenerated, task.data(),
                     [&](QSharedPointer<Preset> p, bool) { seen = p; });
    QObject::connect(task.data(), &SaveFilesTask::saveFinished, task.data(), [&] { done = true; });
    const float before = image->preset()->params(0)->contrast;
    task->start();
    image->preset()->params(0)->contrast = before + 0.5f;
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(seen);
    EXPECT_NE(seen.data(), image->preset().data());
    EXPECT_EQ(seen->params(0)->contrast, before);
}

TEST_F(JobSave, PrepressSettingsAtTheJobQuality)
{
    struct Probe : JobSaveFilesTask {
        using JobSaveFilesTask::JobSaveFilesTask;
        using JobSaveFilesTask::getLmvSaveSettings;
    };
    JobConfiguration c = config(Output::Relative, "out", Backup::Leave, QString());
    c.prepressSettings = LMVSaveSettings{true, 7, 0.5f, 1, 1200, 1800, true, true, 40, 9};
    Probe probe({}, c, false);
    const LMVSaveSettings s = probe.getLmvSaveSettings();
    EXPECT_TRUE(s.bResize);
    EXPECT_EQ(s.iResizeMode, 7);
    EXPECT_FLOAT_EQ(s.fJpegQuality, 0.93f);
    EXPECT_EQ(s.iColorSpace, 3);
    EXPECT_EQ(s.iCustomW, 1200);
    EXPECT_EQ(s.iCustomH, 1800);
    EXPECT_TRUE(s.bSharpen);
    EXPECT_TRUE(s.bAutoShapren);
    EXPECT_EQ(s.iSharpen, 40);
    EXPECT_EQ(s.iCalcValue, 0);
}

TEST_F(JobSave, FailedSaveLeavesTheOriginalAndCounts)
{
    // Not an image: the platform refuses it, and Delete must not touch it.
    const QString bad = src + "/broken.jpg";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const Result r = run({bad}, config(Output::Relative, "out", Backup::Delete, QString()));
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.statuses.size(), 1);
    EXPECT_NE(r.statuses.at(0), 0);
    EXPECT_EQ(bytes(bad), QByteArray("not a picture"));
    EXPECT_FALSE(QFileInfo::exists(src + "/out/broken.jpg"));
}

// Each photo left out is told with its reason and whether the write or the folder was at fault
// (the user may look at the folder) or the photograph itself (it could not be read).
TEST_F(JobSave, EachPhotoLeftOutSaysWhetherTheFolderOrThePhotoWasAtFault)
{
    const QString bad = src + "/broken.jpg";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString a = put("rocket.jpg", "a.jpg");
    {
        // A file where the output folder should be: no folder to write into.
        QFile f(src + "/blocked");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        QString photo;
        JobConfiguration config;
        bool writeFailed;
        QString reasonHas;
    } cases[] = {
        {"unreadable photo", bad, config(Output::Relative, "out", Backup::Leave, QString()), false, QString()},
        {"no folder given", a, config(Output::Absolute, QString(), Backup::Leave, QString()), true,
         QStringLiteral("no place to be saved")},
        {"a file in the folder's place", a, config(Output::Relative, "blocked", Backup::Leave, QString()), true,
         QStringLiteral("does not accept new files")},
    };
    std::vector<std::remove_const_t<std::remove_reference_t<decltype(cases[0])>>> all(std::begin(cases),
                                                                                     std::end(cases));
    // A folder that takes the file but runs out of room while it is written: the write itself
    // failed there (a small file system of its own, where this test may mount one).
    const QString full = m_root.filePath("full");
    QDir().mkpath(full);
    const bool mounted =
        geteuid() == 0 && mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=16k") == 0;
    if (mounted)
        all.push_back({"the disk fills during the write", a, config(Output::Absolute, full, Backup::Leave, QString()),
                       true, QStringLiteral("the disk is full")});
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        auto task = JobSaveFilesTask::create({doc(c.photo)}, c.config, false);
        QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
        task->start();
        ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
        EXPECT_EQ(finished.at(0).at(2).toInt(), 1);
        const QList<SaveFilesTask::NotSaved> notSaved = task->notSaved();
        ASSERT_EQ(notSaved.size(), 1);
        EXPECT_EQ(notSaved.first().fromPath, c.photo);
        EXPECT_FALSE(notSaved.first().reason.isEmpty());
        if (!c.reasonHas.isEmpty()) {
            EXPECT_TRUE(notSaved.first().reason.contains(c.reasonHas)) << notSaved.first().reason.toStdString();
        }
        EXPECT_EQ(notSaved.first().writeFailed, c.writeFailed) << notSaved.first().reason.toStdString();
        drain(savesIdle);
    }
    EXPECT_EQ(bytes(bad), QByteArray("not a picture"));
    if (mounted) {
        EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
            << "nothing left of the failed write";
        umount2(QFile::encodeName(full).constData(), MNT_DETACH);
    }
    EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
}

// A write the writer itself could not finish (here a disk too small for the picture) is the
// folder's fault, as the writer says with "cannot save 'FILE': why"; a photo that could not be read
// is not, and neither leaves anything behind.
TEST_F(JobSave, AWriteTheWriterCouldNotFinishIsTheFoldersFault)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a small disk of its own, which only root can mount";
    const QString small = m_root.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    ASSERT_EQ(mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=16k"), 0);
    const auto unmount = qScopeGuard([&] { umount2(QFile::encodeName(small).constData(), MNT_DETACH); });
    const QString bad = src + "/broken.jpg";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString a = put("rocket.jpg", "a.jpg");
    const struct {
        const char* name;
        QString photo;
        bool writeFailed;
        QString reasonStarts;
    } cases[] = {
        {"a disk too small", a, true, "cannot save '" + small + "/a.jpg': "},
        {"an unreadable photo on it", bad, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = JobSaveFilesTask::create({doc(c.photo)}, config(Output::Absolute, small, Backup::Leave, QString()),
                                             false);
        QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
        task->start();
        ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
        EXPECT_EQ(finished.at(0).at(2).toInt(), 1);
        const QList<SaveFilesTask::NotSaved> notSaved = task->notSaved();
        ASSERT_EQ(notSaved.size(), 1);
        EXPECT_EQ(notSaved.first().fromPath, c.photo);
        if (!c.reasonStarts.isEmpty()) {
            EXPECT_TRUE(notSaved.first().reason.startsWith(c.reasonStarts)) << notSaved.first().reason.toStdString();
        }
        EXPECT_EQ(notSaved.first().writeFailed, c.writeFailed) << notSaved.first().reason.toStdString();
        EXPECT_EQ(QDir(small).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
        drain(savesIdle);
    }
    EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
}

// The last save folder is the folder of the last image of the list, and only when it was saved.
TEST_F(JobSave, LastSaveFolderFollowsTheLastImage)
{
    const QString a = put("rocket.jpg", "a.jpg");
    const QString bad = src + "/z.jpg";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    for (bool lastFails : {false, true}) {
        SCOPED_TRACE(lastFails);
        Environment::saveLastSaveFolder("/nowhere");
        QList<SharedLmvImage> images = {doc(a)};
        if (lastFails)
            images << doc(bad);
        auto task = JobSaveFilesTask::create(images, config(Output::Absolute, m_root.filePath("out"), Backup::Leave,
                                                            QString()), true);
        bool done = false;
        QObject::connect(task.data(), &SaveFilesTask::saveFinished, task.data(), [&] { done = true; });
        task->start();
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(Environment::getLastSaveFolder(), lastFails ? QString("/nowhere") : m_root.filePath("out"));
        QDir(m_root.filePath("out")).removeRecursively();
    }
}

// An image that asks for a category preset is loaded and classified on the pool first; with a
// catalogue that has no category group its own preset is kept and the save goes on.
TEST_F(JobSave, CategoryPresetLoadBeforeTheSave)
{
    const QString a = put("rocket.jpg", "a.jpg");
    SharedLmvImage image = document(a);
    image->setNeedsCategoryPreset(true);
    PresetManager manager;
    image->setPresetManager(&manager);
    const Result r = run(QList<SharedLmvImage>{image}, config(Output::Relative, "out", Backup::Leave, QString()));
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(decodes(src + "/out/a.jpg"));
}

// A Cancel that comes while the photograph is loaded for its category, after the save was let
// through the memory gate, still stops it before anything is written.
TEST_F(JobSave, ACancelDuringTheCategoryLoadWritesNothing)
{
    const QString big = src + "/big.png";
    QImage picture(400, 300, QImage::Format_RGB888);
    picture.fill(QColor(120, 110, 100));
    ASSERT_TRUE(picture.save(big));
    SharedLmvImage image = document(big);
    image->setNeedsCategoryPreset(true);
    PresetManager manager;
    image->setPresetManager(&manager);
    auto task = JobSaveFilesTask::create({image}, config(Output::Relative, "out", Backup::Leave, QString()), false);
    QSignalSpy processed(task.data(), &SaveFilesTask::fileProcessed);
    QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
    ASSERT_EQ(SaveAdmission::global().inside(), 0u);
    // The category's preset is taken under the task's lock: held, the save stops there, after
    // the gate and the category load, however fast the machine is.
    QMutexLocker held(&TaskLock::of(*task));
    task->start();
    // Through the gate, or over already (then the assertion below fails).
    ASSERT_TRUE(waitFor([&] { return SaveAdmission::global().inside() > 0 || !finished.isEmpty(); }));
    ASSERT_GT(SaveAdmission::global().inside(), 0u) << "the save never passed the gate";
    task->stop();
    held.unlock();
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_EQ(processed.size(), 0);
    EXPECT_FALSE(QFileInfo::exists(src + "/out/big.jpg"));
    EXPECT_FALSE(QFileInfo::exists(src + "/out/big.png"));
    const QList<SaveFilesTask::NotSaved> notSaved = task->notSaved();
    ASSERT_EQ(notSaved.size(), 1);
    EXPECT_EQ(notSaved.first().reason, SaveFilesTask::cancelledReason());
    drain(savesIdle);
}

// The numbering of a taken name: counter 0 (or less) is the name itself, then "_N" goes before the
// last suffix only, and a name without a suffix still gets its dot.
TEST(JobSaveNumbering, CandidatesNumberTheBaseNameBeforeTheLastSuffix)
{
    const struct {
        const char* path;
        int counter;
        const char* expected;
    } cases[] = {{"/d/a.jpg", 0, "/d/a.jpg"},          {"/d/a.jpg", -1, "/d/a.jpg"},
                 {"/d/a.jpg", 1, "/d/a_1.jpg"},        {"/d/a.jpg", 12, "/d/a_12.jpg"},
                 {"/d/a.b.tif", 2, "/d/a.b_2.tif"},    {"/d/x%1y.png", 1, "/d/x%1y_1.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.counter));
        EXPECT_EQ(JobSaveFilesTask::numberedCandidate(QString::fromUtf8(c.path), c.counter),
                  QString::fromUtf8(c.expected));
    }
}

// A Cancel that comes before a photo's save begins ends it as cancelled, whatever its folder
// would have said: not counted, not signalled, and not blamed on the folder.
TEST_F(JobSave, ACancelBeforeTheSaveBeginsIsNotAFolderFailure)
{
    const QString a = put("rocket.jpg", "a.jpg");
    {
        // A file where the output folder should be: a save that went on would be refused there.
        QFile f(src + "/blocked");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const char* outFolder : {"blocked", "out"}) {
        SCOPED_TRACE(outFolder);
        auto task = JobSaveFilesTask::create({doc(a)}, config(Output::Relative, outFolder, Backup::Delete, QString()),
                                             false);
        QSignalSpy processed(task.data(), &SaveFilesTask::fileProcessed);
        QSignalSpy finished(task.data(), &SaveFilesTask::saveFinished);
        savetest::startAndStopBeforeThePoolRuns(*task);
        ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
        EXPECT_EQ(processed.size(), 0);
        EXPECT_EQ(finished.at(0).at(2).toInt(), 0);
        const QList<SaveFilesTask::NotSaved> notSaved = task->notSaved();
        ASSERT_EQ(notSaved.size(), 1);
        EXPECT_EQ(notSaved.first().fromPath, a);
        EXPECT_EQ(notSaved.first().reason.toStdString(), SaveFilesTask::cancelledReason().toStdString());
        EXPECT_FALSE(notSaved.first().writeFailed);
        EXPECT_EQ(bytes(a), bytes(photo("rocket.jpg")));
        EXPECT_FALSE(QFileInfo::exists(src + "/out/a.jpg"));
        drain(savesIdle);
    }
}
