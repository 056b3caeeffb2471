/*
 * Shows the form for one batch job, restores the last entries into it and turns it into a
 * JobConfiguration. Ui_JobDialog builds the widgets and their simple links; JobDialog loads
 * presets and stored settings, and afterwards connects the handlers that check input and recompute
 * sizes. The widgets themselves hold the state: checkInputValidity derives its flags from them and
 * enables OK, and configuration reads them again. Calling configuration also writes the form back
 * through preserveSettings, under keys that loadSettings reads, so the two must change together.
 */
#include "JobDialog.h"

#include "CredentialStore.h"
#include "Environment.h"
#include "FolderChooser.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SettingsStore.h"
#include "lmv/BoundedSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>

// The first two entries of the server list, at index 0 and 1. Settings store the chosen entry by
// index, so swapping the order in loadSettings would change the server a returning user gets.
const char* const JobDialog::DEFAULT_UPLOAD_SERVER = "upload.halcyne.example.com";
const char* const JobDialog::EUROPEAN_UPLOAD_SERVER = "eu.upload.halcyne.example.com";
// Names the password's entry in the credential store. Reading, writing and removing all use it, so
// a changed value leaves a password saved under the former name unread.
const char* const JobDialog::PASSWORD_KEY = "HalcyneUploadPassword";

// The form, built in code with the object names that the settings, the style sheet and the
// connect-by-name slots use.
class Ui_JobDialog {
public:
    QVBoxLayout* verticalLayout;
    QGroupBox* groupBox_top;
    QLabel* sourceFolderLabel;
    QLineEdit* sourceFolderLineEdit;
    QPushButton* chooseSourceFolderButton;
    QCheckBox* includeSubfoldersCheckBox;
    QCheckBox* calcBGCheckBox;
    QLabel* BGBalWarningLabel;
    QLabel* presetGroupLabel;
    QComboBox* presetGroupComboBox;
    QLabel* presetLabel;
    QComboBox* presetComboBox;
    QGroupBox* groupBox;
    QButtonGroup* outputFilesRadioButtons;
    QRadioButton* outSpecifyFolderRadioButton;
    QPushButton* chooseOutputFolderButton;
    QComboBox* lastOutputFoldersComboBox;
    QRadioButton* outRelativeFolderRadioButton;
    QLabel* errorOutRelativePathLabel;
    QLineEdit* outputFolderLineEdit;
    QRadioButton* outOverwriteRadioButton;
    QGroupBox* originalFilesGroupBox;
    QButtonGroup* originalFilesRadioButtons;
    QRadioButton* origSpecifyFolderRadioButton;
    QPushButton* chooseOriginalFolderButton;
    QComboBox* lastOriginalFoldersComboBox;
    QRadioButton* origRelativeFolderRadioButton;
    QLabel* errorOrigRelativePathLabel;
    QLineEdit* backupFolderLineEdit;
    QRadioButton* origDeleteRadioButton;
    QRadioButton* origLeaveRadioButton;
    QGroupBox* prepressGroupBox;
    QButtonGroup* buttonGroup;
    QCheckBox* checkBoxResize;
    QLineEdit* lineEditW;
    QLineEdit* lineEditH;
    QLabel* label_2;
    QComboBox* comboBoxSizes;
    QRadioButton* radioButtonFill;
    QRadioButton* radioButtonFit;
    QLabel* label;
    QLineEdit* lineEditDPI;
    QCheckBox* checkBoxSharpen;
    QSlider* sliderSharpen;
    QSpinBox* spinBoxSharpen;
    QCheckBox* checkBoxAutoSharpen;
    QCheckBox* bUploadHalcyne_CheckBox;
    QPushButton* helpHalcyneButton;
    QGroupBox* uploadHalcyneGroupBox;
    QLabel* LogoHalcynelabel;
    QLabel* uploadHalcyneUserNameLabel;
    QLineEdit* uploadHalcyneUserNameLineEdit;
    QLabel* uploadHalcynePasswordLabel;
    QLineEdit* uploadHalcynePasswordLineEdit;
    QLabel* uploadHalcyneOrderidLabel;
    QLineEdit* uploadHalcyneOrderIDLineEdit;
    QLabel* uploadHalcynePriorityLabel;
    QComboBox* uploadHalcynePriorityComboBox;
    QLabel* uploadHalcyneServerLabel;
    QComboBox* uploadHalcyneServerComboBox;
    QPushButton* uploadHalcyneServerButton;
    QLabel* errorHalcyneFormLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;

    // Creates a widget with its parent and object name in one step. The name has to be there
    // before connectSlotsByName runs at the end of setupUi, because a widget without one is not
    // matched to its slot.
    template <typename W>
    static W* make(QWidget* parent, const char* name)
    {
        W* w = new W(parent);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    static QLabel* errorLabel(QWidget* parent, const char* name)
    {
        QLabel* l = make<QLabel>(parent, name);
        l->setStyleSheet("color: red; font-weight: bold;");
        return l;
    }

    // Builds the form in a fixed order: widgets and layouts, then texts, then signal connections.
    // Filling the size list and the DPI field before anything is connected keeps those changes
    // from setting off handlers.
    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName("JobDialog");
        dialog->setMinimumSize(650, 650);
        // Equal minimum and maximum widths fix the width at 650; the height may run from 650 to
        // 950. Later calls of resize(sizeHint()) are held to these bounds, so a hint 1000 high
        // gives 950.
        dialog->setMaximumSize(650, 950);
        dialog->resize(650, 650);
        verticalLayout = new QVBoxLayout(dialog);

        groupBox_top = make<QGroupBox>(dialog, "groupBox_top");
        auto* top = new QGridLayout(groupBox_top);
        sourceFolderLabel = make<QLabel>(groupBox_top, "sourceFolderLabel");
        sourceFolderLineEdit = make<QLineEdit>(groupBox_top, "sourceFolderLineEdit");
        chooseSourceFolderButton = make<QPushButton>(groupBox_top, "chooseSourceFolderButton");
        includeSubfoldersCheckBox = make<QCheckBox>(groupBox_top, "includeSubfoldersCheckBox");
        calcBGCheckBox = make<QCheckBox>(groupBox_top, "calcBGCheckBox");
        BGBalWarningLabel = make<QLabel>(groupBox_top, "BGBalWarningLabel");
        BGBalWarningLabel->setWordWrap(true);
        BGBalWarningLabel->setIndent(16);
        BGBalWarningLabel->setOpenExternalLinks(true);
        presetGroupLabel = make<QLabel>(groupBox_top, "presetGroupLabel");
        presetGroupComboBox = make<QComboBox>(groupBox_top, "presetGroupComboBox");
        presetLabel = make<QLabel>(groupBox_top, "presetLabel");
        presetComboBox = make<QComboBox>(groupBox_top, "presetComboBox");
        top->addWidget(sourceFolderLabel, 0, 0);
        top->addWidget(sourceFolderLineEdit, 0, 1);
        top->addWidget(chooseSourceFolderButton, 0, 2);
        top->addWidget(includeSubfoldersCheckBox, 1, 1);
        top->addWidget(calcBGCheckBox, 2, 1);
        top->addWidget(BGBalWarningLabel, 3, 1);
        top->addWidget(presetGroupLabel, 4, 0);
        top->addWidget(presetGroupComboBox, 4, 1, 1, 2);
        top->addWidget(presetLabel, 5, 0);
        top->addWidget(presetComboBox, 5, 1, 1, 2);
        verticalLayout->addWidget(groupBox_top);

        groupBox = make<QGroupBox>(dialog, "groupBox");
        auto* output = new QGridLayout(groupBox);
        outputFilesRadioButtons = new QButtonGroup(dialog);
        outputFilesRadioButtons->setObjectName("outputFilesRadioButtons");
        outSpecifyFolderRadioButton = make<QRadioButton>(groupBox, "outSpecifyFolderRadioButton");
        // The starting states are set by hand to agree with the connections further down. toggled
        // fires on a change and not at connection time, so a checked folder choice needs its
        // button enabled and the relative path field disabled from the beginning.
        outSpecifyFolderRadioButton->setChecked(true);
        chooseOutputFolderButton = make<QPushButton>(groupBox, "chooseOutputFolderButton");
        lastOutputFoldersComboBox = make<QComboBox>(groupBox, "lastOutputFoldersComboBox");
        outRelativeFolderRadioButton = make<QRadioButton>(groupBox, "outRelativeFolderRadioButton");
        errorOutRelativePathLabel = errorLabel(groupBox, "errorOutRelativePathLabel");
        outputFolderLineEdit = make<QLineEdit>(groupBox, "outputFolderLineEdit");
        outputFolderLineEdit->setEnabled(false);
        outOverwriteRadioButton = make<QRadioButton>(groupBox, "outOverwriteRadioButton");
        for (QRadioButton* b : {outSpecifyFolderRadioButton, outRelativeFolderRadioButton, outOverwriteRadioButton})
            outputFilesRadioButtons->addButton(b);
        output->addWidget(outSpecifyFolderRadioButton, 0, 0);
        output->addWidget(chooseOutputFolderButton, 0, 1);
        output->addWidget(lastOutputFoldersComboBox, 0, 2);
        output->addWidget(outRelativeFolderRadioButton, 1, 0);
        output->addWidget(errorOutRelativePathLabel, 1, 1);
        output->addWidget(outputFolderLineEdit, 1, 2);
        output->addWidget(outOverwriteRadioButton, 2, 0);
        output->setColumnStretch(2, 1);
        verticalLayout->addWidget(groupBox);

        originalFilesGroupBox = make<QGroupBox>(dialog, "originalFilesGroupBox");
        auto* originals = new QGridLayout(originalFilesGroupBox);
        originalFilesRadioButtons = new QButtonGroup(dialog);
        originalFilesRadioButtons->setObjectName("originalFilesRadioButtons");
        origSpecifyFolderRadioButton = make<QRadioButton>(originalFilesGroupBox, "origSpecifyFolderRadioButton");
        chooseOriginalFolderButton = make<QPushButton>(originalFilesGroupBox, "chooseOriginalFolderButton");
        chooseOriginalFolderButton->setEnabled(false);
        lastOriginalFoldersComboBox = make<QComboBox>(originalFilesGroupBox, "lastOriginalFoldersComboBox");
        lastOriginalFoldersComboBox->setEnabled(false);
        origRelativeFolderRadioButton = make<QRadioButton>(originalFilesGroupBox, "origRelativeFolderRadioButton");
        errorOrigRelativePathLabel = errorLabel(originalFilesGroupBox, "errorOrigRelativePathLabel");
        backupFolderLineEdit = make<QLineEdit>(originalFilesGroupBox, "backupFolderLineEdit");
        backupFolderLineEdit->setEnabled(false);
        origDeleteRadioButton = make<QRadioButton>(originalFilesGroupBox, "origDeleteRadioButton");
        origLeaveRadioButton = make<QRadioButton>(originalFilesGroupBox, "origLeaveRadioButton");
        origLeaveRadioButton->setChecked(true);
        for (QRadioButton* b : {origSpecifyFolderRadioButton, origRelativeFolderRadioButton, origDeleteRadioButton,
                                origLeaveRadioButton})
            originalFilesRadioButtons->addButton(b);
        originals->addWidget(origSpecifyFolderRadioButton, 0, 0);
        originals->addWidget(chooseOriginalFolderButton, 0, 1);
        originals->addWidget(lastOriginalFoldersComboBox, 0, 2);
        originals->addWidget(origRelativeFolderRadioButton, 1, 0);
        originals->addWidget(errorOrigRelativePathLabel, 1, 1);
        originals->addWidget(backupFolderLineEdit, 1, 2);
        originals->addWidget(origDeleteRadioButton, 2, 0);
        originals->addWidget(origLeaveRadioButton, 3, 0);
        originals->setColumnStretch(2, 1);
        verticalLayout->addWidget(originalFilesGroupBox);

        prepressGroupBox = make<QGroupBox>(dialog, "prepressGroupBox");
        auto* prepress = new QGridLayout(prepressGroupBox);
        buttonGroup = new QButtonGroup(dialog);
        buttonGroup->setObjectName("buttonGroup");
        checkBoxResize = make<QCheckBox>(prepressGroupBox, "checkBoxResize");
        lineEditW = make<QLineEdit>(prepressGroupBox, "lineEditW");
        lineEditH = make<QLineEdit>(prepressGroupBox, "lineEditH");
        lineEditW->setFixedWidth(50);
        lineEditH->setFixedWidth(50);
        label_2 = make<QLabel>(prepressGroupBox, "label_2");
        comboBoxSizes = make<QComboBox>(prepressGroupBox, "comboBoxSizes");
        radioButtonFill = make<QRadioButton>(prepressGroupBox, "radioButtonFill");
        radioButtonFill->setChecked(true);
        radioButtonFit = make<QRadioButton>(prepressGroupBox, "radioButtonFit");
        buttonGroup->addButton(radioButtonFill);
        buttonGroup->addButton(radioButtonFit);
        label = make<QLabel>(prepressGroupBox, "label");
        lineEditDPI = make<QLineEdit>(prepressGroupBox, "lineEditDPI");
        checkBoxSharpen = make<QCheckBox>(prepressGroupBox, "checkBoxSharpen");
        sliderSharpen = make<QSlider>(prepressGroupBox, "sliderSharpen");
        sliderSharpen->setOrientation(Qt::Horizontal);
        // The slider and the spin box mirror each other, so their ranges have to match; a value
        // outside one range would be clamped there and sent back to the other.
        sliderSharpen->setRange(0, 150);
        spinBoxSharpen = make<QSpinBox>(prepressGroupBox, "spinBoxSharpen");
        spinBoxSharpen->setRange(0, 150);
        checkBoxAutoSharpen = make<QCheckBox>(prepressGroupBox, "checkBoxAutoSharpen");
        // Both check boxes start unchecked, so the widgets they control start disabled. The casts
        // give the list one element type; without them the compiler cannot deduce it from mixed
        // widget classes.
        for (QWidget* w : {static_cast<QWidget*>(lineEditW), static_cast<QWidget*>(lineEditH),
                           static_cast<QWidget*>(comboBoxSizes), static_cast<QWidget*>(lineEditDPI),
                           static_cast<QWidget*>(radioButtonFill), static_cast<QWidget*>(radioButtonFit),
                           static_cast<QWidget*>(sliderSharpen), static_cast<QWidget*>(spinBoxSharpen),
                           static_cast<QWidget*>(checkBoxAutoSharpen)})
            w->setEnabled(false);
        auto* size = new QHBoxLayout();
        size->addWidget(lineEditW);
        size->addWidget(new QLabel("x", prepressGroupBox));
        size->addWidget(lineEditH);
        size->addWidget(label_2);
        size->addWidget(comboBoxSizes);
        size->addWidget(radioButtonFill);
        size->addWidget(radioButtonFit);
        size->addWidget(label);
        size->addWidget(lineEditDPI);
        size->addStretch();
        prepress->addWidget(checkBoxResize, 0, 0);
        prepress->addLayout(size, 0, 1);
        auto* sharpen = new QHBoxLayout();
        sharpen->addWidget(sliderSharpen);
        sharpen->addWidget(spinBoxSharpen);
        sharpen->addWidget(checkBoxAutoSharpen);
        prepress->addWidget(checkBoxSharpen, 1, 0);
        prepress->addLayout(sharpen, 1, 1);
        verticalLayout->addWidget(prepressGroupBox);

        auto* upload = new QHBoxLayout();
        bUploadHalcyne_CheckBox = make<QCheckBox>(dialog, "bUploadHalcyne_CheckBox");
        helpHalcyneButton = make<QPushButton>(dialog, "helpHalcyneButton");
        helpHalcyneButton->setFlat(true);
        // A dynamic property for style sheet rules to select on. It is set before the constructor
        // applies the style sheet; a property changed after a widget is styled takes no effect
        // until the style is applied again.
        helpHalcyneButton->setProperty("buttonType", "link");
        helpHalcyneButton->setFixedHeight(22);
        upload->addWidget(bUploadHalcyne_CheckBox);
        upload->addStretch();
        upload->addWidget(helpHalcyneButton);
        verticalLayout->addLayout(upload);

        uploadHalcyneGroupBox = make<QGroupBox>(dialog, "uploadHalcyneGroupBox");
        auto* uploadRow = new QHBoxLayout(uploadHalcyneGroupBox);
        LogoHalcynelabel = make<QLabel>(uploadHalcyneGroupBox, "LogoHalcynelabel");
        LogoHalcynelabel->setPixmap(QPixmap(":/Style/Images/Halcyne-LogoRetinaWhite.png"));
        LogoHalcynelabel->setMaximumSize(92, 49);
        LogoHalcynelabel->setScaledContents(true);
        uploadRow->addWidget(LogoHalcynelabel, 0, Qt::AlignTop);
        auto* grid = new QGridLayout();
        uploadHalcyneUserNameLabel = make<QLabel>(uploadHalcyneGroupBox, "uploadHalcyneUserNameLabel");
        uploadHalcyneUserNameLineEdit = make<QLineEdit>(uploadHalcyneGroupBox, "uploadHalcyneUserNameLineEdit");
        uploadHalcynePasswordLabel = make<QLabel>(uploadHalcyneGroupBox, "uploadHalcynePasswordLabel");
        uploadHalcynePasswordLineEdit = make<QLineEdit>(uploadHalcyneGroupBox, "uploadHalcynePasswordLineEdit");
        uploadHalcynePasswordLineEdit->setEchoMode(QLineEdit::Password);
        uploadHalcyneOrderidLabel = make<QLabel>(uploadHalcyneGroupBox, "uploadHalcyneOrderidLabel");
        uploadHalcyneOrderIDLineEdit = make<QLineEdit>(uploadHalcyneGroupBox, "uploadHalcyneOrderIDLineEdit");
        uploadHalcynePriorityLabel = make<QLabel>(uploadHalcyneGroupBox, "uploadHalcynePriorityLabel");
        uploadHalcynePriorityComboBox = make<QComboBox>(uploadHalcyneGroupBox, "uploadHalcynePriorityComboBox");
        uploadHalcyneServerLabel = make<QLabel>(uploadHalcyneGroupBox, "uploadHalcyneServerLabel");
        uploadHalcyneServerComboBox = make<QComboBox>(uploadHalcyneGroupBox, "uploadHalcyneServerComboBox");
        uploadHalcyneServerButton = make<QPushButton>(uploadHalcyneGroupBox, "uploadHalcyneServerButton");
        uploadHalcyneServerButton->setFlat(true);
        uploadHalcyneServerButton->setProperty("buttonType", "link");
        errorHalcyneFormLabel = errorLabel(uploadHalcyneGroupBox, "errorHalcyneFormLabel");
        grid->addWidget(uploadHalcyneUserNameLabel, 0, 0);
        grid->addWidget(uploadHalcyneUserNameLineEdit, 0, 1);
        grid->addWidget(uploadHalcynePasswordLabel, 1, 0);
        grid->addWidget(uploadHalcynePasswordLineEdit, 1, 1);
        grid->addWidget(uploadHalcyneOrderidLabel, 2, 0);
        grid->addWidget(uploadHalcyneOrderIDLineEdit, 2, 1);
        grid->addWidget(uploadHalcynePriorityLabel, 3, 0);
        grid->addWidget(uploadHalcynePriorityComboBox, 3, 1);
        grid->addWidget(uploadHalcyneServerLabel, 4, 0);
        grid->addWidget(uploadHalcyneServerComboBox, 4, 1);
        grid->addWidget(uploadHalcyneServerButton, 4, 2);
        grid->addWidget(errorHalcyneFormLabel, 5, 0, 1, 3);
        uploadRow->addLayout(grid, 1);
        verticalLayout->addWidget(uploadHalcyneGroupBox);

        verticalLayout->addStretch();
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        cancelButton = make<QPushButton>(dialog, "cancelButton");
        okButton = make<QPushButton>(dialog, "okButton");
        okButton->setDefault(true);
        okButton->setAutoDefault(false);
        buttons->addWidget(cancelButton);
        buttons->addWidget(okButton);
        verticalLayout->addLayout(buttons);

        retranslateUi(dialog);

        // The form's own connections.
        QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
        QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(outSpecifyFolderRadioButton, &QRadioButton::toggled, chooseOutputFolderButton,
                         &QWidget::setEnabled);
        QObject::connect(outSpecifyFolderRadioButton, &QRadioButton::toggled, lastOutputFoldersComboBox,
                         &QWidget::setEnabled);
        QObject::connect(outRelativeFolderRadioButton, &QRadioButton::toggled, outputFolderLineEdit,
                         &QWidget::setEnabled);
        QObject::connect(origSpecifyFolderRadioButton, &QRadioButton::toggled, chooseOriginalFolderButton,
                         &QWidget::setEnabled);
        QObject::connect(origSpecifyFolderRadioButton, &QRadioButton::toggled, lastOriginalFoldersComboBox,
                         &QWidget::setEnabled);
        QObject::connect(origRelativeFolderRadioButton, &QRadioButton::toggled, backupFolderLineEdit,
                         &QWidget::setEnabled);
        for (QWidget* w : {static_cast<QWidget*>(lineEditW), static_cast<QWidget*>(lineEditH),
                           static_cast<QWidget*>(comboBoxSizes), static_cast<QWidget*>(lineEditDPI),
                           static_cast<QWidget*>(radioButtonFill), static_cast<QWidget*>(radioButtonFit)})
            QObject::connect(checkBoxResize, &QCheckBox::toggled, w, &QWidget::setEnabled);
        for (QWidget* w : {static_cast<QWidget*>(sliderSharpen), static_cast<QWidget*>(spinBoxSharpen),
                           static_cast<QWidget*>(checkBoxAutoSharpen)})
            QObject::connect(checkBoxSharpen, &QCheckBox::toggled, w, &QWidget::setEnabled);
        // The two setters do not loop: a move of the slider to 40 sets the spin box to 40, which
        // signals back to a slider already at 40, and setValue with an unchanged value emits
        // nothing.
        QObject::connect(sliderSharpen, &QSlider::valueChanged, spinBoxSharpen, &QSpinBox::setValue);
        QObject::connect(spinBoxSharpen, QOverload<int>::of(&QSpinBox::valueChanged), sliderSharpen,
                         &QSlider::setValue);
        // Wires the slots whose names are made of on_, an object name and a signal, such as
        // on_chooseOutputFolderButton_clicked. No connect call here mentions them, so renaming a
        // widget or a slot breaks the link without a compile error. It must come after the widgets
        // exist, as it searches the dialog's children.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets the texts apart from the construction, so it can run again for another language. It
    // also refills the size list and resets the DPI field, so a repeated call loses what was
    // chosen there.
    void retranslateUi(QDialog* dialog)
    {
        // This class is no QObject and has no tr of its own. The context name JobDialog is the one
        // JobDialog::tr uses, so a text that occurs in both places shares one translation.
        auto tr = [](const char* text) { return QCoreApplication::translate("JobDialog", text); };
        dialog->setWindowTitle(tr("Session Configuration"));
        sourceFolderLabel->setText(tr("Source Folder"));
        chooseSourceFolderButton->setText(tr("Choose"));
        includeSubfoldersCheckBox->setText(tr("Include subfolders"));
        calcBGCheckBox->setText(tr("Enable Background Balancing"));
        BGBalWarningLabel->setText(tr("hidden text"));
        presetGroupLabel->setText(tr("Preset Group"));
        presetLabel->setText(tr("Preset to apply"));
        groupBox->setTitle(tr("Output files"));
        outSpecifyFolderRadioButton->setText(tr("Specify folder"));
        chooseOutputFolderButton->setText(tr("Choose"));
        outRelativeFolderRadioButton->setText(tr("Relative to input folder"));
        errorOutRelativePathLabel->setText(tr("Relative path cannot be empty!"));
        outOverwriteRadioButton->setText(tr("Overwrite original"));
        originalFilesGroupBox->setTitle(tr("Original files"));
        origSpecifyFolderRadioButton->setText(tr("Move to specific folder"));
        chooseOriginalFolderButton->setText(tr("Choose"));
        origRelativeFolderRadioButton->setText(tr("Relative to input folder"));
        errorOrigRelativePathLabel->setText(tr("Relative path cannot be empty!"));
        origDeleteRadioButton->setText(tr("Delete original"));
        origLeaveRadioButton->setText(tr("Leave original in folder"));
        prepressGroupBox->setTitle(tr("Prepress"));
        checkBoxResize->setText(tr("Resize"));
        label_2->setText(tr("Preset:"));
        // Cleared first so that a second call does not list the sizes twice. The order counts,
        // because the settings store the choice by index, and so does the form of each text:
        // onComboBoxSizeChanged splits it at the letter x to get the print size.
        comboBoxSizes->clear();
        comboBoxSizes->addItems(QStringList{tr("Custom"), tr("4x6"), tr("5x7"), tr("8x10"), tr("10x13"), tr("10x20"),
                                            tr("11x14"), tr("16x20"), tr("20x24")});
        radioButtonFill->setText(tr("Fill"));
        radioButtonFit->setText(tr("Fit"));
        label->setText(tr("DPI:"));
        lineEditDPI->setText(tr("300"));
        checkBoxSharpen->setText(tr("Sharpen"));
        checkBoxAutoSharpen->setText(tr("Auto Sharp"));
        bUploadHalcyne_CheckBox->setText(tr("Enable Halcyne Tessaro Upload after Corrections"));
        helpHalcyneButton->setText(tr("New to Halcyne?"));
        uploadHalcyneUserNameLabel->setText(tr("Username:"));
        uploadHalcyneUserNameLineEdit->setPlaceholderText(tr("Halcyne Username"));
        uploadHalcynePasswordLabel->setText(tr("Password:"));
        uploadHalcynePasswordLineEdit->setPlaceholderText(tr("Halcyne Password"));
        uploadHalcyneOrderidLabel->setText(tr("Order ID:"));
        uploadHalcyneOrderIDLineEdit->setPlaceholderText(tr("Unique Order ID"));
        uploadHalcynePriorityLabel->setText(tr("Priority:"));
        uploadHalcyneServerLabel->setText(tr("Halcyne server:"));
        uploadHalcyneServerButton->setText(tr("Edit custom server"));
        errorHalcyneFormLabel->setText(tr("Please enter your Halcyne account info and Order ID"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
    }
};

namespace {

// A user-typed server address reduced to its host name; empty when it is no valid address.
QString cleanUrlText(QString text)
{
    // Accepts an address with or without scheme, port and path and keeps the host part alone.
    // Empty input gives an invalid URL and so an empty result, which askCustomServer treats as no
    // answer.
    const QUrl url = QUrl::fromUserInput(text);
    return url.isValid() ? url.host(QUrl::FullyDecoded) : QString();
}

// The print resolution and the custom size a stored setting may give.
constexpr int kMostDpi = 9600;
constexpr int kMostPixels = 65535;

// A number typed into a size or DPI field, held to [1, high]; a text that is no number gives 0,
// which leaves the size unset.
int decimal(const QString& text, const char* what, int high)
{
    return lmv::wholeFrom(text, QLatin1String(what), 0, 1, high);
}

}  // namespace

// Builds the dialog in an order that matters: the form, then the preset groups, then the stored
// settings, which look up their choices in the filled lists, then the handlers. presetManager may
// be null, which leaves the preset lists empty and configuration without a preset. For
// OpenType::Files the folder field, its button and the subfolder option are locked.
JobDialog::JobDialog(const QString& sourceFolder, PresetManager* presetManager, OpenType openType,
                     bool hasBackgroundBalancing, bool hasJobPrepress, QDialog* parent)
    : QDialog(parent), ui(new Ui_JobDialog), m_presetManager(presetManager)
{
    ui->setupUi(this);
    ui->errorOutRelativePathLabel->hide();
    ui->errorOrigRelativePathLabel->hide();
    // The blank replaces the message set by retranslateUi and still takes up a line, so the group
    // keeps its height when checkInputValidity shows the message.
    ui->errorHalcyneFormLabel->setText(" ");
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    // The open lists are windows of their own: over a window with a style sheet of its own they
    // miss this dialog's rules (white text on light grey).
    for (QComboBox* box : findChildren<QComboBox*>())
        box->view()->setStyleSheet(styleSheet());
    // By now the form's by-name slots are connected, so adding the first group makes it current
    // and thereby fills the preset list too.
    loadPresetComboBox();
    loadSettings();
    if (openType == OpenType::Files) {
        ui->sourceFolderLineEdit->setEnabled(false);
        ui->chooseSourceFolderButton->setEnabled(false);
        // Comes after loadSettings, which may have checked the box from the last session.
        ui->includeSubfoldersCheckBox->setChecked(false);
        ui->includeSubfoldersCheckBox->setEnabled(false);
    }
    ui->sourceFolderLineEdit->setText(sourceFolder);
    // Comes after loadSettings: with the handlers already connected, restoring the server entry
    // "+" would open the question for a custom server in the middle of construction.
    connectCheckInputValidity();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->BGBalWarningLabel->hide();
    ui->calcBGCheckBox->hide();
    // The check box is hidden but still carries the caller's flag: configuration reads
    // bCalcAverageBG from it.
    ui->calcBGCheckBox->setChecked(hasBackgroundBalancing);
    if (!hasJobPrepress) {
        // Hiding the group is also the mark configuration looks for: it then leaves the prepress
        // settings at their defaults. Pending layout events are handled before the size hint is
        // read, without letting clicks or keys through.
        ui->verticalLayout->removeWidget(ui->prepressGroupBox);
        ui->prepressGroupBox->hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        resize(sizeHint());
    }
    resize(sizeHint());  // room for every shown group, within the dialog's height bounds
    if (m_presetManager)
        connect(m_presetManager, &PresetManager::presetGroupsChanged, this, [this] {
            // clear makes the index -1, which empties the preset list through the slot; reloading
            // then makes the first group current and fills the list again. Passing this as the
            // context ends the connection with the dialog.
            ui->presetGroupComboBox->clear();
            loadPresetComboBox();
        });
}

JobDialog::~JobDialog()
{
    // Frees the record of pointers alone; the widgets are children of the dialog and go with its
    // base class.
    delete ui;
}

void JobDialog::loadPresetComboBox()
{
    if (!m_presetManager)
        return;
    for (PresetGroup* group : m_presetManager->groups())
        ui->presetGroupComboBox->addItem(group->name(QString()));
}

// Keeps the preset list in step with the chosen group. It runs for user choices as well as for
// changes made by loadPresetComboBox and loadSettings. An index of -1 means no group and empties
// the list; an index past the manager's groups leaves the list as it is.
void JobDialog::on_presetGroupComboBox_currentIndexChanged(int index)
{
    if (index < 0) {
        ui->presetComboBox->clear();
        return;
    }
    if (!m_presetManager || index >= m_presetManager->groups().size())
        return;
    ui->presetComboBox->clear();
    for (const QSharedPointer<Preset>& preset : m_presetManager->groups().at(index)->presets())
        ui->presetComboBox->addItem(preset->name(QString()));
}

// Restores the form from the last session. It expects the preset groups to be listed already and
// the handlers of connectCheckInputValidity to be absent, so it sets visibility and computed sizes
// itself. Some steps depend on earlier ones: the preset group comes before the preset, the DPI
// before the print size.
void JobDialog::loadSettings()
{
    QSettings settings;
    for (const QVariant& v : SettingsStore::readLast(10, "lastOriginalFolders"))
        ui->lastOriginalFoldersComboBox->addItem(v.toString());
    for (const QVariant& v : SettingsStore::readLast(10, "lastOutputFolders"))
        ui->lastOutputFoldersComboBox->addItem(v.toString());
    // Selects a remembered entry by its text. A text that is no longer listed, such as a preset
    // that has been deleted, gives -1 from findText and leaves the current entry.
    auto select = [](QComboBox* box, const QString& text) {
        const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            box->setCurrentIndex(at);
    };
    select(ui->lastOriginalFoldersComboBox, lmv::readText(settings, "lastChosenOriginalFolder"));
    select(ui->lastOutputFoldersComboBox, lmv::readText(settings, "lastChosenOutputFolder"));

    // A choice outside the known ones (-1) leaves the form's own.
    switch (lmv::readEnum(settings, "outputMode", 1, 0, 2, -1)) {
    // The case numbers are the values of JobConfiguration::OutputMode that preserveSettings
    // writes. With nothing stored the default is 1, so a first session starts with a folder
    // relative to the input.
    case 0:
        ui->outSpecifyFolderRadioButton->setChecked(true);
        break;
    case 1:
        ui->outRelativeFolderRadioButton->setChecked(true);
        break;
    case 2:
        ui->outOverwriteRadioButton->setChecked(true);
        break;
    default:
        break;
    }
    ui->outputFolderLineEdit->setText(lmv::readText(settings, "outputFolder", tr("Corrected")));
    // Read after the output mode, because checking the overwrite button moves the originals'
    // choice from leaving them to a relative folder; the stored backup mode has the last word. The
    // numbers are those of JobConfiguration::BackupMode, 0 to 3.
    switch (lmv::readEnum(settings, "backupMode", 1, 0, 3, -1)) {
    case 0:
        ui->origSpecifyFolderRadioButton->setChecked(true);
        break;
    case 1:
        ui->origRelativeFolderRadioButton->setChecked(true);
        break;
    case 2:
        ui->origDeleteRadioButton->setChecked(true);
        break;
    case 3:
        ui->origLeaveRadioButton->setChecked(true);
        break;
    default:
        break;
    }
    ui->backupFolderLineEdit->setText(lmv::readText(settings, "backupFolder", tr("Originals")));
    ui->includeSubfoldersCheckBox->setChecked(lmv::readFlag(settings, "includeSubfolders", false));

    // The group goes first: making it current refills the preset list, and the remembered preset
    // is looked up in that list.
    select(ui->presetGroupComboBox, lmv::readText(settings, "chosenPresetGroup"));
    select(ui->presetComboBox, lmv::readText(settings, "chosenPreset"));

    const bool upload = lmv::readFlag(settings, "bUploadHalcyne", false);
    ui->bUploadHalcyne_CheckBox->setChecked(upload);
    // The handler that shows and hides this group is not connected yet, so its visibility is set
    // here.
    ui->uploadHalcyneGroupBox->setVisible(upload);

    // The position in this list is what the settings store and what the job gets as priority, so
    // REGULAR is 0 and RUSH is 2. The items go in before the stored value is read, since their
    // count supplies its upper bound, 3.
    ui->uploadHalcynePriorityComboBox->addItems({"REGULAR", "REWORK", "RUSH", "DIY"});
    // -1 changes nothing.
    const int priority =
        lmv::readEnum(settings, "lastHalcynePriority", 0, 0, ui->uploadHalcynePriorityComboBox->count() - 1, -1);
    if (priority != -1)
        ui->uploadHalcynePriorityComboBox->setCurrentIndex(priority);

    ui->uploadHalcyneUserNameLineEdit->setText(lmv::readText(settings, "lastHalcyneUserName"));
    QString password;
    CredentialStore* store = CredentialStore::defaultStore();
    const CredentialStore::Status found = store->read(PASSWORD_KEY, &password);
    if (found != CredentialStore::Status::Ok && settings.contains("lastHalcynePassword")) {
        // A password that an earlier version kept in the settings moves to the store.
        password = lmv::readText(settings, "lastHalcynePassword");
        // The copy in the settings is removed once the store has accepted the password, so a
        // failed write loses nothing. If the store answered with anything other than NotFound, no
        // write is tried, the copy stays and the field still gets the password for this session.
        if (found == CredentialStore::Status::NotFound &&
            store->write(PASSWORD_KEY, password) == CredentialStore::Status::Ok)
            settings.remove("lastHalcynePassword");
        else
            qWarning() << "The upload password stays where it was: the credential store is not reachable";
    }
    ui->uploadHalcynePasswordLineEdit->setText(password);
    ui->uploadHalcyneOrderIDLineEdit->setText(lmv::readText(settings, "lastHalcyneOrderid"));

    ui->uploadHalcyneServerComboBox->addItem(QString::fromLatin1(DEFAULT_UPLOAD_SERVER));
    ui->uploadHalcyneServerComboBox->addItem(QString::fromLatin1(EUROPEAN_UPLOAD_SERVER));
    // Index 2 is the place for a custom server; the text "+" stands there while none is known.
    // preserveSettings and askCustomServer rely on this position.
    ui->uploadHalcyneServerComboBox->addItem(lmv::readText(settings, "lastHalcyneCustomServer", "+"));
    const int server = lmv::readEnum(settings, "lastHalcyneServer", 0, 0, ui->uploadHalcyneServerComboBox->count() - 1,
                                     -1);
    if (server != -1)
        ui->uploadHalcyneServerComboBox->setCurrentIndex(server);
    ui->uploadHalcyneServerButton->setVisible(ui->uploadHalcyneServerComboBox->itemText(2) != "+");

    const bool resize = lmv::readFlag(settings, "Prepress.bResize", false);
    ui->checkBoxResize->setChecked(resize);
    for (QWidget* w : {static_cast<QWidget*>(ui->lineEditW), static_cast<QWidget*>(ui->lineEditH),
                       static_cast<QWidget*>(ui->comboBoxSizes), static_cast<QWidget*>(ui->lineEditDPI),
                       static_cast<QWidget*>(ui->radioButtonFill), static_cast<QWidget*>(ui->radioButtonFit)})
        w->setEnabled(resize);
    // A print resolution, as its decimal text.
    ui->lineEditDPI->setText(QString::number(lmv::readWhole(settings, "Prepress.DPI", 300, 1, kMostDpi)));
    if (lmv::readFlag(settings, "Prepress.bFill", true))
        ui->radioButtonFill->setChecked(true);
    else
        ui->radioButtonFit->setChecked(true);
    ui->comboBoxSizes->setCurrentIndex(lmv::readEnum(settings, "Prepress.sizeMode", 0, 0,
                                                     ui->comboBoxSizes->count() - 1));
    // Called by hand, as the size handler is not connected yet and setCurrentIndex would not
    // signal for an unchanged index either. The DPI field is already filled, which the calculation
    // needs.
    onComboBoxSizeChanged(ui->comboBoxSizes->currentIndex());

    const bool sharpen = lmv::readFlag(settings, "Prepress.bSharpen", false);
    ui->checkBoxSharpen->setChecked(sharpen);
    for (QWidget* w : {static_cast<QWidget*>(ui->sliderSharpen), static_cast<QWidget*>(ui->spinBoxSharpen),
                       static_cast<QWidget*>(ui->checkBoxAutoSharpen)})
        w->setEnabled(sharpen);
    const int amount =
        lmv::readWhole(settings, "Prepress.iSharpen", 0, ui->sliderSharpen->minimum(), ui->sliderSharpen->maximum());
    ui->sliderSharpen->setValue(amount);
    ui->spinBoxSharpen->setValue(amount);
    ui->checkBoxAutoSharpen->setChecked(lmv::readFlag(settings, "Prepress.bAutoSharpen", false));
}

// Connects the widgets that can change a flag of checkInputValidity or the computed print size. A
// new condition there needs its widget connected here, or OK keeps the state from the last check.
void JobDialog::connectCheckInputValidity()
{
    for (QLineEdit* e : {ui->outputFolderLineEdit, ui->backupFolderLineEdit, ui->uploadHalcyneUserNameLineEdit,
                         ui->uploadHalcynePasswordLineEdit, ui->uploadHalcyneOrderIDLineEdit})
        connect(e, &QLineEdit::textChanged, this, &JobDialog::checkInputValidity);
    // The overwrite, delete and leave buttons need no connection. Going to or from one of the
    // folder choices toggles a button listed here, and a change from delete to leave affects no
    // condition.
    for (QRadioButton* b : {ui->outSpecifyFolderRadioButton, ui->outRelativeFolderRadioButton,
                            ui->origSpecifyFolderRadioButton, ui->origRelativeFolderRadioButton})
        connect(b, &QRadioButton::toggled, this, &JobDialog::checkInputValidity);
    for (QComboBox* c : {ui->lastOutputFoldersComboBox, ui->lastOriginalFoldersComboBox})
        connect(c, &QComboBox::currentTextChanged, this, &JobDialog::checkInputValidity);
    connect(ui->bUploadHalcyne_CheckBox, &QCheckBox::stateChanged, this, [this](int state) {
        ui->uploadHalcyneGroupBox->setVisible(state == Qt::Checked);
        // Showing or hiding the group changes the size hint once the layout has handled its
        // events, hence this call before the resize. User input stays queued meanwhile, so no
        // click arrives in the middle of the handler.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        resize(sizeHint());
        checkInputValidity();
    });
    connect(ui->comboBoxSizes, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &JobDialog::onComboBoxSizeChanged);
    // A print size depends on the resolution: with 8x10 chosen, a change of the DPI field from 300
    // to 200 turns 2400 x 3000 into 1600 x 2000.
    connect(ui->lineEditDPI, &QLineEdit::textChanged, this,
            [this] { onComboBoxSizeChanged(ui->comboBoxSizes->currentIndex()); });
    connect(ui->uploadHalcyneServerComboBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (text == "+")
            askCustomServer(false);
    });
}

// Recomputes the flags from the widgets and then the OK button and error texts, so it can run
// after any change and any number of times. Most flags read as "this choice is not selected, or
// its field is filled": with the overwrite button checked, empty output folder fields block
// nothing.
void JobDialog::checkInputValidity()
{
    m_outputFolderChosen =
        !ui->outSpecifyFolderRadioButton->isChecked() || !ui->lastOutputFoldersComboBox->currentText().isEmpty();
    m_relativeOutputGiven =
        !ui->outRelativeFolderRadioButton->isChecked() || !ui->outputFolderLineEdit->text().isEmpty();
    m_originalsFolderChosen = !ui->origSpecifyFolderRadioButton->isChecked() ||
                              !ui->lastOriginalFoldersComboBox->currentText().isEmpty();
    m_relativeOriginalsGiven =
        !ui->origRelativeFolderRadioButton->isChecked() || !ui->backupFolderLineEdit->text().isEmpty();
    m_uploadAccountComplete = !ui->bUploadHalcyne_CheckBox->isChecked() ||
                              (!ui->uploadHalcyneUserNameLineEdit->text().isEmpty() &&
                               !ui->uploadHalcynePasswordLineEdit->text().isEmpty() &&
                               !ui->uploadHalcyneOrderIDLineEdit->text().isEmpty());
    // The save would write corrected files among the backups of the originals.
    const auto same = [](const QString& a, const QString& b) {
        // Empty paths are left to the flags above. cleanPath removes a trailing slash, doubled
        // slashes and dot parts, so "out/" and "out" count as the same folder. The comparison is
        // textual and does not touch the disk.
        return !a.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    m_foldersDiffer = !((ui->outSpecifyFolderRadioButton->isChecked() && ui->origSpecifyFolderRadioButton->isChecked() &&
                         same(ui->lastOutputFoldersComboBox->currentText(),
                              ui->lastOriginalFoldersComboBox->currentText())) ||
                        (ui->outRelativeFolderRadioButton->isChecked() &&
                         ui->origRelativeFolderRadioButton->isChecked() &&
                         same(ui->outputFolderLineEdit->text(), ui->backupFolderLineEdit->text())));
    ui->okButton->setEnabled(m_outputFolderChosen && m_relativeOutputGiven && m_originalsFolderChosen &&
                             m_relativeOriginalsGiven && m_uploadAccountComplete && m_foldersDiffer);
    ui->errorOutRelativePathLabel->setVisible(!m_relativeOutputGiven);
    ui->errorOrigRelativePathLabel->setVisible(!m_relativeOriginalsGiven);
    ui->errorHalcyneFormLabel->setText(m_uploadAccountComplete
                                           ? QStringLiteral(" ")
                                           : tr("Please enter your Halcyne account info and Order ID"));
}

// Fills the pixel fields for the chosen size. Index 0, Custom, shows the stored pixels, or 1800 x
// 1200 if none are stored. For a print size the item text gives the measure: 4x6 at 300 DPI
// becomes 1200 x 1800. A text that does not split into two parts at x, as a translation might,
// falls back to the stored pixels.
void JobDialog::onComboBoxSizeChanged(int index)
{
    QSettings settings;
    int width = lmv::readWhole(settings, "Prepress.iCustomW", 1800, 1, kMostPixels);
    int height = lmv::readWhole(settings, "Prepress.iCustomH", 1200, 1, kMostPixels);
    if (index > 0) {
        const QStringList parts = ui->comboBoxSizes->itemText(index).split("x", Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() == 2) {
            // Text that is no number gives 0 DPI and so a size of 0 x 0. The largest product the
            // bounds allow, 65535 * 9600 = 629136000, still fits an int.
            const int dpi = decimal(ui->lineEditDPI->text(), "DPI", kMostDpi);
            width = decimal(parts.at(0), "print width", kMostPixels) * dpi;
            height = dpi * decimal(parts.at(1), "print height", kMostPixels);
        }
    }
    ui->lineEditW->setText(QString::number(width));
    ui->lineEditH->setText(QString::number(height));
}

// Finds out by trying to create a file, because permission flags do not tell the whole story on
// every file system. A path that is missing or no directory fails before that. The template lacks
// placeholders, so Qt appends a random part to the name, and the file is removed when probe goes
// out of scope.
bool JobDialog::folderIsWritable(QString folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(folder + QDir::separator() + "test-file");
    return probe.open();
}

void JobDialog::showWritePermissionsErrorMessage() const
{
    QMessageBox box;
    box.setObjectName("largeMessageBox");
    box.setText(tr("You don't have write permissions for this folder."));
    box.setInformativeText(tr("Please select a different one."));
    box.exec();
}

// Asks until the user picks a writable folder or cancels; cancelling gives an empty string, which
// callers take as no change. Each round starts again from the same folder, the one passed in or
// the Pictures folder if that is empty.
QString JobDialog::chooseFolder(const QString& start)
{
    const QString from =
        start.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : start;
    for (;;) {
        const QString answer = folderchooser::choose(this, tr("Select folder"), from);
        if (answer.isEmpty())
            return QString();
        if (folderIsWritable(QFileInfo(answer).absoluteFilePath()))
            return answer;
        showWritePermissionsErrorMessage();
    }
}

// Returns the index of the entry with this text, adding it at the end if there is none, so picking
// a folder twice does not list it twice. For an existing entry the data argument is ignored. The
// match is exact, including case.
int JobDialog::addUniqueItem(QComboBox* box, const QString& text, const QVariant& data)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return i;
    box->addItem(text, data);
    return box->count() - 1;
}

// Making another entry current emits the text change that reruns checkInputValidity, so OK follows
// the new folder. The path is made absolute first, since addUniqueItem recognises a folder by its
// text.
void JobDialog::on_chooseOutputFolderButton_clicked()
{
    const QString folder = chooseFolder(ui->lastOutputFoldersComboBox->currentText());
    if (!folder.isEmpty())
        ui->lastOutputFoldersComboBox->setCurrentIndex(
            addUniqueItem(ui->lastOutputFoldersComboBox, QFileInfo(folder).absoluteFilePath(), QVariant()));
}

void JobDialog::on_chooseOriginalFolderButton_clicked()
{
    const QString folder = chooseFolder(ui->lastOriginalFoldersComboBox->currentText());
    if (!folder.isEmpty())
        ui->lastOriginalFoldersComboBox->setCurrentIndex(
            addUniqueItem(ui->lastOriginalFoldersComboBox, QFileInfo(folder).absoluteFilePath(), QVariant()));
}

void JobDialog::on_chooseSourceFolderButton_clicked()
{
    QString start = ui->sourceFolderLineEdit->text();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = folderchooser::choose(this, tr("Select Source folder"), start);
    if (!folder.isEmpty())
        ui->sourceFolderLineEdit->setText(QFileInfo(folder).absoluteFilePath());
}

// An overwritten original cannot be left in its folder, so that choice is moved to the relative
// folder first and then disabled. A choice of deleting or moving the originals stays as it is.
// Turning overwrite off enables the choice again but does not select it.
void JobDialog::on_outOverwriteRadioButton_toggled(bool checked)
{
    if (checked && ui->origLeaveRadioButton->isChecked())
        ui->origRelativeFolderRadioButton->setChecked(true);
    ui->origLeaveRadioButton->setEnabled(!checked);
}

void JobDialog::on_helpHalcyneButton_clicked()
{
    QDesktopServices::openUrl(
        QUrl(Environment::configString("https://www.orvalis.example/assets/redirect/v3-help-halcyne.html")));
}

// Asks for a custom server name and stores it as entry 2. With replaceOnly, from the edit button,
// the entry's text is changed whichever server is selected; without it, the call comes from
// choosing "+", and the answer counts while entry 2 is still the current one.
void JobDialog::askCustomServer(bool replaceOnly)
{
    bool accepted = false;
    const QString answer = QInputDialog::getText(this, tr("Halcyne server"), tr("Enter custom Halcyne server"),
                                                 QLineEdit::Normal, QString(), &accepted);
    const QString host = cleanUrlText(answer);
    QComboBox* servers = ui->uploadHalcyneServerComboBox;
    if (accepted && !host.isEmpty() && (replaceOnly || servers->currentIndex() == 2)) {
        servers->setItemText(2, host);
        ui->uploadHalcyneServerButton->show();
        return;
    }
    servers->setCurrentIndex(1);
}

void JobDialog::on_uploadHalcyneServerButton_clicked()
{
    askCustomServer(true);
}

QList<QVariant> JobDialog::getComboboxContents(QComboBox* box) const
{
    QList<QVariant> out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Builds the job from the widgets' present state and saves that state for the next session, so a
// call has a lasting effect despite const. It does not check the input; that is the work of
// checkInputValidity. Fields it does not set, such as sourceFiles and triggerFilePath, keep their
// defaults.
JobConfiguration JobDialog::configuration() const
{
    JobConfiguration c;
    c.sourceFolder = QDir(ui->sourceFolderLineEdit->text());
    c.includeSubfolders = ui->includeSubfoldersCheckBox->isChecked();
    c.bCalcAverageBG = ui->calcBGCheckBox->isChecked();
    // The combo box holds names, so the preset itself is looked up in the selected group. The
    // first match is taken, and with no manager, group or match chosenPreset stays null.
    const int group = ui->presetGroupComboBox->currentIndex();
    if (m_presetManager && group >= 0 && group < m_presetManager->groups().size()) {
        for (const QSharedPointer<Preset>& preset : m_presetManager->groups().at(group)->presets())
            if (preset->name(QString()) == ui->presetComboBox->currentText()) {
                c.chosenPreset = preset;
                break;
            }
    }
    if (ui->outSpecifyFolderRadioButton->isChecked()) {
        c.outputMode = JobConfiguration::OutputMode::Absolute;
        c.outputFolder = ui->lastOutputFoldersComboBox->currentText();
    } else if (ui->outRelativeFolderRadioButton->isChecked()) {
        c.outputMode = JobConfiguration::OutputMode::Relative;
        c.outputFolder = ui->outputFolderLineEdit->text();
    } else {
        c.outputMode = JobConfiguration::OutputMode::Overwrite;
    }
    if (ui->origSpecifyFolderRadioButton->isChecked()) {
        c.backupMode = JobConfiguration::BackupMode::Absolute;
        c.backupFolder = ui->lastOriginalFoldersComboBox->currentText();
    } else if (ui->origRelativeFolderRadioButton->isChecked()) {
        c.backupMode = JobConfiguration::BackupMode::Relative;
        c.backupFolder = ui->backupFolderLineEdit->text();
    } else if (ui->origDeleteRadioButton->isChecked()) {
        c.backupMode = JobConfiguration::BackupMode::Delete;
    } else {
        c.backupMode = JobConfiguration::BackupMode::Leave;
    }
    c.bUploadHalcyne = ui->bUploadHalcyne_CheckBox->isChecked();
    c.uploadHalcyneConfiguration.userName = ui->uploadHalcyneUserNameLineEdit->text();
    c.uploadHalcyneConfiguration.password = ui->uploadHalcynePasswordLineEdit->text();
    c.uploadHalcyneConfiguration.orderId = ui->uploadHalcyneOrderIDLineEdit->text();
    c.uploadHalcyneConfiguration.priority = qMax(0, ui->uploadHalcynePriorityComboBox->currentIndex());
    c.uploadHalcyneConfiguration.server = ui->uploadHalcyneServerComboBox->currentText();
    c.prepressSettings = LMVSaveSettings{};
    // isHidden tells whether the group itself was hidden, as the constructor does without job
    // prepress. isVisible would be false for every child widget once the dialog is closed, and the
    // prepress entries would then be dropped.
    if (!ui->prepressGroupBox->isHidden()) {
        c.prepressSettings.bResize = ui->checkBoxResize->isChecked();
        // 6 stands for fill and 7 for fit. preserveSettings tests for 6 to store the choice, so
        // the two lines belong together.
        c.prepressSettings.iResizeMode = ui->radioButtonFill->isChecked() ? 6 : 7;
        // Reads the fields and not the combo box: for a print size they already hold the computed
        // pixels, and for Custom what the user typed.
        c.prepressSettings.iCustomW = decimal(ui->lineEditW->text(), "width", kMostPixels);
        c.prepressSettings.iCustomH = decimal(ui->lineEditH->text(), "height", kMostPixels);
        c.prepressSettings.bSharpen = ui->checkBoxSharpen->isChecked();
        c.prepressSettings.bAutoShapren = ui->checkBoxAutoSharpen->isChecked();
        c.prepressSettings.iSharpen = ui->spinBoxSharpen->value();
    }
    c.inputMode = JobConfiguration::InputMode::Folder;
    preserveSettings(c);
    return c;
}

// Writes the form back for loadSettings. The modes and most check boxes come from c, while the
// folders and other texts come from the widgets. c has the folder of the chosen mode alone, so a
// relative path typed before a switch to an absolute folder would be lost if c were the source.
void JobDialog::preserveSettings(JobConfiguration c) const
{
    SettingsStore::saveLast(10, getComboboxContents(ui->lastOriginalFoldersComboBox), "lastOriginalFolders");
    SettingsStore::saveLast(10, getComboboxContents(ui->lastOutputFoldersComboBox), "lastOutputFolders");
    QSettings settings;
    settings.setValue("lastChosenOriginalFolder", ui->lastOriginalFoldersComboBox->currentText());
    settings.setValue("lastChosenOutputFolder", ui->lastOutputFoldersComboBox->currentText());
    settings.setValue("outputMode", qint32(c.outputMode));
    settings.setValue("outputFolder", ui->outputFolderLineEdit->text());
    settings.setValue("backupMode", qint32(c.backupMode));
    settings.setValue("backupFolder", ui->backupFolderLineEdit->text());
    settings.setValue("includeSubfolders", c.includeSubfolders);
    settings.setValue("calcBG", c.bCalcAverageBG);
    settings.setValue("chosenPresetGroup", ui->presetGroupComboBox->currentText());
    settings.setValue("chosenPreset", ui->presetComboBox->currentText());
    settings.setValue("bUploadHalcyne", c.bUploadHalcyne);
    settings.setValue("lastHalcynePriority", ui->uploadHalcynePriorityComboBox->currentIndex());
    settings.setValue("lastHalcyneUserName", ui->uploadHalcyneUserNameLineEdit->text());
    // The password goes to the credential store only, never into the settings.
    CredentialStore* store = CredentialStore::defaultStore();
    // An emptied field removes the stored password, so it does not come back at the next start. If
    // the store cannot be reached, a warning is logged and the job still has the password in its
    // own configuration.
    const QString password = ui->uploadHalcynePasswordLineEdit->text();
    const CredentialStore::Status stored =
        password.isEmpty() ? store->remove(PASSWORD_KEY) : store->write(PASSWORD_KEY, password);
    if (stored == CredentialStore::Status::Unavailable)
        qWarning() << "The upload password is not remembered: the credential store is not reachable";
    settings.setValue("lastHalcyneOrderid", ui->uploadHalcyneOrderIDLineEdit->text());
    settings.setValue("lastHalcyneServer", ui->uploadHalcyneServerComboBox->currentIndex());
    settings.setValue("lastHalcyneCustomServer", ui->uploadHalcyneServerComboBox->itemText(2));
    settings.setValue("Prepress.bResize", c.prepressSettings.bResize);
    // The DPI is not part of the job, whose size is already in pixels; it is saved from the field
    // so that print sizes can be computed again.
    settings.setValue("Prepress.DPI", ui->lineEditDPI->text());
    settings.setValue("Prepress.bFill", c.prepressSettings.iResizeMode == 6);
    settings.setValue("Prepress.sizeMode", ui->comboBoxSizes->currentIndex());
    // These pixels are what the Custom entry shows next time, as onComboBoxSizeChanged reads the
    // same two keys.
    settings.setValue("Prepress.iCustomW", c.prepressSettings.iCustomW);
    settings.setValue("Prepress.iCustomH", c.prepressSettings.iCustomH);
    settings.setValue("Prepress.bSharpen", c.prepressSettings.bSharpen);
    settings.setValue("Prepress.bAutoSharpen", c.prepressSettings.bAutoShapren);
    settings.setValue("Prepress.iSharpen", c.prepressSettings.iSharpen);
}
