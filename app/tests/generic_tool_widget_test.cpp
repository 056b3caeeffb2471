/*
 * Checks how a tool panel reacts to clicks and wheel turns on its controls, and how it handles its
 * show setting, its look lists and its accessible names. A small panel ties a group switch to a
 * content frame and registers two enabler groups, one led by a check box and one by a button.
 * Mouse and wheel events are built by hand and sent straight to a control, so the filters see them
 * even when that control is disabled. The helpers behind the click handling are then called
 * directly for their results. The show setting outlives a panel in QSettings, so its test clears
 * the key first.
 */
#include "GenericToolWidget.h"
#include "LMVParamsFill.h"
#include "LookGroup.h"
#include "ParameterHelpers.h"
#include "SliderWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A panel the way the forms build them: the group switch enables the content frame.
class Panel : public GenericToolWidget, public LMVParamsFill {
public:
    QRadioButton* groupSwitch = new QRadioButton(QStringLiteral("group"), this);
    // Members are initialised in the order they are declared, so the frame has to stand before the
    // controls that take it as their parent.
    QGroupBox* groupBox = new QGroupBox(this);
    QCheckBox* box = new QCheckBox(QStringLiteral("lead"), groupBox);
    SliderWrapper* slider = new SliderWrapper(groupBox);
    QPushButton* lead = new QPushButton(QStringLiteral("lead button"), groupBox);
    SliderWrapper* second = new SliderWrapper(groupBox);

    Panel()
    {
        setObjectName(QStringLiteral("panel"));
        // Qt makes radio buttons with the same parent exclude each other by default; the switch
        // has to go on and off by itself.
        groupSwitch->setAutoExclusive(false);
        slider->setObjectName(QStringLiteral("slider"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(groupSwitch);
        layout->addWidget(groupBox);
        auto* inner = new QVBoxLayout(groupBox);
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(slider), static_cast<QWidget*>(lead),
                           static_cast<QWidget*>(second)})
            inner->addWidget(w);
        for (SliderWrapper* s : {slider, second}) {
            s->setOrientation(Qt::Horizontal);
            s->setRange(0, 100);
            s->setMinimumWidth(200);
        }
        // toggled is emitted only on a change and the switch starts unchecked, so the first
        // disabled state has to be set by hand. The same holds for the slider and its box below.
        groupBox->setEnabled(false);
        connect(groupSwitch, &QRadioButton::toggled, groupBox, &QGroupBox::setEnabled);
        connect(box, &QCheckBox::toggled, slider, &QWidget::setEnabled);
        // Disabled in its own right as well as through the frame: the slider works only when both
        // the group is on and the box is ticked. The second slider depends on the frame alone.
        slider->setEnabled(false);
        installWheelFilters();
        setGroupEnabler(groupSwitch);
        // The first widget of each list leads: a click on the disabled slider ticks the box, and
        // one on the second slider clicks the button.
        addEnablerGroup({box, slider});
        addEnablerGroup({lead, second});
    }
    void fillParams(QLMVParams*) override {}
    void readParams(const QLMVParams*) override {}
    void postApply(QLMVParams*, LMVDetector*) override {}
};

// Ignored on entry as Qt's delivery does: an event still ignored afterwards travels on to the
// parents (the panel list scrolls).
bool wheelOverIsAccepted(QWidget* w)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    // Qt counts 120 for one notch of a standard wheel; the negative sign turns it down.
    QWheelEvent wheel(p, w->mapToGlobal(p.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A new event starts out accepted, so without this one that no widget handled would still be
    // reported as taken.
    wheel.ignore();
    QApplication::sendEvent(w, &wheel);
    return wheel.isAccepted();
}

// Sent straight to the widget (through its filters), so two clicks in a row never make a double-click.
void click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The held buttons are those left after the event, so a release passes none where the press
    // passed the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
}  // namespace

TEST(GenericToolWidget, ClickOnDisabledControlSwitchesTheGroupOnAndTicksTheLeadingBox)
{
    Panel panel;
    panel.slider->setValue(10);
    panel.show();
    QSignalSpy moved(panel.slider, SIGNAL(valueChanged(int)));
    // The slider is at least 200 wide, so 190 lies far from the handle at value 10. An unchanged
    // value with no signal shows that the click was used up by the enabling and did not reach the
    // slider.
    click(panel.slider, QPoint(190, panel.slider->height() / 2));
    EXPECT_TRUE(panel.groupSwitch->isChecked());
    EXPECT_TRUE(panel.box->isChecked());
    EXPECT_TRUE(panel.slider->isEnabled());
    EXPECT_EQ(panel.slider->value(), 10);
    EXPECT_EQ(moved.count(), 0);

    // Ticked: a click on the box itself unticks it as usual.
    click(panel.box, QPoint(6, panel.box->height() / 2));
    EXPECT_FALSE(panel.box->isChecked());
    EXPECT_TRUE(panel.groupSwitch->isChecked());
}

TEST(GenericToolWidget, ClickInAButtonLedGroupClicksTheLeadingButton)
{
    Panel panel;
    panel.show();
    QSignalSpy clicked(panel.lead, SIGNAL(clicked()));
    // The lead button is disabled with its frame at first, and Qt's click() does nothing on a
    // disabled button, so the group has to be on before the lead is clicked.
    click(panel.second, QPoint(100, panel.second->height() / 2));
    EXPECT_TRUE(panel.groupSwitch->isChecked());
    EXPECT_EQ(clicked.count(), 1);
}

TEST(GenericToolWidget, WheelOverUnfocusedSliderScrollsTheListInstead)
{
    QScrollArea area;
    // Created with new because the scroll area takes ownership in setWidget and deletes the panel.
    auto* panel = new Panel;
    panel->setMinimumHeight(2000);
    area.setWidget(panel);
    area.resize(300, 200);
    area.show();
    panel->groupSwitch->setChecked(true);
    panel->box->setChecked(true);
    // The middle of the range, so a step in either direction would change the value.
    panel->slider->setValue(50);
    QSignalSpy stopped(panel->slider, SIGNAL(slidingStopped()));
    EXPECT_FALSE(wheelOverIsAccepted(panel->slider));
    EXPECT_EQ(panel->slider->value(), 50);
    EXPECT_EQ(stopped.count(), 0);

    panel->slider->setFocus();
    // setFocus alone is not enough: hasFocus is true only while the widget's window is the active
    // one.
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(panel->slider->hasFocus());
    EXPECT_TRUE(wheelOverIsAccepted(panel->slider));
    EXPECT_NE(panel->slider->value(), 50);
    EXPECT_EQ(stopped.count(), 1);
}

TEST(GenericToolWidget, ShowButtonFollowsAndWritesItsSetting)
{
    const QString key = QStringLiteral("ShowTestTool");
    QSettings().remove(key);
    {
        Panel panel;
        auto* action = new QAction(&panel);
        QToolButton button;
        button.setCheckable(true);
        panel.setupShowButton(key, action, &button, true);
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(button.isChecked());
        EXPECT_EQ(button.arrowType(), Qt::DownArrow);
        EXPECT_TRUE(panel.actions().contains(action));
        button.click();
        EXPECT_FALSE(action->isChecked());
        EXPECT_EQ(button.arrowType(), Qt::LeftArrow);
        EXPECT_FALSE(QSettings().value(key).toBool());
    }
    Panel panel;
    auto* action = new QAction(&panel);
    QToolButton button;
    button.setCheckable(true);
    // The default passed is true again, yet the action comes up unchecked: the value stored by the
    // first panel wins over the default.
    panel.setupShowButton(key, action, &button, true);
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(button.isChecked());
    // The other direction: a change of the action has to reach the button and the setting too.
    action->setChecked(true);
    EXPECT_TRUE(button.isChecked());
    EXPECT_TRUE(QSettings().value(key).toBool());
}

TEST(GenericToolWidget, BuiltinLooksFillTheDropDown)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("looks/Warm"));
    // The second suffix is in capitals, so finding two looks shows that the case of the suffix
    // does not matter.
    for (const char* name : {"a.cube", "b.CUBE"}) {
        QFile f(dir.filePath(QStringLiteral("looks/Warm/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A table of size 2 needs 2 * 2 * 2 = 8 rows, with red changing fastest; these rows map
        // each corner colour to itself.
        f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    }
    std::unique_ptr<LookGroup> group(LookGroup::fromPath(dir.path(), QStringLiteral("looks/Warm"), QStringLiteral("t")));
    ASSERT_EQ(group->looks().size(), 2);

    Panel panel;
    QComboBox combo;
    EXPECT_TRUE(panel.setBuiltinLooks({group.get()}, &combo, true));
    // The flag puts "None" in front: 1 + 2 looks = 3 entries, which is why look i is found at row
    // i + 1 below.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("None"));
    EXPECT_EQ(combo.itemData(0, Qt::UserRole + 1).toString(), QString::fromStdString(stringFromGuid(zeroGuid())));
    EXPECT_EQ(combo.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("None"));
    for (int i = 0; i < 2; ++i) {
        Look* look = group->looks().at(i);
        EXPECT_EQ(combo.itemText(i + 1), look->name());
        EXPECT_EQ(combo.itemData(i + 1, Qt::UserRole + 1).toString(), look->guid());
        EXPECT_EQ(combo.itemData(i + 1, Qt::ToolTipRole).toString(), look->name());
    }
    EXPECT_TRUE(panel.setBuiltinLooks({group.get()}, &combo, false));
    // Two and not five: a new fill replaces the old entries. Without any group the list ends up
    // empty, even though "None" was asked for.
    EXPECT_EQ(combo.count(), 2);
    EXPECT_FALSE(panel.setBuiltinLooks({}, &combo, true));
    EXPECT_EQ(combo.count(), 0);
    qDeleteAll(group->looks());  // a group does not own its looks
}

TEST(GenericToolWidget, ShowingGivesAccessibleNames)
{
    Panel panel;
    panel.show();
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("panel"));
    // The control's name is its panel's object name, a slash and its own object name.
    EXPECT_EQ(panel.slider->accessibleName(), QStringLiteral("panel/slider"));
}

TEST(GenericToolWidget, PanelsAreFoundThroughTheInterface)
{
    Panel panel;
    QObject* sender = &panel;
    // A cast sideways from one base of the panel to another; it works at run time because the
    // object behind the pointer has both.
    EXPECT_NE(dynamic_cast<LMVParamsFill*>(sender), nullptr);
}

// The helpers a panel's own enabler rules call: each switches the group on, and the result says
// whether the control acted, so an event filter returning it consumes the click.
TEST(GenericToolWidget, EnableHelpersSwitchTheGroupOnAndReportWhetherTheControlActed)
{
    struct Case {
        const char* what;
        bool groupOn;
        bool boxTicked;
        bool expected;
    };
    // The result follows the box alone: with the group off and the box already ticked it is false,
    // although the call still switches the group on.
    const Case boxCases[] = {
        {"group off, box unticked", false, false, true},
        {"group off, box ticked", false, true, false},
        {"group on, box unticked", true, false, true},
        {"group on, box ticked", true, true, false},
    };
    for (const Case& c : boxCases) {
        Panel panel;
        panel.groupSwitch->setChecked(c.groupOn);
        panel.box->setChecked(c.boxTicked);
        EXPECT_EQ(panel.enableCheckbox(panel.box), c.expected) << c.what;
        EXPECT_TRUE(panel.groupSwitch->isChecked()) << c.what;
        EXPECT_TRUE(panel.box->isChecked()) << c.what;
    }
    {
        Panel panel;
        // A null box is accepted: nothing is ticked and the result is false, but the group goes on
        // all the same.
        EXPECT_FALSE(panel.enableCheckbox(nullptr));
        EXPECT_TRUE(panel.groupSwitch->isChecked());
    }

    for (bool groupOn : {false, true}) {
        Panel panel;
        panel.groupSwitch->setChecked(groupOn);
        QSignalSpy clicked(panel.lead, SIGNAL(clicked()));
        // A button has no ticked state to compare with, so the click counts as an action whether
        // or not the group was on before.
        EXPECT_TRUE(panel.enableClickable(panel.lead)) << "group on: " << groupOn;
        EXPECT_EQ(clicked.count(), 1) << "group on: " << groupOn;
        EXPECT_TRUE(panel.groupSwitch->isChecked());
    }

    // The group switch alone: only a change counts, and a panel without one has nothing to do.
    Panel panel;
    EXPECT_TRUE(panel.enableGroup());
    EXPECT_TRUE(panel.groupSwitch->isChecked());
    EXPECT_FALSE(panel.enableGroup());
    // No group switch was ever set here, so enableGroup reports false, while enableCheckbox still
    // ticks the box it is given.
    GenericToolWidget bare;
    EXPECT_FALSE(bare.enableGroup());
    QCheckBox box;
    EXPECT_TRUE(bare.enableCheckbox(&box));
    EXPECT_TRUE(box.isChecked());
}
