/*
 * Chooses which JPEG stands for a version's thumbnail or preview, waits for it, reads its size and
 * publishes the result for tileStack(). A choice is stored before the wait, so that when the
 * source fails, the next run can step from the version's JPEG to the master's and then to none.
 * The wait-list lock guards the choice, the size and the reset flag. A reset that arrives during a
 * run only sets that flag; the run sees it at its end, drops its result and yields to start again.
 */
#include "Asset/VersionThumbAsset.h"

#include "Asset/AssetWaits.h"
#include "Commands/Commander.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/JpegRenderer.h"
#include "Asset/OriginalPreviewAsset.h"
#include "Asset/OriginalThumbAsset.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/SimpleJpegExtraPipeSettings.h"
#include "Pipe/SimpleJpegPipe.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionChildFactories.h"

namespace {

// Whether this run was woken with an error from the wait list of `source`.
bool sourceFailed(const TmTask& task, const AssetPtr<IoAsset>& source)
{
    // A wake error counts against the source when the task was blocked on it or when no blocker is
    // recorded. With another blocker, such as the version, the error is not the source's and ends
    // the run.
    if (task.wakeError() == 0 || source.isNull())
        return false;
    TmTask* on = task.blockedOn();
    return on == nullptr || on == source.get();
}

bool hasThumb(const DbID& id) { return id.db != 0 && id.id != 0; }

// Under the wait-list lock at the start of a run: a source that failed falls back a step (the
// version's JPEG to the master's, the master's to none); any other wake error is returned.
template <class Source>
int fallBackFromFailedSource(const TmTask& task, Source& state, AssetPtr<IoAsset>& source, Source fromMaster,
                             Source fromVersion, Source none)
{
    // `state` and `source` are the asset's members, so the step down lasts into later runs. One
    // failure moves one step: ThumbFromVersion becomes ThumbFromMaster, and only a second failure
    // gives ThumbNone.
    if (sourceFailed(task, source)) {
        if (state == fromMaster)
            state = none;
        else if (state == fromVersion)
            state = fromMaster;
        // Cleared so that the run looks up the source that belongs to the new state.
        source.reset();
        return 0;
    }
    return task.wakeError();
}

// Waits for the chosen JPEG and reads its size; false with `status` set to what the run returns.
bool readJpegSize(AutoUser& user, const AssetPtr<IoAsset>& source, QSize& size, TMReturnStatus& status)
{
    if (!waitAssetValid(user, source.get(), status))
        return false;
    AssetPtr<IoDataAsset> data{AssetRef(BaseAssetPtr(source))};
    // readSize() may throw a scheduler status instead of returning; it is handed on as the run's
    // own return value.
    try {
        size = JpegRenderer::readSize(data);
    } catch (const TMReturnStatus& thrown) {
        status = thrown;
        return false;
    }
    return true;
}

} // namespace

// QSize(-1, -1) marks a size that was not read, and without one there is nothing to lay tiles out
// for. The stack gets no version, so it depends on the given JPEG, size and working space alone.
AssetPtr<TileStack> simpleJpegStack(const AssetPtr<IoAsset>& source, const QSize& size, int ws)
{
    AssetPtr<IoDataAsset> data{AssetRef(BaseAssetPtr(source))};
    if (data.isNull() || size == QSize(-1, -1))
        return AssetPtr<TileStack>();
    SimpleJpegPipe* pipe = SimpleJpegPipe::instance();
    AssetPtr<TileStack> stack(
        new TileStack(*pipe, new SimpleJpegExtraPipeSettings(size), AssetPtr<VersionAsset>(), 0, true));
    // The renderer is placed at the step of the JpegSrc filter, where this pipe takes in its
    // picture.
    const int step = pipe->filter(QStringLiteral("JpegSrc"))->step();
    stack->addChildAsset(QStringLiteral("JpegRenderer"), BaseAssetPtr(new JpegRenderer(stack, step, data)));
    stack->setWorkingSpace(ws);
    return stack;
}

// ---------------------------------------------------------------- thumbnail

VersionThumbAsset::VersionThumbAsset(const AssetPtr<VersionAsset>& version)
    : Asset(BaseAssetPtr(version), Asset::s_allocator)
{
}

VersionThumbAsset::~VersionThumbAsset() = default;

bool VersionThumbAsset::valid() { return m_valid.load(); }

TMReturnStatus VersionThumbAsset::run()
{
    AutoUser user;
    int failed = 0;
    ThumbSource state;
    AssetPtr<IoAsset> source;
    {
        // The rest of the run works on local copies, so the lock is not held across lookups and
        // waits.
        QMutexLocker lock(waitList()->lock());
        failed = fallBackFromFailedSource(*this, m_state, m_source, ThumbFromMaster, ThumbFromVersion, ThumbNone);
        state = m_state;
        source = m_source;
    }
    // The version itself failed: no thumbnail this time.
    if (failed != 0)
        return finishRun(failed);

    AssetPtr<VersionAsset> version{AssetRef(parent())};
    if (version.isNull())
        return finishRun(1);
    TMReturnStatus blocked;
    if (!waitAssetValid(user, version.get(), blocked))
        return blocked;
    // Set only while the run is working: each return below clears it first.
    m_version = version;

    bool hot = false;
    {
        QMutexLocker lock(waitList()->lock());
        hot = m_hotCheck;
    }
    if (state == ThumbUndecided) {
        // Only an existing commander can name a hot version; one made here would name none.
        Commander* commander = Commander::s_instance;
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        // The live pipe needs all of these: a BecameHot reset, a commander that still names this
        // version, and a master whose file exists. Otherwise the stored JPEG is used if thumbID
        // has both halves set; {2, 0} leads to the master's.
        if (hot && commander && commander->hotVersion.get() == version.get() && !master.isNull() &&
            master->fileExists())
            state = ThumbLivePipe;
        else
            state = hasThumb(version->row().thumbID) ? ThumbFromVersion : ThumbFromMaster;
    }
    // A run that blocked on its JPEG left the source in m_source, so it is not looked up again. If
    // there is no master, the source stays null and the run still completes, with no JPEG to show.
    if (source.isNull()) {
        if (state == ThumbFromMaster) {
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            if (!master.isNull())
                source = AssetPtr<IoAsset>(AssetRef(BaseAssetPtr(master->originalThumbAsset())));
        } else if (state == ThumbFromVersion) {
            source = AssetPtr<IoAsset>(AssetRef(version->thumbJpeg()));
        }
    }
    if (state == ThumbLivePipe || state == ThumbNone)
        source.reset();

    QSize size(-1, -1);
    if (!source.isNull()) {
        {
            // Stored before the wait: if the JPEG fails, the next run needs both values to know
            // what failed and where to fall back.
            QMutexLocker lock(waitList()->lock());
            m_state = state;
            m_source = source;
        }
        if (!readJpegSize(user, source, size, blocked)) {
            m_version.reset();
            return blocked;
        }
        // The JPEG loaded but gave no size, so it is treated as no thumbnail and its source is
        // dropped below.
        if (size == QSize(-1, -1))
            state = ThumbNone;
    }
    const int ws = state == ThumbFromVersion ? 0 : 1;
    m_version.reset();

    // Locked by hand and not released here: the lock goes out with the returned status, for both
    // Yield and Done. A locker object would release it too early and let a reset slip in between
    // the check and the publication.
    waitList()->lock()->lock();
    // The result may rest on data that has changed since, so it is thrown away. Going back to
    // ThumbUndecided makes the next run choose afresh, with the current hot flag.
    if (m_resetPending) {
        m_source.reset();
        m_state = ThumbUndecided;
        m_resetPending = false;
        return TMReturnStatus(TMReturnStatus::Yield, waitList());
    }
    m_state = state;
    m_source = state == ThumbNone || state == ThumbLivePipe ? AssetPtr<IoAsset>() : source;
    m_size = size;
    m_workingSpace = ws;
    waitList()->setError(0);
    // Set after the other fields, since valid() is read without the lock.
    m_valid = true;
    return TMReturnStatus(TMReturnStatus::Done, waitList());
}

AssetPtr<TileStack> VersionThumbAsset::tileStack()
{
    if (m_source.isNull() || m_state == ThumbLivePipe)
        return AssetPtr<TileStack>();
    return simpleJpegStack(m_source, m_size, m_workingSpace);
}

// Drops the current choice and tells listeners only when the change can alter what they see. A
// valid thumbnail from the version's JPEG is announced for BecameHot or Written but not for
// SettingsEdited; one from the live pipe is announced for SettingsEdited alone. One that is not
// valid is always announced.
void VersionThumbAsset::reset(VersionAsset::ThumbChangeType change)
{
    bool announce;
    {
        QMutexLocker lock(waitList()->lock());
        // Updated even during a run, because the repeated run reads it.
        if (change == VersionAsset::BecameHot)
            m_hotCheck = true;
        else if (change == VersionAsset::BecameCold)
            m_hotCheck = false;
        // The running task still uses these fields, so they are left alone and the run deals with
        // the reset at its end.
        if (isActive()) {
            m_resetPending = true;
            return;
        }
        if (m_valid && m_state == ThumbLivePipe)
            announce = change == VersionAsset::SettingsEdited;
        else if (m_valid && m_state == ThumbFromVersion)
            announce = change == VersionAsset::BecameHot || change == VersionAsset::Written;
        else
            announce = true;
        m_valid = false;
        m_source.reset();
        m_state = ThumbUndecided;
    }
    // Sent after the lock is released, so that listeners can take it.
    if (announce)
        sendAssetChanged();
}

// ---------------------------------------------------------------- preview

VersionPreviewAsset::VersionPreviewAsset(const AssetPtr<VersionAsset>& version)
    : Asset(BaseAssetPtr(version), heavyOrDefaultAllocator())
{
}

VersionPreviewAsset::~VersionPreviewAsset() = default;

bool VersionPreviewAsset::valid() { return m_valid.load(); }

TMReturnStatus VersionPreviewAsset::run()
{
    AutoUser user;
    int failed = 0;
    PreviewSource state;
    AssetPtr<IoAsset> source;
    {
        QMutexLocker lock(waitList()->lock());
        failed = fallBackFromFailedSource(*this, m_state, m_source, PreviewFromMaster, PreviewFromVersion, PreviewNone);
        state = m_state;
        source = m_source;
    }
    // The version itself failed: no thumbnail this time.
    if (failed != 0)
        return finishRun(failed);

    AssetPtr<VersionAsset> version{AssetRef(parent())};
    if (version.isNull())
        return finishRun(1);
    TMReturnStatus blocked;
    if (!waitAssetValid(user, version.get(), blocked))
        return blocked;
    m_version = version;

    // The version's own JPEG is always tried first; PreviewFromMaster is reached only through the
    // fallback at the start of a run.
    if (state == PreviewUndecided)
        state = PreviewFromVersion;
    if (source.isNull()) {
        if (state == PreviewFromVersion) {
            source = AssetPtr<IoAsset>(AssetRef(version->previewJpeg()));
        } else if (state == PreviewFromMaster) {
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            if (!master.isNull()) {
                // The master must be valid before it is asked for its preview. If this blocks,
                // m_state already holds PreviewFromMaster from the fallback, so the next run comes
                // back to this point.
                if (!waitAssetValid(user, master.get(), blocked)) {
                    m_version.reset();
                    return blocked;
                }
                source = AssetPtr<IoAsset>(AssetRef(BaseAssetPtr(master->originalPreviewAsset())));
            }
        }
    }
    if (state == PreviewNone)
        source.reset();

    QSize size(-1, -1);
    if (!source.isNull()) {
        {
            QMutexLocker lock(waitList()->lock());
            m_state = state;
            m_source = source;
        }
        if (!readJpegSize(user, source, size, blocked)) {
            m_version.reset();
            return blocked;
        }
    }
    // Only the version's own JPEG uses working space 0; the master's uses 1, as for the thumbnail.
    const int ws = state == PreviewFromVersion ? 0 : 1;
    m_version.reset();

    // As for the thumbnail, the lock is passed on with the status and a pending reset discards the
    // result.
    waitList()->lock()->lock();
    if (m_resetPending) {
        m_source.reset();
        m_state = PreviewUndecided;
        m_resetPending = false;
        return TMReturnStatus(TMReturnStatus::Yield, waitList());
    }
    m_state = state;
    m_source = source;
    m_size = size;
    m_workingSpace = ws;
    waitList()->setError(0);
    m_valid = true;
    return TMReturnStatus(TMReturnStatus::Done, waitList());
}

AssetPtr<TileStack> VersionPreviewAsset::tileStack()
{
    // Keeps source, size and working space from the same run.
    QMutexLocker lock(waitList()->lock());
    return simpleJpegStack(m_source, m_size, m_workingSpace);
}

// Sends no change notice: VersionAsset::requestorsReady() calls this with its own locks held and
// announces the change once at its end.
void VersionPreviewAsset::reset()
{
    QMutexLocker lock(waitList()->lock());
    if (isActive()) {
        m_resetPending = true;
        return;
    }
    m_valid = false;
    m_source.reset();
}

// ---------------------------------------------------------------- the version's makers

Asset* makeVersionThumbAsset(const AssetPtr<VersionAsset>& version) { return new VersionThumbAsset(version); }

Asset* makeVersionPreviewAsset(const AssetPtr<VersionAsset>& version) { return new VersionPreviewAsset(version); }

// The reason crosses as an int and is cast back to the enum that VersionAsset::invalidateThumb()
// started from. A null pointer or an asset of another type is ignored.
void resetVersionThumb(Asset* thumb, int reason)
{
    if (auto* t = dynamic_cast<VersionThumbAsset*>(thumb))
        t->reset(VersionAsset::ThumbChangeType(reason));
}

void resetVersionPreview(Asset* preview)
{
    if (auto* p = dynamic_cast<VersionPreviewAsset*>(preview))
        p->reset();
}
