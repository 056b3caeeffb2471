// The toolkit's form of lmv/RegularFile.h: a QFile opened for reading only when its name stands
// for a regular file, opened without waiting so that a pipe or a device cannot hold the reader.
#pragma once

#include "lmv/RegularFile.h"

#include <QFile>
#include <QString>

namespace lmv {

// Opens `file` (by its file name) for reading (`mode` may add Unbuffered); false, with the reason
// in words after "'name' " in `why` when given, for a name that cannot be opened or is no regular
// file.
inline bool openRegular(QFile& file, QString* why = nullptr, QIODevice::OpenMode mode = QIODevice::ReadOnly)
{
    std::string reason;
    const int fd = openRegularFile(QFile::encodeName(file.fileName()).constData(), &reason);
    if (fd < 0) {
        if (why)
            *why = QString::fromStdString(reason);
        return false;
    }
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("cannot be read: ") + file.errorString();
        return false;
    }
    return true;
}

}  // namespace lmv
