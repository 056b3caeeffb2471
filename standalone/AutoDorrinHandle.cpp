#include "AutoDorrinHandle.h"

#include "Environment.h"
#include "LMVPlatform.h"
#include "LmvLibraryNames.h"

#include <QDebug>

#include <vector>

namespace {

// Zero-terminated texts of 32-bit characters, as the raw library takes them; they stay
// allocated for the rest of the process.
const uint16_t* wideText(const QString& text)
{
    static std::vector<std::vector<wchar_t>> kept;
    std::vector<wchar_t> chars(size_t(text.size()) + 1, 0);
    chars.resize(size_t(text.toWCharArray(chars.data())) + 1);
    chars.back() = 0;
    kept.push_back(std::move(chars));
    return reinterpret_cast<const uint16_t*>(kept.back().data());
}

}  // namespace

AutoDorrinHandle::AutoDorrinHandle(LMVCallbackWithData* callback)
{
    const QString libPath = Environment::binDirectory() + QStringLiteral("/" LMV_RAW_LIB_NAME);
    // The support files are installed with the libraries, in the library folder.
    const QString supportPath = Environment::binDirectory() + QStringLiteral("/supportfiles");
    const QString cachePath = Environment::rawCacheLocation();
    const uint16_t* support = wideText(supportPath);
    const uint16_t* cache = wideText(cachePath);
    const QByteArray lib = libPath.toUtf8();
    qDebug() << "!(defined(Q_OS_WIN) && defined(_DEBUG))";
    qDebug() << "dorrinLibPath=" << libPath;
    qDebug() << "veltroSupportPath=" << supportPath;
    m_handle = LmvPlatformRawInit(lib.constData(), support, cache, callback);
    qDebug() << (m_handle ? "VELTRO handle OK" : "VELTRO handle NULL");
}

AutoDorrinHandle::~AutoDorrinHandle()
{
    if (m_handle)
        LmvPlatformRawTerminate(m_handle);
}
