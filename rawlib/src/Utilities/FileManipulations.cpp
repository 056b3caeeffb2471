#include "Utilities/FileManipulations.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace FileManipulations {

QString composeMessageFromFilePath(const QString& format, const QString& path)
{
    QFileInfo info(path);
    return format.arg(info.fileName(), info.path());
}

const QString& failedToSaveFileMessage()
{
    static const QString text = QCoreApplication::translate(
        "QObject", "Failed to store file %1 in %2. Probably insufficient filesystem permissions or not enough disk space.");
    return text;
}

const QString& failedToRemoveFileMessage()
{
    static const QString text = QCoreApplication::translate(
        "QObject", "Failed to remove existing file %1 in %2. Probably insufficient filesystem permissions.");
    return text;
}

} // namespace FileManipulations
