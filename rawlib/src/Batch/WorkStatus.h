#pragma once
// A job's state as the progress panel reads it: one snapshot, copied whole into a notice.

#include <QMetaType>
#include <QString>

struct WorkStatus {
    int id = -1;
    QString name;
    QString description;
    QString currentJob;
    QString currentItem;
    int remaining = 0;
    int completed = 0;
    int totalJobs = 0;
    bool isPaused = false;
    bool isIdle = false;
    bool isPausable = false;
    bool isCancelable = false;
    bool isComplete = false;
    bool isCancelled = false;
};
Q_DECLARE_METATYPE(WorkStatus)
