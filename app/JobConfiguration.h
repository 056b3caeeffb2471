// The value record of one batch job: where its images come from, the preset every image gets,
// where corrected files go, what happens to the originals, background balancing, the prepress
// resize and sharpening, and the upload account. Copies share the preset; all else is copied.
#pragma once

#include "LMVRecords.h"

#include <QDir>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "Preset.h"

struct JobConfigurationUploadHalcyne {
    QString userName;
    QString password;  // kept in memory for the job only
    qint32 priority = 0;
    QString orderId;
    QString server;
};

struct JobConfiguration {
    enum class OutputMode : qint32 { Absolute = 0, Relative = 1, Overwrite = 2 };
    enum class BackupMode : qint32 { Absolute = 0, Relative = 1, Delete = 2, Leave = 3 };
    enum class InputMode : qint32 { Folder = 0, FileList = 1 };

    QDir sourceFolder;
    bool includeSubfolders = false;
    QSharedPointer<Preset> chosenPreset;
    OutputMode outputMode = OutputMode::Absolute;
    QString outputFolder;
    BackupMode backupMode = BackupMode::Absolute;
    QString backupFolder;
    InputMode inputMode = InputMode::Folder;
    QStringList sourceFiles;
    QString triggerFilePath;
    QString presetGroupName;
    QString presetName;
    bool bUploadHalcyne = false;
    JobConfigurationUploadHalcyne uploadHalcyneConfiguration;
    bool bCalcAverageBG = false;
    LMVSaveSettings prepressSettings{};
};
