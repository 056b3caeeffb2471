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
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "Utilities/SaveFileCommit.h"
#include <QThread>

namespace {
// lateInit opens these groups with beginGroup and reads short names inside them, while the setters
// write full paths built from the same constants. Both ways must lead to the same key, or a
// changed preference is written where the next start does not look for it.
const QString kGeneral = QStringLiteral("/Preferences/General");
const QString kDisplay = QStringLiteral("/Preferences/Display");
const QString kCropping = QStringLiteral("/Preferences/Cropping");

// Gives the full path of a preference, for use while no group is open: key(kDisplay, "lockZoom")
// is "/Preferences/Display/lockZoom". QSettings puts an open group in front of whatever key it is
// handed, so calling a setter between beginGroup and endGroup would write to a nested key.
QString key(const QString& group, const char* name)
{
    return group + QLatin1Char('/') + QLatin1String(name);
}

// Moves an object made on another thread than the application's over to it (only the thread
// an object lives on may move it).
void keepOnApplicationThread(QObject* object)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Does nothing without an application object, or when the object already lives on the
    // application's thread. An object that belongs to some third thread stays there, since it
    // could not be moved from here.
    if (app && object->thread() != app->thread() && object->thread() == QThread::currentThread())
        object->moveToThread(app->thread());
}
} // namespace

QString Globals::defaultSoftProofingProfile() const
{
    const QString path = QString(systemHome) + QLatin1String("/Profiles/srgb.icm");
    // canonicalFilePath resolves links and gives an empty string for a file that does not exist,
    // so callers get either the path of a present file or nothing.
    return QFileInfo(path).canonicalFilePath();
}

// Reads the preferences first and builds the long-lived objects from them afterwards: the thread
// limits must be known before the resource manager is made, and pluginManager must be set up
// before the tile size is chosen. A repeated call replaces the option lists, rename objects and
// queue lists, but keeps the first resource manager.
void Globals::lateInit()
{
    // Each value is held to what its page's control allows (or its use, where no page edits
    // it), so that a file edited by hand gives no count, size or time the library cannot take.
    const QStringList types = lmv::readList(settings, QStringLiteral("/Preferences/browsetypes"));
    copySelectedList = lmv::readList(settings, QStringLiteral("/Preferences/CopySelectedList"));
    copyMasterList = lmv::readList(settings, QStringLiteral("/Preferences/CopyMasterList"));
    {
        // The list was read before taking the lock, so the mutex covers just the append. The
        // stored types are added to whatever browseTypes already holds.
        QMutexLocker hold(&browseTypesLock);
        browseTypes += types;
    }

    // 0 all, 1 all but JPG, 2 the browse types; 3 stands for every other value: none.
    importFileTypes = lmv::readWhole(settings, QStringLiteral("/Preferences/filetype"), 0, 0, 3);
    // At least one: a batch with no slot (or a negative count) never runs or cannot be built.
    batchFlight = lmv::readWhole(settings, QStringLiteral("/Preferences/Devel/batchFlight"),
                                 ResourceManager::defaultBatchItems(), 1, ResourceManager::maxBatchItems());
    resourceUsage = lmv::readWhole(settings, QStringLiteral("/Preferences/Devel/resourceUsage"), 0, 0, 1);
    // 0 leaves the count to the resource manager.
    maxIO = lmv::readWhole(settings, QStringLiteral("/Preferences/Devel/maxIO"), 0, 0, ResourceManager::maxIoThreads());
    maxCPU = lmv::readWhole(settings, QStringLiteral("/Preferences/Devel/maxCPU"), 0, 0,
                            ResourceManager::maxCpuThreads());
    // The usage and thread fields start at 0, and 0 is also a valid stored value, so the fields
    // alone cannot tell whether they have been read. This flag can.
    resourceSettingsRead = true;

    // Names up to endGroup are relative, so "allowHover" means "/Preferences/General/allowHover".
    // Each beginGroup needs its endGroup, because groups nest and the next one would otherwise
    // open below this one.
    settings.beginGroup(kGeneral);
    // 0 large, 1 medium, 2 small: a negative size would sample the whole image.
    clicktoolsize = lmv::readWhole(settings, QStringLiteral("clicktoolsize"), 0, 0, 2);
    allowHover = lmv::readFlag(settings, QStringLiteral("allowHover"), false);
    // Milliseconds; the page offers 0 to 10 seconds.
    hovertime = lmv::readWhole(settings, QStringLiteral("hovertime"), 500, 0, 10000);
    AllowBatchOverwrite = lmv::readFlag(settings, QStringLiteral("AllowBatchOverwrite"), false);
    DoAllowCatalogXMPCreation = lmv::readFlag(settings, QStringLiteral("DoAllowCatalogXMPCreation"), true);
    DoCheckForUpdatesOnStartup = lmv::readFlag(settings, QStringLiteral("DoCheckForUpdatesOnStartup"), true);
    // The JPEG and TIFF defaults are bare file names, unlike the soft-proofing profile, which is a
    // full path.
    defaultJPEGProfile = lmv::readText(settings, QStringLiteral("defaultJPEGProfile"), QStringLiteral("srgb.icm"));
    defaultTIFFProfile = lmv::readText(settings, QStringLiteral("defaultTIFFProfile"), QStringLiteral("srgb.icm"));
    settings.endGroup();

    settings.beginGroup(kDisplay);
    // The same 2 to 6 range is applied in setMaxMultiviewImages; change both together.
    maxMultiviewImages = lmv::readWhole(settings, QStringLiteral("maxMultiviewImages"), 6, 2, 6);
    shadowWarn = lmv::readWhole(settings, QStringLiteral("shadowWarn"), 1, 0, 255);
    highlightWarn = lmv::readWhole(settings, QStringLiteral("highlightWarn"), 254, 0, 255);
    useSystemProfile = lmv::readFlag(settings, QStringLiteral("useSystemProfile"), true);
    // With the system profile in use, the stored name is neither read nor overwritten here, so it
    // applies again at the first start after useSystemProfile is turned off. setUseSystemProfile
    // itself does not refresh monitorProfile.
    if (useSystemProfile)
        monitorProfile = GlobalsServices::defaultMonitorProfileName();
    else
        monitorProfile = lmv::readText(settings, QStringLiteral("monitorProfile"));
    lockZoom = lmv::readFlag(settings, QStringLiteral("lockZoom"), true);
    multiView = lmv::readFlag(settings, QStringLiteral("multiView"), false);
    magRound = lmv::readFlag(settings, QStringLiteral("magRound"), true);
    altRowColor = lmv::readFlag(settings, QStringLiteral("altRowColor"), false);
    smallUI = lmv::readFlag(settings, QStringLiteral("smallUI"), false);
    metadataViewerUpdatesOnMouseOver = lmv::readFlag(settings, QStringLiteral("metadataViewerUpdatesOnMouseOver"),
                                                     false);
    // Read as an integer and kept bit for bit: an opaque colour is beyond the signed range.
    imageBackground = uint(lmv::readWhole64(settings, QStringLiteral("imageBackground"), 0xFF000000u, 0, 0xFFFFFFFFu));
    exifToolIptcDataSet = lmv::readText(settings, QStringLiteral("exifToolIptcDataSet"), QStringLiteral("Small"));
    dateFormat = lmv::readText(settings, QStringLiteral("dateFormat"), QStringLiteral("yyyy-MM-dd h:mm:ss a"));
    maintainZoomWhenSwitchingImages = lmv::readFlag(settings, QStringLiteral("maintainZoomWhenSwitchingImages"), false);
    doImageViewZoomAnimation = lmv::readFlag(settings, QStringLiteral("doImageViewZoomAnimation"), true);
    doOnlyShowHighQualityPreviews = lmv::readFlag(settings, QStringLiteral("doOnlyShowHighQualityPreviews"), false);
    alwaysDisplayFilename = lmv::readFlag(settings, QStringLiteral("alwaysDisplayFilename"), true);
    // Serves twice: as the value when no profile is stored, and as the replacement when the stored
    // file has gone. It is empty when the system folder has no such profile.
    const QString defaultProof = defaultSoftProofingProfile();
    softProofingProfile = lmv::readText(settings, QStringLiteral("softProofingProfile"), defaultProof);
    useSoftProofing = lmv::readFlag(settings, QStringLiteral("useSoftProofing"), false);
    settings.endGroup();
    // Must come after endGroup, because both setters write full keys. An empty path means no
    // profile and is left alone. When the named file is missing, the default path takes its place
    // and proofing is turned off, and both changes are stored, so the next start does not meet the
    // missing file again.
    if (!softProofingProfile.isEmpty() && !QFileInfo::exists(softProofingProfile)) {
        setSoftProofingProfile(defaultProof);
        setUseSoftProofing(false);
    }

    makeImportPreviews = lmv::readFlag(settings, QStringLiteral("/Preferences/Cache/makeImportPreviews"), true);

    settings.beginGroup(kCropping);
    // Per cent; the grid's sections as the page's spin box offers them (one paint draws each).
    CropOpacity = float(lmv::readReal(settings, QStringLiteral("CropOpacity"), 50.0, 0.0, 100.0));
    cropGridOn = lmv::readWhole(settings, QStringLiteral("cropGridOn"), 0, 0, 2);
    cropShowSize = lmv::readWhole(settings, QStringLiteral("cropShowSize"), 0, 0, 2);
    cropFrameOn = lmv::readWhole(settings, QStringLiteral("cropFrameOn"), 0, 0, 2);
    cropGridSize = lmv::readWhole(settings, QStringLiteral("cropGridSize"), 3, 1, 10);
    settings.endGroup();

    // The task threads work on these resources until the process ends, so a library started
    // again keeps the first ones.
    static ResourceManager* s_resources = nullptr;
    // The limits reach the constructor on the first call only. On a later call maxCPU and maxIO
    // are read anew, but the existing manager is not rebuilt with them.
    if (!s_resources)
        s_resources = new ResourceManager(maxCPU, maxIO);
    resourceManager = s_resources;

    // Tiles are 512 square only if no plug-in forces small ones and OpenCL is in use; either
    // condition failing gives 256. Width and height are set together so that tiles stay square.
    TileSize::s_width = TileSize::s_height = GlobalsServices::pluginManagerForcesSlowTiles(pluginManager) ? 256 : 512;
    TileSize::s_pad = 4;
    if (!GlobalsServices::openClEnabled())
        TileSize::s_width = TileSize::s_height = 256;
    qDebug() << "tileSize:" << TileSize::s_width;

    // The process-wide services, made here on the initialising (GUI) thread: the hub must live
    // there, or the notices it relays would run on whichever worker first asked for it.
    MemoryManager::instance();
    // The returned object is not needed: the call is made so that the pool comes into being here
    // and not at its first use elsewhere.
    BImagePool::instance();
    keepOnApplicationThread(AssetHub::instance());
    keepOnApplicationThread(SettingsRequestor::instance());
    qDebug("Allocate Asset manager");
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    // Null on the first start, which delete accepts; on a repeated start this frees the earlier
    // list before its replacement is made.
    delete defaultOptions;
    defaultOptions = new OptionList(false);
    // Only the defaults are stripped of metadata; panelOptions below stays as its constructor
    // leaves it.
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

    // Drops the lists of an earlier start before the empty ones are made. The pointers are set
    // directly and not through the queue-list functions, so no controller may be scanning the
    // queues at this point.
    deleteQueueLists();
    batchQueues = new QList<BatchQueue*>;
    printQueues = new QList<PrintQueue*>;
    folderQueues = new QList<FolderQueue*>;
    batchQueueWidgets = new QList<BatchQueueWidget*>;
    printQueueWidgets = new QList<PrintQueueWidget*>;
    directoryViews = new QList<DirectoryView*>;

    // The null test comes first, so the initialiser is never handed a missing database. Either
    // failure ends with lensDb null and a message on show for 4 seconds, and start-up goes on;
    // users of lensDb must therefore expect null.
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
// Like LMV_SETTER, but the value goes into the store converted to a QString, so that it is kept as
// the plain text lateInit reads back.
#define LMV_TEXT_SETTER(Setter, field, fullKey)                                                           \
    void Globals::Setter(BString v)                                                                       \
    {                                                                                                     \
        field = v;                                                                                        \
        settings.setValue(fullKey, QString(v));                                                           \
    }

// These setters take the value as given: setCropGridSize(20) puts 20 in the field and in the
// store, and the range of 1 to 10 is applied only when lateInit reads it. Callers therefore pass
// values already in range. The setters for thread counts change field and key alone and do not
// touch the running resource manager.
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
    // The bounded value is what gets stored, not the argument: 1 becomes 2 and 9 becomes 6, in the
    // field and in the settings alike.
    maxMultiviewImages = qBound(2, v, 6);
    settings.setValue(key(kDisplay, "maxMultiviewImages"), maxMultiviewImages);
}

// The value is stored unsigned. Opaque black, 0xFF000000, is 4278190080 and exceeds the largest
// int, 2147483647, which is why lateInit reads this key with the 64-bit reader.
void Globals::setImageBackground(unsigned int const& v)
{
    imageBackground = v;
    settings.setValue(key(kDisplay, "imageBackground"), v);
}

void Globals::setProfilerMode(bool v)
{
    // Outside developer mode the call is ignored without notice: field and key both keep their
    // values.
    if (!developerMode())
        return;
    profilerMode = v;
    settings.setValue(QStringLiteral("/Preferences/Devel/profilerMode"), v);
}

void Globals::sethrON(int on)
{
    // Any non-zero number counts as on, so 5 and -1 both store true; the store receives the
    // resulting bool, not the number.
    hrON = on != 0;
    settings.setValue(QStringLiteral("/Preferences/Devel/hrON"), hrON);
}

// ---- noise profile sets ----

bool saveNoiseNinjaProfiles(BString path, NNProfile_tag& profile)
{
    // The suffix rule applies to the file name: a dot in a folder name or a leading dot of a
    // hidden file is not a suffix.
    QString file = path;
    // Without a slash lastIndexOf gives -1, so the name starts at 0. In "/a/b.c/cam" the name
    // starts at 7 and the last dot is at 4, so the dot belongs to a folder.
    const int nameStart = file.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // Equality covers the hidden file: in "/p/.cam" both positions are 3, and the result is
    // "/p/.cam.bzp". A path with no dot gives -1 and is extended too, while "cam.txt" has its dot
    // at 3 and becomes "cam.bzp".
    if (dot <= nameStart)
        file += QLatin1String(".bzp");
    else
        file.replace(dot, 4, QLatin1String(".bzp"));
    qDebug("Saving noise ninja profile %s", file.toUtf8().constData());

    // Asked after the suffix is settled, so that the question concerns the file that will really
    // be written. A refusal returns the same false as a failed write; the caller cannot tell them
    // apart.
    CopyState state = CopyNo;
    if (!checkDestination(file, CopyAsk, state, nullptr))
        return false;
    // An incomplete set is refused before anything is written, and the file is replaced only
    // once it is complete: a failed save never leaves a profile file cut short.
    for (int i = 0; i < 5; ++i) {
        // All five blocks are required. Refusing sizes of zero or less also keeps the unsigned
        // conversion below correct, where -1 would turn into 4294967295.
        if (!profile.data[i] || profile.size[i] <= 0)
            return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of the target at commit. Leaving
    // the function without a commit discards the temporary file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The layout is a 4-byte number, then five records of a 1-byte index, a 4-byte size and the
    // raw bytes, with integers big-endian as QDataStream writes them by default. writeRawData adds
    // no length of its own, hence the explicit size. Five blocks of 100 bytes make 4 + 5 * 105 =
    // 529 bytes.
    QDataStream stream(&out);
    stream << qint32(20060209);
    // Changes the caller's record: its name follows the file, so "cam.v2.bzp" gives "cam.v2". The
    // name is not part of the written data, and it stays changed even if the write fails
    // afterwards.
    profile.name = QFileInfo(file).completeBaseName();
    for (int i = 0; i < 5; ++i) {
        stream << qint8(i) << quint32(profile.size[i]);
        stream.writeRawData(reinterpret_cast<const char*>(profile.data[i]), profile.size[i]);
    }
    // A stream keeps its first error, so one test after the loop covers every write above.
    if (stream.status() != QDataStream::Ok) {
        out.cancelWriting();
        return false;
    }
    // Until this succeeds an existing profile file keeps its old content, so the result of the
    // commit is the result of the whole save.
    return commitSaveFile(out);
}
