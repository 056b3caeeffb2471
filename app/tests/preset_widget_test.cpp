// The preset browser: view choice and fold state kept in the settings, the add-group row,
// activation rules of the list view, current-preset marking across a reload, favourites in both
// stored forms.
#include "PresetWidget.h"
#include "PresetWidgetForm.h"

#include "Environment.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetItem.h"
#include "PresetModelTestHelpers.h"
#include "PresetThumbnailCategoryView.h"
#include "ThumbnailGroup.h"

#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using presetview::userGroup;

namespace {

// Shared base of the browser tests. The widget under test reads and writes the application's
// default QSettings, so whatever one test stores would be the starting state of the next unless it
// is removed first.
class PresetWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings s;
        // Removing a group name removes the keys below it as well, so this drops all stored
        // favourites at once.
        s.remove(QStringLiteral("favorite-presets"));
        s.remove(QStringLiteral("PresetPanelView"));
        s.remove(QStringLiteral("ShowPresetsPanel"));
    }

    // Two user groups: Portraits (Soft, Warm-Tones) and Warm (Tones-Soft); plus Warm-Tones (Soft).
    void fillCatalogue(PresetManager& manager)
    {
        // The names are chosen so that joining group and preset with a dash is ambiguous:
        // "Warm-Tones-Soft" can mean Tones-Soft in Warm or Soft in Warm-Tones. Each call builds
        // new group and preset objects, so calling it twice on one manager acts as a reload.
        manager.setPresetGroups({userGroup(QStringLiteral("Portraits"), {QStringLiteral("Soft"), QStringLiteral("Warm-Tones")}),
                                 userGroup(QStringLiteral("Warm"), {QStringLiteral("Tones-Soft")}),
                                 userGroup(QStringLiteral("Warm-Tones"), {QStringLiteral("Soft")})});
    }

    // Returns the values only, not the keys they are stored under, and sorts them, so the
    // expectations depend neither on how keys are formed nor on their order.
    static QStringList storedValues()
    {
        QSettings s;
        s.beginGroup(QStringLiteral("favorite-presets"));
        QStringList values;
        for (const QString& key : s.childKeys())
            values << s.value(key).toString();
        values.sort();
        return values;
    }
};

TEST_F(PresetWidgetFixture, StoredViewChoiceSelectsTheViewAndSwitchingWritesIt)
{
    // An invalid QVariant stands for a key that is absent, which the loop turns into a remove
    // instead of a write.
    struct Case {
        QVariant stored;
        bool listShown;
    };
    // An absent key and 0 give the tiles. The other numbers tried, negative ones included, give
    // the list, so only 0 is told apart and the rest need not be exactly 1.
    for (const Case& c : {Case{QVariant(), false}, Case{0, false}, Case{1, true}, Case{7, true},
                          Case{-1, true}, Case{-3, true}}) {
        QSettings s;
        if (c.stored.isValid())
            s.setValue(QStringLiteral("PresetPanelView"), c.stored);
        else
            s.remove(QStringLiteral("PresetPanelView"));
        // Built only after the setting is in place, because the stored choice decides which view
        // the new widget starts with.
        PresetWidget w;
        w.show();
        EXPECT_EQ(w.form()->presetTextView->isVisible(), c.listShown) << c.stored.toString().toStdString();
        EXPECT_EQ(w.form()->thumbnailCategoryView->isVisible(), !c.listShown);
        // A click stores the plain value of the view, whatever was there before: a stored 7
        // becomes 1 here and then 0 after the thumbnail button.
        w.form()->listViewButton->click();
        EXPECT_EQ(QSettings().value(QStringLiteral("PresetPanelView")).toInt(), 1);
        w.form()->thumbnailViewButton->click();
        EXPECT_EQ(QSettings().value(QStringLiteral("PresetPanelView")).toInt(), 0);
    }
}

TEST_F(PresetWidgetFixture, StoredCollapsedStartsFoldedAndTheTitleTogglesIt)
{
    QSettings().setValue(QStringLiteral("ShowPresetsPanel"), false);
    PresetWidget w;
    w.show();
    // The widget is shown first because isVisible is false for every child of a hidden window,
    // which would let the checks below pass without any folding.
    w.refreshExpandedState();
    EXPECT_FALSE(w.form()->groupBox1->isVisible());
    EXPECT_FALSE(w.form()->addGroupGroup->isVisible());
    EXPECT_EQ(w.form()->showButton->arrowType(), Qt::RightArrow);
    // Folded, the panel has a fixed height policy, so a layout gives it no spare height. Unfolded
    // it goes back to Expanding and takes what is left.
    EXPECT_EQ(w.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // A click on the title unfolds the panel and also stores the new state, replacing the false
    // written at the start.
    w.form()->pushButton->click();
    EXPECT_TRUE(w.form()->groupBox1->isVisible());
    EXPECT_EQ(w.form()->showButton->arrowType(), Qt::DownArrow);
    EXPECT_EQ(w.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowPresetsPanel")).toBool());
}

TEST_F(PresetWidgetFixture, ActionsMenuEntriesInOrderAndHidable)
{
    PresetWidget w;
    QStringList texts;
    // The order matters beyond looks: other tests here trigger entries by position, 0 for adding a
    // preset and 1 for adding a group.
    for (QAction* a : w.actionsMenu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"+ Add or edit a preset", "+ Add a group", "   Export presets", "   Import presets",
                                  "   Buy more"}));
    EXPECT_EQ(w.actionsMenu()->objectName(), "presetMenu");
    // Shown before hiding, since a button in a window never shown is invisible anyway.
    w.show();
    w.hidePresetActionsMenu();
    EXPECT_FALSE(w.form()->presetMenuButton->isVisible());
}

TEST_F(PresetWidgetFixture, AddGroupRowRefusesTakenNamesAndCreatesOnce)
{
    // Declared before the widget that is given its address, so it is destroyed after it. The other
    // tests keep the same order.
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    w.show();
    w.actionsMenu()->actions().at(1)->trigger();
    ASSERT_TRUE(w.form()->addGroupGroup->isVisible());

    AcceptableLineEdit* edit = w.form()->groupNameEdit;
    edit->setText(QStringLiteral("Warm"));
    EXPECT_FALSE(w.form()->okAddGroupButton->isEnabled());
    // The keys go straight to the edit and so bypass the disabled button. The refusal therefore
    // has to hold on the keyboard path too, for Return and for the keypad Enter, and the row stays
    // open for another name.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(manager.groups().size(), 3);
    EXPECT_TRUE(w.form()->addGroupGroup->isVisible());

    edit->setText(QStringLiteral("Landscapes"));
    EXPECT_TRUE(w.form()->okAddGroupButton->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);  // Return, then the keypad Enter's release: one group
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(manager.groups().size(), 4);
    EXPECT_TRUE(manager.findGroup(QStringLiteral("Landscapes")));
    EXPECT_FALSE(w.form()->addGroupGroup->isVisible());
    // The widget's own list of groups has followed the manager, with no further call from the
    // test.
    EXPECT_EQ(w.presetGroups().size(), 4);
}

TEST_F(PresetWidgetFixture, ListPicksActivateOnlyOtherPresetsWhileOneIsCurrent)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    // Attached after the catalogue is set, so the counts cover only what the test does from here
    // on.
    QSignalSpy activate(&w, &PresetWidget::requestActivatePreset);
    QItemSelectionModel* list = w.form()->presetTextView->selectionModel();
    auto soft = manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Soft"));
    auto warm = manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Warm-Tones"));

    // No preset is current yet, and then a pick in the list asks for nothing.
    list->setCurrentIndex(w.model()->indexFor(warm), QItemSelectionModel::ClearAndSelect);  // no image open
    EXPECT_EQ(activate.count(), 0);

    w.setCurrentPreset(soft);
    EXPECT_EQ(activate.count(), 0);  // marking never re-activates
    // Marking moves the list's current index and selection from code. The selection model signals
    // this just as it does a pick by the user, so the widget has to tell the two apart to keep the
    // count at 0.
    EXPECT_EQ(list->currentIndex(), w.model()->indexFor(soft));
    EXPECT_TRUE(list->isSelected(w.model()->indexFor(soft)));

    // Row 1 at the top level is the group Warm. It carries no preset, so making it current is not
    // a pick.
    list->setCurrentIndex(w.model()->index(1, 0), QItemSelectionModel::ClearAndSelect);  // a group row
    EXPECT_EQ(activate.count(), 0);
    // Now a preset other than the current one is picked: exactly one request, with that preset as
    // its first argument.
    list->setCurrentIndex(w.model()->indexFor(warm), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(activate.count(), 1);
    EXPECT_EQ(activate.at(0).at(0).value<QSharedPointer<Preset>>(), warm);
}

TEST_F(PresetWidgetFixture, ReloadKeepsTheMarkOnThePresetOfEqualNameAndEmptyCatalogueClearsIt)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    w.setCurrentPreset(manager.presetInGroup(QStringLiteral("Warm"), QStringLiteral("Tones-Soft")));

    fillCatalogue(manager);  // a reload: new objects of the same names
    // Looked up again after the reload, because the catalogue now holds other objects. The
    // comparison below is by pointer, so it fails if the widget still holds the old preset.
    auto reloaded = manager.presetInGroup(QStringLiteral("Warm"), QStringLiteral("Tones-Soft"));
    EXPECT_EQ(w.currentPreset(), reloaded);
    EXPECT_EQ(w.form()->presetTextView->selectionModel()->currentIndex(), w.model()->indexFor(reloaded));

    // Here no group or preset has the old name, so the mark has nothing to move to. The selection
    // must go with it, or the list would highlight an unrelated row.
    manager.setPresetGroups({userGroup(QStringLiteral("Other"), {QStringLiteral("Else")})});
    EXPECT_TRUE(w.currentPreset().isNull());
    EXPECT_TRUE(w.form()->presetTextView->selectionModel()->selectedIndexes().isEmpty());

    manager.setPresetGroups({});
    // This preset belongs to no group of the catalogue. Setting it leaves the widget without a
    // current preset instead of marking something that no row shows.
    w.setCurrentPreset(presetview::preset(QStringLiteral("Loose")));
    EXPECT_TRUE(w.currentPreset().isNull());
}

TEST_F(PresetWidgetFixture, AddEditPresetTargetsTheSelectedGroupOnly)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    QSignalSpy create(&w, &PresetWidget::requestCreateNewPreset);
    QSignalSpy events(&w, &PresetWidget::appEventGenerated);
    QItemSelectionModel* list = w.form()->presetTextView->selectionModel();

    // Row 2 is the group Warm-Tones, so the request must carry that group.
    list->select(w.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    w.actionsMenu()->actions().at(0)->trigger();
    list->select(w.model()->indexFor(manager.presetInGroup(QStringLiteral("Warm"), QStringLiteral("Tones-Soft"))),
                 QItemSelectionModel::ClearAndSelect);
    // With a preset selected instead of a group, the request is still sent, but with a null group
    // and an empty string. A receiver must be ready for both.
    w.actionsMenu()->actions().at(0)->trigger();
    ASSERT_EQ(create.count(), 2);
    EXPECT_EQ(create.at(0).at(0).value<PresetGroup*>(), manager.groups().at(2));
    EXPECT_EQ(create.at(1).at(0).value<PresetGroup*>(), nullptr);
    EXPECT_TRUE(create.at(1).at(1).toString().isEmpty());
    // Each trigger reports one event of its own, whether or not a group was selected.
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(0).at(0).toByteArray(), "presets");
    EXPECT_EQ(events.at(0).at(1).toByteArray(), "created");
}

TEST_F(PresetWidgetFixture, FavouritesGroupComesFirstWithMarkedCopiesAndGoesWithTheLast)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    auto soft = manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Soft"));

    w.presetFavorited(soft, true);
    // The favourites group is put in front of the user groups, which shifts their positions by one
    // while it exists.
    PresetGroup* favorites = manager.groups().first();
    EXPECT_EQ(favorites->name(QString()), Environment::FavoritesName());
    EXPECT_TRUE(favorites->isReadOnly());
    ASSERT_EQ(favorites->presets().size(), 1);
    auto copy = favorites->presets().first();
    EXPECT_TRUE(copy->readOnly);
    EXPECT_EQ(copy->name(QString()), QStringLiteral("Soft"));
    // A stored value is the group name, the character 0x1F and the preset name. Unlike a dash,
    // this separator does not occur in the names used here, so the value can be split in only one
    // way.
    EXPECT_EQ(storedValues(), QStringList{QStringLiteral("Portraits") + QChar(0x1F) + QStringLiteral("Soft")});

    // The copy has to lead back to the preset it was made from: unmarking it removes the entry
    // stored for Portraits, and with it the group, leaving the three user groups.
    w.presetFavorited(copy, false);  // unmarked through the copy
    EXPECT_FALSE(manager.findGroup(Environment::FavoritesName()));
    EXPECT_TRUE(storedValues().isEmpty());
    EXPECT_EQ(manager.groups().size(), 3);
}

// The favourites group goes with its last preset only; unmarking with no favourites at all
// changes nothing.
TEST_F(PresetWidgetFixture, TheFavouritesGroupStaysWhileItHoldsAPreset)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    auto soft = manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Soft"));
    auto tones = manager.presetInGroup(QStringLiteral("Warm"), QStringLiteral("Tones-Soft"));

    w.presetFavorited(tones, false);
    EXPECT_FALSE(manager.findGroup(Environment::FavoritesName()));
    EXPECT_EQ(manager.groups().size(), 3);

    w.presetFavorited(soft, true);
    w.presetFavorited(tones, true);
    ASSERT_TRUE(manager.findGroup(Environment::FavoritesName()));
    w.presetFavorited(soft, false);
    // Fetched again after the change, so the test does not depend on the group object being kept
    // or rebuilt.
    PresetGroup* favorites = manager.findGroup(Environment::FavoritesName());
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->presets().size(), 1);
    EXPECT_EQ(favorites->presets().first()->name(QString()), QStringLiteral("Tones-Soft"));
    EXPECT_EQ(storedValues(), QStringList{QStringLiteral("Warm") + QChar(0x1F) + QStringLiteral("Tones-Soft")});
    EXPECT_EQ(manager.groups().size(), 4);

    w.presetFavorited(tones, false);
    EXPECT_FALSE(manager.findGroup(Environment::FavoritesName()));
    EXPECT_EQ(manager.groups().size(), 3);
}

TEST_F(PresetWidgetFixture, FavouritesOfOneNameInTwoGroupsBothSurvive)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    // Both presets are called Soft. An entry stored by preset name alone would let the second
    // overwrite the first, so two values must remain, told apart by their group.
    w.presetFavorited(manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Soft")), true);
    w.presetFavorited(manager.presetInGroup(QStringLiteral("Warm-Tones"), QStringLiteral("Soft")), true);
    const QChar us(0x1F);
    EXPECT_EQ(storedValues(), (QStringList{"Portraits" + QString(us) + "Soft", "Warm-Tones" + QString(us) + "Soft"}));
}

TEST_F(PresetWidgetFixture, OlderValuesResolveLeftmostFirstAndAreRewrittenAtTheNextSave)
{
    const QChar us(0x1F);
    struct Case {
        QString stored;
        QString expected;  // the rewritten value, empty when nothing resolves
    };
    // Values of the older form join group and preset with a dash, and the dashes are tried from
    // the left. "Warm-Tones-Soft" is first split into Warm and Tones-Soft, which exists, so Soft
    // in Warm-Tones is not chosen although it would fit too. The third value already has the newer
    // form and stays as it is. The last two find no preset: one names an absent group, the other
    // has no dash to split at.
    const Case cases[] = {
        {"Warm-Tones-Soft", "Warm" + QString(us) + "Tones-Soft"},          // group A, preset B-C first
        {"Portraits-Warm-Tones", "Portraits" + QString(us) + "Warm-Tones"},
        {"Warm-Tones" + QString(us) + "Soft", "Warm-Tones" + QString(us) + "Soft"},
        {"Gone-Soft", QString()},
        {"NoDash", QString()},
    };
    for (const Case& c : cases) {
        {
            QSettings s;
            s.remove(QStringLiteral("favorite-presets"));
            // Every case is stored under the same key, so what it resolves to can come only from
            // the value.
            s.setValue(QStringLiteral("favorite-presets/Soft"), c.stored);
        }
        PresetManager manager;
        fillCatalogue(manager);
        PresetWidget w;
        w.setPresetManager(&manager);
        w.loadFavorites();
        EXPECT_EQ(storedValues(), QStringList{c.stored}) << "loading stores nothing";
        // Saving writes the favourites that were resolved, in the newer form. A value that
        // resolved to nothing is dropped here, not by loading.
        w.saveFavorites();
        EXPECT_EQ(storedValues(), c.expected.isEmpty() ? QStringList() : QStringList{c.expected})
            << c.stored.toStdString();
        EXPECT_EQ(bool(manager.findGroup(Environment::FavoritesName())), !c.expected.isEmpty());
    }
}

}  // namespace

namespace {
// The tiles have a selection model separate from the list's, so activation and marking are checked
// on that path as well: marking Soft sends nothing, picking Tones-Soft sends one request.
TEST_F(PresetWidgetFixture, TilePicksActivateWithoutComparisonButMarkingDoesNot)
{
    PresetManager manager;
    fillCatalogue(manager);
    PresetWidget w;
    w.setPresetManager(&manager);
    QSignalSpy activate(&w, &PresetWidget::requestActivatePreset);
    auto soft = manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Soft"));
    auto tones = manager.presetInGroup(QStringLiteral("Warm"), QStringLiteral("Tones-Soft"));
    w.setCurrentPreset(soft);
    EXPECT_EQ(activate.count(), 0);
    w.form()->thumbnailCategoryView->selectionModel()->setCurrentIndex(w.model()->indexFor(tones),
                                                                       QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(activate.count(), 1);
    EXPECT_EQ(activate.at(0).at(0).value<QSharedPointer<Preset>>(), tones);
}
}  // namespace

namespace {

// Plain description of a group, from which fresh objects can be built any number of times. That
// lets a test state the catalogue before and after a reload as two lists.
struct ReloadedGroup {
    QString name;
    // Empty for a group that can be recognised only by its name. When set, it identifies the group
    // even after a rename.
    QString uuid;
    QStringList presets;
    bool uids = true;  // false: a file without uids, every preset reads 0
};

// Builds new groups on every call, for the manager to take. The rename tests rely on the preset at
// a given position getting the same uid each time, so Softer in the place of Soft counts as the
// same preset. With uids false, all presets of the group share 0 and cannot be told apart by it.
QList<PresetGroup*> groupsOf(const QList<ReloadedGroup>& list)
{
    QList<PresetGroup*> groups;
    for (const ReloadedGroup& g : list) {
        PresetGroup* group = userGroup(g.name, g.presets);
        group->setUuid(g.uuid);
        if (!g.uids)
            for (const auto& p : group->presets())
                p->uid = 0;
        groups << group;
    }
    return groups;
}

// A reload from the presets folder, as the main window wires it: the catalogue takes the new
// groups and the browser loads the favourites again.
class ReloadFixture : public PresetWidgetFixture {
protected:
    void SetUp() override
    {
        PresetWidgetFixture::SetUp();
        manager.setPresetGroups(groupsOf(before));
        w.setPresetManager(&manager);
        // Connected after the first fill, so only later reloads load the favourites again. The
        // widget is the context object, so the connection ends when it is destroyed.
        QObject::connect(&manager, &PresetManager::presetGroupsChanged, &w, [this] { w.loadFavorites(); });
    }
    // Read from the catalogue, not from the settings. It is empty when there is no favourites
    // group, and sorted so that their order in the group does not matter.
    QStringList favouriteNames() const
    {
        QStringList names;
        if (PresetGroup* f = manager.findGroup(Environment::FavoritesName()))
            for (const auto& p : f->presets())
                names << p->name(QString());
        names.sort();
        return names;
    }
    static QString stored(const QString& group, const QString& preset) { return group + QChar(0x1F) + preset; }

    // One group for each way a reload can recognise things: Portraits by name with distinct uids,
    // Warm by its uuid, and Plain with neither a uuid nor usable uids.
    const QList<ReloadedGroup> before{{"Portraits", "", {"Soft", "Warm-Tones"}},
                                      {"Warm", "c0ffee", {"Tones-Soft"}},
                                      {"Plain", "", {"Old", "Other"}, false}};
    PresetManager manager;
    PresetWidget w;
};

}  // namespace

TEST_F(ReloadFixture, AFavouritePresetRenamedInItsFileStaysAFavouriteUnderItsNewName)
{
    // Marks one favourite in each of the three groups, so that a single reload exercises every
    // case.
    for (const auto& [group, preset] : {std::pair{"Portraits", "Soft"}, {"Warm", "Tones-Soft"}, {"Plain", "Old"}})
        w.presetFavorited(manager.presetInGroup(QLatin1String(group), QLatin1String(preset)), true);
    ASSERT_EQ(favouriteNames(), (QStringList{"Old", "Soft", "Tones-Soft"}));

    // Soft renamed by its uid; the group Warm renamed, known by its uuid; Old renamed in a file
    // without uids, where nothing says which preset it was.
    const QList<ReloadedGroup> after{{"Portraits", "", {"Softer", "Warm-Tones"}},
                                     {"Hot", "c0ffee", {"Tones-Soft"}},
                                     {"Plain", "", {"New", "Other"}, false}};
    manager.setPresetGroups(groupsOf(after));
    // Old is no longer shown as a favourite, yet its stored entry is still expected below: a
    // reload rewrites the entries it could follow and leaves the unresolved one alone.
    EXPECT_EQ(favouriteNames(), (QStringList{"Softer", "Tones-Soft"}));
    // the entries of the followed favourites are stored under the new names at once
    EXPECT_EQ(storedValues(), (QStringList{stored("Hot", "Tones-Soft"), stored("Plain", "Old"),
                                           stored("Portraits", "Softer")}));
    const auto softer = manager.presetInGroup(QStringLiteral("Portraits"), QStringLiteral("Softer"));
    // The flag must also sit on the model's item for the renamed preset itself, not only show up
    // as a copy in the favourites group.
    EXPECT_TRUE(static_cast<PresetItem*>(w.model()->indexFor(softer).internalPointer())->isFavorite());

    // a second reload with no save between still finds them
    manager.setPresetGroups(groupsOf(after));
    EXPECT_EQ(favouriteNames(), (QStringList{"Softer", "Tones-Soft"}));
    // An explicit save stores just the favourites that exist now, which is where the entry for Old
    // finally goes.
    w.saveFavorites();
    EXPECT_EQ(storedValues(), (QStringList{stored("Hot", "Tones-Soft"), stored("Portraits", "Softer")}));
}

// A favourite is followed by its uid only when the uid told it apart in its group: Old shared uid 0
// with Other, so a reload where only the renamed preset reads 0 does not make that one the favourite.
TEST_F(ReloadFixture, AFavouriteWhoseUidWasSharedIsNotFollowed)
{
    w.presetFavorited(manager.presetInGroup(QStringLiteral("Plain"), QStringLiteral("Old")), true);
    ASSERT_EQ(favouriteNames(), (QStringList{"Old"}));
    QList<PresetGroup*> after = groupsOf({{"Portraits", "", {"Soft", "Warm-Tones"}},
                                          {"Warm", "c0ffee", {"Tones-Soft"}},
                                          {"Plain", "", {"New", "Other"}, false}});
    // Other gets a uid of its own, so New is the only preset in Plain that reads 0. Looked at
    // after the reload alone, it would seem a unique match for Old; only the state before the
    // reload shows that 0 was shared.
    after[2]->presets()[1]->uid = 5;
    manager.setPresetGroups(after);
    EXPECT_EQ(favouriteNames(), QStringList());
    const auto renamed = manager.presetInGroup(QStringLiteral("Plain"), QStringLiteral("New"));
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(static_cast<PresetItem*>(w.model()->indexFor(renamed).internalPointer())->isFavorite());
}

TEST_F(ReloadFixture, AReloadKeepsWhatWasOpenOpen)
{
    // Marking comes first because it creates the favourites group that the next line looks up and
    // opens.
    w.presetFavorited(manager.presetInGroup(QStringLiteral("Warm"), QStringLiteral("Tones-Soft")), true);
    manager.findGroup(Environment::FavoritesName())->expand();
    manager.findGroup(QStringLiteral("Portraits"))->expand();
    // Warm comes back renamed (its uuid says it is the same group) and opened by nobody
    manager.setPresetGroups(groupsOf({{"Portraits", "", {"Soft", "Warm-Tones"}},
                                      {"Hot", "c0ffee", {"Tones-Soft"}},
                                      {"Plain", "", {"Old", "Other"}, false}}));
    QStringList open;
    for (PresetGroup* g : manager.groups())
        if (g->isExpanded())
            open << g->name(QString());
    // Hot is not in the list: it takes over the state of Warm, which was closed. The names come in
    // catalogue order, with the favourites in front.
    EXPECT_EQ(open, (QStringList{Environment::FavoritesName(), "Portraits"}));
    // the tiles view shows them open
    const auto& widgets = w.form()->thumbnailCategoryView->groupWidgets();
    // One header widget for each group, with none left over from before the reload. Their checked
    // state has to agree with the groups' own flags.
    ASSERT_EQ(widgets.size(), manager.groups().size());
    for (auto it = widgets.constBegin(); it != widgets.constEnd(); ++it)
        EXPECT_EQ(it.value()->isChecked(), open.contains(it.value()->title())) << it.value()->title().toStdString();
    // The opposite state is now set up, to show that closing is kept as well as opening. Hot and
    // Warm share the uuid c0ffee, so Warm comes back open although no group of that name was there
    // before this reload.
    manager.findGroup(QStringLiteral("Hot"))->expand();
    manager.findGroup(Environment::FavoritesName())->collapse();
    manager.setPresetGroups(groupsOf(before));  // Warm again under its first name
    EXPECT_TRUE(manager.findGroup(QStringLiteral("Warm"))->isExpanded());
    EXPECT_FALSE(manager.findGroup(Environment::FavoritesName())->isExpanded());
}

// With the tiles hidden, only the latest photograph's thumbnail start waits for them; when they are
// shown, the thumbnails are made for that photograph, not an earlier one.
TEST_F(PresetWidgetFixture, AWaitingThumbnailStartIsReplacedByTheLatest)
{
    // A stored 1 starts the panel in the list view, so the tiles are hidden when the thumbnails
    // are asked for.
    QSettings().setValue(QStringLiteral("PresetPanelView"), 1);
    PresetWidget panel;
    panel.show();
    Ui_PresetWidget* ui = panel.form();
    ASSERT_FALSE(ui->thumbnailCategoryView->isVisible());
    // The files need not exist: the test compares only the path the processor was given, never an
    // image.
    const QString first = QStringLiteral("/nonexistent/first.jpg"), latest = QStringLiteral("/nonexistent/latest.jpg");
    panel.startThumbnailsProcessing(first, nullptr);
    panel.startThumbnailsProcessing(latest, nullptr);
    // An empty path shows that neither request has reached the processor while the tiles are
    // hidden.
    EXPECT_TRUE(panel.model()->thumbnailProcessor()->thumbnailFilePath().isEmpty());
    ui->thumbnailViewButton->click();
    ASSERT_TRUE(ui->thumbnailCategoryView->isVisible());
    EXPECT_EQ(panel.model()->thumbnailProcessor()->thumbnailFilePath(), latest);
    // shown again later: nothing is started a second time
    ui->listViewButton->click();
    // Goes to the model directly, past the panel, and leaves a path the panel does not know of.
    // Had the panel kept its waiting request after using it, showing the tiles again would put the
    // earlier path back.
    panel.model()->startThumbnailsProcessing(QStringLiteral("/nonexistent/other.jpg"), nullptr);
    ui->thumbnailViewButton->click();
    EXPECT_EQ(panel.model()->thumbnailProcessor()->thumbnailFilePath(), QStringLiteral("/nonexistent/other.jpg"));
}
