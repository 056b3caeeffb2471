// The library preferences: read once at start-up into fields of the globals, written back by
// one setter each. Also the writer of noise profile sets.

#include "Globals/Globals.h"

#include "Asset/AssetHub.h"
#include "Utilities/Image/BImagePool.h"
#include "Metadata/ExifList.h"
#include "Utilities/FileUtilities.h"
#include "Globals/GlobalsServices.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Tasks/ResourceManager.h"
#include "Asset/SettingsRequestor.h"
#include "Utilities/Image/TileSize.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "Utilities/SaveFileCommit.h"
#include <QThread>

namespace {
const QString kGeneral = QStringLiteral("/Preferences/General");
const QString kDisplay = QStringLiteral("/Preferences/Display");
const QString kCropping = QStringLiteral("/Preferences/Cropping");

QString key(const QString& group, const char* name)
{
    return group + QLatin1Char('/') + QLatin1String(name);
}

// Moves an object made on another thread than the application's over to it (only the thread
// an object lives on may move it).
void keepOnApplicationThread(QObject* object)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && object->thread() != app->thread() && object->thread() == QThread::currentThread())
        object->moveToThread(app->thread());
}
} // namespace

QString Globals::defaultSoftProofingProfile() const
{
    const QString path = QString(systemHome) + QLatin1String("/Profiles/srgb.icm");
    return QFileInfo(path).canonicalFilePath();
}

void Globals::lateInit()
{
    const QStringList types = settings.value(QStringLiteral("/Preferences/browsetypes")).toStringList();
    copySelectedList = settings.value(QStringLiteral("/Preferences/CopySelectedList")).toStringList();
    copyMasterList = settings.value(QStringLiteral("/Preferences/CopyMasterList")).toStringList();
    {
        QMutexLocker hold(&browseTypesLock);
        browseTypes += types;
    }

    importFileTypes = settings.value(QStringLiteral("/Preferences/filetype"), 0).toInt();
    batchFlight = settings.value(QStringLiteral("/Preferences/Devel/batchFlight"), ResourceManager::defaultBatchItems()).toInt();
    if (batchFlight > ResourceManager::maxBatchItems())
        batchFlight = ResourceManager::maxBatchItems();
    resourceUsage = settings.value(QStringLiteral("/Preferences/Devel/resourceUsage"), 0).toInt();
    maxIO = settings.value(QStringLiteral("/Preferences/Devel/maxIO"), 0).toInt();
    maxCPU = settings.value(QStringLiteral("/Preferences/Devel/maxCPU"), 0).toInt();
    resourceSettingsRead = true;

    settings.beginGroup(kGeneral);
    clicktoolsize = settings.value(QStringLiteral("clicktoolsize"), 0).toInt();
    if (clicktoolsize > 2)
        clicktoolsize = 2;
    allowHover = settings.value(QStringLiteral("allowHover"), false).toBool();
    hovertime = settings.value(QStringLiteral("hovertime"), 500).toInt();
    AllowBatchOverwrite = settings.value(QStringLiteral("AllowBatchOverwrite"), false).toBool();
    DoAllowCatalogXMPCreation = settings.value(QStringLiteral("DoAllowCatalogXMPCreation"), true).toBool();
    DoCheckForUpdatesOnStartup = settings.value(QStringLiteral("DoCheckForUpdatesOnStartup"), true).toBool();
    defaultJPEGProfile = settings.value(QStringLiteral("defaultJPEGProfile"), QStringLiteral("srgb.icm")).toString();
    defaultTIFFProfile = settings.value(QStringLiteral("defaultTIFFProfile"), QStringLiteral("srgb.icm")).toString();
    settings.endGroup();

    settings.beginGroup(kDisplay);
    maxMultiviewImages = settings.value(QStringLiteral("maxMultiviewImages"), 6).toInt();
    shadowWarn = settings.value(QStringLiteral("shadowWarn"), 1).toInt();
    highlightWarn = settings.value(QStringLiteral("highlightWarn"), 254).toInt();
    useSystemProfile = settings.value(QStringLiteral("useSystemProfile"), true).toBool();
    if (useSystemProfile)
        monitorProfile = GlobalsServices::defaultMonitorProfileName();
    else
        monitorProfile = settings.value(QStringLiteral("monitorProfile"), QString()).toString();
    lockZoom = settings.value(QStringLiteral("lockZoom"), true).toBool();
    multiView = settings.value(QStringLiteral("multiView"), false).toBool();
    magRound = settings.value(QStringLiteral("magRound"), true).toBool();
    altRowColor = settings.value(QStringLiteral("altRowColor"), false).toBool();
    smallUI = settings.value(QStringLiteral("smallUI"), false).toBool();
    metadataViewerUpdatesOnMouseOver = settings.value(QStringLiteral("metadataViewerUpdatesOnMouseOver"), false).toBool();
    // Read as an integer and kept bit for bit: an opaque colour is beyond the signed range.
    imageBackground = uint(settings.value(QStringLiteral("imageBackground"), 0xFF000000u).toLongLong());
    exifToolIptcDataSet = settings.value(QStringLiteral("exifToolIptcDataSet"), QStringLiteral("Small")).toString();
    dateFormat = settings.value(QStringLiteral("dateFormat"), QStringLiteral("yyyy-MM-dd h:mm:ss a")).toString();
    maintainZoomWhenSwitchingImages = settings.value(QStringLiteral("maintainZoomWhenSwitchingImages"), false).toBool();
    doImageViewZoomAnimation = settings.value(QStringLiteral("doImageViewZoomAnimation"), true).toBool();
    doOnlyShowHighQualityPreviews = settings.value(QStringLiteral("doOnlyShowHighQualityPreviews"), false).toBool();
    alwaysDisplayFilename = settings.value(QStringLiteral("alwaysDisplayFilename"), true).toBool();
    const QString defaultProof = defaultSoftProofingProfile();
    softProofingProfile = settings.value(QStringLiteral("softProofingProfile"), defaultProof).toString();
    useSoftProofing = settings.value(QStringLiteral("useSoftProofing"), false).toBool();
    settings.endGroup();
    if (!softProofingProfile.isEmpty() && !QFileInfo::exists(softProofingProfile)) {
        setSoftProofingProfile(defaultProof);
        setUseSoftProofing(false);
    }

    makeImportPreviews = settings.value(QStringLiteral("/Preferences/Cache/makeImportPreviews"), true).toBool();

    settings.beginGroup(kCropping);
    CropOpacity = settings.value(QStringLiteral("CropOpacity"), 50.0).toFloat();
    cropGridOn = settings.value(QStringLiteral("cropGridOn"), 0).toInt();
    cropShowSize = settings.value(QStringLiteral("cropShowSize"), 0).toInt();
    cropFrameOn = settings.value(QStringLiteral("cropFrameOn"), 0).toInt();
    cropGridSize = settings.value(QStringLiteral("cropGridSize"), 3).toInt();
    settings.endGroup();

    // The task threads work on these resources until the process ends, so a library started
    // again keeps the first ones.
    static ResourceManager* s_resources = nullptr;
    if (!s_resources)
        s_resources = new ResourceManager(maxCPU, maxIO);
    resourceManager = s_resources;

    TileSize::s_width = TileSize::s_height = GlobalsServices::pluginManagerForcesSlowTiles(pluginManager) ? 256 : 512;
    TileSize::s_pad = 4;
    if (!GlobalsServices::openClEnabled())
        TileSize::s_width = TileSize::s_height = 256;
    qDebug() << "tileSize:" << TileSize::s_width;

    // The process-wide services, made here on the initialising (GUI) thread: the hub must live
    // there, or the notices it relays would run on whichever worker first asked for it.
    MemoryManager::instance();
    BImagePool::instance();
    keepOnApplicationThread(AssetHub::instance());
    keepOnApplicationThread(SettingsRequestor::instance());
    qDebug("Allocate Asset manager");
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    delete defaultOptions;
    defaultOptions = new OptionList(false);
    defaultOptions->clearMetaData();
    delete panelOptions;
    panelOptions = new OptionList(false);

    qDebug("Globals: systemhome %s", systemHome.local8Bit());
    qDebug("Globals: userhome %s", userHome.local8Bit());
    qDebug("\n%s", GlobalsServices::pluginInfoReport().toLocal8Bit().constData());

    GlobalsServices::destroyRename(rename);
    rename = GlobalsServices::createRename();
    GlobalsServices::destroyRenameFormats(renameFormats);
    renameFormats = GlobalsServices::createRenameFormats();

    deleteQueueLists();
    batchQueues = new QList<BatchQueue*>;
    printQueues = new QList<PrintQueue*>;
    folderQueues = new QList<FolderQueue*>;
    batchQueueWidgets = new QList<BatchQueueWidget*>;
    printQueueWidgets = new QList<PrintQueueWidget*>;
    directoryViews = new QList<DirectoryView*>;

    if (!lensDb || !GlobalsServices::initLensProfileDb(lensDb)) {
        GlobalsServices::destroyLensDB(lensDb);
        lensDb = nullptr;
        GlobalsServices::showMessage(QObject::tr("Problems opening lens profiles"), 4000);
    }
}

// ---- setters ----

#define LMV_SETTER(Setter, Type, field, fullKey)                                                          \
    void Globals::Setter(Type v)                                                                          \
    {                                                                                                     \
        field = v;                                                                                        \
        settings.setValue(fullKey, v);                                                                    \
    }
#define LMV_TEXT_SETTER(Setter, field, fullKey)                                                           \
    void Globals::Setter(BString v)                                                                       \
    {                                                                                                     \
        field = v;                                                                                        \
        settings.setValue(fullKey, QString(v));                                                           \
    }

LMV_SETTER(setMakeImportPreviews, bool, makeImportPreviews, QStringLiteral("/Preferences/Cache/makeImportPreviews"))
LMV_SETTER(setLockZoom, bool, lockZoom, key(kDisplay, "lockZoom"))
LMV_SETTER(setBatchFlight, int, batchFlight, QStringLiteral("/Preferences/Devel/batchFlight"))
LMV_SETTER(setResourceUsage, int, resourceUsage, QStringLiteral("/Preferences/Devel/resourceUsage"))
LMV_SETTER(setMaxIO, int, maxIO, QStringLiteral("/Preferences/Devel/maxIO"))
LMV_SETTER(setMaxCPU, int, maxCPU, QStringLiteral("/Preferences/Devel/maxCPU"))
LMV_SETTER(setClickSize, int, clicktoolsize, key(kGeneral, "clicktoolsize"))
LMV_SETTER(setAllowHover, bool, allowHover, key(kGeneral, "allowHover"))
LMV_SETTER(setHoverTime, int, hovertime, key(kGeneral, "hovertime"))
LMV_SETTER(setDoAllowCatalogXMPCreation, bool, DoAllowCatalogXMPCreation, key(kGeneral, "DoAllowCatalogXMPCreation"))
LMV_SETTER(setDoCheckForUpdatesOnStartup, bool, DoCheckForUpdatesOnStartup, key(kGeneral, "DoCheckForUpdatesOnStartup"))
LMV_TEXT_SETTER(setDefaultJPEGProfile, defaultJPEGProfile, key(kGeneral, "defaultJPEGProfile"))
LMV_TEXT_SETTER(setDefaultTIFFProfile, defaultTIFFProfile, key(kGeneral, "defaultTIFFProfile"))
LMV_SETTER(setShadowWarn, int, shadowWarn, key(kDisplay, "shadowWarn"))
LMV_SETTER(setHilightWarn, int, highlightWarn, key(kDisplay, "highlightWarn"))
LMV_SETTER(setUseSystemProfile, bool, useSystemProfile, key(kDisplay, "useSystemProfile"))
LMV_TEXT_SETTER(setMonitorProfile, monitorProfile, key(kDisplay, "monitorProfile"))
LMV_SETTER(setMultiView, bool, multiView, key(kDisplay, "multiView"))
LMV_SETTER(setMagRound, bool, magRound, key(kDisplay, "magRound"))
LMV_SETTER(setAltRowColor, bool, altRowColor, key(kDisplay, "altRowColor"))
LMV_SETTER(setSmallUI, bool, smallUI, key(kDisplay, "smallUI"))
LMV_SETTER(setMetadataViewerUpdatesOnMouseOver, bool, metadataViewerUpdatesOnMouseOver,
           key(kDisplay, "metadataViewerUpdatesOnMouseOver"))
LMV_TEXT_SETTER(setExifToolIptcDataSet, exifToolIptcDataSet, key(kDisplay, "exifToolIptcDataSet"))
LMV_TEXT_SETTER(setDateFormat, dateFormat, key(kDisplay, "dateFormat"))
LMV_SETTER(setMaintainZoomWhenSwitchingImages, bool, maintainZoomWhenSwitchingImages,
           key(kDisplay, "maintainZoomWhenSwitchingImages"))
LMV_SETTER(setDoImageViewZoomAnimation, bool, doImageViewZoomAnimation, key(kDisplay, "doImageViewZoomAnimation"))
LMV_SETTER(setDoOnlyShowHighQualityPreviews, bool, doOnlyShowHighQualityPreviews,
           key(kDisplay, "doOnlyShowHighQualityPreviews"))
LMV_SETTER(setAlwaysDisplayFilename, bool, alwaysDisplayFilename, key(kDisplay, "alwaysDisplayFilename"))
LMV_TEXT_SETTER(setSoftProofingProfile, softProofingProfile, key(kDisplay, "softProofingProfile"))
LMV_SETTER(setUseSoftProofing, bool, useSoftProofing, key(kDisplay, "useSoftProofing"))
LMV_SETTER(setCropOpacity, float, CropOpacity, key(kCropping, "CropOpacity"))
LMV_SETTER(setCropGridOn, int, cropGridOn, key(kCropping, "cropGridOn"))
LMV_SETTER(setCropShowSize, int, cropShowSize, key(kCropping, "cropShowSize"))
LMV_SETTER(setCropFrameOn, int, cropFrameOn, key(kCropping, "cropFrameOn"))
LMV_SETTER(setCropGridSize, int, cropGridSize, key(kCropping, "cropGridSize"))

void Globals::setMaxMultiviewImages(int v)
{
    maxMultiviewImages = qBound(2, v, 6);
    settings.setValue(key(kDisplay, "maxMultiviewImages"), maxMultiviewImages);
}

void Globals::setImageBackground(unsigned int const& v)
{
    imageBackground = v;
    settings.setValue(key(kDisplay, "imageBackground"), v);
}

void Globals::setProfilerMode(bool v)
{
    if (!developerMode())
        return;
    profilerMode = v;
    settings.setValue(QStringLiteral("/Preferences/Devel/profilerMode"), v);
}

void Globals::sethrON(int on)
{
    hrON = on != 0;
    settings.setValue(QStringLiteral("/Preferences/Devel/hrON"), hrON);
}

// ---- noise profile sets ----

bool saveNoiseNinjaProfiles(BString path, NNProfile_tag& profile)
{
    // The suffix rule applies to the file name: a dot in a folder name or a leading dot of a
    // hidden file is not a suffix.
    QString file = path;
    const int nameStart = file.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart)
        file += QLatin1String(".bzp");
    else
        file.replace(dot, 4, QLatin1String(".bzp"));
    qDebug("Saving noise ninja profile %s", file.toUtf8().constData());

    CopyState state = CopyNo;
    if (!checkDestination(file, CopyAsk, state, nullptr))
        return false;
    // An incomplete set is refused before anything is written, and the file is replaced only
    // once it is complete: a failed save never leaves a profile file cut short.
    for (int i = 0; i < 5; ++i) {
        if (!profile.data[i] || profile.size[i] <= 0)
            return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&out);
    stream << qint32(20060209);
    profile.name = QFileInfo(file).completeBaseName();
    for (int i = 0; i < 5; ++i) {
        stream << qint8(i) << quint32(profile.size[i]);
        stream.writeRawData(reinterpret_cast<const char*>(profile.data[i]), profile.size[i]);
    }
    if (stream.status() != QDataStream::Ok) {
        out.cancelWriting();
        return false;
    }
    return commitSaveFile(out);
}
