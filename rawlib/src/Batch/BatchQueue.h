#pragma once
// A batch queue: a named, stored recipe for output files (sources, destination, settings and
// output records) and the images queued on it at run time. Items wait, become active when the
// batch controller starts them and are deleted when they leave. The item lists, the pause and
// cancel flags and the completed count live under one recursive mutex; the configuration is
// changed on the GUI thread only.

#include "Utilities/BString.h"
#include "Catalogue/DbID.h"
#include "Options/OptionList.h"
#include "Batch/OutputList.h"
#include "Batch/Queue.h"
#include "Batch/Workie.h"

#include <QDebug>
#include <QList>
#include <QRecursiveMutex>
#include <QStringList>
#include <QUuid>

class BatchItem;

class BatchQueue : public Queue, public Workie
{
public:
    explicit BatchQueue(BString name);
    // The configuration and copies of the output records; no items, no hotkey, no names.
    BatchQueue(const BatchQueue& other);
    BatchQueue& operator=(const BatchQueue&) = delete;
    ~BatchQueue() override;

    QString name() override;
    bool doSaveQueue() override;
    int totalCount() const override;
    int activeCount() const override;
    int completedCount() const override;

    virtual bool isOnHeap();
    virtual bool queueItem(BatchItem* item);
    virtual void removeItem(BatchItem* item);
    // Runs the batch settings dialog on the queue; its result (1 accepted).
    virtual int showDialog();
    virtual QString firstName();

    QString description() override;
    QString currentJob() override;
    QString currentItem() override;
    int remaining() override;
    int completed() override;
    int totalJobs() override;
    bool isPaused() override;
    void setPaused(bool paused) override;
    bool isIdle() override;
    void cancel() override;
    bool isPausable() override;
    bool isCancelable() override;
    bool isComplete() override;
    bool isCancelled() override;

    // Names: setName sets the display name and every language's name and tells the views.
    void setName(BString name);
    void updateDialog();
    // Sets the display name alone, telling no one.
    void setDisplayName(const BString& name) { m_displayName = name; }
    QStringList& names() { return m_names; }

    // The file of a queue name: "<user folder>/batches/<name>.batch". Path separators and a
    // leading dot of the name are replaced in the file name, so the file stays in the folder.
    static QString buildFilename(QString name);
    static QString batchesFolder();
    void deleteQueue();
    static void loadAllQueues();
    // Deletes a queue no list holds any more: its waiting items go now, the queue itself once its
    // running items have left it (they call back into it as they end).
    static void deleteWhenIdle(BatchQueue* queue);

    // Reads a batch file into `queue` (appending its records); a missing file leaves it as it was.
    static bool loadQueue(QString path, BatchQueue* queue);
    // A new queue named "default" read from the file; the caller owns it.
    static BatchQueue* loadQueue(QString path);
    // The built-in queues (previews, export, download, outside editor), never the user's.
    static bool isExcluded(BatchQueue* queue);
    // The file saveQueue writes.
    QString storedFilename();
    // True when some output record asks for a job name.
    void initAskForJob();

    // What must be asked before images are queued: a job name, a destination, a source.
    bool needsJobName();
    bool needsDstDir();
    bool needsSrcDir();
    // Every copy record that imports after copying has a usable library, prompting as needed;
    // `keepAnswer` keeps a prompt's answer for the later queueings of this queue object.
    bool promptForLibrary(bool keepAnswer);
    // The settings entry of the queue views and the menu bar.
    void runDialog();

    void makeActiveItem(BatchItem* item);
    BatchItem* getNextRunable();
    // The next runnable item, made active in the same step; null when none.
    BatchItem* takeNextRunable();
    int runableCount();
    int pausedCount();
    int getItemPriority(BatchItem* item);
    void doPause();
    void doCancel();

    // Snapshots for views and tests, taken under the queue mutex.
    QList<BatchItem*> waitingItems() const;
    QList<BatchItem*> activeItems() const;

    BString srcdir;
    BString dstdir;
    qint32 srcdirmode = 2; // 1 fixed, 2 ask
    qint32 dstdirmode = 0; // 0 relative, 1 fixed, 2 ask, 3 ask once
    bool srcdirrecursive = false;
    bool dstdirflatten = false;
    bool askForJob = false;
    OutputList outputs;
    BString settingsfile;
    OptionList options{false};
    qint32 settingsmode = 0; // 0 current, 1 default, 2 controls, 3 file
    bool preserverotation = true;
    bool preservecrop = true;
    bool ignorecrop = false;
    bool promptonce = false;
    qint32 forcemip = 2;
    QString lastDestination;
    QString lastJobName;
    DbID lastLibraryId;
    QString filterstring = QStringLiteral("All files");
    QUuid importJobId;
    bool isTempQueue = false;
    bool canDeleteIfTempQueue = true;
    BString originalTempQueueName;

private:
    mutable QRecursiveMutex m_mutex;
    bool m_paused = false;
    bool m_cancelled = false;
    qint32 m_completed = 0;
    QList<BatchItem*> m_waiting;
    QList<BatchItem*> m_active;
    BString m_displayName;
    QStringList m_names;
};

QDebug operator<<(QDebug d, BatchQueue& queue);
