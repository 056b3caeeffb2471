// The token language of the renaming engine: templates, width and case marks, every token.

#include "Options/OptionIds.h"
#include "Rename/Rename.h"

#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "Batch/BatchItem.h"
#include "Catalogue/ContainerTable.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QVariant>

namespace {
// A width beyond any file name; larger written widths are held here so that a template cannot
// ask for gigabytes of fill.
const int kMaxWidth = 4096;

// The shared modulator is looked up anew on each call, so it is used as soon as globals holds one.
// Until then a private object, built on first use, stands in, and callers get a valid reference
// either way.
BModulator& modulator()
{
    if (globals && globals->modulator)
        return *globals->modulator;
    static BModulator own;
    return own;
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar", a name without a dot is returned whole, and
// ".cfg" gives an empty text.
QString baseNameOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// The Qt format of a date token, or null when the key is not one.
bool dateValue(const QString& key, const QDateTime& date, QString& value)
{
    // The keys are compared exactly and must be lower case here, because replaceToken() passes the
    // token lower-cased. "zzz" keeps leading zeros, so 7 milliseconds become "007".
    static const struct {
        const char* key;
        const char* format;
    } formats[] = {
        {"date", "yyyy-MM-dd"}, {"time", "HH-mm-ss"},   {"hour", "HH"},      {"minute", "mm"},
        {"second", "ss"},       {"subsec", "zzz"},      {"year", "yyyy"},    {"month", "MM"},
        {"day", "dd"},          {"dayname", "dddd"},    {"dayshort", "ddd"}, {"monthname", "MMMM"},
        {"monthshort", "MMM"},  {"timeap", "ap"},
    };
    // Colons are turned into dashes, so 14:07:09.025 becomes 14-07-09.025. The two forms after
    // this one keep the colons Qt puts in.
    if (key == QLatin1String("datetime")) {
        value = date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).replace(QLatin1Char(':'), QLatin1Char('-'));
        return true;
    }
    if (key == QLatin1String("datetext")) {
        value = date.toString(Qt::TextDate);
        return true;
    }
    if (key == QLatin1String("dateiso")) {
        value = date.toString(Qt::ISODate);
        return true;
    }
    for (const auto& f : formats) {
        if (key == QLatin1String(f.key)) {
            value = date.toString(QLatin1String(f.format));
            return true;
        }
    }
    return false;
}

// The display text of option `id` of a list, as the metadata tokens show it.
bool optionText(BaseOptionList* list, int id, const QString& key, QString& text)
{
    // The type is asked for first because its number decides which getter is called. The text is
    // written in the last step alone, so after a false result the caller's token is still as it
    // was.
    bool found = false;
    const int type = list->getType(id, 0, found);
    if (!found) {
        qDebug() << "Rename::replaceWithSetting() couldn't get type for tag" << key;
        return false;
    }
    // The name is needed besides the value, since displayString() takes both to form the text.
    const QString name = list->getName(id, 0);
    if (name.isEmpty()) {
        qDebug() << "Rename::replaceWithSetting() couldn't get name of option for tag" << key;
        return false;
    }
    QVariant value;
    switch (type) {
    case 1:
        value = list->getInt(id, 0, found);
        break;
    case 2:
        value = list->getDouble(id, 0, found);
        break;
    case 3:
        value = list->getBool(id, 0, found);
        break;
    case 4:
        value = QString(list->getString(id, 0, found));
        break;
    default:
        qDebug() << "Unknown option type for tag" << name;
        return false;
    }
    text = modulator().displayString(value, name);
    return true;
}
} // namespace

Rename::Rename()
{
    // Loaded before the flags are cleared, so the flags start as false whatever loadHash() does.
    loadHash();
    m_seqUsed = m_cseqUsed = m_rseqUsed = m_newSequence = false;
    init();
}

Rename::~Rename()
{
    // At the end of the program no one is left to tell; saveHash logs a failure.
    (void)saveHash();
}

// Fills each token table only while it is empty, so a further call changes nothing. Keys must be
// lower case, because the lookups use the lower-cased token.
void Rename::init()
{
    if (m_exifTokens.isEmpty()) {
        // "subsec" is listed, but replaceWithSetting() turns its id 98 away, and the date table
        // then supplies the value.
        const struct {
            const char* token;
            int id;
        } exif[] = {{"iso", 48},          {"lens", 49},        {"make", 0},          {"model", 1},
                    {"width", 2},         {"length", 3},       {"fnumber", 17},      {"software", 9},
                    {"exposure", 15},     {"maxaperture", 19}, {"focallength", 21},  {"exposurebias", 20},
                    {"meteringmode", 38}, {"exposureprogram", 35}, {"subsec", 98}};
        for (const auto& e : exif)
            m_exifTokens.insert(QLatin1String(e.token), e.id);
    }
    if (m_iptcTokens.isEmpty()) {
        // Two tokens may share an id, as "imagename" and "title" do with 128. These ids are read
        // from the options of settings layer 0, not from the EXIF list, so the 2 of "tag" and the
        // 2 of "width" do not clash.
        const struct {
            const char* token;
            int id;
        } iptc[] = {{"copyright", 134},
                    {"imagename", 128},
                    {"priority", 129},
                    {"category", 130},
                    {"date", 126},
                    {"byline", 132},
                    {"bylinetitle", 133},
                    {"title", 128},
                    {"jobid", 144},
                    {"caption", 136},
                    {"captionwriter", 137},
                    {"city", 138},
                    {"location", 338},
                    {"state", 139},
                    {"country", 140},
                    {"source", 145},
                    {"headline", 142},
                    {"label", 226},
                    {"rating", 171},
                    {"tag", 2},
                    {"flag", 2},
                    {"keywords", 170},
                    {"creatorcity", 229},
                    {"creatorcountry", 230},
                    {"creatoraddress", 231},
                    {"creatorpostalcode", 232},
                    {"creatorregion", 233},
                    {"creatoremail", 334},
                    {"creatorphone", 335},
                    {"creatorwww", 336},
                    {"usageterms", 337}};
        for (const auto& e : iptc)
            m_iptcTokens.insert(QLatin1String(e.token), e.id);
    }
}

// ---- entry points ----

QString Rename::expand(const AssetPtr<ImageMasterAsset>& master, const AssetPtr<VersionAsset>& version,
                       bool folderTemplate, BatchItem* item, int index, char* ext, QString* tmpl, bool cutPrimaryName)
{
    // Without a version there are neither settings nor a version name: tokens that need settings
    // stay unresolved and "vname" is read as "oname".
    if (version.isNull())
        return tokenize(master, nullptr, folderTemplate, item, index, ext, tmpl, nullptr);
    // The settings are borrowed: every way out after this line must pass the release below. The
    // result is a string of its own, so it can be returned once they are given back.
    ProcessingSettings* settings = version->processingSettingsAcquire();
    QString name;
    QString* versionName = nullptr;
    // A folder template gets no version name, so "vname" in it falls back to "oname".
    if (!folderTemplate) {
        name = version->row().name;
        // The entry is looked up by the master's masterVersionHID. If its child is this very
        // version, the name loses its extension, so "a.raw" becomes "a"; other versions keep their
        // full name.
        if (cutPrimaryName && !master.isNull()) {
            ContainerChildItem entry;
            entry.hid = master->row().masterVersionHID;
            if (AssetManager::instance()->containerTable.getItemByHid(entry) && entry.childID.isValid() &&
                entry.childID == version->row().id)
                name = baseNameOf(name);
        }
        versionName = &name;
    }
    const QString result = tokenize(master, settings, folderTemplate, item, index, ext, tmpl, versionName);
    if (settings)
        version->processingSettingsRelease(settings);
    return result;
}

QString Rename::generateFilename(AssetPtr<ImageMasterAsset> master, AssetPtr<VersionAsset> version, BatchItem* item,
                                 int index, char* ext)
{
    // The quoting covers the finished name, so it reaches the literal text of the template as well
    // as the token values.
    return modulator().quoteForFileName(BString(expand(master, version, false, item, index, ext, nullptr, true)));
}

// The template comes from the caller and there is no batch item, so "jobname" and "jobseq" use
// m_jobName, and the queue tokens have no value.
QString Rename::generateFilename(AssetPtr<ImageMasterAsset> master, AssetPtr<VersionAsset> version, QString* tmpl,
                                 char* ext, bool quote)
{
    const QString name = expand(master, version, false, nullptr, 0, ext, tmpl, true);
    return quote ? QString(modulator().quoteForFileName(BString(name))) : name;
}

QString Rename::generateDirname(AssetPtr<ImageMasterAsset> master, AssetPtr<VersionAsset> version, BatchItem* item,
                                int index, char* ext)
{
    // Uses the folder template of the output and the quoting for folder names. The last argument
    // has no effect here, since expand() passes no version name for folders.
    return modulator().quoteForDirectoryName(BString(expand(master, version, true, item, index, ext, nullptr, false)));
}

// Differs from expand() in that the version name is passed for folder templates too and keeps its
// extension. The text is returned without quoting.
QString Rename::tokenize(const AssetPtr<ImageMasterAsset>& master, const AssetPtr<VersionAsset>& version,
                         bool folderTemplate, BatchItem* item, int index, char* ext, QString* tmpl)
{
    if (version.isNull())
        return tokenize(master, nullptr, folderTemplate, item, index, ext, tmpl, nullptr);
    ProcessingSettings* settings = version->processingSettingsAcquire();
    // A local copy, because the worker takes a pointer to a name that can be changed.
    QString name = version->row().name;
    const QString result = tokenize(master, settings, folderTemplate, item, index, ext, tmpl, &name);
    if (settings)
        version->processingSettingsRelease(settings);
    return result;
}

QString Rename::tokenize(const AssetPtr<ImageMasterAsset>& master, ProcessingSettings* settings, bool folderTemplate,
                         BatchItem* item, int index, char* ext, QString* tmpl, QString* versionName)
{
    // Stays null without a master or without valid EXIF data; the EXIF tokens are then not
    // answered from a list.
    ExifList* exif = nullptr;
    if (!master.isNull()) {
        AssetPtr<ExifAsset> exifAsset = master->exifAsset();
        if (!exifAsset.isNull() && exifAsset->valid())
            exif = exifAsset->exifList;
    }

    QString text;
    // A template given by the caller wins over the batch item. Otherwise the index must lie inside
    // the outputs and the slot must be filled; if not, the text stays empty and so does the
    // result.
    if (tmpl) {
        text = *tmpl;
    } else if (item && index >= 0 && index < item->outputs.size() && item->outputs.at(index)) {
        const OutputFormat* format = item->outputs.at(index);
        text = folderTemplate ? QString(format->subdir) : QString(format->rename);
    }
    if (text.simplified().isEmpty()) {
        qDebug("Empty rename format in the renamer");
        return QString();
    }
    // One kind of separator is enough for the rest of the code, which looks for "/" alone.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Done before the text is split, because replaceToken() has no answer for "vname" when the
    // name is blank. The search respects case.
    if (text.contains(QLatin1String("vname")) && (!versionName || versionName->simplified().isEmpty()))
        text.replace(QLatin1String("vname"), QLatin1String("oname"));

    QString result;
    int i = 0;
    const int n = text.size();
    // A token runs from "[" to the next "]", or to the end of the text if none follows, so
    // "[oname" acts like "[oname]". A lone "]" is dropped. With oname as "x", "a[oname]b" gives
    // "axb". Inserted values are not scanned again, so brackets inside them start no new token.
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            int end = text.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                end = n;
            QString token = text.mid(i + 1, end - i - 1);
            // The result is not looked at: on false the token holds whatever text was left in it,
            // and that is what gets appended.
            dealWithEverything(&token, master, settings, exif, item, index, ext, versionName);
            // A folder component "." or ".." would climb out of the output folder.
            if (folderTemplate && (token == QLatin1String(".") || token == QLatin1String("..")))
                token = QStringLiteral("_");
            result += token;
            i = end + 1;
        } else {
            if (c != QLatin1Char(']'))
                result += c;
            ++i;
        }
    }
    return result;
}

// ---- one token ----

bool Rename::dealWithEverything(QString* token, const AssetPtr<ImageMasterAsset>& master,
                                ProcessingSettings* settings, ExifList* exif, BatchItem* item, int index, char* ext,
                                QString* versionName)
{
    if (token->isEmpty())
        return false;

    // The marks in front may come in any order. ">3oname" asks for the first three characters in
    // upper case.
    int lead = 0, trail = 0;
    bool leadWritten = false, trailWritten = false, upper = false, lower = false;
    while (!token->isEmpty()) {
        const QChar c = token->at(0);
        if (c.isDigit()) {
            // Held to the limit after every digit, so the int cannot overflow however long the
            // number is.
            lead = qMin(kMaxWidth, lead * 10 + c.digitValue());
            leadWritten = true;
        } else if (c == QLatin1Char('>')) {
            upper = true;
        } else if (c == QLatin1Char('<')) {
            lower = true;
        } else {
            break;
        }
        token->remove(0, 1);
    }
    // A token made of nothing but digits and case marks ends here as an empty text, so "[123]"
    // adds nothing.
    if (token->isEmpty())
        return false;

    // Path tokens are left alone, because a number at their end is the folder level, as in
    // "opath-2".
    if (!token->contains(QLatin1String("path"))) {
        QString digits;
        while (!token->isEmpty() && token->at(token->size() - 1).isDigit()) {
            // The digits are taken from the back, so each goes in front of those already found:
            // "seq12" collects "2", then "12".
            digits.prepend(token->at(token->size() - 1));
            token->chop(1);
        }
        for (const QChar d : digits)
            trail = qMin(kMaxWidth, trail * 10 + d.digitValue());
        trailWritten = !digits.isEmpty();
    }
    // A width written as 0 leaves the bare name, without reading its value.
    if ((leadWritten && lead == 0) || (trailWritten && trail == 0))
        return false;

    // Must be decided before replaceToken(), which overwrites the token's name with its value. The
    // names are compared as written, so the sequence tokens and "onum" fill when in lower case and
    // SUBSEC when in upper case.
    const bool zeroFill = token->endsWith(QLatin1String("seq")) || token->endsWith(QLatin1String("onum")) ||
                          token->startsWith(QLatin1String("SUBSEC"));

    // On false the token is passed on as it is, without widths or case marks.
    if (!replaceToken(token, master, settings, exif, item, index, ext, versionName))
        return false;

    const QString v = *token;
    const int n = v.size();
    QString shaped;
    bool placed = false;
    bool leadInForce = lead > 0;
    bool trailInForce = trail > 0;
    // A width shorter than the value cuts it: for "holiday", a 3 in front gives "hol" and a 3
    // behind gives "day"; 2 in front and 3 behind join to "hoday". A longer width adds zeros to
    // the number tokens and is ignored for all others.
    if (lead > n) {
        if (zeroFill)
            shaped = QString(lead - n, QLatin1Char('0'));
        else
            leadInForce = false;
    } else if (lead < n && lead != 0) {
        shaped = v.left(lead);
        placed = true;
    }
    if (trail > n) {
        if (zeroFill)
            shaped += QString(trail - n, QLatin1Char('0'));
        else
            trailInForce = false;
    } else if (trail < n && trail != 0) {
        shaped += v.right(trail);
        placed = true;
    }
    // Nothing was cut, so the whole value still has to go in among the zeros. For the value 7,
    // "4seq" has "000" ready and inserts at 3, giving "0007"; "seq4" inserts at 0, giving "7000".
    // A width equal to the length adds no zeros and leaves the value as it is.
    if (!placed) {
        if (leadInForce)
            shaped.insert(lead - n, v);
        else if (trailInForce)
            shaped.insert(0, v);
        else
            shaped += v;
    }
    // With both marks present the lower case is applied last and wins.
    if (upper)
        shaped = shaped.toUpper();
    if (lower)
        shaped = shaped.toLower();
    *token = shaped;
    return true;
}

bool Rename::replaceToken(QString* token, const AssetPtr<ImageMasterAsset>& master, ProcessingSettings* settings,
                          ExifList* exif, BatchItem* item, int index, char* ext, QString* versionName)
{
    const QString key = token->toLower();
    const QString file = master.isNull() ? QString() : QString(master->filePathName());
    const QFileInfo info(file);

    // Handled before the lambda below on purpose: this value keeps its slashes, so it can stand
    // for several folders.
    if (key.contains(QLatin1String("opath"))) {
        int level = 0;
        const int dash = key.lastIndexOf(QLatin1Char('-'));
        // The level is the number after the last dash. No dash, or no number after it, means 0,
        // the whole path.
        if (dash >= 0) {
            bool ok = false;
            level = key.mid(dash + 1).toInt(&ok);
            if (!ok)
                level = 0;
        }
        QString value = info.absolutePath();
        if (level >= 1) {
            // Counts from the end: for a file in "/photos/trip/day1", level 1 gives "day1" and
            // level 2 "trip". A level beyond the number of parts gives an empty text.
            const QStringList parts = value.split(QLatin1Char('/'));
            value = level <= parts.size() ? parts.at(parts.size() - level) : QString();
        }
        // Takes the colon out of a drive, so "C:/x" becomes "C/x".
        value.remove(QLatin1Char(':'));
        *token = value;
        return true;
    }

    // Every result below goes through here: a slash in a value would otherwise add a folder level
    // to the path. The second argument is handed back as the result of replaceToken().
    auto done = [token](const QString& value, bool result) {
        *token = value;
        token->replace(QLatin1Char('/'), QLatin1Char('-'));
        return result;
    };

    // Metadata tokens are tried first. On false the token has not been touched, so the branches
    // below can still answer it.
    if (replaceWithSetting(token, master, settings, exif))
        return done(*token, true);

    if (item) {
        if (key == QLatin1String("jobname"))
            return done(item->jobName, true);
        if (key == QLatin1String("queuename"))
            return done(item->queueName, true);
        // The prefixes "job:" and "queue:" keep the counters apart when a job and a queue have the
        // same name.
        if (key == QLatin1String("jobseq"))
            return done(QString::number(readJobOrQueueCounter(QStringLiteral("job:") + QString(item->jobName), true)),
                        true);
        if (key == QLatin1String("queseq") || key == QLatin1String("queueseq"))
            return done(
                QString::number(readJobOrQueueCounter(QStringLiteral("queue:") + QString(item->queueName), false)),
                true);
        if (key == QLatin1String("ext")) {
            // An index outside the outputs or an empty slot gives -1, which falls through to the
            // extension passed by the caller, or to an empty text if there is none.
            const int format = index >= 0 && index < item->outputs.size() && item->outputs.at(index)
                                   ? item->outputs.at(index)->fileformat
                                   : -1;
            if (format == 0)
                return done(QStringLiteral(".jpg"), true);
            if (format == 1 || format == 2)
                return done(QStringLiteral(".tif"), true);
            if (format == 3 || format == 4)
                return done(QStringLiteral(".png"), true);
            return done(ext ? QString::fromUtf8(ext) : QString(), true);
        }
    } else {
        if (key == QLatin1String("jobname"))
            return done(m_jobName, true);
        // Uses the same "job:" key as the batch branch, so a job name leads to the same counter
        // name with or without an item.
        if (key == QLatin1String("jobseq"))
            return done(QString::number(readJobOrQueueCounter(QStringLiteral("job:") + m_jobName, true)), true);
        if (key == QLatin1String("ext") && ext)
            return done(QString::fromUtf8(ext), true);
    }

    // Stays invalid without settings, without layer 0 or without its options; the date branch at
    // the end depends on that.
    QDateTime date;
    if (settings) {
        const SettingsLayer* layer = settings->layerByID(0);
        if (layer && layer->options) {
            bool found = false;
            date = modulator().toQDateTime(layer->options->getString(OptionId::kDate, 0, found));
        }
    }

    if (key == QLatin1String("ofullname"))
        return done(info.fileName(), true);
    if (key == QLatin1String("oname"))
        return done(baseNameOf(info.fileName()), true);
    // Keeps the part after the last slash. Without a slash lastIndexOf() gives -1, so mid() starts
    // at 0 and takes the whole name.
    if (key == QLatin1String("vname") && versionName && !versionName->simplified().isEmpty())
        return done(versionName->mid(versionName->lastIndexOf(QLatin1Char('/')) + 1), true);
    // Takes the digits at the end of the base name as text, so "IMG_0042" gives "0042" with its
    // zeros. A name that ends in no digit is used whole.
    if (key == QLatin1String("onum")) {
        const QString base = baseNameOf(info.fileName());
        int start = base.size();
        while (start > 0 && base.at(start - 1).isDigit())
            --start;
        return done(start < base.size() ? base.mid(start) : base, true);
    }
    if (key == QLatin1String("oext")) {
        const QString name = info.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The dot is put in front in every case, so a file without an extension gives a single
        // ".".
        return done(QLatin1Char('.') + (dot < 0 ? QString() : name.mid(dot + 1)), true);
    }
    // The lower-cased key names the counter, and each of the three is read with a flag of its own.
    if (key == QLatin1String("seq"))
        return done(QString::number(readGlobalCounter(key, m_seqUsed)), true);
    if (key == QLatin1String("cseq"))
        return done(QString::number(readGlobalCounter(key, m_cseqUsed)), true);
    if (key == QLatin1String("rseq"))
        return done(QString::number(readGlobalCounter(key, m_rseqUsed)), true);

    // With a valid date, a name the date table does not know gives false, and the bare word
    // without its brackets goes into the result.
    if (date.isValid()) {
        QString value;
        if (dateValue(key, date, value))
            return done(value, true);
        return done(*token, false);
    }
    // Without a valid date the brackets are put back, so "[year]" shows up as "[year]". Since this
    // counts as a value, widths and case marks still act on it, brackets included.
    return done(QLatin1Char('[') + *token + QLatin1Char(']'), true);
}

bool Rename::replaceWithSetting(QString* token, const AssetPtr<ImageMasterAsset>&, ProcessingSettings* settings,
                                ExifList* exif)
{
    const QString key = token->toLower();
    auto e = m_exifTokens.constFind(key);
    // The EXIF table counts only if there is a list to read from, and the table of settings tokens
    // further down only if there are settings. A failure in the first does not lead on to the
    // second.
    if (e != m_exifTokens.constEnd() && exif) {
        // This is "subsec", left to the date table so that it comes from the same date as the
        // other time tokens.
        if (e.value() == 98)
            return false;
        // EXIF text is quoted for a file name here already, so widths are counted on the quoted
        // text. The settings text further down is passed on unquoted.
        QString text;
        if (!optionText(exif, e.value(), key, text))
            return false;
        *token = modulator().quoteForFileName(BString(text));
        return true;
    }
    auto m = m_iptcTokens.constFind(key);
    if (m != m_iptcTokens.constEnd() && settings) {
        // This is "date", which replaceToken() forms from the date of layer 0 in its own format.
        if (m.value() == 126)
            return false;
        // Metadata tokens are read from layer 0 alone; what other layers hold has no effect on a
        // name.
        const SettingsLayer* layer = settings->layerByID(0);
        if (!layer) {
            qDebug("Rename::replaceWithSetting() - no layer 0 in the settings");
            return false;
        }
        if (!layer->options) {
            qDebug("Rename::replaceWithSetting() - no option list for layer 0 in the settings");
            return false;
        }
        QString text;
        if (!optionText(layer->options, m.value(), key, text))
            return false;
        *token = text;
        return true;
    }
    return false;
}
