// dorrin: the raw library's own interface as a program of its own.
#include "lmv/FileSizeSignal.h"
#include "DorrinProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    return dorrinprogram::run(app);
}
