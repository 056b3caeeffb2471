// The additional image page: presets applied before output and the output colour space.
#include "UI/Output/AdditionalImageWidget.h"

#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsItem.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Utilities/Product.h"
#include "UI/Presets/SimplePresetsView.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>

// Entry 12's file is the profile installed with the support files.
const char* const profiles[] = {"Adobe.icm",      "srgb.icm",     "ProPhotoRGB.icm", "LStar-RGB.icc",
                                "Apple.icm",      "CIE.icm",      "ColorMatch.icm",  "NTSC.icm",
                                "PAL.icm",        "SMPTE-C.icm",  "WideGamut.icm",   "bruce.icm",
                                "Ekta Space PS 5, Ardelin.icc",   "rimm.icm",        "",
                                nullptr};

namespace {
// The list shows a preset's name; its relative path, which is what gets saved, travels with the
// item under this role.
const int kPresetPathRole = Qt::UserRole;

QString supportFolder() { return globals ? globals->systemHome.toQString() : QString(); }
} // namespace

AdditionalImageWidget::AdditionalImageWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
    // A copy has no colour space to choose: SetConfig and SaveConfig handle just the presets for
    // this type, so the label and the combo box are hidden.
    if (type == OutputFormat::copy) {
        label_2->hide();
        m_settingColor->hide();
    }
    m_addPresetButton->setIcon(QIcon(supportFolder() + QStringLiteral("/images/addButton.svg")));
    m_removePresetButton->setIcon(QIcon(supportFolder() + QStringLiteral("/images/removeButton.svg")));

    m_picker = new QDialog(this);
    m_picker->setWindowTitle(tr("Presets"));
    auto* layout = new QGridLayout(m_picker);
    m_presetView = new SimplePresetsView(m_picker);
    m_presetsController = new CPresetsController(m_presetView);
    m_presetsModel = new CPresetsDataModel(m_presetsController);
    m_presetView->setModel(m_presetsModel);
    m_presetView->setAlternatingRowColors(globals && globals->altRowColor);
    m_presetView->setAnimated(true);
    m_presetView->setMinimumWidth(300);
    m_presetView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_presetView->setEditTriggers(m_presetView->editTriggers() | QAbstractItemView::SelectedClicked);
    m_presetView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_presetView->header()->setStretchLastSection(false);
    m_presetView->setColumnHidden(1, true);
    m_presetView->expandAll();
    layout->addWidget(m_presetView, 0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_picker);
    connect(buttons, &QDialogButtonBox::accepted, m_picker, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_picker, &QDialog::reject);
    layout->addWidget(buttons, 1, 0);

    {
        // Adding the first entry to an empty combo box changes its current index. Without the
        // blocker the index handler would run while the list is half filled and take whichever
        // entry is last for "Browse...".
        const QSignalBlocker block(m_settingColor);
        // The table ends at a null or an empty name, whichever comes first. "Browse..." is then
        // added behind the built-in entries, and the handler recognizes it by being last.
        for (int i = 0; profilesDisplay[i] && profilesDisplay[i][0]; ++i)
            m_settingColor->addItem(QString::fromUtf8(profilesDisplay[i]));
        m_settingColor->addItem(tr("Browse..."));
        m_settingColor->setCurrentIndex(1);
    }
    // -1 means that no profile of the user's own is in the list. It must be set before
    // setColorIndex, which reads it to find the end of the built-in entries.
    m_customIndex = -1;
    setColorIndex(QString(), QString());
}

AdditionalImageWidget::~AdditionalImageWidget()
{
    // The view goes before the model it shows, so it is not left pointing at a deleted model.
    // Deleting it also takes it out of the picker's children, so the picker does not delete it
    // again.
    delete m_presetView;
    m_presetView = nullptr;
    delete m_presetsModel;
}

// Makes a profile the current one and keeps name, file and combo entry in step. An empty name or
// file selects entry 1, sRGB. A name found among the built-in entries takes that entry's file from
// the table, whatever file was passed. Any other name becomes the single custom entry, replacing
// the one before.
void AdditionalImageWidget::setColorIndex(QString name, QString file)
{
    // setCurrentIndex below would otherwise call the index handler, which calls this method again.
    const QSignalBlocker block(m_settingColor);
    int entry = 1;
    if (name.isEmpty() || file.isEmpty()) {
        name = QStringLiteral("sRGB");
        file = QStringLiteral("srgb.icm");
    } else {
        const int count = m_settingColor->count();
        // Leaves out "Browse..." and, if present, the custom entry before it. With 15 entries and
        // no custom one the search ends at 14; after a custom entry is added there are 16, and it
        // ends at 14 again.
        const int end = m_customIndex >= 0 ? count - 2 : count - 1;
        int match = -1;
        for (int i = 0; i < end; ++i)
            if (m_settingColor->itemText(i) == name) {
                match = i;
                break;
            }
        if (match >= 0) {
            entry = match;
            file = QString::fromUtf8(profiles[match]);
        } else {
            if (m_customIndex > 0 && m_customIndex < m_settingColor->count())
                m_settingColor->removeItem(m_customIndex);
            // The slot just before "Browse...", which must stay last. With 15 entries the custom
            // one goes in at 14 and "Browse..." moves to 15. The index is taken after the old
            // custom entry is removed, so it fits the shortened list.
            m_customIndex = m_settingColor->count() - 1;
            m_settingColor->insertItem(m_customIndex, name);
            m_customFile = file;
            entry = m_customIndex;
        }
    }
    m_colorName = name;
    m_profileFile = file;
    m_selectedColor = entry;
    m_settingColor->setCurrentIndex(entry);
}

// Puts the combo box back on the last valid choice after browsing was cancelled or the file was
// refused. setCurrentIndex emits nothing when the index stays the same, so in that case the
// handler is called directly.
void AdditionalImageWidget::returnToSelected()
{
    // Runs the handler again for the entry, which selects it anew.
    if (m_settingColor->currentIndex() == m_selectedColor)
        on_m_settingColor_currentIndexChanged(m_selectedColor);
    else
        m_settingColor->setCurrentIndex(m_selectedColor);
}

// Sorts an index into four cases: out of range falls back to sRGB, the last entry opens the file
// dialog, the custom entry uses the remembered file, and the rest take their file from the table.
// The custom entry must be tested before the table is read, because its index has no profile of
// its own there.
void AdditionalImageWidget::on_m_settingColor_currentIndexChanged(int index)
{
    const int count = m_settingColor->count();
    if (index < 0 || index >= count) {
        setColorIndex(QString(), QString());
        qDebug() << "NewFileOutputWidget::on_m_settingColor_currentIndexChanged() - invalid profile index " << index;
        return;
    }
    if (index == count - 1) {
        QSettings* store = globals ? &globals->settings : nullptr;
        QString start = store ? lmv::readText(*store, QStringLiteral("/LastPrompt/ProfileFolder"),
                                              supportFolder() + QStringLiteral("/Profiles"))
                              : supportFolder() + QStringLiteral("/Profiles");
        if (QFileInfo(start).exists())
            start = QFileInfo(start).absoluteFilePath();
        QString filter = tr("Color Profiles ( *.icm *.icc )");
        const QString file = QFileDialog::getOpenFileName(this, tr("Please choose an ICC output profile for this batch."), start,
                                                          filter, &filter, QFileDialog::DontResolveSymlinks);
        if (file.isEmpty()) {
            returnToSelected();
            return;
        }
        if (!QFileInfo::exists(file) || !ICCManager::validOutputProfile(file)) {
            CWarningDialog::inform(nullptr, tr("Not a valid output profile."),
                                   tr("%1 only supports RGB color profiles.").arg(Product::applicationNameShortWithVersion()));
            returnToSelected();
            return;
        }
        if (store)
            store->setValue(QStringLiteral("/LastPrompt/ProfileFolder"), QFileInfo(file).absolutePath());
        // baseName() stops at the first dot, so "Printer.v2.icc" is listed as "Printer", while the
        // full path is kept as the file.
        setColorIndex(QFileInfo(file).baseName(), file);
        return;
    }
    if (index == m_customIndex) {
        setColorIndex(m_settingColor->itemText(index), m_customFile);
        return;
    }
    setColorIndex(m_settingColor->itemText(index), QString::fromUtf8(profiles[index]));
}

// Inserts at the top, so the preset added last stands first. Nothing checks for a preset that is
// already listed.
void AdditionalImageWidget::insertPreset(const QString& name, const QString& relativePath)
{
    auto* item = new QListWidgetItem(name);
    item->setData(kPresetPathRole, relativePath);
    m_presetList->insertItem(0, item);
}

void AdditionalImageWidget::on_m_addPresetButton_clicked()
{
    if (m_picker->exec() != QDialog::Accepted)
        return;
    // OK can be pressed with nothing chosen, so an invalid index has to be handled. The cast
    // relies on the model storing its CPresetsItem in the index's internal pointer.
    const QModelIndex current = m_presetView->currentIndex();
    auto* item = current.isValid() ? static_cast<CPresetsItem*>(current.internalPointer()) : nullptr;
    if (item) {
        qDebug() << item->name();
        insertPreset(item->name(), item->relativePath());
    }
    qDebug() << "Pick new preset";
}

// Deleting a QListWidgetItem takes it out of its list. selectedItems() returns a list of its own,
// so the loop is not disturbed by that.
void AdditionalImageWidget::on_m_removePresetButton_clicked() { qDeleteAll(m_presetList->selectedItems()); }

void AdditionalImageWidget::on_m_presetList_itemDoubleClicked(QListWidgetItem* item)
{
    // takeItem hands the item over to the caller, which must delete it.
    delete m_presetList->takeItem(m_presetList->row(item));
}

void AdditionalImageWidget::setPresets(QString text)
{
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    CPresetsItem* root = m_presetsController->getPresetsRoot();
    // Runs backwards because insertPreset puts each preset at the top: for "a,b,c" it inserts c, b
    // and a, and the list reads a, b, c. Empty parts and presets that findItem does not find are
    // left out.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (parts[i].isEmpty() || !root)
            continue;
        if (CPresetsItem* item = m_presetsController->findItem(root, parts[i]))
            insertPreset(item->name(), item->relativePath());
    }
}

QStringList AdditionalImageWidget::getPresetsList()
{
    QStringList paths;
    for (int i = 0; i < m_presetList->count(); ++i)
        paths << m_presetList->item(i)->data(kPresetPathRole).toString();
    return paths;
}

QString AdditionalImageWidget::getPresets() { return getPresetsList().join(QLatin1Char(',')); }

// The casts rely on the format being of the kind this widget was made for, as the widget's own
// type decides them. Other types leave the page as it is.
void AdditionalImageWidget::SetConfig(const OutputFormat* format)
{
    if (type == OutputFormat::file || type == OutputFormat::gallery) {
        const auto* f = static_cast<const FileOutputFormat*>(format);
        setPresets(f->presets.join(QLatin1Char(',')));
        setColorIndex(f->outputProfileName.toQString(), f->outputProfilePath.toQString());
    } else if (type == OutputFormat::copy) {
        setPresets(static_cast<const CopyOutputFormat*>(format)->presets.join(QLatin1Char(',')));
    }
}

void AdditionalImageWidget::SaveConfig(OutputFormat* format)
{
    if (type == OutputFormat::file || type == OutputFormat::gallery) {
        auto* f = static_cast<FileOutputFormat*>(format);
        f->outputProfileName = BString(m_colorName);
        f->outputProfilePath = BString(m_profileFile);
        // An empty list joins to an empty text, which splits into a list with one empty string.
        // Loading joins that back to an empty text, and setPresets returns at once.
        f->presets = getPresets().split(QLatin1Char(','), Qt::KeepEmptyParts);
    } else if (type == OutputFormat::copy) {
        static_cast<CopyOutputFormat*>(format)->presets = getPresetsList();
    }
}
