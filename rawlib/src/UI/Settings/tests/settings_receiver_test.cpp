// The settings receiver and the option dependencies on versions of a catalogue on disk (a JPEG of
// a photograph and a DNG, imported by the folder import job): what each kind of edit pushes, what
// pushes nothing, merging and resets, and the dependency rules as a table.
#include "Options/OptionIds.h"
#include "SettingsPanelFixture.h"
#include "../../Toolbars/tests/ToolbarFixture.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Toolbars/TopToolBar.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "lens/LensDB.h"
#include "Asset/NoiseLibrary.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QSlider>

namespace {
// Looks the word up in the "QObject" translation context, so the expected "On" and "Off" stay
// right if a translation is installed.
QString trQ(const char* t)
{
    return QCoreApplication::translate("QObject", t);
}

// Presence is checked before the value, so an expected false cannot pass merely because nothing
// was stored. A null list gives false for either value.
bool holdsBool(OptionList* l, const char* name, bool value)
{
    bool found = false;
    return l && l->contains(QString::fromLatin1(name), 0) && l->getBool(QString::fromLatin1(name), 0, found) == value;
}

// A null list gives -12345, a number no test here expects, so it fails the comparison instead of
// crashing. The found flag is dropped: where a stored 0 must be told from a missing entry, pair
// this with holds().
int intOf(OptionList* l, const char* name)
{
    bool found = false;
    return l ? l->getInt(QString::fromLatin1(name), 0, found) : -12345;
}

bool holds(OptionList* l, const char* name)
{
    return l && l->contains(QString::fromLatin1(name), 0);
}

// Stands for the develop tool window, which the walk from a control stops at.
class SettingsWindow : public QWidget
{
    Q_OBJECT
};
} // namespace

// Each test gets both imported versions and chooses the hot one itself with makeHot(). Edits go
// straight into the receiver's slots with a bare widget as the sender, since the option is worked
// out from the widget's object name and its parents.
class Receiver : public SettingsPanels
{
protected:
    void SetUp() override
    {
        SettingsPanels::SetUp();
        importBoth();
    }

    // A control named `name` under a parent, so the walk has somewhere to go.
    QWidget* control(const char* name)
    {
        // The holder owns the control, so a test may make as many as it likes, even with equal
        // names, and need not delete them.
        auto* w = new QWidget(&holder);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // Declared before the receiver and therefore destroyed after it, so the controls outlive the
    // receiver that was handed pointers to them.
    QWidget holder;
    SettingsReceiver receiver;
};

TEST_F(Receiver, EachKindOfEditPushesOneCommandWithItsTextAndMarkers)
{
    makeHot(dng);
    // The expected texts are put together from the table's display names, so renaming an option in
    // the table does not break the cases.
    const QString exposure = OptionList(true).getDisplayName(OptionId::kExposureval, 0);
    const QString sharpen = OptionList(true).getDisplayName(OptionId::kSharpenon, 0);
    const QString profile = OptionList(true).getDisplayName(OptionId::kBnnProfile, 0);
    struct Case {
        const char* control;
        std::function<void(SettingsReceiver&, QWidget*)> edit;
        QString text;
        // Run twice for each case, on the pushed change and on the version's main options, so it
        // must hold for both lists.
        std::function<bool(OptionList*)> stored;
    };
    // Integer edits of exposureval are hundredths: 25 is stored as 0.25 and 12345 as 123.45. The
    // undo text keeps two significant digits, hence "1.2e+02" and "12", while the stored value
    // stays exact. For a switch, any of 3, "TRUE" and "true" gives on, but "True" gives off. Text
    // that is no number stores 0 in an integer option, and the entry exists. A colour goes into a
    // string option as "#ff102030" and into an integer option as its rgb() bits, which read as the
    // negative number -15720400.
    const Case cases[] = {
        {"exposureval_slider", [](SettingsReceiver& r, QWidget* w) { r.setOption(25, w, false); },
         exposure + " = 0.25", [](OptionList* l) { bool f; return l->getDouble(OptionId::kExposureval, 0,
                                  f) == 0.25; }},
        {"exposureval_slider", [](SettingsReceiver& r, QWidget* w) { r.setOption(12345, w, false); },
         exposure + " = 1.2e+02", [](OptionList* l) { bool f; return l->getDouble(OptionId::kExposureval, 0,
                                     f) == 123.45; }},
        {"exposureval_slider", [](SettingsReceiver& r, QWidget* w) { r.setOption(1234, w, false); },
         exposure + " = 12", [](OptionList* l) { bool f; return l->getDouble(OptionId::kExposureval, 0, f) == 12.34; }},
        {"sharpenon_check", [](SettingsReceiver& r, QWidget* w) { r.setOption(3, w, false); },
         sharpen + " = " + trQ("On"), [](OptionList* l) { return holdsBool(l, "sharpenon", true); }},
        {"sharpenon_check", [](SettingsReceiver& r, QWidget* w) { r.setOption(true, w, false); },
         sharpen + " On", [](OptionList* l) { return holdsBool(l, "sharpenon", true); }},
        {"sharpenon_check", [](SettingsReceiver& r, QWidget* w) { r.setOption(false, w, false); },
         sharpen + " Off", [](OptionList* l) { return holdsBool(l, "sharpenon", false); }},
        {"sharpenon_check", [](SettingsReceiver& r, QWidget* w) { r.setOption(QString("TRUE"), w, false); },
         sharpen + " = " + trQ("On"), [](OptionList* l) { return holdsBool(l, "sharpenon", true); }},
        {"sharpenon_check", [](SettingsReceiver& r, QWidget* w) { r.setOption(QString("true"), w, false); },
         sharpen + " = " + trQ("On"), [](OptionList* l) { return holdsBool(l, "sharpenon", true); }},
        {"sharpenon_check", [](SettingsReceiver& r, QWidget* w) { r.setOption(QString("True"), w, false); },
         sharpen + " = " + trQ("Off"), [](OptionList* l) { return holdsBool(l, "sharpenon", false); }},
        {"bnn_profile_edit", [](SettingsReceiver& r, QWidget* w) { r.setOption(QString("/p/a.bzp"), w, false); },
         profile + " = /p/a.bzp",
         [](OptionList* l) { bool f; return l->getString(OptionId::kBnnProfile, 0, f).toQString() == "/p/a.bzp"; }},
        {"newsharpen_edit", [](SettingsReceiver& r, QWidget* w) { r.setOption(QString("abc"), w, false); },
         OptionList(true).getDisplayName(OptionId::kNewsharpen, 0) + " = abc",
                    [](OptionList* l) { return intOf(l, "newsharpen") == 0 && holds(l, "newsharpen"); }},
        {"exposureval_edit",
         [](SettingsReceiver& r, QWidget* w) { r.setOption(QLocale::system().toString(1.5), w, false); },
         exposure + " = " + QLocale::system().toString(1.5),
                                            [](OptionList* l) { bool f; return l->getDouble(OptionId::kExposureval,
                                            0, f) == 1.5; }},
        {"watermark_fontColor_well", [](SettingsReceiver& r, QWidget* w) { r.setOption(QColor(16, 32, 48), w, false); },
         "Set Option(QColor)",
         [](OptionList* l) { bool f; return l->getString(OptionId::kWatermarkFontColor, 0,
            f).toQString() == QColor(16, 32, 48).name(QColor::HexArgb); }},
        {"watermark_opacity_well", [](SettingsReceiver& r, QWidget* w) { r.setOption(QColor(16, 32, 48), w, false); },
         "Set Option(QColor)", [](OptionList* l) { return intOf(l, "watermark_opacity") == int(QColor(16, 32, 48).rgb()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Clearing forgets the earlier commands without undoing them. It keeps an edit from
        // merging with the previous case on the same option, and text(0) is then this case's text.
        stack()->clear();
        c.edit(receiver, control(c.control));
        ASSERT_EQ(stack()->count(), 1) << c.text.toStdString();
        EXPECT_EQ(stack()->text(0), c.text);
        OptionList* change = changeOf();
        ASSERT_NE(change, nullptr);
        // These two markers are expected in the change itself, next to the edited option, whatever
        // kind of edit made it.
        EXPECT_TRUE(holdsBool(change, "optionchanged", true));
        EXPECT_TRUE(holdsBool(change, "hasSettings", true));
        EXPECT_TRUE(c.stored(change)) << c.text.toStdString();
        // The edit reached the version itself.
        EXPECT_TRUE(c.stored(mainOf(dng))) << c.text.toStdString();
    }
}

TEST_F(Receiver, TemperatureSliderPushesTheWhiteBalanceValuesWithIt)
{
    makeHot(dng);
    QSlider slider(&holder);
    slider.setObjectName("kelvin_slider");
    // Unlike exposureval, kelvin takes the slider's integer unscaled: 5500 is stored as 5500. The
    // same single command must also carry ckelvin, whitetype and whiteauto, so that one undo takes
    // them all back together.
    receiver.setOption(5500, &slider, false);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), OptionList(true).getDisplayName(OptionId::kKelvin, 0) + " = 5500");
    OptionList* change = changeOf();
    EXPECT_EQ(intOf(change, "kelvin"), 5500);
    EXPECT_EQ(intOf(change, "ckelvin"), 5500);
    EXPECT_EQ(intOf(change, "whitetype"), 7);
    EXPECT_TRUE(holdsBool(change, "whiteauto", true));
    EXPECT_TRUE(holdsBool(change, "optionchanged", true));
}

TEST_F(Receiver, NothingIsPushedForAnUnknownOptionAnUnloadedGroupOrNoHotVersion)
{
    makeHot(dng);
    receiver.setOption(5, control("nosuchoption_slider"), false);
    QWidget* grouped = control("kelvin_slider");
    // The group is set on the parent, so the refusal also shows that the walk upwards from the
    // control finds it.
    holder.setProperty("DORRIN_PLUGIN_GROUP", QStringLiteral("Not Loaded"));
    receiver.setOption(5000, grouped, false);
    EXPECT_FALSE(receiver.clearOption(grouped));
    // An invalid QVariant removes a dynamic property in Qt. From here on the missing hot version
    // is the reason that nothing is pushed, not the group.
    holder.setProperty("DORRIN_PLUGIN_GROUP", QVariant());
    makeHot(AssetPtr<VersionAsset>());
    receiver.setOption(5000, control("kelvin_slider"), false);
    receiver.setOption(true, control("sharpenon_check"), false);
    receiver.setOption(1, nullptr, false);
    EXPECT_EQ(stack()->count(), 0);
}

// The type of the argument decides the command: the integer 4 for rating gives the bulk command,
// the text "2" for the same option the ordinary one. The commands are told apart by dynamic_cast
// because both kinds sit on the same stack.
TEST_F(Receiver, MetadataOptionsGoThroughTheBulkCommandOnlyFromIntegerEdits)
{
    makeHot(jpeg);
    receiver.setOption(4, control("rating_combo"), false);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_NE(dynamic_cast<const BulkSettingsChangedCmd*>(stack()->command(0)), nullptr);
    EXPECT_EQ(intOf(mainOf(jpeg), "rating"), 4);
    receiver.setOption(QString("2"), control("rating_edit"), true);
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_NE(dynamic_cast<const SettingsChangedCmd*>(stack()->command(1)), nullptr);
}

TEST_F(Receiver, ADragMergesIntoOneStepAndAResetStartsAnother)
{
    makeHot(dng);
    QWidget* slider = control("newsharpen_slider");
    // Three edits of one option in a row collapse into one command that holds the last value, 160.
    // The reset below must not join them although it concerns the same option.
    receiver.setOption(120, slider, false);
    receiver.setOption(140, slider, false);
    receiver.setOption(160, slider, false);
    EXPECT_EQ(stack()->count(), 1) << "one undo step for the drag";
    EXPECT_EQ(intOf(mainOf(dng), "newsharpen"), 160);
    // The control is a label this time. The part of the name before the underscore picks the
    // option, so a label resets what the slider of the same name edits.
    EXPECT_TRUE(receiver.clearOption(control("newsharpen_label")));
    EXPECT_EQ(stack()->count(), 2);
    bool found = false;
    EXPECT_EQ(intOf(mainOf(dng), "newsharpen"), globals->defaultOptions->getInt(OptionId::kNewsharpen, 0, found));
    stack()->undo();
    EXPECT_EQ(intOf(mainOf(dng), "newsharpen"), 160);
    stack()->undo();
    // The value before the drag is not known here, so the test asks only that 160 is gone. Had the
    // drag not merged, this second undo would still have left 140.
    EXPECT_NE(intOf(mainOf(dng), "newsharpen"), 160);
}

TEST_F(Receiver, TemperatureResetGivesTheCamerasAsShotValue)
{
    makeHot(dng);
    CameraReader* reader = readerOf(dng);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->isRAW());
    float r = 1, g = 1, b = 1;
    int temperature = 0, tint = 0;
    // The expected numbers come from the same reader the version uses: its white balance
    // multipliers turned into a temperature and a tint.
    reader->getWB(r, g, b, 8);
    reader->calcTemp(r, g, b, &temperature, &tint);
    // A precondition of the test: with an as-shot white of 5000, a reset to the table's default
    // could not be told from a reset to the camera's value.
    ASSERT_NE(temperature, 5000) << "the fixture's as-shot white is not the table default";
    // Moves the temperature well away first, so that the reset has something to change and the
    // second command is really pushed.
    receiver.setOption(9000, control("kelvin_slider"), false);
    EXPECT_TRUE(receiver.clearOption(control("kelvin_label")));
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_EQ(intOf(mainOf(dng), "kelvin"), temperature);
    EXPECT_TRUE(receiver.clearOption(control("tint_label")));
    EXPECT_EQ(intOf(mainOf(dng), "tint"), tint);

    // No hot version: nothing changes, still true.
    makeHot(AssetPtr<VersionAsset>());
    stack()->clear();
    EXPECT_TRUE(receiver.clearOption(control("kelvin_label")));
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(Receiver, DoubleResetRoundTripsThroughTheSystemLocale)
{
    makeHot(jpeg);
    // The text is written in the system's own number format, "3,75" where the decimal sign is a
    // comma, so the receiver has to parse it with the same locale.
    receiver.setOption(QLocale::system().toString(3.75), control("shadowval_edit"), false);
    bool found = false;
    EXPECT_DOUBLE_EQ(mainOf(jpeg)->getDouble(OptionId::kShadowval, 0, found), 3.75);
    EXPECT_TRUE(receiver.clearOption(control("shadowval_label")));
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_DOUBLE_EQ(mainOf(jpeg)->getDouble(OptionId::kShadowval, 0, found),
                     globals->defaultOptions->getDouble(OptionId::kShadowval, 0, found));
    // The reset's text shows the default with up to six significant digits in the system locale,
    // not with the two digits of an integer edit.
    EXPECT_EQ(stack()->text(1), OptionList(true).getDisplayName(OptionId::kShadowval, 0) + " = " +
                                    QLocale::system().toString(globals->defaultOptions->getDouble(OptionId::kShadowval,
                                                    0, found), 'g', 6));
}

// The two directions differ on purpose of this test: the reset needs the underscore to cut the
// name and returns false with a log line, whereas an edit uses "kelvin" as the option's full name.
TEST_F(Receiver, ANameWithoutUnderscoreIsRefusedByResetButTakenWholeByEdits)
{
    makeHot(jpeg);
    {
        LogCapture log;
        EXPECT_FALSE(receiver.clearOption(control("kelvin")));
        EXPECT_TRUE(log.lines().contains("This object doesn't correspond to a valid option in clearOption \"kelvin\""))
            << log.lines().join('|').toStdString();
    }
    receiver.setOption(6100, control("kelvin"), false);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(intOf(changeOf(), "kelvin"), 6100);
}

TEST_F(Receiver, TheToneComboStoresTheTransformedValue)
{
    // Without the option in the table the edit would push nothing, so this is checked before
    // changeOf() is read.
    ASSERT_GE(OptionList(true).idFromName(QStringLiteral("newTone"), 0), 0) << "the catalogue declares the option";
    makeHot(dng);
    receiver.setOption(2, control("newTone_combo"), false);
    // The combo's index 2 must arrive as 5: the index is mapped for this option and not stored as
    // it stands.
    EXPECT_EQ(intOf(changeOf(), "newTone"), 5);
}

TEST_F(Receiver, TheNoiseProfileBrowserStoresThePathOnTheMainLayer)
{
    makeHot(dng);
    QString caption, folder, filter;
    // Replaces the file dialog, so the test runs unattended. The empty string it returns is what a
    // cancelled dialog gives, and the three arguments are kept for the checks below.
    SettingsReceiver::s_openFileHook = [&](const QString& c, const QString& f, const QString& x) {
        caption = c;
        folder = f;
        filter = x;
        return QString();
    };
    receiver.slotBrowseForNinjaProfile(nullptr);
    EXPECT_EQ(stack()->count(), 0) << "a cancelled dialog changes nothing";
    EXPECT_EQ(caption, QStringLiteral("Select custom Noise Ninja profile"));
    EXPECT_EQ(folder, QString(globals->userHome) + QStringLiteral("/NoiseNinja/"));
    EXPECT_EQ(filter, QStringLiteral("Kestravon Noise Ninja Profiles(*.bzp)"));
    // This second hook captures nothing, so it does not depend on the locals of this test, which
    // the first one refers to.
    SettingsReceiver::s_openFileHook = [](const QString&, const QString&, const QString&) {
        return QStringLiteral("/profiles/cam.bzp");
    };
    receiver.slotBrowseForNinjaProfile(nullptr);
    // Pushes nothing: the count below stays at the one command from the browse before it.
    receiver.slotGenerateNinjaProfile(nullptr);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Set Noise Ninja Profile"));
    bool found = false;
    EXPECT_EQ(mainOf(dng)->getString(OptionId::kBnnProfile, 0, found).toQString(), QStringLiteral("/profiles/cam.bzp"));
    auto* cmd = dynamic_cast<const SettingsChangedCmd*>(stack()->command(0));
    ASSERT_NE(cmd, nullptr);
    // The change holds layer 0 and no other, and names it as the current layer.
    EXPECT_EQ(cmd->settings->layers.keys(), QList<int>{0});
    EXPECT_EQ(cmd->settings->curLayer, 0);
}

TEST_F(Receiver, TheWalkStopsAtTheSettingsWindowAndRemembersIt)
{
    makeHot(jpeg);
    SettingsWindow window;
    // Makes sure the local class reports the plain name, without any namespace, since the walk is
    // expected to recognise the window by it.
    EXPECT_STREQ(window.metaObject()->className(), "SettingsWindow");
    // The children are declared after the window, so they are destroyed first and detach
    // themselves. In the other order the window would try to delete objects that live on the
    // stack.
    QWidget panel(&window);
    QWidget check(&panel);
    check.setObjectName("sharpenon_check");
    // A group above the settings window is not the control's.
    window.setProperty("DORRIN_PLUGIN_GROUP", QStringLiteral("Not Loaded"));
    receiver.setOption(true, &check, false);
    EXPECT_EQ(receiver.settingsWindow, &window);
    ASSERT_EQ(stack()->count(), 1);
    OptionChangeList notices(true);
    EXPECT_TRUE(receiver.optionChanged(notices, false));
    // Below the window it is.
    panel.setProperty("DORRIN_PLUGIN_GROUP", QStringLiteral("Not Loaded"));
    // The stack still holds one command: a group between the control and the window counts, so the
    // edit is refused.
    receiver.setOption(false, &check, false);
    EXPECT_EQ(stack()->count(), 1);
    // This control's parents contain no settings window, so the remembered one is replaced by
    // null. The calls after it show the answers without a window: optionChanged and optionEnable
    // say false, optionsAboutToChange and sendAllChanges say true.
    receiver.setOption(true, control("sharpenon_check"), false);
    EXPECT_EQ(receiver.settingsWindow, nullptr);
    EXPECT_FALSE(receiver.optionChanged(notices, false));
    EXPECT_FALSE(receiver.optionEnable(notices, false));
    EXPECT_TRUE(receiver.optionsAboutToChange(notices, false));
    EXPECT_TRUE(receiver.sendAllChanges());
}

TEST_F(Receiver, TheWhiteButtonFocusesTheMainWindowAndPicksTheWhitePoint)
{
    receiver.buttonClickWhite(nullptr); // no main window: nothing
    toolbarfixture::MainWindowActions actions;
    actions.build();
    std::unique_ptr<TopToolBar> top(new TopToolBar(actions.window.get()));
    actions.window->topToolBar = top.get();
    {
        std::unique_ptr<DorrinToolBar> bar(new DorrinToolBar(nullptr));
        DorrinToolBar::setTop(bar.get());
        // Checked first, because otherwise the later comparison would pass without the click
        // having done anything.
        ASSERT_NE(bar->cursorMode(), DorrinToolBar::CUR_WHITE);
        receiver.buttonClickWhite(nullptr);
        EXPECT_EQ(bar->cursorMode(), DorrinToolBar::CUR_WHITE);
        // The registered top bar is a plain pointer, so it is cleared before the bar goes at the
        // end of this block.
        DorrinToolBar::setTop(nullptr);
    }
    // Taken apart in the reverse order of building: the window forgets the tool bar, the bar is
    // destroyed, and the window goes last. The bar was built on that window and must not outlive
    // it.
    actions.window->topToolBar = nullptr;
    top.reset();
    actions.tearDown();
}

LMV_XDG_SANDBOX_MAIN

#include "settings_receiver_test.moc"
