// A version's crop rectangle, the crop refit that follows a straighten change, the readiness
// check of crop tools, its catalogue metadata paths, its name and its preview file.
#include "Asset/VersionAsset.h"

#include "Asset/AssetManager.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/CropServices.h"
#include "DbManager/DbManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/TileStack.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <functional>

namespace {

// Gives -1 when there is no pipe or no filter of that name, so callers must test the result before
// using it as a step: cropRect() gives up below 1, doDependencies() falls back to step 0.
int stepOf(const QString& name)
{
    Pipe* pipe = Pipe::instance();
    return pipe && pipe->hasFilter(name) ? pipe->filter(name)->step() : -1;
}

// Rotation of the frame by `degrees` about the origin, shifted back into positive coordinates.
QTransform frameTransform(const QRectF& frame, double degrees)
{
    // Turning a 6000 by 4000 frame by 90 degrees puts x between -4000 and 0; the shift of 4000
    // then brings the box to 0..4000 by 0..6000. An axis that has no negative part is not shifted.
    QTransform rotate;
    rotate.rotateRadians(degrees * M_PI / 180.0);
    const QRectF box = rotate.mapRect(frame);
    return rotate * QTransform::fromTranslate(box.left() < 0 ? -box.left() : 0.0, box.top() < 0 ? -box.top() : 0.0);
}

// Tells whether the options hold a value that depends on the image's geometry. The on/off switch
// of the crop counts only if the caller asks for it. Null options touch nothing.
bool touchesCrop(OptionList* options, bool withCropOn)
{
    if (!options)
        return false;
    for (int id : {int(OptionId::kCropwidth), int(OptionId::kCropheight), int(OptionId::kCropleft),
         int(OptionId::kCroptop), int(OptionId::kCropstyle), int(OptionId::kCropdpi)})
        if (options->contains(id, 0))
            return true;
    return withCropOn && options->contains(int(OptionId::kCropon), 0);
}
} // namespace

QRect VersionAsset::cropRect()
{
    const int a = stepOf(QStringLiteral("Crop"));
    // The crop is read back from the stack's geometry rather than from the options, so it is the
    // rectangle the pipe really uses. Step 0 is refused because the step before the crop is needed
    // below.
    AssetPtr<TileStack> stack = tileStack(0, true);
    if (stack.isNull() || a < 1)
        return QRect();
    const QSize size = stack->sizeAt(a);
    // Undoing the transform up to the previous step leaves what the crop step alone adds. That
    // step moves the crop's corner to the origin, so a translation of (-120, -80) means left 120
    // and top 80.
    const QTransform step = stack->transformAt(a - 1).inverted() * stack->transformAt(a);
    const int left = int(-step.dx());
    const int top = int(-step.dy());
    return QRect(left, top, size.width(), size.height());
}

// Refits the crop after a new straighten angle and adds the result to the same `changes`. The old
// crop comes from the settings snapshot, the new angle from `changes`. The centre stays on the
// same image point, and the size shrinks when the turned frame no longer holds it, growing back
// when it does.
void VersionAsset::doDependencies(OptionList* changes)
{
    if (!changes || !changes->contains(int(OptionId::kRotateangle), 0))
        return;
    ProcessingSettings* snapshot = processingSettingsAcquire();
    // Hands the snapshot back on every return below. `old` points into the snapshot, so it must
    // not be used beyond this function.
    struct Release {
        VersionAsset* v;
        ProcessingSettings* s;
        ~Release() { v->processingSettingsRelease(s); }
    } release{this, snapshot};
    SettingsLayer* main = snapshot ? snapshot->layerByID(0) : nullptr;
    OptionList* old = main ? main->options : nullptr;
    bool found = false;
    // Without old options every value reads as 0, which ends in the zero size return below.
    auto number = [&](int id) { return old ? old->getDouble(id, 0, found) : 0.0; };
    const double oldAngle = number(OptionId::kRotateangle);
    const int type = old ? old->getInt(OptionId::kCropstyle, 0, found) : 0;
    double w = number(OptionId::kCropwidth);
    double h = number(OptionId::kCropheight);
    const double dpi = number(OptionId::kCropdpi);
    const double sticky = number(OptionId::kCropstickydpi);
    const double stickyX = number(OptionId::kCropstickyx);
    const double stickyY = number(OptionId::kCropstickyy);
    const double angle = changes->getDouble(OptionId::kRotateangle, 0, found);

    // The stack without the crop is needed here, as the refit measures against the whole frame.
    AssetPtr<TileStack> whole = tileStack(0, false);
    if (whole.isNull())
        return;
    const int distortion = stepOf(QStringLiteral("SpatialDistortion"));
    // The frame is measured just before the distortion step, or at step 0 if that filter is
    // missing or comes first.
    const QSize before = whole->sizeAt(distortion > 0 ? distortion - 1 : 0);
    const double W = before.width();
    const double H = before.height();
    const QRectF frame(0, 0, W, H);

    // Everything is written at the end, and only when every value is a usable number.
    QList<std::pair<int, double>> writes;
    // With a negative resolution, a portrait frame gets width and height exchanged, so the
    // proportions follow the frame's orientation.
    if (dpi < 0 && W < H) {
        writes << std::make_pair(int(OptionId::kCropwidth), h) << std::make_pair(int(OptionId::kCropheight), w);
        std::swap(w, h);
    }
    // Both values are divisors further down, in the aspect and in the diagonal.
    if (w == 0.0 || h == 0.0) {
        qDebug("VersionAsset::doDependencies() - a zero crop size leaves the crop as it is");
        return;
    }
    const double aspect = w / h;
    // For these styles the sticky value is a width, the one held before an earlier angle forced
    // the crop smaller. Starting again from it lets the crop regain its size: 2400 by 1600 with a
    // sticky 3000 becomes 3000 by 2000.
    if (type != 0 && w < sticky) {
        w = sticky;
        h = sticky / aspect;
    }
    const QTransform T = frameTransform(frame, angle);
    QPointF centre(stickyX, stickyY);
    // A negative sticky x means no centre is stored yet. The middle of the current crop is taken
    // back through the old rotation into the unturned frame and stored, so that repeated angle
    // changes turn about one point instead of drifting.
    if (stickyX < 0) {
        const QTransform oldT = frameTransform(frame, oldAngle);
        const QRect crop = cropRect();
        const QPointF middle((crop.left() + crop.right()) / 2, (crop.top() + crop.bottom()) / 2);
        centre = oldT.inverted().map(middle);
        writes << std::make_pair(int(OptionId::kCropstickyx),
                                 centre.x()) << std::make_pair(int(OptionId::kCropstickyy), centre.y());
    }
    if (!frame.contains(centre))
        centre = QPointF(W / 2, H / 2);
    const QPointF q = T.map(centre);
    const QPolygonF outline = T.map(QPolygonF(frame));
    const double d = CropServices::diagonalReach(outline, q, aspect);
    const QRectF box = outline.boundingRect();
    const double Bw = box.width();
    const double Bh = box.height();
    // The largest scale that fits, as reach over half the crop's diagonal. A 4 by 3 crop has a
    // half diagonal of 2.5, so a reach of 1000 gives 400, that is 1600 by 1200 pixels.
    const double s = d / (std::hypot(w, h) / 2.0);
    double scale;
    // Here the scale is folded into width and height and the resolution is reset to 1. With 3000
    // by 2000 at scale 1 and a fit of 0.8, the crop becomes 2400 by 1600 and 3000 is remembered,
    // unless the sticky width is already as large.
    if (type != 0) {
        scale = dpi;
        if (s < scale) {
            if (w > sticky)
                writes << std::make_pair(int(OptionId::kCropstickydpi), w);
            scale = s;
        }
        writes << std::make_pair(int(OptionId::kCropdpi), 1.0) << std::make_pair(int(OptionId::kCroppercent), 1.0)
               << std::make_pair(int(OptionId::kCropwidth),
                                 w * scale) << std::make_pair(int(OptionId::kCropheight), h * scale);
    } else {
        // In this style width and height stay and the resolution gives way, so the sticky value is
        // a resolution. At 300 with a fit of 240, 240 is written and 300 remembered; a later fit
        // of 320 brings back 300. A negative resolution takes the largest fit.
        const double S = dpi < 0 ? s : std::max(sticky, dpi);
        if (s < S) {
            if (S > sticky)
                writes << std::make_pair(int(OptionId::kCropstickydpi), S);
            scale = s;
        } else {
            scale = S;
        }
        writes << std::make_pair(int(OptionId::kCropdpi), scale)
               << std::make_pair(int(OptionId::kCroppercent), w > h ? w * scale / Bw : h * scale / Bh);
    }
    // Position is stored as a fraction of the turned frame's bounding box: a centre at 3000 in a
    // box 6000 wide with a crop 2400 wide gives a left of 0.3.
    writes << std::make_pair(int(OptionId::kCropleft), (q.x() - w * scale / 2) / Bw)
           << std::make_pair(int(OptionId::kCroptop), (q.y() - h * scale / 2) / Bh);
    for (const auto& write : writes)
        if (!std::isfinite(write.second)) {
            qDebug("VersionAsset::doDependencies() - the refit gives no usable crop; the crop stays as it is");
            return;
        }
    for (const auto& write : writes)
        changes->setDouble(write.first, 0, write.second, false);
    // Reached only after a complete refit, so the early returns leave the crop switch alone.
    changes->setBool(int(OptionId::kCropon), 0, true, false);
}

// Blocks until the assets that crop values rely on are ready, and returns at once when the options
// touch no crop value. The master comes first because it supplies the reader, and its size is
// asked for only after waiting for the reader.
void VersionAsset::validateMainOptions(OptionList* options, bool cropOn)
{
    if (!touchesCrop(options, cropOn))
        return;
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return;
    AutoUser user;
    user.record(master.get());
    master->waitBlock(user);
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    user.record(reader.get());
    reader->waitBlock(user);
    master->mipSize(0);
    AssetPtr<SettingsAsset> settings = settingsAsset();
    user.record(settings.get());
    settings->waitBlock(user);
}

// For live settings the crop switch alone causes no wait; the snapshot overload below counts it
// too.
void VersionAsset::validateOptions(Settings* settings)
{
    SettingsLayer* main = settings ? settings->layerByID(0) : nullptr;
    validateMainOptions(main ? main->options : nullptr, false);
}

void VersionAsset::validateOptions(ProcessingSettings* snapshot)
{
    SettingsLayer* main = snapshot ? snapshot->layerByID(0) : nullptr;
    validateMainOptions(main ? main->options : nullptr, true);
}

bool VersionAsset::appendMetadata(QHash<QString, MetaVersionList>& meta)
{
    AssetPtr<SettingsAsset> settings = settingsAsset();
    {
        AutoUser user;
        user.record(settings.get());
        if (settings->waitBlock(user) != 0) {
            qDebug("appendMetadata() Can't validate settings asset");
            return false;
        }
    }
    // The options are read under the settings asset's data lock, which is taken only after the
    // wait has ended and is held until all metadata is added.
    QMutexLocker lock(settings->dataLock());
    SettingsLayer* main = settings->settings.layerByID(0);
    return appendMetadataOf(main ? main->options : nullptr, row().id, meta);
}

bool VersionAsset::appendMetadataOf(OptionList* options, const DbID& version, QHash<QString, MetaVersionList>& meta)
{
    if (!options)
        return false;
    BrowseTableItem item;
    item.childID = version;
    QList<BrowseTableItem> rows{item};
    bool ok = options->appendMetaDate(OptionId::kDate, 0, meta, rows, BString());
    for (int id : {OptionId::kCity, OptionId::kState, OptionId::kCountry, OptionId::kIntellectualGenre,
         OptionId::kScene, OptionId::kLocation, OptionId::kTransmissionReference, OptionId::kSource,
         OptionId::kRights}) {
        // A failed insert ends this loop only; keywords, rating, label and tag are still added.
        if (!ok)
            break;
        ok = options->appendMetaString(id, 0, meta, rows, BString(), BString());
    }
    const QStringList keywords =
        QString(options->getString(QStringLiteral("keywordlist"))).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : keywords) {
        QString keyword = part.simplified();
        // Semicolons separate the levels of a path. From "Places;Italy,;;,;Sea" the middle entry
        // is skipped and the last becomes "Sea", since a leading semicolon would add an empty
        // level.
        if (QString(keyword).remove(QLatin1Char(';')).isEmpty())
            continue;
        while (keyword.startsWith(QLatin1Char(';')))
            keyword.remove(0, 1);
        MetaVersionList::recursiveMetaInsert(options->getMetaName(OptionId::kKeywordlist,
                                             0) + QLatin1Char(';') + keyword,
                                             QStringLiteral("KW"), meta, rows);
    }
    MetaVersionList::recursiveMetaInsert(options->getMetaName(OptionId::kRating, 0) + QLatin1Char(';') +
                                             QString::number(options->getInt(QStringLiteral("rating"))),
                                         QStringLiteral("RATING"), meta, rows);
    MetaVersionList::recursiveMetaInsert(options->getMetaName(OptionId::kLabel, 0) + QLatin1Char(';') +
                                             QString::number(options->getInt(QStringLiteral("label"))),
                                         QStringLiteral("LABEL"), meta, rows);
    return MetaVersionList::recursiveMetaInsert(options->getMetaName(OptionId::kTag, 0) + QLatin1Char(';') +
                                                    QString::number(options->getInt(QStringLiteral("tag"))),
                                                QStringLiteral("TAG"), meta, rows);
}

bool VersionAsset::rename(const BString& name, bool write)
{
    VersionTableItem item;
    {
        QMutexLocker lock(dataLock());
        m_row.name = name;
        item = m_row;
    }
    // The table is updated from the copy, after the data lock is released. If that fails, the new
    // name stays in memory and the failure is only logged.
    if (write && !AssetManager::instance()->versionTable.updateItem(item))
        qDebug() << "The version's new name could not be stored:" << item.id;
    return false;
}

// Returns an empty name if the master, the folder or a usable uuid is missing. Otherwise it also
// creates the cache folder, so calling it touches the disk.
BString VersionAsset::getPreviewFileName(const AssetPtr<PathAsset>& folder)
{
    if (imageMaster().isNull() || folder.isNull())
        return BString();
    const VersionTableItem item = row();
    const QString uuid = item.uuid.toQString();
    // Rows without a uuid would all share one preview file.
    if (uuid.isEmpty() || uuid == QLatin1String("NULL"))
        return BString();
    const QString dir = QString(DbManager::instance()->expandFilesystemPath(item.id.db, folder->getPath())) +
                        QStringLiteral("/.cache.noindex");
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(dir);
    return BString(dir + QLatin1Char('/') + QFileInfo(uuid).fileName() + QStringLiteral(".prv.noindex"));
}

// The container is found through the master's row, so versions of one master share the result. A
// missing master or container gives a default DbID.
DbID VersionAsset::getPreviewContainerID()
{
    AssetPtr<ImageMasterAsset> master = imageMaster();
    if (master.isNull())
        return DbID();
    ContainerChildItem child;
    child.hid = master->row().masterVersionHID;
    if (!AssetManager::instance()->containerTable.getItemByHid(child))
        return DbID();
    return child.id;
}
