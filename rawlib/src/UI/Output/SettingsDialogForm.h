/*
 * Builds the widgets of the batch settings dialog: a caption above a list of fixed width in the
 * left column, and an empty framed box on the right with a grid ready to take content. The
 * pointers have no initial values, so setupUi must run before one of them is read. It names the
 * widgets as it creates them, then sets the texts, and connects slots by name as its last step.
 */
#pragma once
// Form of the batch output settings: the page list on the left, the page area on the right.

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QSpacerItem>
#include <QWidget>

class Ui_SettingsDialog
{
public:
    // Filled by setupUi and owned through the form's widget and layout tree, so they dangle once
    // the form is destroyed.
    QGridLayout* gridLayout;
    QLabel* label;
    QSpacerItem* horizontalSpacer;
    QListView* listView;
    QFrame* widget;
    QGridLayout* gridLayout_2;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("SettingsDialog"));
        form->resize(875, 374);
        QFont font;
        font.setPointSize(10);
        form->setFont(font);
        QFont plain;
        plain.setBold(false);
        plain.setWeight(50);
        gridLayout = new QGridLayout(form);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        label = new QLabel(form);
        label->setObjectName(QStringLiteral("label"));
        QFont labelFont = plain;
        labelFont.setPointSize(11);
        label->setFont(labelFont);
        gridLayout->addWidget(label, 0, 0);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 0, 1);
        listView = new QListView(form);
        listView->setObjectName(QStringLiteral("listView"));
        // Pins minimum and maximum alike, so extra dialog width goes to column 1.
        listView->setFixedWidth(251);
        QFont listFont = plain;
        listFont.setPointSize(10);
        listView->setFont(listFont);
        listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        gridLayout->addWidget(listView, 1, 0);
        widget = new QFrame(form);
        widget->setObjectName(QStringLiteral("widget"));
        widget->setMinimumSize(QSize(0, 0));
        widget->setFrameShape(QFrame::Box);
        widget->setFrameShadow(QFrame::Raised);
        gridLayout_2 = new QGridLayout(widget);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        gridLayout->addWidget(widget, 1, 1);
        retranslateUi(form);
        // Finds children by object name, so it has to follow the setObjectName calls above.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("SettingsDialog", "Form", nullptr));
        label->setText(QCoreApplication::translate("SettingsDialog", "Settings:", nullptr));
    }
};

namespace Ui {
class SettingsDialog : public Ui_SettingsDialog {};
} // namespace Ui
