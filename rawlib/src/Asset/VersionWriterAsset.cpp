/*
 * Renders a version's thumbnail and preview as JPEG, storing the first in the catalogue and the
 * second as a file. run() waits in turn for each asset it needs and returns a blocked status when
 * one is not ready. A later pass starts from the top again, so the container and both outputs are
 * kept in members until the work is done. The version's dirty flag, which valid() reads, is
 * cleared only once the thumbnail's transaction has been committed.
 */
#include "Asset/VersionWriterAsset.h"

#include "Asset/AssetWaits.h"
#include "Catalogue/AssetDB.h"
#include "Asset/AssetManager.h"
#include "DbManager/Database.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/JpegOutputAsset.h"
#include "Asset/PathAsset.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostPipe.h"
#include "Pipe/SDKCMFilter.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionJpegAssets.h"

#include <QDataStream>
#include <QDebug>
#include <QReadLocker>
#include <QSaveFile>

namespace {

// A missing stack gives an invalid QSize, -1 by -1. Both level choosers then settle on level 0,
// since -1 fits within 512 for the thumbnail and is below 512 for the preview.
QSize stackSize(const AssetPtr<VersionAsset>& version, int level)
{
    AssetPtr<TileStack> stack = version->tileStack(level);
    return stack.isNull() ? QSize() : stack->size();
}

// The profile the version's render is in. A version whose main layer names a working space is
// rendered into it by the main pipe's last colour step; taken for linear data, it would be
// encoded a second time.
BString renderProfile(const AssetPtr<VersionAsset>& version)
{
    ProcessingSettings* ps = version->processingSettingsAcquire();
    if (!ps)
        return BString(QStringLiteral("Kestravon Linear RGB.icc"));
    const BString profile = SDKCMFilter::outputProfile(*ps);
    version->processingSettingsRelease(ps);
    return profile;
}

} // namespace

VersionWriterAsset::VersionWriterAsset(const BaseAssetPtr& version) : IoAsset(version, heavyOrDefaultAllocator()) {}

VersionWriterAsset::~VersionWriterAsset() = default;

AssetPtr<VersionAsset> VersionWriterAsset::version() { return AssetPtr<VersionAsset>(AssetRef(parent())); }

// There is no flag of its own here: making the version dirty makes this writer invalid, and
// setDirty(false) at the end of run() makes it valid again. A writer whose parent is gone counts
// as valid.
bool VersionWriterAsset::valid()
{
    AssetPtr<VersionAsset> v = version();
    return v.isNull() || !v->isDirty();
}

// Halves the longer side until it fits 512 or level 4 is reached. 4000 x 3000 goes 4000, 2000,
// 1000, 500 and returns 3; a side of 20000 stops at 4, where it is still 1250.
int VersionWriterAsset::thumbnailLevel(const QSize& full)
{
    int m = qMax(full.width(), full.height());
    int level = 0;
    for (;;) {
        if (m <= 512)
            break;
        if (++level == 4)
            break;
        m /= 2;
    }
    return level;
}

AssetPtr<JpegOutputAsset> VersionWriterAsset::makeOutput(const AssetPtr<VersionAsset>& version, int level,
                                                         int quality)
{
    return renderJpeg(version, level, quality, 0);
}

// The tile stack takes the version's render from its own profile to working space `space`, and the
// JPEG output encodes that stack. The input profile has to name the space the render is really in.
AssetPtr<JpegOutputAsset> VersionWriterAsset::renderJpeg(const AssetPtr<VersionAsset>& version, int level,
                                                         int quality, int space)
{
    AssetPtr<JpegOutputAsset> output(new JpegOutputAsset(BaseAssetPtr()));
    auto* extra = new PostImageExtraPipeSettings;
    extra->inputProfile = renderProfile(version);
    extra->outputProfile = ICCManager::workingSpace(space);
    AssetPtr<TileStack> stack(new TileStack(*PostPipe::instance(), extra, version, level, true));
    output->setImage(stack);
    output->setQuality(quality);
    return output;
}

TMReturnStatus VersionWriterAsset::run()
{
    if (const int woken = wakeError())
        return finishRun(woken);
    m_rewriteRequested.store(false);
    AutoUser user;
    TMReturnStatus blocked;

    AssetPtr<VersionAsset> v = version();
    AssetPtr<ImageMasterAsset> master;
    if (!waitVersionAndMaster(*this, v, user, master, blocked))
        return blocked;
    if (!master->fileExists())
        return finishRun(1);
    AssetPtr<PathAsset> masterFolder = master->pathAsset();
    if (!masterFolder.isNull() && !waitAssetValid(user, masterFolder.get(), blocked))
        return blocked;

    if (!v->hasSettingsAsset()) {
        qDebug("No Sa!!!");
    } else {
        AssetPtr<SettingsAsset> settings = v->settingsAsset();
        if (!waitAssetValid(user, settings.get(), blocked))
            return blocked;
        // A preview of settings the catalogue refused would show what it does not hold: the
        // settings stay live and dirty, and the next write of them runs this again.
        if (settings->isDirty() && !settings->write(BaseAssetPtr(this))) {
            qWarning().noquote() << QStringLiteral("The settings of '%1' could not be stored in the catalog, so its "
                                                   "preview was not made: %2")
                                        .arg(master->filePathName().toQString(), settings->writeFailure());
            return finishRun(1);
        }
    }

    // False means the run has to wait for the container; true with a null container means there is
    // none to write to, which is an error.
    if (!previewContainer(*v, user, m_container, blocked))
        return blocked;
    if (m_container.isNull())
        return finishRun(1);
    AssetPtr<PathAsset> folder = m_container->pathAsset();
    if (folder.isNull())
        return finishRun(1);
    if (!waitAssetValid(user, folder.get(), blocked))
        return blocked;

    try {
        // Made only when null, so a resumed pass goes on with the outputs it already has. A
        // TMReturnStatus thrown in here ends the pass with that status; a thumbnail output
        // assigned before it is kept.
        if (m_thumbOutput.isNull())
            m_thumbOutput = makeOutput(v, thumbnailLevel(stackSize(v, 0)), 75);
        if (m_previewOutput.isNull())
            m_previewOutput =
                makeOutput(v, previewLevel([&](int level) { return stackSize(v, level).width(); }), 80);
    } catch (const TMReturnStatus& status) {
        return status;
    }
    if (!waitAssetValid(user, m_thumbOutput.get(), blocked))
        return blocked;
    if (!waitAssetValid(user, m_previewOutput.get(), blocked))
        return blocked;

    if (m_previewOutput->size() != 0) {
        QReadLocker paths(&PathAsset::s_rwlock);
        const QString name = v->getPreviewFileName(folder).toQString();
        // Written beside the old preview and renamed over it: a cut-off file would load as a
        // valid preview.
        QSaveFile file(name);
        if (!name.isEmpty() && file.open(QIODevice::WriteOnly)) {
            QDataStream stream(&file);
            // Without commit() QSaveFile discards its temporary file and the old preview stays.
            // That is only logged: `stored` depends on the thumbnail's transaction alone.
            if (!m_previewOutput->writeOutput(stream) || stream.status() != QDataStream::Ok || !file.commit())
                qDebug().noquote() << QStringLiteral("VersionWriterAsset::run() - preview not written to \"%1\"").arg(name);
        }
    }
    user.clear();

    bool stored = true;
    {
        QMutexLocker lock(dataLock());
        VersionTableItem row = v->row();
        AssetManager* assets = AssetManager::instance();
        {
            // The new Thumb row and the Version row naming it are stored together or not at all.
            BSqlQuery query(row.id.db, true);
            TransactionLevel level(query);
            bool added = false;
            if (m_thumbOutput->size() != 0) {
                ThumbTable::ThumbTableData blob;
                // The blob borrows the output's buffer, so m_thumbOutput has to live until the
                // table call has returned; it is reset further down.
                blob.data = reinterpret_cast<unsigned char*>(const_cast<char*>(m_thumbOutput->data()));
                blob.size = quint32(m_thumbOutput->size());
                // A zero in either half of the id means the version has no Thumb row yet. Only a
                // new row changes the Version row; an existing one is updated in place under the
                // same id.
                if (row.thumbID.db == 0 || row.thumbID.id == 0) {
                    const DbID id = assets->thumbTable.addThumb(blob, row.id.db);
                    stored = id.isValid();
                    if (stored) {
                        row.thumbID = id;
                        added = true;
                    }
                } else {
                    stored = assets->thumbTable.updateThumb(row.thumbID, blob);
                }
            }
            if (stored && added)
                stored = assets->versionTable.updateItem(row);
            if (stored)
                stored = level.commit();
            else
                (void)level.rollback(); // failing already; the handle logs a refused one
            // Done only after the commit, so the version in memory never names a Thumb row that
            // was rolled back.
            if (stored && added)
                v->setRow(row);
        }
        // Dropped whether or not the store succeeded: the next run finds null members and renders
        // again instead of reusing old output.
        m_thumbOutput->setImage(AssetPtr<TileStack>());
        m_previewOutput->setImage(AssetPtr<TileStack>());
        m_thumbOutput.reset();
        m_previewOutput.reset();
        m_container.reset();
        if (stored) {
            v->invalidateThumb(VersionAsset::Written);
            v->setDirty(false);
        }
    }
    // A thumbnail the catalogue did not take is no write: the version stays dirty for the next one.
    if (!stored) {
        qDebug("VersionWriterAsset::run() - the thumbnail could not be stored");
        return finishRun(1);
    }
    if (Allocator* a = allocator())
        a->touchAsset(this);
    return finishRun(0);
}
