/*
 * Builds the widgets of the export dialog on a four-column grid: a destination row on top, a frame
 * across the whole width below it, and the buttons at the bottom right. setupUi creates and names
 * everything, has retranslateUi fill in the texts, and only then connects signals to slots. The
 * frame gets a grid of its own that stays empty here, ready for the output settings.
 */
#pragma once
// Form of the export files dialog: the destination row, the framed output settings and OK/Cancel.

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The pointers have no initial value, so none may be read before setupUi has run. The widgets
// belong to the dialog through Qt's parent chain; this class deletes nothing.
class Ui_ExportFilesDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label;
    QComboBox* m_exportCombo;
    QLineEdit* m_exportPathEdit;
    QPushButton* m_browseButton;
    QFrame* widget;
    QGridLayout* gridLayout_2;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given the dialog is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ExportFilesDialog"));
        dialog->resize(893, 516);
        dialog->setMinimumSize(QSize(893, 516));
        QFont font;
        font.setPointSize(11);
        font.setBold(false);
        font.setWeight(50);
        dialog->setFont(font);
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setMinimumSize(QSize(0, 31));
        gridLayout->addWidget(label, 0, 0);
        m_exportCombo = new QComboBox(dialog);
        m_exportCombo->setObjectName(QStringLiteral("m_exportCombo"));
        m_exportCombo->setMinimumSize(QSize(0, 31));
        gridLayout->addWidget(m_exportCombo, 0, 1);
        m_exportPathEdit = new QLineEdit(dialog);
        m_exportPathEdit->setObjectName(QStringLiteral("m_exportPathEdit"));
        m_exportPathEdit->setMinimumSize(QSize(0, 31));
        gridLayout->addWidget(m_exportPathEdit, 0, 2);
        m_browseButton = new QPushButton(dialog);
        m_browseButton->setObjectName(QStringLiteral("m_browseButton"));
        m_browseButton->setMinimumSize(QSize(0, 31));
        gridLayout->addWidget(m_browseButton, 0, 3);
        widget = new QFrame(dialog);
        widget->setObjectName(QStringLiteral("widget"));
        widget->setFrameShape(QFrame::Box);
        widget->setFrameShadow(QFrame::Raised);
        gridLayout_2 = new QGridLayout(widget);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        // Row 1, column 0, one row high and four columns wide, so the frame lies under the whole
        // destination row.
        gridLayout->addWidget(widget, 1, 0, 1, 4);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setMinimumSize(QSize(0, 41));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        gridLayout->addWidget(buttonBox, 2, 2, 1, 2);
        // Filling the empty combo moves its current index from -1 to 0. As the slots are connected
        // by name further down, on_m_exportCombo_currentIndexChanged does not run during setup.
        retranslateUi(dialog);
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
        // Matches slots such as on_m_browseButton_pressed to children by object name, so renaming
        // a widget above silently cuts its slot off.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("ExportFilesDialog", s, nullptr); };
        dialog->setWindowTitle(tr("Dialog"));
        label->setText(tr("Export To:"));
        // Without the clear, a second call would append the two entries again. The refill puts the
        // selection back to index 0.
        m_exportCombo->clear();
        m_exportCombo->insertItems(0, QStringList() << tr("Source Folder") << tr("Choose Folder"));
        m_browseButton->setText(tr("Browse"));
    }
};

namespace Ui {
class ExportFilesDialog : public Ui_ExportFilesDialog {};
} // namespace Ui
