/*
 * Writes the bytes to a QSaveFile and renames it over the target at commit. Each failure passes
 * through one lambda that fills in the reason and gives false, and returning without a commit
 * makes QSaveFile discard its temporary.
 */
#include "Rename/TextFileCommit.h"

#include <QSaveFile>

std::function<bool(const QString&)> TextFileCommit::failBeforeCommit;

bool TextFileCommit::write(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // A short write counts as a failure too, not only an error of -1.
    if (file.write(bytes) != bytes.size())
        return failed(file.errorString());
    if (failBeforeCommit && failBeforeCommit(path)) {
        file.cancelWriting();
        // After cancelWriting commit only closes the temporary: the answer is false already.
        (void)file.commit();
        return failed(QStringLiteral("the write was stopped before it was committed"));
    }
    if (!file.commit())
        return failed(file.errorString());
    return true;
}
