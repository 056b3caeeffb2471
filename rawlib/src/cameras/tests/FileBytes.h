#pragma once
// A test file's bytes read and written whole.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace filebytes {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    return path;
}

} // namespace filebytes
