// Imports that make the same new folders at once, as four files opened together do: every one of
// them gets its folders, and each folder has one container listed once under its parent's.
#include "Asset/AssetHub.h"
#include "Asset/ContainerAsset.h"
#include "Asset/FolderImportAsset.h"
#include "TestAssets.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QMutex>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The failures container runs write, from any thread.
class RunFailures
{
public:
    RunFailures() { s_previous = qInstallMessageHandler(&RunFailures::handler); }
    ~RunFailures() { qInstallMessageHandler(s_previous); }
    // The lines written since the last call.
    QStringList take()
    {
        QMutexLocker lock(&s_lock);
        QStringList out;
        out.swap(s_lines);
        return out;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.startsWith(QLatin1String("ContainerAsset::run() - "))) {
            QMutexLocker lock(&s_lock);
            s_lines << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QMutex s_lock;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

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

// Imports wait on the same containers while another import, or a look at the folder, runs them
// again: a container that was not found must never pass for made (the folder under it would be
// made under a parent that is not there, and that import's folder fail), nor a look that began
// before the container was told to make its folder fail the import that told it. Each round's
// folders are new.
TEST_F(ContainerRace, ImportsMakingTheSameFoldersAtOnceAllGetThem)
{
    const int makers = 6, lookers = 3, rounds = 40;
    RunFailures failures;
    const QStringList below = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QStringList levels{QStringLiteral("__CATALOG_ROOT__/round %1").arg(round)};
        for (const QString& part : below)
            levels << levels.last() + QLatin1Char('/') + part;
        const QString path = levels.last();
        std::atomic<int> ready{0}, made{0}, there{0}, done{0};
        std::vector<std::thread> pool;
        auto start = [&] {
            ++ready;
            while (ready.load() < makers + lookers)
                std::this_thread::yield();
        };
        for (int i = 0; i < makers; ++i)
            pool.emplace_back([&, i] {
                start();
                // Spread over about one container's run, so that some first looks come while
                // others are being woken from the run before.
                std::this_thread::sleep_for(std::chrono::microseconds(250 * i));
                const bool ok = FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), path, false, db, false);
                PathTableItem node;
                AssetPtr<ContainerAsset> leaf;
                if (ok && assets->pathTable.doesPathExist(node, db, BString(path)))
                    leaf = AssetPtr<ContainerAsset>(assets->ioAssetManager()->getAsset(BString(), "container", node.id));
                made += ok ? 1 : 0;
                // Made is made: the folder's container is there as the call returns.
                there += !leaf.isNull() && leaf->valid() ? 1 : 0;
                ++done;
            });
        // Looks at the folders' containers, as a browser or the file opener does, until the
        // imports are through.
        for (int i = 0; i < lookers; ++i)
            pool.emplace_back([&, i] {
                start();
                for (int k = i; done.load() < makers; ++k) {
                    PathTableItem node;
                    if (!assets->pathTable.doesPathExist(node, db, BString(levels[k % levels.size()])))
                        continue;
                    AssetPtr<ContainerAsset> c(assets->ioAssetManager()->getAsset(BString(), "container", node.id));
                    AutoUser held;
                    if (!c.isNull())
                        c->waitBlock(held);
                }
            });
        for (std::thread& t : pool)
            t.join();
        EXPECT_EQ(made.load(), makers);
        EXPECT_EQ(there.load(), made.load()) << "a folder said made whose container was not there yet";
        const QStringList failed = failures.take();
        EXPECT_TRUE(failed.isEmpty()) << "a container's run failed on the way: " << failed.join(QLatin1Char('\n')).toStdString();

        // One container per level, each listed once in the container above it.
        DbID above;
        for (const QString& stored : qAsConst(levels)) {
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
