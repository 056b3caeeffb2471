/*
 * Edits one batch queue: setConfig loads it into the widgets and saveConfig writes the widgets
 * back, replacing the queue's outputs. In between, each output lives in a SettingsDialog page of
 * m_outputTabs, and the destination in the mode list and the path field. Mode changes from the
 * user and from code both go through setDstMode, which brings back the path remembered for the
 * source and the fixed mode. setConfig is meant for a freshly built dialog, since it deletes the
 * current page as the placeholder.
 */
#include "UI/Queues/NewBatchSettingsDialog.h"

#include "Batch/BatchQueue.h"
#include "Batch/BatchQueueCommands.h"
#include "Batch/FileExportBatch.h"
#include "Globals/Globals.h"
#include "UI/Queues/QueueWindowLinks.h"
#include "UI/Output/SettingsDialog.h"
#include "lmv/BoundedSetting.h"

#include <QDir>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QRegExpValidator>
#include <QStyleFactory>

namespace {
// The values are both the indexes of m_exportCombo and the numbers kept in a queue's dstdirmode,
// so the list entries must stay in this order.
enum Mode { SourceFolder = 0, ChooseFolder = 1, AskBefore = 2, AskOnce = 3 };
}

NewBatchSettingsDialog::NewBatchSettingsDialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags())
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setupUi(this);
    m_clearLastDestination = false;
    QMenu* menu = m_outputTabs->addTabMenu();
    m_addFile = menu->addAction(tr("Add File Output"), this, &NewBatchSettingsDialog::addFileOuput);
    m_addCopy = menu->addAction(tr("Add Copy Output"), this, &NewBatchSettingsDialog::addCopyOuput);
    m_addGallery = menu->addAction(tr("Add Gallery Output"), this, &NewBatchSettingsDialog::addGalleryOuput);
    connect(m_outputTabs, &QTabWidget::tabCloseRequested, this, &NewBatchSettingsDialog::removeOutputTab);
    // A space is allowed after the first character but not as the first: "web 2" fits, " web" and
    // "a/b" do not.
    m_batchEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^[\\w\\.\\-]+[\\w\\s\\.\\-]*$"), Qt::CaseSensitive), m_batchEdit));
    setWindowTitle(tr("Batch Export Settings"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // setStyle doesn't take ownership, so the combo box is made the parent that deletes the
        // style.
        fusion->setParent(m_exportCombo);
        m_exportCombo->setStyle(fusion);
    }
    QFont font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSize(12);
    m_exportCombo->setFont(font);
}

void NewBatchSettingsDialog::setDstMode(int mode)
{
    // Keeps setCurrentIndex from calling this method again through the index-changed slot.
    const bool blocked = m_exportCombo->blockSignals(true);
    // Has to come before the setText calls: the text-changed slot files the text under the current
    // mode, and with the old index it would overwrite the other mode's path.
    m_exportCombo->setCurrentIndex(mode);
    m_dstDirEdit->setEnabled(false);
    m_dstBrowseButton->setEnabled(false);
    switch (mode) {
    case SourceFolder: m_dstDirEdit->setText(m_sourceFolder); break;
    case ChooseFolder:
        m_dstDirEdit->setEnabled(true);
        m_dstDirEdit->setText(m_chosenFolder);
        m_dstBrowseButton->setEnabled(true);
        break;
    // Only a note for saveConfig, which clears the queue's last destination. The source and fixed
    // modes leave the flag as it was.
    case AskBefore: m_clearLastDestination = true; break;
    case AskOnce: m_clearLastDestination = false; break;
    default: break;
    }
    m_exportCombo->blockSignals(blocked);
}

void NewBatchSettingsDialog::on_m_exportCombo_currentIndexChanged(int index) { setDstMode(index); }

void NewBatchSettingsDialog::on_m_dstDirEdit_textChanged()
{
    // Each mode keeps what the field last held while it was current.
    if (m_exportCombo->currentIndex() == ChooseFolder)
        m_chosenFolder = m_dstDirEdit->text();
    else if (m_exportCombo->currentIndex() == SourceFolder)
        m_sourceFolder = m_dstDirEdit->text();
}

bool NewBatchSettingsDialog::confirmFixed()
{
    QMessageBox ask(QMessageBox::Question, tr("Confirm Destination Path"),
                    tr("You selected a relative destination, but you entered an absolute path.<br>"
                       "Did you mean to set the destination to fixed?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setDefaultButton(QMessageBox::Yes);
    return ask.exec() == QMessageBox::Yes;
}

void NewBatchSettingsDialog::becomeFixed(const QString& path)
{
    // Set first because setDstMode copies it into the field. The source path is cleared
    // afterwards, as the text-changed slot may have stored the absolute path there.
    m_chosenFolder = path;
    setDstMode(ChooseFolder);
    m_sourceFolder.clear();
}

void NewBatchSettingsDialog::on_m_dstDirEdit_editingFinished()
{
    // For example, "x//y/../z" becomes "x/z".
    const QString path = QDir::cleanPath(m_dstDirEdit->text());
    if (path != m_dstDirEdit->text())
        m_dstDirEdit->setText(path);
    if (m_exportCombo->currentIndex() != SourceFolder || !QDir::isAbsolutePath(path))
        return;
    if (confirmFixed()) {
        becomeFixed(path);
    } else {
        m_dstDirEdit->setFocus(Qt::OtherFocusReason);
        m_dstDirEdit->selectAll();
    }
}

void NewBatchSettingsDialog::on_m_dstBrowseButton_pressed()
{
    QString start;
    if (globals) {
        // The start folder is the last one browsed to, then the last prompted destination, then
        // the catalogue folder.
        start = lmv::readText(globals->settings, QStringLiteral("/BatchDir"));
        if (start.isEmpty())
            start = lmv::readText(globals->settings, QStringLiteral("/LastPrompt/destDirName"));
        if (start.isEmpty())
            start = globals->catalogFolder.toQString();
    }
    const QString caption = tr("Select a destination");
    const QString dir = QueueWindowLinks::getExistingDirectory(this, caption, start);
    if (dir.isEmpty())
        return;
    // setDstMode fills the field with the remembered folder, so the new path goes in after it and
    // is then remembered by the text-changed slot.
    setDstMode(ChooseFolder);
    m_dstDirEdit->setText(dir);
    if (globals)
        globals->settings.setValue(QStringLiteral("/BatchDir"), dir);
}

// Only creates the page and its tab; the caller still has to load it with SetConfig, DoNew or
// DoAdd.
SettingsDialog* NewBatchSettingsDialog::addOutput(int type, const QString& title)
{
    auto* page = new SettingsDialog(OutputFormat::types(type), m_outputTabs);
    m_outputTabs->addTab(page, title);
    return page;
}

void NewBatchSettingsDialog::setConfig(const BatchQueue& queue)
{
    auto& q = const_cast<BatchQueue&>(queue);
    // These two kinds of queue show no name and get no add tab, so their user can't add outputs.
    if (dynamic_cast<FileDownloadBatch*>(&q) || dynamic_cast<FileExportBatch*>(&q)) {
        m_batchLabel->hide();
        m_batchEdit->hide();
        m_outputTabs->setAddTabEnable(false);
    } else {
        // Comes before createAddTab, because switching it on puts close buttons on existing tabs
        // and the add tab must have none.
        m_outputTabs->setTabsClosable(true);
        m_outputTabs->createAddTab();
    }
    m_batchEdit->setText(q.name());
    setDstMode(queue.dstdirmode);
    // Follows setDstMode, which would otherwise replace the queue's path with the remembered one,
    // still empty in a new dialog.
    m_dstDirEdit->setText(queue.dstdir.toQString());
    // The form's placeholder page goes.
    if (QWidget* placeholder = m_outputTabs->currentWidget()) {
        m_outputTabs->removeTab(m_outputTabs->currentIndex());
        delete placeholder;
    }
    for (const OutputFormat* format : queue.outputs) {
        if (!format)
            continue;
        SettingsDialog* page = addOutput(format->getType(), QString());
        page->SetConfig(format);
        // A copy output's pages load without retitling the tab; title it once it is loaded.
        page->SetTabText();
    }
    if (queue.outputs.isEmpty())
        doNewFile();
}

void NewBatchSettingsDialog::doNewFile()
{
    addOutput(OutputFormat::file, tr("File"))->DoNew();
}

void NewBatchSettingsDialog::addFileOuput()
{
    SettingsDialog* page = addOutput(OutputFormat::file, tr("File"));
    page->DoAdd();
    // Needed when there is no add tab, since the tab widget makes a new tab current only while it
    // has one.
    m_outputTabs->setCurrentWidget(page);
}

void NewBatchSettingsDialog::addCopyOuput()
{
    SettingsDialog* page = addOutput(OutputFormat::copy, tr("Copy"));
    page->DoAdd();
    m_outputTabs->setCurrentWidget(page);
}

void NewBatchSettingsDialog::addGalleryOuput()
{
    SettingsDialog* page = addOutput(OutputFormat::gallery, tr("Gallery"));
    page->DoAdd();
    m_outputTabs->setCurrentWidget(page);
}

void NewBatchSettingsDialog::removeOutputTab(int index)
{
    QWidget* page = m_outputTabs->widget(index);
    if (!page)
        return;
    // Taking out the tab doesn't delete its page, so the page is deleted below.
    m_outputTabs->removeTab(index);
    delete page;
}

void NewBatchSettingsDialog::saveConfig(BatchQueue& queue)
{
    if (m_exportCombo->currentIndex() == SourceFolder) {
        const QString path = QDir::cleanPath(m_dstDirEdit->text());
        // An absolute path is not saved as relative to the source: Yes turns the mode to fixed, No
        // to asking before each run.
        if (QDir::isAbsolutePath(path)) {
            if (confirmFixed()) {
                becomeFixed(m_dstDirEdit->text());
            } else {
                setDstMode(AskBefore);
            }
        }
    }
    if (m_batchEdit->text() != queue.name()) {
        if (globals && globals->batchQueues && globals->batchQueues->contains(&queue)) {
            // Renames as it is made; it is not an undo step of its own.
            RenameBatchQueueCommand rename(&queue, m_batchEdit->text());
        } else {
            // A queue not stored yet (a new one): its own command makes the name unique and
            // saves it. A rename would write a file the command then takes for another queue's,
            // and would delete whatever file bore the unsaved queue's first name.
            queue.setName(BString(m_batchEdit->text()));
        }
    }
    queue.dstdir = BString(m_dstDirEdit->text());
    switch (m_exportCombo->currentIndex()) {
    case SourceFolder: queue.dstdirmode = 0; break;
    // Reads the dstdir stored just above, so a fixed destination with an empty path is saved as 2
    // (ask) instead of 1.
    case ChooseFolder: queue.dstdirmode = queue.dstdir.isEmpty() ? 2 : 1; break;
    case AskOnce: queue.dstdirmode = 3; break;
    default: queue.dstdirmode = 2; break;
    }
    if (m_clearLastDestination)
        queue.lastDestination.clear();
    // The queue's outputs are built anew from the pages, so pointers to the old ones are invalid
    // from here on. qDeleteAll leaves the list itself filled, hence the clear().
    qDeleteAll(queue.outputs);
    queue.outputs.clear();
    for (int i = 0; i < m_outputTabs->count(); ++i) {
        auto* page = qobject_cast<SettingsDialog*>(m_outputTabs->widget(i));
        // The add tab's page is a plain QWidget and stands last: with two outputs the cast fails
        // at index 2 and the loop ends.
        if (!page)
            break;
        OutputFormat* format;
        switch (page->ExportMode()) {
        case OutputFormat::copy: format = new CopyOutputFormat; break;
        case OutputFormat::gallery: format = new GalleryOutputFormat; break;
        default: format = new FileOutputFormat; break;
        }
        page->SaveConfig(format);
        queue.outputs.append(format);
        // Tested after SaveConfig, which fills the new format from its page.
        if (format->askForJob)
            queue.lastJobName.clear();
    }
    // The queue's summary of its outputs' job-name flags follows the new outputs.
    queue.initAskForJob();
}
