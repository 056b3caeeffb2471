// A save in the outside editor that leaves the file in place is reported as soon as the change
// is seen: the path is watched again at once, with no look for a file that is there.
#include "ExternalEditorTestHelpers.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace loadertest;

TEST(ExternalEditorPromptReload, AChangeToAFileStillThereIsReportedWhenItIsSeen)
{
    QSettings().remove(QStringLiteral("ExternalEditorPath"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("kept.png");
    WatchedEdit edit;
    ASSERT_NO_FATAL_FAILURE(edit.start(file));
    // Connected after the watcher's own handling: sees what that handling did with the change.
    QList<int> reloadsWhenSeen;
    QObject::connect(edit.watch, &QFileSystemWatcher::fileChanged,
                     [&](const QString&) { reloadsWhenSeen << edit.reloaded.size(); });

    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            ASSERT_EQ(f.write("x"), 1);
        }
        ASSERT_TRUE(waitFor([&] { return reloadsWhenSeen.size() >= save; })) << "the change was never seen";
        EXPECT_EQ(reloadsWhenSeen.last(), save) << "the reload was not asked for when the change was seen";
        EXPECT_TRUE(edit.watch->files().contains(file)) << "watched again at once";
    }
    ASSERT_EQ(edit.reloaded.size(), 2);
    EXPECT_EQ(edit.reloaded.first(), edit.image);
}
