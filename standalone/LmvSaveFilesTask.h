// The standalone application's save task: answers the save task's questions from the save
// dialog's options. It picks and creates the folder, builds the file name and settles clashes
// by the overwrite mode, asking through the collision dialog where the user wants to be asked.
// A name that an earlier image of the same save will write always gets a counter instead.
#pragma once

#include "SaveFileDialog.h"
#include "SaveFilesTask.h"

class LmvSaveFilesTask : public SaveFilesTask {
    Q_OBJECT
public:
    static QSharedPointer<LmvSaveFilesTask> create(QList<SharedLmvImage> images, SaveDialogOptions options);
    LmvSaveFilesTask(QList<SharedLmvImage> images, SaveDialogOptions options);
    ~LmvSaveFilesTask() override;

    QString getDestinationPath(SaveDialogOptions options, QString sourcePath) const;
    QString getNewFileName(SaveDialogOptions options, QString sourcePath, int counter) const;
    QString getFilePathAfterResolvingConflicts(SaveDialogOptions options, QString path) const;
    QString handleCollisionDialogResult(int result, QString path) const;
    QString addCounterToFileName(QString path) const;

protected:
    QString getDestinationPath(QSharedPointer<LmvImage> image, int index) const override;
    QSharedPointer<LMVRAWParams> getRawParams(QSharedPointer<LmvImage> image) const override;
    LMVSaveSettings getLmvSaveSettings() const override;
    LMVImageTransfer* getWatermark() override;

private:
    const SaveDialogOptions m_options;
};
