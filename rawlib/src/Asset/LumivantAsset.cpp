/*
 * Measures image statistics for one version and keeps them with the correction settings.
 * LumivantAsset::run() can be entered several times: it takes the version, its image master and
 * the tiles of the chosen mip level in turn, and returns blocked at the first one that is not
 * valid. Once all are valid, LumivantData has the tiles copied into one blob and analysed by
 * lvclassic. The tile list survives between entries, and complete() releases it on every ending
 * that is not a wait.
 */
#include "Asset/LumivantAsset.h"

#include "Asset/AnonAllocator.h"
#include "Utilities/BError.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/LumivantFilter.h"
#include "Asset/MemoryManager.h"
#include "Pipe/Pipe.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QMutexLocker>
#include <QProgressDialog>

#include <algorithm>
#include <cstdlib>

// ------------------------------------------------------------------------------ variables

void LumivantVariables::defaults()
{
    tintOn = false;
    // An odd type goes with tint switched off, the same pairing setTintOption() produces for
    // options above 1.
    tintType = 3;
    tintScale = 1.0f;
    vibrancyOn = true;
    vibrancyLevel = 5;
    autoStrengthOn = true;
    autoStrengthTarget = 1;
    reserved = 0;
    autoStrengthCeiling = 65;
    contrastOn = true;
    contrastDegree = 0.95f;
    contrastMode = 1;
    blackEnhance = 12;
    sharpenOn = false;
    sharpenScale = 0.5f;
    skinToneOn = false;
    skinToneScale = 0.75f;
    skinToneBias = 0;
    skinToneBiasScale = 1.0f;
    dcfOn = false;
    dcfMode = 0;
    dcfDiffusion = false;
}

// Floats are compared exactly, so the smallest change in a scale counts as a difference, and a NaN
// makes a record differ even from itself.
bool LumivantVariables::operator!=(const LumivantVariables& o) const
{
    return !(tintOn == o.tintOn && tintType == o.tintType && tintScale == o.tintScale && vibrancyOn == o.vibrancyOn &&
             vibrancyLevel == o.vibrancyLevel && autoStrengthOn == o.autoStrengthOn &&
             autoStrengthTarget == o.autoStrengthTarget && reserved == o.reserved &&
             autoStrengthCeiling == o.autoStrengthCeiling && contrastOn == o.contrastOn &&
             contrastDegree == o.contrastDegree && contrastMode == o.contrastMode && blackEnhance == o.blackEnhance &&
             sharpenOn == o.sharpenOn && sharpenScale == o.sharpenScale && skinToneOn == o.skinToneOn &&
             skinToneScale == o.skinToneScale && skinToneBias == o.skinToneBias &&
             skinToneBiasScale == o.skinToneBiasScale && dcfOn == o.dcfOn && dcfMode == o.dcfMode &&
             dcfDiffusion == o.dcfDiffusion);
}

// A cancelled dialog answers 1 before its bar is moved; otherwise the answer is the value of the
// cancel flag, or 0 without one. gatherStatistics() sets neither pointer, so its analysis gets 0
// on each call.
int lumivantProgress(int done, int total, void* data)
{
    if (!data)
        return 0;
    auto* caller = static_cast<LVCallerData_tag*>(data);
    if (caller->progressDialog) {
        if (caller->progressDialog->wasCanceled())
            return 1;
        caller->progressDialog->setMaximum(total);
        caller->progressDialog->setValue(done);
    }
    return caller->cancelFlag ? *caller->cancelFlag : 0;
}

// ------------------------------------------------------------------------------ data

LumivantData::~LumivantData() { lvclassic::FreeImageParam(statistics); }

// Replaces the settings without touching the statistics: gatherStatistics() passes none of these
// values to the analysis, so a new setting needs no new measurement.
void LumivantData::setLumivantVariables(const LumivantVariables& v)
{
    if (v != variables)
        variables = v;
}

// Option 0 gives type 0, option 1 gives type 2, and anything else, negative numbers included,
// gives type 3.
int LumivantData::mapTintOption(int option)
{
    if (option == 0)
        return 0;
    if (option == 1)
        return 2;
    return 3;
}

void LumivantData::setTintOption(int option)
{
    variables.tintType = mapTintOption(option);
    // Even types switch tint on: options 0 and 1 become types 0 and 2 and enable it, while option
    // 2 becomes type 3 and disables it.
    variables.tintOn = variables.tintType % 2 == 0;
}

// Replaces the record in `statistics`, which this object owns. On failure the old record is gone
// as well and the pointer stays null, so a false return never leaves earlier results behind.
bool LumivantData::gatherStatistics(TileProcessingRect* rect, QSize& size)
{
    LVCallerData_tag caller;
    caller.rect = rect;
    caller.x1 = 0;
    caller.y1 = 0;
    // The corners are inclusive: a width of 800 gives columns 0 to 799.
    caller.x2 = size.width() - 1;
    caller.y2 = size.height() - 1;
    lvclassic::FreeImageParam(statistics);
    // Cleared at once, because the early return below would otherwise leave a freed pointer for
    // the destructor to free again.
    statistics = nullptr;
    lvclassic::LUMIVANTIMAGEBLOB blob{};
    if (LumivantFilter::copyToLmvImage(&blob, caller) != 0) {
        qDebug("LumivantData - Couldn't copyToLmvImage");
        return false;
    }
    bool ok = true;
    try {
        statistics = lvclassic::CalcImageBlobParam(&blob, lumivantProgress, &caller);
        if (!statistics) {
            qDebug("LumivantData::gatherStatistics CalcImageBlobParam returned NULL");
            ok = false;
        }
    } catch (...) {
        qDebug("LumivantData::gatherStatistics CalcImageBlobParam error");
        statistics = nullptr;
        ok = false;
    }
    free(blob.pData);
    blob.pData = nullptr;
    return ok;
}

// Two null pointers are equal, and one null differs from any record. Otherwise each group is
// checked even after a mismatch, so the log names every group that differs and not just the first.
bool isEqual(const lvclassic::LVIMAGEPARAM* a, const lvclassic::LVIMAGEPARAM* b)
{
    if (!a || !b)
        return a == b;
    bool same = true;
    auto check = [&](bool equal, const char* line) {
        if (!equal) {
            qDebug("%s", line);
            same = false;
        }
    };
    check(!memcmp(a->bNeedTintCorrectionArray, b->bNeedTintCorrectionArray, sizeof(a->bNeedTintCorrectionArray)),
          "difference in bNeedTintCorrectionArray");
    // Compared by value and not with memcmp, so 0.0 and -0.0 count as equal.
    bool tint = true;
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 3; ++k)
            tint = tint && a->tint_corr_1a[m][k] == b->tint_corr_1a[m][k];
    check(tint, "difference in tint_corr_1a");
    check(!memcmp(a->iTCC, b->iTCC, sizeof(a->iTCC)), "difference in iTCC");
    check(!memcmp(a->iTopClip, b->iTopClip, sizeof(a->iTopClip)), "difference in iTopClip");
    check(!memcmp(a->iRecommendedStrength, b->iRecommendedStrength, sizeof(a->iRecommendedStrength)),
          "difference in iRecommendedStrength");
    check(a->blackLevel == b->blackLevel && a->contrastReady == b->contrastReady &&
              a->contrastLow == b->contrastLow && a->contrastHigh == b->contrastHigh &&
              a->mapWidth == b->mapWidth && a->mapHeight == b->mapHeight,
          "difference in single vars");
    return same;
}

// ------------------------------------------------------------------------------ asset

Allocator* LumivantAsset::s_allocator = nullptr;

Allocator* LumivantAllocatorRegistration::createAllocator()
{
    return new CachingAllocator(&LumivantAsset::s_allocator, 2, 2, 4, false, QStringLiteral("Lumivant"));
}

static AllocatorRegistration s_lumivantAllocatorRegistration(&LumivantAllocatorRegistration::createAllocator);

namespace {
// The allocator slot may still be empty when the first asset is made. Asking for the manager runs
// the registered factories, and if the slot is empty even then, the general asset allocator is
// used.
Allocator* lumivantAllocator()
{
    if (!LumivantAsset::s_allocator)
        MemoryManager::instance();
    return LumivantAsset::s_allocator ? LumivantAsset::s_allocator : Asset::s_allocator;
}

int lastPipeStep()
{
    Pipe* pipe = Pipe::instance();
    return pipe ? std::max(0, pipe->filterCount() - 1) : 0;
}

// Records the asset with the user, then tests it. For a valid asset the wait list's lock is
// released here; for one that is not valid the list goes into the blocked status without being
// unlocked, so the caller must return that status.
bool take(Asset* asset, AutoUser& user, TMReturnStatus& blocked)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    if (!asset->valid()) {
        blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    return true;
}
} // namespace

LumivantAsset::LumivantAsset(AssetPtr<VersionAsset> version, int step, bool applyCrop)
    : Asset(version, lumivantAllocator()), m_applyCrop(applyCrop)
{
    const int last = lastPipeStep();
    // Any step outside the pipe means the last one: with 12 filters, both -1 and 40 become 11. The
    // step has to be settled before the call below, which asks for image sizes at m_step.
    m_step = step < 0 || step > last ? last : step;
    calculateMIPAndROI();
}

// Tiles are left here only if the asset is destroyed between a blocked run and its next entry,
// since complete() empties the list.
LumivantAsset::~LumivantAsset()
{
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
}

AssetPtr<VersionAsset> LumivantAsset::version() const { return AssetPtr<VersionAsset>(AssetRef(parent())); }

// The last level that passes wins, and level 0 is the fallback when none does. For 6000x4000
// halved at each level, level 2 has 1,500,000 pixels and level 3 only 375,000, so 2 is chosen. A
// level without a stack keeps the default QSize of -1 by -1, whose product of 1 cannot pass.
int LumivantAsset::chooseMip(const QSize sizes[5])
{
    int choice = 0;
    for (int level = 0; level <= 4; ++level)
        if (qint64(sizes[level].width()) * sizes[level].height() > kMinimumPixels - 1) // panoramas pass 2^31
            choice = level;
    return choice;
}

void LumivantAsset::calculateMIPAndROI()
{
    AssetPtr<VersionAsset> ver = version();
    if (ver.isNull())
        return;
    QSize sizes[5];
    for (int level = 0; level <= 4; ++level) {
        AssetPtr<TileStack> stack = ver->tileStack(level, m_applyCrop);
        if (!stack.isNull())
            sizes[level] = stack->sizeAt(m_step);
    }
    m_mip = chooseMip(sizes);
    m_stack = ver->tileStack(m_mip, m_applyCrop);
    const QSize size = m_stack.isNull() ? QSize() : m_stack->sizeAt(m_step);
    // QRect's right and bottom are inclusive, hence the -1. Without a stack the size is -1 by -1,
    // which puts both edges at -2 and leaves the rectangle empty.
    m_roi.setRight(m_roi.left() + size.width() - 1);
    m_roi.setBottom(m_roi.top() + size.height() - 1);
}

// Levels outside 0 to 4 are ignored. The stack and region are refreshed even for the current
// level, but the statistics are marked invalid only when the level really changes.
void LumivantAsset::setMip(int level)
{
    if (level < 0 || level > 4)
        return;
    const int previous = m_mip;
    m_mip = level;
    AssetPtr<VersionAsset> ver = version();
    m_stack = ver.isNull() ? AssetPtr<TileStack>() : ver->tileStack(level, m_applyCrop);
    const QSize size = m_stack.isNull() ? QSize() : m_stack->sizeAt(m_step);
    m_roi.setRight(m_roi.left() + size.width() - 1);
    m_roi.setBottom(m_roi.top() + size.height() - 1);
    if (level != previous)
        m_isValid = false;
}

TMReturnStatus LumivantAsset::complete(int error)
{
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!tile.isNull())
            tile->removeDependent(this);
    m_tiles.clear();
    return finishRun(error);
}

TMReturnStatus LumivantAsset::run()
{
    // Held until run() returns, on the blocked paths too.
    QMutexLocker lock(dataLock());
    const int previous = wakeError();
    // A stale revision is the one wake error that does not end the run; the steps below are then
    // simply tried again.
    if (previous != 0 && previous != StackTile::kStaleRevision)
        return complete(previous);

    AutoUser user;
    TMReturnStatus blocked;
    AssetPtr<VersionAsset> ver = version();
    // The scheduler takes no exception from a run: the failure goes on the wait list instead.
    if (ver.isNull()) {
        qDebug("Lumivant statistics can't validate version");
        return complete(IBError::InvalidTile);
    }
    if (!take(ver.get(), user, blocked))
        return blocked;
    AssetPtr<ImageMasterAsset> master = ver->imageMaster();
    if (master.isNull()) {
        qDebug("Lumivant statistics can't validate image master");
        return complete(IBError::InvalidTile);
    }
    if (!take(master.get(), user, blocked))
        return blocked;

    // Filled on the first entry only. Later entries reuse the list, so this asset is not added to
    // a tile twice, and every tile has it as a dependent before the first one is tested.
    if (m_tiles.isEmpty()) {
        calculateMIPAndROI();
        if (m_stack.isNull())
            return complete(1024);
        m_stackRevision = m_stack->revision();
        m_tiles = m_stack->tilesIn(m_roi, m_step);
        for (const AssetPtr<StackTile>& tile : m_tiles)
            tile->addDependent(this, 1000);
    }
    for (const AssetPtr<StackTile>& tile : m_tiles)
        if (!take(tile.get(), user, blocked))
            return blocked;

    // The inner block destroys the processing rectangle and its copy of the list before complete()
    // detaches from the tiles.
    bool failed = false;
    {
        QList<AssetPtr<StackTile>> tiles = m_tiles;
        TileProcessingRect rect(tiles, m_stack->tileSize(), m_stack->tilePad());
        QSize size(m_roi.right() + 1 - m_roi.left(), m_roi.bottom() + 1 - m_roi.top());
        if (m_stack->revision() == m_stackRevision && !m_data.gatherStatistics(&rect, size)) {
            qDebug("Lumivant - statistics gathering failed");
            failed = true;
        }
    }
    if (failed)
        return complete(1024);
    m_isValid = true;
    touch();
    return complete(0);
}

Asset* makeLumivantAsset(const AssetPtr<VersionAsset>& version, int step, bool applyCrop)
{
    return new LumivantAsset(version, step, applyCrop);
}
