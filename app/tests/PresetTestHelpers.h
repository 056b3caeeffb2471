// Small helpers of the preset tests: files in a temporary folder, reading them back and the
// golden files beside the tests.
#pragma once

#include "PresetFile.h"
#include "PresetGroup.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace presettest {

inline QString goldenPath(const char* name)
{
    return QStringLiteral(LMV_APP_TEST_DATA "/") + QLatin1String(name);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A read file whose groups are deleted with it.
struct OwnedFile {
    explicit OwnedFile(const PresetFile& f) : file(f) {}
    ~OwnedFile() { qDeleteAll(file.groups()); }
    OwnedFile(const OwnedFile&) = delete;
    PresetFile file;
};

inline std::unique_ptr<OwnedFile> read(const QString& path, bool builtIn = false, bool icons = true)
{
    return std::make_unique<OwnedFile>(PresetFile::fromFile(path, builtIn, icons));
}

// A whole document: the declaration and a "profiles" root around `body`.
inline std::unique_ptr<OwnedFile> readText(const QTemporaryDir& dir, const QByteArray& body, bool icons = true)
{
    const QString path = dir.filePath(QStringLiteral("in.preset"));
    writeAll(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles>" + body + "</profiles>");
    return read(path, false, icons);
}

}  // namespace presettest
