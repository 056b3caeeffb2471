#pragma once
// Makes a folder refuse new files by its mode. Root ignores the mode: the step that must be
// refused runs through testsupport::runUnprivileged, as a user whom the mode binds.
#include <QFile>
#include <QString>

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder() { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

private:
    QString m_path;
};
