/*
 * Reads a TIFF master through libtiff, whose I/O callbacks here work on a QFile. openSource waits
 * for the camera reader and EXIF, opens the file and has TiffRows check its layout; readScanline
 * then takes rows from TiffRows in order, and closeSource releases everything. The outcome is left
 * in m_state: 2 once rows can be read, 5 together with a code in m_error on failure.
 */
#include "Pipe/TiffRenderer.h"
#include "lmv/RegularQFile.h"

#include "Utilities/BString.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Pipe/PipeFilter.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"

#include <QDebug>
#include <QFile>

namespace {

tmsize_t fileRead(thandle_t h, void* buf, tmsize_t n) { return static_cast<QFile*>(h)->read(static_cast<char*>(buf), n); }
tmsize_t fileWrite(thandle_t, void*, tmsize_t) { return -1; }
// The offset is unsigned, so a step back arrives as a wrapped value and the cast to qint64
// restores its sign: with SEEK_END, -8 in a 100-byte file gives 92.
toff_t fileSeek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<QFile*>(h);
    qint64 pos = qint64(off);
    if (whence == SEEK_CUR)
        pos += f->pos();
    else if (whence == SEEK_END)
        pos += f->size();
    if (pos < 0 || !f->seek(pos))
        return toff_t(-1);
    return toff_t(pos);
}
int fileClose(thandle_t h)
{
    auto* f = static_cast<QFile*>(h);
    f->close();
    delete f;
    return 0;
}
toff_t fileSize(thandle_t h) { return toff_t(static_cast<QFile*>(h)->size()); }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

} // namespace

// Static because the constructor calls it before the base class is built. A null stack or a pipe
// without the filter gives -1.
int TiffRenderer::stepOf(const AssetPtr<TileStack>& stack)
{
    if (stack.isNull())
        return -1;
    PipeFilter* f = stack->pipe().filter(QStringLiteral("TiffSrc"));
    return f ? f->step() : -1;
}

TiffRenderer::TiffRenderer(const AssetPtr<TileStack>& stack)
    : RingSourceRenderer(stack, stepOf(stack),
                         MemoryManager::instance()->getAllocatorByName(QStringLiteral("UncompressedRawData")), 1018)
{
}

// Called here because a base destructor could no longer reach this class's override.
TiffRenderer::~TiffRenderer() { closeSource(); }

TMResource* TiffRenderer::resource() const { return ResourceManager::io(); }

// True means only that the task is blocked on the list in status; success and failure both return
// false and differ in m_state.
bool TiffRenderer::openSource(TMReturnStatus& status)
{
    AssetPtr<VersionAsset> version = m_held.isNull() ? AssetPtr<VersionAsset>() : m_held->version();
    AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
    AssetPtr<CameraReaderAsset> reader = master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset();
    AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
    // Queued tiles are released with the error too: left alone they would wait for ever.
    if (reader.isNull() || exif.isNull()) {
        qDebug() << (reader.isNull() ? "TiffRenderer::run() - no camera reader" : "TiffRenderer::run() - no exif");
        m_error = 1;
        m_state = 5;
        return false;
    }
    for (Asset* dep : {static_cast<Asset*>(reader.get()), static_cast<Asset*>(exif.get())}) {
        if (!dep->valid()) {
            // A reader or EXIF that failed would otherwise be run again without end.
            if (dep->waitList()->isComplete() && dep->waitList()->error() != 0) {
                m_error = 1;
                m_state = 5;
                return false;
            }
            // The list comes back locked, and validity is asked again under that lock so that an
            // asset finished in between is not waited for. When blocking, the lock stays held.
            TMWaitList* list = dep->waitRedispatch();
            if (!dep->valid()) {
                status = TMReturnStatus(TMReturnStatus::Blocked, list);
                return true; // state stays 1: starts over when it completes
            }
            list->lock()->unlock();
        }
    }
    {
        QMutexLocker lock(reader->dataLock());
        reader->parseMakerAndSetupFromExif(exif->exifList);
    }

    const QString path = master->filePathName();
    auto* file = new QFile(path);
    if (!lmv::openRegular(*file)) {
        delete file;
        master->fileExistsHint(false);
        m_error = 1020;
        m_state = 5;
        return false;
    }
    master->fileExistsHint(true);
    m_file = file;
    m_reason.clear();
    m_why.clear();
    // The handlers write to m_reason for as long as the handle lives, so it is a member and is
    // cleared before the open.
    TIFFOpenOptions* options = TiffRows::openOptions(&m_reason);
    m_tiff = TIFFClientOpenExt(path.toLocal8Bit().constData(), "rmC", static_cast<thandle_t>(file), fileRead,
                               fileWrite, fileSeek, fileClose, fileSize, noMap, noUnmap, options);
    TIFFOpenOptionsFree(options);
    // After a failed open m_file is still set, since libtiff does not close the file then;
    // closeSource deletes it.
    if (!m_tiff) {
        // Refused by libtiff: no tag is read from a missing handle.
        m_why = m_reason;
        m_error = 1019;
        m_state = 5;
        return false;
    }
    m_file = nullptr; // the handle owns it now
    // Damage the directory gave rise to (a tag cut off) refuses the file as the strips' does.
    m_why = m_rows.begin(m_tiff, &m_reason);
    if (!m_why.isEmpty()) {
        m_error = 1019;
        m_state = 5;
        return false;
    }
    // The format is that of the rows TiffRows delivers, not of the file: 32-bit float RGB is
    // announced as 2 bytes a sample, 6 a pixel.
    setSourceFormat(int(m_rows.width()), int(m_rows.height()), m_rows.samples(), m_rows.bytesPerSample());
    m_state = 2;
    return false;
}

bool TiffRenderer::readScanline(uint8_t* row)
{
    if (!m_tiff)
        return false;
    if (m_rows.next(row))
        return true;
    // A failed next leaves its row unchanged, so strip() names the failing strip: with 16 rows a
    // strip, row 40 gives strip 2.
    m_why = QStringLiteral("strip %1: %2")
                .arg(QString::number(m_rows.strip()),
                     m_reason.isEmpty() ? QStringLiteral("its data cannot be read") : m_reason);
    return false;
}

void TiffRenderer::closeSource()
{
    // Must precede TIFFClose, as it ends the RGBA reading state begun on the handle.
    m_rows.end();
    if (m_tiff) {
        TIFFClose(m_tiff); // closes and deletes the file
        m_tiff = nullptr;
    }
    delete m_file;
    m_file = nullptr;
}

void TiffRenderer::logError()
{
    if (m_why.isEmpty())
        qDebug() << "TiffRenderer: error";
    else
        qDebug().noquote() << "TiffRenderer: error:" << m_why;
}

Asset* makeTiffRenderer(const AssetPtr<TileStack>& stack) { return new TiffRenderer(stack); }
