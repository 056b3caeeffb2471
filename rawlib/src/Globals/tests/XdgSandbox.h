#pragma once
// A test program's main that points HOME and the XDG folders at a temporary folder before Qt
// looks at them, and runs the tests inside a QApplication (offscreen unless a platform is given).

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

inline QTemporaryDir& sandbox()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString sandboxPath(const QString& relative)
{
    return sandbox().path() + QLatin1Char('/') + relative;
}

// Points HOME and the XDG folders at the sandbox; call before Qt looks at them.
inline void pointXdgFoldersAtSandbox()
{
    const QByteArray root = sandbox().path().toUtf8();
    for (const char* sub : {"home", "config", "data", "cache", "shared"})
        QDir(sandbox().path()).mkpath(QString::fromLatin1(sub));
    setenv("HOME", (root + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_DATA_DIRS", (root + "/shared").constData(), 1);
}

#define LMV_XDG_SANDBOX_MAIN                                                                             \
    int main(int argc, char** argv)                                                                       \
    {                                                                                                     \
        pointXdgFoldersAtSandbox();                                                                       \
        setenv("QT_QPA_PLATFORM", "offscreen", 0); /* a platform given from outside (xcb) is kept */     \
        QApplication app(argc, argv);                                                                     \
        ::testing::InitGoogleTest(&argc, argv);                                                           \
        return RUN_ALL_TESTS();                                                                           \
    }
