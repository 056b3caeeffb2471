#pragma once
// Opening paths in the organise interface. Images are brought into the temporary catalogue by
// one import job per folder (unless the catalogue holds them unchanged) and gathered in the
// catalogue folder "Opened Files", which the thumbnail view is switched to; a work-queue file
// stands for the files it lists; plug-in and camera-module archives are installed.
//
// Fire and forget: made on the heap, the constructor does the work and the opener deletes itself
// once nothing is left to wait for: at once when no job was queued, else when every awaited file
// arrived or every one of its jobs has ended (the import manager drops a job's row at its end).

#include "Asset/Asset.h"
#include "Catalogue/ContainerChildItem.h"
#include "Catalogue/DbID.h"
#include "Browser/SnooperHub.h"

#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUuid>

class CFileOpener;
class ContainerAsset;
class QTimer;

// Waits for the imported files to appear in the containers of their folders and adds them to
// "Opened Files".
class CFileOpenerSnoop : public ContainerSnooper
{
public:
    // Throws (and logs) without an owner.
    explicit CFileOpenerSnoop(CFileOpener* owner);
    ~CFileOpenerSnoop() override;

    // Finds or makes "Opened Files", empties it with `replace` and shows it: 0, 404 (an asset
    // that is needed does not exist) or 412 (it cannot be validated).
    int initializeContainer(bool replace);
    void addWaitingFile(const DbID& container, const QString& fileName);
    // Adds entries that the catalogue already holds, each as its stack when it lies in one.
    void addHIDsToContainer(QList<HID>& entries);
    void snoopedContainerChildrenAdded(const AssetPtr<ContainerAsset>& container,
                                       const QList<ContainerChildItem>& items) override;
    bool isAlreadyOpened(const DbID& child);

    int waitingCount();
    const AssetPtr<ContainerAsset>& openedFiles() const { return m_container; }

    bool listening = false;

private:
    // The child row by which the entry's container stands in its parent, when that is a stack.
    void replaceByStack(ContainerChildItem& entry);
    void addToOpenedFiles(QList<ContainerChildItem>& entries);

    QMutex m_mutex;
    AssetPtr<ContainerAsset> m_container;
    QMultiHash<DbID, QString> m_waiting;
    CFileOpener* m_owner;
};

class CFileOpener : public QObject
{
    Q_OBJECT
public:
    // `replace` empties "Opened Files" before the new files are added.
    CFileOpener(const QStringList& paths, bool replace);
    ~CFileOpener() override;

    // 0, or the code with which preparing "Opened Files" failed (404, 412); nothing was opened then.
    int error() const { return m_error; }
    CFileOpenerSnoop* snoop() const { return m_snoop; }
    // The uids of the import jobs it queued.
    const QList<QUuid>& jobs() const { return m_jobs; }

    // The files of the command line, replacing what "Opened Files" holds: what the organise
    // window opens when it is first shown. Null when the command line named no file.
    static CFileOpener* openProgramArguments();
    // The temporary catalogue's stored path of "Opened Files", the folder opened files are
    // gathered in.
    static BString openedFilesPath();

    // How often the opener looks whether its jobs have ended.
    static const int kJobPollMs = 250;

public Q_SLOTS:
    void finishAndDelete();
    void doneListening();

private:
    void queueImports(const QStringList& files);
    void watchJobs();
    void checkJobs();

    CFileOpenerSnoop* m_snoop = nullptr;
    QList<QUuid> m_jobs;
    QTimer* m_jobTimer = nullptr;
    bool m_deleting = false;
    int m_error = 0;
};
