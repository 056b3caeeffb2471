// Settings forms built from the test designer file over versions of a catalogue on disk: following
// the hot version, the value push by control kind, layers, editing state, raw-only controls, the
// event filter, the round trip of every control kind through the version and undo, the histogram
// marker, and (with LMV_SCREENSHOT_DIR set) a screenshot of the form over a photograph.
#include "Options/OptionIds.h"
#include "SettingsPanelFixture.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "Metadata/ExifList.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CRGBStatusWidget.h"
#include "UI/Settings/CustomWidgetFactory.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Panels/DWidget.h"
#include "Globals/GlobalsServices.h"
#include "UI/Settings/HistogramWidget.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "UI/Settings/SettingsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// Null outside the histogram test, so mainWindowWidget() answers null for the other tests. As a
// QPointer it also clears itself if the window is destroyed.
QPointer<QWidget> g_main;

// A content root that counts the form's calls.
struct ProbeRoot : SettingsWidget {
    using SettingsWidget::SettingsWidget;
    // The two hooks are counted apart because they part ways: a version turning hot calls both,
    // while a release to a null version populates the controls without reporting hotness.
    void onHotnessChanged() override { ++hotness; }
    void onControlsPopulated() override { ++populated; }
    int hotness = 0;
    int populated = 0;
};

// The status bar, with the number of its hover signal's connections.
struct Status : CRGBStatusWidget {
    using CRGBStatusWidget::CRGBStatusWidget;
    // receivers() is protected in QObject, so a subclass is needed to reach it. It counts every
    // connection to the signal, including one made by a test itself, and the signature must be
    // spelled in Qt's normalized form.
    int hoverConnections() const { return receivers(SIGNAL(rgbHover(int, int, int, int))); }
};

void saveShot(QWidget& w, const char* name)
{
    // With the variable unset nothing is written, and the screenshot test still runs all its
    // checks. The directory must exist already, as QPixmap::save creates none.
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

int intOf(OptionList* l, const char* name)
{
    // A null list gives -12345, a value no test expects, so a version without settings fails the
    // comparison instead of crashing. `found` is dropped: callers compare values only.
    bool found = false;
    return l ? l->getInt(QString::fromLatin1(name), 0, found) : -12345;
}

// Where the handle of a horizontal slider stands, 9 pixels in from either end of its groove.
QPoint handleCentreOf(const QSlider& slider)
{
    // The handle's centre travels over the width less 9 pixels at each end. For a range of 0 to
    // 400, a value of 300 and a width of 218, that is 0.75 * 200 + 9 = 159. The division is done
    // in double, since an integer one would give 0 for every value below the maximum. The range
    // must not be empty, and the slider must run left to right.
    const int cx = int(double(slider.value() - slider.minimum()) / (slider.maximum() - slider.minimum()) *
                           (slider.width() - 18) + 9);
    return QPoint(cx, slider.height() / 2);
}
} // namespace

// The main window registers itself; here the test's stands for it.
namespace GlobalsServices {
// The argument is ignored: whatever window the caller passes, the answer is the widget the running
// test has put in g_main, or null.
QWidget* mainWindowWidget(DorrinMainWindow*) { return g_main.data(); }
}

// Fixture for the form tests. Each test starts with the DNG and the JPEG imported and with the
// content root's class replaced by the counting ProbeRoot. Tests then compare three places: the
// control, the version's option list and the undo stack.
class Forms : public SettingsPanels
{
protected:
    void SetUp() override
    {
        SettingsPanels::SetUp();
        // The form makes its root by class name from the designer file, so this registration must
        // come before the first newForm(). The test that casts contentWidget to ProbeRoot depends
        // on it.
        CustomWidgetFactory::registerClass(QStringLiteral("SettingsWidget"), [](QWidget* p) -> QWidget* { return new ProbeRoot(p); });
        importBoth();
    }
    void TearDown() override
    {
        // The factory's registrations outlive a test, so the plain class is put back. Without this
        // a ProbeRoot would be made in whatever test of the process builds a form next.
        CustomWidgetFactory::registerClass(QStringLiteral("SettingsWidget"), [](QWidget* p) -> QWidget* { return new SettingsWidget(p); });
        SettingsPanels::TearDown();
    }

    std::unique_ptr<SettingsForm> newForm()
    {
        // EXPECT is used because ASSERT needs a function returning void. On a failed load the
        // caller still gets the form, with a null contentWidget.
        std::unique_ptr<SettingsForm> f(new SettingsForm(panelfixture::panelFile(), nullptr, Qt::WindowFlags(), false));
        EXPECT_NE(f->contentWidget, nullptr);
        return f;
    }

    template <class T> static T* find(SettingsForm& f, const char* name)
    {
        // findChild searches the whole subtree and matches both class and object name, so a
        // control of the right name but another class counts as missing. Callers dereference the
        // result at once; the failure message names the control before that.
        T* w = f.contentWidget->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The form redraws from the version only after events have been processed, so a check on a
    // control after an undo or a push has to wait here. Checks on the version's own options need
    // no wait.
    static bool settle(const std::function<bool()>& done) { return spinUntil(done); }

    // The sharpening slider of `f`, shown over the hot JPEG, moved to 300 as the user would.
    QSlider* sharpeningMovedTo300(SettingsForm& f)
    {
        // The form is sized and shown first so that the slider gets its laid-out width, from which
        // handleCentreOf() works out where to click. The move to 300 leaves exactly one command on
        // the stack, which callers assert before they go on.
        f.resize(500, 700);
        f.show();
        makeHot(jpeg);
        auto* slider = find<QSlider>(f, "newsharpen_slider");
        slider->setValue(300);
        return slider;
    }

    static int defaultInt(OptionId::Id id)
    {
        // Reads the library's defaults, which is where a reset must take the option. Tests compare
        // with this instead of a written number, so a changed default does not break them.
        bool found = false;
        return globals->defaultOptions->getInt(id, 0, found);
    }

    // A change of the main layer's options pushed as one command, as a tool would.
    static void pushMain(const AssetPtr<VersionAsset>& v, const std::function<void(OptionList&)>& fill, int layer = 0,
                         int position = 0, bool makeCurrent = false)
    {
        // The layer holds only the options that `fill` sets, so the change says nothing about the
        // others. With the default arguments it addresses layer 0, the main layer; layer 1 at
        // position 1 makes a second one.
        auto* change = new Settings(false);
        auto* l = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        l->layerId = layer;
        l->layerPos = position;
        fill(*l->options);
        change->addLayer(l);
        // The current layer is named only on request. The tests that switch the form to layer 1
        // pass true, and then wait for lastLayer to follow.
        if (makeCurrent)
            change->curLayer = layer;
        // ASSERT leaves only this helper, not the calling test, which goes on and fails in its own
        // checks. The push also puts a command on the stack, so tests that count commands clear
        // the stack or note the count afterwards.
        ASSERT_TRUE(stack()->push(new SettingsChangedCmd(QList<DbID>{v->dbId()}, change, "test", QStringList())));
    }
};

TEST_F(Forms, TheDesignerFileBuildsTheTreeWithToolTipsCombosAndConnections)
{
    std::unique_ptr<SettingsForm> f = newForm();
    ASSERT_NE(qobject_cast<SettingsWidget*>(f->contentWidget), nullptr);
    EXPECT_EQ(f->contentWidget->parent(), f.get());
    EXPECT_NE(f->receiver, nullptr);
    // The tip is the description of the option named by the part before the suffix: kelvin_slider
    // takes the one of `kelvin`. histogramImage names no option and so stays without one.
    EXPECT_EQ(find<QSlider>(*f, "kelvin_slider")->toolTip(), QStringLiteral("Color Temperature"));
    EXPECT_EQ(find<QCheckBox>(*f, "rn_enabled_check")->toolTip(), QStringLiteral("Enable RAW De-Noise"));
    EXPECT_TRUE(find<QLabel>(*f, "histogramImage")->toolTip().isEmpty()) << "binds to no option";
    EXPECT_NE(qobject_cast<QListView*>(find<QComboBox>(*f, "whitetype_combo")->view()), nullptr);
    EXPECT_NE(find<CColorWell>(*f, "watermark_fontColor_well"), nullptr);
    EXPECT_NE(find<HistogramWidget>(*f, "histogram"), nullptr);
    EXPECT_FALSE(find<QSlider>(*f, "kelvin_slider")->isEnabled()) << "nothing editable before a version is hot";
    EXPECT_TRUE(find<QComboBox>(*f, "rating_combo")->isEnabled()) << "metadata controls keep their state";

    // A dock panel tells the form that it holds it.
    DWidget panel;
    panel.setWidget(f.get());
    EXPECT_EQ(f->getDWidget(), &panel);
    panel.layout();
    // The form is taken out of the panel before the scope ends. The panel was declared later and
    // is destroyed first; as the parent it would delete the form, and the unique_ptr would then
    // delete it a second time.
    f->setParent(nullptr);
}

// Before the library's defaults are loaded there are no descriptions: the form is built all the
// same, with no tool tips.
TEST_F(Forms, WithoutTheDefaultOptionsTheFormHasNoToolTips)
{
    // The pointer is null only while the form is built and is restored before the first assertion,
    // so a failing ASSERT cannot leave the global empty for the tests that follow.
    OptionList* saved = globals->defaultOptions;
    globals->defaultOptions = nullptr;
    std::unique_ptr<SettingsForm> f = newForm();
    globals->defaultOptions = saved;
    ASSERT_NE(f->contentWidget, nullptr);
    // Both controls have tips in the previous test, so an empty tip here can only come from the
    // missing defaults.
    for (const char* name : {"kelvin_slider", "rn_enabled_check"})
        EXPECT_TRUE(find<QWidget>(*f, name)->toolTip().isEmpty()) << name;
}

TEST_F(Forms, AMissingOrBrokenDesignerFileIsLoggedAndLeavesTheFormEmpty)
{
    const QString broken = dir.path() + QStringLiteral("/broken.ui");
    QFile f(broken);
    // The text stops in the middle of an attribute, so the file opens but cannot be parsed.
    // Together with the absent file this covers both ways a load can fail.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<ui version=\"4.0\"><widget class=") > 0);
    f.close();
    for (const QString& file : {dir.path() + QStringLiteral("/none.ui"), broken}) {
        // The capture starts before the form is constructed, because the load error is logged by
        // the constructor.
        LogCapture log;
        SettingsForm form(file, nullptr, Qt::WindowFlags(), false);
        EXPECT_EQ(form.contentWidget, nullptr);
        EXPECT_NE(form.receiver, nullptr);
        EXPECT_FALSE(log.lines().filter(QStringLiteral("SettingsForm: cannot")).isEmpty()) << file.toStdString();
        // A form without content still follows the hot version: it hears of the change, logs the
        // null widget and returns, where touching the controls would crash.
        makeHot(jpeg);
        EXPECT_TRUE(log.lines().contains(QStringLiteral("Null widget in SettingsForm::hotnessChanged()")));
    }
}

TEST_F(Forms, ANullVersionReleasesAndPopulatesWithoutReadingOptions)
{
    std::unique_ptr<SettingsForm> f = newForm();
    auto* root = static_cast<ProbeRoot*>(f->contentWidget);
    makeHot(dng);
    EXPECT_EQ(root->hotness, 1);
    // The count so far is kept and only the difference is checked below, so the test does not
    // depend on how often showing a version populates the controls.
    const int populated = root->populated;
    // Releasing the version sets `editable` back to true and populates once more, but skips the
    // hotness hook. That hook runs only for a real version, which is why its count stays at 1.
    f->hotnessChanged(AssetPtr<VersionAsset>());
    EXPECT_TRUE(f->hotVersion.isNull());
    EXPECT_TRUE(f->editable);
    EXPECT_EQ(root->populated, populated + 1);
    EXPECT_EQ(root->hotness, 1);
    // A default-constructed form has loaded no designer file, so it takes the same null-widget
    // path as a failed load.
    SettingsForm empty;
    LogCapture log;
    empty.hotnessChanged(dng);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Null widget in SettingsForm::hotnessChanged()")));
}

TEST_F(Forms, ShowingAVersionFillsEveryKindOfControlAndPushesNothing)
{
    // One value for each kind of control, stored in the version before the form exists. What the
    // controls show later can therefore only have come from reading the version.
    pushMain(dng, [](OptionList& l) {
        l.setInt(QStringLiteral("newsharpen"), 0, 230);
        l.setDouble(QStringLiteral("exposureval"), 0, 1.25);
        l.setDouble(QStringLiteral("shadowval"), 0, 0.5);
        l.setBool(QStringLiteral("sharpenon"), 0, true);
        l.setBool(QStringLiteral("warpcaon"), 0, true);
        l.setBool(QStringLiteral("bMirrorOn"), 0, true);
        l.setBool(QStringLiteral("vignetteon"), 0, true);
        l.setInt(QStringLiteral("watermark_mode"), 0, 1);
        l.setInt(QStringLiteral("watermark_opacity"), 0, 35);
        l.setInt(QStringLiteral("whitetype"), 0, 3);
        l.setString(QStringLiteral("profilelens"), 0, QStringLiteral("Other lens"));
        l.setString(QStringLiteral("watermark_fontColor"), 0, QStringLiteral("#80ff0000"));
        l.setString(QStringLiteral("bnn_profile"), 0, QStringLiteral("/p/x.bzp"));
    });
    // Drops the command that stored the values, so that a count of 0 after makeHot() shows that
    // filling the controls did not feed their change signals back as edits.
    stack()->clear();
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(dng);
    EXPECT_EQ(stack()->count(), 0) << "showing settings never pushes a command";
    OptionList* main = mainOf(dng);
    EXPECT_EQ(find<QSlider>(*f, "kelvin_slider")->value(), intOf(main, "kelvin"));
    EXPECT_EQ(find<QSpinBox>(*f, "kelvin_edit")->value(), intOf(main, "kelvin"));
    EXPECT_EQ(find<QSlider>(*f, "newsharpen_slider")->value(), 230);
    EXPECT_EQ(find<QSpinBox>(*f, "newsharpen_edit")->value(), 230);
    // Sliders hold whole numbers, so this one counts in hundredths: 1.25 is shown as 125. The spin
    // box beside it shows the number itself.
    EXPECT_EQ(find<QSlider>(*f, "exposureval_slider")->value(), 125);
    EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>(*f, "exposureval_edit")->value(), 1.25);
    // The line edit gets the short form of the number, 0.5, with no padding zeros.
    EXPECT_EQ(find<QLineEdit>(*f, "shadowval_edit")->text(), QStringLiteral("0.5"));
    EXPECT_TRUE(find<QCheckBox>(*f, "sharpenon_check")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(*f, "warpcaon_radio")->isChecked());
    EXPECT_TRUE(find<QToolButton>(*f, "bMirrorOn_button")->isChecked());
    EXPECT_TRUE(find<QGroupBox>(*f, "vignetteon_group")->isChecked());
    EXPECT_EQ(find<QTabWidget>(*f, "watermark_mode_tabs")->currentIndex(), 1);
    EXPECT_EQ(find<QProgressBar>(*f, "watermark_opacity_progress")->value(), 35);
    EXPECT_EQ(find<QComboBox>(*f, "whitetype_combo")->currentIndex(), 3);
    EXPECT_EQ(find<QComboBox>(*f, "profilelens_combo")->currentText(), QStringLiteral("Other lens"));
    // Qt reads eight hex digits as alpha, red, green, blue: 80 ff 00 00 gives alpha 128 and full
    // red. Losing the alpha on the way to the colour well would fail here.
    EXPECT_EQ(find<CColorWell>(*f, "watermark_fontColor_well")->property("color").value<QColor>(), QColor(255, 0, 0, 128));
    EXPECT_EQ(find<QLineEdit>(*f, "bnn_profile_edit")->text(), QStringLiteral("/p/x.bzp"));
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(Forms, RawOnlyControlsAreEnabledOnTheDngOnly)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(dng);
    for (const char* name : {"kelvin_slider", "tint_slider", "whitetype_combo", "kelvin_label", "rn_threshold_slider",
                             "rn_enabled_check", "highlightrecval_slider"})
        EXPECT_TRUE(f->contentWidget->findChild<QWidget*>(name)->isEnabled()) << name;
    // On the JPEG the white balance and raw noise controls go dark with their edits and labels,
    // while highlight recovery and sharpening stay live.
    makeHot(jpeg);
    for (const char* name : {"kelvin_slider", "tint_slider", "kelvin_edit", "whitetype_combo", "kelvin_label",
                             "rn_threshold_slider", "rn_threshold_edit", "rn_enabled_check", "rn_smooth_enabled_check"})
        EXPECT_FALSE(f->contentWidget->findChild<QWidget*>(name)->isEnabled()) << name;
    for (const char* name : {"highlightrecval_slider", "highlightrecval_edit", "highlightrecval_label", "newsharpen_slider"})
        EXPECT_TRUE(f->contentWidget->findChild<QWidget*>(name)->isEnabled()) << name;
    // Raw and mosaic never enables a disabled control.
    auto* rn = find<QSlider>(*f, "rn_threshold_slider");
    makeHot(dng);
    // Disabled by hand to show that setupRawControls() can only take controls away. If it enabled
    // them for raw files, it would undo a state set by the editing or layer rules.
    rn->setEnabled(false);
    f->setupRawControls(true, true);
    EXPECT_FALSE(rn->isEnabled());
    EXPECT_TRUE(find<QSlider>(*f, "kelvin_slider")->isEnabled());
    // Raw without mosaic: raw noise reduction is switched off, as it depends on the second flag,
    // while white balance needs only the first and stays enabled.
    f->setupRawControls(true, false);
    EXPECT_FALSE(find<QCheckBox>(*f, "rn_enabled_check")->isEnabled());
    EXPECT_TRUE(find<QSlider>(*f, "kelvin_slider")->isEnabled());
}

TEST_F(Forms, EditingStateLeavesMetadataControlsAndAppliesOnce)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(jpeg);
    auto* slider = find<QSlider>(*f, "newsharpen_slider");
    auto* rating = find<QComboBox>(*f, "rating_combo");
    EXPECT_TRUE(slider->isEnabled());
    f->enableEditing(false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_TRUE(rating->isEnabled());
    // Enabled behind the form's back as a probe. Editing is already off, so the second call
    // returns without walking the controls; had it walked them, the slider would be disabled
    // again.
    slider->setEnabled(true);
    f->enableEditing(false);
    EXPECT_TRUE(slider->isEnabled()) << "the second call does nothing";
    f->enableEditing(true);
    EXPECT_TRUE(rating->isEnabled());
}

TEST_F(Forms, AControlEditIsOneUndoableChangeAndTheFormRedrawsFromTheVersion)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(dng);
    auto* edit = find<QSpinBox>(*f, "kelvin_edit");
    auto* slider = find<QSlider>(*f, "kelvin_slider");
    // The starting temperature is read from the control rather than written down, as it comes from
    // the photograph. All later values are offsets from it.
    const int before = slider->value();
    EXPECT_EQ(edit->styleSheet(), QString()) << "the as-shot temperature equals okelvin";
    slider->setValue(before + 1500);
    // The second move follows at once and is merged into the first command, so one undo takes back
    // both moves. The option list already holds the last value without waiting for events.
    slider->setValue(before + 1600);
    EXPECT_EQ(stack()->count(), 1) << "a drag is one step";
    EXPECT_EQ(intOf(mainOf(dng), "kelvin"), before + 1600);
    // Editing the temperature also sets the white balance type to 7 in the same command, so the
    // combo cannot go on naming a preset that no longer applies.
    EXPECT_EQ(intOf(mainOf(dng), "whitetype"), 7);
    ASSERT_TRUE(settle([&] { return edit->value() == before + 1600; }));
    EXPECT_EQ(edit->styleSheet(), QStringLiteral("color:#FFFFFF")) << "white text after a white-balance change";
    EXPECT_EQ(find<QComboBox>(*f, "whitetype_combo")->currentIndex(), 7);
    stack()->undo();
    EXPECT_EQ(intOf(mainOf(dng), "kelvin"), before);
    ASSERT_TRUE(settle([&] { return slider->value() == before && edit->value() == before; }));
    EXPECT_EQ(edit->styleSheet(), QString());
    // Undo steps back over the command but keeps it for redo, so the count is still 1. The redraw
    // after the undo adds no command either.
    EXPECT_EQ(stack()->count(), 1);
}

// The handle a double click must hit is where the slider draws it, for a range below zero as
// for one from zero: there the click resets the option, on the groove it does nothing.
TEST_F(Forms, ADoubleClickOnTheHandleOfASliderReachingBelowZeroResetsIt)
{
    std::unique_ptr<SettingsForm> f = newForm();
    f->resize(500, 700);
    f->show();
    makeHot(jpeg);
    QSlider* slider = find<QSlider>(*f, "exposureval_slider");
    // The test means something only for a range that starts below zero: handle arithmetic that
    // forgets to subtract the minimum works by chance when the minimum is 0.
    ASSERT_LT(slider->minimum(), 0);
    ASSERT_TRUE(slider->isEnabled());
    const int count = stack()->count();
    // A fifth of the way up puts the handle near the left end, clear of the groove click at the
    // right. With a range of -500 to 500 the value would be -300.
    slider->setValue(slider->minimum() + (slider->maximum() - slider->minimum()) / 5);
    ASSERT_EQ(stack()->count(), count + 1);
    const int moved = slider->value();

    // The style is asked for the handle's rectangle, so the check does not repeat the filter's own
    // arithmetic. The option is filled by hand because the slider's initStyleOption is protected;
    // without range and position the style would place the handle elsewhere.
    QStyleOptionSlider o;
    o.initFrom(slider);
    o.orientation = slider->orientation();
    o.minimum = slider->minimum();
    o.maximum = slider->maximum();
    o.sliderPosition = slider->sliderPosition();
    o.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, slider);
    QMouseEvent groove(QEvent::MouseButtonDblClick, QPoint(slider->width() - 3, slider->height() / 2), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    // False lets the event go on to the slider; true below means that the form has used it up.
    // Only the second may change the option.
    EXPECT_FALSE(f->eventFilter(slider, &groove));
    EXPECT_EQ(slider->value(), moved);
    QMouseEvent on(QEvent::MouseButtonDblClick, handle.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(f->eventFilter(slider, &on)) << "handle at " << handle.center().x() << " of " << slider->width();
    EXPECT_EQ(stack()->count(), count + 2) << "the reset is a step of its own";
    // The command is on the stack at once, but the slider follows through the version's change
    // notice, so its new position is waited for.
    EXPECT_TRUE(settle([&] { return slider->value() != moved; })) << "the slider shows the default again";
}

TEST_F(Forms, DoubleClicksResetAndWheelsReachTheSlider)
{
    std::unique_ptr<SettingsForm> f = newForm();
    auto* slider = sharpeningMovedTo300(*f);
    ASSERT_EQ(stack()->count(), 1);
    const int standard = defaultInt(OptionId::kNewsharpen);
    // Beside the handle: nothing.
    QMouseEvent beside(QEvent::MouseButtonDblClick, QPoint(2, slider->height() / 2), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    // Two pixels from the left edge lies outside the handle, which stands further right at 300.
    // The click must neither be consumed nor leave a command.
    EXPECT_FALSE(f->eventFilter(slider, &beside));
    EXPECT_EQ(stack()->count(), 1);
    // On the handle: the option goes back to its default as a new step.
    QMouseEvent on(QEvent::MouseButtonDblClick, handleCentreOf(*slider), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    EXPECT_TRUE(f->eventFilter(slider, &on));
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_EQ(intOf(mainOf(jpeg), "newsharpen"), standard);
    // A label's double click resets its option.
    slider->setValue(310);
    // The option moves on while the stack stays at 2, since this edit joins the reset's command.
    // The label's reset then opens a third.
    EXPECT_EQ(intOf(mainOf(jpeg), "newsharpen"), 310);
    QMouseEvent onLabel(QEvent::MouseButtonDblClick, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent through the application, not by a call of eventFilter(), so this also proves that the
    // form has installed its filter on the label.
    EXPECT_TRUE(QApplication::sendEvent(find<QLabel>(*f, "newsharpen_label"), &onLabel)) << "the form's filter takes it";
    EXPECT_EQ(intOf(mainOf(jpeg), "newsharpen"), standard);
    EXPECT_EQ(stack()->count(), 3) << "310 merged into the open reset step; the label reset is a new one";

    // A wheel over a line edit named after the temperature moves the temperature slider.
    QLineEdit kelvinEdit(f.get());
    // The part of the name before the underscore leads to the slider: kelvin_edit finds
    // kelvin_slider. This edit is a child of the form but not of contentWidget, so the filter must
    // go by the name.
    kelvinEdit.setObjectName("kelvin_edit");
    auto* kelvin = find<QSlider>(*f, "kelvin_slider");
    // The JPEG is hot, so the temperature slider is disabled, and a disabled widget ignores wheel
    // events. It is enabled by hand for the wheel to have an effect.
    kelvin->setEnabled(true);
    const int was = kelvin->value();
    // An angle delta of 120 is one notch of an ordinary mouse wheel. The check below asks only
    // that the value moves, because the step size belongs to the slider.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_TRUE(f->eventFilter(&kelvinEdit, &wheel));
    EXPECT_NE(kelvin->value(), was);
    // Consumed also when there is no slider of that name.
    QLabel orphan(f.get());
    orphan.setObjectName("nothing_label");
    EXPECT_TRUE(f->eventFilter(&orphan, &wheel));

    // The pointer over a label or line edit marks it for style sheets.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    auto* label = find<QLabel>(*f, "kelvin_label");
    // The filter sets the property but returns false, so the label still gets Enter and Leave for
    // its own handling. Consuming them would break hover effects.
    EXPECT_FALSE(f->eventFilter(label, &enter));
    EXPECT_TRUE(label->property("MouseIn").toBool());
    EXPECT_FALSE(f->eventFilter(label, &leave));
    EXPECT_FALSE(label->property("MouseIn").toBool());
}

TEST_F(Forms, ALayerStartsFromTheBaselineAndOnlyLayeredControlsStayEnabled)
{
    // Three options that behave differently on a layer: sharpening starts again from neutral, the
    // temperature carries over, and the rating is global and is still read from the main layer.
    pushMain(dng, [](OptionList& l) {
        l.setInt(QStringLiteral("newsharpen"), 0, 250);
        l.setInt(QStringLiteral("kelvin"), 0, 6400);
        l.setInt(QStringLiteral("rating"), 0, 3);
    });
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(dng);
    auto* sharpen = find<QSpinBox>(*f, "newsharpen_edit");
    auto* kelvin = find<QSpinBox>(*f, "kelvin_edit");
    auto* exposure = find<QSlider>(*f, "exposureval_slider");
    auto* rn = find<QCheckBox>(*f, "rn_enabled_check");
    EXPECT_EQ(sharpen->value(), 250);
    EXPECT_TRUE(rn->isEnabled());
    // A new layer becomes current: its controls start from neutral values and the main layer's
    // colour state, then show the layer's own values.
    pushMain(dng, [](OptionList& l) { l.setDouble(QStringLiteral("exposureval"), 0, 0.7); }, 1, 1, true);
    // lastLayer changes once the form has taken up the new current layer, so the controls may be
    // read only after this wait.
    ASSERT_TRUE(settle([&] { return f->lastLayer == 1; }));
    EXPECT_TRUE(f->onLayer);
    // Exposure is the one option the layer sets itself: 0.7 in hundredths is 70.
    EXPECT_EQ(exposure->value(), 70);
    EXPECT_EQ(sharpen->value(), 0) << "the neutral value, not the main layer's 250";
    EXPECT_EQ(kelvin->value(), 6400) << "white balance carries over from the main layer";
    EXPECT_FALSE(rn->isEnabled()) << "raw noise is neither per-layer nor global";
    auto* rating = find<QComboBox>(*f, "rating_combo");
    EXPECT_EQ(rating->currentIndex(), 3) << "a global option shows the main layer's value";
    EXPECT_TRUE(rating->isEnabled());
    EXPECT_TRUE(sharpen->isEnabled());
    // Back on the main layer.
    // As the layer selector does: the layer itself, made current.
    auto* change = new Settings(false);
    {
        // The layer is copied while the asset is loaded and locked. The inner scope ends the lock
        // before the push, so the command is not run while this test still holds the asset's
        // mutex.
        AssetPtr<SettingsAsset> sa = dng->settingsAsset();
        AutoUser user;
        BMutexLocker locker;
        sa->waitBlock(user, &locker);
        change->addLayer(new SettingsLayer(sa->settings.layerByID(0)));
    }
    change->curLayer = 0;
    ASSERT_TRUE(stack()->push(new SettingsChangedCmd(QList<DbID>{dng->dbId()}, change, "main", QStringList())));
    ASSERT_TRUE(settle([&] { return f->lastLayer == 0; }));
    EXPECT_FALSE(f->onLayer);
    EXPECT_EQ(sharpen->value(), 250);
    // Raw noise reduction was switched off by the layer alone, so leaving the layer must enable it
    // again without the version being made hot anew.
    EXPECT_TRUE(rn->isEnabled());
}

// Settings pushed on a layer whose own main layer lacks a global option: the control shows the
// hot version's main-layer value, never the layer's own; with no hot version it keeps its value.
TEST_F(Forms, AGlobalOptionMissingFromThePushedMainLayerComesFromTheHotVersion)
{
    pushMain(jpeg, [](OptionList& l) { l.setInt(QStringLiteral("rating"), 0, 4); });
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(jpeg);
    auto* rating = find<QComboBox>(*f, "rating_combo");
    ASSERT_TRUE(settle([&] { return rating->currentIndex() == 4; }));
    Settings s(true);
    // Guards the setup: if the new settings already held a rating, the form would find one in the
    // pushed main layer and the fallback would never be used.
    ASSERT_FALSE(s.layerByID(0)->options->contains(QStringLiteral("rating"), 0));
    auto* layer = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
    layer->layerId = 1;
    layer->layerPos = 1;
    // The layer's own rating is 2, the hot version's is 4 and the combo is set to 1 before each
    // push, so the number shown tells which source was used.
    layer->options->setInt(QStringLiteral("rating"), 0, 2);
    s.addLayer(layer);
    s.curLayer = 1;
    const struct {
        bool hot;
        int shown;
    } cases[] = {{true, 4}, {false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hot);
        makeHot(c.hot ? jpeg : AssetPtr<VersionAsset>());
        {
            // Without the blocker this index change would count as a user's edit and store a
            // rating of 1 in the hot version, spoiling the expected 4.
            const QSignalBlocker quiet(rating);
            rating->setCurrentIndex(1);
        }
        // The settings are handed straight to the form, past the version, so the pushed data and
        // the hot version can disagree as this case needs.
        f->settingsChanged(0, &s, QObjectList{f->contentWidget}, 1, nullptr, jpeg->settingsAsset());
        EXPECT_TRUE(f->onLayer);
        EXPECT_EQ(rating->currentIndex(), c.shown);
    }
}

// A layer that holds no options of its own, with only the photograph's EXIF to show: the form's
// controls, none of them an EXIF one, keep what they show.
TEST_F(Forms, ALayerWithoutOptionsLeavesTheControlsAsTheyAre)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(jpeg);
    Settings s(true);
    // A first ordinary push puts a known value on the slider: 0.125 is 12.5 hundredths, shown as
    // 13. The second push must leave exactly that.
    s.layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.125);
    f->settingsChanged(0, &s, QObjectList{f->contentWidget}, 0, nullptr, jpeg->settingsAsset());
    auto* slider = find<QSlider>(*f, "exposureval_slider");
    ASSERT_EQ(slider->value(), 13);
    SettingsLayer* layer = s.layerByID(0);
    delete layer->options;
    // Nulled right after the delete, so that neither the form nor the later destruction of the
    // layer meets a dangling pointer.
    layer->options = nullptr;
    ExifList exif;
    // With an EXIF list passed the form has something to show even though the layer has no
    // options, so it goes on to the controls and must cope with the null list there.
    f->settingsChanged(0, &s, QObjectList{f->contentWidget}, 0, &exif, jpeg->settingsAsset());
    EXPECT_EQ(slider->value(), 13);
    EXPECT_TRUE(slider->isEnabled());
}

TEST_F(Forms, TheValuePushByKind)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(jpeg);
    Settings s(true);
    OptionList* l = s.layerByID(0)->options;
    // Pushes the local settings directly, without a command. The stack therefore has to stay empty
    // for the whole test, which is checked once after all the kinds.
    auto push = [&] { f->settingsChanged(0, &s, QObjectList{f->contentWidget}, 0, nullptr, jpeg->settingsAsset()); };
    auto* combo = find<QComboBox>(*f, "whitetype_combo");
    // Out of range is treated differently at each end: an index past the last item clears the
    // selection, while a negative one is raised to the first item.
    l->setInt(QStringLiteral("whitetype"), 0, combo->count() + 2);
    push();
    EXPECT_EQ(combo->currentIndex(), -1) << "past the items: no current item";
    l->setInt(QStringLiteral("whitetype"), 0, -2);
    push();
    EXPECT_EQ(combo->currentIndex(), 0);
    auto* slider = find<QSlider>(*f, "exposureval_slider");
    l->setDouble(QStringLiteral("exposureval"), 0, 0.125);
    push();
    EXPECT_EQ(slider->value(), 13);
    l->setDouble(QStringLiteral("exposureval"), 0, -0.125);
    push();
    // Halves round upwards, not away from zero: 12.5 becomes 13, but -12.5 becomes -12. A rounding
    // that mirrors the sign would give -13.
    EXPECT_EQ(slider->value(), -12);
    auto* edit = find<QLineEdit>(*f, "shadowval_edit");
    // The text reads 1.5 with two decimals in the user's locale. The push compares numbers, not
    // text, so what the user typed is not reformatted while being edited.
    edit->setText(QLocale::system().toString(1.5, 'f', 2));
    l->setDouble(QStringLiteral("shadowval"), 0, 1.5);
    push();
    EXPECT_EQ(edit->text(), QLocale::system().toString(1.5, 'f', 2)) << "the same number is not rewritten";
    l->setDouble(QStringLiteral("shadowval"), 0, 2.25);
    push();
    EXPECT_EQ(edit->text(), QStringLiteral("2.25"));
    EXPECT_EQ(stack()->count(), 0);

    // A group that is not loaded: nothing is pushed and editing changes none of its controls.
    f->contentWidget->setProperty("DORRIN_PLUGIN_GROUP", QStringLiteral("Not Loaded"));
    // The slider is at -12 and this push would make it 100. The root now names a plug-in group
    // that is not loaded, so the controls below it are skipped.
    l->setDouble(QStringLiteral("exposureval"), 0, 1.0);
    push();
    EXPECT_EQ(slider->value(), -12);
    // Enabled by hand first, so that enableEditing(false) would show if it touched the control.
    // The group rule covers the editing state as well as the values.
    slider->setEnabled(true);
    f->enableEditing(false);
    EXPECT_TRUE(slider->isEnabled());
}

TEST_F(Forms, EveryControlKindRoundTripsThroughTheVersionUndoAndAReopenedCatalogue)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(dng);
    // One row per kind of control: `edit` acts as the user, `stored` asks the version's options,
    // and `shown` gives the control's state as text, so that all kinds can be compared in the same
    // way.
    struct Case {
        const char* control;
        std::function<void(QWidget*)> edit;
        std::function<bool(OptionList*)> stored;
        std::function<QString(QWidget*)> shown;
    };
    bool found = false;
    // The returned function captures by value because it runs after this call has returned. Only
    // the pointer to the name is copied, which is fine for string literals.
    auto text = [&](const char* n) { return [=](OptionList* l) { bool f2; return l->getString(QString::fromLatin1(n), 0, f2).toQString(); }; };
    // Two rows need care. The line edit emits textEdited itself, because setText() sends only
    // textChanged. The check box row asks whether the option is present as well as false, as a
    // missing option could read as false too.
    const Case cases[] = {
        {"newsharpen_slider", [](QWidget* w) { static_cast<QSlider*>(w)->setValue(260); },
         [](OptionList* l) { return intOf(l, "newsharpen") == 260; }, [](QWidget* w) { return QString::number(static_cast<QSlider*>(w)->value()); }},
        {"rn_threshold_edit", [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(33); },
         [](OptionList* l) { return intOf(l, "rn_threshold") == 33; }, [](QWidget* w) { return QString::number(static_cast<QSpinBox*>(w)->value()); }},
        {"exposureval_edit", [](QWidget* w) { static_cast<QDoubleSpinBox*>(w)->setValue(1.75); },
         [](OptionList* l) { bool b; return l->getDouble(OptionId::kExposureval, 0, b) == 1.75; },
            [](QWidget* w) { return QString::number(static_cast<QDoubleSpinBox*>(w)->value()); }},
        {"shadowval_edit", [](QWidget* w) { auto* e = static_cast<QLineEdit*>(w); e->setText("3.5"); emit e->textEdited("3.5"); },
         [](OptionList* l) { bool b; return l->getDouble(OptionId::kShadowval, 0, b) == 3.5; },
            [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        {"whitetype_combo", [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(2); },
         [](OptionList* l) { return intOf(l, "whitetype") == 2; }, [](QWidget* w) { return QString::number(static_cast<QComboBox*>(w)->currentIndex()); }},
        {"profilelens_combo", [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(1); },
         [=](OptionList* l) { return text("profilelens")(l) == "Other lens"; }, [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
        {"watermark_fontName_combo", [](QWidget* w) { auto* b = static_cast<QFontComboBox*>(w); b->setCurrentIndex(b->currentIndex() == 0 ? 1 : 0); },
         [=](OptionList* l) { return !text("watermark_fontName")(l).isEmpty() && text("watermark_fontName")(l) != "<default>"; },
         [](QWidget* w) { return static_cast<QFontComboBox*>(w)->currentText(); }},
        {"sharpenon_check", [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(false); },
         [](OptionList* l) { bool b; return l->contains(OptionId::kSharpenon,
            0) && !l->getBool(OptionId::kSharpenon, 0, b); },
            [](QWidget* w) { return QString::number(static_cast<QCheckBox*>(w)->isChecked()); }},
        {"warpcaon_radio", [](QWidget* w) { static_cast<QRadioButton*>(w)->setChecked(true); },
         [](OptionList* l) { bool b; return l->getBool(OptionId::kWarpcaon, 0, b); },
            [](QWidget* w) { return QString::number(static_cast<QRadioButton*>(w)->isChecked()); }},
        {"bMirrorOn_button", [](QWidget* w) { static_cast<QToolButton*>(w)->setChecked(true); },
         [](OptionList* l) { bool b; return l->getBool(OptionId::kBMirrorOn, 0, b); },
            [](QWidget* w) { return QString::number(static_cast<QToolButton*>(w)->isChecked()); }},
        {"vignetteon_group", [](QWidget* w) { static_cast<QGroupBox*>(w)->setChecked(true); },
         [](OptionList* l) { bool b; return l->getBool(OptionId::kVignetteon, 0, b); },
            [](QWidget* w) { return QString::number(static_cast<QGroupBox*>(w)->isChecked()); }},
        {"watermark_fontColor_well", [](QWidget* w) { static_cast<CColorWell*>(w)->setColor(QColor(10, 200, 30)); },
         [=](OptionList* l) { return QColor(text("watermark_fontColor")(l)) == QColor(10, 200, 30); },
         [](QWidget* w) { return w->property("color").value<QColor>().name(); }},
        {"watermark_mode_tabs", [](QWidget* w) { static_cast<QTabWidget*>(w)->setCurrentIndex(1); },
         [](OptionList* l) { return intOf(l, "watermark_mode") == 1; }, [](QWidget* w) { return QString::number(static_cast<QTabWidget*>(w)->currentIndex()); }},
        {"rating_combo", [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(3); },
         [](OptionList* l) { return intOf(l, "rating") == 3; }, [](QWidget* w) { return QString::number(static_cast<QComboBox*>(w)->currentIndex()); }},
    };
    // The font row switches to another entry, so it needs at least two fonts installed. With a
    // single one the edit would change nothing and the failure would be hard to read.
    ASSERT_GE(f->contentWidget->findChild<QFontComboBox*>("watermark_fontName_combo")->count(), 2);
    QMap<QString, QString> edited;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* w = f->contentWidget->findChild<QWidget*>(QLatin1String(c.control));
        ASSERT_NE(w, nullptr);
        w->setEnabled(true);
        const QString before = c.shown(w);
        // The index is used rather than the count. Each round ends with a redo, so the index grows
        // by one per control and stays a valid start for the next.
        const int steps = stack()->index();
        c.edit(w);
        EXPECT_EQ(stack()->index(), steps + 1) << "one undoable change";
        EXPECT_TRUE(c.stored(mainOf(dng)));
        const QString after = c.shown(w);
        // The edit must really change the control. Setting a value it already has would send no
        // signal, and the undo check below would then pass for nothing.
        EXPECT_NE(after, before);
        stack()->undo();
        EXPECT_FALSE(c.stored(mainOf(dng)));
        EXPECT_TRUE(settle([&] { return c.shown(w) == before; })) << c.shown(w).toStdString() << " " << before.toStdString();
        stack()->redo();
        EXPECT_TRUE(c.stored(mainOf(dng)));
        EXPECT_TRUE(settle([&] { return c.shown(w) == after; }));
        // The redo leaves the edit in place, so after the loop the version holds all the rows
        // together, as the catalogue check expects.
        edited.insert(c.control, after);
    }
    (void)found;
    // The catalogue holds the edits: the version's settings are written and read again from
    // the catalogue, and a new form shows them.
    makeHot(AssetPtr<VersionAsset>());
    AssetPtr<SettingsAsset> sa = dng->settingsAsset();
    // Written before the copy in memory is thrown away. The order matters: clearing first would
    // store empty settings over the edits.
    ASSERT_TRUE(sa->write());
    sa->setValidFlag(false);
    sa->loadStage = 0;
    // With the flag cleared, the load stage at 0 and the settings emptied, waitBlock() has to load
    // again. Any value found afterwards must have come from the catalogue.
    sa->settings = Settings(false);
    AutoUser user;
    ASSERT_EQ(sa->waitBlock(user), 0);
    ASSERT_NE(mainOf(dng), nullptr);
    for (const Case& c : cases)
        EXPECT_TRUE(c.stored(mainOf(dng))) << c.control << " after reading the catalogue again";
    // A new form has never shown these values, so they must come from the settings just read and
    // not from controls left over from the edits.
    std::unique_ptr<SettingsForm> again = newForm();
    makeHot(dng);
    for (const Case& c : cases)
        EXPECT_EQ(c.shown(again->contentWidget->findChild<QWidget*>(QLatin1String(c.control))), edited.value(c.control)) << c.control;
}

TEST_F(Forms, TheHistogramMarkerFollowsTheHoverLuminanceOnAShownVersion)
{
    DorrinMainWindow main;
    // Owned by the window given as its parent, so the test does not delete it.
    auto* status = new Status(&main);
    // Both pointers are set before the form is shown, because the histogram looks for the status
    // bar's hover signal when it is shown.
    g_main = &main;
    globals->mainWindow = &main;
    std::unique_ptr<SettingsForm> f = newForm();
    auto* histogram = find<HistogramWidget>(*f, "histogram");
    // At 256 pixels wide, one pixel stands for one of the 256 luminance levels, which makes the
    // marker's position easy to predict.
    histogram->setFixedWidth(256);
    f->show();
    EXPECT_TRUE(histogram->m_connected);
    EXPECT_EQ(status->hoverConnections(), 1);
    auto* line = find<QFrame>(*f, "line");
    makeHot(jpeg);
    status->setSampleSize(CRGBStatusWidget::Sample1x1);
    status->hotnessChangedAWhileAgo(jpeg);
    int seen = -1;
    // A second listener on the same signal records the luminance the marker was given. It also
    // raises the connection count, which is why 2 is expected further down.
    QObject::connect(status, &CRGBStatusWidget::rgbHover, [&](int, int, int, int l) { seen = l; });
    Commander::instance()->sendMouseHover(jpeg->dbId(), QPointF(20, 30));
    ASSERT_TRUE(settle([&] { return seen >= 0; }));
    EXPECT_TRUE(line->isVisibleTo(histogram));
    // The luminance has 16 bits and its upper byte is the level. The position is width * level /
    // 256, so at this width it equals the level: 0x9000 gives 144.
    EXPECT_EQ(line->x(), int(double(256 * (seen >> 8)) / 256.0));
    // Extremes of the formula.
    histogram->rgbHover(0, 0, 0, 65535);
    // 65535 >> 8 is 255, the last pixel still inside the widget. 255 >> 8 is 0, so the low byte
    // alone never moves the marker.
    EXPECT_EQ(line->x(), 255);
    histogram->rgbHover(0, 0, 0, 255);
    EXPECT_EQ(line->x(), 0);
    // A second show does not connect again; a version change hides the marker.
    f->hide();
    f->show();
    EXPECT_EQ(status->hoverConnections(), 2) << "the histogram's one and the test's";
    makeHot(dng);
    EXPECT_FALSE(line->isVisibleTo(histogram));
    // Both pointers are cleared before the local window goes out of scope, as later tests would
    // otherwise find a destroyed one in the globals.
    globals->mainWindow = nullptr;
    g_main = nullptr;
}

TEST_F(Forms, ScreenshotOfTheFormOverAPhotograph)
{
    KitResources::ensureRegistered();
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    // The global is a plain pointer to a style owned by this function, so the form is destroyed
    // and the pointer cleared at the end, before the style itself goes.
    globals->style = style.get();
    std::unique_ptr<SettingsForm> f = newForm();
    f->setWindowTitle(QStringLiteral("Settings form"));
    makeHot(jpeg);
    // The histogram panel draws nothing itself: its picture is the photograph's luminance
    // histogram, drawn here, with the marker at a hover's luminance.
    QImage photo(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
    QVector<int> bins(256, 0);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            ++bins[qGray(photo.pixel(x, y))];
    // The tallest bin sets the scale, so the picture fills its height whatever the size of the
    // photograph.
    const int top = *std::max_element(bins.begin(), bins.end());
    QImage picture(256, 90, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 40));
    QPainter p(&picture);
    p.setPen(QColor(200, 200, 200));
    // The square root lifts the small bins: one with a quarter of the tallest count gets
    // sqrt(0.25) * 88 = 44 pixels, half the height. The tallest reaches from row 89 up to row 1.
    for (int i = 0; i < 256; ++i)
        p.drawLine(i, 89, i, 89 - int(std::sqrt(double(bins[i]) / top) * 88));
    // Painting is ended before the image is turned into a pixmap, so the picture is complete and
    // no painter is still active on it.
    p.end();
    find<QLabel>(*f, "histogramImage")->setPixmap(QPixmap::fromImage(picture));
    find<HistogramWidget>(*f, "histogram")->setFixedWidth(256);
    find<HistogramWidget>(*f, "histogram")->rgbHover(0, 0, 0, 0x9000);
    find<QSlider>(*f, "newsharpen_slider")->setValue(180);
    f->resize(f->sizeHint().expandedTo(QSize(560, 600)));
    f->show();
    // Lets the queued redraws run. The spin box learns of the slider's 180 only through the
    // version, so without this both the check and the picture could be too early.
    drainUi();
    EXPECT_EQ(find<QSpinBox>(*f, "newsharpen_edit")->value(), 180);
    EXPECT_FALSE(find<QSlider>(*f, "kelvin_slider")->isEnabled());
    saveShot(*f, "settings_form_photo");
    // The raw version: its white balance and raw noise controls are live.
    makeHot(dng);
    drainUi();
    EXPECT_TRUE(find<QSlider>(*f, "kelvin_slider")->isEnabled());
    saveShot(*f, "settings_form_raw");
    f.reset();
    globals->style = nullptr;
}

TEST_F(Forms, TheWidgetForwardsOnlyFromItsFormAndOnlyWithASender)
{
    makeHot(jpeg);
    QWidget plain;
    auto* root = new SettingsWidget(&plain);
    auto* slider = new QSlider(root);
    slider->setObjectName("newsharpen_slider");
    // Connected by signature strings, the way a designer file does it, so the slot runs with the
    // slider as its sender.
    QObject::connect(slider, SIGNAL(valueChanged(int)), root, SLOT(setOption(int)));
    // 40 lies inside QSlider's default range of 0 to 99 and differs from the initial 0, so
    // valueChanged is certain to be sent.
    slider->setValue(40);
    EXPECT_EQ(stack()->count(), 0) << "a plain parent has no receiver";

    std::unique_ptr<SettingsForm> f = newForm();
    // Called through the meta-object there is no sender, and the slot learns which option is meant
    // from the sender's name. Without one it must do nothing, whatever the value.
    QMetaObject::invokeMethod(f->contentWidget, "setOption", Q_ARG(int, 5000));
    QMetaObject::invokeMethod(f->contentWidget, "setOption", Q_ARG(bool, true));
    QMetaObject::invokeMethod(f->contentWidget, "clearOption");
    EXPECT_EQ(stack()->count(), 0) << "no sender, no control, no change";
    // Through a control it reaches the receiver.
    find<QSlider>(*f, "newsharpen_slider")->setValue(55);
    EXPECT_EQ(stack()->count(), 1);
}

// Designer files connect controls to these slots by signature: each must exist, in this order,
// and the form's two hooks are plain operations, not slots.
TEST(SettingsWidgetSlots, TheFourteenSlotsInOrderAndNoSignals)
{
    const QMetaObject& mo = SettingsWidget::staticMetaObject;
    const char* expected[] = {"buttonClick()", "buttonClickWhite()", "setOption(int)", "setOption(QString)",
                              "setOption(bool)", "setOption(QColor)", "clearOption()", "slotPickProfile()",
                              "slotBrowseForNinjaProfile()", "slotGenerateNinjaProfile()", "addNewWatermark()",
                              "resetWatermark()", "createWatermarkPreset()", "switchWatermarkTo(QString)"};
    QStringList own;
    // Starting at methodOffset() leaves out the inherited methods, so only those declared by
    // SettingsWidget itself are listed.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        EXPECT_EQ(mo.method(i).methodType(), QMetaMethod::Slot) << mo.method(i).methodSignature().constData();
        own << QString::fromLatin1(mo.method(i).methodSignature());
    }
    QStringList want;
    for (const char* e : expected)
        want << QString::fromLatin1(e);
    // Joined into one string, a missing, extra or moved slot all fail the same comparison, and the
    // message prints both full lists.
    EXPECT_EQ(own.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')));
    EXPECT_EQ(mo.indexOfSlot("onHotnessChanged()"), -1);
    EXPECT_EQ(mo.indexOfSlot("onControlsPopulated()"), -1);
}

TEST_F(Forms, AMissingFileStopsEditingAndItsReturnAllowsItAgain)
{
    std::unique_ptr<SettingsForm> f = newForm();
    makeHot(jpeg);
    auto* slider = find<QSlider>(*f, "newsharpen_slider");
    ASSERT_TRUE(slider->isEnabled());
    const QString file = library + QStringLiteral("/in/photo.jpg");
    // The file is really moved away, not just reported missing, so the hint agrees with what is
    // found on disk.
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    // A hint while the master still runs is dropped, so it is repeated until it takes.
    ASSERT_TRUE(settle([&] {
        // The hint is given inside the polled condition, so it is sent again on each turn until
        // the slider reacts.
        jpeg->imageMaster()->fileExistsHint(false);
        return !slider->isEnabled();
    }));
    EXPECT_TRUE(find<QComboBox>(*f, "rating_combo")->isEnabled());
    // The file is put back before the hint that it exists, for the same reason.
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
    ASSERT_TRUE(settle([&] {
        jpeg->imageMaster()->fileExistsHint(true);
        return slider->isEnabled();
    }));
    // Releasing the version sets `editable` to true by itself. The following asset change works
    // the state out afresh, finds no hot version and disables the controls.
    f->hotnessChanged(AssetPtr<VersionAsset>());
    f->assetChanged(BaseAssetPtr());
    EXPECT_FALSE(slider->isEnabled()) << "no hot version: not editable";
}

TEST_F(Forms, RollingUpHidesTheContentAndRollingDownShowsIt)
{
    std::unique_ptr<SettingsForm> f = newForm();
    f->show();
    // rollUp() toggles, and acts only when it is handed the form itself. Rolled up, the frame and
    // margins go too, so that no empty border is left around the hidden content.
    f->rollUp(f.get());
    EXPECT_TRUE(f->contentWidget->isHidden());
    EXPECT_FALSE(f->rolledDown);
    EXPECT_EQ(f->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(f->layout->contentsMargins(), QMargins(0, 0, 0, 0));
    f->rollUp(f.get());
    EXPECT_FALSE(f->contentWidget->isHidden());
    EXPECT_TRUE(f->rolledDown);
    EXPECT_EQ(f->frameShape(), QFrame::WinPanel);
    EXPECT_EQ(f->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(f->layout->contentsMargins(), QMargins(2, 2, 2, 2));
    // Null does not match the form, so the toggle is skipped. slotClicked() called directly has no
    // sender and ends the same way.
    f->rollUp(nullptr);
    f->slotClicked(); // no sender: nothing
    EXPECT_TRUE(f->rolledDown);
}

TEST_F(Forms, ThePlaceholderCurvesWidgetSizes)
{
    logCurvesWidget w(nullptr, "logCurves");
    EXPECT_EQ(w.objectName(), QStringLiteral("logCurves"));
    EXPECT_EQ(w.sizeHint(), QSize(0, 0));
    EXPECT_EQ(w.minimumSizeHint(), QSize(100, 100));
    EXPECT_EQ(w.maximumSizeHint(), QSize(300, 300));
    // Any non-zero value stands for a drag in progress; the release must end it.
    w.m_grab = 3;
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    EXPECT_EQ(w.m_grab, 0);
    CurvesSettingsReceiver curves;
    // The class name is its own only if the class carries Q_OBJECT. Without the macro it would
    // report the base class's name.
    EXPECT_STREQ(curves.metaObject()->className(), "CurvesSettingsReceiver");
    EXPECT_NE(qobject_cast<SettingsReceiver*>(&curves), nullptr);
}

// The form's own sliders, line edits and labels take the pointer's events through the form, as
// the user's pointer delivers them (not by a call of the filter): a double click on a slider's
// handle resets its option, and the pointer over a line edit or a label marks it for style sheets.
TEST_F(Forms, TheFormsOwnControlsTakeThePointersEventsThroughTheForm)
{
    std::unique_ptr<SettingsForm> f = newForm();
    auto* slider = sharpeningMovedTo300(*f);
    ASSERT_EQ(stack()->count(), 1);
    const int standard = defaultInt(OptionId::kNewsharpen);
    // If the default were 300 too, the reset could not be seen in the option, and the check below
    // would prove nothing.
    ASSERT_NE(standard, 300);
    QMouseEvent on(QEvent::MouseButtonDblClick, handleCentreOf(*slider), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(slider, &on);
    EXPECT_EQ(intOf(mainOf(jpeg), "newsharpen"), standard) << "a double click on the handle resets the option";
    EXPECT_EQ(stack()->count(), 2);

    // Two line edits and a label. Sending the events through the application shows that the filter
    // is installed on each, which direct calls of eventFilter() cannot show.
    for (const char* name : {"shadowval_edit", "bnn_profile_edit", "kelvin_label"}) {
        SCOPED_TRACE(name);
        QWidget* w = f->contentWidget->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr);
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(w, &enter);
        EXPECT_TRUE(w->property("MouseIn").toBool());
        QApplication::sendEvent(w, &leave);
        EXPECT_FALSE(w->property("MouseIn").toBool());
    }
}

// A control edited while a layer is current changes that layer's option and leaves the layer
// current: the edit never moves the version back to its main layer.
TEST_F(Forms, AnEditOnTheCurrentLayerKeepsThatLayerCurrent)
{
    std::unique_ptr<SettingsForm> f = newForm();
    f->resize(500, 700);
    f->show();
    makeHot(dng);
    pushMain(dng, [](OptionList& l) { l.setDouble(QStringLiteral("exposureval"), 0, 0.7); }, 1, 1, true);
    ASSERT_TRUE(settle([&] { return f->lastLayer == 1; }));
    // Reads the layer from the asset under its lock on each call, not from the form, so a version
    // that moved back to its main layer is noticed even before the form redraws.
    auto currentLayer = [&] {
        AssetPtr<SettingsAsset> sa = dng->settingsAsset();
        AutoUser user;
        BMutexLocker locker;
        sa->waitBlock(user, &locker);
        return sa->settings.curLayer;
    };
    ASSERT_EQ(currentLayer(), 1);
    const int count = stack()->count();
    auto* slider = find<QSlider>(*f, "newsharpen_slider");
    auto* check = find<QCheckBox>(*f, "sharpenon_check");
    slider->setValue(320);
    // Asserted before the layer is checked: an edit that pushed no command would leave the layer
    // as it was and pass without testing anything.
    ASSERT_EQ(stack()->count(), count + 1);
    EXPECT_EQ(currentLayer(), 1) << "a slider edit";
    // click() does nothing on a disabled button, so the count below also shows that the check box
    // stays usable on a layer.
    check->click();
    ASSERT_EQ(stack()->count(), count + 2);
    EXPECT_EQ(currentLayer(), 1) << "a check box edit";
    // Checked again after events have run, since the form takes up the pushed changes only then
    // and could still go back to layer 0.
    EXPECT_TRUE(settle([&] { return f->lastLayer == 1; }));
}

LMV_XDG_SANDBOX_MAIN
