#pragma once
// A host of the staged raw library, as the suite is one: the library is opened with the
// platform layer's LmvPlatformRawInit and every call goes through dlsym. The process has no Qt
// application object, and its folders are temporary.

#include <cstddef>
#include <cstdint>

// The library's own records, beside the bridge's (which LMVRawEngine.h brings in).
namespace lib {
#include "../DorrinApi.h"
}

#include "LMVPlatform.h"
#include "LMVRawEngine.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace rawhost {

inline QTemporaryDir& root()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString folder(const QString& name)
{
    const QString path = root().path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

inline std::string stagedLibrary() { return std::string(LMV_STAGE_DIR) + "/lib/lumivant/" + "libdorrinsdk.so"; }
inline QString supportFolder() { return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"); }

inline std::wstring wide(const QString& text) { return text.toStdWString(); }

// The library opened and started by the bridge, once per process.
inline LMVLIBHANDLE& library()
{
    static LMVLIBHANDLE handle = nullptr;
    return handle;
}

inline LMVLIBHANDLE start(const LMVCallbackWithData* callback = nullptr)
{
    const std::wstring support = wide(supportFolder());
    const std::wstring cache = wide(folder(QStringLiteral("rawcache")));
    return LmvPlatformRawInit(stagedLibrary().c_str(), reinterpret_cast<const uint16_t*>(support.c_str()),
                              reinterpret_cast<const uint16_t*>(cache.c_str()), callback);
}

template <typename F>
F fn(const char* name)
{
    return reinterpret_cast<F>(dlsym(library(), name));
}

// The path form the bridge hands LmvPlatformRawIsSupported and initWithFile: UTF-32 bytes.
struct WidePath
{
    explicit WidePath(const QString& path) : text(path.toStdWString()) {}
    const char* bytes() const { return reinterpret_cast<const char*>(text.c_str()); }
    std::wstring text;
};

// Sets up the folders before Qt reads them and runs the tests without an application object.
inline int run(int argc, char** argv)
{
    const QByteArray base = root().path().toUtf8();
    for (const char* sub : {"home", "config", "data", "cache"})
        QDir(root().path()).mkpath(QString::fromLatin1(sub));
    setenv("HOME", (base + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace rawhost
