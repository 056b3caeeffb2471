#pragma once
#include <QString>

namespace FileManipulations {
// `format` with %1 the path's file name and %2 its folder.
QString composeMessageFromFilePath(const QString& format, const QString& path);
// The store and remove failure texts, %1 the file name and %2 its folder.
const QString& failedToSaveFileMessage();
const QString& failedToRemoveFileMessage();
}
