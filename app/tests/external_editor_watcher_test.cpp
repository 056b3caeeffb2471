// The outside editor: found through the "ExternalEditorPath" setting, started on the file, and
// each save (through a temporary file and a rename) reloads the document.
#include "Environment.h"
#include "ExternalEditorTestHelpers.h"
#include "ExternalEditorWatcher.h"
#include "ImageLoader.h"
#include "ImageModel.h"
#include "LoaderTestHelpers.h"
#include "TransformModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace loadertest;

namespace {

// Writes the prepared next version ("<file>.next") over the file through a temporary file and
// a rename, as editors save.
const char kStandInEditor[] = "#!/bin/sh\ncp \"$1.next\" \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n";

class ExternalEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useStagedEngine(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_editor = m_dir.filePath("editor.sh");
        QFile f(m_editor);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kStandInEditor);
        f.close();
        QFile::setPermissions(m_editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { QSettings().remove(QStringLiteral("ExternalEditorPath")); }

    // The file's next version: the current one turned a quarter.
    static void prepareTurn(const QString& file)
    {
        QFile::remove(file + ".next");
        const QImage turned = QImage(file).transformed(QTransform().rotate(90));
        ASSERT_TRUE(turned.save(file + ".next", "PNG"));
    }

    static CropSettings someCrop()
    {
        CropSettings crop;
        crop.enabled = true;
        crop.cropRect = QRectF(0.2, 0.1, 0.5, 0.6);
        return crop;
    }

    QTemporaryDir m_dir;
    QString m_editor;
};

}  // namespace

TEST_F(ExternalEditorTest, TheEditorIsTheSettingWhenItIsAnExecutableFile)
{
    QSettings settings;
    settings.remove(QStringLiteral("ExternalEditorPath"));
    EXPECT_EQ(Environment::getPhotoshopPath(), QString());
    settings.setValue(QStringLiteral("ExternalEditorPath"), m_dir.filePath("missing"));
    EXPECT_EQ(Environment::getPhotoshopPath(), QString());
    const QString plain = m_dir.filePath("plain.txt");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    settings.setValue(QStringLiteral("ExternalEditorPath"), plain);
    EXPECT_EQ(Environment::getPhotoshopPath(), QString());
    settings.setValue(QStringLiteral("ExternalEditorPath"), m_dir.path());  // a folder
    EXPECT_EQ(Environment::getPhotoshopPath(), QString());
    settings.setValue(QStringLiteral("ExternalEditorPath"), m_editor);
    EXPECT_EQ(Environment::getPhotoshopPath(), m_editor);
}

TEST_F(ExternalEditorTest, TwoSavesInTheEditorReloadTwiceWithTheCropReset)
{
    QSettings().setValue(QStringLiteral("ExternalEditorPath"), m_editor);
    // A name with a blank and a quote: it reaches the editor as one argument.
    const QString file = m_dir.filePath("my \"cat\".png");
    ASSERT_TRUE(QFile::copy(photo("chelsea.png"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    ImageLoader loader(true);
    SharedLmvImage image = document(file);
    ASSERT_TRUE(settle(loader.loadForDisplay(image)));
    ASSERT_EQ(image->sizeFullRes(), QSize(451, 300));

    ExternalEditorWatcher watcher;
    int reloads = 0;
    QFuture<void> reloaded;
    QObject::connect(&watcher, &ExternalEditorWatcher::imageUpdatedExternally, [&](SharedLmvImage changed) {
        EXPECT_EQ(changed, image);
        ++reloads;
        reloaded = loader.reload(changed);
    });

    // First save: started by the watcher.
    image->setCropSettings(someCrop(), IMMEDIATE);
    int steps = image->undoStack()->count();
    prepareTurn(file);
    watcher.startEditing(image);
    ASSERT_TRUE(waitFor([&] { return reloads == 1 && reloaded.isFinished(); }));
    EXPECT_EQ(image->loadStatus(), LmvImage::EDITED_LOADED);
    EXPECT_EQ(image->sizeFullRes(), QSize(300, 451));
    EXPECT_FALSE(image->cropSettings() != CropSettings());
    EXPECT_EQ(image->undoStack()->count(), steps + 1);

    // Second save in the same editor session: the path must still be watched.
    image->setCropSettings(someCrop(), IMMEDIATE);
    steps = image->undoStack()->count();
    prepareTurn(file);
    ASSERT_EQ(QProcess::execute(m_editor, {file}), 0);
    ASSERT_TRUE(waitFor([&] { return reloads == 2 && reloaded.isFinished(); }));
    EXPECT_EQ(image->sizeFullRes(), QSize(451, 300));
    ASSERT_NE(image->imageModel(), nullptr);
    EXPECT_FALSE(image->cropSettings() != CropSettings());
    EXPECT_EQ(image->undoStack()->count(), steps + 1);
    while (fireSingleShots() > 0) {}  // every retry armed has run: no save is left to report
    EXPECT_EQ(reloads, 2);
    ASSERT_TRUE(settle(loader.unloadForDisplay(image)));
}

// However the editor saves, each save reloads the document once, with the saved picture: a
// rename over a file that another program still holds open (the old file lingers, and the path
// with it, until that program lets go), and a delete with the new file written a moment later.
TEST_F(ExternalEditorTest, EverySaveReloadsOnceWhicheverWayTheEditorSaves)
{
    enum Way { Rename, RenameWhileTheOldFileIsOpen, DeleteThenWriteAnew };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"rename", Rename},
                          {"rename while the old file is open", RenameWhileTheOldFileIsOpen},
                          {"delete, then write anew", DeleteThenWriteAnew}};
    QSettings().remove(QStringLiteral("ExternalEditorPath"));  // the test saves for the editor
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.filePath(QString::number(int(c.way)) + ".png");
        ASSERT_TRUE(QFile::copy(photo("chelsea.png"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

        ImageLoader loader(true);
        SharedLmvImage image = document(file);
        ASSERT_TRUE(settle(loader.loadForDisplay(image)));
        ExternalEditorWatcher watcher;
        auto* watch = watcher.findChild<QFileSystemWatcher*>();
        ASSERT_NE(watch, nullptr);
        int reloads = 0;
        QFuture<void> reloaded;
        QObject::connect(&watcher, &ExternalEditorWatcher::imageUpdatedExternally, [&](SharedLmvImage changed) {
            ++reloads;
            reloaded = loader.reload(changed);
        });
        watcher.startEditing(image);

        std::vector<std::unique_ptr<QFile>> held;
        QSize expected(451, 300);
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(save);
            prepareTurn(file);
            expected.transpose();
            if (c.way == RenameWhileTheOldFileIsOpen) {
                held.emplace_back(new QFile(file));
                ASSERT_TRUE(held.back()->open(QIODevice::ReadOnly));
            }
            if (c.way == DeleteThenWriteAnew) {
                ASSERT_TRUE(QFile::remove(file));
                // The watcher has seen the file go before the new one is there.
                ASSERT_TRUE(waitFor([&] { return watch->files().isEmpty(); }));
                ASSERT_TRUE(QFile::copy(file + ".next", file + ".tmp"));
                ASSERT_EQ(std::rename(QFile::encodeName(file + ".tmp").constData(), QFile::encodeName(file).constData()),
                          0);
            } else {
                ASSERT_EQ(QProcess::execute(m_editor, {file}), 0);
            }
            const bool seen = waitFor([&] { return reloads >= save && reloaded.isFinished(); });
            EXPECT_TRUE(seen) << reloads << " reloads";
            if (!seen)
                break;  // the next way still gets its turn
            EXPECT_EQ(reloads, save);
            EXPECT_EQ(image->loadStatus(), LmvImage::EDITED_LOADED);
            EXPECT_EQ(image->sizeFullRes(), expected);
        }
        // The old files, let go now, report no save of their own.
        held.clear();
        while (fireSingleShots() > 0) {}  // every retry armed has run: no save is left to report
        EXPECT_EQ(reloads, 2);
        ASSERT_TRUE(settle(loader.unloadForDisplay(image)));
    }
}

// An editor that deletes the file and never writes it back still gets the document one reload,
// once the watcher has stopped waiting for the file, so that the window says what is there.
TEST_F(ExternalEditorTest, AFileDeletedForGoodStillReloadsOnce)
{
    QSettings().remove(QStringLiteral("ExternalEditorPath"));
    const QString file = m_dir.filePath("gone.png");
    WatchedEdit edit;
    ASSERT_NO_FATAL_FAILURE(edit.start(file));

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(waitFor([&] { return !edit.reloaded.isEmpty(); })) << "the reload never came";
    EXPECT_EQ(edit.reloaded.first(), edit.image);
    EXPECT_TRUE(edit.watch->files().isEmpty());
    while (fireSingleShots() > 0) {}  // every retry armed has run: no save is left to report
    EXPECT_EQ(edit.reloaded.size(), 1);
}

namespace {

// Sees each of the watcher's delayed looks for a file that is gone (a single-shot timer firing)
// before the look runs, and can put the file back at a chosen one.
class RetryCounter : public QObject {
public:
    explicit RetryCounter(std::function<void(int)> onRetry) : m_onRetry(std::move(onRetry))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RetryCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int fired() const { return m_fired; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && qstrcmp(receiver->metaObject()->className(), "QSingleShotTimer") == 0)
            m_onRetry(++m_fired);
        return false;
    }

private:
    std::function<void(int)> m_onRetry;
    int m_fired = 0;
};

}  // namespace

// An editor that deletes the file and writes it anew: the watcher looks for the file ten more
// times before it gives up. A file back by the last look is watched again (its next save reloads
// once more); one still gone then gets its single reload after exactly those ten looks.
TEST_F(ExternalEditorTest, AFileWrittenAnewIsWatchedAgainUntilTheLastLookThenGivenUp)
{
    QSettings().remove(QStringLiteral("ExternalEditorPath"));
    struct Case {
        const char* name;
        int backAtLook;  // 0: never back
        int looks;       // delayed looks before the reload
        bool watched;
    };
    const Case cases[] = {{"back at the first look", 1, 1, true},
                          {"back at the fifth look", 5, 5, true},
                          {"back at the last look", 10, 10, true},
                          {"never back", 0, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.filePath(QStringLiteral("anew%1.png").arg(c.backAtLook));
        ASSERT_TRUE(QFile::copy(photo("chelsea.png"), file));
        ASSERT_TRUE(QFile::copy(photo("chelsea.png"), file + ".next"));
        const auto writeAnew = [&] {
            ASSERT_TRUE(QFile::copy(file + ".next", file + ".tmp"));
            ASSERT_EQ(std::rename(QFile::encodeName(file + ".tmp").constData(), QFile::encodeName(file).constData()),
                      0);
        };
        ExternalEditorWatcher watcher;
        auto* watch = watcher.findChild<QFileSystemWatcher*>();
        ASSERT_NE(watch, nullptr);
        SharedLmvImage image = document(file);
        int reloads = 0, looksAtReload = -1;
        RetryCounter counter([&](int look) {
            if (look == c.backAtLook)
                writeAnew();
        });
        QObject::connect(&watcher, &ExternalEditorWatcher::imageUpdatedExternally, [&](SharedLmvImage changed) {
            EXPECT_EQ(changed, image);
            if (++reloads == 1)
                looksAtReload = counter.fired();
        });
        watcher.startEditing(image);
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(waitFor([&] { return reloads == 1; })) << "the reload never came";
        EXPECT_EQ(looksAtReload, c.looks);
        EXPECT_EQ(watch->files().contains(file), c.watched);
        if (!c.watched)
            continue;
        // The next save, through a rename, is seen.
        writeAnew();
        EXPECT_TRUE(waitFor([&] { return reloads == 2; })) << "the next save went unnoticed";
        EXPECT_EQ(counter.fired(), c.looks);
    }
}
