#pragma once
// What the developer panel tests share: screenshots on request and an ISO for generated DNGs.
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QWidget>

namespace develtests {

// With LMV_SCREENSHOT_DIR set, the widget is shown and written there as "<name>.png".
inline void saveShot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Gives the version's EXIF data an ISO (the generated DNGs carry none).
inline bool setIso(const AssetPtr<VersionAsset>& v, int iso)
{
    AutoUser user;
    if (v->waitBlock(user) != 0)
        return false;
    AssetPtr<ImageMasterAsset> m = v->imageMaster();
    if (m.isNull() || m->waitBlock(user) != 0)
        return false;
    AssetPtr<ExifAsset> e = m->exifAsset();
    if (e.isNull() || e->waitBlock(user) != 0 || !e->exifList)
        return false;
    return e->exifList->setInt(QStringLiteral("TIFFTAG_ISO"), 0, iso);
}

} // namespace develtests
