// The form of the looks browser: a header with view switches and help, then the body with the
// list and the picture views and the look strength.
#pragma once

#include "DeselectableTreeView.h"
#include "LooksThumbnailCategoryView.h"
#include "StrengthWidget.h"
#include "ToolPanelForm.h"

#include <QCoreApplication>

// Builds the widgets of the browser, lays them out and wires those links that need no knowledge of
// looks. setupUi has to run once before a pointer here is used, since none is initialised earlier;
// it names the widgets, connects header and body, sets the texts and last connects the browser's
// slots by name. The widgets belong to their Qt parents, so deleting this object frees none of
// them. The two view buttons exclude each other, but which view is visible is left to the browser.
class Ui_LooksViewWidget {
public:
    QVBoxLayout* verticalLayout;
    QFrame* headerFrame;
    QHBoxLayout* headerLayout;
    QToolButton* showButton;
    QPushButton* pushButton;
    QPushButton* thumbnailViewButton;
    QPushButton* listViewButton;
    QPushButton* helpButton;
    QFrame* groupBox1;
    QVBoxLayout* bodyLayout;
    DeselectableTreeView* looksTextView;
    LooksThumbnailCategoryView* thumbnailCategoryView;
    StrengthWidget* lookStrength;

    void setupUi(QWidget* browser)
    {
        using panelform::named;
        // A name given by the creator is kept. It matters beyond lookup, because it becomes the
        // prefix of the accessible names set below.
        if (browser->objectName().isEmpty())
            browser->setObjectName(QStringLiteral("LooksViewWidget"));
        const QString form = browser->objectName();
        verticalLayout = named(new QVBoxLayout(browser), "verticalLayout");
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        headerFrame = named(new QFrame(browser), "headerFrame");
        headerFrame->setProperty("isGroup", true);
        headerLayout = named(new QHBoxLayout(headerFrame), "headerLayout");
        headerLayout->setContentsMargins(6, 0, 6, 0);
        showButton = named(new QToolButton(headerFrame), "showButton");
        showButton->setCheckable(true);
        // Checked before the toggled connection exists, so nothing is emitted; the state agrees
        // with the down arrow and a body that starts visible.
        showButton->setChecked(true);
        showButton->setArrowType(Qt::DownArrow);
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        headerLayout->addWidget(showButton);
        pushButton = named(new QPushButton(headerFrame), "pushButton");
        // The presets header's grey: plain grey reads at 3.6:1 on the dark header.
        pushButton->setStyleSheet(QStringLiteral(
            "font-family: \"Open Sans\"; font-size: 12px; font-weight: bold; color: rgba(155,155,155,255); "
            "background: transparent; border: none; text-align: left;"));
        // The stretch of 1 gives the title all spare width, which pushes the view and help buttons
        // to the right edge.
        headerLayout->addWidget(pushButton, 1);
        thumbnailViewButton = viewButton(headerFrame, "thumbnailViewButton", "grid");
        thumbnailViewButton->setChecked(true);
        headerLayout->addWidget(thumbnailViewButton);
        listViewButton = viewButton(headerFrame, "listViewButton", "list");
        headerLayout->addWidget(listViewButton);
        helpButton = named(new QPushButton(headerFrame), "helpButton");
        helpButton->setStyleSheet(QStringLiteral("border:none;outline:none;"));
        helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/question-on.svg")));
        headerLayout->addWidget(helpButton);
        verticalLayout->addWidget(headerFrame);

        groupBox1 = named(new QFrame(browser), "groupBox1");
        bodyLayout = named(new QVBoxLayout(groupBox1), "bodyLayout");
        bodyLayout->setSpacing(0);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        looksTextView = named(new DeselectableTreeView(groupBox1), "looksTextView");
        looksTextView->setHeaderHidden(true);
        looksTextView->setIconSize(QSize(0, 0));
        // Items of a QStandardItemModel are editable by default, so without this a double click
        // could open an editor on a look's name.
        looksTextView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        looksTextView->setSelectionMode(QAbstractItemView::SingleSelection);
        looksTextView->setSelectionBehavior(QAbstractItemView::SelectItems);
        looksTextView->setStyleSheet(QStringLiteral("font-size: 11px;"));
        bodyLayout->addWidget(looksTextView);
        thumbnailCategoryView = named(new LooksThumbnailCategoryView(groupBox1), "thumbnailCategoryView");
        bodyLayout->addWidget(thumbnailCategoryView);
        lookStrength = named(new StrengthWidget(groupBox1), "lookStrength");
        // Stays disabled until readParams finds both a current look and a look named in the
        // parameters.
        lookStrength->setEnabled(false);
        bodyLayout->addWidget(lookStrength);
        verticalLayout->addWidget(groupBox1);

        // With the default form name the first entry becomes LooksViewWidget/showButton. This has
        // to follow the naming of the widgets, as it reads their object names.
        for (QWidget* w : std::initializer_list<QWidget*>{showButton, pushButton, thumbnailViewButton, listViewButton,
                                                          helpButton, groupBox1, looksTextView,
                                                          thumbnailCategoryView, lookStrength})
            w->setAccessibleName(form + QLatin1Char('/') + w->objectName());

        // The body follows the arrow button, and a click on the title is passed on to that button,
        // so both ways of folding go through one checked state.
        QObject::connect(showButton, &QToolButton::toggled, groupBox1, &QWidget::setVisible);
        QObject::connect(pushButton, &QPushButton::clicked, showButton, &QToolButton::click);
        retranslateUi(browser);
        // Connects slots such as on_listViewButton_clicked to the child of that name. It comes
        // last because a child that is missing or unnamed at this moment would be left
        // unconnected.
        QMetaObject::connectSlotsByName(browser);
    }

    void retranslateUi(QWidget*)
    {
        pushButton->setText(QCoreApplication::translate("LooksViewWidget", "LOOKS"));
        thumbnailViewButton->setToolTip(QCoreApplication::translate("LooksViewWidget", "Browse LOOKs visually"));
        listViewButton->setToolTip(QCoreApplication::translate("LooksViewWidget", "Browse LOOks in a list"));
    }

private:
    // Auto-exclusive buttons exclude each other only under the same parent, so both view buttons
    // must be given the header frame. The picture name selects a pair of icons: "grid" gives
    // grid-off.svg for the unchecked and grid-on.svg for the checked state.
    static QPushButton* viewButton(QWidget* parent, const char* name, const char* picture)
    {
        auto* b = panelform::named(new QPushButton(parent), name);
        b->setFlat(true);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        QIcon icon;
        icon.addFile(QStringLiteral(":/Style/Images/%1-off.svg").arg(QLatin1String(picture)), QSize(), QIcon::Normal,
                     QIcon::Off);
        icon.addFile(QStringLiteral(":/Style/Images/%1-on.svg").arg(QLatin1String(picture)), QSize(), QIcon::Normal,
                     QIcon::On);
        b->setIcon(icon);
        return b;
    }
};
