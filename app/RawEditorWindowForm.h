// The form of the RAW editor window: a top bar with Cancel, Synchronize and Open; the page view
// over the film strip, beside a right column with the histogram and the raw development panel;
// a bottom bar with the file-name browser and Sync Settings; the Edit menu.
#pragma once

#include "FilmStripWidget.h"
#include "HistogramWidget.h"
#include "OpenFileBrowserWidget.h"
#include "PageGridView.h"
#include "RAWWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the window's widget tree and keeps plain pointers to its parts. The pointers have no
// initial value, so setupUi must run before any of them is read. Ownership follows Qt parents
// below the window, so the class needs no destructor. setupUi finishes by calling retranslateUi,
// which fills in the visible texts and can be run again alone. The private helpers set the object
// names that the accessible names and the automatic slot connection are built on.
class Ui_RawEditorWindow {
public:
    QAction* actionCopySettings;
    QAction* actionPasteSettings;
    QAction* actionSync;
    QWidget* centralwidget;
    QVBoxLayout* verticalLayout;
    QGroupBox* topToolbar;
    QHBoxLayout* topLayout;
    QLabel* rawModeLabel;
    QPushButton* cancelButton;
    QPushButton* syncTopButton;
    QPushButton* openButton;
    QFrame* mainFrame;
    QHBoxLayout* mainLayout;
    QVBoxLayout* viewColumn;
    PageGridView* pageGridView;
    FilmStripWidget* filmStripWidget;
    QToolButton* rightToolBarToggle;
    QFrame* rightToolBar;
    QVBoxLayout* rightLayout;
    HistogramWidget* histogram;
    RAWWidget* RawWidget;
    QFrame* frame;
    QHBoxLayout* bottomLayout;
    OpenFileBrowserWidget* openFileBrowser;
    QPushButton* syncButton;
    QMenuBar* menubar;
    QMenu* menuEdit;

    void setupUi(QMainWindow* window)
    {
        // A name the caller has already set is kept; the accessible names below use fixed text and
        // do not depend on it.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("RawEditorWindow"));
        window->resize(1027, 659);
        // Blocks input to the application's other windows while this one is open. It must be set
        // before the window is shown, as a change on a visible window has no effect until it is
        // hidden and shown again.
        window->setWindowModality(Qt::ApplicationModal);
        window->setAccessibleName(QStringLiteral("RawEditorWindow"));

        actionCopySettings = named(new QAction(window), "actionCopySettings");
        actionCopySettings->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
        actionPasteSettings = named(new QAction(window), "actionPasteSettings");
        actionPasteSettings->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
        // Paste starts disabled and nothing in this class enables it; the code that handles
        // copying has to.
        actionPasteSettings->setEnabled(false);
        actionSync = named(new QAction(window), "actionSync");
        actionSync->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+V")));

        centralwidget = named(new QWidget(window), "centralwidget");
        // A layout built on a widget becomes that widget's layout. Three rows are added to it: 50
        // pixels fixed, a stretching middle and 34 pixels fixed, so a window 659 high leaves 575
        // for the menu bar and the middle row.
        verticalLayout = named(new QVBoxLayout(centralwidget), "verticalLayout");
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        topToolbar = named(new QGroupBox(centralwidget), "topToolbar");
        topToolbar->setTitle(QString());
        topToolbar->setFixedHeight(50);
        // The object names of the layouts differ from their member names, so a findChild lookup
        // needs the text given here.
        topLayout = named(new QHBoxLayout(topToolbar), "horizontalLayout");
        topLayout->setSpacing(5);
        rawModeLabel = named(new QLabel(topToolbar), "rawModeLabel");
        // Changes a copy of the label's own font, so its family and size stay as they were.
        QFont bold = rawModeLabel->font();
        bold.setWeight(75);
        rawModeLabel->setFont(bold);
        topLayout->addWidget(rawModeLabel);
        // The stretch takes the spare width, which keeps the label at the left and the three
        // buttons at the right.
        topLayout->addStretch(1);
        cancelButton = button(topToolbar, "cancelButton", "secondary");
        syncTopButton = button(topToolbar, "syncTopButton", "secondary");
        openButton = button(topToolbar, "openButton", "primary");
        topLayout->addWidget(cancelButton);
        topLayout->addWidget(syncTopButton);
        topLayout->addWidget(openButton);
        verticalLayout->addWidget(topToolbar);

        mainFrame = named(new QFrame(centralwidget), "mainFrame");
        mainFrame->setFrameShape(QFrame::NoFrame);
        mainLayout = named(new QHBoxLayout(mainFrame), "horizontalLayout_2");
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent because mainFrame already has mainLayout, and a widget can hold
        // one top-level layout. addLayout below gives it its owner.
        viewColumn = new QVBoxLayout;
        viewColumn->setObjectName(QStringLiteral("verticalLayout_2"));
        viewColumn->setSpacing(0);
        pageGridView = named(new PageGridView(mainFrame), "pageGridView");
        // Lets the view take keyboard focus by click as well as by Tab.
        pageGridView->setFocusPolicy(Qt::StrongFocus);
        pageGridView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        filmStripWidget = named(new FilmStripWidget(mainFrame), "filmStripWidget");
        // Stretch 1 against 0 gives extra height to the page view, not to the film strip.
        viewColumn->addWidget(pageGridView, 1);
        viewColumn->addWidget(filmStripWidget);
        mainLayout->addLayout(viewColumn, 1);
        rightToolBarToggle = named(new QToolButton(mainFrame), "rightToolBarToggle");
        rightToolBarToggle->setFixedWidth(12);
        rightToolBarToggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        rightToolBarToggle->setCheckable(true);
        // Checked from the start, to match the right column being visible; the form itself
        // connects nothing to the toggle.
        rightToolBarToggle->setChecked(true);
        rightToolBarToggle->setArrowType(Qt::RightArrow);
        mainLayout->addWidget(rightToolBarToggle);
        rightToolBar = named(new QFrame(mainFrame), "rightToolBar");
        // With the toggle's 12 pixels this takes 324 of the width, so the view column gets 703 of
        // the initial 1027.
        rightToolBar->setFixedWidth(312);
        rightLayout = named(new QVBoxLayout(rightToolBar), "verticalLayout_3");
        rightLayout->setContentsMargins(0, 0, 0, 0);
        histogram = named(new HistogramWidget(rightToolBar), "histogram");
        RawWidget = named(new RAWWidget(rightToolBar), "RawWidget");
        rightLayout->addWidget(histogram);
        rightLayout->addWidget(RawWidget);
        rightLayout->addStretch(1);
        mainLayout->addWidget(rightToolBar);
        verticalLayout->addWidget(mainFrame, 1);

        frame = named(new QFrame(centralwidget), "frame");
        frame->setFixedHeight(34);
        bottomLayout = named(new QHBoxLayout(frame), "horizontalLayout_3");
        bottomLayout->setSpacing(8);
        bottomLayout->setContentsMargins(6, 0, 6, 0);
        openFileBrowser = named(new OpenFileBrowserWidget(frame), "openFileBrowser");
        syncButton = named(new QPushButton(frame), "syncButton");
        syncButton->setFlat(true);
        bottomLayout->addWidget(openFileBrowser);
        bottomLayout->addWidget(syncButton);
        bottomLayout->addStretch(1);
        verticalLayout->addWidget(frame);
        window->setCentralWidget(centralwidget);

        menubar = named(new QMenuBar(window), "menubar");
        menuEdit = named(new QMenu(menubar), "menuEdit");
        window->setMenuBar(menubar);
        // Having the bar as parent only settles ownership; the menu appears in the bar because its
        // action is added here.
        menubar->addAction(menuEdit->menuAction());
        menuEdit->addAction(actionCopySettings);
        menuEdit->addAction(actionPasteSettings);
        menuEdit->addAction(actionSync);

        // The casts give the braced list a single element type, without which the loop would not
        // compile. Each name is read from the widget, so this must follow the naming above:
        // cancelButton becomes "RawEditorWindow/cancelButton".
        for (QWidget* w : {static_cast<QWidget*>(rawModeLabel), static_cast<QWidget*>(cancelButton),
                           static_cast<QWidget*>(syncTopButton), static_cast<QWidget*>(openButton),
                           static_cast<QWidget*>(pageGridView), static_cast<QWidget*>(filmStripWidget),
                           static_cast<QWidget*>(rightToolBarToggle), static_cast<QWidget*>(histogram),
                           static_cast<QWidget*>(RawWidget), static_cast<QWidget*>(openFileBrowser),
                           static_cast<QWidget*>(syncButton), static_cast<QWidget*>(menubar),
                           static_cast<QWidget*>(menuEdit)})
            w->setAccessibleName(QStringLiteral("RawEditorWindow/") + w->objectName());

        retranslateUi(window);
        // Connects slots of the window named on_object_signal to its children by object name. It
        // has to come after the children are named, and renaming one later breaks such a
        // connection without a compile error.
        QMetaObject::connectSlotsByName(window);
    }

    // Only sets texts on existing objects, so it can be repeated after a change of language. The
    // context and the English text together form the lookup key: editing a text here loses its
    // translation until the translation files follow.
    void retranslateUi(QMainWindow* window)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("RawEditorWindow", text); };
        window->setWindowTitle(tr("Lumivant RAW Editor"));
        actionSync->setText(tr("S&ync Settings"));
        actionSync->setToolTip(tr("Apply current settings to all remaining photos"));
        actionCopySettings->setText(tr("&Copy Settings"));
        actionCopySettings->setToolTip(tr("Copy current settings"));
        actionPasteSettings->setText(tr("&Paste Settings"));
        actionPasteSettings->setToolTip(tr("Paste settings to current image"));
        rawModeLabel->setText(tr("RAW Editor"));
        cancelButton->setText(tr("Cancel"));
        syncTopButton->setText(tr("Synchronize"));
        openButton->setText(tr("Open"));
        // The tags are part of the lookup key, so this needs its own translation beside the plain
        // tool tip of actionSync.
        syncButton->setToolTip(tr("<html><head/><body><p>Apply current settings to all remaining photos</p></body></html>"));
        syncButton->setText(tr("Sync Settings"));
        menuEdit->setTitle(tr("&Edit"));
    }

private:
    // Returns the pointer with its concrete type, so creating, naming and storing an object fit in
    // one assignment. Names must be Latin-1.
    template <typename T>
    static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }
    // The two dynamic properties let a style sheet select these buttons, for example by buttonType
    // "primary".
    static QPushButton* button(QWidget* parent, const char* name, const char* type)
    {
        auto* b = named(new QPushButton(parent), name);
        b->setProperty("standardButton", true);
        b->setProperty("buttonType", QString::fromLatin1(type));
        return b;
    }
};
