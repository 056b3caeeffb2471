/*
 * Runs the import dialog: it restores the last choices from the settings, lets the user change
 * source, catalogue, keywords and presets, and on OK writes them both to the settings and to
 * m_importSettings. The constructor lays out the form, settles the catalogue, builds the preset
 * picker and then fills the preset list, in that order because each step uses the one before. The
 * catalogue and folder slots change the location and the import path and then call updateOkButton,
 * which guards Begin Import. The catalogue button's text is itself data, since OK builds the
 * stored location from it.
 */
#include "UI/Dialogs/ImportDialog.h"

#include "UI/Panels/CIconButton.h"
#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsItem.h"
#include "Catalogue/DbID.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Utilities/LegacyFiles.h"
#include "UI/Presets/SimplePresetsView.h"
#include "lmv/BoundedSetting.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTextEdit>

// Stands in the place of a folder path and is compared as a whole. It also remains in importPath,
// where it counts as a source because it is not empty.
const char* const ImportDialog::kSelectedFiles = "::selectedFiles::";
std::function<QString(QWidget*, const QString&, const QString&)> ImportDialog::s_getDirectory;
std::function<bool(QWidget*, const QString&, const DbID&, DbID&, QString&)> ImportDialog::s_chooseCatalog;

namespace {
const char* const kGroup = "/Dialogs/Import/";

// Puts a name into the dialog's settings group: "Recurse" becomes "/Dialogs/Import/Recurse".
QString key(const char* name)
{
    return QLatin1String(kGroup) + QLatin1String(name);
}

// Dereferences globals unchecked, so the dialog may only be constructed and used while globals is
// set.
QSettings& store()
{
    return globals->settings;
}

// Returns the first part of a location that starts with a slash: "/Trips/2019" splits into "",
// "Trips" and "2019", and field 1 is "Trips". Without the leading slash, "Trips/2019" would give
// "2019".
QString section1(const QString& location)
{
    return location.section(QLatin1Char('/'), 1, 1);
}
} // namespace

// Object names must match the on_<name>_<signal> slots of ImportDialog, since the connection at
// the end finds the widgets by name.
void Ui_ImportForm::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ImportForm"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(549, 327);
    dialog->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    gridLayout_4 = new QGridLayout(dialog);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    label_2 = new QLabel(dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout_3->addWidget(label_2, 0, 0);
    QSizePolicy buttonPolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttonPolicy.setHorizontalStretch(2);
    sourceFolderButton = new QPushButton(dialog);
    sourceFolderButton->setObjectName(QStringLiteral("sourceFolderButton"));
    sourceFolderButton->setSizePolicy(buttonPolicy);
    gridLayout_3->addWidget(sourceFolderButton, 0, 1);
    Label3 = new QLabel(dialog);
    Label3->setObjectName(QStringLiteral("Label3"));
    gridLayout_3->addWidget(Label3, 0, 2);
    catalogButton = new QPushButton(dialog);
    catalogButton->setObjectName(QStringLiteral("catalogButton"));
    catalogButton->setSizePolicy(buttonPolicy);
    gridLayout_3->addWidget(catalogButton, 0, 3);
    recurseSubfolders = new QCheckBox(dialog);
    recurseSubfolders->setObjectName(QStringLiteral("recurseSubfolders"));
    recurseSubfolders->setChecked(true);
    QSizePolicy boxPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    boxPolicy.setHorizontalStretch(1);
    recurseSubfolders->setSizePolicy(boxPolicy);
    gridLayout_3->addWidget(recurseSubfolders, 1, 1, 1, 3);
    gridLayout_4->addLayout(gridLayout_3, 0, 0, 1, 2);
    gridLayout_4->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);

    importOptions = new QGroupBox(dialog);
    importOptions->setObjectName(QStringLiteral("importOptions"));
    // While the group is unchecked Qt disables the widgets inside it, and on_okButton_clicked
    // passes no keywords or presets to the import.
    importOptions->setCheckable(true);
    importOptions->setChecked(false);
    importOptions->setFlat(false);
    gridLayout_2 = new QGridLayout(importOptions);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    label_6 = new QLabel(importOptions);
    label_6->setObjectName(QStringLiteral("label_6"));
    label_6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gridLayout_2->addWidget(label_6, 0, 0);
    keywordEdit = new QTextEdit(importOptions);
    keywordEdit->setObjectName(QStringLiteral("keywordEdit"));
    gridLayout_2->addWidget(keywordEdit, 0, 1, 1, 3);
    label_7 = new QLabel(importOptions);
    label_7->setObjectName(QStringLiteral("label_7"));
    label_7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gridLayout_2->addWidget(label_7, 1, 0);
    gridLayout_2->addItem(new QSpacerItem(407, 19, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    m_addPresetButton = new CIconButton(importOptions);
    m_addPresetButton->setObjectName(QStringLiteral("m_addPresetButton"));
    m_addPresetButton->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_addPresetButton->setMinimumSize(16, 16);
    // An SVG icon would ask for any size: the button stays at the icon's 16 x 16.
    m_addPresetButton->setMaximumSize(16, 16);
    // Only a first value relative to the working directory; the constructor sets both icons again
    // from the system folder.
    m_addPresetButton->setIcon(QIcon(QStringLiteral("../../supportfiles/images/addButton.svg")));
    gridLayout_2->addWidget(m_addPresetButton, 1, 2);
    m_removePresetButton = new CIconButton(importOptions);
    m_removePresetButton->setObjectName(QStringLiteral("m_removePresetButton"));
    m_removePresetButton->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_removePresetButton->setMinimumSize(16, 16);
    m_removePresetButton->setMaximumSize(16, 16);
    m_removePresetButton->setIcon(QIcon(QStringLiteral("../../supportfiles/images/removeButton.svg")));
    gridLayout_2->addWidget(m_removePresetButton, 1, 3);
    m_presetList = new QListWidget(importOptions);
    m_presetList->setObjectName(QStringLiteral("m_presetList"));
    gridLayout_2->addWidget(m_presetList, 2, 1, 1, 3);
    gridLayout_4->addWidget(importOptions, 2, 0, 1, 2);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    horizontalLayout->addWidget(okButton);
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout->addWidget(cancelButton);
    gridLayout_4->addLayout(horizontalLayout, 3, 0, 1, 2);

    retranslateUi(dialog);
    // Accept runs before the slot connected by name, so a click hides the dialog first.
    QObject::connect(okButton, SIGNAL(clicked()), dialog, SLOT(accept()));
    QObject::connect(cancelButton, SIGNAL(clicked()), dialog, SLOT(reject()));
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, sourceFolderButton);
    QWidget::setTabOrder(sourceFolderButton, catalogButton);
    QWidget::setTabOrder(catalogButton, recurseSubfolders);
    QWidget::setTabOrder(recurseSubfolders, importOptions);
    QWidget::setTabOrder(importOptions, keywordEdit);
    QWidget::setTabOrder(keywordEdit, m_presetList);
    // Slots of one signal run in the order they were connected. Moving this above the okButton
    // connection would run on_okButton_clicked before accept.
    QMetaObject::connectSlotsByName(dialog);
}

// Also resets the texts of the folder and catalogue buttons to the form's samples. The constructor
// replaces them afterwards, so a later call would wipe out the names on show, and the catalogue
// name is what OK saves.
void Ui_ImportForm::retranslateUi(QDialog* dialog)
{
    // The context "ImportForm" is part of the lookup key; changing it would lose the existing
    // translations.
    auto tr = [](const char* text) { return QCoreApplication::translate("ImportForm", text); };
    dialog->setWindowTitle(tr("Import Photos"));
    label_2->setText(tr("Source Folder:"));
    sourceFolderButton->setText(tr("My Picures"));
    Label3->setText(tr("Import into Catalog:"));
    catalogButton->setText(tr("Kestravon 3 Catalog"));
    recurseSubfolders->setText(tr("Include images from subfolders"));
    recurseSubfolders->setToolTip(tr("Import the selected folder and all subfolders"));
    importOptions->setTitle(tr("Apply Import Settings"));
    label_6->setText(tr("Keywords:"));
    keywordEdit->setToolTip(tr("Type keywords that you want to apply to your images when they are imported.\n\nUse a semicolon "
                               "\";\" to create a sublevel, like \"Weddings;Bride\""));
    label_7->setText(tr("Presets:"));
    m_addPresetButton->setToolTip(tr("Add Preset"));
    m_removePresetButton->setToolTip(tr("Remove Selected Preset"));
    m_presetList->setToolTip(tr("Add Preset"));
    okButton->setText(tr("Begin Import"));
    cancelButton->setText(tr("Cancel"));
}

ImportDialog::ImportDialog(QWidget* parent, const QString& sourceFolder) : QDialog(parent)
{
    // Takes the "?" button out of the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_warningTimer.setSingleShot(true);
    connect(&m_warningTimer, &QTimer::timeout, this, &ImportDialog::showWarning);
    // Creates the widgets, so every line below that touches one depends on it.
    setupUi(this);

    // The remembered catalogue when it is mounted, else the first mounted one.
    DbManager* manager = DbManager::instance();
    // The catalogue is looked up by its UUID; the stored location only supplies the text for the
    // button.
    const QString uuid = lmv::readText(store(), key("LibraryUuid"));
    if (!uuid.isEmpty()) {
        const DbSpec spec = manager->spec(QUuid(uuid));
        // A catalogue that is known but not mounted now is passed over, and the fallback below
        // applies.
        if (spec != DbSpec::Invalid && manager->mounted().contains(spec.index)) {
            const QString location = lmv::readText(store(), key("LibraryLoc"), tr("Choose Location"));
            m_locationDb = spec.index;
            m_locationContainer = quint64(lmv::readWhole64(store(), key("LibraryID"), 0, 0,
                                                           std::numeric_limits<qlonglong>::max()));
            m_locationChosen = true;
            catalogButton->setText(section1(location));
        }
    }
    if (!m_locationChosen) {
        const DbSpec first = manager->firstSpec();
        if (first != DbSpec::Invalid) {
            m_locationDb = first.index;
            m_locationContainer = 1;
            m_locationChosen = true;
            // The slash is added because section1 reads field 1: "/Trips" gives "Trips".
            catalogButton->setText(section1(QLatin1Char('/') + QString(first.name)));
        }
    }

    const QString images = QString(globals->systemHome) + QStringLiteral("/images/");
    m_addPresetButton->setIcon(QIcon(images + QStringLiteral("addButton.svg")));
    m_removePresetButton->setIcon(QIcon(images + QStringLiteral("removeButton.svg")));

    importOptions->setChecked(lmv::readFlag(store(), key("importOptions"), false));
    recurseSubfolders->setChecked(lmv::readFlag(store(), key("Recurse"), true));
    // The list is trimmed on loading as well as on saving, so text that reached the settings in
    // another form is brought into line too.
    keywordEdit->setText(trimKeywordList(lmv::readText(store(), key("KeywordEdit"))));

    if (!m_locationChosen) {
        // The form's catalogue name would read as if a catalogue were there.
        catalogButton->setText(tr("Click to create or open a Catalog ->"));
        okButton->setEnabled(false);
        // The timer can fire only once an event loop runs, so the message box does not block the
        // constructor. showWarning then leads on to the catalogue chooser.
        m_warningTimer.start(500);
    }
    // Must come before setPresets, which looks the stored paths up through the controller created
    // here.
    buildPresetPicker();
    setPresets(lmv::readText(store(), key("Presets")));

    // Stored even when empty, as updateOkButton takes an empty path to mean that no source is
    // chosen.
    m_importSettings.importPath = sourceFolder;
    // A selection has no folder to change and no subfolders to include, so both controls are
    // locked and recursion is switched off, whatever the settings said.
    if (!sourceFolder.isEmpty() && sourceFolder == QLatin1String(kSelectedFiles)) {
        sourceFolderButton->setText(tr("(Selected files)"));
        sourceFolderButton->setEnabled(false);
        recurseSubfolders->setEnabled(false);
        recurseSubfolders->setChecked(false);
    } else if (!sourceFolder.isEmpty()) {
        // Shows only the last part of the path: "/photos/2019" reads "2019", while importPath
        // keeps the whole.
        sourceFolderButton->setText(QDir(sourceFolder).dirName());
    } else {
        sourceFolderButton->setText(tr("(No folder selected)"));
        okButton->setEnabled(false);
    }
}

// The tree goes before the model it displays. Its deletion also takes it off the picker's list of
// children, so the picker, destroyed later with the dialog, does not delete it a second time.
ImportDialog::~ImportDialog()
{
    // The model owns the controller; picker and tree are children.
    delete m_presetTree;
    m_presetTree = nullptr;
    delete m_presetsModel;
}

// Built once and shown again for each added preset. The order is fixed by the constructors: the
// controller takes the tree, and the model takes the controller.
void ImportDialog::buildPresetPicker()
{
    m_presetPicker = new QDialog(this);
    m_presetPicker->setWindowTitle(tr("Presets"));
    auto* layout = new QGridLayout(m_presetPicker);
    m_presetTree = new SimplePresetsView(m_presetPicker);
    m_presetsController = new CPresetsController(m_presetTree);
    m_presetsModel = new CPresetsDataModel(m_presetsController);
    m_presetTree->setModel(m_presetsModel);
    m_presetTree->setAlternatingRowColors(globals->altRowColor);
    m_presetTree->setAnimated(true);
    m_presetTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Added to the triggers already set: a click on a row that is selected already starts editing
    // it.
    m_presetTree->setEditTriggers(m_presetTree->editTriggers() | QAbstractItemView::SelectedClicked);
    // Needs the model to be set, because the header has no section 0 before that. Column 0 then
    // takes the whole width, as column 1 is hidden.
    m_presetTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_presetTree->header()->setStretchLastSection(false);
    m_presetTree->setColumnHidden(1, true);
    m_presetTree->expandAll();
    layout->addWidget(m_presetTree, 0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_presetPicker);
    connect(buttons, &QDialogButtonBox::accepted, m_presetPicker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_presetPicker, &QDialog::reject);
    layout->addWidget(buttons, 1, 0);
}

// New entries go to the top of the list. The text is only for show; the relative path kept under
// kPresetPathRole is what gets saved and imported.
void ImportDialog::insertPreset(const QString& name, const QString& relativePath)
{
    auto* item = new QListWidgetItem(name);
    item->setData(kPresetPathRole, relativePath);
    m_presetList->insertItem(0, item);
}

// Takes the comma-separated paths that getPresets writes. Entries are added to those already
// listed; the list is not cleared first.
void ImportDialog::setPresets(const QString& stored)
{
    if (stored.isEmpty())
        return;
    const QStringList parts = stored.split(QLatin1Char(','));
    CPresetsItem* root = m_presetsController->getPresetsRoot();
    // Runs from back to front because insertPreset puts each entry on top: for "a,b" it inserts b,
    // then a above it, and the list reads a, b again.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (parts[i].isEmpty())
            continue;
        // A path that no longer matches a preset is left out without a message, so the next OK
        // stores the list without it.
        if (CPresetsItem* item = m_presetsController->findItem(root, parts[i]))
            insertPreset(item->name(), item->relativePath());
    }
}

QStringList ImportDialog::getPresetsList() const
{
    QStringList paths;
    for (int i = 0; i < m_presetList->count(); ++i)
        paths << m_presetList->item(i)->data(kPresetPathRole).toString();
    return paths;
}

// An empty list gives an empty string, which setPresets takes as nothing to do.
QString ImportDialog::getPresets() const
{
    return getPresetsList().join(QLatin1Char(','));
}

// The box blocks until it is closed; the simulated click then opens the catalogue chooser, just as
// if the user had pressed the button.
void ImportDialog::showWarning()
{
    QMessageBox::warning(this, tr("Catalogs Unavailable"),
                         tr("At least one catalog must be open for you to import images into.\n\nYou can open an existing "
                            "catalog by using the File->Open Catalog menu option or you can create a new catalog by "
                            "using the File->New Catalog menu option."),
                         QMessageBox::Ok);
    catalogButton->click();
}

// Asks for a catalogue and folder, starting from the present choice. Cancelling leaves location,
// button text and OK state as they were.
void ImportDialog::on_catalogButton_clicked()
{
    const QString title = tr("Choose Library import location");
    const DbID current(m_locationDb, m_locationContainer);
    DbID chosen;
    QString location;
    const bool accepted = s_chooseCatalog ? s_chooseCatalog(this, title, current, chosen, location)
                                          : GlobalsServices::chooseCatalogFolder(this, title, current, chosen, location);
    if (!accepted)
        return;
    if (chosen.db == 0 && chosen.id == 0) {
        // A catalogue made or opened in the chooser but not picked in its tree: the first mounted
        // one, as the dialog proposes when it opens, rather than a dialog that cannot import.
        const DbSpec first = m_locationChosen ? DbSpec::Invalid : DbManager::instance()->firstSpec();
        // Also reached when a catalogue was chosen earlier, since first is then set to Invalid: an
        // empty pick keeps the earlier choice.
        if (first == DbSpec::Invalid)
            return;
        chosen = DbID(first.index, 1);
        location = QLatin1Char('/') + QString(first.name);
    }
    // Database, container and flag change together, so that updateOkButton and the accessors see
    // one consistent location.
    m_locationDb = chosen.db;
    m_locationContainer = chosen.id;
    m_locationChosen = true;
    // Only the catalogue's name is shown, not the folder inside it: "/Trips/2019" reads "Trips".
    catalogButton->setText(section1(location));
    updateOkButton();
}

// Called after each change of catalogue or folder. The constructor does not call it but disables
// the button directly when either is missing.
void ImportDialog::updateOkButton()
{
    // Begin Import needs both ends: without a catalogue the import would be dropped as cancelled,
    // without a source there is nothing to import.
    okButton->setEnabled(m_locationChosen && m_locationDb != 0 && !m_importSettings.importPath.isEmpty());
}

void ImportDialog::on_sourceFolderButton_clicked()
{
    // The prompt starts at the present source, else at the folder picked last time, else at the
    // user's Pictures folder; value(0) gives an empty string when the platform names none.
    QString start = m_importSettings.importPath;
    if (start.isEmpty())
        start = lmv::readText(store(), QStringLiteral("/LastPrompt/importSrcDirName"),
                              QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0));
    const QString caption = tr("Select a directory to import from");
    const QString folder = s_getDirectory ? s_getDirectory(this, caption, start)
                                          : QFileDialog::getExistingDirectory(
                                                this, caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result means the prompt was cancelled, and the earlier source stays.
    if (folder.isEmpty())
        return;
    m_importSettings.importPath = folder;
    // Saved at once and not on OK, so the next prompt starts here even if this import is
    // cancelled.
    store().setValue(QStringLiteral("/LastPrompt/importSrcDirName"), folder);
    sourceFolderButton->setText(QDir(folder).dirName());
    updateOkButton();
}

// Adds the row that is current in the picker. The list is not searched for duplicates, so a preset
// picked twice appears twice.
void ImportDialog::on_m_addPresetButton_clicked()
{
    if (m_presetPicker->exec() != QDialog::Accepted)
        return;
    const QModelIndex current = m_presetTree->currentIndex();
    // The cast relies on CPresetsDataModel keeping a CPresetsItem in each index's internal
    // pointer.
    auto* item = current.isValid() ? static_cast<CPresetsItem*>(current.internalPointer()) : nullptr;
    if (!item)
        return;
    qDebug() << item->name();
    insertPreset(item->name(), item->relativePath());
    qDebug() << "Pick new preset";
}

void ImportDialog::on_m_removePresetButton_clicked()
{
    // Deleting a QListWidgetItem also removes it from its list. selectedItems returns a separate
    // list, so the loop is not disturbed by the removals.
    qDeleteAll(m_presetList->selectedItems());
}

void ImportDialog::on_m_presetList_itemDoubleClicked(QListWidgetItem* item)
{
    // takeItem removes the row but passes ownership to the caller, hence the delete.
    delete m_presetList->takeItem(m_presetList->row(item));
}

// Runs after accept but still within the same click. exec returns only when its event loop gets
// control back, so the opener finds the record filled.
void ImportDialog::on_okButton_clicked()
{
    // Stays null when no location is set or the catalogue's spec can no longer be found.
    QUuid guid;
    if (m_locationDb != 0 && m_locationContainer != 0) {
        const DbSpec spec = DbManager::instance()->spec(m_locationDb);
        if (spec != DbSpec::Invalid)
            guid = spec.guid;
    }
    // Puts back the slash that section1 dropped, so the constructor can read the name out of the
    // stored location next time.
    const QString location = QLatin1Char('/') + catalogButton->text();
    const QString keywords = trimKeywordList(keywordEdit->toPlainText());
    store().setValue(key("LibraryLoc"), location);
    store().setValue(key("LibraryID"), QStringLiteral("1"));
    store().setValue(key("LibraryUuid"), guid.toString());
    // Keywords and presets are saved even with the group unchecked. They come back the next time
    // the dialog opens, while the import itself gets them only if the group is checked.
    store().setValue(key("importOptions"), importOptions->isChecked());
    store().setValue(key("Presets"), getPresets());
    store().setValue(key("KeywordEdit"), keywords);
    store().setValue(key("Recurse"), recurseSubfolders->isChecked());

    m_importSettings.moveCopy = 2;
    m_importSettings.libraryLoc = location;
    m_importSettings.libraryID = 1;
    m_importSettings.libraryUuid = guid.toString();
    m_importSettings.recurse = recurseSubfolders->isChecked();
    if (importOptions->isChecked()) {
        m_importSettings.keywordList = keywords;
        m_importSettings.presetList = getPresetsList();
    } else {
        // Emptied explicitly, because importSettings() hands out a modifiable reference and the
        // record may already hold values.
        m_importSettings.keywordList = QString();
        m_importSettings.presetList = QStringList();
    }
}
