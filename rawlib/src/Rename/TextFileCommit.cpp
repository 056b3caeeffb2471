#include "Rename/TextFileCommit.h"

#include <QSaveFile>

std::function<bool(const QString&)> TextFileCommit::failBeforeCommit;

bool TextFileCommit::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || (failBeforeCommit && failBeforeCommit(path))) {
        file.cancelWriting();
        // After cancelWriting commit only closes the temporary: the answer is false already.
        (void)file.commit();
        return false;
    }
    return file.commit();
}
