// The save task of a batch job: places each corrected image by the job's output mode, copies
// the original to the backup location before anything is saved, deletes originals after a
// successful save where the job asks for it, and saves with the job's prepress settings at a
// fixed JPEG quality. No file of the save is written over another file of the same save or
// over a file that is not the image's own source: such targets get a numbered name.
#pragma once

#include "JobConfiguration.h"
#include "SaveFilesTask.h"

#include <QSet>

class JobSaveFilesTask : public SaveFilesTask {
    Q_OBJECT
public:
    static QSharedPointer<JobSaveFilesTask> create(QList<SharedLmvImage> images, JobConfiguration configuration,
                                                   bool rememberLastSaveFolder);
    JobSaveFilesTask(QList<SharedLmvImage> images, JobConfiguration configuration, bool rememberLastSaveFolder);

    [[nodiscard]] static bool createDestinationDir(const QString& path);
    // Copies `path` per the backup mode; answers the copy's path, or an empty text when no copy
    // was asked for or it failed (`failed` tells the two apart). `taken`: paths that count as
    // occupied besides existing files.
    static QString backupOriginalFile(const JobConfiguration& configuration, const QString& path,
                                      const QSet<QString>& taken = {}, bool* failed = nullptr);
    // Deletes nothing when `backupMissing` is set: an original never goes without its copy.
    static void deleteOriginalFile(const JobConfiguration& configuration, int status, const QString& fromPath,
                                   const QString& toPath, bool backupMissing = false);
    // The path of the copy, or an empty text when it failed.
    static QString copyFileCreateDirectoriesIfNeeded(QString fromPath, QString toPath,
                                                     const QSet<QString>& taken = {});
    // "name.ext", then "name_1.ext", "name_2.ext"...: the first candidate not taken.
    static QString numberedCandidate(const QString& path, int counter);
    // The copy itself (QFile::copy); tests put in one that comes out short.
    static bool (*copyContents)(const QString& fromPath, const QString& toPath);

    // The folder that an absolute job folder names, or an empty text (and a warning) when it is
    // empty or relative: such a folder would resolve at the file-system root.
    static QString absoluteJobFolder(const QString& folder, const char* what);

protected:
    QString getDestinationPath(QSharedPointer<LmvImage> image, int index) const override;
    QSharedPointer<LMVRAWParams> getRawParams(QSharedPointer<LmvImage> image) const override;
    LMVSaveSettings getLmvSaveSettings() const override;
    LMVImageTransfer* getWatermark() override { return nullptr; }

private:
    bool isTaken(const QString& candidate, const QString& sourcePath) const;
    void onFileProcessed(int status, const QString& fromPath, const QString& toPath);

    const JobConfiguration jobConfiguration;
    mutable QSet<QString> m_backupFailed;  // originals whose asked-for copy was not made
    mutable QSet<QString> m_backups;       // copies this save made, by writtenTarget()
};
