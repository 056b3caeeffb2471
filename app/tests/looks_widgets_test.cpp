// The floating strength panel, the favourites (kept copies, stored form, restart), and the looks
// panel and browser sharing one looks model: choosing, reading and writing the output look.
#include "Environment.h"
#include "FloatingWidget.h"
#include "FloatingWidgetForm.h"
#include "LooksFavoritesManager.h"
#include "LooksModel.h"
#include "LooksViewWidget.h"
#include "LooksViewWidgetForm.h"
#include "LooksWidget.h"
#include "LooksWidgetForm.h"
#include "ParameterHelpers.h"
#include "PresetModelTestHelpers.h"
#include "PresetItem.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetsFavoritesManager.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Runs the event loop several times, since an event handled in one round can post another that is
// delivered in the next. It does not wait for time to pass, so a timer with a longer interval may
// still be pending afterwards.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// ---- floating strength panel ------------------------------------------------------------

TEST(FloatingWidget, HeightsFollowTheLookControlAndTheWidthStays)
{
    // The window is never shown. isVisibleTo asks whether the control would be visible if the
    // window were, which works here where isVisible would be false throughout.
    FloatingWidget w;
    EXPECT_FALSE(w.form()->looksStrength->isVisibleTo(&w));
    EXPECT_TRUE(w.form()->uberStrength->isVisibleTo(&w));
    w.resize(300, 88);
    w.setLooksVisible(true);
    EXPECT_EQ(w.size(), QSize(300, 88));
    EXPECT_TRUE(w.form()->looksStrength->isVisibleTo(&w));
    w.setLooksVisible(false);
    // Hiding the look control brings the height from 88 down to 44, and the width of 300 set by
    // hand stays.
    EXPECT_EQ(w.size(), QSize(300, 44));
    EXPECT_FALSE(w.form()->looksStrength->isVisibleTo(&w));
}

TEST(FloatingWidget, SettersAreSilentAndUserChangesAreForwarded)
{
    FloatingWidget w;
    QSignalSpy uber(&w, &FloatingWidget::uberChanged);
    QSignalSpy looks(&w, &FloatingWidget::looksChanged);
    w.setUber(40);
    w.setLooks(150);
    // The signals may come late, so the pending events must run before the counts of 0 mean
    // anything.
    settle();
    EXPECT_EQ(uber.count(), 0);
    EXPECT_EQ(looks.count(), 0);
    EXPECT_EQ(w.form()->uberStrength->value(), 40);
    EXPECT_EQ(w.form()->looksStrength->value(), 150);

    // A typed value in the look spin box counts as moving.
    auto* spin = w.form()->looksStrength->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    spin->setValue(120);
    settle();
    // One change may be forwarded more than once, so at least one signal is asked for and the
    // first is examined. Its arguments are the value and whether the control is still moving.
    ASSERT_GE(looks.count(), 1);
    EXPECT_EQ(looks.first().at(0).toInt(), 120);
    EXPECT_TRUE(looks.first().at(1).toBool());
    EXPECT_EQ(uber.count(), 0);
}

// ---- looks in a temporary folder ---------------------------------------------------------

class LooksFixture : public ::testing::Test {
protected:
    // Settings outlive a test. Favourites or a view mode left by an earlier one would be picked up
    // by the next browser, so both are cleared first.
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("favorite-looks"));
        QSettings().remove(QStringLiteral("LooksPanelView"));
    }
    // Runs after the test body, when the browsers and models declared there are already gone.
    // Looks are deleted before their group because the group does not delete them.
    void TearDown() override
    {
        for (LookGroup* g : owned) {
            qDeleteAll(g->looks());
            delete g;
        }
    }
    // Writes real files and reads them back as a group, so the looks have GUIDs and a usable size.
    // The group is freed by TearDown, not by the caller or the model. A second call with the same
    // name gives a new group over the same files.
    LookGroup* group(const QString& name, const QStringList& files)
    {
        QDir().mkpath(dir.path() + "/Output/" + name);
        for (const QString& f : files) {
            QFile file(dir.path() + "/Output/" + name + "/" + f + ".cube");
            file.open(QIODevice::WriteOnly);
            file.write("LUT_3D_SIZE 2\n");
        }
        LookGroup* g = LookGroup::fromPath(dir.path(), "Output/" + name, "");
        owned.append(g);
        return g;
    }
    // Film: Warm, Cold; Black-White: Warm, Grey-Blue (a "-" in a group and in a look name).
    QList<LookGroup*> standardGroups()
    {
        // The order counts: Film comes before Black-White in the model, and tests rely on that
        // when they address groups by row.
        return {group("Film", {"Warm", "Cold"}), group("Black-White", {"Warm", "Grey-Blue"})};
    }
    // Finds a look by name because its row follows the folder listing, which is not fixed. It
    // returns the first match in the group and null when there is none.
    static Look* findLook(LooksModel* m, const QString& group, const QString& look)
    {
        const QModelIndex g = m->findGroup(group);
        for (int i = 0; i < m->rowCount(g); ++i) {
            Look* l = m->index(i, 0, g).data(Qt::UserRole + 1).value<Look*>();
            // For an unknown group g is invalid and the loop runs over the group rows instead.
            // These carry a group pointer, so l is null and nothing matches.
            if (l && l->name() == look)
                return l;
        }
        return nullptr;
    }
    // Gives the stored values without their keys, in key order. Tests that compare two stores sort
    // both lists first.
    static QStringList storedValues()
    {
        QSettings s;
        s.beginGroup(QStringLiteral("favorite-looks"));
        QStringList values;
        for (const QString& k : s.childKeys())
            values << s.value(k).toString();
        return values;
    }
    QTemporaryDir dir;
    QList<LookGroup*> owned;
};

// The favourites group exists in the model just while it has an entry. It sits at row 0 and holds
// copies, not the looks themselves.
TEST_F(LooksFixture, FavouritesGroupComesWithTheFirstAndGoesWithTheLast)
{
    LooksViewWidget browser;
    browser.setOutputLooks(standardGroups());
    LooksModel* m = browser.model();
    Look* warm = findLook(m, "Film", "Warm");
    Look* cold = findLook(m, "Film", "Cold");
    const int groups = m->rowCount();

    browser.addLookToFavorites(warm, true);
    ASSERT_EQ(m->rowCount(), groups + 1);
    const QModelIndex fav = m->index(0, 0);
    EXPECT_EQ(fav.data(Qt::UserRole + 1).value<LookGroup*>()->name(), Environment::FavoritesName());
    ASSERT_EQ(m->rowCount(fav), 1);
    // The copy is an object of its own with the same GUID. Both carry the favourite mark, whereas
    // the manager below reports the original.
    Look* copy = m->index(0, 0, fav).data(Qt::UserRole + 1).value<Look*>();
    EXPECT_NE(copy, warm);
    EXPECT_EQ(copy->guid(), warm->guid());
    EXPECT_TRUE(copy->isFavorite());
    EXPECT_TRUE(warm->isFavorite());
    EXPECT_EQ(browser.favoritesManager()->getFavoriteLooks(), QList<Look*>{warm});

    browser.addLookToFavorites(cold, true);
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
    browser.addLookToFavorites(warm, false);
    EXPECT_FALSE(warm->isFavorite());
    // Taking Warm away leaves Cold in the group, so the group stays until the next removal.
    EXPECT_EQ(m->rowCount(), groups + 1);
    browser.addLookToFavorites(cold, false);
    EXPECT_EQ(m->rowCount(), groups);
    EXPECT_FALSE(m->findGroup(Environment::FavoritesName()).isValid());
}

// No look, or a look that belongs to no group of the browser, is no favourite: adding or taking it
// away changes neither the groups nor the stored favourites.
TEST_F(LooksFixture, ALookWithoutAGroupIsNoFavourite)
{
    LooksViewWidget browser;
    browser.setOutputLooks(standardGroups());
    LooksModel* m = browser.model();
    browser.addLookToFavorites(findLook(m, "Film", "Warm"), true);
    const int groups = m->rowCount();
    const QStringList stored = storedValues();
    // There was no call to saveFavorites before this: adding a favourite in the browser stores it
    // at once.
    ASSERT_EQ(stored.size(), 1);
    Look alone;
    // The cast gives both list entries the type Look*, since a plain nullptr beside &alone would
    // leave the list without a common type to deduce.
    for (Look* look : {static_cast<Look*>(nullptr), &alone})
        for (const bool checked : {true, false}) {
            SCOPED_TRACE(testing::Message() << (look ? "a look of no group" : "no look") << " " << checked);
            browser.addLookToFavorites(look, checked);
            EXPECT_EQ(m->rowCount(), groups);
            EXPECT_EQ(m->rowCount(m->findGroup(Environment::FavoritesName())), 1);
            EXPECT_EQ(storedValues(), stored);
        }
    EXPECT_FALSE(alone.isFavorite());
}

// Uses the manager without the browser. Either index, that of the look or that of its copy, must
// lead to the same entry, and the caller gets back the index of the look.
TEST_F(LooksFixture, RemovingByTheCopyOrByTheItemGivesTheItem)
{
    LooksModel m;
    m.setGroups(standardGroups());
    // In this test no browser creates the favourites group, so it is put in by hand before the
    // manager is used. The other groups move down by one row.
    m.insertGroup(new LookGroup(Environment::FavoritesName(), &m), 0);
    LooksFavoritesManager manager(&m, nullptr);
    Look* warm = findLook(&m, "Film", "Warm");
    for (bool byCopy : {false, true}) {
        const QModelIndex item = m.indexForLook(warm);
        const QModelIndex copy = manager.addToFavorites(item);
        ASSERT_TRUE(copy.isValid());
        // A persistent index follows its row when the model changes, so it can still be compared
        // after the removal.
        const QPersistentModelIndex keptItem(item);
        EXPECT_EQ(manager.removeFromFavorites(byCopy ? copy : item), QModelIndex(keptItem)) << byCopy;
        // The manager empties the group but leaves it in the model. Dropping the empty group is
        // done by the browser.
        EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
        EXPECT_TRUE(manager.getFavoriteLooks().isEmpty());
    }
    // Removing a look that is no favourite gives an invalid index.
    EXPECT_FALSE(manager.removeFromFavorites(m.indexForLook(warm)).isValid());
    EXPECT_FALSE(manager.addToFavorites(m.index(1, 0)).isValid());  // a group row carries no look
}

TEST_F(LooksFixture, FavouritesSurviveARestartAndAreStoredAgainUnchanged)
{
    // Both browsers work on the same groups, which the fixture owns and which therefore outlive
    // the first browser.
    const QList<LookGroup*> groups = standardGroups();
    QStringList firstStore;
    {
        LooksViewWidget browser;
        browser.setOutputLooks(groups);
        LooksModel* m = browser.model();
        // Two looks named Warm in two groups, and names holding "-".
        for (auto [g, l] : {std::pair<const char*, const char*>{"Film", "Warm"}, {"Black-White", "Warm"},
                            {"Black-White", "Grey-Blue"}})
            browser.addLookToFavorites(findLook(m, g, l), true);
        browser.saveFavorites();
        firstStore = storedValues();
        ASSERT_EQ(firstStore.size(), 3);
        // Taking the group out of the model does not touch the stored values, which the second
        // browser reads below.
        m->removeGroup(m->findGroup(Environment::FavoritesName()).data(Qt::UserRole + 1).value<LookGroup*>());
    }
    // The favourite mark sits on the look, and these looks are used again. Without clearing it the
    // checks below would pass even if nothing were loaded.
    for (LookGroup* g : groups)
        for (Look* l : g->looks())
            l->setFavorite(false);

    LooksViewWidget browser;
    // Groups first, favourites second: a stored value is matched against the looks already in the
    // model.
    browser.setOutputLooks(groups);
    browser.loadFavorites();
    LooksModel* m = browser.model();
    EXPECT_TRUE(findLook(m, "Film", "Warm")->isFavorite());
    EXPECT_TRUE(findLook(m, "Black-White", "Warm")->isFavorite());
    EXPECT_TRUE(findLook(m, "Black-White", "Grey-Blue")->isFavorite());
    EXPECT_FALSE(findLook(m, "Film", "Cold")->isFavorite());
    EXPECT_EQ(m->rowCount(m->findGroup(Environment::FavoritesName())), 3);
    browser.saveFavorites();
    QStringList again = storedValues();
    firstStore.sort();
    again.sort();
    EXPECT_EQ(again, firstStore);
}

// A stored value is group name, dash, look name, and either name may hold dashes too.
// "Black-White-Grey-Blue" can be cut in three places, and just the cut after "White" gives an
// existing group with an existing look. So the value cannot simply be split at its first or last
// dash.
TEST_F(LooksFixture, StoredValuesFindTheirLookWhereverTheDashIs)
{
    LooksModel m;
    m.setGroups(standardGroups());
    struct Case {
        const char* value;
        const char* group;
        const char* look;
    } cases[] = {
        {"Film-Warm", "Film", "Warm"},
        {"Black-White-Warm", "Black-White", "Warm"},
        {"Black-White-Grey-Blue", "Black-White", "Grey-Blue"},
        {"Film-Nothing", nullptr, nullptr},
        {"FilmWarm", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Look* found = LooksFavoritesManager::findStoredLook(&m, QString::fromLatin1(c.value));
        // The last two cases expect null: one names a group that exists but a look that does not,
        // the other has no dash at all.
        Look* wanted = c.group ? findLook(&m, c.group, c.look) : nullptr;
        EXPECT_EQ(found, wanted) << c.value;
    }
}

TEST(PresetsFavorites, CopyIsReadOnlyAndBelongsToTheFavouritesGroup)
{
    PresetModel model;
    PresetGroup* mine = presetview::userGroup("My-Group", {"Portrait"});
    auto* fav = new PresetGroup(Environment::FavoritesName());
    model.setPresetGroups({mine, fav});
    PresetsFavoritesManager manager(&model, nullptr);
    const QModelIndex item = model.indexFor(mine->preset(0));
    const QModelIndex copy = manager.addToFavorites(item);
    ASSERT_TRUE(copy.isValid());
    // The index holds an untyped pointer to the base class PresetCatalogItem. It must be cast back
    // to exactly that type before the dynamic_cast goes down to PresetItem.
    auto* copyItem = dynamic_cast<PresetItem*>(static_cast<PresetCatalogItem*>(copy.internalPointer()));
    ASSERT_NE(copyItem, nullptr);
    EXPECT_TRUE(copyItem->preset()->readOnly);
    EXPECT_EQ(copyItem->preset()->group.data(), fav);
    EXPECT_NE(copyItem->preset(), mine->preset(0));
    // As with looks, the manager reports the original preset and not its copy.
    EXPECT_EQ(manager.getFavoritePresets(), QList<QSharedPointer<Preset>>{mine->preset(0)});
    EXPECT_EQ(manager.removeFromFavorites(copy), item);
    // The favourites group itself stays after its last entry is gone, and the test deletes it
    // below.
    EXPECT_EQ(fav->presets().size(), 0);
    delete mine;
    delete fav;
}

// A value may join group and preset with a dash or with the control character 0x1F. The dash form
// has to be tried at each dash, while the control character fixes the cut: "My", 0x1F,
// "Group-Portrait" asks group My for a preset "Group-Portrait" and finds none.
TEST(PresetsFavorites, StoredValuesInBothFormsFindTheirPreset)
{
    PresetManager manager;
    PresetGroup* myGroup = presetview::userGroup("My-Group", {"Portrait"});
    PresetGroup* my = presetview::userGroup("My", {"Other"});
    // The group with the shorter name comes first, so "My-Group-Portrait" also begins with a group
    // name that does not hold the preset. The search must go on to the next group.
    manager.appendGroup(my);
    manager.appendGroup(myGroup);
    const QString us(QChar(0x1F));
    struct Case {
        QString value;
        QSharedPointer<Preset> wanted;
    } cases[] = {
        {"My-Group-Portrait", myGroup->preset(0)},
        {"My-Group" + us + "Portrait", myGroup->preset(0)},
        {"My-Other", my->preset(0)},
        {"My" + us + "Group-Portrait", nullptr},
        {"Nothing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetsFavoritesManager::findStoredPreset(&manager, c.value), c.wanted) << c.value.toStdString();
}

// ---- panel and browser on one model ------------------------------------------------------

class PanelFixture : public LooksFixture {
protected:
    // The base class clears the settings first, since the browser takes its view mode from them.
    // The panel then gets the browser's own model, and that shared model is how a choice in one
    // reaches the other.
    void SetUp() override
    {
        LooksFixture::SetUp();
        browser = std::make_unique<LooksViewWidget>();
        browser->setOutputLooks(standardGroups());
        panel = std::make_unique<LooksWidget>();
        panel->setLooksModel(browser->model());
        m = browser->model();
    }
    // The order is fixed by who uses what: the panel works on the browser's model, and the model
    // refers to the groups that the base class deletes last.
    void TearDown() override
    {
        panel.reset();
        browser.reset();
        LooksFixture::TearDown();
    }
    // Returns what the panel writes into the first parameter entry. The entry starts from the
    // defaults, so fields the panel leaves alone have known values. The result is a copy, as the
    // stack ends with the function.
    LMVParams fill()
    {
        QLMVParams stack(4);
        *stack.params(0) = LMV::DEFAULT_PARAMS;
        panel->fillParams(&stack);
        return *stack.params(0);
    }
    std::unique_ptr<LooksViewWidget> browser;
    std::unique_ptr<LooksWidget> panel;
    // Belongs to the browser and is valid until TearDown resets it.
    LooksModel* m = nullptr;
};

TEST_F(PanelFixture, AChoiceInEitherShowsInBothAndIsWritten)
{
    Look* cold = findLook(m, "Film", "Cold");
    // In the browser's list.
    browser->form()->looksTextView->selectionModel()->setCurrentIndex(
        m->indexForLook(cold), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    EXPECT_EQ(m->currentLook(), m->indexForLook(cold));
    EXPECT_EQ(panel->form()->lookComboBox->currentText(), QStringLiteral("Cold"));
    // Choosing a look also switches on the tool and the look, as the written parameters show
    // below.
    EXPECT_TRUE(panel->form()->looksRadioButton->isChecked());
    EXPECT_TRUE(panel->form()->lookCheckBox->isChecked());
    LMVParams p = fill();
    EXPECT_TRUE(p.bGroupLooks);
    EXPECT_TRUE(p.boutLUT);
    EXPECT_EQ(stringFromGuid(p.outLUT), cold->guid().toStdString());

    // In the panel: another group makes its first look current, in the browser too.
    const int other = panel->form()->groupLookComboBox->findText("Black-White");
    panel->form()->groupLookComboBox->setCurrentIndex(other);
    // The name is read from the combo box, because which of the two looks is listed first depends
    // on the folder listing.
    Look* first = findLook(m, "Black-White", panel->form()->lookComboBox->itemText(0));
    EXPECT_EQ(m->currentLook(), m->indexForLook(first));
    EXPECT_EQ(browser->form()->looksTextView->currentIndex(), m->indexForLook(first));
    EXPECT_TRUE(browser->form()->thumbnailCategoryView->selectionModel()->isSelected(m->indexForLook(first)));

    // Another look of the panel's list: current in the browser too, and written.
    ASSERT_GE(panel->form()->lookComboBox->count(), 2);
    panel->form()->lookComboBox->setCurrentIndex(1);
    Look* second = findLook(m, "Black-White", panel->form()->lookComboBox->itemText(1));
    ASSERT_NE(second, first);
    EXPECT_EQ(m->currentLook(), m->indexForLook(second));
    EXPECT_EQ(browser->form()->looksTextView->currentIndex(), m->indexForLook(second));
    EXPECT_EQ(stringFromGuid(fill().outLUT), second->guid().toStdString());
    // Back to the first entry, which the check with the look switched off compares with.
    panel->form()->lookComboBox->setCurrentIndex(0);
    EXPECT_EQ(m->currentLook(), m->indexForLook(first));

    // Look off: boutLUT false, the GUID still from the list.
    panel->form()->lookCheckBox->setChecked(false);
    // Switching the look off clears the current look in the shared model, but the panel's list
    // keeps its entry. That entry is where the GUID written below comes from.
    EXPECT_FALSE(m->currentLook().isValid());
    p = fill();
    EXPECT_FALSE(p.boutLUT);
    EXPECT_EQ(stringFromGuid(p.outLUT), first->guid().toStdString());
}

// The window has to be on screen for the simulated click to reach it. The click goes to the look
// list, not to the radio button or the check box, and yet both come on and a look becomes current
// in panel and browser.
TEST_F(PanelFixture, AClickOnTheSwitchedOffBodySwitchesToolAndLookOn)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QLMVParams off(4);
    *off.params(0) = LMV::DEFAULT_PARAMS;
    off.params(0)->bGroupLooks = false;
    off.params(0)->boutLUT = false;
    panel->readParams(&off);
    ASSERT_FALSE(panel->form()->looksRadioButton->isChecked());
    EXPECT_FALSE(panel->form()->groupBoxMiddle->isEnabled());
    EXPECT_FALSE(m->currentLook().isValid());
    QTest::mouseClick(panel->form()->lookComboBox, Qt::LeftButton);
    EXPECT_TRUE(panel->form()->looksRadioButton->isChecked());
    EXPECT_TRUE(panel->form()->lookCheckBox->isChecked());
    EXPECT_TRUE(m->currentLook().isValid());
    EXPECT_TRUE(browser->form()->thumbnailCategoryView->selectionModel()->isSelected(m->currentLook()));
}

TEST_F(PanelFixture, StrengthComesFromSliderOrSpinBox)
{
    QSignalSpy changed(panel.get(), &LooksWidget::changed);
    // The second argument comes out again as the first argument of the changed signal.
    panel->setStrength(150, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.first().at(0).toBool());
    EXPECT_EQ(fill().iOutLUTstrength, 150);
    panel->form()->strengthSpinBoxOut->setEnabled(true);
    // setValue is not virtual, so the cast selects the version of QSpinBox whatever the control's
    // own class declares.
    static_cast<QSpinBox*>(panel->form()->strengthSpinBoxOut)->setValue(70);
    EXPECT_EQ(panel->form()->lookStrengthSliderOut->value(), 70);
    EXPECT_EQ(fill().iOutLUTstrength, 70);
}

// Reading parameters must not report a change, or showing a state would count as an edit. The
// check box follows boutLUT even when no look has the GUID, so wantChecked and wantCurrent differ
// in the last two cases.
TEST_F(PanelFixture, ReadParamsTableEmitsNothing)
{
    Look* cold = findLook(m, "Film", "Cold");
    const LMV_GUID coldGuid = guidFromString(cold->guid().toStdString());
    const LMV_GUID unknown = guidFromString("00112233445566778899aabbccddeeff");
    struct Case {
        const char* name;
        bool group, on;
        LMV_GUID guid;
        bool wantCurrent;
        bool wantChecked;
    } cases[] = {
        {"look on", true, true, coldGuid, true, true},
        {"look off", true, false, coldGuid, false, false},
        {"unknown guid", true, true, unknown, false, true},
        {"zero guid", true, true, zeroGuid(), false, true},
    };
    for (const Case& c : cases) {
        m->setCurrentLook(QModelIndex());
        // Created after the current look was reset, so that signals from the reset are not
        // counted.
        QSignalSpy changed(panel.get(), &LooksWidget::changed);
        QLMVParams stack(4);
        *stack.params(0) = LMV::DEFAULT_PARAMS;
        stack.params(0)->bGroupLooks = c.group;
        stack.params(0)->boutLUT = c.on;
        stack.params(0)->outLUT = c.guid;
        stack.params(0)->iOutLUTstrength = 60;
        panel->readParams(&stack);
        EXPECT_EQ(changed.count(), 0) << c.name;
        EXPECT_EQ(panel->strength(), 60) << c.name;
        EXPECT_EQ(panel->form()->lookCheckBox->isChecked(), c.wantChecked) << c.name;
        if (c.wantCurrent) {
            EXPECT_EQ(m->currentLook(), m->indexForLook(cold)) << c.name;
        } else if (!c.on) {
            // With the look switched on but a GUID that matches nothing, the current look is left
            // unchecked here; the check box and the strength are what count.
            EXPECT_FALSE(m->currentLook().isValid()) << c.name;
        }
        browser->readParams(&stack);
        // The browser's strength control needs both a current look and a GUID that is not zero.
        // The browser reads after the panel and so finds the current look the panel has set.
        EXPECT_EQ(browser->form()->lookStrength->isEnabled(),
                  m->currentLook().isValid() && std::memcmp(&c.guid, zeroGuid().bytes, 16) != 0)
            << c.name;
    }
}

// A look and its copy in the favourites carry one GUID: the current look stays when it is one
// of them, another current look gives way to the last of them, and with none the first is taken
// (the look the lists showed before the read does not count).
TEST_F(PanelFixture, ReadParamsOfAGuidCarriedTwiceKeepsOrChoosesByTheCurrentLook)
{
    Look* warm = findLook(m, "Film", "Warm");
    browser->addLookToFavorites(warm, true);
    const QModelIndex favourites = m->findGroup(Environment::FavoritesName());
    ASSERT_TRUE(favourites.isValid());
    // Taken after the favourites group was added. That group goes in at row 0 and moves the others
    // down, so indexes from before would point to the wrong rows.
    const QModelIndex copy = m->index(0, 0, favourites);
    const QModelIndex original = m->indexForLook(warm);
    ASSERT_NE(copy, original);
    // The list follows the model from top to bottom: the copy in the favourites first, the
    // original last. In the cases below that is why "another look" ends on the original and "no
    // look" on the copy.
    ASSERT_EQ(m->indexForGuid(warm->guid()), (QList<QModelIndex>{copy, original}));
    const QModelIndex cold = m->indexForLook(findLook(m, "Film", "Cold"));
    struct Case {
        const char* name;
        QModelIndex before;
        QModelIndex want;
    } cases[] = {
        {"the copy is current", copy, copy},
        {"the original is current", original, original},
        {"another look is current", cold, original},
        {"no look is current", QModelIndex(), copy},
    };
    for (const Case& c : cases) {
        m->setCurrentLook(c.before);
        ASSERT_EQ(m->currentLook(), c.before) << c.name;
        QLMVParams stack(4);
        *stack.params(0) = LMV::DEFAULT_PARAMS;
        stack.params(0)->bGroupLooks = true;
        stack.params(0)->boutLUT = true;
        stack.params(0)->outLUT = guidFromString(warm->guid().toStdString());
        panel->readParams(&stack);
        EXPECT_EQ(m->currentLook(), c.want) << c.name;
        // Both combo boxes list their entries in model order, so their positions equal the rows of
        // the group and of the look.
        EXPECT_EQ(panel->form()->groupLookComboBox->currentIndex(), c.want.parent().row()) << c.name;
        EXPECT_EQ(panel->form()->lookComboBox->currentIndex(), c.want.row()) << c.name;
        EXPECT_TRUE(panel->form()->lookCheckBox->isChecked()) << c.name;
    }
}

// The first click selects the row and makes its look current. A second click at the same place
// takes the selection back, which switches the look off in the panel and deselects it in the
// picture view.
TEST_F(PanelFixture, ClickingTheSelectedListRowClearsTheLookInBoth)
{
    // The list must be the visible view and the group expanded, otherwise visualRect is empty and
    // the click would miss the row.
    browser->form()->listViewButton->click();
    browser->resize(320, 600);
    browser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
    DeselectableTreeView* list = browser->form()->looksTextView;
    const QModelIndex film = m->findGroup("Film");
    list->expand(film);
    const QModelIndex cold = m->indexForLook(findLook(m, "Film", "Cold"));
    const QPoint at = list->visualRect(cold).center();
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // tree itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(m->currentLook(), cold);
    EXPECT_TRUE(panel->form()->lookCheckBox->isChecked());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(m->currentLook().isValid());
    EXPECT_FALSE(panel->form()->lookCheckBox->isChecked());
    EXPECT_FALSE(browser->form()->thumbnailCategoryView->selectionModel()->isSelected(cold));

    // A group row selected in the list leaves no current look.
    list->selectionModel()->setCurrentIndex(film, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
    EXPECT_FALSE(m->currentLook().isValid());
}

// While the list is shown, new images are just remembered. Switching to the picture view starts
// the work with the last one, rocket.jpg, and chelsea.png is never rendered.
TEST_F(LooksFixture, AHiddenPictureViewRendersOnlyTheLatestImageWhenShown)
{
    LooksViewWidget browser;
    browser.setOutputLooks(standardGroups());
    browser.form()->listViewButton->click();
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    const QString dirPath = QStringLiteral(LMV_TESTDATA_DIR "/photos/");
    browser.startThumbnailsProcessing(dirPath + "chelsea.png", nullptr);
    browser.startThumbnailsProcessing(dirPath + "rocket.jpg", nullptr);
    auto before = browser.model()->thumbnailProcessor();
    // Both states count as no work started: there is no processor yet, or it has no file.
    EXPECT_TRUE(before.isNull() || before->thumbnailFilePath().isEmpty());
    browser.form()->thumbnailViewButton->click();
    ASSERT_FALSE(browser.model()->thumbnailProcessor().isNull());
    EXPECT_EQ(browser.model()->thumbnailProcessor()->thumbnailFilePath(), dirPath + "rocket.jpg");
    // Ends the rendering that the switch began, before the browser goes away.
    browser.model()->thumbnailProcessor()->stop(true);
    QSettings().remove(QStringLiteral("LooksPanelView"));
}

// The inner block stands for the first run. With nothing stored the picture view is the default,
// and the click on the list button is what the second browser finds.
TEST_F(LooksFixture, ViewModeIsKeptBetweenRuns)
{
    {
        LooksViewWidget browser;
        browser.setOutputLooks(standardGroups());
        EXPECT_TRUE(browser.form()->thumbnailViewButton->isChecked());
        // isHidden tells whether the view was hidden explicitly. The browser is never shown here,
        // so isVisible would be false for both views.
        EXPECT_FALSE(browser.form()->thumbnailCategoryView->isHidden());
        browser.form()->listViewButton->click();
    }
    LooksViewWidget browser;
    browser.setOutputLooks(standardGroups());
    EXPECT_TRUE(browser.form()->listViewButton->isChecked());
    EXPECT_TRUE(browser.form()->thumbnailCategoryView->isHidden());
    EXPECT_FALSE(browser.form()->looksTextView->isHidden());
    QSettings().remove(QStringLiteral("LooksPanelView"));
}

// With no look (a first start) the panel says what goes there and where; with looks it shows them
// without that word, and says it again once they are gone.
TEST_F(LooksFixture, AnEmptyPanelSaysWhatGoesThere)
{
    LooksViewWidget browser;
    // Narrow enough that the sentence does not fit on one line, which the height check below
    // relies on.
    browser.resize(305, 400);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    // Looked up by its object name, so renaming the label would break this test.
    auto* word = browser.findChild<QLabel*>(QStringLiteral("noLooksLabel"));
    ASSERT_NE(word, nullptr);
    EXPECT_TRUE(word->isVisible());
    EXPECT_TRUE(word->text().contains(QStringLiteral(".cube"))) << word->text().toStdString();
    EXPECT_TRUE(word->text().contains(QStringLiteral("Looks/Output"))) << word->text().toStdString();
    EXPECT_GT(word->height(), word->fontMetrics().height()) << "the whole sentence shows, wrapped";
    // In the place of the view, which has nothing to show.
    EXPECT_FALSE(browser.form()->thumbnailCategoryView->isVisible());
    EXPECT_FALSE(browser.form()->looksTextView->isVisible());
    browser.setOutputLooks(standardGroups());
    EXPECT_FALSE(word->isVisible());
    EXPECT_TRUE(browser.form()->thumbnailCategoryView->isVisible());
    browser.form()->listViewButton->click();
    EXPECT_TRUE(browser.form()->looksTextView->isVisible());
    // An empty list brings back the first state in the list view too, not just in the picture view
    // it started with.
    browser.setOutputLooks({});
    EXPECT_TRUE(word->isVisible());
    EXPECT_FALSE(browser.form()->looksTextView->isVisible());
    browser.form()->thumbnailViewButton->click();
    // Changing the view mode while there are no looks must not bring up an empty view over the
    // label.
    EXPECT_FALSE(browser.form()->thumbnailCategoryView->isVisible());
    QSettings().remove(QStringLiteral("LooksPanelView"));
}

}  // namespace
