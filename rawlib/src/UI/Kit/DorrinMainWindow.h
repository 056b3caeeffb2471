#pragma once
// The library's main window. Only what the container selection controller calls is declared
// so far; the window comes with the main window's issue.

#include <QMainWindow>

class TopToolBar;

class DorrinMainWindow : public QMainWindow
{
public:
    enum viewModes { ImageViewMode = 0, ThumbnailViewMode = 1, StandardViewMode = 2 };

    using QMainWindow::QMainWindow;

    // Back to the view mode shown before the current one.
    void restoreLastViewMode();
    // Enables or disables the stack and unstack commands together.
    void enableStacking(bool on);

    int viewMode = StandardViewMode;
    // The browse tool bar with the sort box; null until the window makes it.
    TopToolBar* topToolBar = nullptr;
};
