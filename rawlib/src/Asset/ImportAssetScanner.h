#pragma once
// The folder walk of one import job: every file the import takes becomes an ImportMaster row
// of the job in state 0, written 100 at a time so that the job can import the first files
// while the walk goes on. When the walk ends the job's row is marked scanned. The folder is
// walked once: what it cannot open, enter, list to its end or look at is named, never passed
// over in silence.

#include "Catalogue/ImportSettings.h"
#include "Asset/IoAsset.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>

class PathAsset;
struct stat;

class ImportAssetScanner : public IoAsset
{
public:
    static const int kBatch = 100;

    ImportAssetScanner(QUuid jobUid, DbID pathId, const ImportSettings& settings, const BaseAssetPtr& parent);
    ~ImportAssetScanner() override;

    TMReturnStatus run() override;
    bool valid() override;

    static bool legalFile(QFileInfo& file);
    void setCancel() { m_cancel.store(true); }

    // Scan state, for the job and tests: 0 waiting for the folder, 1 opening it, 2 scanning,
    // 3 finished.
    int scanState() const { return m_scanState; }
    // The job's rows (all, finished) as counted after the last batch.
    int total();
    int completed();
    // Files left out because their names do not survive the way to text and back (bytes that are
    // not valid UTF-8): each is reported in the log, none is skipped in silence.
    int namesNotCarried();
    // Their paths as the file system's bytes, for the job to name them to the user.
    QList<QByteArray> pathsNotCarried();
    // The entries the walk could not open, enter, list to its end or look at, each as
    // "path: reason"; what they hold is unknown, so none of it is imported.
    QStringList pathsNotWalked();

    // Walks `folder`, and with `recurse` the folders below it (links to folders are not followed):
    // `visit` is given each entry that is not hidden, not a folder and not a link to nothing, with
    // what it is (a link followed); `unwalkable` each entry that cannot be opened, entered, listed
    // to its end, looked at or followed, with why.
    static void walkEntries(const QByteArray& folder, bool recurse,
                            const std::function<void(const QByteArray& path, const struct stat& st)>& visit,
                            const std::function<void(const QByteArray& path, const QString& why)>& unwalkable);
    // The regular files (links followed, folders not) below `folder` whose names `filter` takes
    // (every one when empty), hidden entries left out, in `files`; the names that are no valid
    // UTF-8 in `notCarried`, and what cannot be walked in `notWalked`.
    static void walk(const QByteArray& folder, const QStringList& filter, bool recurse, QStringList& files,
                     QList<QByteArray>& notCarried, QStringList& notWalked);

private:
    TMReturnStatus scanBatch();
    TMReturnStatus finish();

    DbID m_recordId;
    bool m_valid = false;
    std::atomic<bool> m_cancel{false};
    AssetPtr<PathAsset> m_path;
    ImportSettings m_settings;
    QStringList m_files;
    int m_next = 0;
    int m_scanState = 0;
    QUuid m_jobUid;
    QStringList m_suffixes;
    int m_total = 0;
    int m_completed = 0;
    QList<QByteArray> m_pathsNotCarried;
    QStringList m_pathsNotWalked;
};
