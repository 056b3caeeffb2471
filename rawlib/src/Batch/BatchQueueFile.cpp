// The ".batch" file of a queue: section "batch" with the queue's configuration, then one section
// "output<n>" per output record, n counted from 1.
#include "Batch/BatchQueue.h"

#include "Utilities/BSettings.h"
#include "ICCManager/ICCManager.h"
#include "Utilities/Product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Number of indexes builtInProfile asks ICCManager::workingSpace for, 0 to 13. A built-in profile
// at index 14 or above would not be recognised, and readFile would then need it to exist as a file
// on disk.
const int kBuiltInProfiles = 14;
// An output's sides as its dialog offers them (the gallery's thumbnails have their own).
const int kLeastSide = 16;
// Also the upper bound for a gallery's preview sides in readGallery, though their lower bound
// there is 32 rather than kLeastSide.
const int kMostSide = 10240;

// The text is what loadQueue compares to pick the record class, so each string here has to match
// one there. "null" matches none of them: a section of that type is logged and skipped on load.
QString typeText(int type)
{
    switch (type) {
    case OutputFormat::file: return QStringLiteral("file");
    case OutputFormat::gallery: return QStringLiteral("gallery");
    case OutputFormat::copy: return QStringLiteral("copy");
    case OutputFormat::exif: return QStringLiteral("exif");
    default: return QStringLiteral("null");
    }
}

// The position in this array is the value of OutputFormat::fileformat: "tif16" is 2, "png16" is 4.
// Reordering it would change what records already in memory mean. The length 5 is repeated as a
// literal in writeBase and readBase, so all three change together.
const char* const kFileFormats[] = {"jpeg", "tif8", "tif16", "png8", "png16"};

// Stands in for QObject::tr, which free functions do not have. It uses the same "BatchQueue"
// context as the batch queue commands.
QString tr(const char* text) { return QCoreApplication::translate("BatchQueue", text); }

// Writes the entries shared by all record types into the group the caller has opened. The "type"
// entry matters most: loadQueue takes a section without it as the end of the outputs.
void writeBase(BSettings& s, OutputFormat& r)
{
    s.writeEntry(QStringLiteral("type"), typeText(r.getType()));
    s.writeEntry(QStringLiteral("enabled"), r.enabled);
    s.writeEntry(QStringLiteral("rename"), r.rename.toQString());
    s.writeEntry(QStringLiteral("subdir"), r.subdir.toQString());
    s.writeEntry(QStringLiteral("width1"), r.width1);
    s.writeEntry(QStringLiteral("height1"), r.height1);
    s.writeEntry(QStringLiteral("mipQuality"), r.mipQuality);
    s.writeEntry(QStringLiteral("dontenlarge"), r.dontenlarge);
    s.writeEntry(QStringLiteral("newscalemode"), r.newscalemode);
    // Two states only: 0 is "crop" and any other value is "reduce", which readBase turns into 1. A
    // scalemode of 2 therefore comes back as 1.
    s.writeEntry(QStringLiteral("scalemode"), r.scalemode == 0 ? QStringLiteral("crop") : QStringLiteral("reduce"));
    // The bounds check guards the array index: a fileformat of -1 or 5 is stored as "jpeg" instead
    // of reading outside the table.
    s.writeEntry(QStringLiteral("fileformat"), r.fileformat >= 0 && r.fileformat < 5
                                                   ? QString::fromLatin1(kFileFormats[r.fileformat])
                                                   : QString::fromLatin1(kFileFormats[0]));
    s.writeEntry(QStringLiteral("quality"), r.quality);
    s.writeEntry(QStringLiteral("dpi"), r.dpi);
    s.writeEntry(QStringLiteral("saveprofile"), r.saveprofile);
    s.writeEntry(QStringLiteral("allowoverwrite"), r.allowoverwrite);
    s.writeEntry(QStringLiteral("askForJob"), r.askForJob);
}

// Writes the entries on top of writeBase for a file output. Galleries go through here too, since
// GalleryOutputFormat derives from FileOutputFormat.
void writeFile(BSettings& s, FileOutputFormat& r)
{
    s.writeEntry(QStringLiteral("openexternal"), r.openexternal);
    s.writeEntry(QStringLiteral("externalviewer"), r.externalviewer.toQString());
    s.writeEntry(QStringLiteral("externalviewerArgs"), r.externalviewerArgs.toQString());
    // The comma is the separator and is not escaped, so a preset's text must not contain one:
    // "a,b" would come back from readPresets as two presets.
    s.writeEntry(QStringLiteral("presets"), r.presets.join(QLatin1Char(',')));
    s.writeEntry(QStringLiteral("outputProfileName"), r.outputProfileName.toQString());
    s.writeEntry(QStringLiteral("outputProfilePath"), r.outputProfilePath.toQString());
    s.writeEntry(QStringLiteral("outputSharpenAmt"), r.outputSharpenAmt);
    s.writeEntry(QStringLiteral("outputSharpThresh"), r.outputSharpThresh);
    s.writeEntry(QStringLiteral("outputSharpRad"), double(r.outputSharpRad));
    s.writeEntry(QStringLiteral("m_outputSharpOn"), r.m_outputSharpOn);
    s.writeEntry(QStringLiteral("m_embedExif"), r.m_embedExif);
    s.writeEntry(QStringLiteral("m_embedIPTC"), r.m_embedIPTC);
    s.writeEntry(QStringLiteral("m_embedProfile"), r.m_embedProfile);
    s.writeEntry(QStringLiteral("m_embedXMP"), r.m_embedXMP);
    s.writeEntry(QStringLiteral("m_embedCopyright"), r.m_embedCopyright);
}

// Adds only what a gallery has beyond a file output; doSaveQueue calls writeFile on the same
// record first.
void writeGallery(BSettings& s, GalleryOutputFormat& r)
{
    static const char* const styles[] = {"columns", "row", "grid"};
    s.writeEntry(QStringLiteral("thumbWidth"), r.thumbWidth);
    s.writeEntry(QStringLiteral("thumbHeight"), r.thumbHeight);
    s.writeEntry(QStringLiteral("previewWidth"), r.previewWidth);
    s.writeEntry(QStringLiteral("previewHeight"), r.previewHeight);
    // The array position is the stored style. Only 1 and 2 are looked up as they are; a value such
    // as 7 is written as "columns" and loads as 0.
    s.writeEntry(QStringLiteral("gallerystyle"),
                 QString::fromLatin1(r.gallerystyle == 1 || r.gallerystyle == 2 ? styles[r.gallerystyle] : styles[0]));
    s.writeEntry(QStringLiteral("galleryOutputMetaData"), r.galleryOutputMetaData);
    s.writeEntry(QStringLiteral("galleryMetaDataSet"), r.galleryMetaDataSet.toQString());
    s.writeEntry(QStringLiteral("galleryTitle"), r.galleryTitle.toQString());
    s.writeEntry(QStringLiteral("galleryHeading"), r.galleryHeading.toQString());
}

// Not a pure write: with promptforlibrary set it changes the record, which is why the record is
// taken by non-const reference.
void writeCopy(BSettings& s, CopyOutputFormat& r)
{
    s.writeEntry(QStringLiteral("removeoriginal"), r.removeoriginal);
    s.writeEntry(QStringLiteral("importaftercopy"), r.importaftercopy);
    s.writeEntry(QStringLiteral("promptforlibrary"), r.promptforlibrary);
    if (r.promptforlibrary) {
        // The library is asked for at run time: none is kept.
        r.importSettings.libraryLoc.clear();
        // These fields are cleared in the live record, not in a copy, so after a save the queue in
        // memory has lost its library as well. This has to come before importSettings is turned
        // into text below.
        r.importSettings.libraryUuid.clear();
        r.importSettings.libraryID = 0;
    }
    s.writeEntry(QStringLiteral("importSettings"), r.importSettings.toString());
    s.writeEntry(QStringLiteral("presets"), r.presets.join(QLatin1Char(',')));
}

void writeExif(BSettings& s, ExifOutputFormat& r)
{
    s.writeEntry(QStringLiteral("exifformat"), r.exifformat);
    s.writeEntry(QStringLiteral("headers"), r.headers);
}

// Reads what writeBase wrote, except "type", which loadQueue has already used to choose the class.
// Number entries pass a default followed by the least and the most value. withJob is false for
// exif outputs, whose askForJob then keeps the value the constructor gave it, whatever the file
// says.
void readBase(BSettings& s, OutputFormat& r, bool withJob)
{
    r.enabled = s.readBoolEntry(QStringLiteral("enabled"), false);
    r.rename = BString(s.readEntry(QStringLiteral("rename"), QString()));
    r.subdir = BString(s.readEntry(QStringLiteral("subdir"), QString()));
    r.width1 = s.readNumEntry(QStringLiteral("width1"), 0, kLeastSide, kMostSide);
    r.height1 = s.readNumEntry(QStringLiteral("height1"), 0, kLeastSide, kMostSide);
    r.mipQuality = s.readNumEntry(QStringLiteral("mipQuality"), 0, 0, 1);
    r.dontenlarge = s.readBoolEntry(QStringLiteral("dontenlarge"), false);
    const int newScale = s.readNumEntry(QStringLiteral("newscalemode"), 0, 0, 3);
    // The range passed above lets 3 through, but only 1 and 2 are kept: a stored 3 ends up as 0.
    r.newscalemode = newScale == 1 || newScale == 2 ? newScale : 0;
    r.scalemode = s.readEntry(QStringLiteral("scalemode")) == QLatin1String("crop") ? 0 : 1;
    const QString format = s.readEntry(QStringLiteral("fileformat"));
    // Set before the search so that a missing or unknown format text means "jpeg". For "png8" the
    // loop below replaces it with 3.
    r.fileformat = 0;
    for (int i = 0; i < 5; ++i)
        if (format == QLatin1String(kFileFormats[i]))
            r.fileformat = i;
    r.quality = s.readNumEntry(QStringLiteral("quality"), 100, 0, 100);
    r.dpi = s.readNumEntry(QStringLiteral("dpi"), 150, 1, 3000);
    r.saveprofile = s.readBoolEntry(QStringLiteral("saveprofile"), true);
    r.allowoverwrite = s.readBoolEntry(QStringLiteral("allowoverwrite"), false);
    if (withJob)
        r.askForJob = s.readBoolEntry(QStringLiteral("askForJob"), false);
}

// split keeps empty parts, so a missing or empty entry gives a list holding one empty string, not
// an empty list. Code that counts presets has to allow for that.
QStringList readPresets(BSettings& s)
{
    return s.readEntry(QStringLiteral("presets"), QString(QLatin1String(""))).split(QLatin1Char(','));
}

// Compares path strings exactly, without touching the disk. It lets readFile accept the path of a
// built-in profile for which no file exists under that path.
bool builtInProfile(const QString& path)
{
    for (int i = 0; i < kBuiltInProfiles; ++i)
        if (ICCManager::workingSpace(i).toQString() == path)
            return true;
    return false;
}

// Reads the file output entries, for galleries too. queueName serves only the log message about a
// missing profile.
void readFile(BSettings& s, FileOutputFormat& r, const QString& queueName)
{
    r.openexternal = s.readBoolEntry(QStringLiteral("openexternal"), false);
    r.externalviewer = BString(s.readEntry(QStringLiteral("externalviewer"), QString()));
    r.externalviewerArgs = BString(s.readEntry(QStringLiteral("externalviewerArgs"), QStringLiteral("%1")));
    r.presets = readPresets(s);
    r.outputProfileName = BString(s.readEntry(QStringLiteral("outputProfileName"), QStringLiteral("sRGB")));
    const QString path = s.readEntry(QStringLiteral("outputProfilePath"), QStringLiteral("srgb.icm"));
    r.outputProfilePath = BString(path);
    // A path is kept if it is built in or exists on disk. Otherwise name and path are both reset
    // to sRGB, so that they keep describing the same profile. An empty path is replaced silently;
    // only a path that was given but not found is logged.
    if (path.isEmpty() || !(builtInProfile(path) || QFileInfo::exists(path))) {
        if (!path.isEmpty()) {
            qDebug().noquote() << QStringLiteral("Output profile file not found : ") + path;
            qDebug().noquote() << QStringLiteral("Setting output to srgb for queue ") + queueName;
        }
        r.outputProfileName = BString("sRGB");
        r.outputProfilePath = BString("srgb.icm");
    }
    r.outputSharpenAmt = s.readNumEntry(QStringLiteral("outputSharpenAmt"), 100, 1, 500);
    r.outputSharpThresh = s.readNumEntry(QStringLiteral("outputSharpThresh"), 0, 0, 128);
    r.outputSharpRad = float(s.readDoubleEntry(QStringLiteral("outputSharpRad"), 0.8, 0.0, 99.99));
    r.m_outputSharpOn = s.readBoolEntry(QStringLiteral("m_outputSharpOn"), false);
    r.m_embedExif = s.readBoolEntry(QStringLiteral("m_embedExif"), true);
    r.m_embedIPTC = s.readBoolEntry(QStringLiteral("m_embedIPTC"), true);
    r.m_embedProfile = s.readBoolEntry(QStringLiteral("m_embedProfile"), true);
    r.m_embedXMP = s.readBoolEntry(QStringLiteral("m_embedXMP"), true);
    r.m_embedCopyright = s.readBoolEntry(QStringLiteral("m_embedCopyright"), true);
}

void readGallery(BSettings& s, GalleryOutputFormat& r)
{
    r.thumbWidth = s.readNumEntry(QStringLiteral("thumbWidth"), 64, 32, 512);
    r.thumbHeight = s.readNumEntry(QStringLiteral("thumbHeight"), 64, 32, 512);
    r.previewWidth = s.readNumEntry(QStringLiteral("previewWidth"), 320, 32, kMostSide);
    r.previewHeight = s.readNumEntry(QStringLiteral("previewHeight"), 240, 32, kMostSide);
    const QString style = s.readEntry(QStringLiteral("gallerystyle"));
    // Inverse of the styles table in writeGallery: "row" is 1, "grid" is 2, and anything else,
    // including a missing entry, is 0 for columns.
    r.gallerystyle = style == QLatin1String("row") ? 1 : style == QLatin1String("grid") ? 2 : 0;
    r.galleryOutputMetaData = s.readBoolEntry(QStringLiteral("galleryOutputMetaData"), true);
    r.galleryMetaDataSet = BString(s.readEntry(QStringLiteral("galleryMetaDataSet"), QStringLiteral("Default")));
    // The default is translated when the queue is loaded, so a file without a title gets one in
    // the language of that moment, and the next save stores that text in the file.
    r.galleryTitle = BString(s.readEntry(QStringLiteral("galleryTitle"), tr("Kestravon Web Gallery")));
    r.galleryHeading = BString(s.readEntry(QStringLiteral("galleryHeading"), tr("Gallery of Photographs")));
}

// The library fields inside importSettings are not cleared here when promptforlibrary is set; that
// happens in writeCopy on the next save.
void readCopy(BSettings& s, CopyOutputFormat& r)
{
    r.removeoriginal = s.readBoolEntry(QStringLiteral("removeoriginal"), false);
    r.importaftercopy = s.readBoolEntry(QStringLiteral("importaftercopy"), false);
    r.promptforlibrary = s.readBoolEntry(QStringLiteral("promptforlibrary"), false);
    r.importSettings.fromString(s.readEntry(QStringLiteral("importSettings"), QString()));
    r.presets = readPresets(s);
}

// The format is kept as a plain number from 0 to 99, not as text like the file format, so changing
// what a number means would change existing queue files.
void readExif(BSettings& s, ExifOutputFormat& r)
{
    r.exifformat = s.readNumEntry(QStringLiteral("exifformat"), 0, 0, 99);
    r.headers = s.readBoolEntry(QStringLiteral("headers"), false);
}

} // namespace

// Returns true only when the settings were synced to the staging file and that file was renamed to
// the queue's path. On failure the commands rely on the old file still being there: a rename, for
// instance, goes back to the old name and keeps that file.
bool BatchQueue::doSaveQueue()
{
    const QString path = storedFilename();
    // A path such as "dir/.batch" has an empty complete base name, so a queue without a usable
    // name is refused before any folder or file is created.
    if (QFileInfo(path).completeBaseName().isEmpty())
        return false;
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(path).absolutePath());
    // The whole file is written beside the old one and then moved over it, so a failed write
    // leaves the old file as it was; the fresh file keeps nothing of the old one.
    const QString staging = path + QStringLiteral(".new");
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(staging);
    bool ok;
    {
        // The inner block ends the life of the settings object before the rename, so the staging
        // file is moved only once nothing here holds it any more.
        BSettings s;
        s.setFilename(staging);
        s.beginGroup(QStringLiteral("batch"));
        // The index into names() is the language index, but the key uses the language's name, so
        // the entry stays tied to its language rather than to its position.
        for (int i = 0; i < names().size(); ++i)
            s.writeEntry(QStringLiteral("name-") + Language(i).name(), names().at(i));
        s.writeEntry(QStringLiteral("hotkey"), hotkey.toString(QKeySequence::PortableText));
        s.writeEntry(QStringLiteral("srcdir"), srcdir.toQString());
        s.writeEntry(QStringLiteral("srcdirmode"), srcdirmode == 1 ? QStringLiteral("fixed") : QStringLiteral("ask"));
        s.writeEntry(QStringLiteral("dstdir"), dstdir.toQString());
        // The position is the value of dstdirmode, which loadQueue maps back by hand: "relative"
        // 0, "fixed" 1, "ask" 2, "askonce" 3. A value outside 0 to 3 is written as "ask".
        static const char* const dstModes[] = {"relative", "fixed", "ask", "askonce"};
        s.writeEntry(QStringLiteral("dstdirmode"),
                     QString::fromLatin1(dstdirmode >= 0 && dstdirmode <= 3 ? dstModes[dstdirmode] : dstModes[2]));
        s.writeEntry(QStringLiteral("srcdirrecursive"), srcdirrecursive);
        s.writeEntry(QStringLiteral("dstdirflatten"), dstdirflatten);
        s.writeEntry(QStringLiteral("filterstring"), filterstring);
        s.writeEntry(QStringLiteral("settingsfile"), settingsfile.toQString());
        // Same scheme as the destination modes, but a value outside 0 to 3 falls back to
        // "current", as an unknown text does in loadQueue.
        static const char* const settingModes[] = {"current", "default", "controls", "file"};
        s.writeEntry(QStringLiteral("settingsmode"),
                     QString::fromLatin1(settingsmode >= 0 && settingsmode <= 3 ? settingModes[settingsmode]
                                                                                 : settingModes[0]));
        s.writeEntry(QStringLiteral("ignorecrop"), ignorecrop);
        s.writeEntry(QStringLiteral("preservecrop"), preservecrop);
        s.writeEntry(QStringLiteral("preserverotation"), preserverotation);
        s.writeEntry(QStringLiteral("promptonce"), promptonce);
        s.writeEntry(QStringLiteral("forcemip"), int(forcemip));
        int n = 1;
        for (OutputFormat* record : outputs) {
            // Closes "batch" on the first pass and the previous output's section on later ones.
            // Without it the new group would nest inside the old one and loadQueue would not find
            // it.
            s.endGroup();
            s.beginGroup(QString::asprintf("output%d", n++));
            // An empty slot still gets a numbered section, because loadQueue stops at the first
            // number without a type. For the outputs file, null, copy the sections are output1 to
            // output3; loading skips output2 and still reaches output3, and the next save numbers
            // the two that remain 1 and 2.
            if (!record) {
                s.writeEntry(QStringLiteral("type"), QStringLiteral("null"));
                continue;
            }
            writeBase(s, *record);
            // The casts are unchecked, so getType must agree with the record's real class. A
            // gallery is written first as a file output and then with its own entries, the order
            // in which loadQueue reads them.
            switch (record->getType()) {
            case OutputFormat::gallery:
                writeFile(s, *static_cast<FileOutputFormat*>(record));
                writeGallery(s, *static_cast<GalleryOutputFormat*>(record));
                break;
            case OutputFormat::file:
                writeFile(s, *static_cast<FileOutputFormat*>(record));
                break;
            case OutputFormat::copy:
                writeCopy(s, *static_cast<CopyOutputFormat*>(record));
                break;
            case OutputFormat::exif:
                writeExif(s, *static_cast<ExifOutputFormat*>(record));
                break;
            default:
                break;
            }
        }
        initAskForJob();
        ok = s.sync();
    }
    // The rename is tried only after a successful sync, so a partly written staging file never
    // replaces the queue's file. std::rename returns 0 on success and takes the path as bytes,
    // hence encodeName.
    if (ok)
        ok = std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(staging);
        qDebug().noquote() << QStringLiteral("Could not write batch file ") + path;
    }
    return ok;
}

// Fills an existing queue from the file. Settings are overwritten, but outputs are appended to
// those the queue already holds, so it is meant for a queue without outputs.
bool BatchQueue::loadQueue(QString path, BatchQueue* queue)
{
    {
        QFile probe(path);
        // isFile turns away missing paths and folders, and the open checks that the file can be
        // read. If either fails, the queue keeps what it had before the call. The block closes the
        // probe before the settings object uses the same file.
        if (!QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly))
            return true;
    }
    BSettings s;
    s.setFilename(path);
    s.beginGroup(QStringLiteral("batch"));
    QStringList& names = queue->names();
    for (int i = 0; i < Language::count; ++i) {
        const QString entry = s.readEntry(QStringLiteral("name-") + Language(i).name(), QString(QLatin1String("")));
        // The queue may already hold names from its construction; those are replaced in place and
        // the rest appended, so that the index stays the language index. A language missing from
        // the file gets an empty name.
        if (i < names.size())
            names[i] = entry;
        else
            names << entry;
    }
    const int current = CurrentLanguage::get().index();
    queue->setDisplayName(BString(current < names.size() ? names.at(current) : QString()));
    const QString hotkey = s.readEntry(QStringLiteral("hotkey"), QString());
    queue->hotkey = hotkey.isEmpty() ? QKeySequence() : QKeySequence::fromString(hotkey, QKeySequence::NativeText);
    queue->srcdir = BString(s.readEntry(QStringLiteral("srcdir"), QString()));
    // Only "fixed" gives 1; "ask", an unknown text and a missing entry all give 2.
    queue->srcdirmode = s.readEntry(QStringLiteral("srcdirmode")) == QLatin1String("fixed") ? 1 : 2;
    queue->dstdir = BString(s.readEntry(QStringLiteral("dstdir"), QString()));
    const QString dstMode = s.readEntry(QStringLiteral("dstdirmode"));
    // Must mirror the dstModes table in doSaveQueue. The last branch takes "ask" together with
    // unknown or missing text, so a damaged entry leads to a question rather than to some folder.
    queue->dstdirmode = dstMode == QLatin1String("fixed")      ? 1
                        : dstMode == QLatin1String("relative") ? 0
                        : dstMode == QLatin1String("askonce")  ? 3
                                                               : 2;
    queue->srcdirrecursive = s.readBoolEntry(QStringLiteral("srcdirrecursive"), false);
    queue->dstdirflatten = s.readBoolEntry(QStringLiteral("dstdirflatten"), false);
    queue->filterstring = s.readEntry(QStringLiteral("filterstring"), QString(QLatin1String("")));
    queue->settingsfile = BString(s.readEntry(QStringLiteral("settingsfile"), QString()));
    const QString settingMode = s.readEntry(QStringLiteral("settingsmode"));
    queue->settingsmode = settingMode == QLatin1String("controls")  ? 2
                          : settingMode == QLatin1String("file")    ? 3
                          : settingMode == QLatin1String("default") ? 1
                                                                    : 0;
    queue->ignorecrop = s.readBoolEntry(QStringLiteral("ignorecrop"), false);
    queue->preservecrop = s.readBoolEntry(QStringLiteral("preservecrop"), false);
    queue->preserverotation = s.readBoolEntry(QStringLiteral("preserverotation"), false);
    queue->promptonce = s.readBoolEntry(QStringLiteral("promptonce"), false);
    queue->forcemip = s.readNumEntry(QStringLiteral("forcemip"), 2, 0, 2);

    // Sections are read from output1 upwards until one has no "type" entry, so the numbers must
    // run without gaps: if output2 were missing, output3 would not be read.
    for (int n = 1;; ++n) {
        s.endGroup();
        s.beginGroup(QString::asprintf("output%d", n));
        bool present = false;
        const QString type = s.readEntry(QStringLiteral("type"), QString(), &present);
        // Tests whether the entry exists, not whether it has text: an empty type counts as
        // present, is logged as invalid below, and the loop goes on to the next number.
        if (!present)
            break;
        OutputFormat* record = nullptr;
        if (type == QLatin1String("gallery")) {
            auto* gallery = new GalleryOutputFormat;
            readBase(s, *gallery, true);
            readFile(s, *gallery, queue->name());
            readGallery(s, *gallery);
            // Galleries always load with format 0, "jpeg", whatever the file says. This has to
            // follow readBase, which sets the field from the entry.
            gallery->fileformat = 0;
            record = gallery;
        } else if (type == QLatin1String("file")) {
            auto* file = new FileOutputFormat;
            readBase(s, *file, true);
            readFile(s, *file, queue->name());
            record = file;
        } else if (type == QLatin1String("copy")) {
            auto* copy = new CopyOutputFormat;
            readBase(s, *copy, true);
            readCopy(s, *copy);
            record = copy;
        } else if (type == QLatin1String("exif")) {
            auto* exif = new ExifOutputFormat;
            readBase(s, *exif, false);
            readExif(s, *exif);
            record = exif;
        } else {
            qDebug("Invalid output format in loadQueue");
        }
        // Null after an unknown type, so the queue gets no empty slot and later outputs move up by
        // one.
        if (record)
            queue->outputs.append(record);
    }
    queue->initAskForJob();
    return true;
}

// Always returns a new queue, which the caller must register or delete. If the file cannot be
// read, the result is the queue as constructed under the name "default", so callers that need the
// file's content check for the file first, as makeCopy does.
BatchQueue* BatchQueue::loadQueue(QString path)
{
    auto* queue = new BatchQueue(BString("default"));
    loadQueue(path, queue);
    return queue;
}
