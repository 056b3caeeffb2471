#pragma once
// The folder walk of one import job: every file the import takes becomes an ImportMaster row
// of the job in state 0, written 100 at a time so that the job can import the first files
// while the walk goes on. When the walk ends the job's row is marked scanned.

#include "Catalogue/ImportSettings.h"
#include "Asset/IoAsset.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <memory>

class PathAsset;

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
    static int reportNamesNotCarried(const QByteArray& folder, const QStringList& filter, bool recurse,
                                     QList<QByteArray>* paths = nullptr);

private:
    TMReturnStatus scanBatch();
    TMReturnStatus finish();

    DbID m_recordId;
    bool m_valid = false;
    std::atomic<bool> m_cancel{false};
    AssetPtr<PathAsset> m_path;
    ImportSettings m_settings;
    std::unique_ptr<QDirIterator> m_iterator;
    std::unique_ptr<QDir> m_folder;
    int m_scanState = 0;
    QUuid m_jobUid;
    QStringList m_suffixes;
    int m_total = 0;
    int m_completed = 0;
    QList<QByteArray> m_pathsNotCarried;
};
