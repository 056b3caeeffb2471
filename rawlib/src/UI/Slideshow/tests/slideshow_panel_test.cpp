// The slideshow settings panel over a controller: what a new panel shows, the paired controls,
// the EXIF list and the play button.
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/Slideshow/CSlideshowController.h"
#include "UI/Slideshow/CSlideshowSettingsView.h"
#include "Globals/Globals.h"
#include "Keywords/IptcDataDisplay.h"
#include "Asset/MemoryManager.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <QApplication>
#include <memory>
#include "UI/Viewer/CBasicImageView.h"
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Drives the settings panel through its form controls and reads the outcome from the controller's
// settings. A test that needs a panel makes a controller, gets the panel from it, and deletes the
// panel before the controller goes out of scope. The tables and globals set up here are shared by
// the whole process, while the user's home is pointed at a temporary directory for each test and
// put back afterwards.
class SlideshowPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slides' view images are assets.
        MemoryManager::instance();
        ExifList::buildFactoryDefaults();
        if (!OptionList::s_table)
            OptionList::buildFactoryDefaults();
        // Created by the first test that finds none, then reused by the later ones.
        if (!globals)
            globals = new Globals;
        saved = globals->userHome;
        globals->userHome = BString(dir.path());
    }
    // Runs before the fixture's members are destroyed, so the globals no longer name the temporary
    // directory when it is deleted.
    void TearDown() override { globals->userHome = saved; }
    QTemporaryDir dir;
    BString saved;
};

TEST_F(SlideshowPanel, ANewPanelShowsTheDefaults)
{
    CSlideshowController c;
    CSlideshowSettingsView* panel = c.createSettingsView(nullptr);
    // Asking again returns the existing panel, not a second one.
    EXPECT_EQ(c.createSettingsView(nullptr), panel);
    // Needed for the visibility check below: on a panel that is not shown every control counts as
    // invisible.
    panel->show();
    auto& p = panel->playbackForm();
    auto& l = panel->layoutForm();
    auto& t = panel->titleForm();
    auto& e = panel->exifForm();
    EXPECT_TRUE(p.chkAutoAdvance->isChecked());
    // The slider counts hundredths, so 100 stands for the 1.00 in the spin box.
    EXPECT_EQ(p.sldrSlideDuration->value(), 100);
    EXPECT_EQ(p.txtSlideDuration->text(), QStringLiteral("1.00"));
    EXPECT_FALSE(p.chkTransitionEffect->isVisible());
    EXPECT_TRUE(l.chkFrame->isChecked());
    for (QAbstractSlider* s : {static_cast<QAbstractSlider*>(l.sldrFrameWidth), static_cast<QAbstractSlider*>(l.sldrFrameHeight)})
        EXPECT_EQ(s->value(), 10);
    EXPECT_EQ(l.txtFrameWidth->value(), 10);
    for (QSpinBox* b : {l.txtBackgroundLeft, l.txtBackgroundRight, l.txtBackgroundTop, l.txtBackgroundBottom})
        EXPECT_EQ(b->value(), 50);
    EXPECT_EQ(l.sldrBackgroundTop->value(), 50);
    EXPECT_TRUE(l.chkShowGuides->isChecked());
    EXPECT_EQ(l.clrFrame->color(), QColor(240, 240, 240));
    EXPECT_TRUE(t.chkTitle->isChecked());
    EXPECT_FALSE(t.chkInset->isChecked());
    EXPECT_EQ(t.txtTitle->text(), QStringLiteral("Slideshow"));
    EXPECT_EQ(t.positionGrid->position(), int(CSlideshowSettings::kTopLeft));
    EXPECT_TRUE(e.chkExif->isChecked());
    EXPECT_TRUE(e.chkInset->isChecked());
    EXPECT_EQ(e.positionGrid->position(), int(CSlideshowSettings::kBottomRight));
    IptcDataDisplay display;
    QStringList names;
    // The list shows display names while the settings hold keys, so the expected rows are
    // translated in the order of the settings.
    for (const QString& key : c.settings()->exifProperties())
        names << display.getDisplayName(key);
    EXPECT_EQ(qobject_cast<QStringListModel*>(e.listView->model())->stringList(), names);
    EXPECT_EQ(names.size(), 4);
    // If the look-up gave empty names, both sides of the comparison above would still agree; this
    // catches it.
    EXPECT_FALSE(names[0].isEmpty());
    EXPECT_TRUE(panel->fullScreenBox().isChecked());
    EXPECT_EQ(panel->playButton().text(), QStringLiteral("Play"));
    // With this variable set the test also saves a picture of the panel; the checks do not depend
    // on it.
    const QByteArray shots = qgetenv("LMV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        panel->resize(panel->sizeHint().width(), 900);
        panel->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/slideshow_panel.png"));
    }
    delete panel;
}

TEST_F(SlideshowPanel, SliderMappings)
{
    // The range 0 to 30 maps onto 0 to 3000, a factor of 100. In binary floating point 0.29 times
    // 100 falls just short of 29, and the fraction is cut off, not rounded, which gives 28.
    EXPECT_EQ(CSlideshowSettingsView::sliderValue(0.29, 0, 30, 0, 3000), 28);
    EXPECT_EQ(CSlideshowSettingsView::sliderValue(0.5, 0, 30, 0, 3000), 50);
    EXPECT_EQ(CSlideshowSettingsView::sliderValue(1.0, 0, 30, 0, 3000), 100);
    EXPECT_DOUBLE_EQ(CSlideshowSettingsView::valueFromSlider(1500, 0, 30, 0, 3000), 15.0);
}

TEST_F(SlideshowPanel, PairedControlsWriteTheSettings)
{
    CSlideshowController c;
    CSlideshowSettingsView* panel = c.createSettingsView(nullptr);
    auto& p = panel->playbackForm();
    auto& l = panel->layoutForm();
    p.sldrSlideDuration->setValue(1500);
    EXPECT_EQ(p.txtSlideDuration->text(), QStringLiteral("15.00"));
    EXPECT_DOUBLE_EQ(c.settings()->slideTime(), 15.0);
    // The other direction: 2.5 in the spin box moves the slider to 250, and the setting follows.
    p.txtSlideDuration->setValue(2.5);
    EXPECT_EQ(p.sldrSlideDuration->value(), 250);
    EXPECT_DOUBLE_EQ(c.settings()->slideTime(), 2.5);

    l.sldrBackgroundTop->setValue(120);
    EXPECT_EQ(l.txtBackgroundTop->value(), 120);
    EXPECT_EQ(c.settings()->topPad(), 120);
    l.txtFrameWidth->setValue(33);
    EXPECT_EQ(l.sldrFrameWidth->value(), 33);
    EXPECT_EQ(c.settings()->frameWidth(), 33);
    // Past the end of the range: the setting receives the maximum of 300, just as the frame height
    // of 150 below ends at 99.
    l.sldrBackgroundLeft->setValue(500);
    EXPECT_EQ(c.settings()->leftPad(), 300);
    l.txtFrameHeight->setValue(150);
    EXPECT_EQ(c.settings()->frameHeight(), 99);

    // Attached only now, so the changes made above are not counted.
    QSignalSpy changed(c.settings(), &CSlideshowSettings::settingsChanged);
    p.chkAutoAdvance->setChecked(false);
    EXPECT_FALSE(c.settings()->doesAutoAdvance());
    // Auto advance reaches the settings without a settingsChanged signal.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(p.sldrSlideDuration->isEnabled());
    EXPECT_TRUE(p.txtSlideDuration->isEnabled());

    panel->titleForm().txtTitle->setText(QStringLiteral("Harbour"));
    EXPECT_EQ(c.settings()->title(), QStringLiteral("Slideshow")) << "written on every keystroke";
    // setText does not emit editingFinished, so the new title is stored only once the test emits
    // it.
    emit panel->titleForm().txtTitle->editingFinished();
    EXPECT_EQ(c.settings()->title(), QStringLiteral("Harbour"));
    panel->titleForm().positionGrid->setPosition(CSlideshowSettings::kMidCenter);
    // The test emits the signal itself, so the check does not depend on whether setPosition
    // announces the change.
    emit panel->titleForm().positionGrid->positionChanged(CSlideshowSettings::kMidCenter);
    EXPECT_EQ(c.settings()->titlePosition(), CSlideshowSettings::kMidCenter);
    panel->layoutForm().clrBackground->setColor(QColor(10, 20, 30));
    emit panel->layoutForm().clrBackground->colorChanged(QColor(10, 20, 30));
    EXPECT_EQ(c.settings()->backgroundColor(), QColor(10, 20, 30));
    delete panel;
}

TEST_F(SlideshowPanel, RemovingRowsZeroAndTwoKeepsOneAndThree)
{
    CSlideshowController c;
    CSlideshowSettingsView* panel = c.createSettingsView(nullptr);
    // Taken before the removal; the check below needs the four default entries, as it reads
    // indexes 1 and 3.
    const QStringList before = c.settings()->exifProperties();
    QListView* list = panel->exifForm().listView;
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    // Rows 0 and 2 are not adjacent. Removing row 0 first and then index 2 of the shortened list
    // would take the old row 3 and leave rows 1 and 2.
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    QSignalSpy changed(c.settings(), &CSlideshowSettings::settingsChanged);
    panel->exifForm().btnRemove->click();
    EXPECT_EQ(c.settings()->exifProperties(), (QStringList{before[1], before[3]}));
    EXPECT_EQ(list->model()->rowCount(), 2);
    // Two rows go, but the settings change once.
    EXPECT_EQ(changed.count(), 1);
    // Nothing selected: the list is written back all the same.
    list->clearSelection();
    panel->exifForm().btnRemove->click();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(c.settings()->exifProperties().size(), 2);
    delete panel;
}

TEST_F(SlideshowPanel, PlayAndStop)
{
    CSlideshowController c;
    CSlideshowSettingsView* panel = c.createSettingsView(nullptr);
    // The box starts out checked, so it is cleared to play in the window first.
    panel->fullScreenBox().setChecked(false);
    panel->playButton().click();
    EXPECT_TRUE(c.isPlaying());
    EXPECT_FALSE(c.isFullScreen());
    EXPECT_EQ(panel->playButton().text(), QStringLiteral("Stop"));
    // The same button stops the show while it is playing.
    panel->playButton().click();
    EXPECT_FALSE(c.isPlaying());
    EXPECT_EQ(panel->playButton().text(), QStringLiteral("Play"));

    QWidget host;
    c.createImageView(&host);
    panel->fullScreenBox().setChecked(true);
    panel->playButton().click();
    EXPECT_TRUE(c.isPlaying());
    EXPECT_TRUE(c.isFullScreen());
    // The box is cleared during full screen play: the next click must still stop the show and
    // leave full screen, not start it in the window.
    panel->fullScreenBox().setChecked(false);
    panel->playButton().click();
    EXPECT_FALSE(c.isPlaying());
    EXPECT_FALSE(c.isFullScreen());
    // Takes over the full screen view. Declared last, it is destroyed first, ahead of the host
    // widget and the controller.
    std::unique_ptr<CBasicImageView> full(c.fullScreenView());
    delete panel;
}

int main(int argc, char** argv)
{
    // With neither variable set there is no display to open, so Qt's offscreen platform is chosen.
    // This must come before QApplication, which picks the platform when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
