// Finds a preset by its name in the interface language: the built-in group files first, then
// the user's preset folder; the first built-in preset when nothing matches.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Preset;

// The built-in group files, in the order of the main window's standard list.
QStringList builtInPresetFiles();

// Null only when no built-in file yields any preset.
QSharedPointer<Preset> getPresetWithName(const QString& name);
