// The correction window's start-up options and its form: defaults of every option, object names,
// initial states, menus in order, the three form connections and the translatable paste key.
#include "MainWindowForm.h"
#include "MainWindowOptions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// A default-constructed object is read field by field, so a default changed in the options has to
// be changed here as well.
TEST(MainWindowOptions, DefaultsAreThoseOfTheHostEntry)
{
    const MainWindowOptions o;
    EXPECT_TRUE(o.fileList.isEmpty());
    EXPECT_TRUE(o.defaultPresetName.isEmpty());
    EXPECT_FLOAT_EQ(o.jpegQuality, 0.93f);
    // The flags are copied into the list, so a failure prints `off` and not the option's name; the
    // loop below does the same with `on`.
    for (bool off : {o.hasQuickCorrectButtons, o.hasJobs, o.supportsMultipleMotifsOnScreen, o.preloadImages, o.hasMenu,
                     o.hasFileControls, o.hasFaceDetectionControls, o.hasExportToAPI, o.hasPartnerHelpButton,
                     o.hideToolFaceSelection, o.hideToolFaces, o.hideToolEyes, o.hideToolSkin, o.hideToolMakeup,
                     o.showCropTool, o.showSavePesetMasterButton, o.hasBackgroundBalancing, o.hasJobPrepress})
        EXPECT_FALSE(off);
    for (bool on : {o.hasCorrectionPanel, o.hasPresetImportExport, o.showSaveButtons, o.showSaveAllButton,
                    o.hideToolRaw, o.hideToolJobPostprocess, o.isBundledWithHWL})
        EXPECT_TRUE(on);
    EXPECT_TRUE(o.callerPath.isEmpty());
    EXPECT_EQ(o.preloadSizeRatio, 5);
    EXPECT_EQ(o.preloadCacheSize, 50);
    EXPECT_EQ(o.preloadCacheSizeFull, 2);
    EXPECT_EQ(N_UP_VIEW_PAGE_SIZE, 6);
    // The page size follows supportsMultipleMotifsOnScreen: 1 while it is off, and 6, the value of
    // N_UP_VIEW_PAGE_SIZE, once it is on.
    EXPECT_EQ(o.largestPageSize(), 1);
    MainWindowOptions multi;
    multi.supportsMultipleMotifsOnScreen = true;
    EXPECT_EQ(multi.largestPageSize(), 6);
}

// Builds the form on a bare QMainWindow, so what these tests see comes from setupUi and the
// widgets it creates, with no MainWindow logic behind it. The window starts hidden: a test that
// asks for visibility or laid-out sizes has to show it first.
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override { ui.setupUi(&window); }
    QMainWindow window;
    Ui_MainWindow ui;
};

TEST_F(FormFixture, NamesTitleAndInitialStates)
{
    EXPECT_EQ(window.objectName(), "MainWindow");
    EXPECT_EQ(window.windowTitle(), "Lumivant Omnis V3");
    EXPECT_EQ(window.size(), QSize(1288, 761));
    EXPECT_FALSE(ui.actionPasteSettings->isEnabled());
    EXPECT_TRUE(ui.actionShow_Face_Detection->isCheckable());
    EXPECT_TRUE(ui.toggleQuickCorrectButton->isChecked());
    EXPECT_TRUE(ui.showButton->isChecked());
    EXPECT_FALSE(ui.singleViewButton->isChecked());
    EXPECT_EQ(ui.zoomSlider->value(), 5);
    EXPECT_EQ(ui.zoomSlider->minimum(), 5);
    EXPECT_EQ(ui.zoomSlider->maximum(), 300);
    EXPECT_EQ(ui.progressLabel->text(), "loading..");
    // Accessible names are the window's object name, a slash and the widget's own name; the window
    // itself gets none.
    EXPECT_EQ(ui.zoomOutButton->accessibleName(), "MainWindow/zoomOutButton");
    EXPECT_EQ(ui.pageGridView->accessibleName(), "MainWindow/pageGridView");
    EXPECT_TRUE(window.accessibleName().isEmpty());
    // Children of a hidden window report isVisible() as false, so without this the next check
    // would pass whatever the button's own state.
    window.show();
    EXPECT_FALSE(ui.saveAllButton->isVisible());

    // The tool panels in their order down the right tool bar.
    QStringList panels;
    // itemAt(i)->widget() is null for spacers and nested layouts, so only widgets placed directly
    // in the layout are listed. The whole list is compared, so an added, missing or moved panel
    // fails.
    for (int i = 0; i < ui.verticalLayout_5->count(); ++i)
        if (QWidget* w = ui.verticalLayout_5->itemAt(i)->widget())
            panels << w->objectName();
    EXPECT_EQ(panels, (QStringList{"RawAdjustmentsWidget", "quickCorrectWidget", "cropWidget", "preprocessWidget",
                                   "toneWidget", "colorWidget", "detailsWidget", "faceSelectionWidget", "eyesWidget",
                                   "faceWidget", "skinWidget", "makeupWidget", "graduatedFilterWidget", "looksWidget",
                                   "finishingToolsWidget", "jobPostprocessingWidget"}));
}

// The name has to be set before setupUi, which fills in "MainWindow" only when it finds none, as
// the fixture's unnamed window shows.
TEST(MainWindowForm, ANamedWindowKeepsItsName)
{
    QMainWindow window;
    window.setObjectName("PluginMainWindow");
    Ui_MainWindow ui;
    ui.setupUi(&window);
    EXPECT_EQ(window.objectName(), "PluginMainWindow");
}

TEST_F(FormFixture, MenusHoldTheirEntriesInOrder)
{
    // Lists a menu as object names with "-" for each separator, so a moved separator fails the
    // comparison just as a moved entry does.
    auto entries = [](QMenu* menu) {
        QStringList names;
        for (QAction* a : menu->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return names;
    };
    QStringList titles;
    for (QAction* a : ui.menubar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    EXPECT_EQ(entries(ui.menuFile), (QStringList{"actionOpen", "-", "actionSave", "actionSaveAndClose", "actionSaveAs",
                                                 "actionSaveAll", "-", "actionClose", "actionCloseAll", "-",
                                                 "actionPrint"}));
    EXPECT_EQ(entries(ui.menuEdit), (QStringList{"actionCopySettings", "actionPasteSettings", "actionSync",
                                                 "actionSyncAll", "-", "actionExport_To_API"}));
    EXPECT_EQ(entries(ui.menuView), (QStringList{"actionSingleView", "actionDualView", "actionSixUpView", "-",
                                                 "actionFirstImage", "actionPreviousPage", "actionNextPage",
                                                 "actionLastImage", "-", "actionShow_Face_Detection"}));
    EXPECT_EQ(entries(ui.menuHelp), (QStringList{"actionAbout", "actionUserManual", "actionGetSupport",
                                                 "actionHelpPartner"}));
    struct Key {
        QAction* action;
        const char* sequence;
    };
    // Comparing as QKeySequence checks the keys and not their spelling; the streamed text tells
    // which entry of the loop failed.
    for (const Key& k : {Key{ui.actionOpen, "Ctrl+O"}, Key{ui.actionSaveAs, "Ctrl+Shift+S"},
                         Key{ui.actionSaveAll, "Ctrl+Alt+S"}, Key{ui.actionPasteSettings, "Ctrl+V"},
                         Key{ui.actionSyncAll, "Ctrl+Alt+V"}, Key{ui.actionSixUpView, "Alt+3"},
                         Key{ui.actionLastImage, "Ctrl+Shift+Right"}, Key{ui.actionHelpPartner, "F1"}})
        EXPECT_EQ(k.action->shortcut(), QKeySequence(QString::fromLatin1(k.sequence))) << k.sequence;
}

// The clicks work with no MainWindow present, so both connections tested here are made by the form
// itself.
TEST_F(FormFixture, NavigatorCaptionFoldsAndSaveAllButtonTriggersTheAction)
{
    window.show();
    ASSERT_TRUE(ui.navGroupView->isVisible());
    ui.pushButton->click();
    EXPECT_FALSE(ui.navGroupView->isVisible());
    ui.pushButton->click();
    EXPECT_TRUE(ui.navGroupView->isVisible());

    QSignalSpy saveAll(ui.actionSaveAll, &QAction::triggered);
    // The button is hidden at this point, but click() needs only an enabled button, not a visible
    // one.
    ui.saveAllButton->click();
    EXPECT_EQ(saveAll.count(), 1);
}

// A translator that only knows the paste key.
class PasteKeyTranslator : public QTranslator {
public:
    // A QTranslator counts as empty until a file is loaded into it; this one keeps its single text
    // in code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "MainWindow" && QByteArray(source) == "Ctrl+V")
            return QStringLiteral("Ctrl+B");
        // A null string means "no translation", and Qt falls back to the source text. An empty but
        // non-null string would count as a translation and blank the form's other texts.
        return QString();
    }
};

TEST(MainWindowForm, OnlyThePasteKeyIsTranslatable)
{
    PasteKeyTranslator translator;
    // Installed before setupUi, because the form looks up its texts while it is being built.
    QCoreApplication::installTranslator(&translator);
    QMainWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);
    // The shortcuts are already stored in the actions, so removing the translator does not change
    // them, and later tests build their forms without it.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(ui.actionPasteSettings->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    EXPECT_EQ(ui.actionCopySettings->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
}

}  // namespace

// The left column is 310 pixels wide and the looks browser's strength control 312: the value at
// its right end stays inside the column rather than under its edge.
TEST_F(FormFixture, TheLooksStrengthValueShowsWhole)
{
    window.show();
    // Lets the pending layout work finish, so the positions measured below are the final ones.
    QApplication::processEvents();
    auto* spin = ui.looksViewWidget->findChild<QAbstractSpinBox*>(QStringLiteral("strengthSpinBox"));
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(spin->isVisibleTo(&window));
    // Each ancestor clips its children, so the control has to fit inside every one of them up to
    // the window, not just its direct parent. QRect::right() is x + width - 1: a control 60 wide
    // at x 250 ends at 309, the last column of a 310 wide parent, and still fits.
    for (QWidget* w = spin->parentWidget(); w && w != &window; w = w->parentWidget()) {
        const QRect inside(spin->mapTo(w, QPoint(0, 0)), spin->size());
        EXPECT_TRUE(w->rect().contains(inside)) << w->objectName().toStdString() << " cuts the value: "
                                                << inside.right() << " beyond " << w->rect().right();
    }
}

// With both browsers open they share the column's height between them; the spacer below them
// takes only what is left when both are folded.
TEST_F(FormFixture, OpenBrowsersFillTheLeftColumn)
{
    ui.presetWidget->refreshExpandedState();
    ui.looksViewWidget->refreshExpandedState();
    window.show();
    QApplication::processEvents();
    // geometry() is relative to the widget's parent, so the subtraction holds only while the looks
    // browser sits directly in groupBox_7. With a bottom margin of 9, a browser that fills the
    // column leaves a gap of 9, and the limit of 10 allows one pixel more.
    const int gap = ui.groupBox_7->contentsRect().bottom() - ui.looksViewWidget->geometry().bottom();
    EXPECT_LE(gap, ui.verticalLayout_4->contentsMargins().bottom() + 1) << "an empty band under the looks browser";
    // The gap alone would also pass if the looks browser took nearly all the height, so the preset
    // browser must keep a share too.
    EXPECT_GT(ui.presetWidget->height(), 150);
}

// The tool panels' 306 pixels fit beside the always-shown scroll bar of the right column, which
// takes room of its own on this platform.
TEST_F(FormFixture, TheToolPanelsFitBesideTheScrollBar)
{
    window.show();
    QApplication::processEvents();
    // The viewport's width leaves out the scroll bar, so contents wider than it would be cut off
    // at the side.
    EXPECT_GE(ui.rightToolbarScrollArea->viewport()->width(), ui.rightToolbarScrollAreaContents->width());
    // The check above compares two widths and would hold for a narrow column as well; this one
    // sets the least width of the column itself.
    EXPECT_GE(ui.right_toolbar->width(), 312);
}
