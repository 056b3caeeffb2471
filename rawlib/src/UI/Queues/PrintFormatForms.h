/*
 * Builds five independent sets of widgets, each by a setupUi that creates and names them, arranges
 * them in a grid and finishes with retranslateUi for the texts. The helpers in formparts create
 * the pieces that several forms share. None of the forms calls connectSlotsByName, so a class
 * using one has to make its own connections, apart from the two buttons that the caption dialog
 * connects itself. The print panels share member names such as m_colsSpin and m_scaleCropRadio,
 * but each has its own widgets.
 */
#pragma once
// Forms of the four print format panels and of the caption dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

namespace formparts {
// The best-fit switch (when asked for) and the two scale mode buttons, in one row.
inline void scaleRow(QWidget* w, QHBoxLayout* row, QCheckBox** bestfit, QRadioButton** crop, QRadioButton** reduce,
                     bool cropChecked)
{
    // A null bestfit means the panel has no such switch, as with the fixed size panel; the other
    // two callers pass the address of their member. crop and reduce are written without a check
    // and must not be null.
    if (bestfit) {
        *bestfit = new QCheckBox(w);
        (*bestfit)->setObjectName(QStringLiteral("m_bestfitBox"));
        row->addWidget(*bestfit);
    }
    *crop = new QRadioButton(w);
    (*crop)->setObjectName(QStringLiteral("m_scaleCropRadio"));
    (*crop)->setChecked(cropChecked);
    // Both radio buttons have w as parent, and Qt makes radio buttons of one parent exclusive, so
    // checking one clears the other without a button group. Another radio button placed directly
    // in w would join the same choice.
    row->addWidget(*crop);
    *reduce = new QRadioButton(w);
    (*reduce)->setObjectName(QStringLiteral("m_scaleReduceRadio"));
    (*reduce)->setChecked(!cropChecked);
    // The start states are opposites, so exactly one mode is selected from the beginning:
    // cropChecked false gives crop off and reduce on.
    row->addWidget(*reduce);
}
// No start value is set. A new spin box holds 0, which setRange moves into the range, so 1 to 16
// starts at 1 and 0 to 99 stays at 0. Callers that need another start set it afterwards.
inline QSpinBox* spin(QWidget* w, const char* name, int lo, int hi)
{
    auto* s = new QSpinBox(w);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
}
// The label is blank until the form's retranslateUi gives it a text, so a label added to a form
// needs a line there too.
inline QLabel* label(QWidget* w, const char* name)
{
    auto* l = new QLabel(w);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace formparts

// A single combo box for choosing a layout, with its label. The combo box gets no entries here;
// filling it is left to the code that uses the panel.
class Ui_CustomFormatWidget
{
public:
    QGridLayout* gridLayout;
    QLabel* label;
    QComboBox* m_customCombo;
    QHBoxLayout* horizontalLayout;

    void setupUi(QWidget* w)
    {
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("CustomFormatWidget"));
        gridLayout = new QGridLayout(w);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        label = formparts::label(w, "label");
        gridLayout->addWidget(label, 0, 0);
        m_customCombo = new QComboBox(w);
        m_customCombo->setObjectName(QStringLiteral("m_customCombo"));
        gridLayout->addWidget(m_customCombo, 0, 1);
        // The spacer's expanding height absorbs the spare space in row 1, which holds the combo
        // box at the top and pushes the row below to the bottom edge. The layout takes ownership
        // of the spacer.
        gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        gridLayout->addLayout(horizontalLayout, 2, 0, 1, 2);
        retranslateUi(w);
    }
    void retranslateUi(QWidget* w)
    {
        w->setWindowTitle(QCoreApplication::translate("CustomFormatWidget", "Custom"));
        label->setText(QCoreApplication::translate("CustomFormatWidget", "Layout"));
    }
};

// A grid of pictures described by columns, rows and spacing, with the scaling choice at the
// bottom. With both counts limited to 16, a page can have at most 16 x 16 = 256 cells.
class Ui_NxMFormatWidget
{
public:
    QGridLayout* gridLayout;
    QHBoxLayout* horizontalLayout_2;
    QLabel* m_colsLabel;
    QSpinBox* m_colsSpin;
    QLabel* m_rowsLabel;
    QSpinBox* m_rowsSpin;
    QLabel* m_insetsLabel;
    QSpinBox* m_insetsSpin;
    QHBoxLayout* horizontalLayout;
    QCheckBox* m_bestfitBox;
    QRadioButton* m_scaleCropRadio;
    QRadioButton* m_scaleReduceRadio;

    void setupUi(QWidget* w)
    {
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("NxMFormatWidget"));
        gridLayout = new QGridLayout(w);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        m_colsLabel = formparts::label(w, "m_colsLabel");
        m_colsSpin = formparts::spin(w, "m_colsSpin", 1, 16);
        m_rowsLabel = formparts::label(w, "m_rowsLabel");
        m_rowsSpin = formparts::spin(w, "m_rowsSpin", 1, 16);
        m_insetsLabel = formparts::label(w, "m_insetsLabel");
        m_insetsSpin = formparts::spin(w, "m_insetsSpin", 0, 99);
        // The list order is the order from left to right. The casts are needed because a braced
        // list in a range for must have one element type, and QLabel and QSpinBox pointers have
        // none in common by deduction.
        for (QWidget* c : {static_cast<QWidget*>(m_colsLabel), static_cast<QWidget*>(m_colsSpin),
                           static_cast<QWidget*>(m_rowsLabel), static_cast<QWidget*>(m_rowsSpin),
                           static_cast<QWidget*>(m_insetsLabel), static_cast<QWidget*>(m_insetsSpin)})
            horizontalLayout_2->addWidget(c);
        gridLayout->addLayout(horizontalLayout_2, 0, 0);
        gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // This panel starts with reduce selected and has the best-fit switch, which starts
        // unchecked.
        formparts::scaleRow(w, horizontalLayout, &m_bestfitBox, &m_scaleCropRadio, &m_scaleReduceRadio, false);
        gridLayout->addLayout(horizontalLayout, 2, 0);
        retranslateUi(w);
    }
    void retranslateUi(QWidget* w)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("NxMFormatWidget", s); };
        w->setWindowTitle(tr("NxM"));
        m_colsLabel->setText(tr("Columns"));
        m_rowsLabel->setText(tr("Rows"));
        m_insetsLabel->setText(tr("Spacing"));
        m_bestfitBox->setText(tr("Best fit"));
        m_scaleCropRadio->setText(tr("Scale crop"));
        m_scaleReduceRadio->setText(tr("Scale reduce"));
    }
};

// Print cells of a given size, picked from a list or entered as width and height, with the number
// of pictures per page. The size and unit lists are created empty here, and the two numbers do not
// carry a unit themselves.
class Ui_FixedSizeFormatWidget
{
public:
    QGridLayout* gridLayout;
    QComboBox* m_sizeCombo;
    QHBoxLayout* hboxLayout;
    QDoubleSpinBox* m_widthSpin;
    QLabel* m_xLabel;
    QDoubleSpinBox* m_heightSpin;
    QComboBox* m_unitsComboBox;
    QCheckBox* m_singleImageCheck;
    QLabel* m_picturesLabel;
    QSpinBox* m_picturesSpin;
    QHBoxLayout* horizontalLayout;
    QRadioButton* m_scaleCropRadio;
    QRadioButton* m_scaleReduceRadio;

    void setupUi(QWidget* w)
    {
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("FixedSizeFormatWidget"));
        gridLayout = new QGridLayout(w);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        m_sizeCombo = new QComboBox(w);
        m_sizeCombo->setObjectName(QStringLiteral("m_sizeCombo"));
        gridLayout->addWidget(m_sizeCombo, 0, 0, 1, 2);
        hboxLayout = new QHBoxLayout();
        hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
        // Width and height share everything but name and start value, so both have the same limits
        // and start as 4 x 6. The arrows move by 0.1 while typing allows two decimals, so 4.25 can
        // be entered but not reached by stepping from 4.
        auto size = [w](const char* name, double start) {
            auto* s = new QDoubleSpinBox(w);
            s->setObjectName(QLatin1String(name));
            s->setDecimals(2);
            s->setRange(0.5, 999.99);
            s->setSingleStep(0.1);
            s->setValue(start);
            return s;
        };
        m_widthSpin = size("m_widthSpin", 4);
        m_xLabel = formparts::label(w, "m_xLabel");
        m_heightSpin = size("m_heightSpin", 6);
        m_unitsComboBox = new QComboBox(w);
        m_unitsComboBox->setObjectName(QStringLiteral("m_unitsComboBox"));
        hboxLayout->addWidget(m_widthSpin);
        hboxLayout->addWidget(m_xLabel);
        hboxLayout->addWidget(m_heightSpin);
        hboxLayout->addWidget(m_unitsComboBox);
        gridLayout->addLayout(hboxLayout, 1, 0, 1, 2);
        m_singleImageCheck = new QCheckBox(w);
        m_singleImageCheck->setObjectName(QStringLiteral("m_singleImageCheck"));
        gridLayout->addWidget(m_singleImageCheck, 2, 0, 1, 2);
        m_picturesLabel = formparts::label(w, "m_picturesLabel");
        gridLayout->addWidget(m_picturesLabel, 3, 0);
        // The lowest value, 0, is displayed as "max" through the special value text set in
        // retranslateUi. Code reading the spin box gets 0 in that case and must not take it as a
        // request for no pictures.
        m_picturesSpin = formparts::spin(w, "m_picturesSpin", 0, 100);
        m_picturesSpin->setValue(0);
        gridLayout->addWidget(m_picturesSpin, 3, 1);
        gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // Passes null because this form has no m_bestfitBox, and starts with crop selected, unlike
        // the grid and contact panels.
        formparts::scaleRow(w, horizontalLayout, nullptr, &m_scaleCropRadio, &m_scaleReduceRadio, true);
        gridLayout->addLayout(horizontalLayout, 5, 0, 1, 2);
        retranslateUi(w);
    }
    void retranslateUi(QWidget* w)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("FixedSizeFormatWidget", s); };
        w->setWindowTitle(tr("Fixed"));
        m_xLabel->setText(tr("x"));
        m_singleImageCheck->setText(tr("One image per page"));
        m_singleImageCheck->setToolTip(tr("Use a single image in every print cell on each page"));
        m_picturesLabel->setText(tr("Pictures per page"));
        m_picturesLabel->setToolTip(tr("Number of image cells per page"));
        // Qt shows this text in place of the minimum, whatever the minimum is. Raising the lower
        // limit to 1 would make 1 read as "max" and leave 0 unreachable.
        m_picturesSpin->setSpecialValueText(tr("max"));
        m_scaleCropRadio->setText(tr("Scale crop"));
        m_scaleReduceRadio->setText(tr("Scale reduce"));
    }
};

// The same grid and scaling controls as Ui_NxMFormatWidget plus a caption group between them. Mind
// the layout names: gridLayout_2 is the outer layout of the panel, while gridLayout lies inside
// the group box.
class Ui_ContactFormatWidget
{
public:
    QGridLayout* gridLayout_2;
    QHBoxLayout* gridRow;
    QLabel* m_colsLabel;
    QSpinBox* m_colsSpin;
    QLabel* m_rowsLabel;
    QSpinBox* m_rowsSpin;
    QLabel* m_insetsLabel;
    QSpinBox* m_insetsSpin;
    QGroupBox* groupBox;
    QGridLayout* gridLayout;
    QLineEdit* m_captionEdit;
    QPushButton* m_editCaptionButton;
    QComboBox* m_sideCombo;
    QLabel* m_percentLabel;
    QSpinBox* m_percentSpin;
    QLabel* m_fontLabel;
    QSpinBox* m_fontSpin;
    QHBoxLayout* horizontalLayout;
    QCheckBox* m_bestfitBox;
    QRadioButton* m_scaleCropRadio;
    QRadioButton* m_scaleReduceRadio;

    void setupUi(QWidget* w)
    {
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("ContactFormatWidget"));
        gridLayout_2 = new QGridLayout(w);
        gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
        // Unlike the other layouts, this one gets no object name, so it can be reached through the
        // member but not by a search for its name.
        gridRow = new QHBoxLayout();
        m_colsLabel = formparts::label(w, "m_colsLabel");
        m_colsSpin = formparts::spin(w, "m_colsSpin", 1, 16);
        m_rowsLabel = formparts::label(w, "m_rowsLabel");
        m_rowsSpin = formparts::spin(w, "m_rowsSpin", 1, 16);
        m_insetsLabel = formparts::label(w, "m_insetsLabel");
        m_insetsSpin = formparts::spin(w, "m_insetsSpin", 0, 99);
        for (QWidget* c : {static_cast<QWidget*>(m_colsLabel), static_cast<QWidget*>(m_colsSpin),
                           static_cast<QWidget*>(m_rowsLabel), static_cast<QWidget*>(m_rowsSpin),
                           static_cast<QWidget*>(m_insetsLabel), static_cast<QWidget*>(m_insetsSpin)})
            gridRow->addWidget(c);
        gridLayout_2->addLayout(gridRow, 0, 0);

        groupBox = new QGroupBox(w);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        gridLayout = new QGridLayout(groupBox);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        // The caption controls are children of groupBox and not of the panel, so hiding or
        // disabling the group affects all of them together.
        m_captionEdit = new QLineEdit(groupBox);
        m_captionEdit->setObjectName(QStringLiteral("m_captionEdit"));
        gridLayout->addWidget(m_captionEdit, 0, 0, 1, 4);
        m_editCaptionButton = new QPushButton(groupBox);
        m_editCaptionButton->setObjectName(QStringLiteral("m_editCaptionButton"));
        gridLayout->addWidget(m_editCaptionButton, 0, 4);
        m_sideCombo = new QComboBox(groupBox);
        m_sideCombo->setObjectName(QStringLiteral("m_sideCombo"));
        m_sideCombo->setStyleSheet(QStringLiteral("padding-left:5px"));
        // Four blank entries reserve the indexes that retranslateUi names: 0 top, 1 bottom, 2
        // left, 3 right. setItemText does not create entries, so a fifth side needs this count
        // raised as well.
        for (int i = 0; i < 4; ++i)
            m_sideCombo->addItem(QString());
        gridLayout->addWidget(m_sideCombo, 1, 0);
        m_percentLabel = new QLabel(groupBox);
        m_percentLabel->setObjectName(QStringLiteral("m_percentLabel"));
        gridLayout->addWidget(m_percentLabel, 1, 1);
        m_percentSpin = formparts::spin(groupBox, "m_percentSpin", 0, 100);
        m_percentSpin->setValue(10);
        // The suffix is display only: the box shows 10% while value() returns 10.
        m_percentSpin->setSuffix(QStringLiteral("%"));
        gridLayout->addWidget(m_percentSpin, 1, 2);
        m_fontLabel = new QLabel(groupBox);
        m_fontLabel->setObjectName(QStringLiteral("m_fontLabel"));
        gridLayout->addWidget(m_fontLabel, 2, 1);
        // No value is set, so the box starts at its minimum of 5, and that minimum is displayed as
        // "Auto". Reading it then gives 5, not 0, so code that treats automatic size specially has
        // to compare with the minimum. The smallest size shown as a number is 6.
        m_fontSpin = formparts::spin(groupBox, "m_fontSpin", 5, 48);
        gridLayout->addWidget(m_fontSpin, 2, 2);
        gridLayout_2->addWidget(groupBox, 1, 0);

        gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        formparts::scaleRow(w, horizontalLayout, &m_bestfitBox, &m_scaleCropRadio, &m_scaleReduceRadio, false);
        gridLayout_2->addLayout(horizontalLayout, 3, 0);
        // Has to follow the creation of all widgets, because retranslateUi uses their pointers
        // without checking them.
        retranslateUi(w);
    }
    void retranslateUi(QWidget* w)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("ContactFormatWidget", s); };
        w->setWindowTitle(tr("Contact"));
        m_colsLabel->setText(tr("Columns"));
        m_rowsLabel->setText(tr("Rows"));
        m_insetsLabel->setText(tr("Spacing"));
        groupBox->setTitle(tr("Caption"));
        m_editCaptionButton->setText(tr("..."));
        m_editCaptionButton->setToolTip(tr("Edit caption"));
        m_sideCombo->setItemText(0, tr("Top"));
        m_sideCombo->setItemText(1, tr("Bottom"));
        m_sideCombo->setItemText(2, tr("Left"));
        m_sideCombo->setItemText(3, tr("Right"));
        m_percentLabel->setText(tr("Size"));
        m_fontLabel->setText(tr("Font size"));
        m_fontSpin->setSpecialValueText(tr("Auto"));
        m_bestfitBox->setText(tr("Best fit"));
        m_scaleCropRadio->setText(tr("Scale crop"));
        m_scaleReduceRadio->setText(tr("Scale reduce"));
    }
};

// A small dialog with a text field of several lines, in contrast to the one-line m_captionEdit of
// the contact panel. It only collects the text; reading m_edit after the dialog is accepted is up
// to the caller.
class Ui_CaptionEditDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* m_label;
    QTextEdit* m_edit;
    QPushButton* m_cancelButton;
    QPushButton* m_okButton;

    void setupUi(QDialog* d)
    {
        if (d->objectName().isEmpty())
            d->setObjectName(QStringLiteral("CaptionEditDialog"));
        gridLayout = new QGridLayout(d);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        m_label = formparts::label(d, "m_label");
        gridLayout->addWidget(m_label, 0, 0, 1, 2);
        m_edit = new QTextEdit(d);
        m_edit->setObjectName(QStringLiteral("m_edit"));
        gridLayout->addWidget(m_edit, 1, 0, 1, 2);
        m_cancelButton = new QPushButton(d);
        m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
        // The buttons are placed by hand, so Cancel is in the first column and OK in the second on
        // every platform, where a QDialogButtonBox would follow the platform's own order.
        gridLayout->addWidget(m_cancelButton, 2, 0);
        m_okButton = new QPushButton(d);
        m_okButton->setObjectName(QStringLiteral("m_okButton"));
        gridLayout->addWidget(m_okButton, 2, 1);
        retranslateUi(d);
        // setupUi takes a QDialog rather than a QWidget because it needs these two slots. Both are
        // virtual, so an override in a derived dialog runs when the button is clicked.
        QObject::connect(m_cancelButton, &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(m_okButton, &QPushButton::clicked, d, &QDialog::accept);
    }
    void retranslateUi(QDialog* d)
    {
        // The first argument is the translation context and has to match the one in the
        // translation files; without a match Qt returns the English text unchanged.
        auto tr = [](const char* s) { return QCoreApplication::translate("CaptionEditDialog", s); };
        d->setWindowTitle(tr("Caption"));
        m_label->setText(tr("Enter a caption"));
        m_cancelButton->setText(tr("Cancel"));
        m_okButton->setText(tr("OK"));
    }
};
