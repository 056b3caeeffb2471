// dorrin: the raw library's own interface as a program of its own.
#include "lmv/FileSizeSignal.h"
#include "DorrinProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    if (dorrinprogram::askedForHelp(argc, argv, "usage: dorrin [-nuke] [FILE ...]\n"
                                                "  the raw library's own window; -nuke starts with a fresh catalogue, FILE\n"
                                                "  opens photographs, plug-in and camera-module archives or work-queue files;\n"
                                                "  messages go to dorrin.log in the user's data folder\n"))
        return 0;
    QApplication app(argc, argv);
    return dorrinprogram::run(app);
}
