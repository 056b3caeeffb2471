/*
 * Runs the queue that renders images for an external editor and hands the results on. queueItem
 * files each item in a group; removeItem, at the item's end, stores an import job for the edited
 * file and then marks the item's job as finished. The last job of a group to finish opens that
 * group's files in the editor together. The groups have their own lock, m_lock, apart from the one
 * used to make the queue.
 */
#include "Batch/RoundtripQueue.h"

#include "Asset/AssetManager.h"
#include "Batch/BatchItem.h"
#include "Metadata/BModulator.h"
#include "DbManager/DbManager.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "ICCManager/ICCManager.h"
#include "Catalogue/ImportSettings.h"
#include "Utilities/UserPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

namespace {
QMutex s_queueLock;
// Bound for the colour space index in setSettings, which looks up profilesDisplay with it: 0 to 13
// are accepted, 14 is refused.
const int kProfileCount = 14;
}

RoundtripQueue* RoundtripQueue::instance()
{
    QMutexLocker lock(&s_queueLock);
    // Kept for the life of the process: the job hub and the scheduler may still reach it while
    // statics are torn down.
    static RoundtripQueue* s_queue = new RoundtripQueue;
    return s_queue;
}

RoundtripQueue::RoundtripQueue() : BatchQueue(BString(QCoreApplication::translate("BatchQueue", "External Editor")))
{
    dstdirmode = 0;
    // The record handed to the editor's files, kept first in `outputs`: setSettings later rewrites
    // its format, resolution and profile in place and looks for it there.
    auto* file = new FileOutputFormat;
    file->enabled = true;
    file->rename = BString("[vname]_edit[ext]");
    file->fileformat = 2;
    file->dpi = 150;
    file->allowoverwrite = false;
    file->m_outputSharpOn = false;
    file->outputProfileName = BString(profilesDisplay[0]);
    file->outputProfilePath = ICCManager::workingSpace(0);
    outputs.append(file);
}

RoundtripQueue::~RoundtripQueue() = default;

bool RoundtripQueue::isOnHeap() { return false; }

bool RoundtripQueue::queueItem(BatchItem* item)
{
    // The job is noted before the base queue gets the item, so however soon the item ends,
    // removeItem finds it in a group.
    m_jobs.addItem(item);
    return BatchQueue::queueItem(item);
}

// The import and the group both read the item's outputs, so the base class lets go of the item
// last. An item without an output record or a written file skips the import but is still marked in
// its group.
void RoundtripQueue::removeItem(BatchItem* item)
{
    if (!item->outputs.isEmpty() && item->outputs.first()) {
        const QString path = item->outputs.first()->lastOutputFile.toQString();
        qDebug().noquote() << QStringLiteral("removing item: \"") + path + QLatin1Char('"');
        // The edited file stays where it is; only the catalogue misses it.
        if (!path.isEmpty() && QFileInfo::exists(path) && !importFile(item, path))
            UserPrompt::notStored(QCoreApplication::translate("RoundtripQueue", "The edited file %1 could not be "
                                                                                "imported into the catalogue").arg(path));
    }
    m_jobs.removeItem(item);
    BatchQueue::removeItem(item);
}

void RoundtripQueue::setSettings(const ExternalEditor::ImageOptions& options)
{
    // An index outside the profile tables names no profile: nothing changes.
    if (options.colorSpace < 0 || options.colorSpace >= kProfileCount)
        return;
    // The cast below holds for a file record alone.
    if (outputs.isEmpty() || !outputs.first() || outputs.first()->getType() != OutputFormat::file)
        return;
    auto* file = static_cast<FileOutputFormat*>(outputs.first());
    file->fileformat = options.fileFormat;
    file->dpi = options.dpi;
    file->outputProfileName = BString(profilesDisplay[options.colorSpace]);
    file->outputProfilePath = ICCManager::workingSpace(options.colorSpace);
}

// Does not import by itself: it stores an import job for the one file. True means that the job was
// stored, not that the file is in the catalogue yet.
bool RoundtripQueue::importFile(BatchItem* item, QString path)
{
    const QFileInfo info(path);
    DbManager* catalogues = DbManager::instance();
    const QUuid catalogue = catalogues ? catalogues->guid(DbIndex(item->versionId.db)) : QUuid();

    ImportSettings settings;
    settings.moveCopy = 2;
    settings.organize = 0;
    settings.recurse = false;
    settings.renameOn = false;
    settings.libraryUuid = catalogue.toString();
    settings.importPath = info.absolutePath();
    // Only this file: wildcard characters in its name match themselves.
    settings.folderFilter = QStringList{ImportSettings::literalFilterItem(info.fileName())};
    settings.libraryID = 1;

    AssetManager* assets = AssetManager::instance();
    // Index 0 is no catalogue: without a temporary catalogue no hid belongs to it.
    if (DbManager::s_tmpDb != 0 && item->hid.db == quint64(DbManager::s_tmpDb)) {
        // For an item in the temporary catalogue the target library is looked up: the hid finds
        // the row, the row's id finds its holders, and the first holder gives the library, from
        // its own id for a stack and from its child id otherwise. A failed lookup returns before a
        // job is made, so the file is not sent to library 1 instead.
        ContainerChildItem row;
        row.hid = item->hid;
        if (!assets->containerTable.getItemByHid(row) || row.id.isNull()) {
            qDebug("Couldn't get container child by hid");
            return false;
        }
        const QList<ContainerChildItem> holders = assets->containerTable.getCCIsByID(row.id);
        if (holders.isEmpty()) {
            qDebug("Couldn't get container child by hid");
            return false;
        }
        if (holders.size() >= 2)
            qDebug("Version in more that one container");
        const ContainerChildItem& first = holders.first();
        settings.libraryID = first.isStack ? first.id.id : first.childID.id;
    }

    ImportJobTable::ImportJob job;
    job.db = catalogue;
    job.state = 0;
    job.tmp = false;
    job.data = BString(settings.toString());
    // A null uid in the answer is the sign that the job was not stored.
    if (assets->importJobTable.createJob(job, QUuid::createUuid()).uid.isNull()) {
        qWarning().noquote() << "The edited file was not imported: the catalogue did not store its job:" << path;
        return false;
    }
    return true;
}

// ---- jobs and groups ----

void RoundtripQueue::Job::setState(eState s)
{
    // Done lasts only when the item has an output record; otherwise the state becomes NoOutput.
    // The path is copied so that the job no longer depends on the item, which leaves the queue
    // before its group is complete.
    state = s;
    if (s != Done)
        return;
    if (!item || item->outputs.isEmpty() || !item->outputs.first()) {
        state = NoOutput;
        return;
    }
    file = item->outputs.first()->lastOutputFile.toQString();
}

// Finished jobs stay in their group until the whole group goes, so they still count towards
// kGroupSize and a full group takes no further item. Adding an item again to the same group
// replaces its job with a fresh one.
void RoundtripQueue::JobController::addItem(BatchItem* item)
{
    QMutexLocker lock(&m_lock);
    Job job;
    job.item = item;
    if (m_groups.isEmpty() || m_groups.last().size() >= kGroupSize)
        m_groups.append(QMap<BatchItem*, Job>());
    m_groups.last().insert(item, job);
}

// In a group of three, the first two removals mark their jobs and return because one still waits;
// the third gathers the files, drops the group and opens them in one call. A group need not be
// full for this: a single job that ends before another joins closes its group at once.
void RoundtripQueue::JobController::removeItem(BatchItem* item)
{
    QStringList files;
    {
        QMutexLocker lock(&m_lock);
        if (m_groups.isEmpty()) {
            qDebug("RoundtripQueue::JobController: Trying to remove an item from empty lists!");
            return;
        }
        int at = -1;
        for (int i = 0; i < m_groups.size() && at < 0; ++i)
            if (m_groups.at(i).contains(item))
                at = i;
        if (at < 0)
            return;
        QMap<BatchItem*, Job>& group = m_groups[at];
        group[item].setState(Job::Done);
        for (const Job& job : group)
            if (job.state == Job::Waiting)
                return;
        // A job that ended as NoOutput does not hold the group back but gives no file, and neither
        // does one whose file is gone from the disk.
        for (const Job& job : group)
            if (job.state == Job::Done && !job.file.isEmpty() && QFileInfo::exists(job.file))
                files << job.file;
        // `group` refers into this list and is dead after the removal, so the paths are copied out
        // first.
        m_groups.removeAt(at);
    }
    // The editor starts outside the lock: a slow start holds up no other group.
    if (!files.isEmpty())
        ExternalEditor::Settings::instance().openInSelectedApp(files);
}

int RoundtripQueue::JobController::groupCount()
{
    QMutexLocker lock(&m_lock);
    return m_groups.size();
}

// A snapshot taken under the lock; the groups may change as soon as it is returned.
QList<int> RoundtripQueue::JobController::groupSizes()
{
    QMutexLocker lock(&m_lock);
    QList<int> sizes;
    for (const auto& group : m_groups)
        sizes << group.size();
    return sizes;
}
