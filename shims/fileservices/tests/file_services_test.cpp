// The folder tree's file services: references, names, the invisible flag, icons and volumes.
#include "FileServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "fileservices_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

using namespace FileServices;

TEST(FileServices, ReferencesNamesAndTheInvisibleFlag)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Pictures/.thumbnails");
    QFile(dir.path() + "/.profile").open(QIODevice::WriteOnly);
    struct Case { QString relative; bool exists; QString name; bool invisible; } cases[] = {
        {"Pictures", true, "Pictures", false},
        {"Pictures/.thumbnails", true, ".thumbnails", true},
        {".profile", true, ".profile", true},
        {"Pictures/../Pictures", true, "Pictures", false},
        {"missing", false, "", false},
    };
    for (const Case& c : cases) {
        FileRef ref;
        EXPECT_EQ(makeRef(dir.path() + "/" + c.relative, ref), c.exists) << c.relative.toStdString();
        EXPECT_EQ(ref.isNull(), !c.exists);
        EXPECT_EQ(displayName(ref), c.name) << c.relative.toStdString();
        EXPECT_EQ(isInvisible(ref), c.invisible) << c.relative.toStdString();
        EXPECT_FALSE(hasBundle(ref));
    }
    FileRef root;
    ASSERT_TRUE(makeRef("/", root));
    EXPECT_FALSE(displayName(root).isEmpty());
    FileRef none;
    EXPECT_FALSE(makeRef(QString(), none));
}

TEST(FileServices, IconsAreSixteenPixels)
{
    app();
    QTemporaryDir dir;
    FileRef ref;
    ASSERT_TRUE(makeRef(dir.path(), ref));
    EXPECT_EQ(icon16(ref).size(), QSize(16, 16));
    EXPECT_EQ(icon16(FileRef()).size(), QSize(16, 16));
    EXPECT_FALSE(drawnFolder().toImage().pixelColor(8, 8).alpha() == 0) << "the drawn folder is filled";
}

TEST(FileServices, VolumesLeavePseudoFileSystemsOut)
{
    for (const char* type : {"proc", "sysfs", "tmpfs", "cgroup", "cgroup2", "devtmpfs", "overlay"})
        EXPECT_TRUE(isPseudoFileSystem(type)) << type;
    for (const char* type : {"ext4", "xfs", "btrfs", "vfat", "nfs"})
        EXPECT_FALSE(isPseudoFileSystem(type)) << type;
    for (const Volume& v : volumes()) {
        EXPECT_FALSE(isPseudoFileSystem(v.fileSystemType)) << v.rootPath.toStdString();
        EXPECT_FALSE(v.name.isEmpty());
    }
}

} // namespace
