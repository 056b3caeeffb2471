// The toolkit's form of lmv/RegularFile.h: a QFile opened for reading only when its name stands
// for a regular file, looked at without waiting so that a pipe or a device cannot hold the reader.
// (A QFile opened over a descriptor loses its name, which its readers ask for; it is opened by
// name after the look, and checked to be the file looked at.)
#pragma once

#include "lmv/RegularFile.h"

#include <QFile>
#include <QString>

namespace lmv {

// Opens `file` (by its file name) for reading (`mode` may add Unbuffered); false, with the reason
// in words after "'name' " in `why` when given, for a name that cannot be opened or is no regular
// file. The name is looked at through a descriptor opened without waiting; the file is then opened
// by its name (so that it keeps its name) and must be the one looked at.
inline bool openRegular(QFile& file, QString* why = nullptr, QIODevice::OpenMode mode = QIODevice::ReadOnly)
{
    std::string reason;
    const int fd = openRegularFile(QFile::encodeName(file.fileName()).constData(), &reason);
    if (fd < 0) {
        if (why)
            *why = QString::fromStdString(reason);
        return false;
    }
    struct stat looked, opened;
    const bool ok = ::fstat(fd, &looked) == 0 && file.open(mode | QIODevice::ReadOnly) &&
                    ::fstat(file.handle(), &opened) == 0 && opened.st_dev == looked.st_dev &&
                    opened.st_ino == looked.st_ino;
    (void)::close(fd);  // a probe opened for reading: the file itself is read through the QFile
    if (!ok) {
        if (why)
            *why = QStringLiteral("cannot be read: ") + (file.isOpen() ? QStringLiteral("it was replaced while it was opened")
                                                                        : file.errorString());
        file.close();
    }
    return ok;
}

}  // namespace lmv
