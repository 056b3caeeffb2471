// What the face, eyes, skin, make-up and face selection panels share with every tool panel: the
// show setting and shortcut, the help page, and a click on a switched-off control switching its
// group on.
#include "EyesWidget.h"
#include "FaceSelectionWidget.h"
#include "FaceWidget.h"
#include "MakeupWidget.h"
#include "SkinWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "UrlCatcher.h"

#include <functional>
#include <memory>

namespace {

// Both tests run over the same rows. The strings are object names looked up with findChild, so
// renaming a widget makes its lookup return null. The pointer from make belongs to the caller,
// which wraps it in a unique_ptr.
struct PanelCase {
    const char* name;
    std::function<GenericToolWidget*()> make;
    QAction* (*action)(GenericToolWidget*);
    const char* settingsKey;
    Qt::Key shortcut;
    const char* helpPath;
    const char* groupSwitch;
    const char* clicked;  // a control of a switched-off group
    const char* leading;  // the box the click ticks; null: none
};

// Gives the rows one function type although each panel class is reached through its own type. The
// static_cast is unchecked, so a row must pair this with the Panel its make function creates.
template <typename Panel>
QAction* showActionOf(GenericToolWidget* w)
{
    return static_cast<Panel*>(w)->showAction();
}

const PanelCase kPanels[] = {
    {"face", [] { return new FaceWidget; }, &showActionOf<FaceWidget>, "ShowFaceTool", Qt::Key_F,
     "/assets/redirect/v3-help-facegroup.html", "faceRadioButton", "contouringSlider", "contouringCheckBox"},
    {"eyes", [] { return new EyesWidget; }, &showActionOf<EyesWidget>, "ShowEyesTool", Qt::Key_E,
     "/assets/redirect/v3-help-eyesgroup.html", "eyesRadioButton", "catchlightsComboBox", "catchlightsCheckBox"},
    {"skin", [] { return new SkinWidget; }, &showActionOf<SkinWidget>, "ShowSkinTool", Qt::Key_S,
     "/assets/redirect/v3-help-skingroup.html", "skinRadioButton", "typeComboBox", "smoothCheckBox"},
    {"make-up", [] { return new MakeupWidget; }, &showActionOf<MakeupWidget>, "ShowMakeupTool", Qt::Key_M,
     "/assets/redirect/v3-help-makeupgroup.html", "makeupRadioButton", "blushSpinBox", "blushCheckBox"},
    {"face selection", [] { return new FaceSelectionWidget; }, &showActionOf<FaceSelectionWidget>,
     "ShowFaceSelectionTool", Qt::Key_A, "/assets/redirect/v3-help-faceselectiongroup.html", "faceRadioButton",
     "faceListWidget", nullptr},
};

// Sends a press and a release at the widget's centre directly and synchronously. A disabled
// QWidget drops mouse events in its own event handler, so for a switched-off control the reaction
// has to come from an event filter or an ancestor.
void click(QWidget* w)
{
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(RetouchPanels, ShowSettingShortcutAndHelpPage)
{
    UrlCatcher catcher;
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.name);
        // A value left by an earlier run would decide the start state; without one the panel must
        // start shown.
        QSettings().remove(QLatin1String(c.settingsKey));
        std::unique_ptr<GenericToolWidget> panel(c.make());
        QAction* action = c.action(panel.get());
        auto* showButton = panel->findChild<QToolButton*>(QStringLiteral("showButton"));
        ASSERT_NE(showButton, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(c.shortcut));
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        EXPECT_TRUE(panel->actions().contains(action));
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(showButton->isChecked());
        EXPECT_EQ(panel->width(), 305);

        showButton->click();  // hides: stored at once, the arrow points left
        EXPECT_FALSE(action->isChecked());
        EXPECT_EQ(showButton->arrowType(), Qt::LeftArrow);
        // A fresh QSettings object reads the value back, so the panel has to have written it by
        // the time click() returns.
        EXPECT_EQ(QSettings().value(QLatin1String(c.settingsKey)), QVariant(false));
        auto* content = panel->findChild<QWidget*>(QStringLiteral("groupBox"));
        ASSERT_NE(content, nullptr);
        // isHidden() is used because the panel itself was not shown: isVisible() would be false
        // here whatever the button did.
        EXPECT_TRUE(content->isHidden());
        // A second panel built while false is stored shows that the constructor reads the setting,
        // not just that the click wrote it.
        std::unique_ptr<GenericToolWidget> again(c.make());
        EXPECT_FALSE(again->findChild<QToolButton*>(QStringLiteral("showButton"))->isChecked());
        EXPECT_TRUE(again->findChild<QWidget*>(QStringLiteral("groupBox"))->isHidden());
        QSettings().remove(QLatin1String(c.settingsKey));

        // The catcher serves every row, so it is emptied to make the size of 1 below count this
        // panel's help page alone.
        catcher.urls.clear();
        panel->findChild<QAbstractButton*>(QStringLiteral("helpButton"))->click();
        ASSERT_EQ(catcher.urls.size(), 1);
        EXPECT_EQ(catcher.urls.first().path(), QLatin1String(c.helpPath));
    }
}

TEST(RetouchPanels, AClickOnASwitchedOffControlSwitchesItsGroupOn)
{
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GenericToolWidget> panel(c.make());
        panel->show();
        auto* group = panel->findChild<QRadioButton*>(QLatin1String(c.groupSwitch));
        auto* control = panel->findChild<QWidget*>(QLatin1String(c.clicked));
        ASSERT_NE(group, nullptr);
        ASSERT_NE(control, nullptr);
        // Without these two preconditions the checks after the click could pass on a panel whose
        // group was on from the start.
        ASSERT_FALSE(group->isChecked());
        ASSERT_FALSE(control->isEnabled());
        click(control);
        EXPECT_TRUE(group->isChecked());
        // The face selection row has no leading box, so for it the test ends with the group
        // switch.
        if (c.leading) {
            auto* box = panel->findChild<QCheckBox*>(QLatin1String(c.leading));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked());
            EXPECT_TRUE(control->isEnabled());
        }
    }
}
