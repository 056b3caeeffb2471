/*
 * Builds the form by hand: setupUi creates the widgets and lays them out, sets the texts through
 * retranslateUi, and connects the buttons last. The widgets belong to the dialog through Qt
 * parenting, so the pointers here are plain references that must not be deleted. setupUi has to
 * run once before any pointer is used or retranslateUi is called.
 */
#pragma once
// Form of the "New Renaming Format" dialog: a name and a template over OK and Cancel.

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>

class Ui_AddRenameFormat
{
public:
    QGridLayout* gridLayout;
    QLabel* formatName_label;
    QLineEdit* formatName_edit;
    QLabel* format_label;
    QLineEdit* format_edit;
    QHBoxLayout* horizontalLayout_2;
    QSpacerItem* horizontalSpacer;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        // A name set before this call is kept; only an unnamed dialog gets the default one.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("AddRenameFormat"));
        // This is a default that a dialog class can override once setupUi has returned.
        dialog->setModal(true);
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        formatName_label = new QLabel(dialog);
        formatName_label->setObjectName(QStringLiteral("formatName_label"));
        gridLayout->addWidget(formatName_label, 0, 0);
        formatName_edit = new QLineEdit(dialog);
        formatName_edit->setObjectName(QStringLiteral("formatName_edit"));
        gridLayout->addWidget(formatName_edit, 0, 1);
        format_label = new QLabel(dialog);
        format_label->setObjectName(QStringLiteral("format_label"));
        gridLayout->addWidget(format_label, 1, 0);
        format_edit = new QLineEdit(dialog);
        format_edit->setObjectName(QStringLiteral("format_edit"));
        gridLayout->addWidget(format_edit, 1, 1);
        // Created without a parent; addLayout below hands it to the grid, which then owns it.
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        // The expanding spacer takes up the spare width and so pushes the buttons to the right
        // edge.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        horizontalLayout_2->addWidget(buttonBox);
        // Row 2, column 0, one row high and two columns wide, so the buttons run below both labels
        // and edits.
        gridLayout->addLayout(horizontalLayout_2, 2, 0, 1, 2);

        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }

    // Touches texts only, so it can be called again after a language change without losing what
    // the user typed.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("AddRenameFormat", "New Renaming Format"));
        formatName_label->setText(QCoreApplication::translate("AddRenameFormat", "Format Name"));
        format_label->setText(QCoreApplication::translate("AddRenameFormat", "Format"));
    }
};

namespace Ui {
// Gives the form a name inside Ui, so a dialog class of the same name outside it can inherit from
// it.
class AddRenameFormat : public Ui_AddRenameFormat
{
};
} // namespace Ui
