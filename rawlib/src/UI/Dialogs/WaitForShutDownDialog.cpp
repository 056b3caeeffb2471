/*
 * Stops the queues and imports as soon as the dialog is constructed, then polls from a single-shot
 * timer until the halt function reports success or the polls run out. One flag records that the
 * wait is over; until it is set, attempts to close the window are refused. The timer needs a
 * running event loop, normally the dialog's own modal one.
 */
#include "UI/Dialogs/WaitForShutDownDialog.h"

#include "Asset/AssetManager.h"
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportManager.h"
#include "Print/PrintQueue.h"
#include "Tasks/ResourceManager.h"
#include "Batch/WorkieHub.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

int WaitForShutDownDialog::s_pollMs = WaitForShutDownDialog::kPollMs;
// Held in a replaceable function, so the polling can run against another halt condition.
std::function<bool()> WaitForShutDownDialog::s_haltAll = [] { return ResourceManagerStopper::haltAll(); };

void Ui_WaitForShutDownDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("WaitForShutDownDialog"));
    dialog->resize(284, 69);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    gridLayout1 = new QGridLayout();
    gridLayout1->setObjectName(QStringLiteral("gridLayout1"));
    gridLayout1->setSpacing(6);
    m_label = new QLabel(dialog);
    m_label->setObjectName(QStringLiteral("m_label"));
    m_label->setWordWrap(true);
    gridLayout1->addWidget(m_label, 0, 0);
    gridLayout->addLayout(gridLayout1, 0, 0, 1, 2);
    retranslateUi(dialog);
}

void Ui_WaitForShutDownDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("WaitForShutDownDialog", "Kestravon"));
    m_label->setText(QCoreApplication::translate(
        "WaitForShutDownDialog", "Kestravon 3 is busy shutting down properly. Please wait until the shutdown is complete."));
}

WaitForShutDownDialog::WaitForShutDownDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setupUi(this);
    init();
}

// Requests the stops and returns without waiting for them; timerExpired() does the waiting. Each
// group is skipped when its owner does not exist.
void WaitForShutDownDialog::init()
{
    setCursor(Qt::BusyCursor);
    if (globals && globals->batchQueues)
        for (BatchQueue* queue : globals->batchQueueList())
            WorkieHub::instance()->doPauseJob(queue->id(), true);
    if (globals && globals->printQueues)
        for (PrintQueue* queue : globals->printQueueList())
            queue->doCancel();
    if (globals)
        if (QWidget* top = globals->getTopWindow())
            GlobalsServices::cancelTopWindowImport(top);
    if (AssetManager* assets = AssetManager::instance())
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(-1))
            ImportManager::instance()->cancelJob(job.uid);
    QTimer::singleShot(s_pollMs, this, &WaitForShutDownDialog::timerExpired);
}

// The first poll comes one interval after construction. Starting with 40 polls left, 40 failures
// re-arm the timer and the 41st ends the wait: at 500 ms each, about 20.5 seconds.
void WaitForShutDownDialog::timerExpired()
{
    if (m_done)
        return;
    m_done = s_haltAll();
    if (!m_done && m_pollsLeft > 0) {
        --m_pollsLeft;
        QTimer::singleShot(s_pollMs, this, &WaitForShutDownDialog::timerExpired);
        return;
    }
    // Also reached when the polls ran out, so the flag means that waiting has ended, not that
    // every task has stopped. It must be set before close(), or closeEvent() would refuse.
    m_done = true;
    close();
}

void WaitForShutDownDialog::reject()
{
    // Escape does not end the wait.
}

void WaitForShutDownDialog::closeEvent(QCloseEvent* event)
{
    if (!m_done) {
        // Ignoring the event keeps the window open, for instance when the user presses its close
        // button.
        event->ignore();
        return;
    }
    // QDialog::closeEvent would reject(), which does nothing here: end the modal run directly.
    QDialog::done(QDialog::Accepted);
    event->accept();
}
