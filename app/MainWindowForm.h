// The form of the correction window: actions and menus, the top tool bar (zoom, view buttons,
// preset carousel, action buttons), the left tool bar (navigator, preset and looks browsers), the
// central area (home screen, page grid, film strip), the right tool bar (histogram, strength,
// tool panels) and the status row. Written in C++ like the tree's other forms of custom widgets.
#pragma once

#include "ColorWidget.h"
#include "CropWidget.h"
#include "DetailsWidget.h"
#include "EyesWidget.h"
#include "FaceSelectionWidget.h"
#include "FaceWidget.h"
#include "FilmStripWidget.h"
#include "FinishingToolsWidget.h"
#include "GraduatedFilterWidget.h"
#include "HistogramWidget.h"
#include "ImageNavigator.h"
#include "JobPostprocessingWidget.h"
#include "LooksViewWidget.h"
#include "LooksWidget.h"
#include "MakeupWidget.h"
#include "OpenFileBrowserWidget.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "PreprocessWidget.h"
#include "PresetCarousel.h"
#include "PresetWidget.h"
#include "QuickCorrectWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "SkinWidget.h"
#include "StrengthWidget.h"
#include "ToneWidget.h"

#include <QStyle>
#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the whole widget tree of the correction window on a QMainWindow and keeps a pointer to
// each named part, so the window's own code can reach it. One call of setupUi creates the actions,
// then the three rows of the central widget from top to bottom, then the menus; after that it
// hands out accessible names, fills in the texts and connects signals. The private helpers create,
// name and place single items, and they rely on the parent and layout fields that the setup
// methods assign just before. The pointers are uninitialised until setupUi has run, and Qt's
// parent-child tree owns the objects, so nothing is deleted here. Texts live apart in
// retranslateUi, which can be called again later to change the language.
class Ui_MainWindow {
public:
    // Each field from here on points to an object whose objectName is the field's own name. The
    // accessible names and the slots connected by name are built from those names, so renaming one
    // means changing the string, the field and any slot named after it together.
    QAction* actionOpen;
    QAction* actionSave;
    QAction* actionSaveAndClose;
    QAction* actionSaveAs;
    QAction* actionSaveAll;
    QAction* actionClose;
    QAction* actionCloseAll;
    QAction* actionPrint;
    QAction* actionCopySettings;
    QAction* actionPasteSettings;
    QAction* actionSync;
    QAction* actionSyncAll;
    QAction* actionExport_To_API;
    QAction* actionSingleView;
    QAction* actionDualView;
    QAction* actionSixUpView;
    QAction* actionFirstImage;
    QAction* actionPreviousPage;
    QAction* actionNextPage;
    QAction* actionLastImage;
    QAction* actionShow_Face_Detection;
    QAction* actionAbout;
    QAction* actionUserManual;
    QAction* actionGetSupport;
    QAction* actionHelpPartner;
    QAction* actionUndo;
    QAction* actionRedo;
    QAction* actionOpen_In_External_Editor;

    QWidget* centralwidget;
    QVBoxLayout* verticalLayout_2;
    // top tool bar
    QGroupBox* top_toolbar;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* zoomOutButton;
    QPushButton* zoomInButton;
    // A push button that shows a percentage as text; no picture is set on it here.
    QPushButton* zoomIcon;
    QGridLayout* actionButtonsGridLayout;
    QToolButton* singleViewButton;
    QToolButton* doubleViewButton;
    QToolButton* nUpViewButton;
    QPushButton* viewResetButton;
    QPushButton* doClipartDetectionButton;
    QPushButton* zoomLockButton;
    QPushButton* zoomToFillButton;
    QPushButton* clippingWarningButton;
    QPushButton* toggleQuickCorrectButton;
    PresetCarousel* presetCarousel;
    QGroupBox* groupBox;
    QHBoxLayout* horizontalLayout;
    QPushButton* savePresetMainButton;
    QPushButton* closeAndSaveButton;
    QPushButton* learnButton;
    QPushButton* cancelButton;
    QPushButton* saveAllButton;
    QPushButton* applyButton;
    // middle row
    QHBoxLayout* horizontalLayout_3;
    QGroupBox* left_toolbar;
    QVBoxLayout* verticalLayout;
    QGroupBox* groupBox_7;
    QVBoxLayout* verticalLayout_4;
    QGroupBox* navGroupBox;
    QVBoxLayout* verticalLayout_41;
    QHBoxLayout* navHeader;
    QToolButton* showButton;
    // Title of the navigator section. A click on it is passed on to showButton, so title and arrow
    // fold the section alike.
    QPushButton* pushButton;
    // The part of the navigator section that folds away; the header row stays outside it.
    QGroupBox* navGroupView;
    QGridLayout* gridLayout;
    QLabel* label;
    QSlider* zoomSlider;
    QLabel* zoomLabel;
    ImageNavigator* navigator;
    PresetWidget* presetWidget;
    LooksViewWidget* looksViewWidget;
    QToolButton* leftToolBarToggle;
    // A group box in spite of its name: the frame of the central column. Its layout is
    // verticalLayout_6.
    QGroupBox* verticalLayout_7;
    QVBoxLayout* verticalLayout_6;
    QGraphicsView* homeScreen;
    PageGridView* pageGridView;
    FilmStripWidget* filmStripWidget;
    QToolButton* rightToolBarToggle;
    QGroupBox* right_toolbar;
    QVBoxLayout* verticalLayout_3;
    HistogramWidget* histogram;
    StrengthWidget* strengthWidget;
    QScrollArea* rightToolbarScrollArea;
    QWidget* rightToolbarScrollAreaContents;
    QVBoxLayout* verticalLayout_5;
    // Differs from its type, RAWAdjustmentsWidget, only in letter case; the object name uses the
    // field's spelling.
    RAWAdjustmentsWidget* RawAdjustmentsWidget;
    QuickCorrectWidget* quickCorrectWidget;
    CropWidget* cropWidget;
    PreprocessWidget* preprocessWidget;
    ToneWidget* toneWidget;
    ColorWidget* colorWidget;
    DetailsWidget* detailsWidget;
    FaceSelectionWidget* faceSelectionWidget;
    EyesWidget* eyesWidget;
    FaceWidget* faceWidget;
    SkinWidget* skinWidget;
    MakeupWidget* makeupWidget;
    GraduatedFilterWidget* graduatedFilterWidget;
    LooksWidget* looksWidget;
    FinishingToolsWidget* finishingToolsWidget;
    JobPostprocessingWidget* jobPostprocessingWidget;
    // status row
    QHBoxLayout* statusBar;
    QFrame* statusFrame;
    QHBoxLayout* horizontalLayout_4;
    OpenFileBrowserWidget* openFileBrowser;
    QToolButton* undoButton;
    QToolButton* redoButton;
    QPushButton* syncAllButton;
    QPushButton* syncButton;
    QLabel* progressLabel;
    QPushButton* aboutButton;
    QPushButton* hwlButtonMainwindow;
    // menus
    QMenuBar* menubar;
    QMenu* menuFile;
    QMenu* menuEdit;
    QMenu* menuView;
    QMenu* menuHelp;

    // Must run before anything else touches the fields, retranslateUi included. The order inside
    // matters: actions exist before the menus that list them, the rows are added in the order they
    // appear on screen, and naming, texts and connections come last because they need every object
    // in place.
    void setupUi(QMainWindow* window)
    {
        // A name the caller has already given the window is kept. The accessible names further
        // down use the fixed prefix "MainWindow/" either way.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("MainWindow"));
        window->resize(1288, 761);
        window->setWindowIcon(QIcon(QStringLiteral(":/images/lmv-icon.png")));
        window->setStyleSheet(QStringLiteral("QToolButton {}"));

        // The window is the parent of every action, so the actions live as long as it does. A null
        // shortcut leaves the action without a key.
        actionOpen = action(window, "actionOpen", "Ctrl+O");
        actionSave = action(window, "actionSave", "Ctrl+S");
        actionSaveAndClose = action(window, "actionSaveAndClose", nullptr);
        actionSaveAs = action(window, "actionSaveAs", "Ctrl+Shift+S");
        actionSaveAll = action(window, "actionSaveAll", "Ctrl+Alt+S");
        actionClose = action(window, "actionClose", "Ctrl+W");
        actionCloseAll = action(window, "actionCloseAll", "Ctrl+Shift+W");
        actionPrint = action(window, "actionPrint", "Ctrl+P");
        actionCopySettings = action(window, "actionCopySettings", "Ctrl+C");
        // No key is given here because retranslateUi sets this one from a translatable string.
        actionPasteSettings = action(window, "actionPasteSettings", nullptr);
        // Starts greyed out in the Edit menu, and its shortcut does nothing until the action is
        // enabled.
        actionPasteSettings->setEnabled(false);
        actionSync = action(window, "actionSync", "Ctrl+Shift+V");
        actionSyncAll = action(window, "actionSyncAll", "Ctrl+Alt+V");
        actionExport_To_API = action(window, "actionExport_To_API", nullptr);
        actionSingleView = action(window, "actionSingleView", "Alt+1");
        actionDualView = action(window, "actionDualView", "Alt+2");
        actionSixUpView = action(window, "actionSixUpView", "Alt+3");
        actionFirstImage = action(window, "actionFirstImage", "Ctrl+Shift+Left");
        actionPreviousPage = action(window, "actionPreviousPage", "Ctrl+Left");
        actionNextPage = action(window, "actionNextPage", "Ctrl+Right");
        actionLastImage = action(window, "actionLastImage", "Ctrl+Shift+Right");
        actionShow_Face_Detection = action(window, "actionShow_Face_Detection", "Ctrl+U");
        // Checkable, so the menu entry carries a tick and each trigger flips it.
        actionShow_Face_Detection->setCheckable(true);
        actionAbout = action(window, "actionAbout", nullptr);
        actionUserManual = action(window, "actionUserManual", nullptr);
        actionGetSupport = action(window, "actionGetSupport", nullptr);
        actionHelpPartner = action(window, "actionHelpPartner", "F1");
        actionUndo = action(window, "actionUndo", nullptr);
        actionRedo = action(window, "actionRedo", nullptr);
        actionOpen_In_External_Editor = action(window, "actionOpen_In_External_Editor", nullptr);

        centralwidget = named(new QWidget(window), "centralwidget");
        // The three setup calls below each append one row to this layout, so their order is the
        // order from top to bottom. With no spacing or margins the rows touch each other and the
        // window's edges.
        verticalLayout_2 = named(new QVBoxLayout(centralwidget), "verticalLayout_2");
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        setupTopToolBar();
        setupMiddleRow();
        setupStatusRow();
        // Hands the finished tree to the window, which then owns it.
        window->setCentralWidget(centralwidget);

        menubar = named(new QMenuBar(window), "menubar");
        // On platforms with a menu bar outside the window, such as macOS, the menus appear there
        // instead of above the tool bar.
        menubar->setNativeMenuBar(true);
        menuFile = named(new QMenu(menubar), "menuFile");
        menuEdit = named(new QMenu(menubar), "menuEdit");
        menuView = named(new QMenu(menubar), "menuView");
        menuHelp = named(new QMenu(menubar), "menuHelp");
        window->setMenuBar(menubar);
        // Having the menu bar as parent only settles who owns the menus. They show up in the bar,
        // in this order, once their menu actions are added to it.
        for (QMenu* m : {menuFile, menuEdit, menuView, menuHelp})
            menubar->addAction(m->menuAction());
        // Filling the menus also makes the shortcuts work: Qt matches an action's key through the
        // widgets the action was added to, so an action that only has the window as its parent
        // would not answer to its key.
        menuFile->addAction(actionOpen);
        menuFile->addSeparator();
        for (QAction* a : {actionSave, actionSaveAndClose, actionSaveAs, actionSaveAll})
            menuFile->addAction(a);
        menuFile->addSeparator();
        menuFile->addAction(actionClose);
        menuFile->addAction(actionCloseAll);
        menuFile->addSeparator();
        menuFile->addAction(actionPrint);
        for (QAction* a : {actionCopySettings, actionPasteSettings, actionSync, actionSyncAll})
            menuEdit->addAction(a);
        menuEdit->addSeparator();
        menuEdit->addAction(actionExport_To_API);
        for (QAction* a : {actionSingleView, actionDualView, actionSixUpView})
            menuView->addAction(a);
        menuView->addSeparator();
        for (QAction* a : {actionFirstImage, actionPreviousPage, actionNextPage, actionLastImage})
            menuView->addAction(a);
        menuView->addSeparator();
        menuView->addAction(actionShow_Face_Detection);
        for (QAction* a : {actionAbout, actionUserManual, actionGetSupport, actionHelpPartner})
            menuHelp->addAction(a);

        // Searches the tree at all depths, so named children inside the custom widgets are covered
        // as well, and any accessible name they had set is replaced. For example, zoomSlider
        // becomes "MainWindow/zoomSlider". Widgets without an object name are skipped, since they
        // would all end up with the bare prefix. It has to come after the rows are built, because
        // widgets created later would be missed.
        for (QWidget* w : centralwidget->findChildren<QWidget*>())
            if (!w->objectName().isEmpty())
                w->setAccessibleName(QStringLiteral("MainWindow/") + w->objectName());
        // findChildren returns descendants only, so the central widget itself is named separately.
        centralwidget->setAccessibleName(QStringLiteral("MainWindow/centralwidget"));
        // The menu bar and its menus hang under the window, not the central widget, so the search
        // above does not reach them. The list type is spelled out because QMenuBar and QMenu
        // pointers mixed in one braced list give the compiler no common type to deduce.
        for (QWidget* w : std::initializer_list<QWidget*>{menubar, menuFile, menuEdit, menuView, menuHelp})
            w->setAccessibleName(QStringLiteral("MainWindow/") + w->objectName());

        // Writes to actions, widgets and menus alike, so it can only run once all of them exist.
        retranslateUi(window);
        // showButton was checked before this connection was made, so no signal is sent for the
        // starting state; it agrees anyway, as the section starts open. From here on checked means
        // visible.
        QObject::connect(showButton, &QToolButton::toggled, navGroupView, &QWidget::setVisible);
        // Goes through click rather than setting the visibility directly, so the checked state of
        // showButton and the section cannot drift apart.
        QObject::connect(pushButton, &QPushButton::clicked, showButton, &QToolButton::click);
        // The button and the menu entry share one action, so code that handles actionSaveAll
        // serves both.
        QObject::connect(saveAllButton, &QPushButton::clicked, actionSaveAll, &QAction::trigger);
        // Connects slots of the window named on_objectName_signalName to the matching child
        // objects. It must stay after all naming, since a child without its name yet would find no
        // slot. Values set earlier, such as the checked state of toggleQuickCorrectButton, do not
        // reach these slots.
        QMetaObject::connectSlotsByName(window);
    }

    // Sets every text that can be translated, and nothing structural, so it can be repeated after
    // a language change. A repeat also puts zoomIcon and zoomLabel back to "100%" and
    // progressLabel back to its loading text, so whoever calls it again has to restore the current
    // values afterwards.
    void retranslateUi(QMainWindow* window)
    {
        // Looks the text up under the context "MainWindow" and returns it unchanged if there is no
        // translation. The English text is itself the lookup key, so changing a single character
        // detaches it from its existing translations until the catalogue is updated too.
        auto tr = [](const char* text) { return QCoreApplication::translate("MainWindow", text); };
        window->setWindowTitle(tr("Lumivant Omnis V3"));
        // An empty accessible name lets assistive tools fall back on the window title set just
        // above.
        window->setAccessibleName(QString());
        actionOpen->setText(tr("&Open..."));
        actionSave->setText(tr("&Save"));
        // Actions that get no tool tip of their own use their menu text, without the ampersand, as
        // the tool tip.
        actionSave->setToolTip(tr("Save current files"));
        actionSaveAndClose->setText(tr("&Save and Close"));
        // The ampersand marks the letter that picks the entry while the menu is open: A for this
        // one, V for "Sa&ve All".
        actionSaveAs->setText(tr("S&ave As..."));
        actionSaveAs->setToolTip(tr("Save current files without using default settings"));
        actionSaveAll->setText(tr("Sa&ve All"));
        actionClose->setText(tr("&Close"));
        actionCloseAll->setText(tr("C&lose All"));
        actionPrint->setText(tr("&Print..."));
        actionCopySettings->setText(tr("&Copy Settings"));
        actionCopySettings->setToolTip(tr("Copy current settings"));
        actionPasteSettings->setText(tr("&Paste Settings"));
        actionPasteSettings->setToolTip(tr("Paste settings to current image"));
        // The key itself goes through translation, so a catalogue can give another one. Setting it
        // here also refreshes it on every language change, unlike the keys fixed in setupUi.
        actionPasteSettings->setShortcut(QKeySequence(tr("Ctrl+V")));
        actionSync->setText(tr("S&ync Settings"));
        actionSync->setToolTip(tr("Apply current settings to all remaining photos"));
        actionSyncAll->setText(tr("Sync Settings To A&ll"));
        actionSyncAll->setToolTip(tr("Apply current settings to all photos"));
        actionExport_To_API->setText(tr("Export To API"));
        actionSingleView->setText(tr("&Single View"));
        actionDualView->setText(tr("&Dual View"));
        actionSixUpView->setText(tr("&6-Up View"));
        actionFirstImage->setText(tr("&First Image"));
        actionPreviousPage->setText(tr("&Previous Image"));
        actionNextPage->setText(tr("&Next Image"));
        actionLastImage->setText(tr("&Last Image"));
        actionShow_Face_Detection->setText(tr("Face, Blink, Smile Detection"));
        actionAbout->setText(tr("&About"));
        actionUserManual->setText(tr("User &Manual"));
        actionGetSupport->setText(tr("Get &Support"));
        actionHelpPartner->setText(tr("Help"));
        actionUndo->setText(tr("Undo"));
        actionRedo->setText(tr("Redo"));
        actionOpen_In_External_Editor->setText(tr("Open In External Editor"));

        zoomIcon->setText(tr("100%"));
        singleViewButton->setToolTip(tr("<html><head/><body><p>Switch to Single Image view</p></body></html>"));
        doubleViewButton->setToolTip(tr("<html><head/><body><p>Switch to Dual Image view</p></body></html>"));
        nUpViewButton->setToolTip(tr("<html><head/><body><p>Switch to 6-up view</p></body></html>"));
        viewResetButton->setToolTip(tr("<html><head/><body><p>Switch to Single Image view, reset zoom and the "
                                       "Before/After handle position</p></body></html>"));
        doClipartDetectionButton->setToolTip(
            tr("<html><head/><body><p>Enable Clipart Detection to prevent vector images and backgrounds from being "
               "corected with Lumivant</p></body></html>"));
        // This button is created without a picture, so the two letters are its whole face.
        doClipartDetectionButton->setText(tr("CA"));
        zoomLockButton->setToolTip(
            tr("<html><head/><body><p><span>When \u2018ON\u2019 in 6-up mode any pan / zoom / before-after moves on the "
               "selected image will apply to the other 5 images as well.</span></p></body></html>"));
        zoomToFillButton->setToolTip(
            tr("<html><head/><body><p><span>When \u2018ON\u2019 images are zoomed to fill the preview area by default "
               "(smaller side set to image frame size). When 'OFF', then larger edge set to image frame "
               "size.</span></p></body></html>"));
        clippingWarningButton->setToolTip(
            tr("<html><head/><body><p><span>When \u2018On\u2019, show both highlight and shadow clipping warnings on "
               "all preview images.</span></p></body></html>"));
        toggleQuickCorrectButton->setToolTip(
            tr("<html><head/><body><p>When \u2018ON\u2019, show all sets of Quick Correct buttons.</p></body></html>"));
        savePresetMainButton->setText(tr("Export Preset"));
        closeAndSaveButton->setText(tr("Close And Save"));
        learnButton->setText(tr("Learn"));
        cancelButton->setText(tr("Cancel"));
        saveAllButton->setText(tr("Save All"));
        applyButton->setText(tr("Apply"));
        pushButton->setText(tr("NAVIGATOR"));
        label->setText(tr("Zoom percent"));
        zoomLabel->setText(tr("100%"));
        undoButton->setToolTip(tr("Undo the last action"));
        redoButton->setToolTip(tr("Redo the last action"));
        syncAllButton->setText(tr("Sync All"));
        syncAllButton->setToolTip(tr("<html><head/><body><p>Apply current settings to all photos</p></body></html>"));
        syncButton->setText(tr("Sync Forward"));
        syncButton->setToolTip(
            tr("<html><head/><body><p>Apply current settings to all remaining photos</p></body></html>"));
        progressLabel->setText(tr("loading.."));
        aboutButton->setText(tr("About"));
        hwlButtonMainwindow->setText(tr("Open Hubwell"));
        hwlButtonMainwindow->setToolTip(tr("<P>Click to open Hubwell to check for updates or browse other products</p>"));
        menuFile->setTitle(tr("&File"));
        menuEdit->setTitle(tr("&Edit"));
        menuView->setTitle(tr("&View"));
        menuHelp->setTitle(tr("&Help"));
    }

private:
    // Returns the object with its own type, so creating, naming and storing it fit in one
    // statement at the call site. Ownership is not touched.
    template <typename T>
    static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }

    // The new action belongs to the window but is in no menu yet; setupUi adds it where wanted.
    // The shortcut may be null, the name may not be left out, as slots are matched by it.
    static QAction* action(QMainWindow* window, const char* name, const char* shortcut)
    {
        auto* a = named(new QAction(window), name);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        return a;
    }

    // Ties the pictures to a button's checked state: Off is shown while unchecked, On while
    // checked. With a null second path QIcon uses the Off picture for both states, which suits the
    // view buttons.
    static QIcon twoStateIcon(const char* off, const char* on)
    {
        QIcon icon;
        icon.addFile(QString::fromLatin1(off), QSize(), QIcon::Normal, QIcon::Off);
        if (on)
            icon.addFile(QString::fromLatin1(on), QSize(), QIcon::Normal, QIcon::On);
        return icon;
    }

    // Creates one small button and places it in the grid of the top bar. Both top_toolbar and
    // actionButtonsGridLayout must already be assigned. B is QToolButton or QPushButton; only
    // members the two share are used here, so callers set the flat look of push buttons
    // themselves. A null first path means no icon at all, even if a second one is given.
    template <typename B>
    B* gridButton(const char* name, int row, int column, const char* off, const char* on, bool checkable)
    {
        auto* b = named(new B(top_toolbar), name);
        b->setMaximumSize(27, 20);
        // Reached with the Tab key but not by clicking, so pressing one of these buttons leaves
        // the keyboard focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        b->setCheckable(checkable);
        if (off)
            b->setIcon(twoStateIcon(off, on));
        actionButtonsGridLayout->addWidget(b, row, column);
        return b;
    }

    // Unlike gridButton and panel, this puts the button in no layout; the caller adds it, which
    // fixes its place in the row.
    static QPushButton* flatButton(QWidget* parent, const char* name)
    {
        auto* b = named(new QPushButton(parent), name);
        b->setFlat(true);
        return b;
    }

    // Needs centralwidget and verticalLayout_2. Items appear from left to right in the order they
    // are added, so moving an addWidget call moves the control on screen.
    void setupTopToolBar()
    {
        top_toolbar = named(new QGroupBox(centralwidget), "top_toolbar");
        // 50 inside its frame: the quick presets are 50 high, their names at the bottom.
        {
            // The frame's share comes from the style and is added on top, so the inside stays 50:
            // with 3 pixels above and 3 below, the bar is 56 high. It is worked out once, so
            // margins that change later do not alter the height.
            const QMargins frame = top_toolbar->contentsMargins();
            top_toolbar->setFixedHeight(50 + frame.top() + frame.bottom());
        }
        horizontalLayout_2 = named(new QHBoxLayout(top_toolbar), "horizontalLayout_2");
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(10, 0, 0, 0);
        zoomOutButton = flatButton(top_toolbar, "zoomOutButton");
        zoomOutButton->setFixedSize(25, 47);
        horizontalLayout_2->addWidget(zoomOutButton);
        zoomInButton = flatButton(top_toolbar, "zoomInButton");
        zoomInButton->setFixedSize(35, 47);
        horizontalLayout_2->addWidget(zoomInButton);
        zoomIcon = flatButton(top_toolbar, "zoomIcon");
        zoomIcon->setFixedSize(40, 47);
        horizontalLayout_2->addWidget(zoomIcon);

        // Created without a parent because top_toolbar already has its layout, and a widget can
        // hold only one. The addLayout call after the last grid button makes it part of the bar;
        // the buttons name top_toolbar as their parent, so they do not depend on that.
        actionButtonsGridLayout = named(new QGridLayout, "actionButtonsGridLayout");
        singleViewButton = gridButton<QToolButton>("singleViewButton", 0, 0, ":/Style/Images/view-single.svg", nullptr, true);
        // Auto-exclusive buttons with the same parent behave like radio buttons: checking one view
        // unchecks the other. None of the three is checked here.
        singleViewButton->setAutoExclusive(true);
        doubleViewButton = gridButton<QToolButton>("doubleViewButton", 0, 1, ":/Style/Images/view-dual.svg", nullptr, true);
        doubleViewButton->setAutoExclusive(true);
        nUpViewButton = gridButton<QToolButton>("nUpViewButton", 0, 2, ":/Style/Images/view-6up.svg", nullptr, true);
        nUpViewButton->setAutoExclusive(true);
        viewResetButton = gridButton<QPushButton>("viewResetButton", 0, 3, nullptr, nullptr, false);
        viewResetButton->setFlat(true);
        viewResetButton->setAutoExclusive(true);
        doClipartDetectionButton = gridButton<QPushButton>("doClipartDetectionButton", 0, 4, nullptr, nullptr, true);
        doClipartDetectionButton->setFlat(true);
        // Keeps this switch out of the group of view buttons, so turning it on does not uncheck
        // the current view.
        doClipartDetectionButton->setAutoExclusive(false);
        // Second row of the grid: independent on/off switches, each with a separate picture for
        // its checked state.
        zoomLockButton = gridButton<QPushButton>("zoomLockButton", 1, 0, ":/Style/Images/zoom-lock.svg",
                                                 ":/Style/Images/zoom-lock-on.svg", true);
        zoomToFillButton = gridButton<QPushButton>("zoomToFillButton", 1, 1, ":/Style/Images/zoom-fill.svg",
                                                   ":/Style/Images/zoom-fill-on.svg", true);
        clippingWarningButton = gridButton<QPushButton>("clippingWarningButton", 1, 2, ":/Style/Images/warning.svg",
                                                        ":/Style/Images/warning-on.svg", true);
        toggleQuickCorrectButton = gridButton<QPushButton>("toggleQuickCorrectButton", 1, 3,
                                                           ":/Style/Images/quick-correct.svg",
                                                           ":/Style/Images/quick-correct-on.svg", true);
        // setFlat exists on QPushButton but not on QToolButton, which is why gridButton cannot do
        // this for its callers.
        for (QPushButton* b : {zoomLockButton, zoomToFillButton, clippingWarningButton, toggleQuickCorrectButton})
            b->setFlat(true);
        toggleQuickCorrectButton->setChecked(true);
        horizontalLayout_2->addLayout(actionButtonsGridLayout);
        // Takes up spare width, which keeps the zoom and view buttons at the left end when the
        // window is widened.
        horizontalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        presetCarousel = named(new PresetCarousel(top_toolbar), "presetCarousel");
        horizontalLayout_2->addWidget(presetCarousel);

        groupBox = named(new QGroupBox(top_toolbar), "groupBox");
        groupBox->setFlat(true);
        // As high as the inside of the bar. After the side margins of 10 each, the buttons and the
        // gaps between them have at most 290 pixels of the width.
        groupBox->setFixedSize(310, 50);
        horizontalLayout = named(new QHBoxLayout(groupBox), "horizontalLayout");
        horizontalLayout->setSpacing(6);
        horizontalLayout->setContentsMargins(10, 0, 10, 0);
        savePresetMainButton = flatButton(groupBox, "savePresetMainButton");
        savePresetMainButton->setStyleSheet(QStringLiteral("padding: 0 15px"));
        horizontalLayout->addWidget(savePresetMainButton);
        closeAndSaveButton = flatButton(groupBox, "closeAndSaveButton");
        horizontalLayout->addWidget(closeAndSaveButton);
        learnButton = flatButton(groupBox, "learnButton");
        horizontalLayout->addWidget(learnButton);
        // Splits the group: the preset, close and learn buttons stay left, while cancel, save all
        // and apply move to the right.
        horizontalLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        cancelButton = flatButton(groupBox, "cancelButton");
        horizontalLayout->addWidget(cancelButton);
        saveAllButton = flatButton(groupBox, "saveAllButton");
        // Hidden explicitly, so showing the window does not reveal it; it needs its own call to
        // show. Until then the layout reserves no room for it.
        saveAllButton->hide();
        horizontalLayout->addWidget(saveAllButton);
        applyButton = flatButton(groupBox, "applyButton");
        horizontalLayout->addWidget(applyButton);
        horizontalLayout_2->addWidget(groupBox);
        verticalLayout_2->addWidget(top_toolbar);
    }

    // Builds the columns from left to right: left bar, its toggle strip, central area, the right
    // toggle strip, right bar. The side columns have set widths and the central area has the only
    // stretch, so it takes the change when the window is resized.
    void setupMiddleRow()
    {
        horizontalLayout_3 = named(new QHBoxLayout, "horizontalLayout_3");
        horizontalLayout_3->setSpacing(0);

        left_toolbar = named(new QGroupBox(centralwidget), "left_toolbar");
        left_toolbar->setFlat(true);
        left_toolbar->setFixedWidth(310);
        verticalLayout = named(new QVBoxLayout(left_toolbar), "verticalLayout");
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(6, 6, 0, 6);
        groupBox_7 = named(new QGroupBox(left_toolbar), "groupBox_7");
        groupBox_7->setFlat(true);
        // The side margins are removed below. setContentsMargins replaces all four values at once,
        // so the top and bottom ones are read back from the style to keep them as they were.
        verticalLayout_4 = named(new QVBoxLayout(groupBox_7), "verticalLayout_4");
        verticalLayout_4->setSpacing(6);
        // No side margins: the browsers below are as wide as the column, so the 312-pixel strength
        // control of the looks browser shows its value whole.
        verticalLayout_4->setContentsMargins(0, groupBox_7->style()->pixelMetric(QStyle::PM_LayoutTopMargin), 0,
                                             groupBox_7->style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
        navGroupBox = named(new QGroupBox(groupBox_7), "navGroupBox");
        navGroupBox->setFlat(true);
        verticalLayout_41 = named(new QVBoxLayout(navGroupBox), "verticalLayout_41");
        verticalLayout_41->setSpacing(0);
        verticalLayout_41->setContentsMargins(8, 8, 8, 8);
        // Has no parent yet, since navGroupBox already carries verticalLayout_41; addLayout adopts
        // it once the header is filled.
        navHeader = named(new QHBoxLayout, "navHeader");
        showButton = named(new QToolButton(navGroupBox), "showButton");
        showButton->setMaximumSize(20, 10);
        showButton->setCheckable(true);
        // Checked stands for open. This has to match the visible state of navGroupView, because
        // the connection in setupUi only reports later changes.
        showButton->setChecked(true);
        showButton->setArrowType(Qt::DownArrow);
        showButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        navHeader->addWidget(showButton);
        pushButton = named(new QPushButton(navGroupBox), "pushButton");
        // Dark grey: the lighter grey of the other headers reads at 2.2:1 on this light ground.
        pushButton->setStyleSheet(QStringLiteral(
            "font-weight: bold; font-size: 12px; padding-left: 8px; background: transparent; border: none; "
            "text-align: left; color: rgba(94,94,94,255); font-family: \"Open Sans\";"));
        navHeader->addWidget(pushButton);
        verticalLayout_41->addLayout(navHeader);
        // Separate from the header on purpose of folding: hiding it leaves showButton and the
        // title in view, so the section can be opened again.
        navGroupView = named(new QGroupBox(navGroupBox), "navGroupView");
        gridLayout = named(new QGridLayout(navGroupView), "gridLayout");
        gridLayout->setHorizontalSpacing(0);
        gridLayout->setVerticalSpacing(6);
        gridLayout->setContentsMargins(6, 6, 0, 12);
        label = named(new QLabel(navGroupView), "label");
        // Rows 0 and 1 of the grid stay empty and take no height. Row 2 holds caption, slider and
        // value, and the navigator spans the row below.
        gridLayout->addWidget(label, 2, 0);
        zoomSlider = named(new QSlider(Qt::Horizontal, navGroupView), "zoomSlider");
        zoomSlider->setFixedWidth(134);
        zoomSlider->setFocusPolicy(Qt::TabFocus);
        // A new slider stands at 0, so setting the range already lifts it to 5, the lowest value
        // allowed; the next line states that start value openly.
        zoomSlider->setRange(5, 300);
        zoomSlider->setValue(5);
        gridLayout->addWidget(zoomSlider, 2, 1);
        zoomLabel = named(new QLabel(navGroupView), "zoomLabel");
        zoomLabel->setMinimumWidth(44);  // room for "300%"
        zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridLayout->addWidget(zoomLabel, 2, 2);
        navigator = named(new ImageNavigator(navGroupView), "navigator");
        navigator->setMinimumHeight(100);
        gridLayout->addWidget(navigator, 3, 0, 1, 4);
        verticalLayout_41->addWidget(navGroupView);
        verticalLayout_4->addWidget(navGroupBox);
        presetWidget = named(new PresetWidget(groupBox_7), "presetWidget");
        verticalLayout_4->addWidget(presetWidget);
        looksViewWidget = named(new LooksViewWidget(groupBox_7), "looksViewWidget");
        verticalLayout_4->addWidget(looksViewWidget);
        // Grows but does not expand: the open browsers take the height first, the spacer only
        // what is left when both are folded.
        verticalLayout_4->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Preferred));
        verticalLayout->addWidget(groupBox_7);
        horizontalLayout_3->addWidget(left_toolbar);

        leftToolBarToggle = named(new QToolButton(centralwidget), "leftToolBarToggle");
        leftToolBarToggle->setFixedWidth(12);
        leftToolBarToggle->setCheckable(true);
        // Checking this button does not by itself turn the arrow or fold left_toolbar. The arrow
        // stays as set here until setArrowType is called again. The same holds for
        // rightToolBarToggle and right_toolbar.
        leftToolBarToggle->setArrowType(Qt::LeftArrow);
        horizontalLayout_3->addWidget(leftToolBarToggle);

        verticalLayout_7 = named(new QGroupBox(centralwidget), "verticalLayout_7");
        verticalLayout_6 = named(new QVBoxLayout(verticalLayout_7), "verticalLayout_6");
        verticalLayout_6->setSpacing(0);
        verticalLayout_6->setContentsMargins(1, 1, 1, 0);
        // Home screen, page grid and film strip share one column and none is hidden here. The
        // layout gives a hidden widget no room, so changing from one view to another is a matter
        // of visibility.
        homeScreen = named(new QGraphicsView(verticalLayout_7), "homeScreen");
        homeScreen->setLineWidth(0);
        verticalLayout_6->addWidget(homeScreen);
        pageGridView = named(new PageGridView(verticalLayout_7), "pageGridView");
        // Takes the keyboard focus by click as well as by Tab, unlike the small buttons of the top
        // bar.
        pageGridView->setFocusPolicy(Qt::StrongFocus);
        // The stretch of 1 gives the page grid the spare height while it is visible; the film
        // strip below has none.
        verticalLayout_6->addWidget(pageGridView, 1);
        filmStripWidget = named(new FilmStripWidget(verticalLayout_7), "filmStripWidget");
        verticalLayout_6->addWidget(filmStripWidget);
        horizontalLayout_3->addWidget(verticalLayout_7, 1);

        rightToolBarToggle = named(new QToolButton(centralwidget), "rightToolBarToggle");
        rightToolBarToggle->setFixedWidth(12);
        rightToolBarToggle->setCheckable(true);
        rightToolBarToggle->setArrowType(Qt::RightArrow);
        horizontalLayout_3->addWidget(rightToolBarToggle);

        right_toolbar = named(new QGroupBox(centralwidget), "right_toolbar");
        right_toolbar->setFlat(true);
        // 312, or wider where the always-shown scroll bar takes room of its own (not an overlay):
        // the tool panels' 306 pixels fit beside it rather than under it.
        {
            QStyle* style = right_toolbar->style();
            const QMargins frame = right_toolbar->contentsMargins();
            // With no frame and a scroll bar 16 pixels wide, 306 + 16 = 322 wins over 312. With a
            // bar of 4 pixels the sum is only 310, so 312 holds.
            const int width =
                qMax(312, 306 + style->pixelMetric(QStyle::PM_ScrollBarExtent) + frame.left() + frame.right());
            right_toolbar->setMinimumWidth(width);
            right_toolbar->setMaximumWidth(width);
        }
        verticalLayout_3 = named(new QVBoxLayout(right_toolbar), "verticalLayout_3");
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        // Histogram and strength control sit outside the scroll area, so they stay in view while
        // the tool panels scroll beneath them.
        histogram = named(new HistogramWidget(right_toolbar), "histogram");
        verticalLayout_3->addWidget(histogram);
        strengthWidget = named(new StrengthWidget(right_toolbar), "strengthWidget");
        verticalLayout_3->addWidget(strengthWidget);
        rightToolbarScrollArea = named(new QScrollArea(right_toolbar), "rightToolbarScrollArea");
        rightToolbarScrollArea->setFrameShape(QFrame::NoFrame);
        // Always on, so the room beside the panels does not change as they open and fold. The
        // width worked out above counts on the bar being there.
        rightToolbarScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // With no horizontal bar, panels wider than the view would be cut off with no way to reach
        // the rest, so the bar's width and the contents' width have to agree.
        rightToolbarScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the contents follow the height of the view and of the panels. Their width stays
        // fixed, and where the view is wider the alignment below puts the spare pixels on the
        // left.
        rightToolbarScrollArea->setWidgetResizable(true);
        rightToolbarScrollArea->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Created without a parent; setWidget further down passes it to the scroll area, which
        // then owns it.
        rightToolbarScrollAreaContents = named(new QWidget, "rightToolbarScrollAreaContents");
        // The same 306 goes into the width of right_toolbar above; change both together.
        rightToolbarScrollAreaContents->setFixedWidth(306);
        // Set on the container, so the panels inherit it unless they choose a font of their own.
        rightToolbarScrollAreaContents->setFont(QFont(QStringLiteral("Liberation Sans"), 9));
        rightToolbarScrollAreaContents->setAutoFillBackground(true);
        verticalLayout_5 = named(new QVBoxLayout(rightToolbarScrollAreaContents), "verticalLayout_5");
        verticalLayout_5->setSpacing(0);
        verticalLayout_5->setContentsMargins(0, 0, 0, 0);
        QWidget* c = rightToolbarScrollAreaContents;
        // The order of these calls is the order of the panels from top to bottom, because panel
        // appends each one to verticalLayout_5.
        RawAdjustmentsWidget = panel(new RAWAdjustmentsWidget(c), "RawAdjustmentsWidget");
        quickCorrectWidget = panel(new QuickCorrectWidget(c), "quickCorrectWidget");
        cropWidget = panel(new CropWidget(c), "cropWidget");
        preprocessWidget = panel(new PreprocessWidget(c), "preprocessWidget");
        toneWidget = panel(new ToneWidget(c), "toneWidget");
        colorWidget = panel(new ColorWidget(c), "colorWidget");
        detailsWidget = panel(new DetailsWidget(c), "detailsWidget");
        faceSelectionWidget = panel(new FaceSelectionWidget(c), "faceSelectionWidget");
        eyesWidget = panel(new EyesWidget(c), "eyesWidget");
        faceWidget = panel(new FaceWidget(c), "faceWidget");
        skinWidget = panel(new SkinWidget(c), "skinWidget");
        makeupWidget = panel(new MakeupWidget(c), "makeupWidget");
        graduatedFilterWidget = panel(new GraduatedFilterWidget(c), "graduatedFilterWidget");
        looksWidget = panel(new LooksWidget(c), "looksWidget");
        finishingToolsWidget = panel(new FinishingToolsWidget(c), "finishingToolsWidget");
        jobPostprocessingWidget = panel(new JobPostprocessingWidget(c), "jobPostprocessingWidget");
        // Takes the height left over when the panels are shorter than the view, which keeps them
        // together at the top instead of spread out.
        verticalLayout_5->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        // Called after the contents have their layout, as QScrollArea expects. It also joins the
        // panels to the window's tree, which the accessible-name loop in setupUi needs to find
        // them.
        rightToolbarScrollArea->setWidget(rightToolbarScrollAreaContents);
        verticalLayout_3->addWidget(rightToolbarScrollArea);
        verticalLayout_3->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
        horizontalLayout_3->addWidget(right_toolbar);
        // The middle row has the only stretch in the window's main layout, so extra height goes to
        // it and not to the tool bar or the status row.
        verticalLayout_2->addLayout(horizontalLayout_3, 1);
    }

    // Names a tool panel and appends it to the scrolling column, so verticalLayout_5 must exist
    // first. The caller passes the parent when creating the widget, and the exact type is returned
    // for the field.
    template <typename T>
    T* panel(T* widget, const char* name)
    {
        named(widget, name);
        verticalLayout_5->addWidget(widget);
        return widget;
    }

    // Has to be the last of the three setup calls, as it appends the bottom row to
    // verticalLayout_2.
    void setupStatusRow()
    {
        // A plain layout inside the central widget, not the QStatusBar that QMainWindow offers
        // through its statusBar method; messages sent to that one do not appear here.
        statusBar = named(new QHBoxLayout, "statusBar");
        statusFrame = named(new QFrame(centralwidget), "statusFrame");
        statusFrame->setFrameShape(QFrame::StyledPanel);
        statusFrame->setFrameShadow(QFrame::Plain);
        horizontalLayout_4 = named(new QHBoxLayout(statusFrame), "horizontalLayout_4");
        horizontalLayout_4->setSpacing(0);
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        // Adds a new spacer on each call. The spacers share the spare width, which spreads the
        // groups of controls across the row.
        auto spacer = [this]() { horizontalLayout_4->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding)); };
        openFileBrowser = named(new OpenFileBrowserWidget(statusFrame), "openFileBrowser");
        horizontalLayout_4->addWidget(openFileBrowser);
        spacer();
        undoButton = named(new QToolButton(statusFrame), "undoButton");
        redoButton = named(new QToolButton(statusFrame), "redoButton");
        // The word in each pair builds the picture paths: "undo" gives undo-enabled.svg and
        // undo-disabled.svg under :/Style/Images/. A button added to this list needs both files
        // under that pattern. Qt picks the picture from the enabled state, so calling setEnabled
        // is enough to switch it.
        for (auto [b, pic] : {std::make_pair(undoButton, "undo"), std::make_pair(redoButton, "redo")}) {
            b->setFixedSize(25, 18);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            QIcon icon;
            icon.addFile(QStringLiteral(":/Style/Images/%1-enabled.svg").arg(QLatin1String(pic)), QSize(), QIcon::Normal);
            icon.addFile(QStringLiteral(":/Style/Images/%1-disabled.svg").arg(QLatin1String(pic)), QSize(),
                         QIcon::Disabled);
            b->setIcon(icon);
            horizontalLayout_4->addWidget(b);
        }
        spacer();
        syncAllButton = flatButton(statusFrame, "syncAllButton");
        horizontalLayout_4->addWidget(syncAllButton);
        spacer();
        syncButton = flatButton(statusFrame, "syncButton");
        horizontalLayout_4->addWidget(syncButton);
        spacer();
        progressLabel = named(new QLabel(statusFrame), "progressLabel");
        // A fixed width keeps the neighbouring buttons from shifting as the text changes; longer
        // text than fits in 70 pixels is cut off.
        progressLabel->setFixedWidth(70);
        progressLabel->setAlignment(Qt::AlignCenter);
        horizontalLayout_4->addWidget(progressLabel);
        aboutButton = flatButton(statusFrame, "aboutButton");
        horizontalLayout_4->addWidget(aboutButton);
        hwlButtonMainwindow = flatButton(statusFrame, "hwlButtonMainwindow");
        horizontalLayout_4->addWidget(hwlButtonMainwindow);
        spacer();
        statusBar->addWidget(statusFrame);
        // Added without stretch, so the row keeps its natural height under the middle row.
        verticalLayout_2->addLayout(statusBar);
    }
};
