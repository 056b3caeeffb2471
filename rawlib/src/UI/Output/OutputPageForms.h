/*
 * Builds the widget trees of the settings pages and gives their slots something to connect to. A
 * page's constructor calls setupUi on itself, which goes through the small helpers at the top,
 * places the controls in a grid, fills in the texts through retranslateUi and connects the slots
 * last. The member pointers are unset until then, so setupUi has to come before any other use.
 * Object names, list orders and number ranges set here are relied on by the page classes, which
 * receive signals by name and store list positions as values.
 */
#pragma once
// Hand-written forms of the batch output settings pages. Each builds its controls in a fixed
// order as children of the page, sets their texts in the form's translation context and then
// connects the page's on_<object>_<signal> slots by name. The forms own nothing.

#include "UI/Panels/CIconButton.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

namespace outputforms {
// The 10-point page font; `plain` also fixes it as not bold, weight 50.
inline QFont pageFont(bool plain)
{
    // Starts from the application's default font, so only the size, and with plain the weight, is
    // fixed; the family and the rest follow the platform.
    QFont font;
    font.setPointSize(10);
    if (plain) {
        font.setBold(false);
        font.setWeight(50);
    }
    return font;
}

// Creates a child of parent and names it. The name must equal the one used in the page's slots,
// because connectSlotsByName matches on_<name>_<signal> against object names; a misspelt one
// leaves the slot unconnected with no more than a runtime warning. Given a widget as parent, a
// QGridLayout also becomes that widget's layout. The parent deletes what is made here.
template <class W>
W* make(QWidget* parent, const char* name)
{
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// 16777215 is Qt's largest widget size, so the width stays free while the height is pinned to h.
inline void fixHeight(QWidget* w, int h)
{
    w->setMinimumSize(QSize(0, h));
    w->setMaximumSize(QSize(16777215, h));
}

inline void minHeight(QWidget* w, int h) { w->setMinimumSize(QSize(0, h)); }

// Prepares the page itself before its children exist. An object name the caller has already set is
// kept. The size is only a starting value, and the font passes down to children that set none of
// their own.
inline void begin(QWidget* form, const char* name, int w, int h, bool plain)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QString::fromLatin1(name));
    form->resize(w, h);
    form->setFont(pageFont(plain));
}
} // namespace outputforms

// Controls for file type, resampling and size. ImageTypeWidget stores the positions of both lists,
// so the order of their entries is part of the saved format.
class Ui_ImageType
{
public:
    QGridLayout* gridLayout;
    QLabel* m_widthLabel;
    QLabel* m_heightLabel;
    QLabel* label_2;
    QSpinBox* m_widthEdit;
    QLabel* label_4;
    QComboBox* m_mipQuality;
    QSpinBox* m_heightEdit;
    QLabel* m_qualityLabel;
    QCheckBox* m_doNotEnlarge;
    QSpacerItem* verticalSpacer;
    QSpinBox* m_qualitySpin;
    QComboBox* m_formatCombo;
    QSpacerItem* horizontalSpacer;
    QGroupBox* groupBox;
    QRadioButton* m_resizeWH;
    QRadioButton* m_fullRadio;
    QRadioButton* m_resizeLS;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "ImageType", 600, 330, false);
        form->setMinimumSize(QSize(0, 0));
        // Constructed with the page as parent, the grid becomes the page's layout. The later
        // addWidget arguments are row, column and, where given, row span and column span.
        gridLayout = make<QGridLayout>(form, "gridLayout");
        m_widthLabel = make<QLabel>(form, "m_widthLabel");
        gridLayout->addWidget(m_widthLabel, 5, 2);
        m_heightLabel = make<QLabel>(form, "m_heightLabel");
        gridLayout->addWidget(m_heightLabel, 6, 2);
        label_2 = make<QLabel>(form, "label_2");
        minHeight(label_2, 31);
        gridLayout->addWidget(label_2, 0, 0);
        m_widthEdit = make<QSpinBox>(form, "m_widthEdit");
        minHeight(m_widthEdit, 31);
        // Wider than what is saved: SaveConfig clamps both sides to 32..9999, so 16 is stored as
        // 32 and 10240 as 9999.
        m_widthEdit->setRange(16, 10240);
        m_widthEdit->setSingleStep(10);
        gridLayout->addWidget(m_widthEdit, 5, 3);
        label_4 = make<QLabel>(form, "label_4");
        gridLayout->addWidget(label_4, 2, 0);
        m_mipQuality = make<QComboBox>(form, "m_mipQuality");
        minHeight(m_mipQuality, 31);
        gridLayout->addWidget(m_mipQuality, 3, 0, 1, 4);
        m_heightEdit = make<QSpinBox>(form, "m_heightEdit");
        minHeight(m_heightEdit, 31);
        m_heightEdit->setRange(16, 10240);
        m_heightEdit->setSingleStep(10);
        gridLayout->addWidget(m_heightEdit, 6, 3);
        m_qualityLabel = make<QLabel>(form, "m_qualityLabel");
        gridLayout->addWidget(m_qualityLabel, 1, 1);
        m_doNotEnlarge = make<QCheckBox>(form, "m_doNotEnlarge");
        gridLayout->addWidget(m_doNotEnlarge, 4, 2, 1, 2);
        // Takes the spare height in row 7, so the controls above stay together at the top. Spacers
        // are not QObjects and have no parent; addItem hands them to the layout, which deletes
        // them.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 7, 1);
        m_qualitySpin = make<QSpinBox>(form, "m_qualitySpin");
        minHeight(m_qualitySpin, 31);
        m_qualitySpin->setRange(0, 100);
        // Set before the slots are connected, so the initial 90 does not reach
        // on_m_qualitySpin_valueChanged.
        m_qualitySpin->setValue(90);
        gridLayout->addWidget(m_qualitySpin, 1, 2, 1, 2);
        m_formatCombo = make<QComboBox>(form, "m_formatCombo");
        minHeight(m_formatCombo, 31);
        gridLayout->addWidget(m_formatCombo, 1, 0);
        // Gives the grid a preferred width of 600 without adding height. An Expanding item may
        // also shrink, so this is no minimum. It spans the four columns in a row of its own, so no
        // single column gets the width.
        horizontalSpacer = new QSpacerItem(600, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 8, 0, 1, 4);
        // The radio buttons are children of this box rather than of the page: buttons with the
        // same parent exclude each other, which makes the three modes one choice.
        groupBox = make<QGroupBox>(form, "groupBox");
        // The box has no layout and does not measure its children, so its width is set by hand:
        // the buttons end at 10 + 181 = 191, inside the 200.
        groupBox->setMinimumSize(QSize(200, 0));
        m_resizeWH = make<QRadioButton>(groupBox, "m_resizeWH");
        // Positions are fixed, 26 pixels apart: y 10, 36 and 62. The order on screen is therefore
        // set by these numbers and not by the order of creation.
        m_resizeWH->setGeometry(QRect(10, 36, 181, 20));
        m_fullRadio = make<QRadioButton>(groupBox, "m_fullRadio");
        m_fullRadio->setGeometry(QRect(10, 10, 181, 20));
        m_resizeLS = make<QRadioButton>(groupBox, "m_resizeLS");
        m_resizeLS->setGeometry(QRect(10, 62, 181, 20));
        // Covers rows 4 to 6, beside the enlarge box and the two size fields its buttons control.
        gridLayout->addWidget(groupBox, 4, 0, 3, 1);
        // The texts go in before the slots are connected: filling a list changes its current
        // index, and in the other order the page's slots would run in the middle of the setup.
        retranslateUi(form);
        // The search covers nested children, so the buttons inside groupBox are found too. The
        // slot's parameters choose between signal overloads:
        // on_m_formatCombo_currentIndexChanged(int) gets the index,
        // on_m_qualitySpin_valueChanged(const QString&) the text.
        QMetaObject::connectSlotsByName(form);
    }

    // A later call, say after a language change, clears and refills both lists, which resets their
    // selection, and by then the slots are connected and run. It also puts back the two size
    // captions that setScaleMode may have changed.
    void retranslateUi(QWidget* form)
    {
        // The first argument is the translation context and the English text is the lookup key, so
        // editing either loses the existing translation. When none is found, the English text
        // itself is returned.
        auto tr = [](const char* s) { return QCoreApplication::translate("ImageType", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        m_widthLabel->setText(tr("Width"));
        m_heightLabel->setText(tr("Hight"));
        label_2->setText(tr("Image Type"));
        // The size fields must stay free of a suffix: SaveConfig reads them with text().toInt, and
        // "800 px" would parse as 0.
        m_widthEdit->setSuffix(QString());
        label_4->setText(tr("Image size"));
        m_mipQuality->clear();
        // The position is saved as mipQuality: 0 for Normal, 1 for Proof.
        m_mipQuality->insertItems(0, QStringList() << tr("Normal") << tr("Proof"));
        m_heightEdit->setSuffix(QString());
        m_qualityLabel->setText(tr("                   Quality:"));
        m_doNotEnlarge->setText(tr("Do not enlarge"));
        // Unlike the size fields this one can carry a suffix, since the quality is read with
        // value(), which leaves it out.
        m_qualitySpin->setSuffix(tr("%"));
        m_formatCombo->clear();
        // The position is saved as fileformat and the page tests for 0 to enable the quality
        // field, so JPEG has to stay first.
        m_formatCombo->insertItems(0, QStringList() << tr("JPEG") << tr("TIFF(8 bit)") << tr("TIFF(16 bit)"));
        groupBox->setTitle(QString());
        m_resizeWH->setText(tr("Resize Width/Height"));
        m_fullRadio->setText(tr("Do not Resize"));
        m_resizeLS->setText(tr("Resize Long/Short"));
    }
};

// One form serves copies and other outputs alike; OutputNameWidget hides the delete box when the
// output is not a copy.
class Ui_OutputName
{
public:
    QGridLayout* gridLayout;
    QLabel* label_3;
    QCheckBox* m_allowOverwrite;
    QLabel* m_saveinLabel;
    QCheckBox* askForJob;
    CIconButton* m_addRenameButton;
    QLineEdit* m_renameEdit;
    QSpacerItem* verticalSpacer;
    QComboBox* m_renameCombo;
    QLineEdit* m_saveinEdit;
    QCheckBox* m_removeCheck;
    QSpacerItem* horizontalSpacer;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "OutputName", 600, 330, true);
        gridLayout = make<QGridLayout>(form, "gridLayout");
        label_3 = make<QLabel>(form, "label_3");
        // Captions get a fixed height, while the fields below get only a minimum and may grow.
        fixHeight(label_3, 31);
        gridLayout->addWidget(label_3, 0, 0);
        m_allowOverwrite = make<QCheckBox>(form, "m_allowOverwrite");
        minHeight(m_allowOverwrite, 31);
        gridLayout->addWidget(m_allowOverwrite, 7, 0);
        m_saveinLabel = make<QLabel>(form, "m_saveinLabel");
        fixHeight(m_saveinLabel, 31);
        gridLayout->addWidget(m_saveinLabel, 5, 0);
        askForJob = make<QCheckBox>(form, "askForJob");
        minHeight(askForJob, 31);
        gridLayout->addWidget(askForJob, 9, 0);
        // The page sets the icon, since its path depends on the program's folder; the form only
        // limits the button to 16 x 16 next to the list.
        m_addRenameButton = make<CIconButton>(form, "m_addRenameButton");
        m_addRenameButton->setMinimumSize(QSize(0, 0));
        m_addRenameButton->setMaximumSize(QSize(16, 16));
        gridLayout->addWidget(m_addRenameButton, 3, 1);
        m_renameEdit = make<QLineEdit>(form, "m_renameEdit");
        minHeight(m_renameEdit, 31);
        // Spans both columns, under the list in column 0 and the button in column 1.
        gridLayout->addWidget(m_renameEdit, 4, 0, 1, 2);
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 10, 0);
        m_renameCombo = make<QComboBox>(form, "m_renameCombo");
        minHeight(m_renameCombo, 31);
        // Left empty here: OutputNameWidget adds custom, default and the stored shortcuts after
        // setupUi.
        gridLayout->addWidget(m_renameCombo, 3, 0);
        m_saveinEdit = make<QLineEdit>(form, "m_saveinEdit");
        minHeight(m_saveinEdit, 31);
        gridLayout->addWidget(m_saveinEdit, 6, 0, 1, 2);
        // Sits in a row of its own, so the grid closes up when the page hides it.
        m_removeCheck = make<QCheckBox>(form, "m_removeCheck");
        minHeight(m_removeCheck, 31);
        gridLayout->addWidget(m_removeCheck, 8, 0);
        horizontalSpacer = new QSpacerItem(600, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 11, 0);
        retranslateUi(form);
        // From here on changes made by code reach the slots as well. The page's constructor fills
        // the shortcut list after this call, so its slots already run then and must cope with a
        // missing dialog.
        QMetaObject::connectSlotsByName(form);
    }

    // Touches only fixed captions and tooltips, so unlike the forms that refill lists it can run
    // again without losing what the user entered.
    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("OutputName", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        label_3->setText(tr("Output name"));
        m_allowOverwrite->setText(tr("Overwrite existing output files"));
        m_saveinLabel->setText(tr("Save in subfolder"));
        askForJob->setText(tr("Ask for job name each time"));
        m_addRenameButton->setToolTip(tr("Save Format"));
        m_removeCheck->setText(tr("Delete original files"));
    }
};

// The preset list and the colour space list are created empty; this form settles only their
// behaviour and size and leaves the contents to the page.
class Ui_AdditionalImage
{
public:
    QGridLayout* gridLayout;
    CIconButton* m_addPresetButton;
    QLabel* label_3;
    QComboBox* m_settingColor;
    QLabel* label_2;
    QListWidget* m_presetList;
    CIconButton* m_removePresetButton;
    QSpacerItem* verticalSpacer;
    QSpacerItem* horizontalSpacer;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "AdditionalImage", 600, 330, true);
        gridLayout = make<QGridLayout>(form, "gridLayout");
        m_addPresetButton = make<CIconButton>(form, "m_addPresetButton");
        m_addPresetButton->setMaximumSize(QSize(16, 16));
        gridLayout->addWidget(m_addPresetButton, 0, 2);
        label_3 = make<QLabel>(form, "label_3");
        // Takes the free width in the caption row and so pushes the two small buttons to the right
        // edge.
        label_3->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred));
        fixHeight(label_3, 31);
        gridLayout->addWidget(label_3, 0, 0, 1, 2);
        m_settingColor = make<QComboBox>(form, "m_settingColor");
        m_settingColor->setMinimumSize(QSize(0, 31));
        m_settingColor->setMaximumSize(QSize(16777215, 24));
        m_settingColor->setMaxVisibleItems(20);
        gridLayout->addWidget(m_settingColor, 2, 1, 1, 3);
        label_2 = make<QLabel>(form, "label_2");
        minHeight(label_2, 24);
        gridLayout->addWidget(label_2, 2, 0);
        m_presetList = make<QListWidget>(form, "m_presetList");
        QSizePolicy listPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
        // Favours the list when spare height is shared out, up to its maximum of 90; the spacer in
        // row 3 takes the rest.
        listPolicy.setVerticalStretch(1);
        m_presetList->setSizePolicy(listPolicy);
        m_presetList->setMinimumSize(QSize(0, 50));
        m_presetList->setMaximumSize(QSize(16777215, 90));
        m_presetList->setBaseSize(QSize(0, 100));
        m_presetList->setDragEnabled(true);
        // InternalMove lets the user reorder by dragging and makes a drop move the entry rather
        // than copy it. The order matters, as presets are applied in the sequence of the list.
        m_presetList->setDragDropMode(QAbstractItemView::InternalMove);
        gridLayout->addWidget(m_presetList, 1, 0, 1, 4);
        m_removePresetButton = make<CIconButton>(form, "m_removePresetButton");
        m_removePresetButton->setMinimumSize(QSize(16, 16));
        m_removePresetButton->setMaximumSize(QSize(16, 16));
        gridLayout->addWidget(m_removePresetButton, 0, 3);
        // Zero-sized but expanding: it takes up room only when the page is taller than its
        // contents need.
        verticalSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 3, 0, 1, 4);
        horizontalSpacer = new QSpacerItem(600, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 4, 0, 1, 4);
        retranslateUi(form);
        // The first item added to the empty colour list moves its index from -1 to 0 and so runs
        // on_m_settingColor_currentIndexChanged; code that fills the list has to expect that or
        // block the signals.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("AdditionalImage", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        m_addPresetButton->setToolTip(tr("Add Preset"));
        label_3->setText(tr("Apply Presets"));
        m_settingColor->setToolTip(tr("Convert to the selected color space."));
        label_2->setToolTip(tr("Convert to the selected color space or leave the image in its working color space"));
        label_2->setWhatsThis(tr("Convert to the selected color space or leave the image in its working color space"));
        label_2->setText(tr("Output Color Space"));
        // The double-click reaches the page through on_m_presetList_itemDoubleClicked, which is
        // found by the list's object name.
        m_presetList->setToolTip(
            tr("Lists all presets in order they will be applied. Double-click to remove a preset."));
        m_removePresetButton->setToolTip(tr("Remove Selected Preset"));
    }
};

// Serves file and gallery outputs; for other types MetadataWidget neither fills these controls nor
// reads them.
class Ui_Metadata
{
public:
    QGridLayout* gridLayout;
    QCheckBox* m_settingsEmbedCopyright;
    QSpacerItem* horizontalSpacer;
    QCheckBox* m_profileCheck;
    QSpinBox* m_DPI;
    QLabel* m_dpiLabel;
    QCheckBox* m_settingsEmbedEXIF;
    QCheckBox* m_settingsEmbedIPTC;
    QSpacerItem* verticalSpacer;
    QCheckBox* m_settingsEmbedXMP;
    QSpacerItem* horizontalSpacer_2;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "Metadata", 600, 330, true);
        gridLayout = make<QGridLayout>(form, "gridLayout");
        auto box = [&](const char* name) {
            QCheckBox* b = make<QCheckBox>(form, name);
            b->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
            b->setMinimumSize(QSize(0, 31));
            b->setMaximumSize(QSize(16777215, 24));
            return b;
        };
        m_settingsEmbedCopyright = make<QCheckBox>(form, "m_settingsEmbedCopyright");
        QSizePolicy copyPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Lets column 2 take more of the spare width than columns whose widgets have no stretch.
        copyPolicy.setHorizontalStretch(1);
        m_settingsEmbedCopyright->setSizePolicy(copyPolicy);
        minHeight(m_settingsEmbedCopyright, 31);
        gridLayout->addWidget(m_settingsEmbedCopyright, 1, 2);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 2, 3);
        m_profileCheck = box("m_profileCheck");
        gridLayout->addWidget(m_profileCheck, 2, 0);
        m_DPI = make<QSpinBox>(form, "m_DPI");
        minHeight(m_DPI, 31);
        // setValue keeps within this range, so a stored dpi of 0 is shown as 1 and 5000 as 3000.
        // The 300 below is what the page shows until a configuration is loaded.
        m_DPI->setRange(1, 3000);
        m_DPI->setValue(300);
        gridLayout->addWidget(m_DPI, 2, 2);
        m_dpiLabel = make<QLabel>(form, "m_dpiLabel");
        m_dpiLabel->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        m_dpiLabel->setMinimumSize(QSize(100, 31));
        m_dpiLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        // Together with the leading blanks in its text, the indent moves the caption away from the
        // check box in column 0.
        m_dpiLabel->setIndent(19);
        gridLayout->addWidget(m_dpiLabel, 2, 1);
        m_settingsEmbedEXIF = box("m_settingsEmbedEXIF");
        gridLayout->addWidget(m_settingsEmbedEXIF, 0, 0);
        m_settingsEmbedIPTC = box("m_settingsEmbedIPTC");
        gridLayout->addWidget(m_settingsEmbedIPTC, 1, 0);
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 3, 1);
        m_settingsEmbedXMP = box("m_settingsEmbedXMP");
        gridLayout->addWidget(m_settingsEmbedXMP, 0, 2);
        horizontalSpacer_2 = new QSpacerItem(600, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_2, 4, 0, 1, 4);
        retranslateUi(form);
        // MetadataWidget declares no on_<object>_<signal> slots itself; one added under that
        // naming would be connected here without further code.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("Metadata", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        m_settingsEmbedCopyright->setText(tr("Embed copyright"));
        m_profileCheck->setToolTip(tr("Embed the color profile in the output image"));
        m_profileCheck->setText(tr("Embed color profile"));
        // The leading blanks are part of the translation key, so trimming them changes the lookup.
        m_dpiLabel->setText(tr("              DPI"));
        m_settingsEmbedEXIF->setToolTip(tr("Embed EXIF photo information in the output image"));
        m_settingsEmbedEXIF->setText(tr("Embed EXIF"));
        m_settingsEmbedIPTC->setText(tr("Embed IPTC"));
        m_settingsEmbedXMP->setToolTip(tr("Embed XMP metadata in the output image"));
        m_settingsEmbedXMP->setText(tr("Embed XMP"));
    }
};

// Two rows of the same shape: a caption or switch, the current value as a label, and a button to
// change it. The labels only display; the form keeps no value behind them.
class Ui_PostProcessing
{
public:
    QGridLayout* gridLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* m_outputSharpeningAdjust;
    QLabel* m_outputSharpeningLabel;
    QLabel* label_3;
    QPushButton* m_selectButton;
    QLabel* m_viewerLabel;
    QSpacerItem* verticalSpacer;
    QCheckBox* m_viewerCheck;
    QSpacerItem* horizontalSpacer_2;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "PostProcessing", 600, 330, true);
        gridLayout = make<QGridLayout>(form, "gridLayout");
        horizontalSpacer = new QSpacerItem(80, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 1, 3);
        m_outputSharpeningAdjust = make<QPushButton>(form, "m_outputSharpeningAdjust");
        // Both buttons share this 65-pixel limit, which keeps column 2 narrow and leaves the spare
        // width to the other columns.
        m_outputSharpeningAdjust->setMaximumSize(QSize(65, 16777215));
        m_outputSharpeningAdjust->setIconSize(QSize(0, 16));
        gridLayout->addWidget(m_outputSharpeningAdjust, 0, 2);
        m_outputSharpeningLabel = make<QLabel>(form, "m_outputSharpeningLabel");
        m_outputSharpeningLabel->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        minHeight(m_outputSharpeningLabel, 31);
        m_outputSharpeningLabel->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(m_outputSharpeningLabel, 0, 1);
        label_3 = make<QLabel>(form, "label_3");
        minHeight(label_3, 31);
        label_3->setIndent(0);
        gridLayout->addWidget(label_3, 0, 0);
        m_selectButton = make<QPushButton>(form, "m_selectButton");
        m_selectButton->setMaximumSize(QSize(65, 16777215));
        gridLayout->addWidget(m_selectButton, 1, 2);
        m_viewerLabel = make<QLabel>(form, "m_viewerLabel");
        m_viewerLabel->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
        m_viewerLabel->setMinimumSize(QSize(0, 31));
        m_viewerLabel->setMaximumSize(QSize(16777215, 24));
        m_viewerLabel->setFrameShadow(QFrame::Sunken);
        m_viewerLabel->setAlignment(Qt::AlignCenter);
        // A long application name wraps instead of widening the page, and NoTextInteraction keeps
        // the text from being selected or followed as a link.
        m_viewerLabel->setWordWrap(true);
        m_viewerLabel->setTextInteractionFlags(Qt::NoTextInteraction);
        gridLayout->addWidget(m_viewerLabel, 1, 1);
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 2, 1);
        m_viewerCheck = make<QCheckBox>(form, "m_viewerCheck");
        m_viewerCheck->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
        m_viewerCheck->setMinimumSize(QSize(0, 31));
        m_viewerCheck->setMaximumSize(QSize(16777215, 24));
        gridLayout->addWidget(m_viewerCheck, 1, 0);
        horizontalSpacer_2 = new QSpacerItem(600, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_2, 3, 0, 1, 4);
        retranslateUi(form);
        QMetaObject::connectSlotsByName(form);
    }

    // Besides the captions this resets the sharpening and viewer labels to their "none" texts, so
    // after a second call the current values have to be shown again.
    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("PostProcessing", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        m_outputSharpeningAdjust->setToolTip(tr("Click to adjust sharpening settings"));
        m_outputSharpeningAdjust->setText(tr("Adjust"));
        m_outputSharpeningLabel->setToolTip(tr("Output Sharpening"));
        m_outputSharpeningLabel->setText(tr("none"));
        label_3->setToolTip(tr("Apply additional sharpening after resizing"));
        label_3->setText(tr("Output sharpening"));
        m_selectButton->setToolTip(tr("Select application"));
        m_selectButton->setText(tr("Select"));
        m_viewerLabel->setText(tr("<none selected>"));
        m_viewerCheck->setToolTip(tr("Open each image in another application after the image is saved"));
        m_viewerCheck->setText(tr("Open with"));
    }
};

// Laid out in three columns: captions in 0, the width and height words in 1, number fields in 2;
// the lists and text fields span 1 and 2. Grid cells decide the place on screen, but the Tab key
// follows the order of creation by default, so moving a make call changes the keyboard order.
class Ui_GallerySettings
{
public:
    QGridLayout* gridLayout;
    QLabel* label_4;
    QSpinBox* m_thumbHeight;
    QComboBox* m_metaDataSetComboBox;
    QSpinBox* m_thumbWidth;
    QSpinBox* m_previewHeight;
    QLineEdit* m_galleryHeadingLineEdit;
    QLabel* label_2;
    QLineEdit* m_galleryTitleLineEdit;
    QCheckBox* m_displayMetaDataCheckBox;
    QLabel* label_8;
    QLabel* label_5;
    QLabel* label_14;
    QLabel* label_7;
    QComboBox* m_galleryTypeComboBox;
    QCheckBox* m_showThumbNameCheckBox;
    QLabel* label_3;
    QLabel* label;
    QSpacerItem* verticalSpacer;
    QSpinBox* m_previewWidth;
    QLabel* label_6;
    QSpacerItem* horizontalSpacer;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "GallerySettings", 600, 357, false);
        gridLayout = make<QGridLayout>(form, "gridLayout");
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;
        // The four size fields share this construction, so a change here applies to thumbnails and
        // previews alike. The range is looser than what is saved for thumbnails, which
        // GallerySettingsWidget cuts to 32..512.
        auto size = [&](const char* name) {
            QSpinBox* s = make<QSpinBox>(form, name);
            s->setMinimumSize(QSize(0, 26));
            s->setMaximumSize(QSize(66, 16777215));
            s->setAlignment(right);
            s->setRange(16, 10240);
            s->setSingleStep(10);
            return s;
        };
        // Right-aligned labels stand directly before a number field and share its row height; the
        // captions get the 31-pixel minimum instead.
        auto textLabel = [&](const char* name, bool alignRight) {
            QLabel* l = make<QLabel>(form, name);
            if (alignRight)
                l->setAlignment(right);
            else
                minHeight(l, 31);
            return l;
        };
        label_4 = textLabel("label_4", false);
        gridLayout->addWidget(label_4, 5, 0);
        m_thumbHeight = size("m_thumbHeight");
        gridLayout->addWidget(m_thumbHeight, 6, 2);
        m_metaDataSetComboBox = make<QComboBox>(form, "m_metaDataSetComboBox");
        minHeight(m_metaDataSetComboBox, 31);
        gridLayout->addWidget(m_metaDataSetComboBox, 3, 1, 1, 2);
        m_thumbWidth = size("m_thumbWidth");
        gridLayout->addWidget(m_thumbWidth, 5, 2);
        m_previewHeight = size("m_previewHeight");
        gridLayout->addWidget(m_previewHeight, 8, 2);
        m_galleryHeadingLineEdit = make<QLineEdit>(form, "m_galleryHeadingLineEdit");
        minHeight(m_galleryHeadingLineEdit, 26);
        gridLayout->addWidget(m_galleryHeadingLineEdit, 1, 1, 1, 2);
        label_2 = textLabel("label_2", false);
        gridLayout->addWidget(label_2, 1, 0);
        m_galleryTitleLineEdit = make<QLineEdit>(form, "m_galleryTitleLineEdit");
        minHeight(m_galleryTitleLineEdit, 26);
        gridLayout->addWidget(m_galleryTitleLineEdit, 2, 1, 1, 2);
        m_displayMetaDataCheckBox = make<QCheckBox>(form, "m_displayMetaDataCheckBox");
        // Checked while the slots are still unconnected. This fits the data set list, which starts
        // enabled; starting the box unchecked would leave the list enabled until the next toggle.
        m_displayMetaDataCheckBox->setChecked(true);
        minHeight(m_displayMetaDataCheckBox, 31);
        gridLayout->addWidget(m_displayMetaDataCheckBox, 3, 0);
        label_8 = textLabel("label_8", true);
        gridLayout->addWidget(label_8, 8, 1);
        label_5 = textLabel("label_5", true);
        gridLayout->addWidget(label_5, 6, 1);
        label_14 = textLabel("label_14", false);
        gridLayout->addWidget(label_14, 0, 0);
        label_7 = textLabel("label_7", true);
        gridLayout->addWidget(label_7, 7, 1);
        m_galleryTypeComboBox = make<QComboBox>(form, "m_galleryTypeComboBox");
        minHeight(m_galleryTypeComboBox, 31);
        gridLayout->addWidget(m_galleryTypeComboBox, 0, 1, 1, 2);
        m_showThumbNameCheckBox = make<QCheckBox>(form, "m_showThumbNameCheckBox");
        m_showThumbNameCheckBox->setChecked(true);
        minHeight(m_showThumbNameCheckBox, 31);
        gridLayout->addWidget(m_showThumbNameCheckBox, 4, 0, 1, 2);
        label_3 = textLabel("label_3", true);
        gridLayout->addWidget(label_3, 5, 1);
        label = make<QLabel>(form, "label");
        minHeight(label, 31);
        gridLayout->addWidget(label, 2, 0);
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(verticalSpacer, 9, 1);
        m_previewWidth = size("m_previewWidth");
        gridLayout->addWidget(m_previewWidth, 7, 2);
        label_6 = make<QLabel>(form, "label_6");
        gridLayout->addWidget(label_6, 7, 0);
        horizontalSpacer = new QSpacerItem(600, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer, 10, 0, 1, 3);
        retranslateUi(form);
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("GallerySettings", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        label_4->setText(tr("Thumbnail image size"));
        m_thumbHeight->setToolTip(tr("Maximum height of the thumbnail image (pixels)"));
        m_thumbWidth->setToolTip(tr("Maximum width of the thumbnail image (pixels)"));
        m_previewHeight->setToolTip(tr("Maximum height of the preview image (pixels)"));
        label_2->setText(tr("Gallery Heading"));
        m_displayMetaDataCheckBox->setText(tr("Display MetaData"));
        label_8->setToolTip(tr("Maximum height of the preview image (pixels)"));
        label_8->setText(tr("height"));
        label_5->setToolTip(tr("Maximum height of the thumbnail image (pixels)"));
        label_5->setText(tr("height"));
        label_14->setText(tr("Gallery Type"));
        label_7->setToolTip(tr("Maximum width of the preview image (pixels)"));
        label_7->setText(tr("width"));
        // Refilling puts the choice back on the first entry, so SetConfig has to run after this.
        m_galleryTypeComboBox->clear();
        // Saved by position as gallerystyle: Columns is 0, Single Row 1 and Grid 2. A new type
        // belongs at the end, or the values already stored would point to different entries.
        m_galleryTypeComboBox->insertItems(0, QStringList() << tr("Columns") << tr("Single Row") << tr("Grid"));
        m_showThumbNameCheckBox->setText(tr("Show thumbnail name"));
        label_3->setToolTip(tr("Maximum width of the thumbnail image (pixels)"));
        label_3->setText(tr("width"));
        label->setText(tr("Gallery Title"));
        m_previewWidth->setToolTip(tr("Maximum width of the preview image (pixels)"));
        label_6->setText(tr("Preview image size"));
    }
};

// Uses two nested grids: the outer one holds the import box and the frame, the inner one the
// controls inside the frame. Disabling the frame disables its children with it, so ImportWidget
// needs a single call to switch them off.
class Ui_Import
{
public:
    QGridLayout* gridLayout_2;
    QFrame* importCatalogWidget;
    QGridLayout* gridLayout;
    QLabel* label_2;
    QCheckBox* askForLibrary;
    QLabel* locationLabel;
    QPushButton* locationButton;
    QLabel* label_5;
    QTextEdit* keywordEdit;
    QCheckBox* importCheckBox;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* form)
    {
        using namespace outputforms;
        begin(form, "Import", 600, 330, true);
        gridLayout_2 = make<QGridLayout>(form, "gridLayout_2");
        importCatalogWidget = make<QFrame>(form, "importCatalogWidget");
        importCatalogWidget->setFrameShape(QFrame::Box);
        importCatalogWidget->setFrameShadow(QFrame::Sunken);
        gridLayout = make<QGridLayout>(importCatalogWidget, "gridLayout");
        label_2 = make<QLabel>(importCatalogWidget, "label_2");
        gridLayout->addWidget(label_2, 0, 0);
        askForLibrary = make<QCheckBox>(importCatalogWidget, "askForLibrary");
        gridLayout->addWidget(askForLibrary, 1, 0);
        locationLabel = make<QLabel>(importCatalogWidget, "locationLabel");
        locationLabel->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
        fixHeight(locationLabel, 24);
        gridLayout->addWidget(locationLabel, 1, 1);
        locationButton = make<QPushButton>(importCatalogWidget, "locationButton");
        gridLayout->addWidget(locationButton, 1, 2);
        label_5 = make<QLabel>(importCatalogWidget, "label_5");
        label_5->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        gridLayout->addWidget(label_5, 2, 0);
        keywordEdit = make<QTextEdit>(importCatalogWidget, "keywordEdit");
        keywordEdit->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        gridLayout->addWidget(keywordEdit, 3, 0, 1, 3);
        gridLayout_2->addWidget(importCatalogWidget, 1, 0);
        // A child of the page and not of the frame, so it stays usable while the frame is
        // disabled.
        importCheckBox = make<QCheckBox>(form, "importCheckBox");
        gridLayout_2->addWidget(importCheckBox, 0, 0);
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout_2->addItem(verticalSpacer, 2, 0);
        retranslateUi(form);
        // Controls inside the frame are found too, because the search goes through nested
        // children. The page's constructor sets its defaults after this, so checking askForLibrary
        // there already runs the slot that disables the location controls.
        QMetaObject::connectSlotsByName(form);
    }

    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* s) { return QCoreApplication::translate("Import", s, nullptr); };
        form->setWindowTitle(tr("Form"));
        label_2->setText(tr("Import Location"));
        askForLibrary->setToolTip(tr("Prompt for catalog location"));
        askForLibrary->setWhatsThis(tr("Prompt for the import location when files are sent to the queue"));
        askForLibrary->setText(tr("Prompt"));
        locationLabel->setToolTip(tr("Catalog for imported files"));
        // A placeholder until setImportSettings writes the location or its own ask text.
        locationLabel->setText(tr("< Prompt >"));
        locationButton->setText(tr("Browse"));
        label_5->setText(tr("Keywords:"));
        // The paragraph tags make Qt treat this as rich text, which wraps in a tooltip; plain text
        // would break only at its newlines.
        keywordEdit->setToolTip(tr("<p>Keywords to apply to your images after importing them</p>\n"
                                   "<p>Use a semicolon \";\" to separate levels of keyword heirarchies, "
                                   "like \"Weddings;Bride\"</p>"));
        importCheckBox->setText(tr("Import into Catalog"));
    }
};

namespace Ui {
// Pages inherit privately from these classes, for example ImageTypeWidget from Ui::ImageType. That
// keeps the controls out of the page's public interface, while form() still hands out the Ui_ base
// on request.
class ImageType : public Ui_ImageType {};
class OutputName : public Ui_OutputName {};
class AdditionalImage : public Ui_AdditionalImage {};
class Metadata : public Ui_Metadata {};
class PostProcessing : public Ui_PostProcessing {};
class GallerySettings : public Ui_GallerySettings {};
class Import : public Ui_Import {};
} // namespace Ui
