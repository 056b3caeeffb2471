/*
 * Creates the controls on a grid of four columns, labels in column 0 and fields across columns 1
 * to 3, and then wires them to the dialog. Part of the wiring is explicit; the rest comes from
 * connectSlotsByName, which pairs each object name with a slot called on_name_signal. An object
 * name is therefore part of the behaviour: changing one without its slot silently cuts the
 * connection. setupUi expects a dialog class with an updatePreview() slot and must run before any
 * of the pointers is used.
 */
#pragma once
// Form of the "Rename Versions" dialog: template choice and text, its preview, the job name, the
// "[rseq]" start and the switches over OK and Cancel.

#include "UI/Panels/CIconButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// Holds plain pointers to widgets that the dialog owns as their Qt parent, so nothing here needs
// deleting.
class Ui_RenameDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label_6;
    QComboBox* renameCombo;
    CIconButton* addRenameButton;
    QLabel* label;
    // Holds the template itself; the combo above only fills it.
    QLineEdit* renameStringEdit;
    QLabel* label_2;
    QLabel* previewLabel;
    QLabel* m_jobname_label;
    // Editable, so the job name is the current text, whether or not it is in the list.
    QComboBox* m_JobNameCombo;
    QLabel* rseqLabel;
    QSpinBox* seqSpinBox;
    QCheckBox* m_resetJobSeq;
    QCheckBox* childVersionsCheck;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        // Keeps a name that the dialog's constructor has already set.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("RenameDialog"));
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        const Qt::Alignment rightCentred = Qt::AlignRight | Qt::AlignVCenter;

        label_6 = new QLabel(dialog);
        label_6->setObjectName(QStringLiteral("label_6"));
        label_6->setAlignment(rightCentred);
        label_6->setTextInteractionFlags(Qt::NoTextInteraction);
        gridLayout->addWidget(label_6, 0, 0);
        renameCombo = new QComboBox(dialog);
        renameCombo->setObjectName(QStringLiteral("renameCombo"));
        // Only listed formats can be picked here; free text belongs in renameStringEdit.
        renameCombo->setEditable(false);
        // Equal minimum and maximum fix the height at 24 pixels.
        renameCombo->setMinimumHeight(24);
        renameCombo->setMaximumHeight(24);
        gridLayout->addWidget(renameCombo, 0, 1, 1, 2);
        addRenameButton = new CIconButton(dialog);
        addRenameButton->setObjectName(QStringLiteral("addRenameButton"));
        addRenameButton->setMaximumSize(QSize(16, 16));
        gridLayout->addWidget(addRenameButton, 0, 3);

        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setAlignment(rightCentred);
        gridLayout->addWidget(label, 1, 0);
        renameStringEdit = new QLineEdit(dialog);
        renameStringEdit->setObjectName(QStringLiteral("renameStringEdit"));
        gridLayout->addWidget(renameStringEdit, 1, 1, 1, 3);

        label_2 = new QLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        label_2->setAlignment(rightCentred);
        gridLayout->addWidget(label_2, 2, 0);
        previewLabel = new QLabel(dialog);
        previewLabel->setObjectName(QStringLiteral("previewLabel"));
        gridLayout->addWidget(previewLabel, 2, 1, 1, 3);

        m_jobname_label = new QLabel(dialog);
        m_jobname_label->setObjectName(QStringLiteral("m_jobname_label"));
        m_jobname_label->setAlignment(rightCentred);
        m_jobname_label->setTextInteractionFlags(Qt::NoTextInteraction);
        gridLayout->addWidget(m_jobname_label, 3, 0);
        m_JobNameCombo = new QComboBox(dialog);
        m_JobNameCombo->setObjectName(QStringLiteral("m_JobNameCombo"));
        // A new job can be typed as well as picked. Typing reports through editTextChanged and
        // picking through currentIndexChanged, and the dialog has a slot for each.
        m_JobNameCombo->setEditable(true);
        m_JobNameCombo->setInsertPolicy(QComboBox::InsertAtTop);
        m_JobNameCombo->setFrame(true);
        gridLayout->addWidget(m_JobNameCombo, 3, 1, 1, 3);

        rseqLabel = new QLabel(dialog);
        rseqLabel->setObjectName(QStringLiteral("rseqLabel"));
        gridLayout->addWidget(rseqLabel, 4, 0);
        seqSpinBox = new QSpinBox(dialog);
        seqSpinBox->setObjectName(QStringLiteral("seqSpinBox"));
        // The spin box itself enforces the range, so the preview never gets a negative start or
        // one above 10000.
        seqSpinBox->setRange(0, 10000);
        // Set before valueChanged is connected, so the starting value triggers no preview.
        seqSpinBox->setValue(1);
        seqSpinBox->setFrame(true);
        seqSpinBox->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(seqSpinBox, 4, 1);
        m_resetJobSeq = new QCheckBox(dialog);
        m_resetJobSeq->setObjectName(QStringLiteral("m_resetJobSeq"));
        // Takes columns 2 and 3 and so shares row 4 with the sequence start.
        gridLayout->addWidget(m_resetJobSeq, 4, 2, 1, 2);

        childVersionsCheck = new QCheckBox(dialog);
        childVersionsCheck->setObjectName(QStringLiteral("childVersionsCheck"));
        gridLayout->addWidget(childVersionsCheck, 5, 0, 1, 4);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        gridLayout->addWidget(buttonBox, 6, 0, 1, 4);

        retranslateUi(dialog);
        // Sets the keyboard order step by step, each call linking two neighbours: format,
        // template, job name, sequence start, reset, versions, buttons.
        QWidget::setTabOrder(renameCombo, renameStringEdit);
        QWidget::setTabOrder(renameStringEdit, m_JobNameCombo);
        QWidget::setTabOrder(m_JobNameCombo, seqSpinBox);
        QWidget::setTabOrder(seqSpinBox, m_resetJobSeq);
        QWidget::setTabOrder(m_resetJobSeq, childVersionsCheck);
        QWidget::setTabOrder(childVersionsCheck, buttonBox);

        // Connected before connectSlotsByName adds on_buttonBox_accepted, so accept() runs first
        // and the named slot second. Both run within the same signal, so a caller blocked in
        // exec() gets control back only after the inputs are saved and the template is complete.
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
        // The string form is needed because dialog is known here only as a QDialog, which has no
        // updatePreview. The slot is looked up at run time, so renaming it gives a warning when
        // the program runs and no compile error.
        QObject::connect(renameStringEdit, SIGNAL(textChanged(QString)), dialog, SLOT(updatePreview()));
        QObject::connect(seqSpinBox, SIGNAL(valueChanged(int)), dialog, SLOT(updatePreview()));
        // The list is still empty and the named slots are not connected yet, so this starts no
        // preview.
        m_JobNameCombo->setCurrentIndex(-1);
        // Must come after every setObjectName call, as it finds the children by those names.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Also puts the placeholder back into previewLabel, so a call on an open dialog hides the
    // current preview until updatePreview runs again.
    void retranslateUi(QDialog* dialog)
    {
        // Fixes the translation context, so the texts are looked up under "RenameDialog" whatever
        // class calls this.
        auto tr = [](const char* text) { return QCoreApplication::translate("RenameDialog", text); };
        dialog->setWindowTitle(tr("Rename Versions"));
        label_6->setText(tr("Format: "));
        renameCombo->setToolTip(tr("Select a renaming format for the output images."));
        addRenameButton->setToolTip(tr("Save format"));
        label->setText(tr("New Name: "));
        // The tag makes Qt show the tooltip as rich text, where line breaks need br tags.
        renameStringEdit->setToolTip(
            tr("The filename or renaming format<br><b>[oext]</b> will be replaced with the original file extension.  "
               "See the documentation for more on renaming formats."));
        label_2->setText(tr("Preview: "));
        previewLabel->setText(tr("Preview"));
        previewLabel->setToolTip(tr("Preview the selected renaming format"));
        m_jobname_label->setText(tr("Job name:"));
        rseqLabel->setText(tr("Next [rseq]"));
        rseqLabel->setToolTip(tr("<b>[rseq]</b> will be replaced with a sequence number. The number to the right<br>"
                                 "Use [4rseq] specifies that the sequence number be four digits long (0001,0002,etc)."));
        seqSpinBox->setToolTip(tr("Starting value for the [rseq] renaming value"));
        m_resetJobSeq->setText(tr("Reset [jobseq]"));
        childVersionsCheck->setText(tr("Rename all Versions derived from Master Versions"));
        // Plain text without tags, so here the line break is a newline character.
        childVersionsCheck->setToolTip(tr("Check this option to rename all versions derived from\n"
                                          "a single Master Version with a single renaming format"));
    }
};

namespace Ui {
// Puts the form in the Ui namespace, so the dialog class can carry the same name and inherit from
// it without a clash.
class RenameDialog : public Ui_RenameDialog
{
};
} // namespace Ui
