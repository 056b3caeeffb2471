#pragma once

#include <QSaveFile>

// QSaveFile::commit() writes out its last buffered bytes without looking at the result: on a
// disk that fills up, a file cut short would replace the old one and the save report success.
// The buffer is flushed (and checked) here first.
[[nodiscard]] inline bool commitSaveFile(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
