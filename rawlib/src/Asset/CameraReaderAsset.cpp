/*
 * Creates the camera reader for a master's file once the master asset is valid, and owns it from
 * then on. run() does the waiting and leaves the creation to runInline(), which reports 0 or an
 * error code. The EXIF methods then pass a caller's list to the finished reader.
 */
#include "Asset/CameraReaderAsset.h"

#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Asset/ImageMasterAsset.h"

#include <QDebug>
#include <QFileInfo>

CameraReaderAsset::CameraReaderAsset(const AssetPtr<ImageMasterAsset>& master)
    : IoAsset(BaseAssetPtr(master), Asset::s_allocator)
{
}

CameraReaderAsset::~CameraReaderAsset() { delete reader; }

AssetPtr<ImageMasterAsset> CameraReaderAsset::imageMaster() const { return AssetPtr<ImageMasterAsset>(AssetRef(parent())); }

CameraReader* CameraReaderAsset::cameraReader() { return reader; }

bool CameraReaderAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

QString CameraReaderAsset::caption() { return QStringLiteral("CameraReader"); }

// Expects a valid master, which run() makes sure of by waiting. A second call after success
// returns 1 and leaves the existing reader alone.
int CameraReaderAsset::runInline()
{
    if (reader) {
        qDebug("CameraReader::runInline() - camera reader already exists");
        return 1;
    }
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return 1;
    const BString path = master->filePathName();
    const bool isFile = QFileInfo(path.toQString()).isFile();
    master->fileExistsHint(isFile);
    const QString camera = master->row().camera.toQString();
    // A missing file is an error except for the two generic families, whose readers are created
    // without it.
    if (!isFile && camera != QLatin1String("GenericJpeg") && camera != QLatin1String("GenericTiff"))
        return 1;
    CameraReader* made = CameraReaderFactory::createCameraReader(camera, path);
    if (!made)
        return 1;
    // The reader is built before the lock is taken, and then pointer and flag are set together, so
    // valid() does not turn true ahead of the reader.
    QMutexLocker lock(dataLock());
    reader = made;
    m_valid = true;
    return 0;
}

TMReturnStatus CameraReaderAsset::run()
{
    if (const int woken = wakeError())
        return finishRun(woken);
    AutoUser user;
    user.record(this);
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull()) {
        qDebug("CameraReaderAsset::run() no image master");
        return finishRun(1);
    }
    user.record(master.get());
    TMWaitList* list = master->waitRedispatch();
    if (!master->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    // waitRedispatch() returns its list locked; a valid master means no wait, so it is unlocked
    // here.
    list->lock()->unlock();
    const int rc = runInline();
    if (rc != 0)
        return finishRun(rc);
    touch();
    return finishRun(0);
}

void CameraReaderAsset::parseMakerAndSetupFromExif(ExifList* list)
{
    CameraReader* r = cameraReader();
    if (!r || !list)
        return;
    // The false leaves the list with the caller when this wrapper goes out of scope.
    CameraImageExifList lent(list, false);
    r->parseMaker(&lent);
    r->setupFromExif(&lent);
}

void CameraReaderAsset::setupFromExif(ExifList* list)
{
    CameraReader* r = cameraReader();
    if (!r || !list)
        return;
    CameraImageExifList lent(list, false);
    r->setupFromExif(&lent);
}

// A null reader counts as not RAW.
bool cameraReaderIsRAW(const CameraReader* reader) { return reader && reader->isRAW(); }
