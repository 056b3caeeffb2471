/*
 * Joins path parts with slashes and has QDir tidy the result.
 */
#include "UI/Kit/FileSystem.h"

#include <QDir>

QString FileSystem::combinePath(std::initializer_list<QString> parts, bool trailingSlash)
{
    QString joined;
    for (const QString& part : parts)
        joined += part + QLatin1Char('/');
    // cleanPath also drops the slash the loop leaves last: "a" and "b" give "a/b".
    QString path = QDir::cleanPath(joined);
    if (trailingSlash)
        path += QLatin1Char('/');
    return path;
}

QString FileSystem::combinePathWithFile(std::initializer_list<QString> parts)
{
    return combinePath(parts, false);
}
