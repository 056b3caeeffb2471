#pragma once
// Output names of batch items in flight, reserved process-wide: two items that would take the
// same free name get different ones, and no output replaces another. A name is reserved from the
// moment it is chosen until its writer has finished.

#include <QString>

namespace BatchOutputNames {
// `path` itself when it is neither on disk nor reserved, else the first free numbered variant
// ("name_1.ext", "name_2.ext", ...); reserves it.
QString reserveUnique(const QString& path);
void release(const QString& path);
bool isReserved(const QString& path);
}
