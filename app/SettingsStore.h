// Last-used lists in the top-level per-user settings: a list stored under a key occupies the
// keys "<key>-0", "<key>-1"..., index 0 holding the newest entry.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class SettingsStore {
public:
    static const QString KEY_FORMATTING;  // "%1-%2"

    // Writes the last min(n, size) values newest first; a null value uses up its index unwritten.
    static void saveLast(int n, QList<QVariant> values, QString key);
    // The present, non-null values of indexes n-1 down to 0: oldest first.
    static QList<QVariant> readLast(int n, QString key);
};
