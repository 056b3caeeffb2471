/*
 * Builds the widget tree in one pass: setupUi creates the widgets and nests the layouts, then has
 * retranslateUi fill in texts and combo entries. PrintProgressWidget is both the QWidget and the
 * form, so its constructor hands itself to setupUi and the form's members become usable when that
 * call returns. The dialog holds one such object and reaches the controls through these public
 * pointers. Lifetime follows Qt parenting: deleting the form deletes the widgets and layouts below
 * it.
 */
#pragma once
// The form of the print settings dialog: the preview with its page buttons, the printer pane
// (frameL), the format, presets and profile pane (frameR), the image table and the buttons.
// All behaviour lives in the dialog.

#include "UI/Panels/CIconButton.h"
#include "UI/Queues/PrintFormatWidgets.h"
#include "UI/Queues/PrintPreviewWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// The pointers have no initial values, so reading one before setupUi has run is undefined. They
// don't own what they point to: the Qt parent does, and a pointer dangles once its widget is
// deleted.
class Ui_PrintProgressWidget
{
public:
    QHBoxLayout* horizontalLayout_6;
    QVBoxLayout* verticalLayout_5;
    QVBoxLayout* verticalLayout;
    PrintPreviewWidget* m_previewWidget;
    QHBoxLayout* horizontalLayout_4;
    QPushButton* m_prevPageButton;
    QLabel* m_pageLabel;
    QPushButton* m_nextPageButton;
    QFrame* frameL;
    QVBoxLayout* verticalLayout_4;
    QHBoxLayout* horizontalLayout;
    QCheckBox* m_continuousPrintingCheck;
    QPushButton* m_settingsButton;
    QHBoxLayout* horizontalLayout_2;
    QComboBox* m_printerComboBox;
    QLabel* label;
    QSpinBox* m_dpiSpinBox;
    QHBoxLayout* horizontalLayout_3;
    QCheckBox* m_printToFileCheck;
    QLineEdit* m_printToFileEdit;
    QPushButton* m_printToFileButton;
    QVBoxLayout* verticalLayout_6;
    QFrame* frameR;
    QVBoxLayout* verticalLayout_3;
    QGroupBox* printLayout;
    QVBoxLayout* verticalLayout_2;
    QGridLayout* gridLayout_2;
    QComboBox* m_formatCombo;
    QStackedWidget* m_widgetStack;
    // The pages are plain containers, each with a margin-free grid around one format panel. Mind
    // the numbering: WStackPage has no digit and is index 0, so WStackPage2 is the third page and
    // holds m_nxMFormatWidget.
    QWidget* WStackPage;
    QGridLayout* gridLayout;
    CustomFormatWidget* m_customFormatWidget;
    QWidget* WStackPage1;
    QGridLayout* gridLayout1;
    FixedSizeFormatWidget* m_fixedFormatWidget;
    QWidget* WStackPage2;
    QGridLayout* gridLayout2;
    NxMFormatWidget* m_nxMFormatWidget;
    QWidget* WStackPage3;
    QGridLayout* gridLayout3;
    ContactFormatWidget* m_contactFormatWidget;
    QGroupBox* AdditionalSettings;
    QGridLayout* gridLayout_5;
    QLabel* label_2;
    CIconButton* m_removePresetButton;
    CIconButton* m_addPresetButton;
    QListWidget* m_presetList;
    QLabel* label_3;
    QComboBox* m_profileComboBox;
    QTableWidget* m_listView;
    QHBoxLayout* horizontalLayout_5;
    QPushButton* m_removeButton;
    // The dialog gives this button out as printButton(), although its member name and its first
    // text say pause.
    QPushButton* m_pauseButton;
    QPushButton* m_okButton;

    void setupUi(QWidget* w)
    {
        // A name given by the caller beforehand is kept; the default goes in only when there is
        // none.
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("PrintProgressWidget"));
        // The form opens at 800 by 550 and has a minimum of 800 by 500, so it can lose 50 pixels
        // of height but no width.
        w->resize(800, 550);
        w->setMinimumSize(800, 500);
        // Object names are what findChild, style sheet selectors and connectSlotsByName go by, so
        // renaming a widget means changing the string here as well as the member. QLatin1String
        // suits these plain ASCII names.
        auto named = [](QObject* o, const char* name) { o->setObjectName(QLatin1String(name)); };
        // Makes a new item on each call because a layout takes ownership of its spacer, so one
        // item can't be put in two layouts. The Expanding width is what pushes the neighbouring
        // widgets apart.
        auto spacer = [] { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); };

        // Passing w to the constructor installs this as the form's own layout. It has two columns:
        // verticalLayout_5 with the preview and frameL on the left, verticalLayout_6 with frameR,
        // the table and the buttons on the right.
        horizontalLayout_6 = new QHBoxLayout(w);
        named(horizontalLayout_6, "horizontalLayout_6");
        horizontalLayout_6->setContentsMargins(0, 0, 0, 0);
        // Created without a parent, as are the other nested layouts; addLayout later adopts it. A
        // layout that never reaches addLayout would not be shown in the form or deleted with it.
        verticalLayout_5 = new QVBoxLayout();
        named(verticalLayout_5, "verticalLayout_5");
        verticalLayout = new QVBoxLayout();
        named(verticalLayout, "verticalLayout");
        m_previewWidget = new PrintPreviewWidget(w, "m_previewWidget");
        m_previewWidget->setMinimumSize(300, 300);
        m_previewWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        verticalLayout->addWidget(m_previewWidget);
        horizontalLayout_4 = new QHBoxLayout();
        named(horizontalLayout_4, "horizontalLayout_4");
        // One spacer before the page controls and one after share the spare width, which keeps the
        // buttons and the label centred under the preview.
        horizontalLayout_4->addItem(spacer());
        m_prevPageButton = new QPushButton(w);
        named(m_prevPageButton, "m_prevPageButton");
        m_prevPageButton->setMaximumSize(24, 24);
        horizontalLayout_4->addWidget(m_prevPageButton);
        m_pageLabel = new QLabel(w);
        named(m_pageLabel, "m_pageLabel");
        m_pageLabel->setAlignment(Qt::AlignCenter);
        m_pageLabel->setLayoutDirection(Qt::RightToLeft);
        m_pageLabel->setWordWrap(false);
        horizontalLayout_4->addWidget(m_pageLabel);
        m_nextPageButton = new QPushButton(w);
        named(m_nextPageButton, "m_nextPageButton");
        m_nextPageButton->setMaximumSize(24, 24);
        horizontalLayout_4->addWidget(m_nextPageButton);
        horizontalLayout_4->addItem(spacer());
        verticalLayout->addLayout(horizontalLayout_4);
        verticalLayout_5->addLayout(verticalLayout);

        // The frame draws no border and serves as a common parent: hiding or disabling it does the
        // same to the printer controls inside.
        frameL = new QFrame(w);
        named(frameL, "frameL");
        frameL->setFrameShape(QFrame::NoFrame);
        verticalLayout_4 = new QVBoxLayout(frameL);
        named(verticalLayout_4, "verticalLayout_4");
        verticalLayout_4->setContentsMargins(0, 0, 0, 0);
        verticalLayout_4->setSpacing(0);
        horizontalLayout = new QHBoxLayout();
        named(horizontalLayout, "horizontalLayout");
        m_continuousPrintingCheck = new QCheckBox(frameL);
        named(m_continuousPrintingCheck, "m_continuousPrintingCheck");
        horizontalLayout->addWidget(m_continuousPrintingCheck);
        horizontalLayout->addItem(spacer());
        m_settingsButton = new QPushButton(frameL);
        named(m_settingsButton, "m_settingsButton");
        horizontalLayout->addWidget(m_settingsButton);
        verticalLayout_4->addLayout(horizontalLayout);
        horizontalLayout_2 = new QHBoxLayout();
        named(horizontalLayout_2, "horizontalLayout_2");
        m_printerComboBox = new QComboBox(frameL);
        named(m_printerComboBox, "m_printerComboBox");
        m_printerComboBox->setMaximumWidth(241);
        m_printerComboBox->setInsertPolicy(QComboBox::InsertAtBottom);
        horizontalLayout_2->addWidget(m_printerComboBox);
        label = new QLabel(frameL);
        named(label, "label");
        horizontalLayout_2->addWidget(label);
        m_dpiSpinBox = new QSpinBox(frameL);
        named(m_dpiSpinBox, "m_dpiSpinBox");
        // The spin box starts at 0, so setting the range lifts its value to 72. Steps of 100 count
        // from the current value and stop at the limits: 72, 172 and so on up to 3972, then 4000;
        // one step down from there gives 3900, not 3972.
        m_dpiSpinBox->setRange(72, 4000);
        m_dpiSpinBox->setSingleStep(100);
        m_dpiSpinBox->setFrame(false);
        m_dpiSpinBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        horizontalLayout_2->addWidget(m_dpiSpinBox);
        verticalLayout_4->addLayout(horizontalLayout_2);
        horizontalLayout_3 = new QHBoxLayout();
        named(horizontalLayout_3, "horizontalLayout_3");
        m_printToFileCheck = new QCheckBox(frameL);
        named(m_printToFileCheck, "m_printToFileCheck");
        horizontalLayout_3->addWidget(m_printToFileCheck);
        m_printToFileEdit = new QLineEdit(frameL);
        named(m_printToFileEdit, "m_printToFileEdit");
        // Read-only stops typing but not setText, so the path can still be filled in by code, and
        // the user can still select and copy it.
        m_printToFileEdit->setReadOnly(true);
        m_printToFileEdit->setMaximumWidth(241);
        horizontalLayout_3->addWidget(m_printToFileEdit);
        m_printToFileButton = new QPushButton(frameL);
        named(m_printToFileButton, "m_printToFileButton");
        horizontalLayout_3->addWidget(m_printToFileButton);
        verticalLayout_4->addLayout(horizontalLayout_3);
        verticalLayout_5->addWidget(frameL);
        horizontalLayout_6->addLayout(verticalLayout_5);

        verticalLayout_6 = new QVBoxLayout();
        named(verticalLayout_6, "verticalLayout_6");
        frameR = new QFrame(w);
        named(frameR, "frameR");
        frameR->setFrameShape(QFrame::NoFrame);
        verticalLayout_3 = new QVBoxLayout(frameR);
        named(verticalLayout_3, "verticalLayout_3");
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        verticalLayout_3->setSpacing(0);
        printLayout = new QGroupBox(frameR);
        named(printLayout, "printLayout");
        printLayout->setMinimumHeight(188);
        gridLayout_2 = new QGridLayout(printLayout);
        named(gridLayout_2, "gridLayout_2");
        m_formatCombo = new QComboBox(printLayout);
        named(m_formatCombo, "m_formatCombo");
        gridLayout_2->addWidget(m_formatCombo, 0, 0);
        m_widgetStack = new QStackedWidget(printLayout);
        named(m_widgetStack, "m_widgetStack");
        m_widgetStack->setMinimumSize(100, 130);
        // Wraps a panel in a new stack page and returns the page. The grid comes in as a pointer
        // to the member, because the layout is created in here and the member has to receive it.
        // m_widgetStack must exist before the first call.
        auto page = [this](const char* name, QGridLayout** grid, const char* gridName, QWidget* panel, const char* panelName) {
            auto* p = new QWidget(m_widgetStack);
            p->setObjectName(QLatin1String(name));
            *grid = new QGridLayout(p);
            (*grid)->setObjectName(QLatin1String(gridName));
            (*grid)->setContentsMargins(0, 0, 0, 0);
            (*grid)->setSpacing(0);
            // The panels are created without a parent, so from here on the page owns the panel and
            // deletes it.
            panel->setParent(p);
            panel->setObjectName(QLatin1String(panelName));
            (*grid)->addWidget(panel, 0, 0);
            // Appends the page, so its index is the number of pages added before it. The first
            // page added also becomes the current one.
            m_widgetStack->addWidget(p);
            return p;
        };
        // The order of the following calls fixes the stack indices: custom 0, fixed size 1, NxM 2,
        // contact sheet 3. It has to stay in step with the entries that retranslateUi puts into
        // m_formatCombo.
        m_customFormatWidget = new CustomFormatWidget;
        WStackPage = page("WStackPage", &gridLayout, "gridLayout", m_customFormatWidget, "m_customFormatWidget");
        m_fixedFormatWidget = new FixedSizeFormatWidget;
        WStackPage1 = page("WStackPage1", &gridLayout1, "gridLayout1", m_fixedFormatWidget, "m_fixedFormatWidget");
        m_nxMFormatWidget = new NxMFormatWidget;
        WStackPage2 = page("WStackPage2", &gridLayout2, "gridLayout2", m_nxMFormatWidget, "m_nxMFormatWidget");
        m_contactFormatWidget = new ContactFormatWidget;
        WStackPage3 = page("WStackPage3", &gridLayout3, "gridLayout3", m_contactFormatWidget, "m_contactFormatWidget");
        gridLayout_2->addWidget(m_widgetStack, 1, 0);
        verticalLayout_3->addWidget(printLayout);

        AdditionalSettings = new QGroupBox(frameR);
        named(AdditionalSettings, "AdditionalSettings");
        gridLayout_5 = new QGridLayout(AdditionalSettings);
        named(gridLayout_5, "gridLayout_5");
        gridLayout_5->setSpacing(4);
        gridLayout_5->setContentsMargins(6, 6, 6, 6);
        label_2 = new QLabel(AdditionalSettings);
        named(label_2, "label_2");
        label_2->setMinimumHeight(24);
        gridLayout_5->addWidget(label_2, 0, 0);
        // The grid has six columns. In row 0 the label takes column 0, this spacer columns 1 to 3,
        // and the two buttons columns 4 and 5, which puts them at the right edge. The preset list
        // below spans columns 0 to 5, and the profile box starts at column 2 and spans four,
        // ending at column 5 too.
        gridLayout_5->addItem(spacer(), 0, 1, 1, 3);
        m_removePresetButton = new CIconButton(AdditionalSettings);
        named(m_removePresetButton, "m_removePresetButton");
        // The path is relative, so it is resolved against the process's working directory, not the
        // location of the program.
        m_removePresetButton->setProperty("icon", QIcon(QStringLiteral("../../supportfiles/images/removeButton.svg")));
        gridLayout_5->addWidget(m_removePresetButton, 0, 4);
        m_addPresetButton = new CIconButton(AdditionalSettings);
        named(m_addPresetButton, "m_addPresetButton");
        m_addPresetButton->setProperty("icon", QIcon(QStringLiteral("../../supportfiles/images/addButton.svg")));
        gridLayout_5->addWidget(m_addPresetButton, 0, 5);
        m_presetList = new QListWidget(AdditionalSettings);
        named(m_presetList, "m_presetList");
        m_presetList->setFixedHeight(70);
        m_presetList->setDragEnabled(true);
        // InternalMove lets the user reorder entries by dragging and moves them instead of
        // copying. The order matters, since the presets are applied in list order, as the tooltip
        // says.
        m_presetList->setDragDropMode(QAbstractItemView::InternalMove);
        gridLayout_5->addWidget(m_presetList, 1, 0, 1, 6);
        label_3 = new QLabel(AdditionalSettings);
        named(label_3, "label_3");
        label_3->setMinimumHeight(24);
        gridLayout_5->addWidget(label_3, 2, 0);
        m_profileComboBox = new QComboBox(AdditionalSettings);
        named(m_profileComboBox, "m_profileComboBox");
        m_profileComboBox->setFixedHeight(24);
        m_profileComboBox->setMinimumWidth(120);
        m_profileComboBox->setMaxVisibleItems(20);
        gridLayout_5->addWidget(m_profileComboBox, 2, 2, 1, 4);
        verticalLayout_2 = new QVBoxLayout();
        named(verticalLayout_2, "verticalLayout_2");
        verticalLayout_2->addWidget(AdditionalSettings);
        verticalLayout_3->addLayout(verticalLayout_2);
        verticalLayout_6->addWidget(frameR);

        m_listView = new QTableWidget(w);
        named(m_listView, "m_listView");
        // The column count has to be set first: a header item for a column that doesn't exist yet
        // is not stored.
        m_listView->setColumnCount(2);
        // The empty header items are needed because retranslateUi calls setText on what
        // horizontalHeaderItem returns, and that is null for a column without an item. The table
        // owns them.
        m_listView->setHorizontalHeaderItem(0, new QTableWidgetItem);
        m_listView->setHorizontalHeaderItem(1, new QTableWidgetItem);
        m_listView->setMinimumSize(320, 100);
        m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // A click selects the whole row, and with ExtendedSelection Ctrl and Shift add further
        // rows, so a selection stands for images rather than single cells.
        m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_listView->horizontalHeader()->setMinimumSectionSize(50);
        m_listView->verticalHeader()->setVisible(false);
        verticalLayout_6->addWidget(m_listView);
        horizontalLayout_5 = new QHBoxLayout();
        named(horizontalLayout_5, "horizontalLayout_5");
        m_removeButton = new QPushButton(w);
        named(m_removeButton, "m_removeButton");
        horizontalLayout_5->addWidget(m_removeButton);
        horizontalLayout_5->addItem(spacer());
        m_pauseButton = new QPushButton(w);
        named(m_pauseButton, "m_pauseButton");
        horizontalLayout_5->addWidget(m_pauseButton);
        m_okButton = new QPushButton(w);
        named(m_okButton, "m_okButton");
        horizontalLayout_5->addWidget(m_okButton);
        verticalLayout_6->addLayout(horizontalLayout_5);
        horizontalLayout_6->addLayout(verticalLayout_6);

        // Has to wait until the last widget exists, because it dereferences the member pointers
        // without checks.
        retranslateUi(w);
        // Looks children up by object name, to match slots called on_, the child's name, an
        // underscore and the signal, so it must follow the naming above.
        QMetaObject::connectSlotsByName(w);
    }

    // Can be called again after a language change, but it also resets state: the page label, the
    // button texts and the contents of both combo boxes return to their starting values, so
    // whatever was put there since must be set again.
    void retranslateUi(QWidget* w)
    {
        // The context string is part of the key under which translations are found, so it must
        // match the one in the translation files. Without a match the English source text is
        // returned.
        auto tr = [](const char* s) { return QCoreApplication::translate("PrintProgressWidget", s); };
        w->setWindowTitle(tr("PrintProgressWidget"));
        m_prevPageButton->setText(tr("<-"));
        m_pageLabel->setText(tr("Page 0 of 0"));
        m_nextPageButton->setText(tr("->"));
        m_continuousPrintingCheck->setText(tr("Continuous Printing"));
        m_continuousPrintingCheck->setToolTip(QString());
        m_settingsButton->setText(tr("Page Settings"));
        label->setText(tr("Output DPI"));
        m_printToFileCheck->setText(tr("Print to file"));
        m_printToFileButton->setText(tr("..."));
        printLayout->setTitle(tr("Print Layout"));
        // Clearing first keeps a second call from doubling the entries. It also drops the current
        // choice: the index goes to -1 and then to 0 as the entries return, and listeners are told
        // of both changes.
        m_formatCombo->clear();
        // The positions match the pages of m_widgetStack: "N-up" is entry 2, and page 2 holds
        // m_nxMFormatWidget. A new format needs its entry and its page at the same position.
        m_formatCombo->addItems({tr("Custom"), tr("Fixed Size"), tr("N-up"), tr("Contact Sheet")});
        AdditionalSettings->setTitle(tr("Additional Image Settings"));
        AdditionalSettings->setToolTip(tr("Additional settings applied during the conversion process"));
        label_2->setText(tr("Apply Presets"));
        m_removePresetButton->setToolTip(tr("Remove Selected Preset"));
        m_addPresetButton->setToolTip(tr("Add a new Preset to be applied to output images"));
        m_presetList->setToolTip(tr("Lists all presets in order they will be applied. Double-click to remove a preset."));
        label_3->setText(tr("Output Color Space / Print Profile"));
        label_3->setToolTip(tr("Convert to the selected color space"));
        // Leaves sRGB as the sole entry at index 0; profiles added later are lost when this runs
        // again.
        m_profileComboBox->clear();
        m_profileComboBox->addItem(tr("sRGB"));
        m_profileComboBox->setToolTip(
            tr("Convert to the selected color space or leave the output in its currently selected working space"));
        m_profileComboBox->setWhatsThis(
            tr("Convert to the selected Color Space<br>Leave on Working Space\" to preserve the current Working space."));
        m_listView->horizontalHeaderItem(0)->setText(tr("Image"));
        m_listView->horizontalHeaderItem(1)->setText(tr("Status"));
        m_removeButton->setText(tr("Remove"));
        m_removeButton->setToolTip(tr("Removes the selected images from the print batch"));
        m_pauseButton->setText(tr("Pause"));
        m_okButton->setText(tr("Close"));
    }
};

namespace Ui {
// The namespace allows the form class and the QWidget class below to share the name
// PrintProgressWidget without a clash.
class PrintProgressWidget : public Ui_PrintProgressWidget
{
};
} // namespace Ui

class PrintProgressWidget : public QWidget, public Ui::PrintProgressWidget
{
public:
    // The QWidget base is fully constructed before the body runs, so setupUi can already use this
    // object as parent for the children.
    explicit PrintProgressWidget(QWidget* parent) : QWidget(parent) { setupUi(this); }
};
