// Imports that make the same new folders at once, as four files opened together do: every one of
// them gets its folders, and each folder has one container listed once under its parent's.
#include "Asset/AssetHub.h"
#include "Asset/ContainerAsset.h"
#include "Asset/FolderImportAsset.h"
#include "TestAssets.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ContainerRace : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        AssetHub::instance();
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
};

// Every thread waits on the same containers while another one runs them again: a container that
// was not found must never pass for made, or the folder under it is made under a parent that
// is not there and that import's folder fails. Each round's folders are new.
TEST_F(ContainerRace, ImportsMakingTheSameFoldersAtOnceAllGetThem)
{
    const int threads = 6, rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const QString path = QStringLiteral("__CATALOG_ROOT__/round %1/a/b").arg(round);
        std::atomic<int> ready{0}, made{0};
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&] {
                ++ready;
                while (ready.load() < threads)
                    std::this_thread::yield();
                if (FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), path, false, db, false))
                    ++made;
            });
        for (std::thread& t : pool)
            t.join();
        EXPECT_EQ(made.load(), threads);

        // One container per level, each listed once in the container above it.
        QString stored = QStringLiteral("__CATALOG_ROOT__");
        DbID above;
        for (const QString& part : {QStringLiteral("round %1").arg(round), QStringLiteral("a"), QStringLiteral("b")}) {
            stored += QLatin1Char('/') + part;
            PathTableItem node;
            ASSERT_TRUE(assets->pathTable.doesPathExist(node, db, BString(stored))) << stored.toStdString();
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ContainerInfo WHERE pathID = %1").arg(node.id.id)), 1)
                << stored.toStdString();
            ContainerItem c;
            c.pathID = node.id;
            ASSERT_TRUE(assets->containerInfoTable.getForLibPath(c, db)) << stored.toStdString();
            if (above.isValid()) {
                EXPECT_EQ(c.parentID, above);
                ContainerItem listing;
                listing.id = above;
                ASSERT_TRUE(assets->containerInfoTable.getItem(listing));
                ASSERT_TRUE(assets->containerTable.getItem(listing));
                int listed = 0;
                for (const ContainerChildItem& child : listing.childMap)
                    listed += child.childID == c.id ? 1 : 0;
                EXPECT_EQ(listed, 1) << stored.toStdString();
            }
            above = c.id;
        }
    }
}

} // namespace
