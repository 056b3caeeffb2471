// Helpers of the loader tests: the staged engine as the platform's library folder, documents
// over copies of the test photographs, and waiting for futures and conditions on the GUI
// thread.
#pragma once

#include "Environment.h"
#include "ImageLoader.h"
#include "LmvImage.h"
#include "QLMVPlatform.h"
#include "Quiet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace loadertest {

inline QString photo(const char* name) { return QStringLiteral(LMV_TESTDATA_DIR "/photos/") + name; }

// The platform objects the loader creates find the staged engine through these.
inline void useStagedEngine()
{
    Environment::setProductId("Lumivant Omnis v3");
    Environment::setBinDirectory(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant"));
    Environment::setWorkDirectory(QDir::tempPath());
}

// Until `done` holds, with no time limit (the test's own ends a wait for what never comes).
inline bool waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return true;
}

using quiet::drain;
using quiet::drainEvents;
using quiet::fireSingleShots;

template <typename T>
bool settle(const QFuture<T>& f)
{
    return waitFor([f] { return f.isFinished(); });
}

inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline SharedLmvImage document(const QString& path)
{
    return SharedLmvImage(new LmvImage(path, nullptr), &QObject::deleteLater);
}

inline int platformsOf(const SharedLmvImage& image) { return image->findChildren<QLMVPlatform*>().size(); }

inline double psnr(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size() || x.isNull())
        return 0.0;
    double sum = 0.0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar* p = x.constScanLine(r);
        const uchar* q = y.constScanLine(r);
        for (int i = 0; i < 3 * x.width(); ++i) {
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace loadertest
