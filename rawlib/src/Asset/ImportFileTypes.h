#pragma once
// Which files an import takes: the reader factory must know the file's extension, and the
// library's file-type preference may narrow that to "everything but JPEG" or to the
// browse-type list.

#include <QFileInfo>

namespace ImportFileTypes {

enum Filter { AllTypes = 0, AllButJpeg = 1, BrowseTypesOnly = 2 };

// The file-type preference alone, for a file whose extension a reader supports. A filter value
// other than 0, 1 and 2 admits when `unknownAdmits` is set.
bool filterAdmits(const QFileInfo& file, int filter, bool unknownAdmits);

// Neither a folder nor a dot file, and read by some camera reader.
bool readableFile(const QFileInfo& file);

} // namespace ImportFileTypes
