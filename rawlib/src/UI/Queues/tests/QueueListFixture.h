#pragma once
// The print test's globals with a batch queue list as well, no remembered browser folder and the
// queue windows' links at their defaults. The batch queues a test puts in batchQueues are taken
// out of the list and deleted after it, once its panels are closed.
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "UI/Queues/QueueTableView.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Queues/QueueWindowLinks.h"

#include "../../../Print/tests/PrintFixture.h"

#include <QList>

class QueueListTest : public PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        globals->settings.remove(QStringLiteral("/Browser/lastselectedpath"));
        QueueWindowLinks::reset();
    }
    void TearDown() override
    {
        QueueWindowLinks::reset();
        closePanels();
        for (BatchQueue* q : batchQueues)
            globals->batchQueues->removeAll(q);
        qDeleteAll(batchQueues);
        PrintTest::TearDown();
    }
    // Closes the panels the test opened; the links are back at their defaults by then.
    virtual void closePanels() {}

    static QueueTableView* view(DWidget* panel) { return static_cast<QueueWidget*>(panel->widget())->view(); }

    QList<BatchQueue*> batchQueues;
};
