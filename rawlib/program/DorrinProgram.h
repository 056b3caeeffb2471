#pragma once
// The start-up and shutdown of the library's own program: the library's globals, the style, the
// splash with its start-up messages, and the main window framed by the frameless dialog.

#include <QStringList>

class DorrinMainWindow;
class FramelessDialog;

namespace dorrinprogram {

struct Options {
    // Start with a fresh root database and catalogue cache ("-nuke").
    bool startFresh = false;
};
Options parse(const QStringList& arguments);

// The globals on the staged support files below the program's folder; false when the XMP
// toolkit does not start.
bool startUp(const Options& options);
// The splash that suits the desktop's height, registered in the globals and shown.
void showSplash();
// The main window inside the frameless dialog, the menu bar in the dialog's layout.
FramelessDialog* buildWindow(DorrinMainWindow** window);
// Hides the splash once the window is shown.
void finishSplash();
// The globals' clean-up after the event loop ended.
void shutDown();

} // namespace dorrinprogram
