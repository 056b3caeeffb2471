// Queue hotkeys: one QShortcut per print or folder queue hotkey, owned by the window; batch
// queue hotkeys are the export preset menu's shortcuts. A pressed queue shortcut reaches the
// organize window through doAccel.
#include "Batch/QueueServices.h"
#include "UI/Kit/DorrinMainWindow.h"

#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Commands/CopySetDataController.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Print/PrintQueue.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"

#include <QShortcut>

namespace {
template <class Q>
Q* queueWithShortcut(QList<Q*>* list, int id)
{
    if (!list)
        return nullptr;
    for (Q* q : *list)
        if (q->shortcutId == id)
            return q;
    return nullptr;
}

template <class Q>
Q* queueWithKey(QList<Q*>* list, const QKeySequence& key)
{
    if (!list)
        return nullptr;
    for (Q* q : *list)
        if (q->hotkey == key)
            return q;
    return nullptr;
}
} // namespace

QString DorrinMainWindow::queueNameForHotkey(QKeySequence& key)
{
    if (globals) {
        if (BatchQueue* q = queueWithKey(globals->batchQueues, key))
            return QStringLiteral("Batch|") + q->name();
        if (PrintQueue* q = queueWithKey(globals->printQueues, key))
            return QStringLiteral("Print|") + q->name();
        if (FolderQueue* q = queueWithKey(globals->folderQueues, key))
            return QStringLiteral("Folder|") + q->name();
        if (globals->copySetDataController)
            return globals->copySetDataController->copySetNameForHotkey(key);
    }
    return QString();
}

bool DorrinMainWindow::setQueueHotkey(QKeySequence& key, Queue* queue, bool warn)
{
    if (!queue) {
        qDebug("DorrinMainWindow::setQueueHotkey() - queue is NULL");
        return false;
    }
    // A holder's own key is no change (it would otherwise find itself and refuse).
    if (!key.isEmpty() && queue->hotkey == key
        && (dynamic_cast<BatchQueue*>(queue) || m_queueShortcuts.contains(queue->shortcutId)))
        return true;

    auto dropShortcut = [this, queue] {
        if (queue->shortcutId == -1 || !m_queueShortcuts.contains(queue->shortcutId))
            return;
        QShortcut* old = m_queueShortcuts.value(queue->shortcutId);
        m_queueShortcuts.remove(queue->shortcutId);
        if (old) {
            disconnect(old, nullptr, this, nullptr);
            delete old;
        }
    };

    QString holder;
    if (!key.isEmpty() && hotkeyInUse(key, holder, nullptr)) {
        if (warn) {
            CWarningDialog dialog(tr("The shortcut was not set."), QStringLiteral("hotkeyInUse"), this,
                                  QCoreApplication::translate("QObject", "The shortcut %1 is being used by %2")
                                      .arg(key.toString(QKeySequence::PortableText), holder));
            dialog.runInform();
        }
        qDebug().noquote() << "The shortcut " << key.toString() << "is in use by " << holder;
        // The refused queue keeps no key, so its earlier shortcut must not stay active either.
        dropShortcut();
        queue->hotkey = QKeySequence();
        queue->shortcutId = 0;
        return false;
    }

    dropShortcut();
    const QKeySequence old = queue->hotkey;
    queue->hotkey = key;
    if (key.isEmpty() || dynamic_cast<BatchQueue*>(queue)) {
        queue->shortcutId = -1;
    } else {
        qDebug().noquote() << "Trying to set queue hotkey " << key.toString() << " for queue " << queue->name();
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &DorrinMainWindow::doAccel);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, &DorrinMainWindow::doAmbiguous);
        queue->shortcutId = shortcut->id();
        m_queueShortcuts.insert(shortcut->id(), shortcut);
    }
    if (old != key)
        QueueServices::save(queue);
    QueueWidget::staticItemUpdated(queue);
    return true;
}

void DorrinMainWindow::updateAccelerators()
{
    if (!globals)
        return;
    auto install = [this](Queue* q) {
        if (q->hotkey.isEmpty()) {
            q->shortcutId = 0;
            return;
        }
        QKeySequence key = q->hotkey;
        setQueueHotkey(key, q, false);
    };
    if (globals->printQueues)
        for (PrintQueue* q : globals->printQueueList())
            install(q);
    if (globals->folderQueues)
        for (FolderQueue* q : *globals->folderQueues)
            install(q);
}

void DorrinMainWindow::doAccel()
{
    auto* top = topOrganizeWindow();
    if (!top)
        return;
    auto* shortcut = qobject_cast<QShortcut*>(sender());
    if (!shortcut)
        return;
    const int id = shortcut->id();
    if (BatchQueue* q = queueWithShortcut(globals->batchQueues, id))
        top->batchSelected(q);
    else if (PrintQueue* q = queueWithShortcut(globals->printQueues, id))
        top->printSelected(q);
    else if (FolderQueue* q = queueWithShortcut(globals->folderQueues, id))
        top->folderSelected(q);
    qDebug().noquote() << "DorrinMainWindow::doAccel() " << QStringLiteral("\"%1\"").arg(shortcut->key().toString());
}

void DorrinMainWindow::doAmbiguous()
{
    if (auto* shortcut = qobject_cast<QShortcut*>(sender()))
        qDebug().noquote() << "DorrinMainWindow::doAmbiguous() "
                           << QStringLiteral("\"%1\"").arg(shortcut->key().toString());
}
