// Every tool panel's help button opens its own page, once; every panel's show key folds and
// unfolds the panel in the window it is in.
#include "ColorWidget.h"
#include "CropWidget.h"
#include "DetailsWidget.h"
#include "EyesWidget.h"
#include "FaceSelectionWidget.h"
#include "FaceWidget.h"
#include "FinishingToolsWidget.h"
#include "GraduatedFilterWidget.h"
#include "JobPostprocessingWidget.h"
#include "LooksViewWidget.h"
#include "LooksWidget.h"
#include "MakeupWidget.h"
#include "PreprocessWidget.h"
#include "PresetWidget.h"
#include "QuickCorrectWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "RAWWidget.h"
#include "SkinWidget.h"
#include "ToneWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "UrlCatcher.h"

#include <functional>
#include <memory>

namespace {

// Takes every panel through a table row: kHelp pairs a panel with the path of its help page, kKeys
// with its show key and the settings entry that remembers the fold. Each test loops over its
// table, builds a fresh panel and names the row with SCOPED_TRACE so that a failure can be placed.
// What outlives a row, the caught URLs and the settings entry, is cleared before the next one
// relies on it.
struct HelpCase {
    const char* name;
    // A factory rather than a widget, because the tables are static and a QWidget cannot be
    // constructed before the QApplication exists. The caller owns the result.
    std::function<QWidget*()> make;
    const char* page;
};

// Some panels share a page: finishing tools with graduated filter, looks with the looks browser,
// and raw adjustments with raw.
const HelpCase kHelp[] = {
    {"colour", [] { return new ColorWidget; }, "/assets/redirect/v3-help-colorgroup.html"},
    {"crop", [] { return new CropWidget; }, "/assets/redirect/v3-help-cropgroup.html"},
    {"details", [] { return new DetailsWidget; }, "/assets/redirect/v3-help-detailsgroup.html"},
    {"finishing tools", [] { return new FinishingToolsWidget; }, "/assets/redirect/v3-help-graduatedgroup.html"},
    {"graduated filter", [] { return new GraduatedFilterWidget; }, "/assets/redirect/v3-help-graduatedgroup.html"},
    {"balancing", [] { return new JobPostprocessingWidget; }, "/assets/redirect/v3-help-bgbalancing.html"},
    {"looks", [] { return new LooksWidget; }, "/assets/redirect/v3-help-looksgroup.html"},
    {"looks browser", [] { return new LooksViewWidget; }, "/assets/redirect/v3-help-looksgroup.html"},
    {"preprocessing", [] { return new PreprocessWidget; }, "/assets/redirect/v3-help-preprocessgroup.html"},
    {"presets", [] { return new PresetWidget; }, "/assets/redirect/v3-help-presetsgroup.html"},
    {"quick corrections", [] { return new QuickCorrectWidget; },
     "/assets/redirect/v3-help-quickcorrectiongroup.html"},
    {"raw adjustments", [] { return new RAWAdjustmentsWidget; }, "/assets/redirect/v3-help-rawgroup.html"},
    {"raw", [] { return new RAWWidget; }, "/assets/redirect/v3-help-rawgroup.html"},
    {"tone", [] { return new ToneWidget; }, "/assets/redirect/v3-help-tonegroup.html"},
};

struct KeyCase {
    const char* name;
    std::function<QWidget*()> make;
    // The QSettings entry that holds true for an unfolded panel and false for a folded one.
    const char* settingsKey;
    QKeySequence key;
    bool focusInside;  // the key works only with the focus in the panel
};

// Crop and the two raw panels share the R key; the raw ones react to it only with the focus
// inside. Each panel gets a window of its own here, so the shared key is never ambiguous.
const KeyCase kKeys[] = {
    {"colour", [] { return new ColorWidget; }, "ShowColorTool", QKeySequence(Qt::Key_K), false},
    {"crop", [] { return new CropWidget; }, "ShowCropTool", QKeySequence(Qt::Key_R), false},
    {"details", [] { return new DetailsWidget; }, "ShowDetailsTool", QKeySequence(Qt::Key_D), false},
    {"eyes", [] { return new EyesWidget; }, "ShowEyesTool", QKeySequence(Qt::Key_E), false},
    {"face selection", [] { return new FaceSelectionWidget; }, "ShowFaceSelectionTool", QKeySequence(Qt::Key_A),
     false},
    {"face", [] { return new FaceWidget; }, "ShowFaceTool", QKeySequence(Qt::Key_F), false},
    {"balancing", [] { return new JobPostprocessingWidget; }, "ShowBGBalTool", QKeySequence(Qt::Key_B), false},
    {"looks", [] { return new LooksWidget; }, "ShowLooksTool", QKeySequence(Qt::Key_L), false},
    {"make-up", [] { return new MakeupWidget; }, "ShowMakeupTool", QKeySequence(Qt::Key_M),
     false},
    {"preprocessing", [] { return new PreprocessWidget; }, "ShowPreprocessTool", QKeySequence(Qt::Key_P), false},
    {"raw adjustments", [] { return new RAWAdjustmentsWidget; }, "ShowRawTool", QKeySequence(Qt::Key_R), true},
    {"raw", [] { return new RAWWidget; }, "ShowRawTool", QKeySequence(Qt::Key_R), true},
    {"skin", [] { return new SkinWidget; }, "ShowSkinTool", QKeySequence(Qt::Key_S), false},
    {"tone", [] { return new ToneWidget; }, "ShowToneTool", QKeySequence(Qt::Key_T), false},
};

// Each element of a key sequence packs the key and its modifiers into one number, and the mask
// separates them for keyClick. A sequence of several strokes is sent one after another.
void press(QWidget* window, const QKeySequence& key)
{
    for (int i = 0; i < key.count(); ++i) {
        const int k = key[i];
        QTest::keyClick(window, Qt::Key(k & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask));
    }
}

}  // namespace

TEST(PanelHelp, EachHelpButtonOpensItsOwnPageOnce)
{
    UrlCatcher catcher;
    for (const HelpCase& c : kHelp) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> panel(c.make());
        auto* help = panel->findChild<QAbstractButton*>(QStringLiteral("helpButton"));
        ASSERT_NE(help, nullptr);
        // Emptied for each row, so that a size of 1 below counts this click alone.
        catcher.urls.clear();
        help->click();
        ASSERT_EQ(catcher.urls.size(), 1);
        // Only the path is compared; the host just has to be present.
        EXPECT_EQ(catcher.urls.first().path(), QLatin1String(c.page));
        EXPECT_FALSE(catcher.urls.first().host().isEmpty());
    }
}

TEST(PanelKeys, EachShowKeyFoldsAndUnfoldsItsPanel)
{
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.name);
        // Has to happen before the panel is built: a stored false would start it folded and defeat
        // the check that it begins unfolded.
        QSettings().remove(QLatin1String(c.settingsKey));
        QMainWindow window;
        QWidget* panel = c.make();
        // The window takes ownership of the panel and deletes it at the end of the round, so no
        // smart pointer holds it.
        window.setCentralWidget(panel);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Window shortcuts need the window active; without a window manager it is made so here.
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
        auto* show = panel->findChild<QToolButton*>(QStringLiteral("showButton"));
        ASSERT_NE(show, nullptr);
        // Any child of the panel would do for the focus; the show button is at hand already.
        if (c.focusInside)
            show->setFocus();
        ASSERT_TRUE(show->isChecked());
        press(&window, c.key);
        EXPECT_FALSE(show->isChecked());
        // The new state is expected in the settings right after the key press, not only when the
        // panel closes.
        EXPECT_EQ(QSettings().value(QLatin1String(c.settingsKey)), QVariant(false));
        press(&window, c.key);
        EXPECT_TRUE(show->isChecked());
        EXPECT_EQ(QSettings().value(QLatin1String(c.settingsKey)), QVariant(true));
        QSettings().remove(QLatin1String(c.settingsKey));
    }
}
