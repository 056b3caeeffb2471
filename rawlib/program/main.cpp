// dorrin: the raw library's own interface as a program of its own.
#include "lmv/DisplayReach.h"
#include "lmv/FileSizeSignal.h"
#include "DorrinProgram.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    if (dorrinprogram::askedForHelp(argc, argv, "usage: dorrin [-nuke] [FILE|FOLDER ...]\n"
                                                "  the raw library's own window; -nuke starts with a fresh catalogue, FILE\n"
                                                "  opens photographs, plug-in and camera-module archives or work-queue files,\n"
                                                "  FOLDER is imported (the import dialog asks where to); messages go to\n"
                                                "  dorrin.log in the user's data folder\n"))
        return 0;
    // The window needs a display: the toolkit would abort without one it can reach.
    const std::string displayMissing = lmv::missingDisplay();
    if (!displayMissing.empty()) {
        std::fprintf(stderr, "dorrin: there is no display to show the window on %s\n", displayMissing.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    // Qt has taken its own options; anything else that looks like one is refused before any
    // window opens.
    const QString unknown = dorrinprogram::unknownOption(QCoreApplication::arguments());
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "dorrin: unknown option '%s' (usage: dorrin [-nuke] [FILE|FOLDER ...])\n",
                     unknown.toLocal8Bit().constData());
        return 2;
    }
    return dorrinprogram::run(app);
}
