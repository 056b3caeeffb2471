// gen_default_queues: writes the raw library's default batch output preset, the one queue its
// Batch Output list offers on a first start (copied into the user folder with the other
// defaults). "SaveAs" saves each selected image once as a full-size JPEG of quality 85 with its
// profile and metadata, into a folder asked for on every run, never over an existing file.
// The file is written by the library's own queue code, so it reads back as the library wrote it.
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "Asset/OutputFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::printf("usage: gen_default_queues DEFAULTS_FOLDER\n"
                    "Writes DEFAULTS_FOLDER/batches/SaveAs.batch, the raw library's default batch preset.\n");
        return argc == 2 ? 0 : 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir user;
    if (!user.isValid())
        return 1;
    globals = new Globals;
    globals->userHome = BString(user.path());

    BatchQueue queue(BString("SaveAs"));
    queue.setName(BString("SaveAs"));
    queue.srcdirmode = 2;  // the images come from the selection
    queue.dstdirmode = 2;  // the destination is asked on every run
    auto* jpeg = new FileOutputFormat;
    jpeg->fileformat = 0;  // JPEG
    jpeg->quality = 85;
    jpeg->allowoverwrite = false;
    queue.outputs.append(jpeg);
    if (!queue.saveQueue())
        return 1;

    const QString target = QDir(QFile::decodeName(argv[1])).filePath(QStringLiteral("batches/SaveAs.batch"));
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(target).absolutePath());
    // A file that stays makes the write that follows fail, which says so.
    (void)QFile::remove(target);
    if (!QFile::copy(queue.storedFilename(), target)) {
        std::fprintf(stderr, "gen_default_queues: cannot write %s\n", QFile::encodeName(target).constData());
        return 1;
    }
    return 0;
}
