/*
 * Builds the dialog's widgets into a four-column grid and gives them their texts. setupUi creates
 * and names the widgets, calls retranslateUi for the wording and connects signals only after that,
 * so nothing set while building runs a slot of the dialog. The object names matter as much as the
 * members, because slots such as on_m_dstBrowseButton_pressed are matched to their widgets by
 * name.
 */
#pragma once
// Form of the batch settings dialog: the batch name, where the output goes (mode, folder,
// Browse), one tab per output and OK / Cancel.

#include "UI/Queues/ExportTabWidget.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// NewBatchSettingsDialog inherits this beside QDialog and so reaches the widgets as its own
// members. The pointers hold no usable value until setupUi has run. The widgets belong to their Qt
// parents, so nothing is deleted here.
class Ui_NewBatchSettingsDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* m_batchLabel;
    QLineEdit* m_batchEdit;
    QLabel* label;
    QComboBox* m_exportCombo;
    QLineEdit* m_dstDirEdit;
    QPushButton* m_dstBrowseButton;
    ExportTabWidget* m_outputTabs;
    QWidget* tab;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("NewBatchSettingsDialog"));
        // Starting from the dialog's current font keeps its family; only size and weight change,
        // and the child widgets inherit the result.
        QFont font = dialog->font();
        font.setPointSize(11);
        font.setBold(false);
        font.setWeight(QFont::Normal);
        dialog->setFont(font);
        dialog->setMinimumSize(QSize(883, 546));
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(4);
        gridLayout->setContentsMargins(4, 4, 4, 4);

        m_batchLabel = new QLabel(dialog);
        m_batchLabel->setObjectName(QStringLiteral("m_batchLabel"));
        m_batchLabel->setWordWrap(false);
        gridLayout->addWidget(m_batchLabel, 0, 0);
        m_batchEdit = new QLineEdit(dialog);
        m_batchEdit->setObjectName(QStringLiteral("m_batchEdit"));
        gridLayout->addWidget(m_batchEdit, 0, 1, 1, 3);

        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        gridLayout->addWidget(label, 1, 0);
        m_exportCombo = new QComboBox(dialog);
        m_exportCombo->setObjectName(QStringLiteral("m_exportCombo"));
        // These entries are blank until retranslateUi names them by index. Adding the first one
        // moves the current index from -1 to 0 and emits currentIndexChanged, which reaches no
        // slot because connectSlotsByName has not run yet.
        for (int i = 0; i < 4; ++i)
            m_exportCombo->addItem(QString());
        gridLayout->addWidget(m_exportCombo, 1, 1);
        m_dstDirEdit = new QLineEdit(dialog);
        m_dstDirEdit->setObjectName(QStringLiteral("m_dstDirEdit"));
        gridLayout->addWidget(m_dstDirEdit, 1, 2);
        m_dstBrowseButton = new QPushButton(dialog);
        m_dstBrowseButton->setObjectName(QStringLiteral("m_dstBrowseButton"));
        gridLayout->addWidget(m_dstBrowseButton, 1, 3);

        m_outputTabs = new ExportTabWidget(dialog);
        m_outputTabs->setObjectName(QStringLiteral("m_outputTabs"));
        m_outputTabs->setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: left; }"));
        m_outputTabs->setElideMode(Qt::ElideNone);
        m_outputTabs->setUsesScrollButtons(true);
        tab = new QWidget();
        tab->setObjectName(QStringLiteral("tab"));
        m_outputTabs->addTab(tab, QString());
        gridLayout->addWidget(m_outputTabs, 2, 0, 1, 4);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        gridLayout->addWidget(buttonBox, 3, 0, 1, 4);

        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        m_outputTabs->setCurrentIndex(0);
        QWidget::setTabOrder(m_outputTabs, buttonBox);
        // Has to come after every widget is created and named: it searches the dialog's children
        // and ties each on_name_signal slot to the child with that name. A widget added later, or
        // renamed without its slot, would stay unconnected.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        auto tr = [](const char* text) { return QCoreApplication::translate("NewBatchSettingsDialog", text); };
        dialog->setWindowTitle(tr("Batch Output Settings"));
        m_batchLabel->setText(tr("Batch Name"));
        m_batchLabel->setToolTip(tr("Select a name for this batch."));
        m_batchEdit->setToolTip(tr("Select a name for this batch"));
        label->setText(tr("Export To:"));
        // The position is the number that on_m_exportCombo_currentIndexChanged receives, so "Ask
        // Before Export" arrives there as 2. Reordering these texts changes what each number means
        // to that slot.
        m_exportCombo->setItemText(0, tr("Source Folder"));
        m_exportCombo->setItemText(1, tr("Choose Folder"));
        m_exportCombo->setItemText(2, tr("Ask Before Export"));
        m_exportCombo->setItemText(3, tr("Ask Once Per Session"));
        m_dstDirEdit->setToolTip(tr("Destination directory"));
        m_dstDirEdit->setWhatsThis(
            tr("<h3>Destination Directory</h3><p>This specifies the directory where output file is saved. "
               "If Fixed is selected, the file is saved to exactly this directory. If Relative is selected, "
               "a subdirectory is created below the directory of the input file and the file is saved "
               "there.</p>"));
        m_dstBrowseButton->setText(tr("Browse"));
        m_dstBrowseButton->setToolTip(tr("Click to browse directories"));
        // The page is looked up instead of assuming index 0, so the title follows it if tabs are
        // moved.
        m_outputTabs->setTabText(m_outputTabs->indexOf(tab), tr("JPEG"));
    }
};
