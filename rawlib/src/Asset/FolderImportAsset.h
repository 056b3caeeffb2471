#pragma once
// The folder import job: one row of the ImportJob table run as a resumable task. It starts the
// folder scanner, places the files that the scanner found and makes their masters and first
// versions, indexes the new versions' metadata, and keeps its progress in the job's
// ImportMaster rows. Each file's rows go in one transaction, so a killed job leaves every file
// whole or absent and resumes from its rows. Everything a later call needs is a member.

#include "Asset/AssetHub.h"
#include "Catalogue/ImportMasterTable.h"
#include "Catalogue/ImportSettings.h"
#include "Asset/IoAsset.h"
#include "Catalogue/MetaVersionList.h"
#include "Settings/Settings.h"
#include "Batch/Workie.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>

class ContainerAsset;
class ImageMasterAsset;
class ImportAssetScanner;
class PathAsset;

class FolderImportAsset : public IoAsset, public Workie
{
public:
    // Row states of the job's files.
    enum { Listed = 0, MasterMade = 1, Indexed = 2, Finished = 3 };
    // Steps of run().
    enum { StepStart = 0, StepSetUp = 1, StepAdd = 2, StepIndex = 4, StepPaths = 5, StepCommit = 6, StepEnded = 8 };
    static const int kRowsPerPass = 10;
    static const int kIndexBatch = 1000;
    // Errors the job ends with (its wait list's error; 0 when it ended well).
    enum {
        // The library container of the job's settings is gone.
        NoLibraryContainer = 404,
        // A file's transaction could not be committed (the disk is full, say): that file's rows
        // were rolled back, the job stopped and keeps its rows, so a later run resumes it.
        CatalogueNotWritten = 507,
    };
    // What the user is told of a job that ended with `error`: one sentence, empty for 0.
    static QString errorText(int error);

    explicit FolderImportAsset(const QUuid& jobUid);
    ~FolderImportAsset() override;

    TMReturnStatus run() override;
    void queued() override;
    bool valid() override;

    // Progress list
    QString name() override;
    QString description() override;
    QString currentJob() override;
    QString currentItem() override;
    int remaining() override;
    int completed() override;
    int totalJobs() override;
    bool isPaused() override;
    void setPaused(bool paused) override;
    bool isIdle() override;
    bool isComplete() override;
    bool isCancelled() override;

    void setCancel();
    static bool setup();
    void updateStatus();
    void addCurrentAssetToQueue();
    bool deportImageMaster(AssetPtr<ImageMasterAsset> master);

    int importStep() const { return m_importStep; }
    // The files this job left out because they could not be read, each as "path: reason".
    QStringList notImported() const;
    QUuid jobUid() const { return m_jobUid; }
    // Counts written by the scanner after each of its batches.
    void setProgress(int completed, int total);
    // Files the folder walk left out because their names are not valid UTF-8 (paths as the file
    // system's bytes); complete once the job is.
    QList<QByteArray> namesNotCarried();

    // Makes every level of a stored catalogue path ("__CATALOG_ROOT__/..." or absolute) exist
    // as a Paths row, a folder container under the level above, and a folder on disk. The
    // reference flag becomes the id part of a new container's reference. False at the first
    // level that could not be made; the levels made before it stay.
    static bool DBmkdirRecursive(BaseAssetPtr unused, QString path, bool unusedFlag, unsigned long long db,
                                 bool reference);
    // DBmkdirRecursive over `path`, then the path's asset and its folder container, each waited
    // for in `held` (a failed wait is left to the caller). Null when the path got no asset or no
    // container; `pathAsset`, when given, receives the path's asset.
    static AssetPtr<ContainerAsset> madeFolderContainer(const QString& path, unsigned long long db, bool reference,
                                                        AutoUser& held, AssetPtr<PathAsset>* pathAsset = nullptr);
    // The stored form of `folder` in catalogue `db`, one "/" between levels: a folder inside the
    // catalogue's folder (or a remapped location) relative to its marker, so that it follows the
    // catalogue when it moves; any other folder, and text already stored, as it is.
    static QString storedFolder(unsigned long long db, const QString& folder);

    // The master of a file the import has placed: the existing one of that name in that folder
    // of catalogue `db`, or a new one with its row. A file the import does not take (folder, dot
    // file, no reader, refused by the file-type preference) sets `skip` and gives null; a
    // folder without a path asset gives null and leaves `skip` alone.
    static AssetPtr<ImageMasterAsset> makeImageMaster(QFileInfo& file, unsigned long long db, bool& skip);

    // Writes `index` (metadata path -> the versions under it) into the metadata tree and its
    // browse rows, within the caller's transaction and without waiting for any task: a node
    // already loaded takes its versions itself, so the views hear of them. False when a path
    // could not be written.
    [[nodiscard]] static bool writeIndex(const QHash<QString, MetaVersionList>& index, unsigned long long db);
    // The id of the metadata path, each missing level added under the one above; invalid when a
    // level could not be added.
    static DbID addMetadataPath(const QString& path, const MetaTableItem& leaf, unsigned long long db);

private:
    class Pass;
    friend class Pass;

    // Waits for `asset`: records it in `user`; the locked wait list when it is not valid yet.
    TMWaitList* waitOn(Asset* asset, AutoUser& user);
    // Whether the last blocking wait ended with an error on `asset`.
    bool lastWaitFailed(Asset* asset) const;
    AssetPtr<ContainerAsset> libraryContainer();
    // The destination folder `base` (a path asset's stored text) as this catalogue stores it now.
    // A catalogue of earlier builds recorded its own folders by absolute path: one inside where
    // the catalogue lies, or inside where it was registered before it was moved, is its own.
    QString destinationBase(const QString& base) const;
    // Whether the scanner ended without becoming valid (it can no longer become valid).
    bool scannerFailed() const;
    TMReturnStatus finishJob();
    TMReturnStatus endJob(int error);
    // One adding pass; true when it set the step to 4 and run goes on, otherwise `end` ends the call.
    bool addMastersVersions(TMReturnStatus& end);
    bool addPass(TMReturnStatus& end);
    // The first version of a new master, with its settings and metadata; its child item is
    // appended to `childItems`. True when the version was made here and its metadata went into
    // `index`; false for a master whose versions came with its file, which the index step takes.
    bool makeVersion(const QFileInfo& placed, const QFileInfo& source, bool nameChanged,
                     QList<ContainerChildItem>& childItems, QHash<QString, MetaVersionList>& index);
    // A master already in the catalogue keeps its versions; a version without any container row
    // (left by an interrupted import) gets one in the destination container.
    void addMissingContainerRows(QList<ContainerChildItem>& childItems);
    // Expands the name templates for `source` from its metadata (read through a master of the
    // temporary catalogue). False when the file has no EXIF data to name it by.
    bool namesFromTemplates(const QFileInfo& source, QString& newName, QString& templateFolder, AutoUser& held);
    // Whether the job queues the previews of the versions it imports: QueueType 0 with the
    // import-previews preference on.
    bool makesPreviews() const;
    // Queues the new versions for their previews (the job's catalogue being the temporary one
    // makes them go first); false when the queue did not take them.
    bool queueNewVersions();
    TMReturnStatus indexBatch();
    TMReturnStatus makeMetadataPaths();
    TMReturnStatus commitBatch();

    std::atomic<bool> m_complete{false};
    int m_importStep = StepStart;
    BString m_description;
    AssetPtr<PathAsset> m_sourcePath;
    AssetPtr<PathAsset> m_destinationPath;
    DbID m_destinationRecord;
    // Where the root database registered the job's catalogue, when it lies elsewhere now.
    QString m_registeredLocation;
    AssetPtr<ContainerAsset> m_destinationContainer;
    AssetPtr<ImageMasterAsset> m_currentMaster;
    bool m_inPlace = false;
    bool m_whereTheyLie = false;
    bool m_move = false;
    bool m_recurse = false;
    bool m_flat = false;
    BString m_fileTemplate;
    BString m_folderTemplate;
    // The versions of the current batch, or those an adding pass committed, for their previews.
    QList<DbID> m_newVersions;
    AssetPtr<ImportAssetScanner> m_scanner;
    Settings m_devSettings{false};
    BString m_workingText;
    std::atomic<bool> m_cancel{false};
    ImportSettings m_settings;
    QUuid m_jobUid;
    AutoUser m_held;
    int m_fetchMarker = -1;
    QHash<QString, MetaVersionList> m_metaMap;
    QStringList m_metaKeys;
    int m_metaPosition = 0;
    QList<ImportMasterTable::ImportMaster> m_pendingRows;
    QList<ImportMasterTable::ImportMaster> m_finishedRows;
    bool m_progressFlag = false;
    std::atomic<quint32> m_total{0};
    std::atomic<quint32> m_completed{0};

    // What notImported() answers, kept under its own lock.
    mutable QMutex m_notImportedLock;
    QStringList m_notImported;

    // The asset of the last wait that ended the call blocked.
    Asset* m_lastWait = nullptr;
    // Destination folders whose stale temporaries were already removed in this job.
    QSet<QString> m_sweptFolders;
    QList<QByteArray> m_namesNotCarried; // under the data lock
};

// The job's question to the user when a file cannot be placed: Retry (1), Ignore (2) or
// Abort (3). exec() blocks the asking task until the GUI thread has the answer.
class ImportProblemMessage : public AssetNotification
{
public:
    enum { Retry = 1, Ignore = 2, Abort = 3 };
    ImportProblemMessage(const BaseAssetPtr& asker, const QString& title, const QString& text);
    ~ImportProblemMessage() override;

    int exec();
    void run() override;
    int answer() const { return m_answer.load(); }

    // Stands in for the message box where no user can answer (tests, programs without a window).
    static std::atomic<int>* s_presetAnswer;

private:
    ImportProblemMessage(ImportProblemMessage* source);
    void ask();

    BaseAssetPtr m_asker;
    QString m_title;
    QString m_text;
    std::atomic<int> m_answer{Retry};
    ImportProblemMessage* m_source;
    bool m_answered = false; // under the answer lock
};
