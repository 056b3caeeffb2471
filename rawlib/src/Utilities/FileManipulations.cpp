#include "FileManipulations.h"

#include <QFileInfo>

namespace FileManipulations {

QString composeMessageFromFilePath(const QString& format, const QString& path)
{
    QFileInfo info(path);
    return format.arg(info.fileName(), info.path());
}

} // namespace FileManipulations
