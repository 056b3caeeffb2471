// The form of the preset browser: a header with the fold arrow, title, view switches, actions
// menu button and help; the list and picture views; the add-group row.
#pragma once

#include "PresetThumbnailCategoryView.h"
#include "SmallWidgets.h"
#include "ToolPanelForm.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QTreeView>

// Builds the widget tree of the preset browser and keeps a plain pointer to each part, so the
// panel can reach them after setupUi has run. The tree is a header, a foldable body holding both
// views, and a row for naming a new group. Qt parents own the widgets, so nothing is deleted here
// and the pointers hold only while the panel lives. setupUi creates and names everything first,
// then sets the texts, then connects the signals, and the last steps rely on that order.
class Ui_PresetWidget {
public:
    QVBoxLayout* verticalLayout_3;
    QGroupBox* groupBoxMain;
    QVBoxLayout* verticalLayout_2;
    QFrame* frameHead;
    QHBoxLayout* horizontalLayout;
    QToolButton* showButton;
    QPushButton* pushButton;
    QFrame* frame;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* thumbnailViewButton;
    QPushButton* listViewButton;
    QToolButton* presetMenuButton;
    QPushButton* helpButton;
    QFrame* groupBox1;
    QVBoxLayout* verticalLayout;
    QTreeView* presetTextView;
    PresetThumbnailCategoryView* thumbnailCategoryView;
    QGroupBox* addGroupGroup;
    QGridLayout* gridLayout_2;
    AcceptableLineEdit* groupNameEdit;
    QPushButton* cancelAddGroupButton;
    QPushButton* okAddGroupButton;

    void setupUi(QWidget* panel)
    {
        using panelform::named;
        // A name the caller has already given the panel is kept.
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("PresetWidget"));
        panel->resize(430, 536);
        verticalLayout_3 = named(new QVBoxLayout(panel), "verticalLayout_3");
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        groupBoxMain = named(new QGroupBox(panel), "groupBoxMain");
        groupBoxMain->setFlat(false);
        groupBoxMain->setCheckable(false);
        groupBoxMain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        verticalLayout_2 = named(new QVBoxLayout(groupBoxMain), "verticalLayout_2");
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        frameHead = named(new QFrame(groupBoxMain), "frameHead");
        frameHead->setFixedHeight(26);
        frameHead->setProperty("isGroup", true);
        horizontalLayout = named(new QHBoxLayout(frameHead), "horizontalLayout");
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(8, 0, 12, 0);
        showButton = named(new QToolButton(frameHead), "showButton");
        // Checked from the start, to match a body that starts out shown. The toggled signal this
        // emits reaches nobody, since the connections are made at the end of setupUi and groupBox1
        // does not exist yet.
        showButton->setCheckable(true);
        showButton->setChecked(true);
        showButton->setMaximumSize(20, 10);
        showButton->setIconSize(QSize(10, 10));
        showButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        showButton->setArrowType(Qt::DownArrow);
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        horizontalLayout->addWidget(showButton);
        // The title is a button so that a click on it can fold the panel too; its click is passed
        // on to showButton below.
        pushButton = named(new QPushButton(frameHead), "pushButton");
        pushButton->setStyleSheet(QStringLiteral(
            "font-weight: bold; font-size: 12px; font-family: \"Open Sans\"; padding-left: 8px; "
            "background: transparent; border: none; text-align: left; color: rgba(155,155,155,255);"));
        // Takes all the spare width of the header, which pushes the view switches and the help
        // button to the right edge.
        pushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        horizontalLayout->addWidget(pushButton);
        frame = named(new QFrame(frameHead), "frame");
        frame->setFrameShape(QFrame::NoFrame);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(0);
        horizontalLayout_2 = named(new QHBoxLayout(frame), "horizontalLayout_2");
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(10, 0, 10, 0);
        // Both view buttons need the same parent, because auto-exclusive buttons exclude each
        // other only among siblings. Moving one out of this frame would let both be checked at
        // once.
        thumbnailViewButton = viewButton(frame, "thumbnailViewButton", "grid");
        // Sets the state of the button only; which view is on screen is not decided in this form,
        // and both views go into the body's layout below.
        thumbnailViewButton->setChecked(true);
        horizontalLayout_2->addWidget(thumbnailViewButton);
        listViewButton = viewButton(frame, "listViewButton", "list");
        horizontalLayout_2->addWidget(listViewButton);
        presetMenuButton = named(new QToolButton(frame), "presetMenuButton");
        // The menu opens on the press itself, with no delay and no click action of the button's
        // own.
        presetMenuButton->setPopupMode(QToolButton::InstantPopup);
        horizontalLayout_2->addWidget(presetMenuButton);
        horizontalLayout->addWidget(frame);
        helpButton = named(new QPushButton(frameHead), "helpButton");
        helpButton->setStyleSheet(QStringLiteral("border:none;outline:none;"));
        helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/question-on.svg")));
        horizontalLayout->addWidget(helpButton);
        verticalLayout_2->addWidget(frameHead);

        // Holds the list and the tiles together, so hiding this one frame folds whichever of them
        // is in use and leaves their own visibility untouched.
        groupBox1 = named(new QFrame(groupBoxMain), "groupBox1");
        groupBox1->setFrameShape(QFrame::NoFrame);
        groupBox1->setFrameShadow(QFrame::Raised);
        groupBox1->setLineWidth(0);
        verticalLayout = named(new QVBoxLayout(groupBox1), "verticalLayout");
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 6, 0, 0);
        presetTextView = named(new QTreeView(groupBox1), "presetTextView");
        presetTextView->setHeaderHidden(true);
        presetTextView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        verticalLayout->addWidget(presetTextView);
        thumbnailCategoryView = named(new PresetThumbnailCategoryView(groupBox1), "thumbnailCategoryView");
        verticalLayout->addWidget(thumbnailCategoryView);
        verticalLayout_2->addWidget(groupBox1);

        // A sibling of the body, not a child of it, so folding the body does not hide this row; a
        // connection of its own does that below.
        addGroupGroup = named(new QGroupBox(groupBoxMain), "addGroupGroup");
        addGroupGroup->setMinimumHeight(30);
        addGroupGroup->setMaximumHeight(50);
        addGroupGroup->setTitle(QString());
        gridLayout_2 = named(new QGridLayout(addGroupGroup), "gridLayout_2");
        gridLayout_2->setSpacing(0);
        gridLayout_2->setContentsMargins(0, 0, 4, 0);
        groupNameEdit = named(new AcceptableLineEdit(addGroupGroup), "groupNameEdit");
        groupNameEdit->setFixedHeight(30);
        gridLayout_2->addWidget(groupNameEdit, 0, 0);
        cancelAddGroupButton = named(new QPushButton(addGroupGroup), "cancelAddGroupButton");
        cancelAddGroupButton->setFlat(true);
        gridLayout_2->addWidget(cancelAddGroupButton, 0, 1);
        okAddGroupButton = named(new QPushButton(addGroupGroup), "okAddGroupButton");
        okAddGroupButton->setFlat(true);
        // The name field starts out empty, so there is nothing to accept yet.
        okAddGroupButton->setEnabled(false);
        gridLayout_2->addWidget(okAddGroupButton, 0, 2);
        verticalLayout_2->addWidget(addGroupGroup);
        verticalLayout_3->addWidget(groupBoxMain);

        // Built from the object names, so it has to come after the naming: showButton becomes
        // "presetWidget/showButton". A new control has to be added to this list to get such a
        // name; frames and layouts are left out.
        for (QWidget* w : std::initializer_list<QWidget*>{showButton, pushButton, thumbnailViewButton, listViewButton,
                                                          presetMenuButton, helpButton, presetTextView,
                                                          thumbnailCategoryView, groupNameEdit, cancelAddGroupButton,
                                                          okAddGroupButton})
            w->setAccessibleName(QStringLiteral("presetWidget/") + w->objectName());

        // Needs the widgets to exist, as it writes straight through their pointers.
        retranslateUi(panel);
        QObject::connect(cancelAddGroupButton, &QPushButton::clicked, addGroupGroup, &QWidget::hide);
        // Follows toggled, so the body also folds or opens when the state is set by code and not
        // by a click.
        QObject::connect(showButton, &QToolButton::toggled, groupBox1, &QWidget::setVisible);
        // Follows clicked, which setChecked does not emit: a click on the arrow closes the
        // add-group row whether it folds or opens the body, while a change of state made by code
        // leaves the row alone.
        QObject::connect(showButton, &QToolButton::clicked, addGroupGroup, &QWidget::hide);
        // Uses click and not setChecked, so that the title sets off both clicked and toggled,
        // exactly as the arrow does.
        QObject::connect(pushButton, &QPushButton::clicked, showButton, &QToolButton::click);
        // Finds the panel's slots named on_<object>_<signal>, such as on_showButton_toggled, and
        // connects them to the children by object name. It must run once all names are set, and
        // renaming an object cuts its slot off without a compile error. A connection made by hand
        // as well would run the slot twice. Being connected last, on_showButton_toggled runs when
        // groupBox1 has already been shown or hidden.
        QMetaObject::connectSlotsByName(panel);
    }

    // Sets just the texts that depend on the language, so it can be called again after a
    // translator has changed. Translations are looked up by the context "PresetWidget" and the
    // English text, so changing either loses the existing translation.
    void retranslateUi(QWidget*)
    {
        pushButton->setText(QCoreApplication::translate("PresetWidget", "PRESETS"));
        thumbnailViewButton->setToolTip(QCoreApplication::translate("PresetWidget", "Browse presets visually"));
        listViewButton->setToolTip(QCoreApplication::translate("PresetWidget", "Browse presets in a list"));
        groupNameEdit->setPlaceholderText(QCoreApplication::translate("PresetWidget", "Enter a group name"));
    }

private:
    // Makes one of the two view switches. The picture name picks a pair of files: "grid" gives
    // grid-off.svg and grid-on.svg.
    static QPushButton* viewButton(QWidget* parent, const char* name, const char* picture)
    {
        auto* b = panelform::named(new QPushButton(parent), name);
        b->setFixedSize(24, 16);
        b->setFlat(true);
        b->setCheckable(true);
        // With this set, a click on the checked button does not uncheck it, so one view stays
        // chosen.
        b->setAutoExclusive(true);
        QIcon icon;
        // The two files are tied to the unchecked and the checked state, so the icon changes with
        // the button and needs no slot.
        icon.addFile(QStringLiteral(":/Style/Images/%1-off.svg").arg(QLatin1String(picture)), QSize(), QIcon::Normal,
                     QIcon::Off);
        icon.addFile(QStringLiteral(":/Style/Images/%1-on.svg").arg(QLatin1String(picture)), QSize(), QIcon::Normal,
                     QIcon::On);
        b->setIcon(icon);
        return b;
    }
};
