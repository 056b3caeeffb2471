// dorrin: the raw library's own interface as a program of its own.
#include "DorrinProgram.h"

#include "DorrinMainWindow.h"
#include "DorrinMenuBar.h"
#include "FramelessDialog.h"
#include "Globals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const dorrinprogram::Options options = dorrinprogram::parse(QCoreApplication::arguments());
    if (!dorrinprogram::startUp(options)) {
        qCritical("dorrin: the library did not start");
        return 1;
    }
    dorrinprogram::showSplash();
    DorrinMainWindow* window = nullptr;
    FramelessDialog* frame = dorrinprogram::buildWindow(&window);
    if (window->menuBarWidget())
        window->menuBarWidget()->newBrowser();
    window->restoreSettings();
    frame->show();
    dorrinprogram::finishSplash();
    const int result = app.exec();
    dorrinprogram::shutDown();
    return result;
}
