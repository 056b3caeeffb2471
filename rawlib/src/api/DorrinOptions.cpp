// The raw development options a host sets on a handle before it prepares the image, the white
// balance read back, and the click white balance on a neutral spot. Every change goes into the
// base layer of the proxy's settings and ends with a push, so the next render uses it.

#include "api/DorrinApi.h"
#include "Options/OptionIds.h"
#include "api/DorrinImageHandle.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/BImage.h"
#include "Settings/XmpOptions.h"

#include <QMap>
#include <QTransform>

#include <cmath>
#include <functional>

namespace {


// One option through the settings helper: false when the proxy has no settings.
bool setXmpOption(DorrinImageHandle* handle, const std::function<void(OptionList&)>& set)
{
    if (!handle || handle->version.isNull())
        return false;
    // The helper's answer goes back to the host, so setters on this road can report that nothing
    // was set.
    return XmpOptions::ProxyHelper(handle->version.get()).setOptions([&](OptionList& options) {
        set(options);
        return true;
    });
}

// The direct road: the values go into a sparse list merged as the base layer, then pushed.
bool setDirect(DorrinImageHandle* handle, const std::function<void(OptionList&)>& set)
{
    if (!handle || handle->version.isNull())
        return false;
    ProxyVersionAsset* version = handle->version.get();
    {
        // The version must be built before it is asked for its settings. This user ends with the
        // block, ahead of the wait for the settings themselves.
        AutoUser user;
        version->waitBlock(user);
    }
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    if (settings.isNull())
        return false;
    AutoUser user;
    BMutexLocker locker;
    settings->waitBlock(user, &locker);
    // The wait may already have handed over the data lock in locker. It is taken here only if not,
    // so it is held exactly once from here until the push is done.
    if (locker.isEmpty())
        locker.lock(settings->dataLock());
    // Holds only what set writes. Options it doesn't name are absent from the list, so the merge
    // leaves their values in the base layer alone.
    std::unique_ptr<OptionList> options(new OptionList(true));
    set(*options);
    XmpOptions::ProxyHelper helper(version);
    // Ownership moves along: the list into the new layer, the layer into the helper. The options
    // must therefore be complete before this line, and the settings are changed while their lock
    // is still held.
    helper.updateAndPushSettings(std::unique_ptr<SettingsLayer>(helper.createSettingsLayer(std::move(options))),
                                 settings->settings);
    return true;
}

// Common entry of the exported functions below. The body runs only between start-up and
// termination and with a handle that has a version, so it may use handle->version unchecked; an
// exception in it comes back as false.
template <typename Body>
bool guardedSetter(const char* function, DorrinImageHandle* handle, Body&& body)
{
    return dorrinapi::guarded(function, false, [&] { return handle && !handle->version.isNull() && body(); });
}

// The camera reader of the handle's master, built; null when there is none.
CameraReader* cameraReaderOf(DorrinImageHandle* handle, AssetPtr<CameraReaderAsset>* keep = nullptr)
{
    // Walks from version to master to reader asset, waiting for each to be built before asking it
    // for the next.
    ProxyVersionAsset* version = handle->version.get();
    AutoUser user;
    version->waitBlock(user);
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull())
        return nullptr;
    master->waitBlock(user);
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (readerAsset.isNull())
        return nullptr;
    readerAsset->waitBlock(user);
    // The returned pointer is a raw one that belongs to the reader asset. A caller that goes on
    // using it passes keep and holds that reference for as long.
    if (keep)
        *keep = readerAsset;
    return readerAsset->cameraReader();
}

// ---- click white balance ----

struct ClickSample
{
    // Sums, not means: the caller divides them by count, which is smaller than the full square
    // when pixels were cut off or skipped.
    float red = 0, green = 0, blue = 0;
    int count = 0;
};

// Means of the square of side e + 1 around the point (x, y) of the final image, read at the
// step before lens correction, from the active area of each tile.
bool sampleNeutral(const AssetPtr<TileStack>& stack, int x, int y, int clickSize, ClickSample& sample)
{
    ImagePipeline* pipe = Pipe::instance();
    const QString spatial = QStringLiteral("SpatialDistortion");
    if (!pipe || !pipe->hasFilter(spatial))
        return false;
    // The pixels are read at this filter's step rather than the last one, so the point has to be
    // carried over from output coordinates. With no such filter in the pipeline there is no
    // sample.
    const int step = pipe->filter(spatial)->step();
    const QTransform output = stack->transformAt(stack->lastStep());
    const QTransform atStep = stack->transformAt(step);
    // Output back to the source, then on to the step.
    const QPointF p = (output.inverted() * atStep).map(QPointF(x, y));
    const int px = int(std::lround(p.x())), py = int(std::lround(p.y()));
    // 0 large, 1 medium, 2 small: the side of the square is 17, 13 or 9 pixels; a size from
    // elsewhere is taken as the nearest of them, never as a square past the image.
    const int e = 16 - 4 * qBound(0, clickSize, 2);
    const int half = e / 2;
    // A square reaching past the image is cut to it: the pixels outside have no tile.
    const QSize size = stack->sizeAt(step);
    // A QRect built from two points includes both of them: with e = 16 around px = 100 it runs
    // from 92 to 108, which is 17 pixels.
    const QRect square = QRect(QPoint(px - half, py - half), QPoint(px - half + e, py - half + e))
                             .intersected(QRect(QPoint(0, 0), size));
    // A click that lands wholly outside the image ends here.
    if (square.isEmpty())
        return false;
    const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(square, step);
    // Finds tiles by column and row. The raw pointers stay valid because the tiles list holds the
    // references until the function returns.
    QMap<QPair<int, int>, StackTile*> byPosition;
    AutoUser users;
    for (const AssetPtr<StackTile>& t : tiles) {
        t->waitBlock(users);
        byPosition.insert(qMakePair(t->column(), t->row()), t.get());
    }
    const QSize tileSize = stack->tileSize();
    // The bounds are inclusive, since right() and bottom() of a QRect are its last column and row.
    for (int sx = square.left(); sx <= square.right(); ++sx)
        for (int sy = square.top(); sy <= square.bottom(); ++sy) {
            StackTile* tile = byPosition.value(qMakePair(sx / tileSize.width(), sy / tileSize.height()), nullptr);
            const BImage* image = tile ? tile->image() : nullptr;
            // A tile that is missing or in another format is passed over, and the means come from
            // the remaining pixels.
            if (!image || image->bytesPerChannel != 2 || !image->planar || image->numChannels < 3)
                continue;
            // Tiles know their origin in the image, so subtracting it gives the place inside the
            // tile: sx = 300 in a tile starting at 256 is column 44.
            const uint16_t* row = image->row16(sy - tile->y());
            const int column = sx - tile->x();
            sample.red += row[column];
            sample.green += row[column + image->planeWords()];
            sample.blue += row[column + 2 * image->planeWords()];
            ++sample.count;
        }
    // The caller divides by count, so an empty sample has to fail here.
    return sample.count > 0;
}

// Turns the pixel values under the click into channel gains that make the spot neutral, has the
// camera reader convert them to a temperature and tint, and stores these as the white balance. Any
// failure before the last step leaves the settings untouched.
bool customWhiteBalance(DorrinImageHandle* handle, int x, int y)
{
    ProxyVersionAsset* version = handle->version.get();
    AssetPtr<ImageMasterAsset> master;
    AssetPtr<CameraReaderAsset> readerAsset;
    {
        // Everything is built in order within this block. The two references declared outside it
        // keep the master and the reader asset alive for the work below.
        AutoUser user;
        version->waitBlock(user);
        master = version->imageMaster();
        if (master.isNull())
            return false;
        master->waitBlock(user);
        readerAsset = master->cameraReaderAsset();
        if (readerAsset.isNull())
            return false;
        readerAsset->waitBlock(user);
    }
    CameraReader* reader = readerAsset->cameraReader();
    if (!reader)
        return false;
    // Mip 0 is the final image, so x and y count in the pixels of dorrinGetFinalWidth and
    // dorrinGetFinalHeight, whichever image is prepared.
    AssetPtr<TileStack> stack = version->tileStack(0);
    if (stack.isNull())
        return false;
    ClickSample sample;
    // Without globals the size is 0, the largest square.
    if (!sampleNeutral(stack, x, y, globals ? globals->clicktoolsize : 0, sample))
        return false;
    const float R = sample.red / float(sample.count);
    const float G = sample.green / float(sample.count);
    const float B = sample.blue / float(sample.count);
    // A black channel has no white balance to give: the settings stay as they are.
    if (R == 0.0f || G == 0.0f || B == 0.0f)
        return false;
    float cr = 1, cg = 1, cb = 1;
    reader->getWB(cr, cg, cb, 8);
    float red, blue;
    // Three gains of exactly 1, which are also the starting values, mean there is no camera
    // balance to take into account. The sample's ratios then serve alone: means of 20000, 10000
    // and 5000 give red 0.5 and blue 2.
    if (cr == 1.0f && cg == 1.0f && cb == 1.0f) {
        red = G / R;
        blue = G / B;
    } else {
        // The gain cg cancels out, leaving G / R * cr and G / B * cb: the camera's gain corrected
        // by the cast that is left in the sample. With cr = 2, cg = 1, R = 8000 and G = 10000 the
        // red gain is 10000 / (8000 * 0.5) = 2.5.
        red = G / (R * (cg / cr)) * cg;
        blue = G / (B * (cg / cb)) * cg;
    }
    const float green = cg;
    int kelvin = 0, tint = 0;
    reader->calcTemp(red, green, blue, &kelvin, &tint);
    return setDirect(handle, [&](OptionList& o) {
        // The same temperature, and below it the same tint, goes under all three names, so
        // whichever is read gives the clicked balance.
        for (const char* name : {"kelvin", "ckelvin", "lkelvin"})
            o.setInt(QString::fromLatin1(name), 0, kelvin);
        for (const char* name : {"tint", "ctint", "ltint"})
            o.setInt(QString::fromLatin1(name), 0, tint);
        // Type 6 is what dorrinGetWB reports as code 128. It lies outside the presets 0 to 5, so
        // the stored temperature and tint are reported as they are.
        o.setInt(QStringLiteral("whitetype"), 0, 6);
        o.setBool(QStringLiteral("whiteauto"), 0, true);
        o.setBool(QStringLiteral("optionchanged"), 0, true);
        o.setBool(QStringLiteral("hasSettings"), 0, true);
    });
}

} // namespace

extern "C" {

bool dorrinSetBlacks(DorrinImageHandle* handle, double value)
{
    return guardedSetter("dorrinSetBlacks", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setDouble(OptionId::kBlackPoint, 0, value, false); });
    });
}

bool dorrinSetExposure(DorrinImageHandle* handle, float value)
{
    return guardedSetter("dorrinSetExposure", handle, [&] {
        // The result of setDirect is not passed on: true tells the host that the call ran, not
        // that the version had settings to change.
        setDirect(handle, [&](OptionList& o) { o.setDouble(OptionId::kExposureval, 0, double(value), false); });
        return true;
    });
}

bool dorrinSetHighlights(DorrinImageHandle* handle, int32_t value)
{
    return guardedSetter("dorrinSetHighlights", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setInt(OptionId::kHighlightrecval, 0, value, false); });
    });
}

bool dorrinSetHighlightRange(DorrinImageHandle* handle, int32_t value)
{
    return guardedSetter("dorrinSetHighlightRange", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setInt(OptionId::kHighlightrange, 0, value, false); });
    });
}

bool dorrinSetFillLight(DorrinImageHandle* handle, double value)
{
    return guardedSetter("dorrinSetFillLight", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setDouble(OptionId::kFillamount, 0, value, false); });
    });
}

bool dorrinSetFillRange(DorrinImageHandle* handle, double value)
{
    return guardedSetter("dorrinSetFillRange", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setDouble(OptionId::kFillrange, 0, value, false); });
    });
}

bool dorrinSetContrast(DorrinImageHandle* handle, int32_t value)
{
    return guardedSetter("dorrinSetContrast", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setInt(OptionId::kCont, 0, value, false); });
    });
}

bool dorrinSetSharpen(DorrinImageHandle* handle, int32_t level)
{
    return guardedSetter("dorrinSetSharpen", handle, [&] {
        setDirect(handle, [&](OptionList& o) {
            // Level 4 switches sharpening off and writes no amount, so the one set before stays in
            // the settings.
            if (level == 4) {
                o.setBool(OptionId::kSharpenon, 0, false, false);
                return;
            }
            static const int amounts[] = {50, 100, 200, 300};
            o.setBool(OptionId::kSharpenon, 0, true, false);
            // Levels 0 to 3 pick 50, 100, 200 or 300. The range is tested before the table is
            // read, and any other level, such as -1 or 7, gets 100.
            o.setInt(OptionId::kNewsharpen, 0, level >= 0 && level <= 3 ? amounts[level] : 100, false);
        });
        return true;
    });
}

bool dorrinSetWB(DorrinImageHandle* handle, int32_t code)
{
    return guardedSetter("dorrinSetWB", handle, [&] {
        setDirect(handle, [&](OptionList& o) {
            // Zero or less only switches the flag off; the white balance type and its values stay
            // stored.
            if (code <= 0) {
                o.setBool(OptionId::kWhiteauto, 0, false, false);
                return;
            }
            o.setBool(OptionId::kWhiteauto, 0, true, false);
            // Codes count from 1 and stored types from 0: code 3 is stored as type 2, and
            // dorrinGetWB adds the 1 again. Codes 1 to 6 come back unchanged this way.
            o.setInt(OptionId::kWhitetype, 0, code - 1, false);
            o.setInt(OptionId::kLwhitetype, 0, code - 1, false);
        });
        return true;
    });
}

bool dorrinSetWB_Tint_and_Temperature(DorrinImageHandle* handle, int32_t tint, int32_t kelvin)
{
    return guardedSetter("dorrinSetWB_Tint_and_Temperature", handle, [&] {
        setDirect(handle, [&](OptionList& o) {
            o.setBool(OptionId::kWhiteauto, 0, true, false);
            // Type 7 marks a temperature and tint given by the host; dorrinGetWB reports it as 129
            // and leaves the two values as stored. Both groups of options are written so that they
            // agree.
            o.setInt(OptionId::kWhitetype, 0, 7, false);
            o.setInt(OptionId::kLwhitetype, 0, 7, false);
            o.setInt(OptionId::kKelvin, 0, kelvin, false);
            o.setInt(OptionId::kLkelvin, 0, kelvin, false);
            o.setInt(OptionId::kTint, 0, tint, false);
            o.setInt(OptionId::kLtint, 0, tint, false);
        });
        return true;
    });
}

bool dorrinSetProfile(DorrinImageHandle* handle, int32_t workingSpace)
{
    return guardedSetter("dorrinSetProfile", handle, [&] {
        setDirect(handle, [&](OptionList& o) { o.setInt(OptionId::kWorkingspace, 0, workingSpace, false); });
        return true;
    });
}

bool dorrinSetCustomWB(DorrinImageHandle* handle, int32_t x, int32_t y)
{
    return guardedSetter("dorrinSetCustomWB", handle, [&] { return customWhiteBalance(handle, x, y); });
}

bool dorrinSetLensCorrectionEnabled(DorrinImageHandle* handle, bool enabled)
{
    return guardedSetter("dorrinSetLensCorrectionEnabled", handle, [&] {
        return setXmpOption(handle, [&](OptionList& o) { o.setBool(OptionId::kWarpon, 0, enabled, false); });
    });
}

bool dorrinGetWB(DorrinImageHandle* handle, bool* on, int32_t* code, int32_t* tint, int32_t* kelvin)
{
    // A getter, but it needs the same checks on start-up, handle and exceptions as the setters.
    return guardedSetter("dorrinGetWB", handle, [&] {
        ProxyVersionAsset* version = handle->version.get();
        {
            AutoUser user;
            version->waitBlock(user);
        }
        AssetPtr<SettingsAsset> settings = version->settingsAsset();
        if (settings.isNull())
            return true;
        bool whiteAuto = false;
        int type = 8;
        {
            // The settings stay locked only for this block. The waits for the master and the
            // camera reader further down must come after it, so that they do not run with the lock
            // held.
            AutoUser user;
            BMutexLocker locker;
            settings->waitBlock(user, &locker);
            if (locker.isEmpty())
                locker.lock(settings->dataLock());
            SettingsLayer* base = settings->settings.layerByID(0);
            // No base layer means nothing to report: the host's variables keep their values and
            // the call still succeeds.
            if (!base || !base->options)
                return true;
            const OptionList& o = *base->options;
            bool found = false;
            whiteAuto = o.getBool(OptionId::kWhiteauto, 0, found);
            if (on)
                *on = whiteAuto;
            type = o.getInt(OptionId::kWhitetype, 0, found);
            // Types 0 to 5 become codes 1 to 6, a negative type becomes 0, and 6 and 7 become 128
            // and 129. A type above 7 leaves the host's code as it was.
            if (code) {
                if (type <= -1)
                    *code = 0;
                else if (type <= 5)
                    *code = type + 1;
                else if (type == 6)
                    *code = 128;
                else if (type == 7)
                    *code = 129;
            }
            if (tint)
                *tint = o.getInt(OptionId::kTint, 0, found);
            if (kelvin)
                *kelvin = o.getInt(OptionId::kKelvin, 0, found);
        }
        // A camera preset keeps "kelvin" and "tint" of the last temperature: the host is told the
        // preset's own, from the camera's gains for it, as the library's panels show it.
        if (whiteAuto && type >= 0 && type <= 5) {
            // Keeps the reader's asset, and with it the raw reader pointer, alive through the two
            // calls below.
            AssetPtr<CameraReaderAsset> held;
            if (CameraReader* reader = cameraReaderOf(handle, &held)) {
                float r = 1, g = 1, b = 1;
                int presetKelvin = 0, presetTint = 0;
                // The temperature is worked out only from gains the reader did supply. If either
                // call fails, the stored values written above remain the answer.
                if (reader->getWB(r, g, b, type) && reader->calcTemp(r, g, b, &presetKelvin, &presetTint)) {
                    if (tint)
                        *tint = presetTint;
                    if (kelvin)
                        *kelvin = presetKelvin;
                }
            }
        }
        return true;
    });
}
}
