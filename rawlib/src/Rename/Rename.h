#pragma once
// The renaming engine: name templates such as "[oname]_[4seq][oext]" become file, folder and
// version names. Literal text is copied; each bracketed token is replaced by a value of the
// image's file, version, metadata, batch job, date or a persistent sequence counter.
//
// Every use is a session (sessionStart .. sessionEnd) under the engine's non-recursive lock: the
// counters read in a session advance by one when it ends (unless it is a dry run), so all names
// made for one image share their numbers. The counter table and the job name are open to
// callers, who touch them only while they hold a session.

#include "Asset/Asset.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QString>

class BatchItem;
class ExifList;
class ImageMasterAsset;
class ProcessingSettings;
class VersionAsset;

class Rename
{
public:
    // The largest counter the Sequences page offers, and the largest the counters file may give.
    static constexpr int kMostSequence = 10000000;

    Rename();
    ~Rename();
    Rename(const Rename&) = delete;
    Rename& operator=(const Rename&) = delete;

    // ---- expansion (never throws) ----
    // Output file name of output format `index` of a batch item; made safe as one file name.
    QString generateFilename(AssetPtr<ImageMasterAsset> master, AssetPtr<VersionAsset> version, BatchItem* item,
                             int index, char* ext);
    // The same for a given template; made safe as a file name only when `quote` is set.
    QString generateFilename(AssetPtr<ImageMasterAsset> master, AssetPtr<VersionAsset> version, QString* tmpl,
                             char* ext, bool quote);
    // Output folder of output format `index`; "/" in the result names subfolders.
    QString generateDirname(AssetPtr<ImageMasterAsset> master, AssetPtr<VersionAsset> version, BatchItem* item,
                            int index, char* ext);
    QString tokenize(const AssetPtr<ImageMasterAsset>& master, ProcessingSettings* settings, bool folderTemplate,
                     BatchItem* item, int index, char* ext, QString* tmpl, QString* versionName);
    QString tokenize(const AssetPtr<ImageMasterAsset>& master, const AssetPtr<VersionAsset>& version,
                     bool folderTemplate, BatchItem* item, int index, char* ext, QString* tmpl);

    // ---- steps of the expansion ----
    bool dealWithEverything(QString* token, const AssetPtr<ImageMasterAsset>& master, ProcessingSettings* settings,
                            ExifList* exif, BatchItem* item, int index, char* ext, QString* versionName);
    bool replaceToken(QString* token, const AssetPtr<ImageMasterAsset>& master, ProcessingSettings* settings,
                      ExifList* exif, BatchItem* item, int index, char* ext, QString* versionName);
    bool replaceWithSetting(QString* token, const AssetPtr<ImageMasterAsset>& master, ProcessingSettings* settings,
                            ExifList* exif);
    void init();

    // ---- sessions and counters ----
    bool sessionStart(bool newSequence, bool dryRun);
    bool sessionEnd();
    void loadHash();
    // False when the counters file could not be written (logged); the old file then stays.
    [[nodiscard]] bool saveHash();
    void initSequence(QString key);
    int increaseSequence(QString key);
    int decreaseSequence(QString key);
    // The job prompt's "reset": the job's counter starts again at 1.
    void restartJobSequence(const QString& job);

    // The counters file in the user data folder.
    static QString sequencesPath();

    QMap<QString, int> m_exifTokens;
    QMap<QString, int> m_iptcTokens;
    QHash<QString, int> m_hash;
    QMutex m_mutex;
    QString m_jobName;
    QString m_sessionJobKey;
    QString m_sessionQueueKey;
    bool m_seqUsed = false;
    bool m_cseqUsed = false;
    bool m_rseqUsed = false;
    bool m_newSequence = false;
    bool m_dryRun = false;

private:
    QString expand(const AssetPtr<ImageMasterAsset>& master, const AssetPtr<VersionAsset>& version,
                   bool folderTemplate, BatchItem* item, int index, char* ext, QString* tmpl, bool cutPrimaryName);
    // Reads a global counter ("seq", "cseq", "rseq"), creating it at 1.
    int readGlobalCounter(const QString& key, bool& used);
    int readJobOrQueueCounter(const QString& key, bool lowerWhenNewInDryRun);
};
