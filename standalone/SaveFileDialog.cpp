/*
 * Lets the user choose where, under which names and in which format photos are saved, and hands
 * the choices on as one options value. The constructor classifies the photos, fills the form from
 * the stored settings and connects the handlers last. Save collects the form, stores it, closes
 * the dialog and then emits the request with the photos. The same settings keys serve the next
 * dialog and loadOptionsFromSettings, which builds the options without a form. The static suffix
 * functions are shared with the save task, so the example name follows the same rules as the real
 * ones.
 */
#include "SaveFileDialog.h"

#include "Environment.h"
#include "FileTypes.h"
#include "FilmStripThumbsCache.h"
#include "FolderChooser.h"
#include "SettingsStore.h"
#include "lmv/BoundedSetting.h"
#include "lmv/Words.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace io = lmv::imageio;

// The form, built in code with the object names the shared style sheet selects by.
class Ui_SaveFileDialog {
public:
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QLabel* fileCountLabel;
    // The row is the stored option: 0 the photo's own folder, 1 a custom folder.
    QComboBox* saveLocation;
    QPushButton* choose;
    // Folders used before, kept in the settings between dialogs; the current text is the folder a
    // custom save uses.
    QComboBox* customSaveLocation;
    QCheckBox* putInSubFolder;
    QLineEdit* customSubfolderName;
    QLabel* namingLabel;
    QComboBox* fileNamePredefinedOptions;
    QLabel* customLabel;
    QLineEdit* customFileName;
    QLabel* label_3;
    QLabel* exampleFileName;
    QLabel* label_6;
    QRadioButton* radioReplaceExisting;
    QRadioButton* radioKeepBoth;
    QRadioButton* radioStop;
    QLabel* fileSettingsLabel;
    QLabel* label_7;
    // The row is not the save type, since the rows depend on the photos; fileTypeOptionFromIndex
    // translates it.
    QComboBox* saveFileType;
    QLabel* label;
    QComboBox* outputColorSpaceComboBox;
    QCheckBox* reduceSize;
    QComboBox* sizeReductionOptions;
    QCheckBox* saveSettings;
    QPushButton* saveButton;
    QPushButton* cancelButton;

    // Names a widget and returns it with its own type, so that creating, naming and storing it fit
    // in one expression.
    template <typename W>
    static W* named(W* w, const char* name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // The grid has headings in column 0, labels and buttons in column 1 and inputs in column 2.
    // The combo boxes stay empty until retranslateUi at the end, so nothing here may rely on their
    // rows.
    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName("SaveFileDialog");
        dialog->resize(692, 472);
        verticalLayout = new QVBoxLayout(dialog);
        gridLayout = new QGridLayout();
        gridLayout->setHorizontalSpacing(20);
        gridLayout->setVerticalSpacing(12);
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

        fileCountLabel = named(new QLabel(dialog), "fileCountLabel");
        saveLocation = named(new QComboBox(dialog), "saveLocation");
        gridLayout->addWidget(fileCountLabel, 0, 0);
        gridLayout->addWidget(saveLocation, 0, 2);
        choose = named(new QPushButton(dialog), "choose");
        // Disabled to match row 0 of the location list, the photo's own folder. populateDialog and
        // saveLocationIndexChanged switch it on with the custom folder.
        choose->setEnabled(false);
        customSaveLocation = named(new QComboBox(dialog), "customSaveLocation");
        customSaveLocation->setEnabled(false);
        gridLayout->addWidget(choose, 1, 1, right);
        gridLayout->addWidget(customSaveLocation, 1, 2);
        putInSubFolder = named(new QCheckBox(dialog), "putInSubFolder");
        customSubfolderName = named(new QLineEdit(dialog), "customSubfolderName");
        customSubfolderName->setEnabled(false);
        gridLayout->addWidget(putInSubFolder, 2, 1, right);
        gridLayout->addWidget(customSubfolderName, 2, 2);
        gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 0);
        namingLabel = named(new QLabel(dialog), "namingLabel");
        fileNamePredefinedOptions = named(new QComboBox(dialog), "fileNamePredefinedOptions");
        gridLayout->addWidget(namingLabel, 4, 0);
        gridLayout->addWidget(fileNamePredefinedOptions, 4, 2);
        customLabel = named(new QLabel(dialog), "customLabel");
        customLabel->setEnabled(false);
        customFileName = named(new QLineEdit(dialog), "customFileName");
        customFileName->setEnabled(false);
        gridLayout->addWidget(customLabel, 5, 1, right);
        gridLayout->addWidget(customFileName, 5, 2);
        label_3 = named(new QLabel(dialog), "label_3");
        exampleFileName = named(new QLabel(dialog), "exampleFileName");
        gridLayout->addWidget(label_3, 6, 1, right);
        gridLayout->addWidget(exampleFileName, 6, 2);
        label_6 = named(new QLabel(dialog), "label_6");
        // Spans columns 0 and 1, as this text is too long for the label column alone.
        gridLayout->addWidget(label_6, 7, 0, 1, 2);
        auto* radios = new QHBoxLayout();
        radioReplaceExisting = named(new QRadioButton(dialog), "radioReplaceExisting");
        // This is the choice that remains when the settings hold no usable overwrite mode. The
        // three buttons share one parent, so Qt keeps just one of them checked.
        radioReplaceExisting->setChecked(true);
        radioKeepBoth = named(new QRadioButton(dialog), "radioKeepBoth");
        radioStop = named(new QRadioButton(dialog), "radioStop");
        radios->addWidget(radioReplaceExisting);
        radios->addWidget(radioKeepBoth);
        radios->addWidget(radioStop);
        radios->addStretch();
        gridLayout->addLayout(radios, 7, 2);
        gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 0);
        fileSettingsLabel = named(new QLabel(dialog), "fileSettingsLabel");
        label_7 = named(new QLabel(dialog), "label_7");
        saveFileType = named(new QComboBox(dialog), "saveFileType");
        gridLayout->addWidget(fileSettingsLabel, 9, 0);
        gridLayout->addWidget(label_7, 9, 1, right);
        gridLayout->addWidget(saveFileType, 9, 2);
        label = named(new QLabel(dialog), "label");
        outputColorSpaceComboBox = named(new QComboBox(dialog), "outputColorSpaceComboBox");
        gridLayout->addWidget(label, 10, 1, right);
        gridLayout->addWidget(outputColorSpaceComboBox, 10, 2);
        reduceSize = named(new QCheckBox(dialog), "reduceSize");
        sizeReductionOptions = named(new QComboBox(dialog), "sizeReductionOptions");
        sizeReductionOptions->setEnabled(false);
        gridLayout->addWidget(reduceSize, 11, 1, right);
        gridLayout->addWidget(sizeReductionOptions, 11, 2);
        verticalLayout->addLayout(gridLayout);
        // Takes up the spare height when the dialog grows, so the grid rows stay together.
        verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

        auto* bottom = new QHBoxLayout();
        bottom->setSpacing(16);
        saveSettings = named(new QCheckBox(dialog), "saveSettings");
        saveButton = named(new QPushButton(dialog), "saveButton");
        saveButton->setDefault(true);
        cancelButton = named(new QPushButton(dialog), "cancelButton");
        bottom->addWidget(saveSettings);
        bottom->addStretch();
        bottom->addWidget(saveButton);
        bottom->addWidget(cancelButton);
        verticalLayout->addLayout(bottom);
        retranslateUi(dialog);
    }

    // Clearing and refilling a combo box resets its current row, so this has to run before
    // populateDialog restores the choices.
    void retranslateUi(QDialog* dialog)
    {
        auto tr = [](const char* text) { return QCoreApplication::translate("SaveFileDialog", text); };
        dialog->setWindowTitle(tr("Save files"));
        // Row order is part of the stored setting here: a changed order would give saved options
        // another meaning.
        saveLocation->clear();
        saveLocation->addItems(QStringList{tr("Same folder as original"), tr("Custom")});
        choose->setText(tr("Choose"));
        putInSubFolder->setText(tr("Put in sub-folder:"));
        namingLabel->setText(tr("Naming your photo:"));
        // The rows match the fileNameOption values that getNewFileName and generateExampleFileName
        // test: 0 default suffix, 1 custom text with counter, 2 base name with custom text.
        fileNamePredefinedOptions->clear();
        fileNamePredefinedOptions->addItems(QStringList{tr("<Filename>_Lumivant"), tr("<Custom>-<counter>"),
                                             tr("<Filename><Custom>")});
        customLabel->setText(tr("Custom:"));
        label_3->setText(tr("Example filename:"));
        label_6->setText(tr("If files with the same name already exist:"));
        radioReplaceExisting->setText(tr("Replace existing"));
        radioKeepBoth->setText(tr("Keep both"));
        radioStop->setText(tr("Stop"));
        fileSettingsLabel->setText(tr("File Settings:"));
        label_7->setText(tr("Save file as:"));
        label->setText(tr("Output Color Space:"));
        reduceSize->setText(tr("Reduce size:"));
        // The row is stored as iResizeMode, and kSizeReductions must equal the number of rows.
        sizeReductionOptions->clear();
        sizeReductionOptions->addItems(QStringList{tr("10 Megapixel"), tr("5 Megapixel"), tr("2 Megapixel"), tr("1 Megapixel"),
                                        tr("For Facebook"), tr("For Email")});
        saveSettings->setText(tr("Use these settings without asking next time"));
        saveButton->setText(tr("Save"));
        cancelButton->setText(tr("Cancel"));
    }
};

namespace {

// Indexed by save type, the value that is stored and that getSuffixFor switches on. New entries
// belong at the end, so that stored values keep their meaning. The macro just marks the texts for
// translation; getSaveTypeOptionsTexts translates them.
const char* const kSaveTypeTexts[] = {QT_TRANSLATE_NOOP("SaveFileDialog", "JPEG"), QT_TRANSLATE_NOOP("SaveFileDialog", "TIFF 8bpp"),
                                      QT_TRANSLATE_NOOP("SaveFileDialog", "TIFF 16bpp"),
                                      QT_TRANSLATE_NOOP("SaveFileDialog", "To original format"),
                                      QT_TRANSLATE_NOOP("SaveFileDialog", "RAW to TIFF 16bpp, others to JPEG"),
                                      QT_TRANSLATE_NOOP("SaveFileDialog", "PNG")};
// Derived from the table, so the range check on stored types grows with it: six texts allow 0 to
// 5.
constexpr int kSaveTypes = int(sizeof kSaveTypeTexts / sizeof kSaveTypeTexts[0]);
// The colour spaces and size reductions the dialog offers.
constexpr int kColorSpaces = 6;
// Used by loadOptionsFromSettings, which has no combo box to ask for its count.
constexpr int kSizeReductions = 6;

QString readStyleSheet()
{
    QFile file(QStringLiteral(":/Style/dialog-styles.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// The order matters. The list type must be known before the form is filled, because it decides the
// file types offered. The handlers are connected after filling: otherwise restoring the custom
// location, which happens before its folders are added, would open the folder chooser at once.
SaveFileDialog::SaveFileDialog(QList<SharedLmvImage> images, QWidget* parent)
    : QDialog(parent), m_images(std::move(images)), ui(new Ui_SaveFileDialog)
{
    // The example is named after a photograph that will be saved: one the window could not open
    // (its tile says why; a load that was only stopped is not one) is refused by the save.
    const auto refused = [](const SharedLmvImage& image) { return FilmStripThumbsCache::cannotBeOpened(*image); };
    // Counted before initializeFileCountLabel, which subtracts it from the total.
    m_refused = int(std::count_if(m_images.cbegin(), m_images.cend(), refused));
    const auto named = std::find_if_not(m_images.cbegin(), m_images.cend(), refused);
    // When all photos are refused the first one still lends its name to the example. Without
    // photos m_firstFile stays empty.
    if (!m_images.isEmpty())
        m_firstFile = QFileInfo((named != m_images.cend() ? *named : m_images.first())->filePath());
    m_fileListType = 0;
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    initializeFileCountLabel();
    // All photos refused: Save is off, and Cancel becomes the default so that Enter closes the
    // dialog.
    if (m_refused > 0 && m_refused == m_images.size()) {
        ui->saveButton->setEnabled(false);
        ui->saveButton->setDefault(false);
        ui->saveSettings->setEnabled(false);
        ui->cancelButton->setDefault(true);
    }
    QFont bold = ui->fileCountLabel->font();
    bold.setBold(true);
    bold.setPointSize(12);
    for (QLabel* l : {ui->fileCountLabel, ui->namingLabel, ui->fileSettingsLabel})
        l->setFont(bold);
    // Must come before the loop below, which copies the dialog's sheet to the combo box lists.
    setStyleSheet(readStyleSheet());
    // The open lists are windows of their own: over a window with a style sheet of its own they
    // missed this dialog's rules and showed its white text on light grey.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->view()->setStyleSheet(styleSheet());
    // populateDialog reads the resulting m_fileListType through getSaveTypeOptions.
    updateFileListType();
    populateDialog();
    // Called by hand because the signals that refresh the example are not connected yet.
    generateExampleFileName(ui->fileNamePredefinedOptions->currentIndex(), ui->customFileName->text());

    connect(ui->saveButton, &QPushButton::clicked, this, &SaveFileDialog::saveButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui->choose, &QPushButton::clicked, this, &SaveFileDialog::customSaveLocationButtonClicked);
    connect(ui->fileNamePredefinedOptions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveFileDialog::predefinedFileNameOptionsIndexChanged);
    connect(ui->saveLocation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveFileDialog::saveLocationIndexChanged);
    // textEdited reports typing but not setText, so code that changes the field must refresh the
    // example itself.
    connect(ui->customFileName, &QLineEdit::textEdited, this, [this](const QString& text) {
        generateExampleFileName(ui->fileNamePredefinedOptions->currentIndex(), text);
    });
    connect(ui->putInSubFolder, &QCheckBox::toggled, ui->customSubfolderName, &QWidget::setEnabled);
    connect(ui->reduceSize, &QCheckBox::toggled, ui->sizeReductionOptions, &QWidget::setEnabled);
    // Another type can change the extension in the example.
    connect(ui->saveFileType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        generateExampleFileName(ui->fileNamePredefinedOptions->currentIndex(), ui->customFileName->text());
    });
    setCustomFieldValidator();
}

SaveFileDialog::~SaveFileDialog()
{
    delete ui;
}

QString SaveFileDialog::getDefaultSuffix()
{
    // The first row of the naming list spells this word out as well; change both together.
    return QStringLiteral("Lumivant");
}

// Just types 3 and 4 look at the photo's own suffix; the others fix the extension. The save task
// calls this too, so a change here alters the saved names along with the example.
QString SaveFileDialog::getSuffixFor(const QString& suffix, int saveTypeOption)
{
    auto extensionOf = [](io::FileType type) { return QString::fromStdString(io::preferredExtension(type)); };
    switch (saveTypeOption) {
    case 0:
        return extensionOf(io::FileType::Jpeg);
    case 1:
    case 2:
        return extensionOf(io::FileType::Tiff);
    case 3:
    case 4: {
        // The original format where it is JPEG or PNG; anything else (raw, TIFF, BMP) as TIFF.
        const io::FileType original = io::fileTypeOfExtension(suffix.toLower().toStdString());
        // A suffix of "PNG" is lowered first and keeps the PNG extension.
        if (original == io::FileType::Jpeg || original == io::FileType::Png)
            return extensionOf(original);
        return extensionOf(io::FileType::Tiff);
    }
    case 5:
        return extensionOf(io::FileType::Png);
    default:
        // An unknown type counts as JPEG, like type 0.
        return extensionOf(io::FileType::Jpeg);
    }
}

// Sums up the photos' kinds in one number: 0 JPEG alone or no photos, 1 others alone, 2 raw alone,
// 3 JPEG and others, 4 raw and JPEG, 5 all three, 6 raw and others. getSaveTypeOptions and
// getSaveTypeOptionsTexts depend on these values.
void SaveFileDialog::updateFileListType()
{
    bool raw = false, jpeg = false, other = false;
    for (const SharedLmvImage& image : m_images) {
        const QString suffix = QFileInfo(image->filePath()).suffix().toLower();
        // Raw is tested first, so a suffix supported as raw counts as raw whatever else it may be.
        if (Environment::isSupportedRawExtension(suffix))
            raw = true;
        else if (io::fileTypeOfExtension(suffix.toStdString()) == io::FileType::Jpeg)
            jpeg = true;
        else
            other = true;
    }
    // Tests the fullest mix first: the pair tests below would also be true for all three kinds and
    // would hide it.
    if (raw && jpeg && other)
        m_fileListType = 5;
    else if (raw && jpeg)
        m_fileListType = 4;
    else if (raw && other)
        m_fileListType = 6;
    else if (raw)
        m_fileListType = 2;
    else if (jpeg && other)
        m_fileListType = 3;
    else if (other)
        m_fileListType = 1;
    else
        m_fileListType = 0;
}

// Gives the save types in the order of the rows. The first one is the default when no type is
// stored: 2, the 16-bit TIFF, for raw photos alone, and 0, JPEG, for the rest. Each value must be
// a valid index into kSaveTypeTexts.
QList<int> SaveFileDialog::getSaveTypeOptions() const
{
    switch (m_fileListType) {
    case 1:
    case 3:
        return {0, 1, 5, 3};
    case 2:
        return {2, 1, 0, 5};
    case 4:
    case 5:
    case 6:
        return {0, 1, 4, 3};
    default:
        return {0, 1, 5};
    }
}

// Runs through getSaveTypeOptions, so the text in each row belongs to the type at the same
// position.
QStringList SaveFileDialog::getSaveTypeOptionsTexts() const
{
    QStringList texts;
    // 4 to 6 are the mixes that contain raw photos; raw alone is 2 and does not offer type 3.
    const bool withRaw = m_fileListType >= 4 && m_fileListType <= 6;
    for (int value : getSaveTypeOptions()) {
        // The table's text for type 3 speaks of the original format, so a mix with raw files gets
        // its own wording. The type value stays 3.
        if (value == 3 && withRaw)
            texts << tr("RAW to Tiff 8bpp, others to JPEG");
        else
            texts << tr(kSaveTypeTexts[value]);
    }
    return texts;
}

// Value and row are equal here, unlike the file types, so the row is stored and passed on without
// translation.
QList<int> SaveFileDialog::getSaveColorSpaceOptions() const
{
    return {0, 1, 2, 3, 4, 5};
}

// Must list as many texts as kColorSpaces, in the order of the values.
QStringList SaveFileDialog::getSaveColorSpaceOptionsTexts() const
{
    const QString same = tr("Same as original");
    return {tr("sRGB"), tr("ProPhoto"), tr("Adobe RGB"), same + " / sRGB", same + " / ProPhoto",
            same + " / Adobe RGB"};
}

// For raw photos alone, row 0 gives type 2 and row 2 gives type 0. A row outside the list, such as
// the -1 of an empty combo box, gives the first type.
int SaveFileDialog::fileTypeOptionFromIndex(int index) const
{
    const QList<int> options = getSaveTypeOptions();
    return index >= 0 && index < options.size() ? options.at(index) : options.value(0);
}

// The numbers are those the save task switches on: 0 replaces, 1 adds a counter, 2 asks through
// the collision dialog.
int SaveFileDialog::getOverwriteMode() const
{
    if (ui->radioKeepBoth->isChecked())
        return 1;
    if (ui->radioStop->isChecked())
        return 2;
    return 0;
}

// Returns the row texts as variants, the form in which preserveSettings hands the folder list to
// the settings store.
QList<QVariant> SaveFileDialog::getComboboxContents(QComboBox* box) const
{
    QList<QVariant> out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The empty list is excluded by hand, because all_of is true for it.
bool SaveFileDialog::nothingCanBeSaved(const QList<SharedLmvImage>& images)
{
    return !images.isEmpty() && std::all_of(images.cbegin(), images.cend(), [](const SharedLmvImage& image) {
        return FilmStripThumbsCache::cannotBeOpened(*image);
    });
}

void SaveFileDialog::initializeFileCountLabel()
{
    // Only what will be saved is counted; the photographs the window could not open are said apart.
    const int saved = int(m_images.size()) - m_refused;
    // The second test keeps an empty photo list out of this branch: it has nothing refused and
    // gets the ordinary count.
    if (saved == 0 && m_refused > 0) {
        // Nothing to save: the dialog says so and offers no Save (see the constructor).
        ui->fileCountLabel->setText(m_refused == 1 ? tr("Nothing to save: the photo could not be opened.")
                                                   : tr("Nothing to save: none of the %1 photos could be opened.")
                                                         .arg(m_refused));
        ui->fileCountLabel->setToolTip(QString());
        return;
    }
    // With five photos of which two are refused, the numbers shown are 3 of 5, and the tooltip
    // tells of the other 2.
    ui->fileCountLabel->setText(m_refused == 0 ? tr("Saving %1:").arg(lmv::counted(saved, "photo", "photos"))
                                               : tr("Saving %1 of %2:").arg(QString::number(saved),
                                                                            lmv::counted(m_images.size(), "photo",
                                                                                         "photos")));
    ui->fileCountLabel->setToolTip(
        m_refused == 0 ? QString()
                       : m_refused == 1 ? tr("1 photo could not be opened and is not saved.")
                                        : tr("%1 could not be opened and are not saved.")
                                              .arg(lmv::counted(m_refused, "photo", "photos")));
}

// Restores the last choices. No handler is connected yet, so each enabled state that a handler
// would set is set here as well; a new dependent field needs the same.
void SaveFileDialog::populateDialog()
{
    QSettings settings;
    // A position outside a list leaves the list as it is made (-1).
    const int location = lmv::readEnum(settings, "iSaveLocationOption", 0, 0, ui->saveLocation->count() - 1, -1);
    if (location >= 0 && location < ui->saveLocation->count())
        ui->saveLocation->setCurrentIndex(location);
    // The folders must be in the list before the stored one is looked up in it.
    for (const QVariant& folder : SettingsStore::readLast(10, "customSaveLocations"))
        ui->customSaveLocation->addItem(folder.toString());
    const QString custom = lmv::readText(settings, "sCustomSaveLocation");
    if (!custom.isEmpty()) {
        // A stored folder that is missing from the list is not added; the current row then stays
        // as it is.
        const int at = ui->customSaveLocation->findText(custom);
        if (at >= 0)
            ui->customSaveLocation->setCurrentIndex(at);
        const bool on = ui->saveLocation->currentIndex() == 1;
        ui->customSaveLocation->setEnabled(on);
        ui->choose->setEnabled(on);
    }
    ui->putInSubFolder->setChecked(lmv::readFlag(settings, "bSubFolder", false));
    ui->customSubfolderName->setText(lmv::readText(settings, "sSubfolder", tr("Corrected")));
    ui->customSubfolderName->setEnabled(ui->putInSubFolder->isChecked());
    const int rule = lmv::readEnum(settings, "iPresetFileNameOption", 0, 0, ui->fileNamePredefinedOptions->count() - 1,
                                   -1);
    if (rule >= 0 && rule < ui->fileNamePredefinedOptions->count())
        ui->fileNamePredefinedOptions->setCurrentIndex(rule);
    ui->customFileName->setText(lmv::readText(settings, "sCustomName"));
    // Row 0 builds the name without custom text, so the field and its label are off.
    const bool customOn = ui->fileNamePredefinedOptions->currentIndex() != 0;
    ui->customFileName->setEnabled(customOn);
    ui->customLabel->setEnabled(customOn);
    // The -1 for an unusable value reaches the default case, which keeps the button checked by
    // setupUi.
    switch (lmv::readEnum(settings, "iOverwriteMode", 0, 0, 2, -1)) {
    case 1:
        ui->radioKeepBoth->setChecked(true);
        break;
    case 2:
        ui->radioStop->setChecked(true);
        break;
    case 0:
        ui->radioReplaceExisting->setChecked(true);
        break;
    default:
        break;
    }
    // Fills the combo box, whose rows depend on the photos, and then selects the stored type.
    populateFileType();
    populateOutputColorSpace();
    ui->reduceSize->setChecked(lmv::readFlag(settings, "bResize", false));
    const int size = lmv::readEnum(settings, "iResizeMode", 0, 0, ui->sizeReductionOptions->count() - 1, -1);
    if (size >= 0 && size < ui->sizeReductionOptions->count())
        ui->sizeReductionOptions->setCurrentIndex(size);
    ui->sizeReductionOptions->setEnabled(ui->reduceSize->isChecked());
}

// The setting holds a save type, not a row. With raw photos alone a stored 0 selects row 2. With
// JPEG photos alone a stored 3 is not on offer, so indexOf gives -1 and the first row stays.
void SaveFileDialog::populateFileType()
{
    ui->saveFileType->clear();
    ui->saveFileType->addItems(getSaveTypeOptionsTexts());
    const QList<int> options = getSaveTypeOptions();
    const int stored = lmv::readEnum(QSettings(), "iSaveTypeOption", options.first(), 0, kSaveTypes - 1, -1);
    const int at = options.indexOf(stored);
    if (at >= 0)
        ui->saveFileType->setCurrentIndex(at);
}

void SaveFileDialog::populateOutputColorSpace()
{
    ui->outputColorSpaceComboBox->clear();
    ui->outputColorSpaceComboBox->addItems(getSaveColorSpaceOptionsTexts());
    const int stored = lmv::readEnum(QSettings(), "iSaveColorSpaceOption", 3, 0, kColorSpaces - 1, -1);
    if (stored >= 0 && stored <= 5)
        ui->outputColorSpaceComboBox->setCurrentIndex(stored);
}

// Follows the three naming rules of the save task's getNewFileName, with 1 as the counter; keep
// the two in step. Base "IMG_7" with custom text "-web" gives "IMG_7-web" under rule 2 and "-web1"
// under rule 1.
void SaveFileDialog::generateExampleFileName(int rule, const QString& custom)
{
    const QString suffix =
        getSuffixFor(m_firstFile.suffix(), fileTypeOptionFromIndex(ui->saveFileType->currentIndex()));
    const QString base = m_firstFile.completeBaseName();
    QString name;
    if (rule == 1)
        name = QString("%1%2.%3").arg(custom, "1", suffix);
    else if (rule == 2)
        name = QString("%1%2.%3").arg(base, custom, suffix);
    else
        name = QString("%1_%2.%3").arg(base, getDefaultSuffix(), suffix);
    // The label is cut in the middle at 300 pixels, which keeps the start and the extension
    // visible; the tooltip has the whole name.
    ui->exampleFileName->setToolTip(name);
    ui->exampleFileName->setText(ui->exampleFileName->fontMetrics().elidedText(name, Qt::ElideMiddle, 300));
}

// The text becomes part of a file name, so slashes and the other listed characters cannot be
// typed. An empty text is allowed.
void SaveFileDialog::setCustomFieldValidator()
{
    auto* validator = new QRegularExpressionValidator(QRegularExpression(R"([^\\/?*<>":]*)"), this);
    ui->customFileName->setValidator(validator);
}

void SaveFileDialog::predefinedFileNameOptionsIndexChanged(int rule)
{
    const bool on = rule == 1 || rule == 2;
    ui->customFileName->setEnabled(on);
    ui->customLabel->setEnabled(on);
    // Takes the rule from the signal and the text from the field, so the example follows at once.
    generateExampleFileName(rule, ui->customFileName->text());
}

// Choosing the custom location with no folder in the list opens the chooser right away. If that is
// cancelled, chooseCustomSaveDirectory selects row 0, which calls this slot again and turns the
// fields off.
void SaveFileDialog::saveLocationIndexChanged(int position)
{
    const bool custom = position == 1;
    ui->customSaveLocation->setEnabled(custom);
    ui->choose->setEnabled(custom);
    if (custom && ui->customSaveLocation->count() == 0)
        chooseCustomSaveDirectory();
}

// Setting row 1 in the other branch runs saveLocationIndexChanged, which opens the chooser if the
// list is empty; calling the chooser here too would ask twice.
void SaveFileDialog::customSaveLocationButtonClicked(bool)
{
    if (ui->saveLocation->currentIndex() == 1)
        chooseCustomSaveDirectory();
    else
        ui->saveLocation->setCurrentIndex(1);
}

// Starts at the folder now selected, or at the user's pictures folder when there is none.
void SaveFileDialog::chooseCustomSaveDirectory()
{
    QString start = ui->customSaveLocation->currentText();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = folderchooser::choose(this, tr("Select a directory"), start);
    if (!folder.isEmpty()) {
        ui->customSaveLocation->addItem(folder);
        // The new folder is the last row, so it becomes the current one, which saveButtonClicked
        // reads.
        ui->customSaveLocation->setCurrentIndex(ui->customSaveLocation->count() - 1);
    } else if (ui->customSaveLocation->count() == 0) {
        // Cancelled with no folder to fall back on: the location returns to the photo's own
        // folder. With folders in the list the current choice stays.
        ui->saveLocation->setCurrentIndex(0);
    }
}

// Collects the form into one options value. Photos that could not be opened stay in the list that
// is sent; the save refuses them.
void SaveFileDialog::saveButtonClicked(bool)
{
    if (m_refused > 0 && m_refused == m_images.size())
        return;
    SaveDialogOptions options;
    options.saveLocationOption = ui->saveLocation->currentIndex();
    options.putInSubFolder = ui->putInSubFolder->isChecked();
    options.fileNameOption = ui->fileNamePredefinedOptions->currentIndex();
    options.overwriteMode = getOverwriteMode();
    // The row is turned into a save type here, so the stored and emitted options do not depend on
    // which rows this dialog showed.
    options.saveTypeOption = fileTypeOptionFromIndex(ui->saveFileType->currentIndex());
    options.colorSpaceOption = ui->outputColorSpaceComboBox->currentIndex();
    options.customSaveLocation = ui->customSaveLocation->currentText();
    options.subfolderName = ui->customSubfolderName->text();
    options.customFileName = ui->customFileName->text();
    options.lmvSaveSettings = LMVSaveSettings{};
    options.lmvSaveSettings.bResize = ui->reduceSize->isChecked();
    options.lmvSaveSettings.iResizeMode = ui->sizeReductionOptions->currentIndex();
    // The form has no field for the quality, so the value is fixed here and stored with the rest.
    options.lmvSaveSettings.fJpegQuality = 0.93f;
    // The colour space is kept twice, in the dialog options and in the settings meant for the
    // save; both must agree.
    options.lmvSaveSettings.iColorSpace = options.colorSpaceOption;
    // The choices are stored whether or not the box is ticked, so the next dialog opens with them.
    preserveSettings(options);
    // Has to follow preserveSettings, which sets this flag to true.
    if (!ui->saveSettings->isChecked())
        QSettings().setValue("bShouldUsePreservedSettings", false);
    // The dialog is closed before the request goes out, so whatever the receiver shows does not
    // compete with it.
    accept();
    emit requestSaveImages(options, m_images);
}

// Writes the keys that populateDialog and loadOptionsFromSettings read; a key renamed here must be
// renamed there.
void SaveFileDialog::preserveSettings(SaveDialogOptions options)
{
    QSettings settings;
    settings.setValue("iSaveLocationOption", options.saveLocationOption);
    settings.setValue("sCustomSaveLocation", options.customSaveLocation);
    settings.setValue("bSubFolder", options.putInSubFolder);
    settings.setValue("sSubfolder", options.subfolderName);
    settings.setValue("iPresetFileNameOption", options.fileNameOption);
    settings.setValue("sCustomName", options.customFileName);
    settings.setValue("iOverwriteMode", options.overwriteMode);
    // This is the save type, not the row, so it stays meaningful for a dialog with other photos.
    settings.setValue("iSaveTypeOption", options.saveTypeOption);
    settings.setValue("iSaveColorSpaceOption", options.colorSpaceOption);
    settings.setValue("bResize", options.lmvSaveSettings.bResize);
    settings.setValue("iResizeMode", options.lmvSaveSettings.iResizeMode);
    settings.setValue("fJpegQuality", options.lmvSaveSettings.fJpegQuality);
    settings.setValue("bShouldUsePreservedSettings", true);
    // Stores the texts of the folder list under the key populateDialog reads, with the same limit
    // of 10.
    SettingsStore::saveLast(10, getComboboxContents(ui->customSaveLocation), "customSaveLocations");
}

// Reads the settings without a dialog. An absent choice becomes 0 here, while the form may start
// elsewhere: its file type starts at the first one offered for the photos.
SaveDialogOptions SaveFileDialog::loadOptionsFromSettings()
{
    QSettings settings;
    SaveDialogOptions options;
    // Each choice within the dialog's lists: a save goes by these without showing the dialog.
    options.saveLocationOption = lmv::readEnum(settings, "iSaveLocationOption", 0, 0, 1);
    options.putInSubFolder = lmv::readFlag(settings, "bSubFolder", false);
    options.fileNameOption = lmv::readEnum(settings, "iPresetFileNameOption", 0, 0, 2);
    // The bound is the last index of kSaveTypeTexts, so any type the dialog can store is accepted,
    // whatever kinds of photos are saved now.
    options.saveTypeOption = lmv::readEnum(settings, "iSaveTypeOption", 0, 0, kSaveTypes - 1);
    options.colorSpaceOption = lmv::readEnum(settings, "iSaveColorSpaceOption", 0, 0, kColorSpaces - 1);
    options.overwriteMode = lmv::readEnum(settings, "iOverwriteMode", 0, 0, 2);
    options.subfolderName = lmv::readText(settings, "sSubfolder");
    options.customFileName = lmv::readText(settings, "sCustomName");
    options.customSaveLocation = lmv::readText(settings, "sCustomSaveLocation");
    options.lmvSaveSettings = LMVSaveSettings{};
    options.lmvSaveSettings.bResize = lmv::readFlag(settings, "bResize", false);
    options.lmvSaveSettings.iResizeMode = lmv::readEnum(settings, "iResizeMode", 0, 0, kSizeReductions - 1);
    // 0.1 to 1; nothing stored, or anything else, is 0: the mode's own quality.
    options.lmvSaveSettings.fJpegQuality = float(lmv::readReal(settings, "fJpegQuality", 0.0, 0.1, 1.0,
                                                               lmv::Outside::Default));
    // Taken from the option read above and not read again, so both places hold the same value.
    options.lmvSaveSettings.iColorSpace = options.colorSpaceOption;
    return options;
}
