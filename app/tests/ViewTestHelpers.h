// Helpers of the image view tests: documents with sizes and an image model but no platform, and
// documents whose renderings come from a platform that loaded a given picture.
#pragma once

#include "ImageModel.h"
#include "LmvImage.h"
#include "QLMVPlatform.h"
#include "Quiet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace viewtest {

// A document of the given sizes with its image model, as the loader leaves it, without renderings.
inline SharedLmvImage document(QSize full = QSize(4000, 3000), QSize low = QSize(1000, 750))
{
    SharedLmvImage image(new LmvImage(QString(), nullptr), &QObject::deleteLater);
    image->setImageSizes(full, low);
    auto* model = new ImageModel(image.data());
    model->setSize(low, full);
    image->setImageModel(model);
    return image;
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

inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace viewtest
