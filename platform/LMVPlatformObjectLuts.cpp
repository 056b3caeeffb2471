// The look catalogue: look files found one folder below each catalogue root, named by the MD5
// of their path relative to the root, loaded on first use and kept for the current image.
#include "LMVPlatformObject.h"

#include "Lut3D.h"
#include "MD5.h"
#include "MissingDataFile.h"
#include "ParametersLVStack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

// With an empty m_binDir the built-in root is "/lut" rather than an empty string, so
// fillMapLutPaths tests m_binDir as well as the root.
std::string LMVPlatformObject::lutRoot(bool builtIn) const
{
    return builtIn ? m_binDir + "/lut" : m_lutDir;
}

namespace {

// A built-in table a correction asks for and the install lacks: the correction goes on without
// that look, which the user is told once (see MissingDataFile.h).
// The table the alias file files under `id`, or the alias file itself when it names none.
std::string aliasedPath(const std::string& root, const std::string& id)
{
    QFile file(QString::fromStdString(root) + "/aliases");
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        while (!file.atEnd()) {
            // The split is on single spaces, so a line with two spaces between its words yields
            // three parts and is passed over.
            const QList<QByteArray> words = file.readLine().trimmed().split(' ');
            // Only the word from the file is lowered, so `id` must already be in lower case, as
            // stringFromGuid writes it.
            if (words.size() == 2 && words[0].toLower().toStdString() == id)
                return words[1].toStdString();
        }
    return "aliases";
}

// Names the most useful path for the report: the root when the whole folder is absent, the
// catalogued file when `relative` is known, else whatever the alias file gives for the identifier.
void reportMissingBuiltIn(const std::string& root, const std::string& id, const std::string& relative)
{
    const std::string without = "the photographs are corrected without that look, so they differ from a full build's";
    if (!QFileInfo(QString::fromStdString(root)).isDir())
        lmv::reportMissingDataFile(root, "the built-in look tables are not there (sky, foliage and finishing looks); the "
                                         "photographs are corrected without them, so they differ from a full build's");
    else if (!relative.empty())
        lmv::reportMissingDataFile(root + "/" + relative, without);
    else
        lmv::reportMissingDataFile(root + "/" + aliasedPath(root, id), without);
}

}  // namespace

// Rebuilds one catalogue from disk and answers whether at least one table was found. The map is
// cleared first, so a failed call leaves it empty rather than stale.
bool LMVPlatformObject::fillMapLutPaths(bool builtIn)
{
    std::map<std::string, std::string>& map = builtIn ? m_mapLutPathsBuiltIn : m_mapLutPaths;
    map.clear();
    const std::string root = lutRoot(builtIn);
    if (root.empty() || (builtIn && m_binDir.empty()))
        return false;
    const QString rootPath = QString::fromStdString(root);
    // Tables are taken from the folders directly below each of these. For the built-in root,
    // "foliage" is visited twice at different depths: as a folder of the root, for the tables
    // lying in it, and as a root itself, for the tables in its subfolders.
    const QStringList subRoots = builtIn ? QStringList{QString(), QStringLiteral("foliage")}
                                         : QStringList{getLutRootFolder(true), getLutRootFolder(false)};
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    bool found = false;
    for (const QString& sub : subRoots) {
        const QDir dir(sub.isEmpty() ? rootPath : rootPath + "/" + sub);
        for (const QFileInfo& folder : dir.entryInfoList(all, QDir::Name)) {
            if (!folder.isDir())
                continue;
            for (const QFileInfo& file : QDir(folder.filePath()).entryInfoList(all, QDir::Name)) {
                if (file.isDir() || file.suffix().toLower() != "cube")
                    continue;
                QString relative = file.filePath();
                // The key hashes the path below the root, so moving the whole catalogue keeps its
                // identifiers, while renaming a folder or file changes them. With root /a/lut, the
                // file /a/lut/sky/blue.cube is filed under the MD5 of "sky/blue.cube".
                relative.replace(rootPath + "/", QString());
                const QByteArray utf8 = relative.toUtf8();
                // The identifier is made from a 512-byte buffer: longer paths cannot be named.
                if (utf8.size() > 511)
                    continue;
                map[md5(utf8.toStdString())] = utf8.toStdString();
                found = true;
            }
        }
    }
    // The aliases come last because addLutAliases accepts only paths that the listing has already
    // filed.
    if (builtIn)
        addLutAliases(map, root);
    return found;
}

// Parameter records name some built-in tables by fixed identifiers that hash no path of ours:
// the alias table ("<lut>/aliases": identifier and relative path, one pair a line) files those
// tables under their identifiers too. Only tables the listing above catalogued are taken, so no
// alias reaches a file outside the lut folder.
void LMVPlatformObject::addLutAliases(std::map<std::string, std::string>& map, const std::string& rootPath)
{
    QFile file(QString::fromStdString(rootPath) + "/aliases");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().trimmed().split(' ');
        // An identifier is 32 characters long, like the text of a GUID; comment lines and
        // malformed pairs are passed over without ending the read.
        if (words.size() != 2 || words[0].size() != 32 || words[0].startsWith('#'))
            continue;
        const std::string path = words[1].toStdString();
        // The path must be filed under its own MD5. Testing count first keeps operator[] from
        // inserting an empty entry, and comparing the value rejects a key that an earlier alias
        // has pointed at another table. A repeated identifier takes the last line's path.
        if (map.count(md5(path)) && map[md5(path)] == path)
            map[words[0].toLower().toStdString()] = path;
    }
}

// Lists the user catalogue only, in the map's sorted order of identifiers. The folders are scanned
// on the first call; while they hold no table the map stays empty, so each further call scans
// again.
std::vector<std::string> LMVPlatformObject::GetListOfLuts()
{
    std::lock_guard<std::mutex> lock(m_lutLock);
    if (m_mapLutPaths.empty())
        fillMapLutPaths(false);
    std::vector<std::string> ids;
    ids.reserve(m_mapLutPaths.size());
    for (const auto& entry : m_mapLutPaths)
        ids.push_back(entry.first);
    return ids;
}

std::string LMVPlatformObject::stringFromGuid(const LMV_GUID& guid)
{
    // Sixteen bytes give 32 hex digits plus the terminator. Each snprintf writes two digits and a
    // terminator that the next one overwrites, so bytes 0x0a, 0xff begin the text with "0aff".
    char text[33] = {0};
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", unsigned(guid.bytes[i]));
    return text;
}

AVFilterContext* LMVPlatformObject::getLutWithGuid(const LMV_GUID& guid, bool builtIn)
{
    return getLut(stringFromGuid(guid), builtIn);
}

// Returns a context that m_luts goes on owning: callers must not free it, and it is valid until
// DestroyLuts. A failed load is not remembered, so the next request for the same identifier tries
// again.
AVFilterContext* LMVPlatformObject::getLut(const std::string& id, bool builtIn)
{
    std::lock_guard<std::mutex> lock(m_lutLock);
    // The loaded list is searched by identifier alone, so a table already loaded is returned
    // whichever catalogue `builtIn` names.
    for (const Lut& lut : m_luts)
        if (lut.id == id)
            return lut.context;
    // The catalogue is used as it stands. It is not filled here, so a table can be found only once
    // fillMapLutPaths has run for that catalogue.
    const std::map<std::string, std::string> catalogue = builtIn ? m_mapLutPathsBuiltIn : m_mapLutPaths;
    const std::string root = lutRoot(builtIn);
    AVFilterContext* context = createLutContext();
    if (!context)
        return nullptr;
    const auto it = catalogue.find(id);
    if (it != catalogue.end()) {
        const std::string path = root + "/" + it->second;
        const QString ext = QFileInfo(QString::fromStdString(path)).suffix().toLower();
        // The length limit keeps the copy below to 1000 bytes at most, terminator included.
        if (QFileInfo::exists(QString::fromStdString(path)) && path.size() <= 999 &&
            (ext == "cube" || ext == "dat" || ext == "3dl" || ext == "m3d")) {
            std::memcpy(context->priv->path, path.c_str(), path.size() + 1);
            if (lut3d_init(context, ext.toUtf8().constData()) == 0) {
                m_luts.push_back({id, context});
                return context;
            }
        }
    }
    // Reached by an unknown identifier, an absent or refused file and a failed lut3d_init alike;
    // the context never entered m_luts, so it has to be released here.
    deleteLutContext(context);
    if (builtIn && !m_binDir.empty())
        reportMissingBuiltIn(root, id, it != catalogue.end() ? it->second : std::string());
    return nullptr;
}

// Frees the contexts but keeps the catalogues. Handles that fillLutContextsInParams stored earlier
// dangle after this, so a stack must be filled again before its next render.
void LMVPlatformObject::DestroyLuts()
{
    std::lock_guard<std::mutex> lock(m_lutLock);
    for (Lut& lut : m_luts)
        deleteLutContext(lut.context);
    m_luts.clear();
}

// Stores borrowed pointers in each layer's lutHandles. The slots handled here are rewritten on
// every call, with nullptr for a built-in look that is switched off or a table that did not load,
// so nothing is left from an earlier fill.
void LMVPlatformObject::fillLutContextsInParams(ParametersLVStack* stack)
{
    if (!stack)
        return;
    for (int i = 0; i < stack->layerCount; ++i) {
        ParametersLV& l = stack->layers[i];
        void** h = l.lutHandles;
        h[LUT_SLOT_INPUT] = getLutWithGuid(l.inLUT, false);
        h[LUT_SLOT_OUTPUT] = getLutWithGuid(l.outLUT, false);
        h[LUT_SLOT_SKY] = l.bBuiltinInLutSky ? getLutWithGuid(l.guidBuiltinInlutSky, true) : nullptr;
        h[LUT_SLOT_FOLIAGE_GREEN] = l.bBuiltinInLutFoliage ? getLutWithGuid(l.guidBuiltinInlutFoliageGreen, true) : nullptr;
        h[LUT_SLOT_FOLIAGE_BROWN] = l.bBuiltinInLutFoliage ? getLutWithGuid(l.guidBuiltinInlutFoliageBrown, true) : nullptr;
        h[LUT_SLOT_VIBRANCY] = l.bBuiltinOutLutVibrancy ? getLut(ParametersLV::GetVibrancyLutGuid(), true) : nullptr;
        h[LUT_SLOT_NEUTRAL_DENSITY] = l.bNeutralDensity ? getLut(ParametersLV::GetNeutralDensityLutGuid(), true) : nullptr;
        // Takes the identifier getters rather than identifiers, so they are called only when the
        // finishing look is on. Both directions of a look are loaded together under its one
        // switch.
        const auto pair = [&](bool on, LMVLutSlot minus, LMVLutSlot plus, std::string (*m)(), std::string (*p)()) {
            h[minus] = on ? getLut(m(), true) : nullptr;
            h[plus] = on ? getLut(p(), true) : nullptr;
        };
        pair(l.bFinishSaturation, LUT_SLOT_SATURATION_MINUS, LUT_SLOT_SATURATION_PLUS,
             ParametersLV::GetFinishingSaturationMinusLutGuid, ParametersLV::GetFinishingSaturationPlusLutGuid);
        pair(l.bFinishTemp, LUT_SLOT_TEMP_MINUS, LUT_SLOT_TEMP_PLUS, ParametersLV::GetFinishingTempMinusLutGuid,
             ParametersLV::GetFinishingTempPlusLutGuid);
        pair(l.bFinishTint, LUT_SLOT_TINT_MINUS, LUT_SLOT_TINT_PLUS, ParametersLV::GetFinishingTintMinusLutGuid,
             ParametersLV::GetFinishingTintPlusLutGuid);
        pair(l.bFinishVibrancy, LUT_SLOT_VIBRANCE_MINUS, LUT_SLOT_VIBRANCE_PLUS,
             ParametersLV::GetFinishingVibranceMinusLutGuid, ParametersLV::GetFinishingVibrancePlusLutGuid);
    }
}
