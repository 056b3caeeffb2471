// The preset carousel: its form, the buttons of the shown group, the digit keys, the checked
// button of the current preset, the sticky favourites group, the catalogue's group changes and
// the scroll buttons.
#include "Quiet.h"
#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "PresetCarousel.h"
#include "PresetManager.h"
#include "PresetModelTestHelpers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>

using namespace presetview;

namespace {

QStringList numbered(const QString& stem, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1 %2").arg(stem).arg(i);
    return names;
}

class CarouselTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove(QLatin1String(PresetCarousel::kFavoritesSetting));
        manager.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", {"a", "b", "c"}),
                                 userGroup(Environment::FavoritesName(), {"fav"})});
        carousel.setPresetManager(&manager);
        window.resize(900, 83);
        carousel.setParent(&window);
        carousel.resize(900, 83);
    }
    QComboBox* combo() const { return carousel.findChild<QComboBox*>(QStringLiteral("groupComboBox")); }
    QPushButton* scroll(const char* name) const { return carousel.findChild<QPushButton*>(QLatin1String(name)); }
    QStringList buttonTexts() const
    {
        QStringList texts;
        for (QAbstractButton* b : carousel.presetButtons())
            texts << b->text();
        return texts;
    }
    int checkedButton() const
    {
        const QList<QAbstractButton*> buttons = carousel.presetButtons();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }
    PresetGroup* group(int i) const { return manager.groups()[i]; }
    void pressDigit(Qt::Key key)
    {
        for (QAction* a : carousel.actions())
            if (a->shortcut() == QKeySequence(key))
                a->trigger();
    }

    QWidget window;
    PresetManager manager;
    PresetCarousel carousel;
};

}  // namespace

TEST_F(CarouselTest, FormAndFirstGroup)
{
    EXPECT_EQ(carousel.objectName(), QStringLiteral("PresetCarousel"));
    EXPECT_EQ(carousel.accessibleName(), QStringLiteral("presetCarousel"));
    EXPECT_EQ(combo()->minimumWidth(), 220);
    EXPECT_EQ(combo()->accessibleName(), QStringLiteral("presetCarousel/groupComboBox"));
    EXPECT_EQ(scroll("previousButton")->size(), QSize(13, 50));
    EXPECT_TRUE(scroll("nextButton")->autoRepeat());
    auto* area = carousel.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget()->objectName(), QStringLiteral("presetButtonsWidget"));
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_EQ(combo()->itemText(1), QStringLiteral("Small"));
    EXPECT_EQ(combo()->itemData(1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));
    EXPECT_EQ(carousel.currentPresetGroup(), group(0));
    EXPECT_EQ(buttonTexts(), numbered("T", 10));
    EXPECT_EQ(area->widget()->width(), 1000);
    for (QAbstractButton* b : carousel.presetButtons()) {
        EXPECT_EQ(b->size(), QSize(100, 50));
        EXPECT_TRUE(b->isCheckable());
        EXPECT_TRUE(b->property("presetButton").toBool());
    }
    int digits = 0;
    for (QAction* a : carousel.actions())
        digits += a->shortcutContext() == Qt::WindowShortcut;
    EXPECT_EQ(digits, 10);
}

TEST_F(CarouselTest, DigitKeysAskForPresetsOfTheShownGroup)
{
    QSignalSpy asked(&carousel, &PresetCarousel::requestActivatePreset);
    pressDigit(Qt::Key_0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<QSharedPointer<Preset>>(), group(0)->preset(9));
    carousel.setCurrentPreset(group(0)->preset(0));
    EXPECT_EQ(checkedButton(), 0);
    pressDigit(Qt::Key_1);  // already the current preset
    EXPECT_EQ(asked.size(), 1);
    pressDigit(Qt::Key_2);
    EXPECT_EQ(asked.size(), 2);
    carousel.presetButtons()[4]->click();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2][0].value<QSharedPointer<Preset>>(), group(0)->preset(4));

    combo()->setCurrentIndex(1);  // three presets: 3 is the last one, 4 and 5 ask for nothing
    pressDigit(Qt::Key_5);
    pressDigit(Qt::Key_4);
    EXPECT_EQ(asked.size(), 3);
    pressDigit(Qt::Key_3);
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[3][0].value<QSharedPointer<Preset>>(), group(1)->preset(2));
}

TEST_F(CarouselTest, DigitKeysOfTheWindow)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy asked(&carousel, &PresetCarousel::requestActivatePreset);
    QTest::keyClick(&window, Qt::Key_0);
    QTest::keyClick(&window, Qt::Key_3);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0][0].value<QSharedPointer<Preset>>(), group(0)->preset(9));
    EXPECT_EQ(asked[1][0].value<QSharedPointer<Preset>>(), group(0)->preset(2));
}

TEST_F(CarouselTest, TheCurrentPresetPicksItsGroup)
{
    carousel.setCurrentPreset(group(1)->preset(2));
    EXPECT_EQ(carousel.currentPresetGroup(), group(1));
    EXPECT_EQ(combo()->currentIndex(), 1);
    EXPECT_EQ(checkedButton(), 2);
    carousel.setCurrentPreset(group(1)->preset(0));
    EXPECT_EQ(checkedButton(), 0);
    EXPECT_FALSE(carousel.presetButtons()[2]->isChecked());
    carousel.setCurrentPreset(QSharedPointer<Preset>());
    EXPECT_EQ(checkedButton(), -1);
    EXPECT_EQ(carousel.currentPresetGroup(), group(1));
}

TEST_F(CarouselTest, TheFavouritesGroupStaysShown)
{
    combo()->setCurrentIndex(2);
    ASSERT_EQ(carousel.currentPresetGroup(), group(2));
    EXPECT_TRUE(QSettings().value(QLatin1String(PresetCarousel::kFavoritesSetting)).toBool());
    carousel.setCurrentPreset(group(2)->preset(0));
    EXPECT_EQ(checkedButton(), 0);
    carousel.setCurrentPreset(group(1)->preset(1));  // applied from another group
    EXPECT_EQ(carousel.currentPresetGroup(), group(2));
    EXPECT_EQ(checkedButton(), -1);
    EXPECT_EQ(carousel.currentPreset(), group(1)->preset(1));
    // the user's choice in the combo box switches at once
    combo()->setCurrentIndex(1);
    EXPECT_EQ(carousel.currentPresetGroup(), group(1));
    EXPECT_FALSE(QSettings().value(QLatin1String(PresetCarousel::kFavoritesSetting)).toBool());
}

TEST_F(CarouselTest, RemovingTheShownFavouritesGroupShowsTheFirst)
{
    combo()->setCurrentIndex(2);
    manager.removeGroup(group(2));
    EXPECT_EQ(carousel.currentPresetGroup(), group(0));
    EXPECT_EQ(combo()->count(), 2);
    EXPECT_EQ(combo()->currentIndex(), 0);
}

TEST_F(CarouselTest, InsertedGroupsKeepTheSelectionOnTheShownGroup)
{
    combo()->setCurrentIndex(1);
    manager.insertGroup(userGroup("Before", {"x"}), 0);
    EXPECT_EQ(combo()->currentIndex(), 2);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Small"));
    manager.insertGroup(userGroup("After", {"y"}), 4);
    EXPECT_EQ(combo()->currentIndex(), 2);
    EXPECT_EQ(carousel.currentPresetGroup()->name(), QStringLiteral("Small"));
}

// A group inserted at the shown group's place or before it moves the shown group one down the
// list, and the selection with it; one inserted after it leaves the selection where it is.
TEST_F(CarouselTest, AGroupInsertedAtOrBeforeTheShownOneMovesTheSelectionWithIt)
{
    const struct {
        int shown;
        int at;
        int expected;
    } cases[] = {{1, 0, 2}, {1, 1, 2}, {1, 2, 1}, {1, 3, 1}, {0, 0, 1}, {0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << ", inserted at " << c.at);
        manager.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", {"a", "b", "c"}),
                                 userGroup(Environment::FavoritesName(), {"fav"})});
        combo()->setCurrentIndex(c.shown);
        PresetGroup* shown = carousel.currentPresetGroup();
        ASSERT_EQ(shown, group(c.shown));
        manager.insertGroup(userGroup("New", {"n"}), c.at);
        EXPECT_EQ(combo()->count(), 4);
        EXPECT_EQ(combo()->itemText(c.at), QStringLiteral("New"));
        EXPECT_EQ(combo()->currentIndex(), c.expected);
        EXPECT_EQ(carousel.currentPresetGroup(), shown);
        EXPECT_EQ(buttonTexts(), c.shown == 0 ? numbered("T", 10) : (QStringList{"a", "b", "c"}));
    }
}

TEST_F(CarouselTest, ButtonsFollowPresetsOfTheShownGroup)
{
    combo()->setCurrentIndex(1);
    group(1)->appendPreset(preset("d"));
    EXPECT_EQ(buttonTexts(), (QStringList{"a", "b", "c", "d"}));
    group(1)->removePreset(group(1)->preset(0));
    EXPECT_EQ(buttonTexts(), (QStringList{"b", "c", "d"}));
    group(0)->appendPreset(preset("elsewhere"));
    EXPECT_EQ(buttonTexts().size(), 3);
}

TEST_F(CarouselTest, AChangedPresetGetsItsNewIcon)
{
    combo()->setCurrentIndex(1);
    const QStringList texts = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {  // the first, a middle and the last button
        SCOPED_TRACE(i);
        const QSharedPointer<Preset> p = group(1)->preset(i);
        QList<qint64> before;
        for (QAbstractButton* b : carousel.presetButtons())
            before << b->icon().cacheKey();
        p->iconFiles = {{QStringLiteral("builtIn"), QByteArray(":/Style/preset_icons/652-moon.svg")}};
        p->clearIcon();
        emit p->changed();
        const QList<QAbstractButton*> buttons = carousel.presetButtons();
        ASSERT_EQ(buttons.size(), 3);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(buttons[j]->icon().cacheKey() != before[j], j == i) << j;
            EXPECT_EQ(buttons[j]->text(), texts[j]);
        }
    }
}

TEST(CarouselWithClassifier, TheSceneCategoryPresetIsMarked)
{
    presetview::ClassifierInstalled classifier;
    PresetManager manager;
    PresetGroup* scenes = builtInGroup("Scenes", {"Beach", "Snow"});
    scenes->setCategoryGroup(true);
    manager.setPresetGroups({scenes, userGroup("Other", {"x"})});
    PresetCarousel carousel;
    carousel.setPresetManager(&manager);
    auto* combo = carousel.findChild<QComboBox*>(QStringLiteral("groupComboBox"));
    const QSharedPointer<Preset> snow = scenes->preset(1);
    CategoryBroadcaster::instance()->setCurrentImagePresets(snow, snow);
    EXPECT_TRUE(combo->property("categoryMatches").toBool());
    EXPECT_TRUE(carousel.presetButtons()[1]->isChecked());
    EXPECT_TRUE(carousel.presetButtons()[1]->property("categoryMatches").toBool());
    EXPECT_FALSE(carousel.presetButtons()[0]->property("categoryMatches").toBool());
    CategoryBroadcaster::instance()->setCurrentImagePresets(manager.groups()[1]->preset(0), snow);
    EXPECT_FALSE(combo->property("categoryMatches").toBool());
    EXPECT_FALSE(carousel.presetButtons()[1]->isChecked());
    EXPECT_FALSE(carousel.presetButtons()[1]->property("categoryMatches").toBool());
}

TEST_F(CarouselTest, ToolTips)
{
    combo()->setCurrentIndex(1);
    const QSharedPointer<Preset> p = group(1)->preset(0);
    p->descriptions.insert(QStringLiteral("user"), QStringLiteral("Soft\nlight"));
    const QString longName = QStringLiteral("A name much wider than one hundred pixels");
    const QSharedPointer<Preset> wide = preset(longName);
    wide->descriptions.insert(QStringLiteral("user"), QStringLiteral("Wide"));
    group(1)->appendPreset(wide);
    const QList<QAbstractButton*> b = carousel.presetButtons();
    EXPECT_EQ(b[0]->toolTip(), QStringLiteral("<p>Soft<br>light</p>"));
    EXPECT_EQ(b[1]->toolTip(), QStringLiteral("<p>b</p>"));
    EXPECT_EQ(b[3]->toolTip(), QStringLiteral("<p><b>%1</b></p><p>Wide</p>").arg(longName));
    EXPECT_NE(b[3]->text(), longName);  // elided
}

TEST_F(CarouselTest, ScrollButtonsOnlyWhereThereIsMoreToSee)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    quiet::drainEvents();
    // ten buttons do not fit beside the combo box: at the start only "next"
    EXPECT_FALSE(scroll("previousButton")->isVisible());
    EXPECT_TRUE(scroll("nextButton")->isVisible());
    scroll("nextButton")->click();
    EXPECT_TRUE(scroll("previousButton")->isVisible());
    // three buttons fit: neither
    combo()->setCurrentIndex(1);
    quiet::drainEvents();
    EXPECT_FALSE(scroll("previousButton")->isVisible());
    EXPECT_FALSE(scroll("nextButton")->isVisible());
}

// An arrow that goes at the end of the strip leaves its place empty: the tiles stay where they are,
// so a click repeated on the arrow's place never lands on a preset (one slid under the pointer).
TEST_F(CarouselTest, ClicksRepeatedOnAnArrowNeverApplyAPreset)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    quiet::drainEvents();
    QSignalSpy asked(&carousel, &PresetCarousel::requestActivatePreset);
    const auto presetAt = [this](QPoint at) -> QAbstractButton* {
        for (QWidget* w = window.childAt(at); w; w = w->parentWidget())
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                return carousel.presetButtons().contains(b) ? b : nullptr;
        return nullptr;
    };
    for (const char* arrow : {"nextButton", "previousButton"}) {
        SCOPED_TRACE(arrow);
        QPushButton* button = scroll(arrow);
        ASSERT_TRUE(button->isVisible());
        const QPoint at = button->mapTo(&window, button->rect().center());
        const QRect firstTile(carousel.presetButtons().first()->mapTo(&window, QPoint(0, 0)),
                              carousel.presetButtons().first()->size());
        for (int i = 0; i < 20; ++i) {
            QWidget* under = window.childAt(at);
            ASSERT_NE(under, nullptr);
            if (presetAt(at))
                break;  // the next click would apply this preset
            QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(&window, at));
            quiet::drainEvents();
        }
        EXPECT_FALSE(button->isVisible()) << "the strip does not reach its end";
        EXPECT_EQ(presetAt(at), nullptr) << "a preset lies under the arrow's place";
        EXPECT_EQ(asked.count(), 0);
        // The strip keeps its place and its width when an arrow goes.
        const QRect tile(carousel.presetButtons().first()->mapTo(&window, QPoint(0, 0)),
                         carousel.presetButtons().first()->size());
        EXPECT_EQ(tile.width(), firstTile.width());
    }
}

namespace {

// What the preset browser does on every reload (the main window connects it): the favourites
// group comes back as a new group at the front, holding a copy of `name` from the new list.
void rebuildFavouritesOnReload(PresetManager& manager, const QString& name)
{
    QObject::connect(&manager, &PresetManager::presetGroupsChanged, &manager, [&manager, name] {
        auto* favourites = new PresetGroup(Environment::FavoritesName());
        favourites->setReadOnly(true);
        manager.insertGroup(favourites, 0);
        QSharedPointer<Preset> copy(new Preset);
        copy->copyValues(manager.preset(name));
        copy->group = nullptr;
        favourites->appendPreset(copy);
    });
}

}  // namespace

// A reload replaces every group, the shown favourites group too, and destroys the old ones once
// the new list is announced: the carousel then shows a group of the new list, never the old one.
TEST_F(CarouselTest, AReloadWithTheFavouritesShownShowsAGroupOfTheNewList)
{
    struct Case {
        const char* what;
        bool favouritesComeBack;
        const char* currentPreset;  // in "Small" before the reload
        const char* shown;          // the group shown after it
    };
    const Case cases[] = {
        {"the favourites come back", true, "b", "Favorites"},
        {"no favourites in the new list", false, "b", "Ten"},
        {"the current preset gone", false, "c", "Ten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings().remove(QLatin1String(PresetCarousel::kFavoritesSetting));
        PresetManager reloaded;
        reloaded.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", {"a", "b", "c"}),
                                  userGroup(Environment::FavoritesName(), {"fav"})});
        PresetCarousel shown;
        shown.setPresetManager(&reloaded);
        shown.findChild<QComboBox*>(QStringLiteral("groupComboBox"))->setCurrentIndex(2);
        ASSERT_EQ(shown.currentPresetGroup(), reloaded.groups()[2]);
        shown.setCurrentPreset(reloaded.groups()[1]->preset(QLatin1String(c.currentPreset)));
        ASSERT_EQ(shown.currentPresetGroup(), reloaded.groups()[2]);  // sticky
        if (c.favouritesComeBack)
            rebuildFavouritesOnReload(reloaded, QStringLiteral("a"));
        const QStringList small = QString::fromLatin1(c.currentPreset) == QLatin1String("c")
                                      ? QStringList{"a", "b"}
                                      : QStringList{"a", "b", "c"};
        reloaded.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", small)});

        // The digit key reads the shown group first (the address sanitizer names a freed one).
        QSignalSpy asked(&shown, &PresetCarousel::requestActivatePreset);
        for (QAction* a : shown.actions())
            if (a->shortcut() == QKeySequence(Qt::Key_1))
                a->trigger();
        PresetGroup* current = shown.currentPresetGroup();
        ASSERT_TRUE(reloaded.groups().contains(current));
        EXPECT_EQ(current->name(), QLatin1String(c.shown));
        auto* combo = shown.findChild<QComboBox*>(QStringLiteral("groupComboBox"));
        EXPECT_EQ(combo->currentText(), QLatin1String(c.shown));
        EXPECT_EQ(shown.presetButtons().size(), current->count());
        // the digit keys and the next current preset work on the shown group
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0][0].value<QSharedPointer<Preset>>(), current->preset(0));
        const QSharedPointer<Preset> other = reloaded.presetInGroup(QStringLiteral("Small"), QStringLiteral("b"));
        shown.setCurrentPreset(other);
        EXPECT_EQ(shown.currentPreset(), other);
        EXPECT_TRUE(reloaded.groups().contains(shown.currentPresetGroup()));
        if (c.favouritesComeBack) {
            EXPECT_EQ(shown.currentPresetGroup(), current);  // still sticky
            for (QAbstractButton* b : shown.presetButtons())
                EXPECT_FALSE(b->isChecked());
        } else {
            EXPECT_EQ(shown.currentPresetGroup()->name(), QStringLiteral("Small"));
        }
    }
}

TEST_F(CarouselTest, AGroupWithoutPresetsGivesAnEmptyStrip)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    manager.appendGroup(userGroup("Empty", {}));
    combo()->setCurrentIndex(3);
    ASSERT_EQ(carousel.currentPresetGroup()->name(), QStringLiteral("Empty"));
    quiet::drainEvents();
    EXPECT_TRUE(carousel.presetButtons().isEmpty());
    auto* area = carousel.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    EXPECT_EQ(area->widget()->width(), 0);
    EXPECT_FALSE(scroll("previousButton")->isVisible());
    EXPECT_FALSE(scroll("nextButton")->isVisible());
    QSignalSpy asked(&carousel, &PresetCarousel::requestActivatePreset);
    pressDigit(Qt::Key_1);
    EXPECT_TRUE(asked.isEmpty());
    // a preset added to it gets its button
    group(3)->appendPreset(preset("first"));
    EXPECT_EQ(buttonTexts(), QStringList{"first"});
    EXPECT_EQ(area->widget()->width(), 100);
}

TEST_F(CarouselTest, WithTheLastGroupGoneNothingIsShown)
{
    combo()->setCurrentIndex(1);
    carousel.setCurrentPreset(group(1)->preset(0));
    for (const char* way : {"removed one by one", "an empty list"}) {
        SCOPED_TRACE(way);
        if (QByteArray(way) == "an empty list") {
            manager.setPresetGroups({userGroup("Small", {"a", "b"})});
            carousel.setCurrentPreset(group(0)->preset(1));
            ASSERT_EQ(checkedButton(), 1);
            manager.setPresetGroups({});
        } else {
            while (!manager.groups().isEmpty())
                manager.removeGroup(manager.groups().last());
        }
        EXPECT_EQ(carousel.currentPresetGroup(), nullptr);
        EXPECT_TRUE(carousel.currentPreset().isNull());
        EXPECT_EQ(combo()->count(), 0);
        EXPECT_EQ(combo()->currentIndex(), -1);
        EXPECT_TRUE(carousel.presetButtons().isEmpty());
        QSignalSpy asked(&carousel, &PresetCarousel::requestActivatePreset);
        pressDigit(Qt::Key_1);
        EXPECT_TRUE(asked.isEmpty());
    }
    // the next group shows again
    manager.appendGroup(userGroup("New", {"n"}));
    carousel.setCurrentPreset(group(0)->preset(0));
    EXPECT_EQ(carousel.currentPresetGroup(), group(0));
    EXPECT_EQ(checkedButton(), 0);
}

// Undo hands the carousel the preset of an earlier state: after a reload that is an object whose
// group is gone. The buttons follow the state: the catalogue's preset of equal values is lit; a
// working copy whose values changed lights none.
TEST_F(CarouselTest, APresetOfAnEarlierStateLightsItsButtonAfterAReload)
{
    const QSharedPointer<Preset> before = group(1)->preset(1);  // "b" of Small
    carousel.setCurrentPreset(before);
    ASSERT_EQ(checkedButton(), 1);
    QSharedPointer<Preset> edited(new Preset);
    edited->copyValues(before);
    edited->group = nullptr;
    edited->params(0)->bGroupFinishing = true;  // an exposure added by hand
    edited->params(0)->bFinishExposure = true;
    edited->params(0)->iFinishExposure = 60;
    manager.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", {"a", "b", "c"})});
    ASSERT_TRUE(before->group.isNull());
    carousel.setCurrentPreset(group(1)->preset(2));
    ASSERT_EQ(checkedButton(), 2);

    carousel.setCurrentPreset(before);  // undone to the state before
    EXPECT_EQ(carousel.currentPresetGroup(), group(1));
    EXPECT_EQ(checkedButton(), 1);
    EXPECT_FALSE(carousel.presetButtons()[2]->isChecked());
    QSignalSpy asked(&carousel, &PresetCarousel::requestActivatePreset);
    pressDigit(Qt::Key_2);  // the state's own preset: nothing to apply
    EXPECT_TRUE(asked.isEmpty());

    carousel.setCurrentPreset(edited);
    EXPECT_EQ(checkedButton(), -1);
    EXPECT_EQ(carousel.currentPreset(), edited);
}

// Scrolled to the end, the strip loses its last preset, by a removal or by a reload of the
// presets folder with one preset fewer: the strip stays scrolled to its end with the new last
// tile whole inside the view, and the scroll buttons say so.
TEST_F(CarouselTest, AfterARemovalAtTheEndTheLastTileIsWhole)
{
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "a reload with one preset fewer" : "the last preset removed");
        manager.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", {"a", "b", "c"})});
        combo()->setCurrentIndex(0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        quiet::drainEvents();
        for (int i = 0; i < 20 && scroll("nextButton")->isVisible(); ++i) {
            scroll("nextButton")->click();
            quiet::drainEvents();
        }
        ASSERT_FALSE(scroll("nextButton")->isVisible()) << "the strip does not scroll to its end";
        if (reload)
            manager.setPresetGroups({builtInGroup("Ten", numbered("T", 9)), userGroup("Small", {"a", "b", "c"})});
        else
            group(0)->removePreset(group(0)->preset(9));
        quiet::drainEvents();
        ASSERT_EQ(carousel.presetButtons().size(), 9);
        auto* area = carousel.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        QWidget* viewport = area->viewport();
        QAbstractButton* last = carousel.presetButtons().last();
        const QRect tile(last->mapTo(viewport, QPoint(0, 0)), last->size());
        EXPECT_EQ(tile.right(), viewport->width() - 1) << "last tile from " << tile.left() << " to "
                                                        << tile.right() << " in " << viewport->width();
        EXPECT_GE(tile.left(), 0);
        EXPECT_EQ(area->horizontalScrollBar()->value(), area->horizontalScrollBar()->maximum());
        EXPECT_FALSE(scroll("nextButton")->isVisible());
        EXPECT_TRUE(scroll("previousButton")->isVisible());
        window.hide();
    }
}

// A preset whose group is gone stands for the catalogue's preset of equal values: one outside
// the favourites before one in them, one only in the favourites rather than none.
TEST_F(CarouselTest, AGrouplessPresetStandsForItsEqualOutsideTheFavouritesFirst)
{
    struct Case {
        const char* name;
        QStringList favourites;
        int group;  // of the preset expected to stand for it
        int index;
    };
    const Case cases[] = {
        {"b", {"a", "b"}, 1, 1},    // in Small and in the favourites: Small's
        {"c", {"a", "b"}, 1, 2},    // outside only
        {"fav", {"fav"}, 2, 0},     // in the favourites alone (last: the favourites stay shown)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setPresetGroups({builtInGroup("Ten", numbered("T", 10)), userGroup("Small", {"a", "b", "c"}),
                                 userGroup(Environment::FavoritesName(), c.favourites)});
        carousel.setCurrentPreset(group(0)->preset(0));
        const QSharedPointer<Preset> stored = group(c.group)->preset(c.index);
        QSharedPointer<Preset> orphan(new Preset);
        orphan->copyValues(stored);
        orphan->group = nullptr;
        ASSERT_TRUE(*orphan == *stored);

        carousel.setCurrentPreset(orphan);
        EXPECT_EQ(carousel.currentPreset(), stored);
        EXPECT_EQ(carousel.currentPresetGroup(), group(c.group));
        EXPECT_EQ(checkedButton(), c.index);
    }
}

// Each arrow shows the picture pointing its way, at its size, with no text.
TEST_F(CarouselTest, EachArrowShowsItsOwnPicture)
{
    const QSize size(12, 24);
    const QImage next = QIcon(QStringLiteral(":/Style/Images/carousel-next.svg")).pixmap(size).toImage();
    const QImage previous = QIcon(QStringLiteral(":/Style/Images/carousel-previous.svg")).pixmap(size).toImage();
    ASSERT_FALSE(next.isNull());
    ASSERT_NE(next, previous);
    for (const auto& [name, picture] : {std::pair<const char*, QImage>{"nextButton", next}, {"previousButton", previous}}) {
        SCOPED_TRACE(name);
        QPushButton* b = scroll(name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_TRUE(b->isFlat());
        EXPECT_EQ(b->iconSize(), size);
        EXPECT_EQ(b->icon().pixmap(size).toImage(), picture);
    }
}
