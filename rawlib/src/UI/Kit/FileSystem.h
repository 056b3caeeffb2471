#pragma once
// Joining path parts, for folders and files alike.

#include <QString>

#include <initializer_list>

namespace FileSystem {
// Each part followed by "/", then cleaned; `trailingSlash` adds one "/" to the cleaned path.
QString combinePath(std::initializer_list<QString> parts, bool trailingSlash);
// A path whose last part is a file name.
QString combinePathWithFile(std::initializer_list<QString> parts);
} // namespace FileSystem
