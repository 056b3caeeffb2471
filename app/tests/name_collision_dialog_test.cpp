// The two name-collision dialogs: the form's names and texts, the free-name proposal, the
// "Change name" rule while typing, and the results of the three buttons and of Escape.
#include "GroupNameCollisionDialog.h"
#include "PresetManager.h"
#include "PresetModelTestHelpers.h"
#include "PresetNameCollisionDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace presetview;

namespace {

// Looks the button up by object name and gives null when the form has none, so these names are
// something the form has to keep.
QPushButton* button(QDialog& d, const char* name)
{
    return d.findChild<QPushButton*>(QLatin1String(name));
}

// Both dialogs use the same object name for their line edit, so one helper serves the two.
QLineEdit* field(QDialog& d)
{
    return d.findChild<QLineEdit*>(QStringLiteral("newNameLineEdit"));
}

}  // namespace

TEST(PresetNameCollisionDialog, FormNamesAndTexts)
{
    // The test owns the group and the dialog gets a bare pointer to it. Declared first, the group
    // is destroyed after the dialog.
    std::unique_ptr<PresetGroup> group(userGroup("G", {"Portrait"}));
    PresetNameCollisionDialog d(preset("Portrait"), group.get());
    EXPECT_EQ(d.objectName(), QStringLiteral("PresetNameCollisionDialog"));
    EXPECT_EQ(d.accessibleName(), QStringLiteral("dropNameCollisionDialog"));
    EXPECT_EQ(d.size(), QSize(431, 179));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Duplicated preset"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* label = d.findChild<QLabel*>(QStringLiteral("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("There's a preset with the same name in that group. Overwrite the existing "
                                            "preset or save this preset with a new name?"));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->accessibleName(), QStringLiteral("dropNameCollisionDialog/label"));
    EXPECT_EQ(field(d)->accessibleName(), QStringLiteral("dropNameCollisionDialog/newNameLineEdit"));
    // Accessible names do not simply repeat object names: skipButton is announced under
    // cancelButton. Renaming one must not drag the other along.
    const struct {
        const char* name;
        const char* accessible;
        const char* text;
    } buttons[] = {{"skipButton", "dropNameCollisionDialog/cancelButton", "Skip"},
                   {"overwriteButton", "dropNameCollisionDialog/overwriteButton", "Overwrite"},
                   {"saveAsButton", "dropNameCollisionDialog/saveAsButton", "Change name"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        QPushButton* pb = button(d, b.name);
        ASSERT_NE(pb, nullptr);
        EXPECT_EQ(pb->accessibleName(), QLatin1String(b.accessible));
        EXPECT_EQ(pb->text(), QLatin1String(b.text));
        EXPECT_TRUE(pb->isFlat());
        // An auto-default button becomes the default one while it has the focus. With this off on
        // all three, Return keeps going to "Change name", which is the default button.
        EXPECT_FALSE(pb->autoDefault());
    }
    EXPECT_TRUE(button(d, "saveAsButton")->isDefault());
    d.setMessage("Other words");
    EXPECT_EQ(label->text(), QStringLiteral("Other words"));
}

TEST(PresetNameCollisionDialog, ProposesTheFirstFreeNumber)
{
    // Numbers 1 and 3 are taken, so the proposal fills the gap at 2 and does not continue after 3.
    std::unique_ptr<PresetGroup> group(userGroup("G", {"Portrait", "Portrait 1", "Portrait 3"}));
    PresetNameCollisionDialog d(preset("Portrait"), group.get());
    EXPECT_EQ(d.newName(), QStringLiteral("Portrait 2"));
    EXPECT_TRUE(button(d, "saveAsButton")->isEnabled());

    // A typed name is refused only when a preset of the group has exactly that name: "portrait 1"
    // passes beside "Portrait 1" because case counts. Skip and Overwrite do not depend on the
    // text.
    const struct {
        const char* typed;
        bool enabled;
    } cases[] = {{"Portrait 1", false}, {"portrait 1", true}, {"Portrait", false}, {"", true}, {"New", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field(d)->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(button(d, "saveAsButton")->isEnabled(), c.enabled);
        EXPECT_TRUE(button(d, "skipButton")->isEnabled());
        EXPECT_TRUE(button(d, "overwriteButton")->isEnabled());
    }
}

TEST(PresetNameCollisionDialog, AnEmptyNameIsTakenWhenAPresetHasIt)
{
    std::unique_ptr<PresetGroup> group(userGroup("G", {"Portrait"}));
    // The empty text has no rule of its own. It is accepted in the test above, where no preset has
    // that name, and refused here, where one does.
    group->appendPreset(preset(""));
    PresetNameCollisionDialog d(preset("Portrait"), group.get());
    field(d)->clear();
    EXPECT_FALSE(button(d, "saveAsButton")->isEnabled());
}

TEST(PresetNameCollisionDialog, ResultsOfTheButtonsAndOfEscape)
{
    std::unique_ptr<PresetGroup> group(userGroup("G", {"Portrait"}));
    // Skip and Escape share 0, QDialog::Rejected, and Overwrite gives 1, QDialog::Accepted.
    // "Change name" gives 2, outside that enum, so a test for Accepted alone does not cover it.
    const struct {
        const char* button;
        int result;
    } cases[] = {{"skipButton", 0}, {"overwriteButton", 1}, {"saveAsButton", 2}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        PresetNameCollisionDialog d(preset("Portrait"), group.get());
        // The answer is arranged before exec, because exec does not return until the dialog is
        // closed.
        if (c.button)
            clickInNextDialog(c.button);
        else
            answerNextDialog([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        d.exec();
        EXPECT_EQ(d.result(), c.result);
    }
}

// A name holding what looks like a placeholder keeps it: the number is put after the name.
TEST(NameCollisionDialogs, TheProposalKeepsPlaceholderLikeTextOfTheName)
{
    // Each name holds a marker that QString::arg would replace. With chained calls, "%1 %2" given
    // the name "%1" and then the number 1 would end as "1 %2", where "%1 1" is wanted.
    for (const char* name : {"Look %1", "%1", "100% %2 warm", "a%L1b"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<PresetGroup> group(userGroup("G", {name}));
        PresetNameCollisionDialog d(preset(name), group.get());
        EXPECT_EQ(d.newName(), QString::fromUtf8(name) + QStringLiteral(" 1"));
        PresetManager manager;
        // The catalogue already has the name and the name with 1, so the group dialog must propose
        // 2 where the preset dialog above proposes 1.
        manager.setPresetGroups({userGroup(name, {}), userGroup(QString::fromUtf8(name) + QStringLiteral(" 1"), {})});
        std::unique_ptr<PresetGroup> incoming(userGroup(name, {"Snow"}));
        GroupNameCollisionDialog g(incoming.get(), &manager);
        EXPECT_EQ(g.newName(), QString::fromUtf8(name) + QStringLiteral(" 2"));
    }
}

TEST(GroupNameCollisionDialog, ProposalAndTakenNamesAreGroupNames)
{
    PresetManager manager;
    // Only group names count as taken. The incoming group is not part of the catalogue, and its
    // own name collides with the first entry, so "Travel" and "Travel 1" lead to "Travel 2".
    manager.setPresetGroups({userGroup("Travel", {"Beach"}), userGroup("Travel 1", {}), userGroup("Other", {})});
    std::unique_ptr<PresetGroup> incoming(userGroup("Travel", {"Snow"}));
    GroupNameCollisionDialog d(incoming.get(), &manager);
    EXPECT_EQ(d.objectName(), QStringLiteral("GroupNameCollisionDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Duplicated preset"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("label"))->text(),
              QStringLiteral("There's a group with the same name. Combine with the existing group or save this group "
                             "with a new name?"));
    QPushButton* combine = button(d, "combineButton");
    ASSERT_NE(combine, nullptr);
    EXPECT_EQ(combine->text(), QStringLiteral("Combine"));
    // Combine is the counterpart of Overwrite in the preset dialog: it has the same accessible
    // name and the same result, 1.
    EXPECT_EQ(combine->accessibleName(), QStringLiteral("dropNameCollisionDialog/overwriteButton"));
    EXPECT_EQ(d.newName(), QStringLiteral("Travel 2"));
    EXPECT_TRUE(button(d, "saveAsButton")->isEnabled());
    field(d)->setText("Other");
    EXPECT_FALSE(button(d, "saveAsButton")->isEnabled());
    field(d)->setText("Beach");  // a preset's name is no group's
    EXPECT_TRUE(button(d, "saveAsButton")->isEnabled());

    clickInNextDialog("combineButton");
    d.exec();
    EXPECT_EQ(d.result(), 1);
}

// The proposal for a group is its name with the lowest number no group of the catalogue has.
TEST(GroupNameCollisionDialog, ProposesTheFirstFreeNumber)
{
    // The second row tells the lowest free number from the highest plus one: with "Travel" and
    // "Travel 2" taken, the proposal is "Travel 1" and not "Travel 3".
    const struct {
        QStringList groups;
        const char* proposed;
    } cases[] = {{{"Travel"}, "Travel 1"},
                 {{"Travel", "Travel 2"}, "Travel 1"},
                 {{"Travel", "Travel 1", "Travel 3"}, "Travel 2"},
                 {{"Travel", "Travel 1", "Travel 2"}, "Travel 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups.join(", ").toStdString());
        // A new catalogue for each row, so that names from an earlier row cannot count as taken.
        PresetManager manager;
        QList<PresetGroup*> groups;
        for (const QString& name : c.groups)
            groups << userGroup(name, {});
        manager.setPresetGroups(groups);
        std::unique_ptr<PresetGroup> incoming(userGroup("Travel", {"Snow"}));
        GroupNameCollisionDialog d(incoming.get(), &manager);
        EXPECT_EQ(d.newName(), QString::fromUtf8(c.proposed));
        EXPECT_TRUE(button(d, "saveAsButton")->isEnabled());
    }
}
