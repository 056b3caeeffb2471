// The crop panel on versions of real photographs in a temporary catalogue: what it shows of a
// settings change (with the preset matching), and each operation's one undoable change: presets,
// units there and back, width and height, swap, lock, enable and fit.
#include "ToolFixture.h"

#include "UI/Tools/CropToolWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Tools/ToolAssets.h"

#include <QComboBox>
#include <functional>
#include <QFile>
#include <QPushButton>

using namespace toolfixture;
using namespace ToolAssets;

namespace {

// Fixture for driving the panel the way the program does. A test puts a crop into the version with
// showCrop, works one of the panel's controls or methods, then reads the outgoing command through
// sent, sentInt, sentText, holds and lastText. The panel's own fields are looked at after
// settle(), once the change has come back to it. The expected scales in the tests follow from the
// 600 x 400 image loaded in SetUp.
class CropPanel : public ToolScene
{
protected:
    void SetUp() override
    {
        // The base runs first because globals->userHome is used on the next line.
        ToolScene::SetUp();
        QFile f(globals->userHome + QStringLiteral("/locale/en/cropsize.txt"));
        // A fatal failure here makes googletest skip the test body but still run TearDown, which
        // copes with a null panel.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The order matters to the matching tests: 3x2 stands before 1500px, and a crop of 1500 x
        // 1000 fits both. The panel puts Custom in front, so these become entries 1 to 3.
        f.write("3x2;3;2;300;Aspect\n16x9;16;9;300;Aspect\n1500px;1500;1000;1;Size\n");
        // Closed before the panel exists, because the panel reads its presets while it is being
        // constructed and buffered text would not be on disk yet.
        f.close();
        panel.reset(new CropToolWidget(nullptr, nullptr, Qt::Tool));
        v = show(QStringLiteral("coffee.png"), QSize(600, 400));
        settle();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the panel goes before the version handle, and both go before the
        // base takes down what they were built on.
        panel.reset();
        v.reset();
        ToolScene::TearDown();
    }

    // Shows a crop in the panel through a settings change, as undo or the crop item would.
    void showCrop(int style, double w, double h, double dpi, bool locked, const QString& menu = QString())
    {
        // Everything goes out as one change, so the panel sees a whole crop and no half-set one.
        // Without a menu text kCropMenuItem is left out, which makes the panel find the preset by
        // size; with one, the text decides, even when the sizes disagree.
        change(v, [&](OptionList& o) {
            o.setInt(kCropStyle, 0, style, false);
            o.setDouble(kCropWidth, 0, w, false);
            o.setDouble(kCropHeight, 0, h, false);
            o.setDouble(kCropDpi, 0, dpi, false);
            o.setBool(kCropLocked, 0, locked, false);
            if (!menu.isEmpty())
                o.setString(kCropMenuItem, 0, menu, false);
        });
    }
    // An exact name gives its row, 0 being Custom. A name that is not in the list gives -1.
    int index(const char* text) { return panel->croppresets_combo->findText(QLatin1String(text)); }
    double sent(int id)
    {
        bool found = false;
        const OptionList* o = lastOptions();
        // -12345 says that there was no change to read. It differs from -1, which the panel really
        // sends for some options. The found flag is dropped, so a missing option is not reported
        // here; use holds() to test for absence.
        return o ? o->getDouble(id, 0, found) : -12345;
    }
    int sentInt(int id)
    {
        bool found = false;
        const OptionList* o = lastOptions();
        return o ? o->getInt(id, 0, found) : -12345;
    }
    // Tells whether the last change carried the option at all, which the value readers above
    // cannot say.
    bool holds(int id) { return lastOptions() && lastOptions()->contains(id, 0); }
    QString sentText(int id)
    {
        bool found = false;
        return lastOptions() ? QString(lastOptions()->getString(id, 0, found)) : QString();
    }
    QString lastText() { return lastCommand() ? lastCommand()->text : QString(); }

    std::unique_ptr<CropToolWidget> panel;
    AssetPtr<VersionAsset> v;
};

TEST_F(CropPanel, AnAspectPresetComesOutAtTheLargestFittingSize)
{
    EXPECT_EQ(panel->m_imageSize, QSize(600, 400));
    fresh(v);
    // Locked beforehand, because choosing a preset while unlocked sends a lock change of its own
    // and the count below would rise by two.
    panel->croplockaspect_button->setChecked(true);
    const int before = Commander::instance()->count();
    fresh(v);
    panel->selectSize(index("3x2"));
    ASSERT_EQ(Commander::instance()->count(), before + 1);
    EXPECT_EQ(lastText(), QStringLiteral("Select crop size"));
    EXPECT_EQ(sent(kCropWidth), 3);
    EXPECT_EQ(sent(kCropHeight), 2);
    // The scale is the smaller of 600 / 3 and 400 / 2, both 200 here, so the crop covers the whole
    // image.
    EXPECT_FLOAT_EQ(sent(kCropDpi), 200);
    EXPECT_EQ(sent(kCropTop), -1);
    EXPECT_EQ(sent(kCropLeft), -1);
    EXPECT_EQ(sent(kStickyDpi), -1);
    // The menu text carries the computed 200, not the 300 that stands in the presets file.
    EXPECT_EQ(sentText(kCropMenuItem), QStringLiteral("3x2;3;2;200;Aspect"));
    fresh(v);
    panel->selectSize(index("16x9"));
    // 600 / 16 = 37.5 and 400 / 9 = 44.4; the smaller one wins, giving a crop 600 wide and 337.5
    // high.
    EXPECT_FLOAT_EQ(sent(kCropDpi), 37.5f) << "limited by the width";
    settle();
    // Read only after settle(), when the panel has taken in its own change.
    EXPECT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("16x9"));

    change(v, [](OptionList& o) { o.setDouble(kRotateAngle, 0, 2.0, false); });
    CropSettings r;
    r.width = 3;
    r.height = 2;
    // A 3:2 box turned by 2 degrees needs 3 sin 2° + 2 cos 2°, about 2.10 units of height, so
    // plain geometry puts the scale near 190. The test asks only for a value a little under the
    // upright 200.
    const float tilted = panel->calcMaxCropDPI(r);
    EXPECT_LT(tilted, 200);
    EXPECT_GT(tilted, 150);
    r.height = 0;
    // Callers have to look at the sign: a negative result means that no scale exists.
    EXPECT_LT(panel->calcMaxCropDPI(r), 0) << "a zero size gives no scale";
}

TEST_F(CropPanel, APresetChosenUnlockedLocksFirstInAChangeOfItsOwn)
{
    // A pixel crop is needed to start unlocked, since an aspect crop shows the lock button checked
    // whatever kCropLocked says.
    showCrop(1, 900, 600, 1, false);
    ASSERT_FALSE(panel->croplockaspect_button->isChecked());
    const int before = Commander::instance()->count();
    fresh(v);
    panel->selectSize(index("3x2"));
    ASSERT_EQ(Commander::instance()->count(), before + 2);
    // Commands are indexed from 0, so the old count is the index of the first new command, the
    // lock; the preset's own change is the one after it.
    const auto* lock = dynamic_cast<const SettingsChangedCmd*>(Commander::instance()->command(before));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->text, QStringLiteral("Lock/Unlock Aspect"));
    EXPECT_EQ(lastText(), QStringLiteral("Select crop size"));

    // A pixel preset keeps its own size and pixels per unit.
    fresh(v);
    panel->selectSize(index("1500px"));
    // 1500 x 1000 is larger than the 600 x 400 image and is still sent as it stands: only aspect
    // presets are fitted.
    EXPECT_EQ(sent(kCropWidth), 1500);
    EXPECT_EQ(sent(kCropDpi), 1);
    EXPECT_EQ(sentInt(kCropStyle), 1);
}

TEST_F(CropPanel, CustomOnlyUnlocksAndTurnsAnAspectCropIntoPixels)
{
    showCrop(0, 3, 2, 200, true);
    ASSERT_TRUE(panel->croplockaspect_button->isChecked());
    const int before = Commander::instance()->count();
    fresh(v);
    // Row 0 is Custom. It picks no size but lets go of the lock, so the change bears the lock's
    // text and there is no "Select crop size" after it.
    panel->selectSize(0);
    ASSERT_EQ(Commander::instance()->count(), before + 1);
    EXPECT_EQ(lastText(), QStringLiteral("Lock/Unlock Aspect"));
    // The crop keeps its extent while its unit changes: 3 x 200 = 600 and 2 x 200 = 400, now at 1
    // pixel per unit.
    EXPECT_EQ(sent(kCropWidth), 600);
    EXPECT_EQ(sent(kCropHeight), 400);
    EXPECT_EQ(sent(kCropDpi), 1);
    EXPECT_EQ(sentInt(kCropStyle), 1);
    // The menu text is the bare Custom entry with zero sizes; the real size travels only in the
    // width and height options.
    EXPECT_EQ(sentText(kCropMenuItem), QStringLiteral("Custom;0;0;1;Size"));
}

TEST_F(CropPanel, UnitsThereAndBack)
{
    showCrop(0, 3, 2, 300, true);
    fresh(v);
    // Row 1 of the units is pixels, row 0 aspect. Going to pixels multiplies out: 3 x 300 = 900
    // and 2 x 300 = 600. The result is not cut to the image, which is only 600 x 400.
    panel->units_combo->setCurrentIndex(1);
    EXPECT_EQ(lastText(), QStringLiteral("Adjust Crop Units"));
    EXPECT_EQ(sent(kCropWidth), 900);
    EXPECT_EQ(sent(kCropHeight), 600);
    EXPECT_EQ(sent(kCropDpi), 1);
    EXPECT_EQ(sentInt(kCropStyle), 1);
    settle();
    EXPECT_EQ(panel->cropwidth_edit->text(), QStringLiteral("900"));
    // The field changes with the unit: whole numbers in steps of 10 for pixels, two decimals for
    // an aspect.
    EXPECT_EQ(panel->cropwidth_edit->singleStep(), 10);
    fresh(v);
    panel->units_combo->setCurrentIndex(0);
    // The way back returns to 3 x 2 instead of showing 900 units, and the scale follows as 900 / 3
    // = 300.
    EXPECT_EQ(sent(kCropWidth), 3);
    EXPECT_EQ(sent(kCropHeight), 2);
    EXPECT_FLOAT_EQ(sent(kCropDpi), 300);
    EXPECT_EQ(sentInt(kCropStyle), 0);
    settle();
    EXPECT_EQ(panel->cropwidth_edit->text(), QStringLiteral("3.00"));

    // Pixels with a remembered aspect: the largest pixels per unit that fits.
    showCrop(1, 1000, 600, 1, true);
    // Set after showCrop, so that the remembered aspect is the test's own whatever showing the
    // crop left there.
    panel->m_lastAspect = QSizeF(3, 2);
    fresh(v);
    panel->units_combo->setCurrentIndex(0);
    EXPECT_EQ(sent(kCropWidth), 3);
    // 1000 / 3 = 333.3 but 600 / 2 = 300, so the smaller keeps the new crop of 900 x 600 inside
    // the old one of 1000 x 600.
    EXPECT_FLOAT_EQ(sent(kCropDpi), 300);
    // Without one, the remembered pixels per unit divide the size.
    showCrop(1, 900, 600, 1, true);
    // A size of -1 x -1 stands for no remembered aspect. Then the remembered scale is used: 900 /
    // 300 = 3 and 600 / 300 = 2.
    panel->m_lastAspect = QSizeF(-1, -1);
    panel->m_lastDpi = 300;
    const int before = Commander::instance()->count();
    fresh(v);
    // Called directly, because a combo box sends no index change when it is set to the row it
    // already shows.
    panel->unitsChanged(1);  // already pixels: nothing
    EXPECT_EQ(Commander::instance()->count(), before);
    fresh(v);
    panel->units_combo->setCurrentIndex(0);
    EXPECT_EQ(sent(kCropWidth), 3);
    EXPECT_EQ(sent(kCropHeight), 2);
    EXPECT_EQ(sent(kCropDpi), 300);
    {
        bool found = false;
        EXPECT_TRUE(lastOptions()->getBool(kCropLocked, 0, found));
        EXPECT_TRUE(found);
    }
}

TEST_F(CropPanel, WidthAndHeightFollowTheLock)
{
    showCrop(1, 900, 600, 1, true);
    // Clears the memory of earlier aspects, so the height can only come from the crop's own 900 x
    // 600.
    panel->m_lastAspect = QSizeF(-1, -1);
    panel->cropwidth_edit->setValue(1200);
    fresh(v);
    // The method reads the field, so the value is typed in first. With the lock on, the height
    // follows in proportion: 1200 x 600 / 900 = 800.
    panel->setWidth();
    EXPECT_EQ(lastText(), QStringLiteral("Set crop width"));
    EXPECT_EQ(sent(kCropWidth), 1200);
    EXPECT_EQ(sent(kCropHeight), 800);
    // A locked pixel crop that is scaled leaves the menu text out of the change; the unlocked case
    // at the end of this test does write one.
    EXPECT_FALSE(holds(kCropMenuItem));
    bool found = false;
    EXPECT_TRUE(lastOptions()->getBool(QStringLiteral("hasSettings"), 0, found));

    showCrop(0, 3, 2, 200, true, QStringLiteral("3x2;3;2;200;Aspect"));
    panel->cropwidth_edit->setValue(4);
    fresh(v);
    panel->setWidth();
    // For an aspect crop the fields are the ratio itself, so the lock does not carry the height
    // along: 3 : 2 becomes 4 : 2, and that becomes the remembered aspect.
    EXPECT_EQ(sent(kCropWidth), 4);
    EXPECT_EQ(sent(kCropHeight), 2);
    EXPECT_EQ(panel->m_lastAspect, QSizeF(4, 2));

    showCrop(1, 900, 600, 1, false);
    panel->cropheight_edit->setValue(450);
    fresh(v);
    panel->setHeight();
    EXPECT_EQ(lastText(), QStringLiteral("Set crop height"));
    EXPECT_EQ(sent(kCropWidth), 900);
    EXPECT_EQ(sent(kCropHeight), 450);
    // Without the lock the other side stays, and the crop becomes a Custom entry holding the new
    // size.
    EXPECT_EQ(sentText(kCropMenuItem), QStringLiteral("Custom;900;450;1;Size"));
}

TEST_F(CropPanel, SwapExchangesTheSizeAndKeepsThePresetName)
{
    showCrop(0, 3, 2, 200, true, QStringLiteral("3x2;3;2;200;Aspect"));
    fresh(v);
    panel->swapDimensions();
    EXPECT_EQ(lastText(), QStringLiteral("Swap Crop Dimensions"));
    EXPECT_EQ(sent(kCropWidth), 2);
    EXPECT_EQ(sent(kCropHeight), 3);
    // Only the two sizes trade places; the name and the 200 stay. The swap does not fit the crop
    // again: 3 units at 200 are 600 pixels of height in an image 400 high.
    EXPECT_EQ(sentText(kCropMenuItem), QStringLiteral("3x2;2;3;200;Aspect"));
    settle();
    EXPECT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("3x2")) << "2:3 matches the 3:2 entry";
}

TEST_F(CropPanel, FitUsesTheImageWhenUnlockedAndScalesAPixelCropWhenLocked)
{
    showCrop(0, 3, 2, 200, false);
    // An aspect crop shows as locked, so the button has to be released by hand. With its signals
    // on, that would send an unlock change, which turns 3 x 2 at 200 into 600 x 400 pixels before
    // the fit is tried.
    panel->croplockaspect_button->blockSignals(true);
    fresh(v);
    panel->croplockaspect_button->setChecked(false);
    panel->croplockaspect_button->blockSignals(false);
    fresh(v);
    panel->fitCrop();
    EXPECT_EQ(lastText(), QStringLiteral("Fit Crop"));
    // Unlocked, the old 3:2 shape plays no part: the size is the image's own, at 1 pixel per unit
    // and the full fraction.
    EXPECT_EQ(sent(kCropWidth), 600);
    EXPECT_EQ(sent(kCropHeight), 400);
    EXPECT_FLOAT_EQ(sent(kCropDpi), 1);
    EXPECT_FLOAT_EQ(sent(kCropPercent), 1);
    {
        bool found = false;
        EXPECT_TRUE(lastOptions()->getBool(kCropOn, 0, found));
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(sentText(kCropMenuItem).startsWith(QStringLiteral("Fitted Crop;600;400;1;Aspect")));

    // Locked, the shape is kept: 600 / 300 = 2 and 400 / 100 = 4, so both sides double to 600 x
    // 200. The sizes grow and the pixels per unit stay 1.
    showCrop(1, 300, 100, 1, true);
    fresh(v);
    panel->fitCrop();
    EXPECT_EQ(sent(kCropWidth), 600);
    EXPECT_EQ(sent(kCropHeight), 200);
    EXPECT_EQ(sent(kCropDpi), 1);
    EXPECT_EQ(sent(kCropPercent), 1);

    // Before the image size is known the fit changes nothing.
    panel->m_imageSize = QSize(-1, -1);
    showCrop(0, 3, 2, 200, false);
    const int before = Commander::instance()->count();
    LogCapture log;
    fresh(v);
    // Signals are on this time, so the button may send a change of its own. The count for the fit
    // is therefore taken after it.
    panel->croplockaspect_button->setChecked(false);
    const int afterLock = Commander::instance()->count();
    fresh(v);
    panel->fitCrop();
    EXPECT_EQ(Commander::instance()->count(), afterLock);
    EXPECT_GE(afterLock, before);
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Fit crop couldn't calculate the size.")).isEmpty());
}

TEST_F(CropPanel, EnableSendsTheCropAndUndoTakesItBack)
{
    showCrop(0, 3, 2, 200, true, QStringLiteral("3x2;3;2;200;Aspect"));
    fresh(v);
    // Toggling the box is enough to send the change; no settle() is needed before reading the
    // command, only before reading the version or the panel.
    panel->cropenable_check->setChecked(true);
    EXPECT_EQ(lastText(), QStringLiteral("Enable/Disable Crop"));
    {
        bool found = false;
        EXPECT_TRUE(lastOptions()->getBool(kCropOn, 0, found));
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(sentText(kCropMenuItem), QStringLiteral("3x2;3;2;200;Aspect"));
    settle();
    bool found = false;
    EXPECT_TRUE(current(v)->getBool(kCropOn, 0, found));
    // One undo has to be enough, which shows that enabling went out as a single command.
    Commander::instance()->undo();
    settle();
    EXPECT_FALSE(current(v)->getBool(kCropOn, 0, found));
    EXPECT_FALSE(panel->cropenable_check->isChecked()) << "the panel follows undo";
}

TEST_F(CropPanel, ShowingAChangePicksTheMatchingPresetAndDerivesPixelsPerUnit)
{
    showCrop(0, 2, 3, 300, true);
    // 2:3 is found under 3x2 because a ratio matches in either orientation.
    EXPECT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("3x2"));
    showCrop(1, 1500, 1000, 1, false);
    EXPECT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("3x2")) << "the chosen entry stays compatible";
    // 1500 x 1000 pixels matches "3x2" (its aspect) and "1500px" after it: the chosen entry is tried first.
    showCrop(1, 1500, 1000, 1, false, QStringLiteral("1500px;1500;1000;1;Size"));
    ASSERT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("1500px"));
    // No menu text this time, so matching goes by size. Going down the list from the top would
    // stop at 3x2.
    showCrop(1, 1500, 1000, 1, true);
    EXPECT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("1500px")) << "the chosen entry comes first";
    // One pixel is enough to miss: 1500 / 1001 is about 1.4985, not 1.5, and the size is no longer
    // exactly 1500 x 1000.
    showCrop(1, 1500, 1001, 1, true);
    EXPECT_EQ(panel->croppresets_combo->currentIndex(), 0) << "no entry matches: Custom";
    EXPECT_TRUE(panel->croplockaspect_button->isChecked()) << "pixels show croplocked";
    // 800 x 800 is no 16:9, so matching by size would not give this entry.
    showCrop(1, 800, 800, 1, false, QStringLiteral("16x9;16;9;300;Aspect"));
    EXPECT_EQ(panel->croppresets_combo->currentText(), QStringLiteral("16x9")) << "the menu text wins";
    EXPECT_FALSE(panel->croplockaspect_button->isChecked());
    // Pixels per unit from the fraction.
    change(v, [](OptionList& o) {
        o.setInt(kCropStyle, 0, 0, false);
        o.setDouble(kCropWidth, 0, 3, false);
        o.setDouble(kCropHeight, 0, 2, false);
        o.setDouble(kCropDpi, 0, -1, false);
        o.setDouble(kCropPercent, 0, 0.5, false);
    });
    // With no usable scale in the options it comes from the fraction: the largest 3:2 crop has 200
    // pixels per unit, and half of that is 100.
    EXPECT_FLOAT_EQ(panel->m_crop.dpi, 100);
    EXPECT_TRUE(panel->croplockaspect_button->isChecked()) << "aspect always shows the lock";
    // A change of the fraction alone is not shown.
    panel->m_crop.dpi = 7;
    change(v, [](OptionList& o) { o.setDouble(kCropPercent, 0, 0.25, false); });
    EXPECT_EQ(panel->m_crop.dpi, 7);
    // Values within 0.01 leave the field alone.
    panel->cropwidth_edit->setDecimals(3);
    panel->cropwidth_edit->setValue(3.004);
    showCrop(0, 3, 2, 200, true);
    EXPECT_EQ(panel->cropwidth_edit->decimals(), 3);
    EXPECT_DOUBLE_EQ(panel->cropwidth_edit->value(), 3.004);
}

TEST_F(CropPanel, WithoutAHotVersionNothingIsSent)
{
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    settle();
    // Told directly as well, so the panel has surely let go of the version before the operations
    // run. The test's own handle v stays valid for fresh().
    panel->hotnessChanged(AssetPtr<VersionAsset>());
    const int before = Commander::instance()->count();
    LogCapture log;
    fresh(v);
    panel->fitCrop();
    fresh(v);
    panel->selectSize(index("3x2"));
    fresh(v);
    panel->swapDimensions();
    EXPECT_EQ(Commander::instance()->count(), before);
    EXPECT_FALSE(log.lines().filter(QStringLiteral("No version for fitCrop()")).isEmpty());
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Select size couldn't calculate the dpi")).isEmpty());
}

TEST_F(CropPanel, ThePauseTimerRunsOnceAndSetsTheFieldItWasStartedFor)
{
    showCrop(1, 900, 600, 1, false);
    panel->widthChanged();
    // The timer's object name records which field it was started for, so the width keeps its claim
    // until the pause ends.
    ASSERT_TRUE(panel->m_pauseTimer.isActive());
    EXPECT_EQ(panel->m_pauseTimer.objectName(), QStringLiteral("width_edit_pause"));
    panel->heightChanged();  // running: not restarted
    EXPECT_EQ(panel->m_pauseTimer.objectName(), QStringLiteral("width_edit_pause"));
    panel->cropwidth_edit->setValue(1000);
    const int before = Commander::instance()->count();
    fresh(v);
    // Finishing the edit does not wait for the pause: it sends the named field's change at once
    // and stops the timer, so the same edit is not sent a second time.
    panel->editingFinished();
    EXPECT_EQ(Commander::instance()->count(), before + 1);
    EXPECT_EQ(lastText(), QStringLiteral("Set crop width"));
    EXPECT_FALSE(panel->m_pauseTimer.isActive());
}

TEST_F(CropPanel, DoneTriggersTheMainWindowsPanMode)
{
    DorrinMainWindow window;
    // Declared after the window, so it is destroyed first and leaves its parent; otherwise the
    // window would delete an object that lives on the stack.
    QAction pan(QStringLiteral("Pan"), &window);
    window.m_actions[DorrinMainWindow::ACT_PAN] = &pan;
    int triggered = 0;
    QObject::connect(&pan, &QAction::triggered, [&] { ++triggered; });
    globals->mainWindow = &window;
    panel->doneButton->click();
    // The pointer must not outlive the local window, and its absence is what the second click
    // below needs.
    globals->mainWindow = nullptr;
    window.m_actions[DorrinMainWindow::ACT_PAN] = nullptr;
    EXPECT_EQ(triggered, 1);
    panel->doneButton->click();  // without a main window nothing happens
    EXPECT_EQ(triggered, 1);
}

// Every operation of the panel marks its change as the user's: "optionchanged" true, and
// "hasSettings" true for the operations that set a size, absent for the others.
TEST_F(CropPanel, EveryOperationMarksItsChangeAsTheUsers)
{
    // The cases share one panel, so each act first shows the crop it needs and does not rely on
    // what the case before left behind.
    const struct {
        const char* what;
        std::function<void()> act;
        bool hasSettings;
    } cases[] = {
        {"enable", [&] { showCrop(0, 3, 2, 200, true); fresh(v); panel->cropenable_check->setChecked(true); }, false},
        {"unlock", [&] { showCrop(0, 3, 2, 200, true); fresh(v); panel->croplockaspect_button->setChecked(false); },
         false},
        {"units", [&] { showCrop(0, 3, 2, 300, true); fresh(v); panel->units_combo->setCurrentIndex(1); }, false},
        {"swap", [&] { showCrop(1, 900, 600, 1, true); fresh(v); panel->swapDimensions(); }, false},
        {"width", [&] { showCrop(1, 900, 600, 1, true); panel->cropwidth_edit->setValue(1200); fresh(v); panel->setWidth(); },
         true},
        {"height", [&] { showCrop(1, 900, 600, 1, false); panel->cropheight_edit->setValue(450); fresh(v); panel->setHeight(); },
         true},
        {"preset", [&] { showCrop(0, 3, 2, 200, true); fresh(v); panel->selectSize(index("16x9")); }, true},
        {"fit", [&] { showCrop(1, 300, 100, 1, true); fresh(v); panel->fitCrop(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settle();
        const int before = Commander::instance()->count();
        c.act();
        // Only an increase is asked for, since the count was taken before the act's showCrop.
        ASSERT_GT(Commander::instance()->count(), before) << "the operation sends a change";
        const OptionList* o = lastOptions();
        ASSERT_NE(o, nullptr);
        bool found = false;
        EXPECT_TRUE(o->getBool(QStringLiteral("optionchanged"), 0, found));
        EXPECT_TRUE(found);
        // Absence is part of the rule, so the presence of the option is compared, not its value.
        EXPECT_EQ(o->contains(QStringLiteral("hasSettings"), 0), c.hasSettings);
        if (c.hasSettings) {
            // Reset, because the lookup of "optionchanged" has already set the flag to true.
            found = false;
            EXPECT_TRUE(o->getBool(QStringLiteral("hasSettings"), 0, found));
        }
    }
}

// A change of units either way changes no size of the user's: it is marked as the user's change
// but leaves "hasSettings" out, with or without a remembered aspect on the way back.
TEST_F(CropPanel, AUnitsChangeEitherWayLeavesHasSettingsOut)
{
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"to pixels", [&] { showCrop(0, 3, 2, 300, true); fresh(v); panel->units_combo->setCurrentIndex(1); }},
        {"to an aspect, remembered",
         [&] { showCrop(1, 1000, 600, 1, true); panel->m_lastAspect = QSizeF(3, 2); fresh(v); panel->units_combo->setCurrentIndex(0); }},
        {"to an aspect, none remembered",
         [&] {
             // A pixel crop with the memory emptied leaves only the remembered 300 to divide by,
             // the second of the two ways back.
             showCrop(1, 900, 600, 1, true);
             panel->m_lastAspect = QSizeF(-1, -1);
             panel->m_lastDpi = 300;
             fresh(v);
             panel->units_combo->setCurrentIndex(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settle();
        const int before = Commander::instance()->count();
        c.act();
        ASSERT_GT(Commander::instance()->count(), before) << "the change is sent";
        // Makes sure that the command judged next is the units change and not the one showCrop
        // prepared.
        EXPECT_EQ(lastText(), QStringLiteral("Adjust Crop Units"));
        // A fatal failure inside the helper would only leave the helper; the macro makes it end
        // this test too.
        ASSERT_NO_FATAL_FAILURE(expectUsersChangeWithoutSettings(lastOptions()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is constructed, so this has to come before
    // it. Offscreen lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Runs while the application object still exists, and the result is kept so that settling
    // cannot change the exit code.
    toolfixture::settleBeforeExit();
    return result;
}
