// The preset tree model: its items, rows and roles, renaming, the scene-category highlight,
// group and preset insertion and removal, and moving presets between groups by drag and drop
// (with the name-collision answers given from a timer), down to what the preset folder holds.
#include "CategoryBroadcaster.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetGroupItem.h"
#include "PresetItem.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"
#include "PresetRootItem.h"
#include "PresetStorage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>

#include <memory>

using namespace presetview;

namespace {

// An invalid parent stands for the top level, so the same helper lists groups and presets, as the
// model shows them.
QStringList namesIn(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r)
        names << model.index(r, 0, parent).data().toString();
    return names;
}

// This reads the group itself. Comparing it with the list from the model shows that data and rows
// have stayed in step.
QStringList namesIn(const PresetGroup* group)
{
    QStringList names;
    for (const auto& p : group->presets())
        names << p->name();
    return names;
}

// Two user groups and a built-in one, owned by the fixture, shown by a checked model.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        groups = {builtInGroup("Built", {"Fixed", "Other"}), userGroup("Mine", {"Portrait", "Landscape"}),
                  userGroup("Yours", {"Portrait", "Night"})};
        model.setPresetGroups(groups);
    }
    void TearDown() override { qDeleteAll(groups); }

    // Without a preset number this is the group's row; row(2, 1) is "Night" in "Yours". The index
    // is looked up on each call, so it fits the rows as they are at that moment.
    QModelIndex row(int group, int preset = -1) const
    {
        const QModelIndex g = model.index(group, 0);
        return preset < 0 ? g : model.index(preset, 0, g);
    }
    std::unique_ptr<QMimeData> drag(const QModelIndex& index) const
    {
        // mimeData() hands its object over to the caller, hence the unique_ptr.
        return std::unique_ptr<QMimeData>(model.mimeData({index}));
    }

    QList<PresetGroup*> groups;
    PresetModel model;
    // The tester follows the model's signals through every test and aborts on an inconsistency, so
    // a wrong insertion or removal notice fails even where no expectation looks for it. It is
    // declared after the model so that it is destroyed first.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

}  // namespace

TEST(PresetItems, FindChildReachesGrandchildrenOnlyWhenRecursive)
{
    PresetRootItem root;
    PresetGroup group(QStringLiteral("G"));
    const auto p = preset("P");
    auto* groupItem = new PresetGroupItem(&group);
    auto* presetItem = new PresetItem(p);
    root.appendChild(groupItem);
    groupItem->appendChild(presetItem);
    // The cast to void* makes this a search by the object an item stands for; passing a QVariant,
    // as further down, searches by the shown name.
    EXPECT_EQ(root.findChild(static_cast<void*>(p.data()), false), nullptr);
    EXPECT_EQ(root.findChild(static_cast<void*>(p.data()), true), presetItem);
    EXPECT_EQ(root.findChild(static_cast<void*>(&group), false), groupItem);
    EXPECT_EQ(root.findChild(QVariant(QStringLiteral("P")), true), presetItem);
    // An item without a parent reports row 0, whereas a child that has been taken out of its
    // parent's list reports -1.
    EXPECT_EQ(root.row(), 0);
    EXPECT_EQ(presetItem->row(), 0);
    EXPECT_EQ(root.child(1), nullptr);
    EXPECT_EQ(root.child(-1), nullptr);

    groupItem->takeChild(presetItem);  // out of the list, parent link kept
    EXPECT_EQ(groupItem->childCount(), 0);
    EXPECT_EQ(presetItem->parentItem(), groupItem);
    EXPECT_EQ(presetItem->row(), -1);
    groupItem->appendChild(presetItem);
    groupItem->deleteChild(presetItem);
    EXPECT_EQ(presetItem->parentItem(), nullptr);
    // deleteChild() removed the item from the list and cleared its parent link but left the object
    // alive, so it must be deleted here.
    delete presetItem;
}

TEST(PresetItems, PresetItemStateTravelsInAVariant)
{
    const auto p = preset("P");
    PresetItem item(p);
    // The pixels are left unset on purpose of the comparison only: pictures are compared by cache
    // key, which copies of one QImage share.
    const QImage picture(4, 4, QImage::Format_RGB32);
    item.setThumbnail(picture);
    PresetItem same(p);
    same.setThumbnail(picture);  // the same cache key
    // The return value says whether anything changed; here all the state is equal, so it is false.
    EXPECT_FALSE(item.setDisplayData(QVariant::fromValue(same)));

    PresetItem other(p);
    other.setFavorite(true);
    other.setLoadingIndicator(true);
    other.setThumbnail(picture);
    EXPECT_TRUE(item.setDisplayData(QVariant::fromValue(other)));
    EXPECT_TRUE(item.isFavorite());
    EXPECT_TRUE(item.loadingIndicator());
    // A variant without an item counts as a default one.
    EXPECT_TRUE(item.setDisplayData(QVariant(5)));
    // The number above holds no item, so the favorite mark and the picture fall back to those of a
    // default item.
    EXPECT_FALSE(item.isFavorite());
    EXPECT_TRUE(item.thumbnail().isNull());
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<PresetItem>()), "PresetItem");
}

TEST(PresetItems, FlagsOfGroupsAndPresets)
{
    std::unique_ptr<PresetGroup> writable(userGroup("W", {"a"}));
    std::unique_ptr<PresetGroup> fixed(builtInGroup("F", {"b"}));
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only a writable group can be renamed or take a drop, and only its presets can be dragged. A
    // read-only group therefore neither receives presets nor gives them away, and groups
    // themselves are not draggable.
    EXPECT_EQ(PresetGroupItem(writable.get()).flags(), base | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    EXPECT_EQ(PresetGroupItem(fixed.get()).flags(), base);
    EXPECT_EQ(PresetItem(writable->preset(0)).flags(), base | Qt::ItemIsDragEnabled);
    EXPECT_EQ(PresetItem(fixed->preset(0)).flags(), base);
    EXPECT_EQ(PresetRootItem().flags(), Qt::NoItemFlags);
}

TEST_F(ModelTest, RowsOfRootGroupsAndPresets)
{
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(row(1)), 2);
    EXPECT_EQ(model.rowCount(row(1, 0)), 0);
    EXPECT_EQ(model.columnCount(row(1, 0)), 1);
    EXPECT_EQ(model.parent(row(2, 1)), row(2));
    // A group's parent is the hidden root, which the model presents as an invalid index.
    EXPECT_FALSE(model.parent(row(2)).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_EQ(namesIn(model, QModelIndex()), (QStringList{"Built", "Mine", "Yours"}));
    EXPECT_EQ(namesIn(model, row(2)), (QStringList{"Portrait", "Night"}));
}

TEST_F(ModelTest, RolesOfGroupAndPresetRows)
{
    const QSharedPointer<Preset> night = groups[2]->preset(1);
    // The line break in the description has to come out as a <br> in the tooltip. Rows without a
    // description, and group rows, give no tooltip at all.
    night->descriptions.insert(QStringLiteral("user"), QStringLiteral("Dark\nskies"));
    const QModelIndex p = row(2, 1);
    EXPECT_EQ(p.data(Qt::ToolTipRole).toString(), QStringLiteral("<p>Dark<br>skies</p>"));
    EXPECT_FALSE(row(2, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(row(2).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(row(2).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(p.data(Qt::DecorationRole).canConvert<QIcon>());
    // The variant keeps the exact pointer type, so a reader of this role can tell a preset's row
    // from a group's before using the pointer.
    EXPECT_STREQ(p.data(Qt::UserRole + 1).typeName(), "Preset*");
    EXPECT_EQ(p.data(Qt::UserRole + 1).value<Preset*>(), night.data());
    EXPECT_STREQ(row(2).data(Qt::UserRole + 1).typeName(), "PresetGroup*");
    EXPECT_EQ(row(2).data(Qt::UserRole + 1).value<PresetGroup*>(), groups[2]);
    // This role gives the tree item itself, unlike the next one, which gives the preset or group
    // behind it.
    EXPECT_EQ(p.data(Qt::UserRole).value<void*>(), p.internalPointer());
    EXPECT_EQ(model.indexFor(night), p);
    EXPECT_EQ(model.findGroup("Yours"), row(2));
    EXPECT_FALSE(model.findGroup("None").isValid());
    // All presets of that name are returned, in the order of their groups.
    EXPECT_EQ(model.findPreset("Portrait"), (QList<QSharedPointer<Preset>>{groups[1]->preset(0), groups[2]->preset(0)}));
}

TEST_F(ModelTest, HighlightNeedsAClassifier)
{
    groups[1]->setCategoryGroup(true);
    const QSharedPointer<Preset> picked = groups[1]->preset(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Current and picked preset agree and their group is the category group, so the missing
    // classifier is the only thing that keeps the rows unlit.
    CategoryBroadcaster::instance()->setCurrentImagePresets(picked, picked);
    for (int role : {int(Qt::ForegroundRole), Qt::UserRole + 2}) {
        EXPECT_FALSE(row(1, 0).data(role).isValid());
        EXPECT_FALSE(row(1).data(role).isValid());
    }
    // the group row is told anyway; its answer stays empty
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), row(1));
}

TEST_F(ModelTest, HighlightFollowsTheCurrentAndPickedPresets)
{
    // The classifier counts as installed for as long as this object lives, which is to the end of
    // the test.
    ClassifierInstalled classifier;
    groups[1]->setCategoryGroup(true);
    const QSharedPointer<Preset> picked = groups[1]->preset(0);
    const QSharedPointer<Preset> other = groups[2]->preset(1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Case {
        QSharedPointer<Preset> current, aiPicked;
        bool presetLit, groupLit;
    };
    // A preset is lit only when it is both the current and the picked one. A null current preset
    // matches nothing.
    const Case cases[] = {
        {picked, picked, true, true},
        {other, picked, false, false},
        {picked, other, false, false},  // the group row follows the category group, not aiPicked's
        {QSharedPointer<Preset>(), picked, false, false},
    };
    for (const Case& c : cases) {
        CategoryBroadcaster::instance()->setCurrentImagePresets(c.current, c.aiPicked);
        EXPECT_EQ(row(1, 0).data(Qt::UserRole + 2).isValid(), c.presetLit);
        EXPECT_EQ(row(1).data(Qt::UserRole + 2).toBool(), c.groupLit);
        const QVariant brush = row(1).data(Qt::ForegroundRole);
        EXPECT_EQ(brush.isValid(), c.groupLit);
        if (c.groupLit) {
            EXPECT_EQ(brush.value<QBrush>().color(), QColor("#F95A00"));
        }
    }
    // each broadcast told the picked preset's group row, with the foreground role only
    ASSERT_EQ(changed.size(), 4);
    // The third case picked a preset of "Yours", so that broadcast names row 2 although the
    // category group is row 1.
    EXPECT_EQ(changed[2][0].toModelIndex(), row(2));
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>{Qt::ForegroundRole});
    changed.clear();
    // With no picked preset there is no group row to tell, so nothing is sent.
    CategoryBroadcaster::instance()->setCurrentImagePresets(picked, QSharedPointer<Preset>());
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(ModelTest, FavouriteMarks)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setFavorite(row(1, 1), true);
    model.setFavorite(row(1, 1), true);  // unchanged: nothing
    model.setFavorite(QModelIndex(), true);
    // The mark is read from the tree item behind the index.
    EXPECT_TRUE(static_cast<PresetItem*>(row(1, 1).internalPointer())->isFavorite());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), row(1, 1));
}

TEST_F(ModelTest, OnlyUserGroupsAreRenamed)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Only the edit role renames. The next line uses that role but targets the read-only group, so
    // each refusal has a single cause.
    EXPECT_FALSE(model.setData(row(1), "Renamed", Qt::DisplayRole));
    EXPECT_FALSE(model.setData(row(0), "Renamed", Qt::EditRole));
    EXPECT_EQ(groups[0]->names().value("en"), QStringLiteral("Built"));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(model.setData(row(1), "Renamed", Qt::EditRole));
    EXPECT_EQ(groups[1]->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(model.setData(row(1, 0), "Renamed", Qt::EditRole));  // a preset row takes no name
}

TEST_F(ModelTest, GroupsAndPresetsComeAndGo)
{
    std::unique_ptr<PresetGroup> extra(userGroup("Extra", {"e"}));
    // The model shows the group without owning it, so the group has to be taken out again before
    // the unique_ptr deletes it.
    model.insertPresetGroup(extra.get(), 1);
    EXPECT_EQ(namesIn(model, QModelIndex()), (QStringList{"Built", "Extra", "Mine", "Yours"}));
    EXPECT_EQ(namesIn(model, row(1)), QStringList{"e"});
    model.removeGroup(extra.get());
    model.removeGroup(extra.get());  // not shown any more: nothing
    EXPECT_EQ(model.rowCount(), 3);
    model.prependPresetGroup(extra.get());
    model.appendPresetGroup(nullptr);  // ignored
    EXPECT_EQ(model.groupItemFor(extra.get()), static_cast<PresetGroupItem*>(row(0).internalPointer()));
    model.removeGroup(extra.get());

    // presets added to a group arrive as rows at their place, once however often the list is set
    model.setPresetGroups(groups);
    // The row appears without a call to the model: it follows the group's own insertion.
    groups[1]->insertPreset(preset("First", 7), 0);
    EXPECT_EQ(namesIn(model, row(1)), (QStringList{"First", "Portrait", "Landscape"}));
    // no image loaded: the uncorrected (empty) picture, waiting for its job
    auto* first = static_cast<PresetItem*>(row(1, 0).internalPointer());
    EXPECT_TRUE(first->thumbnail().isNull());
    EXPECT_TRUE(first->loadingIndicator());

    // removal: while the preset is still in its group; a preset of a group not shown does nothing
    const QSharedPointer<Preset> landscape = groups[1]->preset(2);
    // This removes the row only; the preset stays in its group. The "First" inserted above has
    // moved "Landscape" to place 2.
    model.removePreset(landscape);
    EXPECT_EQ(namesIn(model, row(1)), (QStringList{"First", "Portrait"}));
    // The group "Extra" was taken out of the model above, so its preset has no row to remove.
    model.removePreset(extra->preset(0));
    EXPECT_EQ(model.rowCount(row(1)), 2);
    EXPECT_FALSE(model.indexFor(landscape).isValid());
}

TEST_F(ModelTest, APresetMovesBetweenGroups)
{
    auto payload = drag(row(1, 1));  // Landscape
    // The check lets a move over the empty area pass; it is the drop itself, two lines on, that
    // refuses for want of a target group. Copying is refused already at the check.
    EXPECT_TRUE(model.canDropMimeData(payload.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_FALSE(model.canDropMimeData(payload.get(), Qt::CopyAction, -1, -1, row(2)));
    EXPECT_FALSE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, QModelIndex()));  // no target
    // Row 0 under "Yours" means in front of its first preset, so the others move down by one.
    ASSERT_TRUE(model.dropMimeData(payload.get(), Qt::MoveAction, 0, 0, row(2)));
    EXPECT_EQ(namesIn(groups[1]), QStringList{"Portrait"});
    EXPECT_EQ(namesIn(groups[2]), (QStringList{"Landscape", "Portrait", "Night"}));
    EXPECT_EQ(namesIn(model, row(2)), namesIn(groups[2]));
    // The preset's link back to its group must follow the move.
    EXPECT_EQ(groups[2]->preset(0)->group, groups[2]);

    // dropped onto the group row itself: appended
    payload = drag(row(2, 2));
    // Row -1 with a group as parent means the group row itself was hit. The payload is "Night",
    // which the first move pushed from place 1 to 2.
    ASSERT_TRUE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, row(1)));
    EXPECT_EQ(namesIn(groups[1]), (QStringList{"Portrait", "Night"}));
    EXPECT_EQ(namesIn(model, row(1)), namesIn(groups[1]));
}

TEST_F(ModelTest, NoDropOntoAnEqualGroup)
{
    std::unique_ptr<PresetGroup> twin(userGroup("Mine", {"Portrait", "Landscape"}));
    model.appendPresetGroup(twin.get());
    // Target 1 is the dragged preset's own group, and target 3 is another object with equal
    // contents. Both are refused, so the model goes by equality and not by identity.
    for (int target : {1, 3}) {
        auto payload = drag(row(1, 1));
        EXPECT_FALSE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, row(target)));
    }
    EXPECT_EQ(namesIn(groups[1]), (QStringList{"Portrait", "Landscape"}));
    EXPECT_EQ(model.rowCount(row(3)), 2);
    // The twin is deleted at the end of this test, before the fixture's model, so it must not
    // remain shown.
    model.removeGroup(twin.get());
}

TEST_F(ModelTest, ForeignPayloadsAreRefused)
{
    PresetModel otherModel;
    std::unique_ptr<PresetGroup> elsewhere(userGroup("Elsewhere", {"Far"}));
    otherModel.setPresetGroups({elsewhere.get()});
    std::unique_ptr<QMimeData> foreign(otherModel.mimeData({otherModel.index(0, 0, otherModel.index(0, 0))}));
    // A payload is the address of a tree item, written as decimal text. It has to be matched with
    // this model's own preset items before it is followed: an address of nothing would crash, and
    // one from elsewhere would move the wrong thing.
    const QByteArray payloads[] = {
        foreign->data("LMVPresetModel"),                             // an item of another model
        QByteArray::number(quintptr(row(1).internalPointer())),      // a group item of this one
        QByteArray::number(quintptr(0xdeadbeef)),                    // an address of nothing
        QByteArray("not a number"),
        QByteArray(),
    };
    for (const QByteArray& bytes : payloads) {
        SCOPED_TRACE(bytes.constData());
        QMimeData data;
        data.setData("LMVPresetModel", bytes);
        EXPECT_FALSE(model.dropMimeData(&data, Qt::MoveAction, -1, -1, row(2)));
    }
    // a real payload onto a preset row is refused too
    auto payload = drag(row(1, 1));
    // A drop needs a group as its parent; a preset's row is not one, even with a valid payload.
    EXPECT_FALSE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, row(2, 0)));
    EXPECT_EQ(namesIn(groups[2]), (QStringList{"Portrait", "Night"}));
    EXPECT_EQ(namesIn(elsewhere.get()), QStringList{"Far"});
}

TEST_F(ModelTest, NameCollisionAnswers)
{
    // Skip, and Escape: nothing changes
    for (const char* button : {"skipButton", ""}) {
        // The answer is set up before the drop, because dropMimeData() does not return until its
        // dialog has been closed.
        if (*button)
            clickInNextDialog(button);
        else
            answerNextDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        auto payload = drag(row(1, 0));  // Portrait, also in Yours
        EXPECT_FALSE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, row(2)));
        EXPECT_EQ(namesIn(groups[1]), (QStringList{"Portrait", "Landscape"}));
        EXPECT_EQ(namesIn(groups[2]), (QStringList{"Portrait", "Night"}));
    }

    // Change name: moved under the typed name
    answerNextDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("newNameLineEdit")->setText("Portrait Two");
        d->findChild<QAbstractButton*>("saveAsButton")->click();
    });
    auto payload = drag(row(1, 0));
    // Place 1 in "Yours" is between "Portrait" and "Night", and the renamed preset goes exactly
    // there.
    ASSERT_TRUE(model.dropMimeData(payload.get(), Qt::MoveAction, 1, 0, row(2)));
    EXPECT_EQ(namesIn(groups[1]), QStringList{"Landscape"});
    EXPECT_EQ(namesIn(groups[2]), (QStringList{"Portrait", "Portrait Two", "Night"}));
    EXPECT_EQ(namesIn(model, row(2)), namesIn(groups[2]));

    // Overwrite: the target keeps its row count and object, with the dragged values
    groups[1]->appendPreset(preset("Night", 42));
    groups[1]->preset(1)->params(0)->strength = 61;
    // After the renamed insertion "Yours" is "Portrait", "Portrait Two", "Night", so place 2 is
    // the namesake about to be overwritten.
    const QSharedPointer<Preset> existing = groups[2]->preset(2);
    QSignalSpy told(existing.data(), &Preset::changed);
    clickInNextDialog("overwriteButton");
    payload = drag(row(1, 1));
    // The drop asks for appending, but an overwrite leaves the target where it is: still three
    // rows, with "Night" at place 2. Only the dragged row disappears from "Mine".
    ASSERT_TRUE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, row(2)));
    EXPECT_EQ(namesIn(groups[1]), QStringList{"Landscape"});
    EXPECT_EQ(model.rowCount(row(1)), 1);
    EXPECT_EQ(model.rowCount(row(2)), 3);
    EXPECT_EQ(groups[2]->preset(2), existing);
    EXPECT_EQ(existing->uid, 42);
    EXPECT_EQ(existing->params(0)->strength, 61);
    EXPECT_EQ(existing->group, groups[2]);
    EXPECT_EQ(told.size(), 1);
}

namespace {

class StoredModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = Environment::presetsLocation();
        // The whole preset folder is wiped before each test, so the location in force must be one
        // whose contents may be lost.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const auto& [file, group] : {std::make_pair("A.preset", userGroup("A", {"Soft", "Keep"})),
                                          std::make_pair("B.preset", userGroup("B", {"Soft"}))}) {
            // The file only refers to the group, so this pointer takes it over and deletes it
            // after saving.
            std::unique_ptr<PresetGroup> owned(group);
            PresetFile f;
            f.setGroups({owned.get()});
            // Folder and file name are joined as they are, so the location has to end in a
            // separator.
            ASSERT_TRUE(f.save(folder + file, true));
        }
        sync.setSynchronizedPresetManager(&manager);
        // The groups must have been read from the folder by the time this returns, because the
        // model is filled from the manager on the next line.
        sync.watch();
        model.setPresetGroups(manager.groups());
    }
    QString folder;
    PresetManager manager;
    PresetFileSystemSynchronizer sync;
    PresetModel model;
};

}  // namespace

TEST_F(StoredModelTest, AnOverwriteOutlivesAReloadFromDisk)
{
    ASSERT_EQ(manager.groups().size(), 2);
    PresetGroup* a = manager.groups()[0];
    // These values differ from those saved by SetUp, so finding them in B later proves that the
    // overwrite was written out.
    a->preset(0)->params(0)->strength = 33;
    a->preset(0)->uid = 9;
    clickInNextDialog("overwriteButton");
    // The first preset of the first group, "Soft" in A, is dragged onto B, which has a "Soft" of
    // its own.
    std::unique_ptr<QMimeData> payload(model.mimeData({model.index(0, 0, model.index(0, 0))}));
    ASSERT_TRUE(model.dropMimeData(payload.get(), Qt::MoveAction, -1, -1, model.index(1, 0)));

    // A separate loader reads the folder right after the drop, with no wait in between, so both
    // files must have been written by the time the drop returned.
    PresetDirectoryLoader loader(folder);
    loader.load();
    const QList<PresetGroup*> reread = loader.groups();
    ASSERT_EQ(reread.size(), 2);
    for (PresetGroup* g : reread) {
        if (g->name() == QLatin1String("A")) {
            EXPECT_EQ(namesIn(g), QStringList{"Keep"});
        } else {
            ASSERT_EQ(namesIn(g), QStringList{"Soft"});
            EXPECT_EQ(g->preset(0)->params(0)->strength, 33);
            EXPECT_EQ(g->preset(0)->uid, 9);
        }
    }
    // The loaded groups belong to the caller, not to the loader.
    qDeleteAll(reread);
}
