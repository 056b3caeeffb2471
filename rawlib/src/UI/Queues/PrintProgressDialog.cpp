/*
 * Runs the settings window of one print queue: printer, page setup, resolution, profile, output
 * file, format, presets and page preview. The constructor fills the controls from the queue and
 * mostly connects them afterwards, so that filling does not count as a change by the user. From
 * then on a handler writes its value into the queue, rebuilds the printer or the layout where the
 * value affects it, and saves through QueueServices. Where code changes a control that is already
 * connected, a signal blocker keeps the handler from running a second time. The queue is the
 * shared state; the dialog does not own it.
 */
#include "UI/Queues/PrintProgressDialog.h"

#include "Batch/QueueServices.h"
#include "Utilities/BSettings.h"
#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsDataModel.h"
#include "UI/Presets/CPresetsItem.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Print/PrintQueue.h"
#include "Utilities/Product.h"
#include "UI/Queues/QueueWidget.h"
#include "Browser/SelectionList.h"
#include "UI/Presets/SimplePresetsView.h"
#include "Utilities/SystemUtilities.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

// While these two functions are empty, the dialog opens Qt's file dialog and page setup dialog; a
// function set here is called in their place and supplies the answer.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)> PrintProgressDialog::s_getProfileFileName;
std::function<int(QPrinter*, QWidget*)> PrintProgressDialog::s_runPageSetup;

namespace {
const int kPresetPathRole = Qt::UserRole;
// The listed profile entry keeps its own file, so that choosing it again after "sRGB" gives
// that file back rather than the sRGB one.
const int kProfilePathRole = Qt::UserRole;

// Without globals this is an empty string, so paths built from it start at the root folder.
QString supportFolder() { return globals ? QString(globals->systemHome) : QString(); }
// Cuts at the first dot, not the last: "/a/paper.v2.icc" gives "paper".
QString baseName(const QString& path) { return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0); }

// The system colour profile folders: each XDG data folder's "color/icc".
QString systemProfileFolder()
{
    // The first data folder that has the subfolder wins. The result is empty if none has it, and
    // the caller then falls back to the support folder.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = data + QStringLiteral("/color/icc");
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QString();
}
} // namespace

PrintProgressDialog::PrintProgressDialog(PrintQueue* queue)
    : QDialog(globals ? globals->dialogParent() : nullptr), m_progressWidget(this), m_queue(queue)
{
    PrintProgressWidget& f = m_progressWidget;
    setObjectName(QStringLiteral("Print Progress"));
    setWindowFlags(Qt::Tool);
    // The printer must exist before the rest is set up: the preview draws nothing without one, and
    // initPrinterComboBox reads its name.
    if (!m_queue->printer)
        m_queue->rebuildPrinter(true);
    setTitle();
    setAcceptDrops(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(&m_progressWidget, 0, 0);

    f.m_addPresetButton->setIcon(QIcon(QPixmap(supportFolder() + QStringLiteral("/images/addButton.svg"))));
    f.m_removePresetButton->setIcon(QIcon(QPixmap(supportFolder() + QStringLiteral("/images/removeButton.svg"))));

    // The panels need their queue before setConfig, which returns at once without one. The fixed
    // size panel's setConfig already regenerates the layout and saves the queue.
    f.m_customFormatWidget->setQueue(queue);
    f.m_fixedFormatWidget->setQueue(queue);
    f.m_nxMFormatWidget->setQueue(queue);
    f.m_contactFormatWidget->setQueue(queue);
    f.m_customFormatWidget->setConfig();
    f.m_fixedFormatWidget->setConfig();
    f.m_nxMFormatWidget->setConfig();
    f.m_contactFormatWidget->setConfig();

    f.m_previewWidget->queue = queue;
    f.m_previewWidget->page = 1;

    f.m_pauseButton->setText(tr("Print"));
    // Printing starts from a paused queue, so the button is enabled only in that state.
    f.m_pauseButton->setEnabled(queue->paused);
    f.m_continuousPrintingCheck->setChecked(queue->continuousPrinting());
    f.m_formatCombo->setCurrentIndex(queue->formatIndex);
    f.m_dpiSpinBox->setValue(queue->dpi);
    // The spin box is not connected yet, so the step that belongs to the loaded resolution has to
    // be set by hand.
    setDpiStep();

    if (!queue->profileFile.isEmpty()) {
        // profileComboBox_currentIndexChanged counts on this order: sRGB in row 0, the queue's own
        // file in row 1 if there is one, and "Browse..." last. The list thus has three rows with a
        // file of its own and two without.
        f.m_profileComboBox->addItem(baseName(queue->profileFile), queue->profileFile);
    }
    f.m_profileComboBox->setToolTip(QString());
    const int listed = queue->profileFile.isEmpty() ? -1 : f.m_profileComboBox->findText(baseName(queue->profileFile), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0) {
        f.m_profileComboBox->setCurrentIndex(listed);
        f.m_profileComboBox->setToolTip(queue->profileFile);
    }
    f.m_profileComboBox->addItem(tr("Browse..."));
    // Remembers the row to return to when "Browse..." yields no usable profile.
    m_lastProfileIndex = f.m_profileComboBox->currentIndex();

    f.m_printToFileButton->setToolTip(queue->printFileName);
    f.m_printToFileEdit->setToolTip(queue->printFileName);

    // Runs before the connections below, so selecting the printer here does not reach
    // printerSelectionChanged and cannot change the queue.
    initPrinterComboBox();

    connect(f.m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(f.m_removeButton, &QPushButton::clicked, this, &PrintProgressDialog::hitRemove);
    connect(f.m_pauseButton, &QPushButton::clicked, this, &PrintProgressDialog::hitPause);
    connect(f.m_settingsButton, &QPushButton::clicked, this, &PrintProgressDialog::hitPageSetup);
    connect(f.m_prevPageButton, &QPushButton::clicked, this, &PrintProgressDialog::hitPrev);
    connect(f.m_nextPageButton, &QPushButton::clicked, this, &PrintProgressDialog::hitNext);
    connect(f.m_continuousPrintingCheck, &QCheckBox::toggled, this, &PrintProgressDialog::setContinuousPrinting);
    connect(f.m_printToFileCheck, &QCheckBox::toggled, this, &PrintProgressDialog::setPrintToFile);
    connect(f.m_printToFileEdit, &QLineEdit::editingFinished, this, &PrintProgressDialog::printToFileEditingFinished);
    connect(f.m_printToFileButton, &QPushButton::clicked, this, &PrintProgressDialog::hitPrintToFileBrowse);
    connect(f.m_formatCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PrintProgressDialog::changeFormat);
    connect(f.m_dpiSpinBox, &QSpinBox::editingFinished, this, &PrintProgressDialog::setdpi);
    connect(f.m_dpiSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &PrintProgressDialog::dpiChanged);
    connect(f.m_printerComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PrintProgressDialog::printerSelectionChanged);
    connect(f.m_profileComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PrintProgressDialog::profileComboBox_currentIndexChanged);
    connect(f.m_addPresetButton, &QAbstractButton::clicked, this, &PrintProgressDialog::addPresetButton_clicked);
    connect(f.m_removePresetButton, &QAbstractButton::clicked, this, &PrintProgressDialog::removePresetButton_clicked);
    connect(f.m_presetList, &QListWidget::itemDoubleClicked, this, &PrintProgressDialog::presetList_itemDoubleClicked);

    // The format combo was set before it was connected, so changeFormat did not run; its three
    // steps, switching the queue, showing the panel and saving, are done here instead.
    queue->changeFormat(PrintQueue::printFormats(queue->formatIndex));
    f.m_widgetStack->setCurrentIndex(queue->formatIndex);
    QueueServices::save(queue);

    if (!queue->printToFile) {
        f.m_printToFileButton->setEnabled(false);
        f.m_printToFileEdit->setEnabled(false);
    }
    {
        // The box is connected by now. Without the blocker, checking it would call setPrintToFile,
        // which can open the file prompt while the dialog is still being built.
        const QSignalBlocker blocker(f.m_printToFileCheck);
        f.m_printToFileCheck->setChecked(queue->printToFile);
    }
    f.m_printToFileEdit->setText(queue->printFileName);

    // The preset chooser is built once and run again for each preset added. The view, the
    // controller and the model are created in this order because each one is handed to the next.
    m_presetsDialog = new QDialog(this);
    m_presetsDialog->setWindowTitle(tr("Presets"));
    auto* chooser = new QGridLayout(m_presetsDialog);
    m_presetsView = new SimplePresetsView(m_presetsDialog);
    m_presetsController = new CPresetsController(m_presetsView);
    m_presetsModel = new CPresetsDataModel(m_presetsController);
    m_presetsView->setModel(m_presetsModel);
    m_presetsView->setAlternatingRowColors(globals && globals->altRowColor);
    m_presetsView->setAnimated(true);
    m_presetsView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_presetsView->setEditTriggers(m_presetsView->editTriggers() | QAbstractItemView::SelectedClicked);
    m_presetsView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_presetsView->header()->setStretchLastSection(false);
    m_presetsView->setColumnHidden(1, true);
    m_presetsView->expandAll();
    chooser->addWidget(m_presetsView, 0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_presetsDialog);
    connect(buttons, &QDialogButtonBox::accepted, m_presetsDialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_presetsDialog, &QDialog::reject);
    chooser->addWidget(buttons, 1, 0);

    // Comes last because it looks the presets up through the controller created above.
    setPresets(queue->presets);
}

// The view is also a child of m_presetsDialog, which Qt deletes after this body has run. Deleting
// the view here removes it from its parent, so it is not freed twice, and it is gone before its
// model.
PrintProgressDialog::~PrintProgressDialog()
{
    // The view goes before the model it shows; the model frees the controller.
    delete m_presetsView;
    m_presetsView = nullptr;
    delete m_presetsModel;
}

void PrintProgressDialog::setTitle()
{
    // A file print batch gets the plain title; the title of other queues includes their name.
    if (dynamic_cast<FilePrintBatch*>(m_queue))
        setWindowTitle(tr("Print Settings"));
    else
        setWindowTitle(tr("Print Settings - ") + m_queue->name());
}

void PrintProgressDialog::show()
{
    // While items are printing or cleared to print, the settings and the button are locked.
    // Nothing in this method unlocks them; that is done by enableDialogControls.
    if (m_queue->activeCount() > 0 || m_queue->clearedToPrintCount() > 0) {
        m_progressWidget.frameL->setEnabled(false);
        m_progressWidget.frameR->setEnabled(false);
        m_progressWidget.m_pauseButton->setEnabled(false);
    }
    setTitle();
    // Reads the printer list again at each showing, so printers added or removed since the last
    // time are taken into account.
    initPrinterComboBox();
    QDialog::show();
}

void PrintProgressDialog::initPrinterComboBox()
{
    PrintProgressWidget& f = m_progressWidget;
    {
        // clear and addItems both move the current index. The blocker keeps those steps from being
        // taken for a choice of printer.
        const QSignalBlocker blocker(f.m_printerComboBox);
        f.m_printerComboBox->clear();
        const QStringList names = QPrinterInfo::availablePrinterNames();
        f.m_printerComboBox->addItems(names);
        const bool any = !names.isEmpty();
        f.m_printerComboBox->setEnabled(any);
        f.m_settingsButton->setEnabled(any);
        const QString tip = any ? QString() : tr("No printers available.");
        f.m_printerComboBox->setToolTip(tip);
        f.m_settingsButton->setToolTip(tip);
    }
    // Kept in a local because selecting a printer below can run printerSelectionChanged, which
    // switches printing to a file off. The saved value puts the check mark back at the end.
    const bool toFile = m_queue->printToFile;
    // Looks for the queue's printer first and then for the system's default printer. If neither is
    // listed, the selection made by filling the list remains.
    int at = m_queue->printer ? f.m_printerComboBox->findText(m_queue->printer->printerName(),
                                                              Qt::MatchExactly | Qt::MatchCaseSensitive)
                              : -1;
    if (at < 0)
        at = f.m_printerComboBox->findText(QPrinterInfo::defaultPrinter().printerName(),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        f.m_printerComboBox->setCurrentIndex(at);
    if (toFile)
        f.m_printToFileCheck->setChecked(true);
}

void PrintProgressDialog::printerSelectionChanged(int index)
{
    PrintProgressWidget& f = m_progressWidget;
    // Choosing a printer ends printing to a file. The blocker keeps the box from calling
    // setPrintToFile, so the two controls and the queue's flag are set here directly.
    if (f.m_printToFileCheck->isChecked()) {
        const QSignalBlocker blocker(f.m_printToFileCheck);
        f.m_printToFileCheck->setChecked(false);
        f.m_printToFileButton->setEnabled(false);
        f.m_printToFileEdit->setEnabled(false);
        m_queue->printToFile = false;
    }
    const QString name = f.m_printerComboBox->itemText(index);
    // Refreshing the list selects the queue's own printer again; returning here keeps that from
    // resetting its metrics and regenerating the layout.
    if (name == m_queue->printerName)
        return;
    m_queue->printerName = name;
    // The new printer's default metrics go into the queue before the printer is rebuilt, and the
    // layout is regenerated last, when both are in place.
    m_queue->setDefaultMetrics(name);
    m_queue->rebuildPrinter(true);
    QueueServices::save(m_queue);
    m_queue->regenLayout();
}

void PrintProgressDialog::hitPageSetup()
{
    // The page setup works on a temporary printer that is loaded with the queue's values. The
    // queue is not touched until the dialog is accepted, so cancelling needs no undo.
    QPrinter printer(QPrinter::ScreenResolution);
    if (!printer.isValid())
        return;
    if (dorrin::printerExists(m_queue->printerName))
        printer.setPrinterName(m_queue->printerName);
    double l, t, r, b;
    m_queue->getMargins(l, t, r, b);
    printer.setPageMargins(QMarginsF(l, t, r, b), QPageLayout::Inch);
    printer.setPageOrientation(m_queue->orientation ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPaperSource(QPrinter::PaperSource(m_queue->paperSource));
    // For the value 30 no size is passed on, and the temporary printer keeps the page size it has.
    if (m_queue->pageSize != 30)
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(m_queue->pageSize)));
    int accepted;
    if (s_runPageSetup) {
        accepted = s_runPageSetup(&printer, this);
    } else {
        QPageSetupDialog dialog(&printer, this);
        accepted = dialog.exec();
    }
    if (accepted != QDialog::Accepted)
        return;
    bool changed = false;
    // The queue keeps the paper upright; the printer's paper rectangle turns with a landscape page.
    const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Inch);
    // Differences below a hundredth of an inch count as rounding. A width of 8.27 against a stored
    // 8.268 differs by 0.002 and is ignored; 8.5 against 8.27 differs by 0.23 and is a new paper
    // size.
    if (std::abs(float(paper.width()) - float(m_queue->paperWidth)) >= 0.01f ||
        std::abs(float(paper.height()) - float(m_queue->paperHeight)) >= 0.01f) {
        m_queue->paperWidth = paper.width();
        m_queue->paperHeight = paper.height();
        changed = true;
    }
    // Stored without setting changed: a different size id with the same measurements needs no new
    // layout.
    m_queue->pageSize = int(printer.pageLayout().pageSize().id());
    const QMarginsF chosen = printer.pageLayout().margins(QPageLayout::Inch);
    const qreal nl = chosen.left(), nt = chosen.top(), nr = chosen.right(), nb = chosen.bottom();
    // Compared exactly, without the tolerance used for the paper, against the margins read from
    // the queue before the dialog opened.
    if (nl != l || nt != t || nr != r || nb != b) {
        m_queue->setMargins(nl, nt, nr, nb);
        changed = true;
    }
    const int orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    if (orientation != m_queue->orientation) {
        m_queue->orientation = orientation;
        changed = true;
    }
    if (int(printer.paperSource()) != m_queue->paperSource) {
        m_queue->paperSource = int(printer.paperSource());
        changed = true;
    }
    // The printer is rebuilt and the queue saved after every accepted dialog; regenerating the
    // layout is left out when none of the compared values changed.
    m_queue->rebuildPrinter(false);
    QueueServices::save(m_queue);
    if (changed)
        m_queue->regenLayout();
}

void PrintProgressDialog::setDpiStep() { dpiChanged(m_progressWidget.m_dpiSpinBox->value()); }

void PrintProgressDialog::dpiChanged(int value)
{
    // Below 100 the step is the distance to 100, and from 100 on it is 100. From 72 the step is
    // 28, so one click up gives 100 and the next gives 200.
    m_progressWidget.m_dpiSpinBox->setSingleStep(value > 99 ? 100 : 100 - value);
}

void PrintProgressDialog::setdpi()
{
    // Connected to editingFinished rather than valueChanged, so the printer is not rebuilt for
    // each digit typed.
    m_queue->dpi = m_progressWidget.m_dpiSpinBox->value();
    m_queue->rebuildPrinter(false);
    QueueServices::save(m_queue);
}

void PrintProgressDialog::setPrintToFile(bool on)
{
    PrintProgressWidget& f = m_progressWidget;
    f.m_printToFileButton->setEnabled(on);
    f.m_printToFileEdit->setEnabled(on);
    // Set before the file prompt, because printToFileEditingFinished copies this flag back into
    // the check box and would uncheck it if it were still false.
    m_queue->printToFile = on;
    if (on && m_queue->printFileName.isEmpty()) {
        hitPrintToFileBrowse();
        // Still no file name after the prompt: the mode is switched off again. The blocker keeps
        // the unchecked box from calling this method once more.
        if (m_queue->printFileName.isEmpty()) {
            m_queue->printToFile = false;
            const QSignalBlocker blocker(f.m_printToFileCheck);
            f.m_printToFileCheck->setChecked(false);
            f.m_printToFileButton->setEnabled(false);
            f.m_printToFileEdit->setEnabled(false);
        }
    }
    QueueServices::save(m_queue);
}

void PrintProgressDialog::hitPrintToFileBrowse()
{
    // A cancelled prompt leaves the file name and the controls as they were.
    if (!m_queue->showGetPrintFileName())
        return;
    m_progressWidget.m_printToFileEdit->setText(m_queue->printFileName);
    printToFileEditingFinished();
}

void PrintProgressDialog::printToFileEditingFinished()
{
    PrintProgressWidget& f = m_progressWidget;
    f.m_printToFileEdit->setText(m_queue->printFileName);
    // A name whose folder does not exist is dropped, and printing to a file ends with it.
    if (!m_queue->printFileName.isEmpty() && !QFileInfo(m_queue->printFileName).absoluteDir().exists()) {
        m_queue->printFileName.clear();
        m_queue->printToFile = false;
        f.m_printToFileEdit->clear();
    }
    f.m_printToFileButton->setToolTip(m_queue->printFileName);
    f.m_printToFileEdit->setToolTip(m_queue->printFileName);
    // If this changes the box, its signal runs setPrintToFile, which enables or disables the file
    // controls and saves the queue. If the box already agrees with the flag, no signal is sent.
    f.m_printToFileCheck->setChecked(m_queue->printToFile);
}

void PrintProgressDialog::changeFormat(int index)
{
    // The same index selects the queue's format, the combo row and the page of the widget stack,
    // so all three must keep the same order.
    m_queue->changeFormat(PrintQueue::printFormats(index));
    m_progressWidget.m_widgetStack->setCurrentIndex(index);
    QueueServices::save(m_queue);
}

void PrintProgressDialog::setContinuousPrinting(bool on)
{
    // The two flags are opposites and have to be changed together.
    m_queue->continuous = on;
    m_queue->singleRun = !on;
    QueueServices::save(m_queue);
}

void PrintProgressDialog::setProfile(bool) { QueueServices::save(m_queue); }

void PrintProgressDialog::enablePrintButton(bool enable) { m_progressWidget.m_pauseButton->setEnabled(enable); }

void PrintProgressDialog::enableDialogControls(bool enable)
{
    // Covers the same three parts that show locks while the queue is busy, and can lock them as
    // well as release them.
    m_progressWidget.frameL->setEnabled(enable);
    m_progressWidget.frameR->setEnabled(enable);
    m_progressWidget.m_pauseButton->setEnabled(enable);
}

void PrintProgressDialog::hitPause()
{
    if (m_queue->totalCount() <= 0)
        return;
    if (m_queue->paused) {
        // The print dialog is shown only if nothing is cleared to print yet and the output does
        // not go to a file. Cancelling it returns before the queue's state has changed.
        if (m_queue->clearedToPrintCount() <= 0 && !m_queue->printToFile && !m_queue->showPrintDialog(true))
            return;
        m_queue->hitPrintButton();
    }
    // Reached from both states: for a paused queue after hitPrintButton, for a running one
    // directly.
    m_queue->doPause();
    QueueWidget::staticItemUpdated(m_queue);
}

void PrintProgressDialog::hitRemove()
{
    m_queue->doRemove();
    QueueWidget::staticItemUpdated(m_queue);
}

void PrintProgressDialog::hitPrev()
{
    // The page number is not checked here. updatePageRange keeps it in range by disabling this
    // button on page 1 and the next button on the last page.
    --m_progressWidget.m_previewWidget->page;
    m_queue->updateNumPages();
}

void PrintProgressDialog::hitNext()
{
    ++m_progressWidget.m_previewWidget->page;
    m_queue->updateNumPages();
}

void PrintProgressDialog::updatePageRange(int page, int count)
{
    // On page 1 of 3 only "next" is enabled, on page 2 both are, on page 3 only "previous". With a
    // count of 0 and page 1 both are disabled and the label reads "no pages".
    m_progressWidget.m_prevPageButton->setEnabled(page > 1);
    m_progressWidget.m_nextPageButton->setEnabled(page < count);
    m_progressWidget.m_pageLabel->setText(count == 0 ? QObject::tr("no pages")
                                                     : QObject::tr("Page %1  of %2")
                                                         .arg(QString::number(page), QString::number(count)));
}

// ---- presets ----

void PrintProgressDialog::insertPreset(const QString& name, const QString& relativePath)
{
    auto* entry = new QListWidgetItem(name);
    entry->setData(kPresetPathRole, relativePath);
    // New entries go to the top of the list, and the relative path stored with the entry is what
    // getPresets later writes to the queue.
    m_progressWidget.m_presetList->insertItem(0, entry);
}

void PrintProgressDialog::setPresets(QString value)
{
    if (value.isEmpty())
        return;
    const QStringList parts = value.split(QLatin1Char(','));
    CPresetsItem* root = m_presetsController->getPresetsRoot();
    // Walks backwards because insertPreset puts each entry on top: for "a,b,c" it inserts c, then
    // b, then a, and the list reads a, b, c again.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (parts.at(i).isEmpty())
            continue;
        // A path that no longer leads to a preset is skipped without a message. The queue's own
        // text keeps it until the next presetsChanged, which rebuilds that text from the visible
        // list.
        if (CPresetsItem* item = m_presetsController->findItem(root, parts.at(i)))
            insertPreset(item->name(), item->relativePath());
    }
}

QString PrintProgressDialog::getPresets()
{
    QStringList paths;
    for (int i = 0; i < m_progressWidget.m_presetList->count(); ++i)
        paths << m_progressWidget.m_presetList->item(i)->data(kPresetPathRole).toString();
    // The inverse of setPresets, which splits at the comma, so a path must not contain one.
    return paths.join(QLatin1Char(','));
}

void PrintProgressDialog::presetsChanged()
{
    // The list widget is the source here: its entries must already be inserted or removed when
    // this is called.
    m_queue->presets = getPresets();
    QueueServices::save(m_queue);
    m_queue->regenLayout();
}

void PrintProgressDialog::addPresetButton_clicked()
{
    if (m_presetsDialog->exec() != QDialog::Accepted)
        return;
    // The dialog can be accepted without a current entry, in which case there is no item and the
    // queue stays as it is.
    CPresetsItem* item = m_presetsModel->itemFor(m_presetsView->currentIndex());
    if (!item)
        return;
    qDebug().noquote() << item->name();
    insertPreset(item->name(), item->relativePath());
    presetsChanged();
}

void PrintProgressDialog::removePresetButton_clicked()
{
    // selectedItems returns its own list, so taking entries out of the widget does not disturb the
    // loop. takeItem hands the entry over to the caller, who has to delete it.
    for (QListWidgetItem* entry : m_progressWidget.m_presetList->selectedItems())
        delete m_progressWidget.m_presetList->takeItem(m_progressWidget.m_presetList->row(entry));
    presetsChanged();
}

void PrintProgressDialog::presetList_itemDoubleClicked(QListWidgetItem* entry)
{
    // A double click removes the entry from the queue's list; the preset itself is not touched.
    delete m_progressWidget.m_presetList->takeItem(m_progressWidget.m_presetList->row(entry));
    presetsChanged();
}

// ---- output profile ----

void PrintProgressDialog::profileComboBox_currentIndexChanged(int index)
{
    QComboBox* combo = m_progressWidget.m_profileComboBox;
    if (index == 0) {
        m_lastProfileIndex = 0;
        const QString srgb = QFileInfo(supportFolder() + QStringLiteral("/Profiles/srgb.icm")).absoluteFilePath();
        // If the sRGB file is not found, the queue keeps its previous profile and a message goes
        // to the debug output.
        if (QFileInfo::exists(srgb))
            m_queue->profileFile = srgb;
        else
            qDebug().noquote() << "Print Settings cannot find" << srgb;
        QueueServices::save(m_queue);
        return;
    }
    // Row 1 is the queue's own profile only when the list has three rows. With two rows it is
    // "Browse...", which is handled further down.
    if (index == 1 && combo->count() == 3) {
        const QString own = combo->itemData(1, kProfilePathRole).toString();
        if (!own.isEmpty())
            m_queue->profileFile = own;
        QueueServices::save(m_queue);
        combo->setToolTip(m_queue->profileFile);
        m_lastProfileIndex = 1;
        return;
    }
    // An index of -1 means that nothing is selected, which must not open the file dialog.
    if (index < 0)
        return;
    // "Browse..."
    QString fallback = systemProfileFolder();
    if (fallback.isEmpty())
        fallback = supportFolder() + QStringLiteral("/Profiles/");
    BSettings2 settings(Product::LibraryType);
    // Starts in the folder of the last accepted profile, or in the fallback folder if none has
    // been stored.
    const QString start =
        lmv::readText(settings, QStringLiteral("/LastPrompt/PrintProfileFolder"),
                      QFileInfo(fallback).absoluteFilePath());
    const QString caption = tr("Select a printer profile");
    const QString filter = tr("Color Profiles (*.icc *.icm)");
    const QString path = s_getProfileFileName ? s_getProfileFileName(this, caption, start, filter)
                                              : QFileDialog::getOpenFileName(this, caption, start, filter);
    // Removing, inserting and selecting rows below changes the current index. Without the blocker
    // this method would call itself, and could open the file dialog again.
    const QSignalBlocker blocker(combo);
    if (!path.isEmpty() && QFileInfo::exists(path) && ICCManager::validOutputProfile(path)) {
        m_queue->profileFile = path;
        QueueServices::save(m_queue);
        // The list holds at most one file of its own, so an earlier one in row 1 makes way for the
        // new one. Either way the list ends up with three rows.
        if (combo->count() == 3)
            combo->removeItem(1);
        combo->insertItem(1, baseName(path), path);
        combo->setCurrentIndex(1);
        combo->setToolTip(path);
        m_lastProfileIndex = 1;
        settings.setValue(QStringLiteral("/LastPrompt/PrintProfileFolder"), QFileInfo(path).absolutePath());
    } else {
        CWarningDialog::inform(this, tr("Not a valid printer profile."),
                               tr("%1 only supports RGB color profiles.").arg(Product::applicationNameShortWithVersion()));
        // The combo already shows "Browse..." at this point, so the row of the profile still in
        // use is selected again.
        combo->setCurrentIndex(m_lastProfileIndex);
    }
}

// ---- drops ----

void PrintProgressDialog::dragEnterEvent(QDragEnterEvent* event)
{
    // The cast succeeds for a SelectionMime object itself, so drags with other data, such as plain
    // files, are refused.
    if (qobject_cast<const SelectionMime*>(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PrintProgressDialog::dropEvent(QDropEvent* event)
{
    const auto* selection = qobject_cast<const SelectionMime*>(event->mimeData());
    if (!selection)
        return;
    QList<HID> ids;
    // Records in which either part of the id is zero are left out. If none remains, nothing is
    // queued.
    for (const SelectionRecord& record : selection->list().selectedRecords())
        if (record.hid.db != 0 && record.hid.hid != 0)
            ids << record.hid;
    if (!ids.isEmpty())
        PrintQueueWidget::staticQueueItems(QStringList(), ids, m_queue, false);
}
