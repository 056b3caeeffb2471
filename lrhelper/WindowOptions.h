// The start-up options that the export helper's two window roles hand to their window.
#pragma once

#include <QStringList>

class InputFileParser;
struct MainWindowOptions;

// The list-file window: the list file's photographs, starting on the preset found for the list
// file's preset name (the lookup's fallback when none matches it). Null when no preset can be
// found at all.
MainWindowOptions* listFileWindowOptions(const InputFileParser& list);
// The edit-in window: the paths given, without the save-all button.
MainWindowOptions* editInWindowOptions(const QStringList& files);
