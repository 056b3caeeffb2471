// Metadata of an opened file as tag items (its EXIF list, the IPTC entries of its settings, one
// EXIF entry by name) and the lens description that lens correction uses. Texts handed out are
// allocated here and released here.

#include "Options/OptionIds.h"
#include "api/DorrinApi.h"
#include "api/DorrinImageHandle.h"

#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Settings/XmpOptions.h"

#include <functional>

namespace {

// Answers a host's questions about an opened file by reading two sources: the EXIF list of the
// master image's asset, and the base layer of the version's settings, where IPTC entries are
// picked out by group. Each exported reader runs its work inside dorrinapi::guarded, which
// supplies that function's own failure result. The EXIF readers wait for the asset to be built,
// while the IPTC readers go through one helper that holds the settings lock. Items are walked by
// index: a get returns the next index, -1 at the end and kFailed when nothing could be read.
const int kFailed = -2;

// The file's EXIF list once its asset is built; null without one.
ExifList* exifListOf(DorrinImageHandle* handle, AssetPtr<ExifAsset>& hold)
{
    if (!handle || handle->version.isNull())
        return nullptr;
    AssetPtr<ImageMasterAsset> master = handle->version->imageMaster();
    if (master.isNull())
        return nullptr;
    // The reference goes to the caller's variable because the list is returned as a plain pointer
    // into this asset. The caller keeps `hold` until it has finished with the list.
    hold = master->exifAsset();
    if (hold.isNull())
        return nullptr;
    AutoUser user;
    // The list is read only after this wait, since the asset may still be loading.
    hold->waitBlock(user);
    return hold->exifList;
}

// The id and owner of the list's entry at index; false for an index the table does not have.
bool entryAt(const BaseOptionList& list, int index, int& id, int& owner)
{
    OptionTable* table = list.constTable();
    // The bounds are checked before the lookup: a table of 3 entries accepts 0 to 2. On false, id
    // and owner may still hold the caller's starting values.
    return table && index >= 0 && index < table->count() && table->getIdGroup(index, id, owner);
}

int tableCount(const BaseOptionList& list)
{
    OptionTable* table = list.constTable();
    return table ? table->count() : 0;
}

// Resets the value fields only; type, name and index stay. A text already in the item is not
// freed, so a filled item is released before it is used again.
void clearValues(DorrinTagItem* item)
{
    item->text = nullptr;
    item->integer = 0;
    item->real = 0;
    item->flag = false;
}

// Type and value of an option into the item; false for a kind a tag item cannot carry.
bool fillValue(const BaseOptionList& list, int id, int owner, DorrinTagItem* item)
{
    bool found = false;
    const int type = list.getType(id, owner, found);
    // The list's type numbers differ from the item's: 1 stays 1 (integer), 2 stays 2 (real), 3
    // becomes 0 (flag) and 4 becomes 3 (text). Item type 4 means that there is no value.
    switch (type) {
    case 1:
        item->type = 1;
        item->integer = list.getInt(id, owner, found);
        return true;
    case 2:
        item->type = 2;
        // The item carries a float, so a double loses precision here.
        item->real = float(list.getDouble(id, owner, found));
        return true;
    case 3:
        item->type = 0;
        item->flag = list.getBool(id, owner, found);
        return true;
    case 4:
        item->type = 3;
        // The copy belongs to the item until dorrinReleaseTagItem frees it.
        item->text = dorrinapi::copyText(QString(list.getString(id, owner, found)).toUtf8());
        return true;
    case 5:
        qWarning() << "Unsupported option type:" << type;
        return false;
    default:
        item->type = 4;
        return true;
    }
}

// Fills the item from the entry at index: its name and index, then its value.
bool fillItem(const BaseOptionList& list, int index, DorrinTagItem* item)
{
    int id = -1, owner = 0;
    const bool known = entryAt(list, index, id, owner);
    item->index = index;
    item->name = dorrinapi::copyText(known ? list.getName(id, owner).toUtf8() : QByteArray());
    clearValues(item);
    // An index past the end still counts as filled: it gets an empty name and type 4, so a host
    // can tell it from a failed read.
    if (!known) {
        item->type = 4;
        return true;
    }
    return fillValue(list, id, owner, item);
}

// Runs `read` on the base layer's options of the proxy's settings, under the settings lock;
// false without settings, a base layer or its options.
bool withBaseOptions(DorrinImageHandle* handle, const std::function<void(const OptionList&)>& read)
{
    if (!handle || handle->version.isNull())
        return false;
    ProxyVersionAsset* version = handle->version.get();
    {
        // The version is waited for first, in a scope of its own, so that this user is gone before
        // the settings are fetched and waited for.
        AutoUser user;
        version->waitBlock(user);
    }
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    if (settings.isNull())
        return false;
    AutoUser user;
    BMutexLocker locker;
    settings->waitBlock(user, &locker);
    // The wait may hand back the locker already holding the lock. It is taken here only when the
    // locker is empty, so `read` runs under the lock either way and it is not taken twice.
    if (locker.isEmpty())
        locker.lock(settings->dataLock());
    SettingsLayer* base = settings->settings.layerByID(0);
    if (!base || !base->options)
        return false;
    // The options are lent for this call alone. Callers copy what they need into captured
    // variables, because the lock goes on return.
    read(*base->options);
    return true;
}

bool isIptc(const OptionList& options, int index)
{
    int id = -1, owner = 0;
    return entryAt(options, index, id, owner) && options.getGroup(id, owner) == QLatin1String("IPTC");
}

int nextIptc(const OptionList& options, int after)
{
    const int count = tableCount(options);
    // The search begins behind `after`: -1 starts at entry 0 and 4 starts at entry 5. Anything
    // lower than -1 is raised to 0.
    for (int i = qMax(0, after + 1); i < count; ++i)
        if (isIptc(options, i))
            return i;
    return -1;
}

} // namespace

extern "C" {

int32_t dorrinGetExifCount(DorrinImageHandle* handle)
{
    return dorrinapi::guarded("dorrinGetExifCount", int32_t(0), [&]() -> int32_t {
        AssetPtr<ExifAsset> hold;
        ExifList* list = exifListOf(handle, hold);
        // A file without an EXIF list and one with an empty list both give 0, unlike the IPTC
        // count, which gives -1 when there is nothing to read.
        return list ? tableCount(*list) : 0;
    });
}

int32_t dorrinGetFirstExifIndex(DorrinImageHandle* handle)
{
    return dorrinGetExifCount(handle) <= 0 ? -1 : 0;
}

int32_t dorrinGetExif(DorrinImageHandle* handle, int32_t index, DorrinTagItem* item)
{
    if (!item)
        return kFailed;
    return dorrinapi::guarded("dorrinGetExif", int32_t(kFailed), [&]() -> int32_t {
        AssetPtr<ExifAsset> hold;
        ExifList* list = exifListOf(handle, hold);
        // An index before the list reads nothing.
        if (!list || index < 0)
            return kFailed;
        if (!fillItem(*list, index, item))
            return kFailed;
        // With 3 entries, index 0 returns 1 and index 2 returns -1. That -1 comes with a filled
        // item, so a host uses the item before it stops.
        return index + 1 < tableCount(*list) ? index + 1 : -1;
    });
}

bool dorrinGetExifValue(DorrinImageHandle* handle, const char* name, DorrinTagItem* item)
{
    if (!name || !item)
        return false;
    return dorrinapi::guarded("dorrinGetExifValue", false, [&] {
        AssetPtr<ExifAsset> hold;
        ExifList* list = exifListOf(handle, hold);
        if (!list)
            return false;
        item->index = 0;
        item->name = dorrinapi::copyText(QByteArray(name));
        clearValues(item);
        const int id = list->idFromName(QString::fromLatin1(name), 0);
        // An unknown name is no failure: the item keeps the name asked for, has type 4 and the
        // call returns true.
        if (id < 0) {
            item->type = 4;
            return true;
        }
        return fillValue(*list, id, 0, item);
    });
}

int32_t dorrinGetIPTCCount(DorrinImageHandle* handle)
{
    return dorrinapi::guarded("dorrinGetIPTCCount", int32_t(-1), [&]() -> int32_t {
        int n = 0;
        // The whole count is taken under one lock, so the table cannot change between entries
        // through a writer that takes the same lock.
        if (!withBaseOptions(handle, [&](const OptionList& o) {
                const int count = tableCount(o);
                for (int i = 0; i < count; ++i)
                    n += isIptc(o, i) ? 1 : 0;
            }))
            return -1;
        return n;
    });
}

int32_t dorrinGetFirstIPTCIndex(DorrinImageHandle* handle)
{
    return dorrinapi::guarded("dorrinGetFirstIPTCIndex", int32_t(-1), [&]() -> int32_t {
        int first = -1;
        // The helper's result is not needed: when the options cannot be read, `first` is still -1,
        // the same answer as for no IPTC entry.
        withBaseOptions(handle, [&](const OptionList& o) { first = nextIptc(o, -1); });
        return first;
    });
}

int32_t dorrinGetIPTC(DorrinImageHandle* handle, int32_t index, DorrinTagItem* item)
{
    if (!item)
        return kFailed;
    return dorrinapi::guarded("dorrinGetIPTC", int32_t(kFailed), [&]() -> int32_t {
        if (index < 0)
            return kFailed;
        int next = -1;
        bool filled = false;
        // The item and the following index are read under the same lock and so fit together. With
        // IPTC entries at 5, 6 and 9, index 6 returns 9 and index 9 returns -1. Only the following
        // index is restricted to the IPTC group; the entry at `index` is filled whatever its
        // group.
        if (!withBaseOptions(handle, [&](const OptionList& o) {
                filled = fillItem(o, index, item);
                next = nextIptc(o, index);
            }))
            return -1;
        return filled ? next : kFailed;
    });
}

void dorrinReleaseTagItem(DorrinTagItem* item)
{
    if (!item)
        return;
    delete[] item->text;
    // Both pointers are cleared after the delete, so releasing the same item twice does nothing
    // the second time.
    item->text = nullptr;
    delete[] item->name;
    item->name = nullptr;
}

DorrinLensInfo* dorrinGetLensInfo(DorrinImageHandle* handle)
{
    return dorrinapi::guarded("dorrinGetLensInfo", static_cast<DorrinLensInfo*>(nullptr),
                              [&]() -> DorrinLensInfo* {
        if (!handle || handle->version.isNull())
            return nullptr;
        // The empty parentheses value-initialise the record, so its texts are null if the read
        // below never runs and dorrinDestroyLensInfo can free it as it is.
        auto* info = new DorrinLensInfo();
        const bool read = XmpOptions::ProxyHelper(handle->version.get()).getOptions([&](const OptionList& o) {
            bool found = false;
            info->make = dorrinapi::copyText(QString(o.getString(OptionId::kProfilemake, 0, found)).toUtf8());
            info->model = dorrinapi::copyText(QString(o.getString(OptionId::kProfilemodel, 0, found)).toUtf8());
            info->lens = dorrinapi::copyText(QString(o.getString(OptionId::kProfilelens, 0, found)).toUtf8());
            // `found` is not looked at: for an absent option the record gets whatever the getter
            // answers.
            info->focalLength = o.getDouble(OptionId::kWarpfocal, 0, found);
            info->a = o.getDouble(OptionId::kWarpa, 0, found);
            info->b = o.getDouble(OptionId::kWarpb, 0, found);
            info->c = o.getDouble(OptionId::kWarpc, 0, found);
            return true;
        });
        // The record was allocated before the outcome was known, so a failed read gives it back
        // here and the host receives null.
        if (!read) {
            dorrinDestroyLensInfo(info);
            return nullptr;
        }
        return info;
    });
}

void dorrinDestroyLensInfo(DorrinLensInfo* info)
{
    if (!info)
        return;
    // The record holds the only pointers to its three texts, so they go before it does.
    delete[] info->lens;
    delete[] info->model;
    delete[] info->make;
    delete info;
}
}
