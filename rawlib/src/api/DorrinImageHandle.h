#pragma once
// What the library keeps behind a handle of the exported functions, and the small helpers every
// exported function shares: text conversion, the start-up state and the guard that keeps
// exceptions of the layers beneath from crossing into the host.

#include "Asset/Asset.h"
#include "Utilities/BError.h"
#include "Asset/ProxyVersionAsset.h"
#include "Pipe/TileStack.h"

#include <QDebug>
#include <QString>

#include <exception>

struct DorrinImageHandle
{
    AssetPtr<ProxyVersionAsset> version;
    AssetPtr<TileStack> prepared;
};

namespace dorrinapi {

inline QString fromWide(const wchar_t* text)
{
    static_assert(sizeof(wchar_t) == 4, "wide texts are UTF-32");
    return text ? QString::fromUcs4(reinterpret_cast<const uint*>(text)) : QString();
}

inline QString fromLatin1(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

// A copy in the library's array allocation, released with delete[].
inline char* copyText(const QByteArray& bytes)
{
    char* copy = new char[size_t(bytes.size()) + 1];
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    copy[bytes.size()] = '\0';
    return copy;
}

// True between a completed start-up and the termination.
bool started();

// Runs an exported function's body: before the start-up, after the termination and when the
// body throws, the function's failure result comes back instead, and the exception is logged.
template <typename R, typename Body>
R guarded(const char* function, R failure, Body&& body) noexcept
{
    if (!started())
        return failure;
    try {
        return body();
    } catch (const BError& e) {
        qWarning("%s: %s", function, qPrintable(e.message()));
    } catch (const std::exception& e) {
        qWarning("%s: %s", function, e.what());
    } catch (...) {
        qWarning("%s: an unknown exception", function);
    }
    return failure;
}

template <typename Body>
void guardedVoid(const char* function, Body&& body) noexcept
{
    guarded(function, false, [&] {
        body();
        return true;
    });
}

} // namespace dorrinapi
