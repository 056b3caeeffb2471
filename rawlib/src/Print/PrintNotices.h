#pragma once
// What the print controller tells the GUI thread about a print queue: a page started, a page is
// complete, printing failed to start, the queue is complete. Each notice carries the queue's
// name, never the queue, and finds it by name when it runs; the posting constructor sends a copy
// through the asset hub, the one with the leading bool only builds that copy.

#include "Asset/AssetHub.h"
#include "Utilities/BString.h"

#include <QList>

class PrintItem;

class PrintQueue;

class NotifyPrintQueueUpdateDialog : public AssetNotification
{
public:
    explicit NotifyPrintQueueUpdateDialog(BString queueName);
    NotifyPrintQueueUpdateDialog(bool, BString queueName);
    void run() override;

    BString queueName;
};

class NotifyPrintQueuePageComplete : public AssetNotification
{
public:
    // `page`: the printed items it reports (a page started meanwhile is not among them).
    NotifyPrintQueuePageComplete(BString queueName, QList<PrintItem*> page);
    NotifyPrintQueuePageComplete(bool, BString queueName, QList<PrintItem*> page);
    void run() override;

    BString queueName;
    QList<PrintItem*> page;
};

class NotifyPrintQueueError : public AssetNotification
{
public:
    NotifyPrintQueueError(BString queueName, BString message);
    NotifyPrintQueueError(bool, BString queueName, BString message);
    void run() override;

    BString queueName;
    BString message;
};

class NotifyPrintQueueComplete : public AssetNotification
{
public:
    explicit NotifyPrintQueueComplete(BString queueName);
    NotifyPrintQueueComplete(bool, BString queueName);
    void run() override;

    BString queueName;
};

// The first print queue of the library's list bearing the name; null when none does.
PrintQueue* findPrintQueueByName(const QString& name);
