/*
 * Builds the dialog's widgets in a three-row grid, names them, sets their texts and connects them,
 * all in one call to setupUi. The member pointers are unset until that call, so it has to come
 * before any use of them. The dialog is the parent of the widgets and deletes them with itself.
 */
#pragma once
// Form of the outside application dialog: the chosen application with "Select...", its
// command-line arguments with "Default", and "Reset" beside OK and Cancel.

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class Ui_ExternalAppDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label_2;
    QLabel* m_appLabel;
    QPushButton* m_pickButton;
    QLabel* label_3;
    QLineEdit* m_argsEdit;
    QPushButton* m_defaultButton;
    QPushButton* m_clearButton;
    QDialogButtonBox* buttonBox;

    // Call it once per dialog, since a second call would create a second set of widgets.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ExternalAppDialog"));
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;

        label_2 = new QLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        label_2->setAlignment(right);
        gridLayout->addWidget(label_2, 0, 0);
        m_appLabel = new QLabel(dialog);
        m_appLabel->setObjectName(QStringLiteral("m_appLabel"));
        m_appLabel->setAlignment(right);
        gridLayout->addWidget(m_appLabel, 0, 1);
        m_pickButton = new QPushButton(dialog);
        // Slots such as on_m_pickButton_pressed are found through this object name, so the name
        // and the slot have to change together.
        m_pickButton->setObjectName(QStringLiteral("m_pickButton"));
        gridLayout->addWidget(m_pickButton, 0, 2);

        label_3 = new QLabel(dialog);
        label_3->setObjectName(QStringLiteral("label_3"));
        label_3->setAlignment(right);
        gridLayout->addWidget(label_3, 1, 0);
        m_argsEdit = new QLineEdit(dialog);
        m_argsEdit->setObjectName(QStringLiteral("m_argsEdit"));
        gridLayout->addWidget(m_argsEdit, 1, 1);
        m_defaultButton = new QPushButton(dialog);
        m_defaultButton->setObjectName(QStringLiteral("m_defaultButton"));
        gridLayout->addWidget(m_defaultButton, 1, 2);

        m_clearButton = new QPushButton(dialog);
        m_clearButton->setObjectName(QStringLiteral("m_clearButton"));
        gridLayout->addWidget(m_clearButton, 2, 0);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Starts in column 1 and spans two columns, which puts OK and Cancel beside the Reset
        // button in column 0.
        gridLayout->addWidget(buttonBox, 2, 1, 1, 2);

        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // Searches the children that exist now, so it has to follow the creation and naming of the
        // widgets.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        // This class is no QObject and has no tr() of its own. The context string is part of the
        // key under which translations are looked up.
        auto tr = [](const char* text) { return QCoreApplication::translate("ExternalAppDialog", text); };
        dialog->setWindowTitle(tr("Choose External Application"));
        // m_appLabel and the text of m_argsEdit are left alone here, so a retranslation keeps what
        // the user chose.
        label_2->setText(tr("Application"));
        m_pickButton->setText(tr("Select..."));
        m_pickButton->setToolTip(tr("Selects an external viewing program "));
        label_3->setText(tr("Application arguments"));
        m_argsEdit->setToolTip(tr("Command line to pass to the selected application.  %1 represents the output filename"));
        m_defaultButton->setText(tr("Default"));
        m_defaultButton->setToolTip(tr("Reset the command line to the default"));
        m_clearButton->setText(tr("Reset"));
        m_clearButton->setToolTip(tr("Reset this dialog to default"));
    }
};
