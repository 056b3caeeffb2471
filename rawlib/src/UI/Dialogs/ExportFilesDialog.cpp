// The export files dialog: where the exported files go and the settings of the one output.
#include "UI/Dialogs/ExportFilesDialog.h"

#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"
#include "Batch/OutputList.h"
#include "Browser/SelectionList.h"
#include "UI/Output/SettingsDialog.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"
#include "lmv/BoundedSetting.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStyleFactory>

namespace {
int selectedInTopWindow()
{
    auto* top = topOrganizeWindow();
    if (!top || !top->m_thumbView)
        return 0;
    return top->m_thumbView->m_selection.selectedRecords().size();
}

// Only FileExportBatch carries an export mode; another kind of queue is treated as a plain file
// export.
int exportModeOf(const BatchQueue& queue)
{
    const auto* batch = dynamic_cast<const FileExportBatch*>(&queue);
    return batch ? batch->exportMode : FileExportBatch::exportFiles;
}

// Keep in step with newFormatOf: for a queue without outputs, setConfig builds the panel from this
// type and saveConfig has it fill the format made there.
OutputFormat::types outputTypeOf(int exportMode)
{
    switch (exportMode) {
    case FileExportBatch::exportCopy: return OutputFormat::copy;
    case FileExportBatch::exportGallery: return OutputFormat::gallery;
    default: return OutputFormat::file;
    }
}

OutputFormat* newFormatOf(int exportMode)
{
    switch (exportMode) {
    case FileExportBatch::exportCopy: return new CopyOutputFormat;
    case FileExportBatch::exportGallery: return new GalleryOutputFormat;
    default: return new FileOutputFormat;
    }
}
} // namespace

ExportFilesDialog::ExportFilesDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SettingsDialog::ComboboxStyle(m_exportCombo);
}

ExportFilesDialog::~ExportFilesDialog() { delete m_settings; }

// Brings the combo box, path field and browse button in line with a destination mode: 0 is
// relative, 1 fixed, and 2 and 3 differ in whether saveConfig forgets the last destination.
void ExportFilesDialog::setDstMode(int mode)
{
    {
        // Changing the index would otherwise call this method again through the combo box slot. A
        // mode outside the list, such as -1, selects nothing.
        const QSignalBlocker block(m_exportCombo);
        m_exportCombo->setCurrentIndex(mode >= 0 && mode < m_exportCombo->count() ? mode : -1);
    }
    m_exportPathEdit->setEnabled(false);
    m_browseButton->setEnabled(false);
    switch (mode) {
    case 0:
        // The combo box has to be switched before this: the textChanged slot files the text under
        // the current index, and with index 1 still set it would overwrite m_fixedPath.
        m_exportPathEdit->setText(m_relativePath);
        break;
    case 1:
        m_exportPathEdit->setEnabled(true);
        m_exportPathEdit->setText(m_fixedPath);
        m_browseButton->setEnabled(true);
        break;
    case 2: m_forgetLastDestination = true; break;
    case 3: m_forgetLastDestination = false; break;
    default: break;
    }
}

void ExportFilesDialog::setConfig(const BatchQueue& queue)
{
    auto& q = const_cast<BatchQueue&>(queue);
    setWindowTitle(q.name() + tr("  - Selected : %1").arg(selectedInTopWindow()));
    setDstMode(queue.dstdirmode);
    // Comes after setDstMode, which fills in the remembered path. Set now, the queue's own path
    // replaces it and is remembered for mode 0 or 1.
    m_exportPathEdit->setText(queue.dstdir.toQString());

    // Lets setConfig run again for another queue; both branches below assign a new panel.
    delete m_settings;
    // Only the first output is edited, and saveConfig leaves exactly one in the queue.
    const OutputFormat* format = queue.outputs.isEmpty() ? nullptr : queue.outputs.first();
    if (format) {
        m_settings = new SettingsDialog(format->getType(), widget);
        m_settings->SetConfig(format);
    } else {
        m_settings = new SettingsDialog(outputTypeOf(exportModeOf(queue)), widget);
        m_settings->DoAdd();
    }
    gridLayout_2->addWidget(m_settings);
}

bool ExportFilesDialog::confirmFixed()
{
    QMessageBox box(QMessageBox::Question, tr("Confirm Destination Path"),
                    tr("You selected a relative destination, but you entered an absolute path.<br>Did you mean to set "
                       "the destination to fixed?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void ExportFilesDialog::saveConfig(BatchQueue& queue)
{
    if (m_exportCombo->currentIndex() == 0) {
        const QString cleaned = QDir::cleanPath(m_exportPathEdit->text());
        if (QDir::isAbsolutePath(cleaned)) {
            // Without the blocker, index 1 would run setDstMode, which replaces the typed path
            // with m_fixedPath before it is read below.
            const QSignalBlocker block(m_exportCombo);
            m_exportCombo->setCurrentIndex(confirmFixed() ? 1 : -1);
        }
    }
    queue.dstdir = BString(m_exportPathEdit->text());
    // dstdir is already stored because the fixed mode depends on it. Index 1 with an empty path is
    // saved as mode 2, and so is index -1, left when the question above is answered with No.
    const int index = m_exportCombo->currentIndex();
    if (index == 0)
        queue.dstdirmode = 0;
    else if (index == 1 && !queue.dstdir.toQString().isEmpty())
        queue.dstdirmode = 1;
    else if (index == 3)
        queue.dstdirmode = 3;
    else
        queue.dstdirmode = 2;
    if (m_forgetLastDestination)
        queue.lastDestination.clear();

    const int mode = exportModeOf(queue);
    // The queue's formats are owned pointers; qDeleteAll frees them but leaves the list filled,
    // hence the clear. Without a panel the new format keeps its defaults.
    qDeleteAll(queue.outputs);
    queue.outputs.clear();
    OutputFormat* format = newFormatOf(mode);
    if (m_settings)
        m_settings->SaveConfig(format);
    queue.outputs.append(format);
    if (m_settings && m_settings->askForJobChanged)
        queue.lastJobName.clear();
}

void ExportFilesDialog::on_m_exportCombo_currentIndexChanged(int index) { setDstMode(index); }

void ExportFilesDialog::on_m_browseButton_pressed()
{
    QSettings* store = globals ? &globals->settings : nullptr;
    // The start folder is the first one that is not empty: the last folder chosen here, the last
    // prompted destination, then the defaults folder.
    QString start = store ? lmv::readText(*store, QStringLiteral("/BatchDir")) : QString();
    if (start.isEmpty() && store)
        start = lmv::readText(*store, QStringLiteral("/LastPrompt/destDirName"));
    if (start.isEmpty() && globals)
        start = globals->defaultsFolder.toQString();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Select a destination"), start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Selects the fixed mode first, so that the text set next is remembered as m_fixedPath.
    setDstMode(1);
    m_exportPathEdit->setText(folder);
    if (store)
        store->setValue(QStringLiteral("/BatchDir"), folder);
}

void ExportFilesDialog::on_m_exportPathEdit_textChanged()
{
    // Each of the two path modes keeps its own text, which setDstMode restores on switching back.
    // In other modes the text is not remembered.
    if (m_exportCombo->currentIndex() == 1)
        m_fixedPath = m_exportPathEdit->text();
    else if (m_exportCombo->currentIndex() == 0)
        m_relativePath = m_exportPathEdit->text();
}

void ExportFilesDialog::on_m_exportPathEdit_editingFinished()
{
    // For example "a//b/../c" becomes "a/c". Setting the text from code does not emit
    // editingFinished, so this slot is not re-entered.
    const QString cleaned = QDir::cleanPath(m_exportPathEdit->text());
    if (cleaned != m_exportPathEdit->text())
        m_exportPathEdit->setText(cleaned);
    if (!QDir::isAbsolutePath(cleaned) || m_exportCombo->currentIndex() != 0)
        return;
    if (confirmFixed()) {
        // Runs setDstMode(1), which shows the old m_fixedPath; the new path must therefore be set
        // afterwards. m_relativePath is cleared because it took in the absolute path during
        // typing.
        m_exportCombo->setCurrentIndex(1);
        m_fixedPath = cleaned;
        m_relativePath.clear();
        m_exportPathEdit->setText(cleaned);
    } else {
        // On No the mode stays relative, and the path is selected for retyping.
        m_exportPathEdit->setFocus();
        m_exportPathEdit->selectAll();
    }
}
