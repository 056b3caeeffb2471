/*
 * Loads ICC profiles, builds colour transforms from them and keeps both in small caches ordered by
 * last use. A request by name goes through getProfile to the getTransform overload that takes
 * profiles, which tries the matrix engine first and falls back to lcms2. A transform that cannot
 * be shared is handed out with m_inUse locked and is not offered again until that lock is
 * released. The profile list, the transform list and the configured names have a lock each;
 * g_settingsLock is taken while others are held, so it has to stay the innermost.
 */
#include "ICCManager/ICCManager.h"

#include <QCryptographicHash>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <lcms2_plugin.h>
#include <vector>

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "ICCManager/DorrinIccTransform.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

namespace {
// Beyond these sizes the least recently used entry is dropped; shared pointers keep it alive for
// anyone still using it.
constexpr size_t kMaxProfiles = 10;
constexpr size_t kMaxTransforms = 40;

// Teaches lcms2 that kErimmTag holds one element of type lut16. Without it cmsReadTag would not
// know the tag and getTransform would get no pipeline from it.
cmsPluginTag g_erimmPlugin = {{cmsPluginMagicNumber, 2000, cmsPluginTagSig, nullptr},
                              ICCManager::kErimmTag,
                              {1, 1, {cmsSigLut16Type}, nullptr}};

QMutex g_settingsLock;
// Null means never set, which lets the getters fall back to other sources; a name set to an empty
// string is returned as it is.
BString* g_home = nullptr;
BString* g_monitor = nullptr;

// Defined after the plug-in record and the settings lock, because globals of one file are
// constructed in order and destroyed in reverse, and the constructor registers that record.
ICCManager g_manager;
} // namespace

// ---- profiles -------------------------------------------------------------------------------

ICCProfile::~ICCProfile() { delete m_param.load(); }

// Builds the parameters on first use from the profile file found by name. The pointer is published
// only after Init has succeeded, so the unlocked read sees either null or a finished object. A
// failure is not remembered, and the next call tries again.
SLabbyParam* ICCProfile::rgbToXyzParam()
{
    if (m_param)
        return m_param;
    // Another thread may have built the parameters while this one waited, hence the second test
    // under the lock.
    QMutexLocker locker(&m_paramLock);
    // A profile read from bytes is not the installed file of its name.
    if (!m_param && m_digest.isEmpty()) {
        BString path;
        ICCManager::getProfileFullPathName(m_name, path);
        if (!path.isEmpty() && QFileInfo::exists(path.toQString())) {
            auto* p = new SLabbyParam();
            if (p->Init(path.toQString()))
                m_param.store(p);
            else
                delete p;
        }
    }
    return m_param.load();
}

LCMSICCProfile::~LCMSICCProfile()
{
    if (m_profile)
        cmsCloseProfile(m_profile);
}

// Asks lcms2 for the size with a null buffer first, then has it write into an array of that size.
// A failure in either pass gives an empty array.
QByteArray LCMSICCProfile::data() const
{
    cmsUInt32Number size = 0;
    if (!m_profile || !cmsSaveProfileToMem(m_profile, nullptr, &size) || size == 0)
        return QByteArray();
    QByteArray bytes(int(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(m_profile, bytes.data(), &size))
        return QByteArray();
    bytes.resize(int(size));
    return bytes;
}

bool LCMSICCProfile::load(BString& name, bool)
{
    BString path;
    ICCManager::getProfileFullPathName(name, path);
    QFile f(path.toQString());
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        qDebug("Couldn't open profile %s", path.local8Bit());
        return false;
    }
    // The bytes may go when this method returns, as lcms2 keeps its own copy of a memory profile
    // opened for reading.
    QByteArray bytes = f.readAll();
    return loadMem(name, bytes.data(), bytes.size());
}

bool LCMSICCProfile::loadMem(BString& name, char* data, int size)
{
    cmsHPROFILE p = (data && size > 0) ? cmsOpenProfileFromMem(data, cmsUInt32Number(size)) : nullptr;
    if (!p) {
        qDebug("error opening LCMS profile");
        return false;
    }
    // The old handle is closed only once the new one is open, so failed input leaves the profile
    // and its name unchanged.
    if (m_profile)
        cmsCloseProfile(m_profile);
    m_profile = p;
    m_name = name;
    return true;
}

bool LCMSICCProfile::isErimm() const { return m_profile && cmsIsTag(m_profile, ICCManager::kErimmTag); }

// A profile that has matrix tags and also an input lookup table for the perceptual intent answers
// false, which keeps it away from the matrix engine.
bool LCMSICCProfile::isMatrixOnly() const
{
    return m_profile && cmsIsMatrixShaper(m_profile) && !cmsIsCLUT(m_profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT);
}

bool LCMSICCProfile::isRgb() const { return m_profile && cmsGetColorSpace(m_profile) == cmsSigRgbData; }

// Falls back to the open handle when the base class finds no usable file, which includes each
// profile that was given as bytes. The base call has released m_paramLock before it is taken again
// here.
SLabbyParam* LCMSICCProfile::rgbToXyzParam()
{
    if (SLabbyParam* p = ICCProfile::rgbToXyzParam())
        return p;
    QMutexLocker locker(&m_paramLock);
    if (!m_param && m_profile) {
        auto* p = new SLabbyParam();
        if (p->Init(static_cast<void*>(m_profile)))
            m_param.store(p);
        else
            delete p;
    }
    return m_param.load();
}

bool LCMSICCProfile::initGammaToLinear()
{
    // Has to come before the lock below, because rgbToXyzParam takes the same mutex.
    SLabbyParam* p = rgbToXyzParam();
    if (!p)
        return false;
    QMutexLocker locker(&m_paramLock);
    // An existing table is kept, so InitInverseGamma runs again only after an attempt that left
    // none.
    return p->inverseGammaLut || p->InitInverseGamma(m_profile);
}

bool LCMSICCProfile::init8bitGamma()
{
    SLabbyParam* p = rgbToXyzParam();
    if (!p)
        return false;
    QMutexLocker locker(&m_paramLock);
    // Both directions must be there; if either is missing, the pair is built.
    return (p->gammaLut8 && p->inverseGammaLut8) || p->Init8bitGamma(m_profile);
}

// ---- transforms -----------------------------------------------------------------------------

ICCTransform::~ICCTransform() { delete m_labParam.load(); }

// Converts a single Lab stripe directly when m_fastLab is set and passes other requests to Apply.
// The parameters come from the file of the second profile, are built once under m_labParamLock and
// stay until the destructor deletes them. Without them, or with a stripe number out of range, the
// answer is false and the image is untouched.
bool ICCTransform::ApplyFast(BImage* image, volatile bool& cancel, int a, int b, bool labInput, int stripe)
{
    if (!labInput || !m_fastLab)
        return Apply(image, cancel, a, b, labInput, stripe);
    if (!m_labParam) {
        QMutexLocker locker(&m_labParamLock);
        if (!m_labParam && m_profiles[1]) {
            BString path;
            ICCManager::getProfileFullPathName(m_profiles[1]->m_name, path);
            auto* p = new SLabbyParam();
            if (!path.isEmpty() && p->Init(path.toQString()))
                m_labParam.store(p);
            else
                delete p;
        }
    }
    if (!m_labParam || !image || !image->stripes || stripe < 0 || stripe >= image->stripeCount)
        return false;
    CLabbyConversion conversion;
    conversion.m_param = *m_labParam.load();
    conversion.ConvertLabToRGBSingle(image->stripes[stripe]);
    return true;
}

LCMSICCTransform::~LCMSICCTransform()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
    if (m_erimmPipeline)
        cmsPipelineFree(m_erimmPipeline);
}

namespace {
// Every stripe of `image` with its border rows, each with its own planes: a planar stripe whole
// (`planes(first sample, samples a plane)`), an interleaved one row by row (`row(first sample,
// pixels)`): a row's stride is rounded up for alignment and need not hold a whole number of
// pixels, so the rows after the first do not continue the first's pixels.
template <class Planes, class Row>
void forEachStripe(BImage* image, Planes planes, Row row)
{
    for (int s = 0; s < image->stripeCount; ++s) {
        BImage* stripe = image->stripes[s];
        if (image->planar) {
            // Two bytes make a sample, so this is the distance from one plane to the next, border
            // rows included.
            planes(stripe->data16, size_t(stripe->planeBytes / 2));
            continue;
        }
        // A pixel is three 16-bit samples, 6 bytes: a row of 64 bytes gives 10 pixels and leaves 4
        // bytes unread.
        for (int y = 0; y < stripe->paddedHeight(); ++y)
            row(reinterpret_cast<uint16_t*>(stripe->data8 + size_t(y) * size_t(stripe->rowBytes)),
                size_t(stripe->rowBytes / 6));
    }
}
} // namespace

// Converts the whole image in place, whatever stripe or cancel flag is given. An image without
// pixel data counts as done.
bool LCMSICCTransform::Apply(BImage* image, volatile bool&, int, int, bool, int)
{
    if (!image || !image->data8 || !image->stripes)
        return true;
    if (m_transform) {
        // The same call serves both layouts: lcms2 takes the count as pixels and, for a planar
        // format, also derives the distance between planes from it. The planar flag given to
        // getTransform therefore has to agree with the image.
        auto run = [this](uint16_t* p, size_t n) { cmsDoTransform(m_transform, p, p, cmsUInt32Number(n)); };
        forEachStripe(image, run, run);
    } else if (m_erimmPipeline) {
        // The tag's own table, pixel by pixel.
        auto convert = [this](uint16_t* r, uint16_t* g, uint16_t* b) {
            // All three samples are read before any is written, since input and output share their
            // memory.
            cmsUInt16Number in[3] = {*r, *g, *b}, out[3];
            cmsPipelineEval16(in, out, m_erimmPipeline);
            *r = out[0];
            *g = out[1];
            *b = out[2];
        };
        forEachStripe(
            image,
            [&](uint16_t* p, size_t n) {
                for (size_t i = 0; i < n; ++i)
                    convert(p + i, p + n + i, p + 2 * n + i);
            },
            [&](uint16_t* p, size_t pixels) {
                for (size_t x = 0; x < pixels; ++x)
                    convert(p + 3 * x, p + 3 * x + 1, p + 3 * x + 2);
            });
    }
    return true;
}

// Converts a 16-bit image through an interleaved copy and writes its high bytes into a 32-bit
// QImage. All rows are handled by the call for stripe 0; other stripe numbers answer false.
// Cancelling between rows stops the work but still returns true, so the target may then be only
// partly written.
bool LCMSICCTransform::ApplyToQImage(BImage* source, QImage* target, volatile bool& cancel, int, int, bool, int stripe)
{
    if (stripe != 0 || cancel || !source || !target || !source->rowTable || !m_transform)
        return false;
    const int w = source->width, h = source->height;
    // The source rows land at firstRow in the target: with firstRow 100 and 50 rows it needs at
    // least 150 lines.
    if (target->depth() != 32 || target->height() < source->firstRow + h || target->width() < w)
        return false;
    std::vector<uint16_t> buffer(size_t(w) * h * 3);
    const int plane = source->planeBytes / 2;
    for (int y = 0; y < h && !cancel; ++y) {
        const uint16_t* row = source->row16(y);
        uint16_t* d = buffer.data() + size_t(y) * w * 3;
        // The steps between pixels and between channels both come from the source, so this one
        // formula reads planar and interleaved images.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                d[x * 3 + c] = row[x * source->nextPixel16 + c * plane];
    }
    if (!cancel)
        cmsDoTransform(m_transform, buffer.data(), buffer.data(), cmsUInt32Number(size_t(w) * h));
    for (int y = 0; y < h && !cancel; ++y) {
        uint8_t* line = target->scanLine(y + source->firstRow);
        const uint16_t* s = buffer.data() + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            // Bytes are stored in the order blue, green, red, and the fourth is left alone. The
            // shift drops the low byte without rounding: 0x80FF becomes 128.
            line[4 * x + 2] = uint8_t(s[3 * x] >> 8);
            line[4 * x + 1] = uint8_t(s[3 * x + 1] >> 8);
            line[4 * x + 0] = uint8_t(s[3 * x + 2] >> 8);
        }
    }
    return true;
}

// Works in place on 4-byte pixels, so the transform must have been made for an 8-bit BGRA format,
// as flags 0x110 give. The cancel flag is looked at only before the first row.
bool LCMSICCTransform::ApplyToQImage(QImage* image, volatile bool& cancel, int, int, bool, int stripe)
{
    if (stripe != 0 || cancel || !image || image->isNull() || !m_transform)
        return false;
    if (image->depth() != 32)
        return false;
    // Row by row: a QImage's lines need not be contiguous.
    for (int y = 0; y < image->height(); ++y)
        cmsDoTransform(m_transform, image->scanLine(y), image->scanLine(y), cmsUInt32Number(image->width()));
    return true;
}

// ---- the manager ----------------------------------------------------------------------------

ICCManager::ICCManager()
{
    if (!cmsPlugin(&g_erimmPlugin))
        qDebug("LCMS: Unable to register ERIMM plugin.");
    m_colorManager = CM_LCMS;
}

ICCManager::~ICCManager()
{
    // Cached profiles and transforms are released while the plug-in is still registered.
    cleanUp();
    cmsUnregisterPlugins();
}

ICCManager* ICCManager::instance() { return &g_manager; }

void ICCManager::cleanUp()
{
    {
        // The inner scope frees this lock before the next is taken, so the two are not held
        // together here. Profiles still used by a cached transform live on until the second list
        // is cleared.
        QMutexLocker locker(&m_profileLock);
        m_profiles.clear();
    }
    QMutexLocker locker(&m_transformLock);
    m_transforms.clear();
}

void ICCManager::setSystemHomeFolder(const BString& folder)
{
    QMutexLocker locker(&g_settingsLock);
    delete g_home;
    g_home = new BString(folder);
}

// Takes the first source that applies: the folder set by the caller, the one in globals, or a
// folder located from the loaded module. The result is empty only if the set folder is empty or
// the module cannot be found.
BString ICCManager::systemHomeFolder()
{
    QMutexLocker locker(&g_settingsLock);
    if (g_home)
        return *g_home;
    if (globals && !globals->systemHome.isEmpty())
        return globals->systemHome;
    // Without the library's globals: the support files installed beside the library, or,
    // for a program linking the library in, beside the libraries of its installation
    // (<prefix>/bin and <prefix>/lib/lumivant, as in the build's staging folder).
    Dl_info info;
    // dladdr names the module that contains this function, which is the program itself when the
    // library is linked in.
    if (dladdr(reinterpret_cast<void*>(&ICCManager::instance), &info) && info.dli_fname) {
        const QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        const QString beside = dir + QStringLiteral("/supportfiles");
        const QString installed = QDir::cleanPath(dir + QStringLiteral("/../lib/lumivant/supportfiles"));
        // The installed folder wins only if it exists and the one beside the module does not; with
        // neither present the latter is still returned.
        if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir())
            return BString(installed);
        return BString(beside);
    }
    return BString();
}

void ICCManager::setMonitorProfileName(const BString& name)
{
    QMutexLocker locker(&g_settingsLock);
    delete g_monitor;
    g_monitor = new BString(name);
}

// A name set here takes precedence over the one in globals; without either the result is empty.
BString ICCManager::monitorProfileName()
{
    QMutexLocker locker(&g_settingsLock);
    if (g_monitor)
        return *g_monitor;
    return globals ? globals->monitorProfile : BString();
}

// The library globals reach the manager through these services.
namespace GlobalsServices {
QString defaultMonitorProfileName() { return ICCManager::getDefaultMonitorProfileName().toQString(); }
ICCManager* iccManager() { return ICCManager::instance(); }
}

// Resolves a bare name such as srgb.icm to the built-in resource if there is one, otherwise to the
// Profiles folder without checking that the file exists. A name with a slash or backslash is taken
// as a path. An empty name leaves path untouched, so callers pass an empty path and test it
// afterwards.
void ICCManager::getProfileFullPathName(BString& name, BString& path)
{
    if (name.isEmpty())
        return;
    const QString text = name.toQString();
    if (!text.contains('/') && !text.contains('\\')) {
        const QString builtin = QStringLiteral(":/profiles/cameras/") + text;
        if (QFile::exists(builtin))
            path = BString(builtin);
        else
            path = BString(systemHomeFolder().toQString() + "/Profiles/" + text);
        return;
    }
    path = name;
}

// Returns the cached profile or loads it from the given bytes or, without any, from its file. An
// empty name or a failed load gives null, and failures are not cached.
QSharedPointer<ICCProfile> ICCManager::getProfile(BString& name, QByteArray* data, color_managers engine)
{
    QMutexLocker locker(&m_profileLock);
    if (name.isEmpty())
        return {};
    int e = engine == CM_CURRENT ? m_colorManager : int(engine);
    // Profiles that come with their bytes are told apart by them: a file embedding a profile
    // under an installed profile's name, or two files embedding different profiles under one
    // name, never share a cache entry.
    const QByteArray digest = (data && !data->isEmpty())
                                  ? QCryptographicHash::hash(*data, QCryptographicHash::Md5)
                                  : QByteArray();
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if ((*it)->m_name.toQString() == name.toQString() && (*it)->m_digest == digest && (*it)->getType() == e) {
            // Moves the hit to the front without copying it, which keeps the list in order of last
            // use.
            m_profiles.splice(m_profiles.begin(), m_profiles, it);
            return m_profiles.front();
        }
    }
    // Reached only on a cache miss; no engine but lcms2 can load a profile here.
    if (e != CM_LCMS)
        throw BError(QString("Unknown color management -  %1").arg(m_colorManager), IBError::eType(-1),
                     "src/ICCManager", __LINE__);
    QSharedPointer<ICCProfile> p(new LCMSICCProfile());
    const bool ok = (data && !data->isEmpty()) ? p->loadMem(name, data->data(), data->size()) : p->load(name, false);
    if (!ok) {
        qDebug("Load profile fails");
        return {};
    }
    // Set after loading and before the profile enters the list, since the lookup above and
    // rgbToXyzParam both rely on it.
    p->m_digest = digest;
    m_profiles.push_front(p);
    if (m_profiles.size() > kMaxProfiles)
        m_profiles.pop_back();
    return m_profiles.front();
}

// Looks up each name and passes the profiles on; a single one that fails to load makes the whole
// request null. Each lookup releases m_profileLock before the transform lock is taken.
QSharedPointer<ICCTransform> ICCManager::getTransform(int count, BString* names, bool, int flags, bool*)
{
    if (count <= 0 || !names)
        return {};
    if (count > 6)
        return {};
    // One slot more than the six allowed names, so a null entry always ends the list that the
    // other overload scans.
    QSharedPointer<ICCProfile> profiles[7];
    for (int i = 0; i < count; ++i) {
        profiles[i] = getProfile(names[i], nullptr, CM_CURRENT);
        if (!profiles[i])
            return {};
    }
    return getTransform(count, profiles, false, flags, nullptr);
}

namespace {
// Flag 0x08 marks the screen-image requests of BImage::convertToImageProfiled (0x89 planar,
// 0x109 interleaved): whatever the layout of the image, the transform converts the 16-bit
// interleaved copy that ApplyToQImage makes of it.
constexpr int kToScreenImage = 0x08;

// Translates request flags into an lcms2 pixel format: 0x111 gives 8-bit BGRA, 0xA0 gives planar
// 16-bit RGB, and 0x89 gives interleaved 16-bit RGB in spite of its planar bit. For a Lab profile
// the Lab encoding of the same sample size is used.
cmsUInt32Number lcmsFormat(bool lab, int flags)
{
    cmsUInt32Number f;
    if (flags & kToScreenImage)
        return lab ? TYPE_LabV2_16 : TYPE_RGB_16;
    if ((flags & 0x10) && (flags & 0x100))
        f = lab ? TYPE_LabV2_8 : TYPE_BGRA_8;
    else if (flags & 0x10)
        f = lab ? TYPE_LabV2_8 : TYPE_RGB_8;
    else
        f = lab ? TYPE_LabV2_16 : TYPE_RGB_16;
    if (flags & 0x80)
        f |= PLANAR_SH(1);
    return f;
}
} // namespace

// Looks for a cached transform, then tries the matrix engine, then lcms2. The transform lock is
// held throughout, so two threads cannot build at the same time. An incomplete list or a failed
// build gives null.
QSharedPointer<ICCTransform> ICCManager::getTransform(int count, QSharedPointer<ICCProfile>* profiles, bool, int flags,
                                                      bool*)
{
    if (count <= 0 || !profiles)
        return {};
    QMutexLocker locker(&m_transformLock);
    int n = 0;
    // The list ends at the first null entry or after seven, so a shorter array needs a null after
    // its last profile.
    while (n < 7 && profiles[n])
        ++n;
    if (n == 0 || count > n)
        return {};

    for (auto it = m_transforms.begin(); it != m_transforms.end(); ++it) {
        ICCTransform* t = it->data();
        if (t->m_profileCount != n || t->getType() != m_colorManager || t->m_flags != flags)
            continue;
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = t->m_profiles[i].data() == profiles[i].data();
        if (!same)
            continue;
        // tryLock does not wait: if the matching transform is in use, the search goes on and may
        // end in a second one for the same profiles.
        if (t->sharedTransforms() || t->m_inUse.tryLock()) {
            m_transforms.splice(m_transforms.begin(), m_transforms, it);
            return m_transforms.front();
        }
    }

    QSharedPointer<ICCTransform> result;
    // The matrix engine refuses by throwing, which only leaves result empty for the branch below.
    // kExactTransform skips that attempt.
    if (!(flags & kExactTransform)) {
        try {
            result.reset(new DorrinIccTransform(profiles, count, flags));
        } catch (const IBError&) {
        }
    }
    if (!result) {
        if (m_colorManager != CM_LCMS)
            throw BError(QString("Unknown color management -  %1").arg(m_colorManager), IBError::eType(-1),
                         "src/ICCManager", __LINE__);
        result.reset(new LCMSICCTransform());
    }

    if (result->getType() != CM_DORRIN) {
        // Pixel formats need a sample size; refuse requests that name none.
        if (!(flags & (0x10 | 0x20 | kToScreenImage)))
            return {};
        // The cast holds because a result of any other type than CM_DORRIN was created as
        // LCMSICCTransform just above.
        auto* t = static_cast<LCMSICCTransform*>(result.data());
        for (int i = 0; i < count; ++i)
            t->m_profiles[i] = profiles[i];
        t->m_profileCount = count;
        t->m_flags = flags;
        std::vector<cmsHPROFILE> handles;
        for (int i = 0; i < count; ++i) {
            // The profiles stay locked while their handles are in use and are unlocked together
            // after the build.
            profiles[i]->lock();
            handles.push_back(static_cast<LCMSICCProfile*>(profiles[i].data())->handle());
        }
        // Failures are noted here and not returned at once, since a return before the unlock loop
        // would leave the profiles locked.
        bool failed = false;
        // A first profile with the ERIMM tag is converted through its own table followed by the
        // AToB0 table of the second, unless that second one is nklab.icm.
        const bool erimm = profiles[0]->isErimm() && count >= 2 && profiles[1]->m_name.toQString() != "nklab.icm";
        if (erimm) {
            auto* k063 = static_cast<cmsPipeline*>(cmsReadTag(handles[0], kErimmTag));
            auto* a2b0 = static_cast<cmsPipeline*>(cmsReadTag(handles[1], cmsSigAToB0Tag));
            cmsPipeline* pipe = cmsPipelineAlloc(cmsGetProfileContextID(handles[0]), 3, 3);
            // cmsPipelineCat copies the stages it appends, so the two tag pipelines stay with
            // their profiles and only the new one is owned by the transform.
            if (pipe && k063 && a2b0 && cmsPipelineCat(pipe, k063) && cmsPipelineCat(pipe, a2b0)) {
                t->m_erimmPipeline = pipe;
            } else {
                if (pipe)
                    cmsPipelineFree(pipe);
                qDebug("LCMS: Failed to create ERIMM pipeline.");
                failed = true;
            }
        } else {
            const bool labIn = cmsGetColorSpace(handles.front()) == cmsSigLabData;
            const bool labOut = cmsGetColorSpace(handles.back()) == cmsSigLabData;
            // The low three bits select the intent: 4 is relative colorimetric and 2 absolute,
            // while any other value, such as the 1 in 0x111, means perceptual.
            const int code = flags & 7;
            const cmsUInt32Number intent = code == 4   ? INTENT_RELATIVE_COLORIMETRIC
                                           : code == 2 ? INTENT_ABSOLUTE_COLORIMETRIC
                                                       : INTENT_PERCEPTUAL;
            cmsUInt32Number lf = cmsFLAGS_HIGHRESPRECALC;
            // With Lab at either end, or on an exact request, lcms2 evaluates the full chain and
            // does not replace it with a precalculated one.
            if (labIn || labOut || (flags & kExactTransform))
                lf |= cmsFLAGS_NOOPTIMIZE;
            t->m_transform = cmsCreateMultiprofileTransform(handles.data(), cmsUInt32Number(count),
                                                            lcmsFormat(labIn, flags), lcmsFormat(labOut, flags), intent, lf);
            if (!t->m_transform) {
                qDebug("cmsCreateMultiprofileTransform failed");
                failed = true;
            }
        }
        for (int i = 0; i < count; ++i)
            profiles[i]->unlock();
        if (failed)
            return {};
    }
    // Handed out locked, just as a cache hit is by tryLock, so the caller gives it back in the
    // same way in both cases.
    if (!result->sharedTransforms())
        result->m_inUse.lock();
    m_transforms.push_front(result);
    if (m_transforms.size() > kMaxTransforms)
        m_transforms.pop_back();
    return m_transforms.front();
}

// Tests two profiles by building an 8-bit BGRA transform between them, which then stays in the
// cache. It has to be released, or it would remain marked as in use.
bool ICCManager::validProfiles(BString* names)
{
    QSharedPointer<ICCTransform> t = instance()->getTransform(2, names, true, 0x111, nullptr);
    if (!t)
        return false;
    t->releaseTransform();
    return true;
}

// The path goes straight to lcms2, so a bare name is not looked up in the Profiles folder.
bool ICCManager::isRgbProfile(QString path)
{
    cmsHPROFILE p = cmsOpenProfileFromFile(BString(path).local8Bit(), "r");
    if (!p)
        return false;
    const bool rgb = cmsGetColorSpace(p) == cmsSigRgbData;
    cmsCloseProfile(p);
    return rgb;
}

bool ICCManager::validOutputProfile(QString path)
{
    if (!isRgbProfile(path))
        return false;
    // The order gives the direction: the tested profile is the target here and the source in
    // validInputProfile.
    BString names[2] = {BString("Kestravon Linear RGB.icc"), BString(path)};
    return validProfiles(names);
}

bool ICCManager::validMonitorProfile(QString path) { return validOutputProfile(path); }

bool ICCManager::validInputProfile(QString path)
{
    if (!isRgbProfile(path))
        return false;
    BString names[2] = {BString(path), BString("Kestravon Linear RGB.icc")};
    return validProfiles(names);
}

BString ICCManager::workingSpace(int id)
{
    // The position is the id, so the order must stay: 1 is srgb.icm, 13 is rimm.icm, and 14 or -1
    // gives the linear profile below.
    static const char* const names[] = {"Adobe.icm",      "srgb.icm",     "ProPhotoRGB.icm",
                                        "LStar-RGB.icc",  "Apple.icm",    "CIE.icm",
                                        "ColorMatch.icm", "NTSC.icm",     "PAL.icm",
                                        "SMPTE-C.icm",    "WideGamut.icm", "bruce.icm",
                                        "Ekta Space PS 5, Ardelin.icc", "rimm.icm"};
    if (id >= 0 && id < int(sizeof names / sizeof names[0]))
        return BString(names[id]);
    return BString("Kestravon Linear RGB.icc");
}

BString ICCManager::getDefaultMonitorProfileName()
{
    // The desktop publishes no display profile path that the library can read without a
    // session bus; the installed fallback serves.
    return BString("DefaultMonitor.icm");
}

// Tries the configured profile and then the installed fallback. The name is an output: it tells
// which of them was loaded and is empty when neither was.
QSharedPointer<ICCProfile> ICCManager::getMonitorProfile(BString& name, int)
{
    BString monitor = monitorProfileName();
    if (!monitor.isEmpty()) {
        if (auto p = getProfile(monitor, nullptr, CM_CURRENT)) {
            name = monitor;
            return p;
        }
    }
    BString fallback("DefaultMonitor.icm");
    if (auto p = getProfile(fallback, nullptr, CM_CURRENT)) {
        name = fallback;
        return p;
    }
    name = BString("");
    return {};
}

int ICCManager::cachedProfileCount()
{
    // The list is changed under this lock by other threads, so even its size is read under it.
    QMutexLocker locker(&m_profileLock);
    return int(m_profiles.size());
}

int ICCManager::cachedTransformCount()
{
    QMutexLocker locker(&m_transformLock);
    return int(m_transforms.size());
}
