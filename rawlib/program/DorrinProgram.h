#pragma once
// The start-up and shutdown of the library's own program: the library's globals, the style, the
// splash with its start-up messages, and the main window framed by the frameless dialog.

#include <QStringList>

#include <functional>

class DorrinMainWindow;
class FramelessDialog;
class QApplication;
class QWidget;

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
// The built window as the program shows it: its organize window opened, its settings restored,
// shown, and the splash hidden.
void showWindow(FramelessDialog* frame, DorrinMainWindow* window);
// The review tools' start: the folder for their pictures (the first argument, else the current
// folder) made, a fresh start-up with its splash, and the window built but not shown. Null when
// the start-up failed.
FramelessDialog* startReviewTool(int argc, char** argv, QString& out, DorrinMainWindow** window);
// A review tool's picture of a widget as it stands on the screen (the widget's own rendering
// without a screen); false when the file could not be written.
bool savePicture(QWidget* w, const QString& file);
// The globals' clean-up after the event loop ended.
void shutDown();

// True (after printing `usage` on standard output) when the first argument asks for help; checked
// before anything starts, so the answer does no work.
bool askedForHelp(int argc, char** argv, const char* usage);

// The first argument that looks like an option but is none of the program's, else empty.
QString unknownOption(const QStringList& arguments);

// Each folder named on the command line goes to the import dialog, one after the other, once the
// window is up.
void importArgumentFolders(DorrinMainWindow* window);

// The program's log, where its messages and the library's go (in the user's data folder).
QString logFile();

// The whole program on the application's arguments: start-up, the window shown, the event loop,
// shutdown. `shown` (may be empty) is called once the framed window is on screen; returns the
// program's exit code.
int run(QApplication& app, const std::function<void(FramelessDialog*, DorrinMainWindow*)>& shown = {});

} // namespace dorrinprogram
