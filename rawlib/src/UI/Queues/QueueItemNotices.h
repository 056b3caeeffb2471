#pragma once
// Versions that a task thread (a folder import) wants added to a batch or print queue named in
// its settings. The queues live on the GUI thread, so the posting form only hands a copy of
// itself to the asset hub; the copy runs there, finds the first listed queue of that name and
// adds the versions without progress window or message.

#include "Asset/AssetHub.h"
#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

#include <QList>

class NotifyBatchQueueItems : public AssetNotification
{
public:
    // The form that is run; the flag is not used.
    NotifyBatchQueueItems(bool, QList<HID> ids, BString queueName);
    // The posting form: stays empty and posts a filled copy to the GUI thread.
    NotifyBatchQueueItems(QList<HID> ids, BString queueName);
    ~NotifyBatchQueueItems() override = default;
    void run() override;

    const QList<HID>& ids() const { return m_ids; }
    const BString& queueName() const { return m_queueName; }

private:
    QList<HID> m_ids;
    BString m_queueName;
};

class NotifyPrintQueueItems : public AssetNotification
{
public:
    NotifyPrintQueueItems(bool, QList<HID> ids, BString queueName);
    NotifyPrintQueueItems(QList<HID> ids, BString queueName);
    ~NotifyPrintQueueItems() override = default;
    void run() override;

    const QList<HID>& ids() const { return m_ids; }
    const BString& queueName() const { return m_queueName; }

private:
    QList<HID> m_ids;
    BString m_queueName;
};
