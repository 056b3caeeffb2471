/*
 * Creates the prompt's widgets and layouts, sets their texts and connects the buttons in setupUi,
 * which has to run before any member is used. The job name list starts empty and is left for the
 * dialog class to fill. retranslateUi can run again later to renew the texts alone.
 */
#pragma once
// Form of the job name prompt: the job name list and the "Reset job sequence" switch over OK and
// Cancel.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

class Ui_JobNamePrompt
{
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* jobName_label;
    QComboBox* m_JobNameCombo;
    QCheckBox* m_resetJobSeq;
    QHBoxLayout* horizontalLayout_2;
    // A spacer is no QObject and has no parent; the layout it is added to deletes it.
    QSpacerItem* spacerItem;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("JobNamePrompt"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // Made without a parent; addLayout below hands it to verticalLayout.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        jobName_label = new QLabel(dialog);
        jobName_label->setObjectName(QStringLiteral("jobName_label"));
        horizontalLayout->addWidget(jobName_label);
        m_JobNameCombo = new QComboBox(dialog);
        m_JobNameCombo->setObjectName(QStringLiteral("m_JobNameCombo"));
        // Editable, so a new job name can be typed as well as picked.
        m_JobNameCombo->setEditable(true);
        // A typed name confirmed with Return becomes the first entry of this list, which lasts as
        // long as the combo box.
        m_JobNameCombo->setInsertPolicy(QComboBox::InsertAtTop);
        m_JobNameCombo->setFrame(true);
        m_JobNameCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        horizontalLayout->addWidget(m_JobNameCombo);
        verticalLayout->addLayout(horizontalLayout);
        m_resetJobSeq = new QCheckBox(dialog);
        m_resetJobSeq->setObjectName(QStringLiteral("m_resetJobSeq"));
        m_resetJobSeq->setChecked(false);
        verticalLayout->addWidget(m_resetJobSeq);
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        // Takes up the spare width and so pushes the buttons to the right edge.
        spacerItem = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(spacerItem);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        horizontalLayout_2->addWidget(buttonBox);
        verticalLayout->addLayout(horizontalLayout_2);

        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // Done before the slots are connected by name, so no such slot can see an index change
        // from here.
        m_JobNameCombo->setCurrentIndex(-1);
        QMetaObject::connectSlotsByName(dialog);
    }

    // Leaves the job name and the check box state untouched, so JobNamePrompt::languageChange can
    // call it while the prompt is in use.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("JobNamePrompt", "Select a Job Name"));
        jobName_label->setText(QCoreApplication::translate("JobNamePrompt", "Job Name"));
        m_resetJobSeq->setText(QCoreApplication::translate("JobNamePrompt", "Reset job sequence"));
    }
};
