/*
 * Builds the widgets of the page in code and fills in their texts in a separate step that can be
 * repeated. setupUi() creates the controls as children of the page, arranges them in a three-row
 * grid, then calls retranslateUi() and connects slots by object name. The set-up of the dpi box is
 * static, so that another form can share it without an instance.
 */
#pragma once
// Form of the "External Editor" preferences page: editor, file format with its resolution, and
// colour space, in a grid above a spacer.

#include "UI/Panels/CIconButton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

// Holds plain pointers without owning them: the page deletes its child widgets and its layout. The
// pointers are unset until setupUi() has run and must not be used after the page is gone.
class Ui_ExternalEditorUi
{
public:
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QLabel* label;
    QComboBox* cbbEditor;
    CIconButton* btnClear;
    QLabel* label_2;
    QComboBox* cbbFileFormat;
    QSpinBox* spinDpi;
    QLabel* label_3;
    QLabel* label_4;
    QComboBox* cbbColorSpace;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* page)
    {
        // A name the caller has already given to the page is kept.
        if (page->objectName().isEmpty())
            page->setObjectName(QStringLiteral("ExternalEditorUi"));
        verticalLayout = new QVBoxLayout(page);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // Created without a parent; addLayout() further down places it in the page's layout, which
        // then owns it.
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        label = new QLabel(page);
        label->setObjectName(QStringLiteral("label"));
        label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        gridLayout->addWidget(label, 0, 0);
        cbbEditor = new QComboBox(page);
        cbbEditor->setObjectName(QStringLiteral("cbbEditor"));
        cbbEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        gridLayout->addWidget(cbbEditor, 0, 1);
        btnClear = new CIconButton(page);
        btnClear->setObjectName(QStringLiteral("btnClear"));
        gridLayout->addWidget(btnClear, 0, 2, Qt::AlignLeft);

        label_2 = new QLabel(page);
        label_2->setObjectName(QStringLiteral("label_2"));
        label_2->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        gridLayout->addWidget(label_2, 1, 0);
        cbbFileFormat = new QComboBox(page);
        cbbFileFormat->setObjectName(QStringLiteral("cbbFileFormat"));
        cbbFileFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        gridLayout->addWidget(cbbFileFormat, 1, 1);
        spinDpi = new QSpinBox(page);
        // Also sets the object name, which is why no setObjectName() call stands here as for the
        // other controls.
        setupDpiBox(spinDpi);
        gridLayout->addWidget(spinDpi, 1, 2);
        label_3 = new QLabel(page);
        label_3->setObjectName(QStringLiteral("label_3"));
        gridLayout->addWidget(label_3, 1, 3);

        label_4 = new QLabel(page);
        label_4->setObjectName(QStringLiteral("label_4"));
        label_4->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        gridLayout->addWidget(label_4, 2, 0);
        cbbColorSpace = new QComboBox(page);
        cbbColorSpace->setObjectName(QStringLiteral("cbbColorSpace"));
        cbbColorSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        gridLayout->addWidget(cbbColorSpace, 2, 1);

        verticalLayout->addLayout(gridLayout);
        // The only item that expands vertically, so spare height collects below the grid and the
        // rows stay at the top.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer);

        retranslateUi(page);
        // Connects slots of the page named on_<object name>_<signal>. It must come after the
        // controls are created and named, since it finds them by name, and renaming one silently
        // drops such a connection. Running after retranslateUi() also keeps the first filling of
        // the format box from reaching those slots.
        QMetaObject::connectSlotsByName(page);
    }

    // The dpi box of both editor forms: 0 to 10000, no arrows, narrow.
    static void setupDpiBox(QSpinBox* box)
    {
        box->setObjectName(QStringLiteral("spinDpi"));
        box->setRange(0, 10000);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setMaximumWidth(63);
    }

    void retranslateUi(QWidget* page)
    {
        page->setWindowTitle(QString());
        label->setText(QCoreApplication::translate("ExternalEditorUi", "Editor:"));
        btnClear->setToolTip(QCoreApplication::translate("ExternalEditorUi", "Remove Editor"));
        label_2->setText(QCoreApplication::translate("ExternalEditorUi", "File Format:"));
        // Without this a second call, after a change of language, would add the two formats again.
        // Clearing also drops the user's choice, and the first entry becomes current.
        cbbFileFormat->clear();
        // The order is part of the contract with ExternalEditorConfigurationUi, which goes by row
        // number: the first row is format 1, the second format 2.
        cbbFileFormat->addItem(QCoreApplication::translate("ExternalEditorUi", "TIFF (8-bit)"));
        cbbFileFormat->addItem(QCoreApplication::translate("ExternalEditorUi", "TIFF (16-bit)"));
        spinDpi->setPrefix(QString());
        spinDpi->setSuffix(QString());
        label_3->setText(QCoreApplication::translate("ExternalEditorUi", "dpi"));
        label_4->setText(QCoreApplication::translate("ExternalEditorUi", "Color Space:"));
    }
};

namespace Ui {
// Adds nothing to its base; it makes the form available as Ui::ExternalEditorUi.
class ExternalEditorUi : public Ui_ExternalEditorUi
{
};
} // namespace Ui
