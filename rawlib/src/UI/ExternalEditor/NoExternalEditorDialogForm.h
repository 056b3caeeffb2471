/*
 * Builds the dialog's widgets and layouts in setupUi and keeps a plain pointer to them for the
 * owner. Widgets get the dialog as parent and inner layouts are added to outer ones, so Qt frees
 * them with the dialog and this class deletes nothing. Texts come last, through retranslateUi,
 * which can run again by itself. The editor and color space boxes are left empty for other code to
 * fill.
 */
#pragma once
// Form of the dialog shown when an editor is asked for and none is configured: the application's
// picture beside the question and the four editor controls, over OK, Cancel and a third button.

#include "UI/ExternalEditor/ExternalEditorUiForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

// The pointers have no initialisers, so none may be read before setupUi has run.
class Ui_NoExternalEditorDialog
{
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_2;
    QVBoxLayout* verticalLayout_2;
    QLabel* lblIcon;
    QSpacerItem* verticalSpacer;
    QVBoxLayout* QuestionLayout;
    QLabel* lblText;
    QLabel* lblInfoText;
    QGridLayout* gridLayout;
    QLabel* label;
    QComboBox* cbbEditor;
    QLabel* label_2;
    QComboBox* cbbFileFormat;
    QLabel* label_4;
    QComboBox* cbbColorSpace;
    QLabel* label_3;
    QSpinBox* spinDpi;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        // A name the caller has already set is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("NoExternalEditorDialog"));
        dialog->setModal(true);
        dialog->resize(450, 270);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // Made without a parent, because a widget has one top-level layout and verticalLayout
        // already is the dialog's; addLayout below hands this one over.
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 20);

        verticalLayout_2 = new QVBoxLayout();
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        lblIcon = new QLabel(dialog);
        lblIcon->setObjectName(QStringLiteral("lblIcon"));
        lblIcon->setMaximumSize(48, 48);
        verticalLayout_2->addWidget(lblIcon);
        // Takes up the spare height under the picture, so the picture stays at the top when the
        // question column is taller.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_2->addItem(verticalSpacer);
        horizontalLayout_2->addLayout(verticalLayout_2);

        QuestionLayout = new QVBoxLayout();
        QuestionLayout->setObjectName(QStringLiteral("QuestionLayout"));
        QuestionLayout->setSpacing(15);
        lblText = new QLabel(dialog);
        lblText->setObjectName(QStringLiteral("lblText"));
        // Starts from the label's own font, so family and size still follow the application and
        // just the weight changes.
        QFont bold = lblText->font();
        bold.setBold(true);
        lblText->setFont(bold);
        setupTextLabel(lblText);
        QuestionLayout->addWidget(lblText);
        lblInfoText = new QLabel(dialog);
        lblInfoText->setObjectName(QStringLiteral("lblInfoText"));
        setupTextLabel(lblInfoText);
        QuestionLayout->addWidget(lblInfoText);

        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setVerticalSpacing(6);
        // Captions go into column 0 and controls into column 2; column 1 holds nothing. The
        // numbers in the names don't follow the rows: label_4 is in row 2 and label_3 in row 3.
        label = rightLabel(dialog, QStringLiteral("label"));
        gridLayout->addWidget(label, 0, 0);
        cbbEditor = new QComboBox(dialog);
        cbbEditor->setObjectName(QStringLiteral("cbbEditor"));
        gridLayout->addWidget(cbbEditor, 0, 2);
        label_2 = rightLabel(dialog, QStringLiteral("label_2"));
        gridLayout->addWidget(label_2, 1, 0);
        cbbFileFormat = new QComboBox(dialog);
        cbbFileFormat->setObjectName(QStringLiteral("cbbFileFormat"));
        gridLayout->addWidget(cbbFileFormat, 1, 2);
        label_4 = rightLabel(dialog, QStringLiteral("label_4"));
        gridLayout->addWidget(label_4, 2, 0);
        cbbColorSpace = new QComboBox(dialog);
        cbbColorSpace->setObjectName(QStringLiteral("cbbColorSpace"));
        gridLayout->addWidget(cbbColorSpace, 2, 2);
        label_3 = rightLabel(dialog, QStringLiteral("label_3"));
        gridLayout->addWidget(label_3, 3, 0);
        spinDpi = new QSpinBox(dialog);
        // The helper belongs to the preferences page's form, so a change to it reaches this dialog
        // too.
        Ui_ExternalEditorUi::setupDpiBox(spinDpi);
        gridLayout->addWidget(spinDpi, 3, 2);
        QuestionLayout->addLayout(gridLayout);
        horizontalLayout_2->addLayout(QuestionLayout);
        verticalLayout->addLayout(horizontalLayout_2);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        // The platform's style decides the order in which these appear, so look a button up with
        // button() and not by position.
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset);
        verticalLayout->addWidget(buttonBox);

        // Puts the second widget right after the first in the focus chain, so the three calls have
        // to follow the wanted order: editor, format, color space, dpi.
        QWidget::setTabOrder(cbbEditor, cbbFileFormat);
        QWidget::setTabOrder(cbbFileFormat, cbbColorSpace);
        QWidget::setTabOrder(cbbColorSpace, spinDpi);

        // Writes to the labels, the format box and the spin box, so it has to wait until they
        // exist.
        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("NoExternalEditorDialog", "Dialog"));
        lblText->setText(QCoreApplication::translate("NoExternalEditorDialog", "The editor is not configured."));
        lblInfoText->setText(QCoreApplication::translate(
            "NoExternalEditorDialog",
            "The editor can be configured in the Preferences. Would you like to configure it now?"));
        label->setText(QCoreApplication::translate("NoExternalEditorDialog", "Editor:"));
        label_2->setText(QCoreApplication::translate("NoExternalEditorDialog", "File Format:"));
        label_4->setText(QCoreApplication::translate("NoExternalEditorDialog", "Color Space:"));
        label_3->setText(QCoreApplication::translate("NoExternalEditorDialog", "dpi"));
        // Emptied first, or a second call would leave four entries. The choice is lost as well:
        // the first item added to an empty box becomes current, so position 0 is shown again.
        cbbFileFormat->clear();
        // The order counts, as the choice is read by position: 0 is stored as file format 1
        // (8-bit) and 1 as file format 2 (16-bit).
        cbbFileFormat->addItem(QCoreApplication::translate("NoExternalEditorDialog", "TIFF (8-bit)"));
        cbbFileFormat->addItem(QCoreApplication::translate("NoExternalEditorDialog", "TIFF (16-bit)"));
        spinDpi->setPrefix(QString());
        spinDpi->setSuffix(QString());
    }

private:
    static void setupTextLabel(QLabel* l)
    {
        l->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        // Makes Qt open a clicked link itself instead of emitting linkActivated.
        l->setOpenExternalLinks(true);
    }
    static QLabel* rightLabel(QWidget* parent, const QString& name)
    {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        // Without AlignAbsolute, Qt mirrors this in right-to-left layouts, so the caption stays
        // next to its control.
        l->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        return l;
    }
};

namespace Ui {
// Adds nothing but the Ui:: name; the base stays in the global namespace, where the dialog's
// header declares it ahead.
class NoExternalEditorDialog : public Ui_NoExternalEditorDialog
{
};
} // namespace Ui
