// dorrin: the raw library's own interface as a program of its own.
#include "lmv/DisplayReach.h"
#include "lmv/FileSizeSignal.h"
#include "DorrinProgram.h"

#include "lmv/PrintableText.h"

#include <QApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// Why a photograph or folder named on the command line cannot be opened, in one line; empty when
// it can. A name that is not valid UTF-8 would name another file once the window has it as text.
QByteArray argumentRefusal(const QByteArray& name)
{
    const QByteArray quoted = "'" + lmv::printableText(name) + "'";
    if (QFile::encodeName(QFile::decodeName(name)) != name)
        return quoted + ": its name is not valid UTF-8, which the library cannot carry; rename it";
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? quoted + " does not exist"
                               : quoted + " cannot be opened: " + QByteArray(std::strerror(errno));
    return QByteArray();
}

}  // namespace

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
    // Every file and folder named is one that exists and can be carried, before any window opens
    // (a missing one opened an empty window that said nothing).
    bool refused = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray name(argv[i]);
        if (name == "-nuke" || name == "-restart")
            continue;
        const QByteArray why = argumentRefusal(name);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "dorrin: %s\n", why.constData());
            refused = true;
        }
    }
    if (refused)
        return 1;
    return dorrinprogram::run(app);
}
