#pragma once
// The outside HDR program: started on image files in one of its modes, and whether it runs (it
// holds a lock on a marker file in the temporary folder while it does).

#include <QString>
#include <QStringList>

#include <functional>

namespace HdrEditor {
// Starts the HDR program with the mode, each file as one argument, then "-lang" and the
// interface language ("EN", "DE", "JP"). A missing program shows a message and starts nothing.
void open(const QString& mode, const QStringList& files);
bool isRunning();

// The program: the library setting programSettingKey() when set, else the HDR folder beside the
// running program's folder.
QString programPath();
const QString& programSettingKey();
// The marker file the HDR program locks while it runs.
QString markerPath();

// Test seam: when set, receives the message instead of the message box.
extern std::function<void(const QString& text)> showMessageHook;
} // namespace HdrEditor
