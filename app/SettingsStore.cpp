/*
 * Stores the tail of a list under numbered keys in QSettings and reads such entries back, turning
 * the newest-first numbering into an oldest-first list again.
 */
#include "SettingsStore.h"
#include "lmv/BoundedSetting.h"

#include <QSettings>

const QString SettingsStore::KEY_FORMATTING = QStringLiteral("%1-%2");

void SettingsStore::saveLast(int n, QList<QVariant> values, QString key)
{
    QSettings settings;
    const int s = values.size();
    for (int i = 0; i < qMin(n, s); ++i) {
        // With n = 2 and values a, b, c, index 0 takes c and index 1 takes b; a is dropped.
        const QVariant& value = values.at(s - 1 - i);
        if (!value.isNull())
            settings.setValue(KEY_FORMATTING.arg(key, QString::number(i)), value);
    }
}

QList<QVariant> SettingsStore::readLast(int n, QString key)
{
    QSettings settings;
    QList<QVariant> out;
    for (int i = n - 1; i >= 0; --i) {
        // The entries are folder texts; an index left unwritten holds none.
        const QString entry = KEY_FORMATTING.arg(key, QString::number(i));
        if (settings.contains(entry))
            out.append(lmv::readText(settings, entry));
    }
    return out;
}
