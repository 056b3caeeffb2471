// Folders made through the file utilities become folder containers of the catalogue.
#include "CatalogueFixture.h"

#include "FileUtilities.h"

#include <QDir>

TEST_F(Catalogue, FoldersCreatedInsideTheCatalogueAreRegistered)
{
    const QString home = DbManager::instance()->spec(db).url;
    EXPECT_EQ(FileUtilitiesServices::catalogueFolder(db), home);
    EXPECT_TRUE(FileUtilitiesServices::catalogueFolder(0).isEmpty());

    EXPECT_TRUE(DBmkdirRecursive(home, false, db));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo")).toInt(), 0);

    ASSERT_TRUE(DBmkdirRecursive(home + QStringLiteral("/one/it's two"), false, db));
    EXPECT_TRUE(QDir(home + QStringLiteral("/one/it's two")).exists());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo")).toInt(), 2);

    PathTableItem oneNode, twoNode;
    ASSERT_TRUE(assets->pathTable.doesPathExist(oneNode, db, BString("__CATALOG_ROOT__//one")));
    ASSERT_TRUE(assets->pathTable.doesPathExist(twoNode, db, BString("__CATALOG_ROOT__//one/it's two")));
    ContainerItem one, two;
    one.pathID = oneNode.id;
    two.pathID = twoNode.id;
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(one, db));
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(two, db));
    EXPECT_EQ(two.parentID, one.id);
    ASSERT_TRUE(assets->containerTable.getItem(one));
    ASSERT_EQ(one.childMap.size(), 1);
    EXPECT_EQ(one.childMap.first().childID, two.id);
    EXPECT_EQ(two.hid, one.childMap.firstKey());

    // Asking again registers nothing new.
    ASSERT_TRUE(DBcheckAndCreate(home + QStringLiteral("/one/it's two"), db));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo")).toInt(), 2);
}
