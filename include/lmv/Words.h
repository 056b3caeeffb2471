// Words of the messages a user reads: a count with its noun in the form the number takes, and a
// photograph named once where the reader's reason already names it by its path.
#pragma once

#include <QString>

namespace lmv {

// "1 photo", "3 photos", "0 photos".
inline QString counted(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The readers name a file by its quoted path ("'/…/cut.jpg' is a truncated JPEG file",
// "'/…/a.png': greyscale and CMYK images are not supported"). Where the file is named already
// (a title, a line of its own), the reason says "it" instead: "it is a truncated JPEG file".
inline QString reasonWithoutPath(const QString& path, const QString& reason)
{
    const QString quoted = QLatin1Char('\'') + path + QLatin1Char('\'');
    if (reason.startsWith(quoted + QLatin1String(": ")))
        return reason.mid(quoted.size() + 2);
    if (reason.startsWith(quoted + QLatin1Char(' ')))
        return QLatin1String("it") + reason.mid(quoted.size());
    QString said = reason;
    return said.replace(quoted, QLatin1String("it"));
}

// A reason that names the file by its path once: as it is when it names the file already, else
// after the quoted path.
inline QString reasonNamingPath(const QString& path, const QString& reason)
{
    const QString quoted = QLatin1Char('\'') + path + QLatin1Char('\'');
    return reason.contains(quoted) ? reason : quoted + QLatin1String(": ") + reason;
}

}  // namespace lmv
