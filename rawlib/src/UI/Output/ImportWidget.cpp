// The import page of a copy output: import switch, catalogue location and keywords.
#include "UI/Output/ImportWidget.h"

#include "UI/Output/AdditionalImageWidget.h"
#include "UI/Trees/DBDialog.h"
#include "UI/Trees/DBView.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Utilities/LegacyFiles.h"
#include "UI/Output/SettingsDialog.h"

ImportWidget::ImportWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
    DbManager* manager = DbManager::instance();
    // Looked up once, when the page is built; a catalogue opened later does not change it.
    m_catalogAvailable = manager && manager->firstSpec() != DbSpec::Invalid;
    askForLibrary->setChecked(true);
    importCheckBox->setChecked(false);
    // The import box starts unchecked, so setChecked(false) emits nothing and the frame has to be
    // disabled by hand.
    importCatalogWidget->setEnabled(false);
}

void ImportWidget::on_importCheckBox_toggled(bool checked)
{
    importCatalogWidget->setEnabled(checked);
    // If no catalogue was found at construction, turning the import on also turns the prompt on.
    if (checked && !m_catalogAvailable)
        askForLibrary->setChecked(true);
    if (dialog)
        dialog->SetTabText();
}

void ImportWidget::on_askForLibrary_toggled(bool on)
{
    locationLabel->setDisabled(on);
    locationButton->setDisabled(on);
}

void ImportWidget::on_keywordEdit_textChanged() { m_settings.keywordList = keywordEdit->toPlainText(); }

// Takes over the settings and shows them. A location is displayed only when a catalogue is
// available and the path is not empty; otherwise the page falls back to prompting.
void ImportWidget::setImportSettings(ImportSettings settings)
{
    m_settings = settings;
    if (m_catalogAvailable && !m_settings.libraryLoc.isEmpty()) {
        locationLabel->setText(m_settings.libraryLoc);
    } else {
        locationLabel->setText(tr("<Ask>"));
        askForLibrary->setChecked(true);
    }
    // This emits textChanged, and the slot above writes the trimmed list back into m_settings.
    keywordEdit->setPlainText(trimKeywordList(m_settings.keywordList));
    DbManager* manager = DbManager::instance();
    if (!manager)
        return;
    const DbSpec spec = manager->spec(m_settings.libraryUuid.isEmpty() ? QUuid() : QUuid(m_settings.libraryUuid));
    if (spec != DbSpec::Invalid)
        m_locationId = DbID(spec.index, m_settings.libraryID);
}

void ImportWidget::SetConfig(const OutputFormat* format)
{
    if (type != OutputFormat::copy)
        return;
    const auto* c = static_cast<const CopyOutputFormat*>(format);
    importCheckBox->setChecked(c->importaftercopy);
    // When a copy configuration is loaded, the presets and colour page follows the import switch.
    if (dialog && dialog->additionalImagePage())
        dialog->additionalImagePage()->setEnabled(importCheckBox->isChecked());
    // Set before setImportSettings, which may check the box again when there is no location to
    // use; in the other order the stored value would undo that.
    askForLibrary->setChecked(c->promptforlibrary);
    setImportSettings(c->importSettings);
}

void ImportWidget::SaveConfig(OutputFormat* format)
{
    if (type != OutputFormat::copy)
        return;
    auto* c = static_cast<CopyOutputFormat*>(format);
    c->importaftercopy = importCheckBox->isChecked();
    c->promptforlibrary = askForLibrary->isChecked();
    // The text is read again and trimmed, because the slot keeps the keywords as typed.
    m_settings.keywordList = trimKeywordList(keywordEdit->toPlainText());
    c->importSettings = m_settings;
}

void ImportWidget::on_locationButton_clicked()
{
    DBDialog chooser(this);
    chooser.setWindowTitle(tr("Choose Library import location"));
    // Both halves of the id must be non-zero before the chooser is opened at the former location.
    if (m_locationId.db != 0 && m_locationId.id != 0 && chooser.view)
        chooser.view->openToID(m_locationId, 1);
    chooser.setWindowModality(Qt::WindowModal);
    if (chooser.exec() != QDialog::Accepted)
        return;
    QUuid guid;
    QString location;
    if (chooser.view) {
        location = chooser.view->selectedPath.toQString();
        m_locationId = chooser.view->selectedContainerId;
        DbManager* manager = DbManager::instance();
        if (m_locationId.db != 0 && m_locationId.id != 0 && manager) {
            const DbSpec spec = manager->spec(DbIndex(m_locationId.db));
            if (spec != DbSpec::Invalid)
                guid = spec.guid;
        }
    } else {
        m_locationId = DbID(0, 0);
    }
    locationLabel->setText(location);
    // A null GUID is stored as an empty string, the form setImportSettings turns back into a null
    // QUuid.
    m_settings.libraryUuid = guid.isNull() ? QString() : guid.toString();
    m_settings.libraryID = m_locationId.id;
    m_settings.libraryLoc = location;
    // The choice is also written to the application settings at once, separately from SaveConfig.
    if (globals) {
        globals->settings.setValue(QStringLiteral("/Dialogs/CopyOutput/LibraryUuid"), m_settings.libraryUuid);
        globals->settings.setValue(QStringLiteral("/Dialogs/CopyOutput/LibraryID"), quint64(m_settings.libraryID));
        globals->settings.setValue(QStringLiteral("/Dialogs/CopyOutput/LibraryLoc"), m_settings.libraryLoc);
    }
    if (dialog)
        dialog->SetTabText();
}
