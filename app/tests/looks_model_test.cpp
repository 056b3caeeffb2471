// The looks model: sorted groups and their items, lookups, the current look, the jobs that
// render one look alone, and the lazy thumbnails of expanded groups on a real photograph with the
// staged engine (each group once per run, results of earlier images dropped, favourite copies).
#include "LoaderTestHelpers.h"
#include "LooksModel.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QSignalSpy>
#include <QXmlStreamReader>

#include <memory>

using namespace loadertest;

namespace {

// Groups made from folders of tables in a temporary base folder, deleted with their looks.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override { useStagedEngine(); }
    void TearDown() override
    {
        for (LookGroup* g : owned) {
            qDeleteAll(g->looks());
            delete g;
        }
    }
    LookGroup* group(const QString& name, QStringList files, QString language = "user")
    {
        QDir().mkpath(dir.path() + "/Output/" + name);
        for (const QString& f : files) {
            QFile file(dir.path() + "/Output/" + name + "/" + f);
            file.open(QIODevice::WriteOnly);
            file.write("LUT_3D_SIZE 2\n");
        }
        LookGroup* g = LookGroup::fromPath(dir.path(), "Output/" + name, "");
        files.sort();
        owned.append(g);
        return g;
    }
    QTemporaryDir dir;
    QList<LookGroup*> owned;
};

QStringList rowNames(const QStandardItemModel& m)
{
    QStringList names;
    for (int i = 0; i < m.rowCount(); ++i)
        names << m.index(i, 0).data().toString();
    return names;
}

Look* lookAt(const QModelIndex& i) { return i.data(Qt::UserRole + 1).value<Look*>(); }

bool allRendered(const LooksModel& m, const QModelIndex& group)
{
    for (int l = 0; l < m.rowCount(group); ++l) {
        const Look* look = lookAt(m.index(l, 0, group));
        if (look->loadingIndicator() || look->thumbnail().isNull())
            return false;
    }
    return true;
}

}  // namespace

using LooksModelTest = Fixture;

TEST_F(LooksModelTest, GroupsSortedWithTheirLooks)
{
    LooksModel m;
    LookGroup* b = group("b", {"x.cube"});
    LookGroup* A = group("A", {"y.cube", "z.cube"});
    LookGroup* a = group("a", {});
    m.setGroups({b, A, a});
    EXPECT_EQ(rowNames(m), QStringList({"A", "a", "b"}));
    EXPECT_EQ(m.groups(), (QList<LookGroup*>{A, a, b}));
    const QModelIndex gA = m.index(0, 0);
    EXPECT_EQ(gA.data(Qt::UserRole + 1).value<LookGroup*>(), A);
    EXPECT_EQ(gA.data(Qt::UserRole + 1).value<ExpandableGroup*>(), A);  // what the views bind to
    EXPECT_EQ(gA.data(Qt::ToolTipRole).toString(), "A");
    EXPECT_EQ(gA.data(Qt::UserRole).toString(), "A");
    ASSERT_EQ(m.rowCount(gA), 2);
    const QModelIndex first = m.index(0, 0, gA);
    EXPECT_EQ(lookAt(first), A->looks()[0]);
    EXPECT_EQ(first.data().toString(), A->looks()[0]->name());
    EXPECT_EQ(m.flags(first), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // Lookups.
    EXPECT_EQ(m.indexFor(A->looks()[1], gA), m.index(1, 0, gA));
    EXPECT_FALSE(m.indexFor(A->looks()[1], m.index(2, 0)).isValid());
    EXPECT_FALSE(m.indexFor(A->looks()[1], first).isValid());  // not a group row
    EXPECT_EQ(m.indexForLook(b->looks()[0]), m.index(0, 0, m.index(2, 0)));
    EXPECT_EQ(m.indexForGuid(A->looks()[1]->guid()), QList<QModelIndex>{m.index(1, 0, gA)});
    EXPECT_TRUE(m.indexForGuid("nothing").isEmpty());

    // findGroup answers the upper of two groups of one name.
    LookGroup* second = group("A", {});
    m.appendGroup(second);
    EXPECT_EQ(m.findGroup("A"), m.index(0, 0));
    EXPECT_FALSE(m.findGroup("B").isValid());

    // Removing a group the model does not hold changes nothing.
    LookGroup stranger(nullptr);
    m.removeGroup(&stranger);
    EXPECT_EQ(m.rowCount(), 4);
    m.removeGroup(second);
    EXPECT_EQ(rowNames(m), QStringList({"A", "a", "b"}));

    // A look added to a group of the model gets its row; a removed one loses it.
    Look* added = Look::fromPath(dir.path(), "Output/a", "new.cube", "");
    a->appendLook(added);
    ASSERT_EQ(m.rowCount(m.index(1, 0)), 1);
    EXPECT_EQ(lookAt(m.index(0, 0, m.index(1, 0))), added);
    a->removeLook(m.index(0, 0, m.index(1, 0)));
    EXPECT_EQ(m.rowCount(m.index(1, 0)), 0);
    EXPECT_TRUE(a->looks().isEmpty());
}

TEST_F(LooksModelTest, CurrentLookFavouritesAndOversizeTables)
{
    LooksModel m;
    LookGroup* g = group("G", {"a.cube"});
    QFile big(dir.path() + "/Output/G/big.cube");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("TITLE \"t\"\nLUT_3D_SIZE 33\n");
    big.close();
    g->appendLook(Look::fromPath(dir.path(), "Output/G", "big.cube", ""));
    m.setGroups({g});
    const QModelIndex look = m.index(0, 0, m.index(0, 0));
    QSignalSpy current(&m, &LooksModel::currentLookChanged);
    m.setCurrentLook(look);
    m.setCurrentLook(look);
    EXPECT_EQ(current.count(), 2);
    EXPECT_EQ(m.currentLook(), look);

    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setFavorite(look, true);
    m.setFavorite(look, true);
    m.setFavorite(m.index(0, 0), true);  // a group row carries no look
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(lookAt(look)->isFavorite());
    m.setThumbnail(QModelIndex(), QImage(4, 4, QImage::Format_RGB32), false);
    EXPECT_EQ(changed.count(), 1);

    // The table too large for the engine: listed, disabled, and the tool tip says why.
    const QModelIndex oversize = m.index(1, 0, m.index(0, 0));
    EXPECT_EQ(oversize.data().toString(), "big");
    EXPECT_FALSE(m.flags(oversize) & Qt::ItemIsEnabled);
    EXPECT_TRUE(oversize.data(Qt::ToolTipRole).toString().contains("33"));

    // The current look goes with its row.
    m.removeGroup(g);
    EXPECT_FALSE(m.currentLook().isValid());
}

TEST_F(LooksModelTest, JobsRenderEachLookAlone)
{
    LooksModel m;
    LookGroup* g = group("G", {"a.cube", "b.cube"});
    LookGroup* h = group("H", {"c.cube"});
    m.setGroups({g, h});
    const QModelIndex gi = m.index(0, 0), hi = m.index(1, 0);
    EXPECT_TRUE(m.computeParamsToApply({m.index(0, 0, gi), m.index(0, 0, hi)}).isEmpty());
    const QList<ThumbnailInfo> jobs = m.computeParamsToApply({hi, m.index(0, 0, gi), gi});
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].uid.toString(), h->looks()[0]->guid());
    EXPECT_EQ(jobs[1].uid.toString(), g->looks()[0]->guid());
    EXPECT_EQ(jobs[2].uid.toString(), g->looks()[1]->guid());
    LMVParams expected;
    QLMVPlatform::initializeEmptyParams(&expected);
    expected.bGroupLooks = expected.boutLUT = true;
    expected.iOutLUTstrength = 100;
    expected.outLUT = guidFromString(h->looks()[0]->guid().toStdString());
    EXPECT_TRUE(*jobs[0].params->params(0) == expected);
    EXPECT_NE(expected.outLUT, zeroGuid());

    // A look without GUID still gets a job, keyed by the empty text, naming no look.
    QByteArray xml = "<look><filename>gone.cube</filename></look>";
    QXmlStreamReader r(xml);
    r.readNextStartElement();
    h->appendLook(Look::fromXml(r, dir.path(), "Output/H", ""));
    const QList<ThumbnailInfo> more = m.computeParamsToApply({hi});
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more[1].uid.toString(), QString());
    EXPECT_EQ(more[1].params->params(0)->outLUT, zeroGuid());
}

TEST_F(LooksModelTest, ThumbnailsOfExpandedGroupsOncePerRun)
{
    LooksModel m;
    LookGroup* open = group("Open", {"a.cube", "b.cube"});
    LookGroup* closed = group("Shut", {"c.cube", "d.cube", "e.cube"});
    m.setGroups({open, closed});
    open->expand();  // before the run: rendered when the image has loaded
    const QString path = photo("chelsea.png");
    m.startThumbnailsProcessing(path, nullptr);
    QAtomicInt results;
    QObject::connect(m.thumbnailProcessor().data(), &ThumbnailProcessor::setThumbnailAsync,
                     m.thumbnailProcessor().data(), [&results] { results.ref(); }, Qt::DirectConnection);
    const QModelIndex oi = m.index(0, 0), si = m.index(1, 0);
    // Until the load, every look waits without a picture.
    EXPECT_TRUE(lookAt(m.index(0, 0, si))->loadingIndicator());
    ASSERT_TRUE(waitFor([&] { return allRendered(m, oi); }));
    EXPECT_FALSE(m.thumbnailProcessor()->originalThumbnail().isNull());
    EXPECT_TRUE(lookAt(m.index(0, 0, si))->thumbnail().isNull());
    EXPECT_TRUE(lookAt(m.index(0, 0, si))->loadingIndicator());

    // Expanding twice queues once; collapsing does nothing.
    closed->expand();
    EXPECT_EQ(lookAt(m.index(0, 0, si))->thumbnail(), m.thumbnailProcessor()->originalThumbnail());
    closed->collapse();
    closed->expand();
    ASSERT_TRUE(waitFor([&] { return allRendered(m, si); }));
    drain();
    EXPECT_EQ(results.loadAcquire(), 5);

    // A group open at the load, collapsed and opened again, is queued again, once.
    open->collapse();
    open->expand();
    open->collapse();
    open->expand();
    ASSERT_TRUE(waitFor([&] { return results.loadAcquire() >= 7; }));
    drain();
    EXPECT_EQ(results.loadAcquire(), 7);
    EXPECT_TRUE(allRendered(m, oi));
    m.thumbnailProcessor()->stop(true);
}

TEST_F(LooksModelTest, ResultsOfAnotherPathAreDroppedAndFavouriteCopiesFollow)
{
    LooksModel m;
    LookGroup* g = group("G", {"a.cube"});
    m.setGroups({g});
    const QString path = photo("chelsea.png");
    m.startThumbnailsProcessing(path, nullptr);
    m.thumbnailProcessor()->stop(true);
    Look* look = g->looks()[0];
    LookGroup favourites("Favorites", nullptr);
    Look* copy = new Look(*look);
    favourites.appendLook(copy);
    m.insertGroup(&favourites, 0);
    EXPECT_EQ(m.indexForGuid(look->guid()).size(), 2);

    const QImage picture(8, 8, QImage::Format_RGB32);
    m.setThumbnailAsync(look->guid(), picture, photo("rocket.jpg"), false);  // an earlier image's
    EXPECT_TRUE(look->thumbnail().isNull());
    EXPECT_TRUE(look->loadingIndicator());
    m.setThumbnailAsync(look->guid(), picture, path, false);
    EXPECT_EQ(look->thumbnail(), picture);
    EXPECT_EQ(copy->thumbnail(), picture);
    EXPECT_FALSE(look->loadingIndicator());
    EXPECT_FALSE(copy->loadingIndicator());

    // A new run starts every look over in the loading state.
    m.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    EXPECT_TRUE(look->thumbnail().isNull());
    EXPECT_TRUE(copy->loadingIndicator());
    m.removeGroup(&favourites);
    delete copy;
}
