// The new-preset dialog and its icon chooser: the form, the group box, when Save is enabled, the
// Return and Enter keys, and the chooser's entries.
#include "NewPresetDialog.h"
#include "PresetIconChooserWidget.h"
#include "PresetManager.h"
#include "PresetModelTestHelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace presetview;

namespace {

// Gives each test the same five groups, one for each rule about saving: a built-in one, two plain
// user groups, one that takes no new presets and one with a read-only preset. Their order matters,
// since FormAndGroupBox picks groups by index and expects the box to list them in this order.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* closed = userGroup("Closed", {"Kept"});
        // Set after the group has been built with its preset, so "Kept" is there to be overwritten
        // although nothing new may be added.
        closed->setAppendable(false);
        auto* withFixed = userGroup("Mixed", {"Locked"});
        // Only the preset is locked. The group stays writable and is still offered in the box.
        withFixed->preset(0)->readOnly = true;
        manager.setPresetGroups({builtInGroup("Built", {"Fixed"}), userGroup("Mine", {"Portrait"}),
                                 userGroup("Yours", {"Night"}), closed, withFixed});
    }
    template <typename T>
    T* child(NewPresetDialog& d, const char* name)
    {
        // Matches by type as well as by name and gives null if either differs. Asking for a plain
        // QWidget finds a child of whatever widget class, as is done for the icon chooser.
        return d.findChild<T*>(QLatin1String(name));
    }
    bool saveEnabled(NewPresetDialog& d) { return child<QPushButton>(d, "okButton")->isEnabled(); }

    // A member of the fixture, so it outlives the dialogs that the tests create as locals with its
    // address.
    PresetManager manager;
};

}  // namespace

TEST_F(DialogTest, FormAndGroupBox)
{
    NewPresetDialog d(&manager, false);
    EXPECT_EQ(d.objectName(), QStringLiteral("NewPresetDialog"));
    EXPECT_EQ(d.accessibleName(), QStringLiteral("newPresetDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Save preset"));
    EXPECT_EQ(d.size(), QSize(543, 462));
    // The dialog is never shown here, so isVisible would be false for every child. isVisibleTo
    // tells whether the button would appear along with the dialog.
    EXPECT_FALSE(child<QPushButton>(d, "exportToAPIButton")->isVisibleTo(&d));
    EXPECT_EQ(child<QPushButton>(d, "okButton")->text(), QStringLiteral("Save"));
    EXPECT_EQ(child<QLineEdit>(d, "nameLineEdit")->placeholderText(), QStringLiteral("Enter a preset name"));
    EXPECT_EQ(child<QWidget>(d, "iconChooser")->accessibleName(), QStringLiteral("newPresetDialog/"));
    EXPECT_EQ(child<QWidget>(d, "iconChooser")->height(), 50);
    EXPECT_TRUE(child<QPlainTextEdit>(d, "descriptionPlainTextEdit")->tabChangesFocus());
    // writable groups only, in the catalogue's order; the first one chosen
    auto* box = child<QComboBox>(d, "newGroupComboBox");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Only the built-in group is left out. "Closed" is listed because its own preset can still be
    // overwritten, and "Mixed" because just its preset is read-only.
    EXPECT_EQ(items, (QStringList{"Mine", "Yours", "Closed", "Mixed"}));
    EXPECT_EQ(d.presetGroup(), QStringLiteral("Mine"));
    d.setPresetGroup(manager.groups()[2]);
    EXPECT_EQ(d.presetGroup(), QStringLiteral("Yours"));
    d.setPresetGroup(manager.groups()[0]);  // not offered: the choice stays
    EXPECT_EQ(d.presetGroup(), QStringLiteral("Yours"));

    NewPresetDialog withExport(&manager, true);
    QSignalSpy exported(&withExport, &NewPresetDialog::requestExportToAPI);
    EXPECT_TRUE(child<QPushButton>(withExport, "exportToAPIButton")->isVisibleTo(&withExport));
    child<QPushButton>(withExport, "exportToAPIButton")->click();
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported[0][0].value<QWidget*>(), &withExport);
}

TEST_F(DialogTest, WhenSaveIsEnabled)
{
    NewPresetDialog d(&manager, false);
    EXPECT_FALSE(saveEnabled(d));  // no name yet
    // Save needs a name and a group text that is not blank. A name found in the chosen group means
    // overwriting, which a read-only preset forbids but a closed group does not. Any other name
    // must be unused elsewhere, and the group must take new presets: in "Closed", "Kept" passes
    // and "Fresh" does not.
    const struct {
        const char* group;
        const char* name;
        bool enabled;
        const char* why;
    } cases[] = {
        {"Mine", "Fresh", true, "a new name in a writable group"},
        {"   ", "Fresh", false, "a group text of blanks"},
        {"Mine", "", false, "no name"},
        {"  New   group ", "Fresh", true, "a new group"},
        {"New group", "Portrait", false, "a name used in another group"},
        {"Yours", "Portrait", false, "a name used in another group"},
        {"Mine", "Portrait", true, "overwriting in its own group"},
        {"Built", "Fixed", false, "a read-only group and preset"},
        {"Mine", "Fixed", false, "a read-only preset's name"},
        {"Mixed", "Locked", false, "a read-only preset in a writable group"},
        {"Closed", "Fresh", false, "a group that takes no new presets"},
        {"Closed", "Kept", true, "overwriting in a group that takes no new presets"},
    };
    // One dialog goes through all rows, and both fields are set each time, so no row relies on the
    // one before. setEditText changes the text without choosing an item, so Save has to follow the
    // typed group name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        child<QComboBox>(d, "newGroupComboBox")->setEditText(QString::fromUtf8(c.group));
        child<QLineEdit>(d, "nameLineEdit")->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(saveEnabled(d), c.enabled);
    }
    // Blanks at the ends are dropped and inner runs become one space, so "  New   group " is
    // reported as "New group".
    child<QComboBox>(d, "newGroupComboBox")->setEditText("  New   group ");
    EXPECT_EQ(d.presetGroup(), QStringLiteral("New group"));
}

TEST(NewPresetDialogWithoutWritableGroups, OffersMyPresets)
{
    PresetManager manager;
    manager.setPresetGroups({builtInGroup("Built", {"Fixed"})});
    NewPresetDialog d(&manager, false);
    auto* box = d.findChild<QComboBox*>(QStringLiteral("newGroupComboBox"));
    ASSERT_EQ(box->count(), 1);
    // With no writable group the box offers a name that the catalogue does not have, and Save is
    // still possible with it.
    EXPECT_EQ(box->itemText(0), QStringLiteral("My Presets"));
    d.setPresetName("Fresh");
    EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled());
    // a group added meanwhile fills the box again
    manager.appendGroup(userGroup("Added", {}));
    EXPECT_EQ(box->itemText(0), QStringLiteral("Added"));
}

TEST_F(DialogTest, ReturnAndEnter)
{
    NewPresetDialog d(&manager, false);
    d.setPresetName("Fresh");
    d.setPresetDescription("  line one ");
    // Key presses and focus need an active window, so the test waits for that before it types.
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* description = child<QPlainTextEdit>(d, "descriptionPlainTextEdit");
    description->setFocus();
    description->moveCursor(QTextCursor::End);
    // In the description, Return starts a new line and must not close the dialog. The editor keeps
    // the text as typed, while presetDescription drops the blanks and the line break at its ends.
    QTest::keyClick(description, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(description->toPlainText(), QStringLiteral("  line one \n"));
    EXPECT_EQ(d.presetDescription(), QStringLiteral("line one"));

    auto* name = child<QLineEdit>(d, "nameLineEdit");
    name->setFocus();
    // The keypad's Enter is a different key from Return. It leaves the dialog open even though
    // Save is enabled here, while Return in the same field accepts.
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(d.isVisible());
    name->clear();  // Save disabled: Return does nothing
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    name->setText("Fresh");
    // Comes last because it closes the dialog, which the earlier steps need open.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(PresetIconChooser, OneRowScrolledSidewaysByTheWheel)
{
    PresetIconChooserWidget chooser;
    // At 36 pixels a cell, the 47 entries need 1692 pixels in one row, far more than 400, so there
    // is something to scroll.
    chooser.resize(400, 50);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    auto* list = chooser.findChild<QListView*>(QStringLiteral("iconList"));
    // the whole 36-pixel cell is drawn: no scroll bar takes its room
    EXPECT_GE(list->viewport()->height(), 36);
    const int before = list->horizontalScrollBar()->value();
    // The turn is vertical, -120 on the y axis or one notch, yet the horizontal bar is expected to
    // move. sendEvent delivers it directly, so the new value can be read right after.
    QWheelEvent wheel(QPointF(50, 20), list->viewport()->mapToGlobal(QPoint(50, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
    EXPECT_GT(list->horizontalScrollBar()->value(), before);
}

TEST(PresetIconChooser, InitialsThenEveryPictogram)
{
    PresetIconChooserWidget chooser;
    auto* list = chooser.findChild<QListView*>(QStringLiteral("iconList"));
    ASSERT_NE(list, nullptr);
    // Row 0 is the entry for the initials and has no file. The 46 pictograms follow in rows 1 to
    // 46.
    ASSERT_EQ(list->model()->rowCount(), 47);
    EXPECT_EQ(list->gridSize(), QSize(36, 36));
    EXPECT_EQ(list->iconSize(), QSize(26, 26));
    EXPECT_EQ(list->flow(), QListView::LeftToRight);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::UserRole).toString(),
              QStringLiteral(":/Style/preset_icons/1086-basketball-selected.svg"));
    EXPECT_EQ(list->model()->index(46, 0).data(Qt::UserRole).toString(),
              QStringLiteral(":/Style/preset_icons/973-user-selected.svg"));
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::UserRole).isValid());
    // With the initials chosen the result is an empty string but not a null one, a difference that
    // QString keeps.
    EXPECT_FALSE(chooser.iconFile().isNull());
    EXPECT_TRUE(chooser.iconFile().isEmpty());

    // The model rows checked above hold names ending in "-selected", while setIconFile and
    // iconFile use the plain name. A file the chooser does not know leaves the choice as it was.
    chooser.setIconFile(":/Style/preset_icons/652-moon.svg");
    EXPECT_EQ(chooser.iconFile(), QStringLiteral(":/Style/preset_icons/652-moon.svg"));
    chooser.setIconFile(":/Style/preset_icons/unknown.svg");
    EXPECT_EQ(chooser.iconFile(), QStringLiteral(":/Style/preset_icons/652-moon.svg"));
    // The same size as the list's iconSize, so the initials icon is drawn without scaling.
    EXPECT_EQ(PresetIconChooserWidget::abcIcon().availableSizes(), QList<QSize>{QSize(26, 26)});
}
