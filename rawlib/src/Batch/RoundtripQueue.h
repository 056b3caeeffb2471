#pragma once
// The built-in queue that sends versions to the user's outside editor: each queued version is
// rendered to a file beside its image, the file is imported into the version's catalogue when its
// item leaves the queue, and when every item of a group (at most 10) has left, the group's files
// open together in the selected editor.

#include "Batch/BatchQueue.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

namespace ExternalEditor {
struct ImageOptions;
}

class RoundtripQueue : public BatchQueue
{
public:
    struct Job {
        enum eState { Waiting = 0, Done = 1, NoOutput = 2 };
        BatchItem* item = nullptr;
        eState state = Waiting;
        QString file;
        // To Done with the file of the item's first output; NoOutput when it has none.
        void setState(eState state);
    };

    class JobController
    {
    public:
        static const int kGroupSize = 10;
        void addItem(BatchItem* item);
        void removeItem(BatchItem* item);
        int groupCount();
        QList<int> groupSizes();

    private:
        QList<QMap<BatchItem*, Job>> m_groups;
        QMutex m_lock;
    };

    static RoundtripQueue* instance();
    ~RoundtripQueue() override;

    bool isOnHeap() override;
    bool queueItem(BatchItem* item) override;
    void removeItem(BatchItem* item) override;

    // Creates an import job for `path` in the catalogue of the item's version; false when none
    // was stored.
    [[nodiscard]] static bool importFile(BatchItem* item, QString path);
    void setSettings(const ExternalEditor::ImageOptions& options);

    JobController& jobs() { return m_jobs; }

private:
    RoundtripQueue();
    JobController m_jobs;
};
