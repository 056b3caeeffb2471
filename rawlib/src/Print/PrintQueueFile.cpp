// The ".queue" file: group "queue" with the queue's settings, group "printer" with its printer
// set-up, then the four formats' groups. A save writes a fresh file beside the old one and moves
// it over, so the file holds only what is written and a failed save keeps the old file.
#include "Print/PrintQueue.h"

#include "Batch/QueueServices.h"
#include "Utilities/BSettings.h"
#include "Print/FilePrintBatch.h"
#include "Globals/Globals.h"
#include "Print/PrintFormat.h"
#include "Utilities/Product.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <limits>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }

// Indexed by the printFormats values, so the order must follow that enumeration: 0 custom, 1
// fixed, 2 nxm, 3 contact. loadQueue compares with the same words.
const char* const kFormatNames[] = {"custom", "fixed", "nxm", "contact"};

QString numbers(std::initializer_list<double> values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 6);
    return parts.join(QStringLiteral(", "));
}

// The parts of a "papersize" or "margins" value: each a number or 0.
// Inches, paper sides and margins alike: no paper is 5 m wide or long.
const double kMostInches = 200.0;

// The parts of a "papersize" or "margins" value: each a number of [0, 200] inches or 0.
QList<double> parseNumbers(const QString& text, const QString& key)
{
    QList<double> values;
    // Empty parts are kept, so the number of values is one more than the number of commas. An
    // absent entry gives one value, which fails the callers' checks for two or four and leaves the
    // queue's fields alone.
    for (const QString& part : text.split(QLatin1Char(',')))
        values << lmv::realFrom(part, key, 0.0, 0.0, kMostInches);
    return values;
}

// The print panel's resolutions; copies as the system's print dialog offers them. A value below
// the least (72 dpi, 1 copy) is taken as unset below.
const int kMostDpi = 4000;
const int kMostCopies = 999;
// The printer's enumerations: any whole number is read, and one outside the list is replaced.
const int kLeast = std::numeric_limits<int>::min();
const int kMost = std::numeric_limits<int>::max();

// Replaces instead of clamping: with the range 0 to 117 and replacement 30, a value of 118 becomes
// 30, not 117. Both ends of the range are allowed.
int bounded(int value, int low, int high, int replacement)
{
    return value < low || value > high ? replacement : value;
}

} // namespace

// Works on its own copy of the name, so the queue keeps the name as typed while the file gets the
// altered one: "a/b" is stored in "a_b.queue". The mapping is not reversible, which is why
// loadQueue takes the name from inside the file.
QString PrintQueue::buildFilename(QString name)
{
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // Tested after the replacements and for the first character alone: "..x" becomes "_.x".
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/layouts/") + name
           + QStringLiteral(".queue");
}

// Saving and deleting both go through here, so they act on the same file. The class decides,
// because the built-in queue's path does not follow from its name.
QString PrintQueue::storedFilename()
{
    if (auto* builtIn = dynamic_cast<FilePrintBatch*>(this))
        return builtIn->buildFilename();
    return buildFilename(name());
}

// The caller owns the returned queue. It is not null even when the file cannot be read; it then
// keeps the name "default" and the constructor's settings.
PrintQueue* PrintQueue::loadQueue(QString path)
{
    auto* queue = new PrintQueue(BString("default"));
    queue->loadQueue(path, queue);
    return queue;
}

// Fills the queue passed as the argument. The result is true on each path, so it does not tell
// whether the file was read.
bool PrintQueue::loadQueue(QString path, PrintQueue* queue)
{
    if (!queue)
        return true;
    {
        // Tests that the path is a plain file that can be opened, before anything in the queue
        // changes. The inner block closes the probe before the settings object uses the path.
        QFile probe(path);
        if (!QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly))
            return true;
    }
    BSettings s;
    s.setFilename(path);
    s.beginGroup(QStringLiteral("queue"));
    QStringList& names = queue->m_names;
    // Makes sure that the indexed writes below stay inside the list, whatever its length was
    // before.
    while (names.size() < Language::count)
        names << QString();
    for (int i = 0; i < Language::count; ++i)
        names[i] = s.readEntry(QStringLiteral("name-") + Language(i).name(), QString());
    // The entry for the current language becomes the queue's name, whatever the file is called.
    // setName fills the entries of all languages, so a renamed queue bears the same name in each.
    queue->m_name = BString(names.value(CurrentLanguage::get().index()));

    const QString hotkey = s.readEntry(QStringLiteral("hotkey"), QString());
    queue->hotkey = hotkey.isEmpty() ? QKeySequence() : QKeySequence(hotkey, QKeySequence::NativeText);
    // An absent entry means "fixed", but an unknown word falls through to Custom.
    const QString format = s.readEntry(QStringLiteral("formattype"), QStringLiteral("fixed"));
    queue->formatIndex = format == QLatin1String("fixed")     ? FixedSize
                         : format == QLatin1String("nxm")     ? NxM
                         : format == QLatin1String("contact") ? Contact
                                                              : Custom;
    // "current", an absent entry and an unknown word all end as 0; the words must match those
    // doSaveQueue writes.
    const QString mode = s.readEntry(QStringLiteral("settings"));
    queue->settingsMode = mode == QLatin1String("controls")  ? 2
                          : mode == QLatin1String("file")    ? 3
                          : mode == QLatin1String("default") ? 1
                                                             : 0;
    queue->settingsFile = s.readEntry(QStringLiteral("settingsfile"), QString());
    queue->profileFile = s.readEntry(QStringLiteral("profilefile"), QString()).trimmed();
    queue->ignoreCrop = s.readBoolEntry(QStringLiteral("ignorecrop"), false);
    queue->preserveRotation = s.readBoolEntry(QStringLiteral("preserverotation"), false);
    queue->preserveCrop = s.readBoolEntry(QStringLiteral("preservecrop"), false);
    queue->continuous = s.readBoolEntry(QStringLiteral("continuousprinting"), false);
    // Not stored in the file; it is kept as the opposite of the continuous flag.
    queue->singleRun = !queue->continuous;
    queue->dpi = s.readNumEntry(QStringLiteral("dpi"), 0, 0, kMostDpi);
    queue->presets = s.readEntry(QStringLiteral("presets"), QString());

    const QString srgb = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/Profiles/srgb.icm");
    // An empty entry, the plain word and its translation all stand for the standard profile and
    // are turned into a full path, so the next save writes that path instead of the word.
    if (queue->profileFile.isEmpty() || queue->profileFile == QLatin1String("sRGB")
        || queue->profileFile == tr("sRGB")) {
        queue->profileFile = srgb;
    } else if (!QFileInfo::exists(queue->profileFile)) {
        // A profile that has since been moved or deleted falls back to sRGB, so the queue does not
        // keep a path to nothing.
        qDebug() << "Output profile file not found : " << queue->profileFile;
        qDebug() << "Setting output to srgb for print queue " << queue->name();
        queue->profileFile = srgb;
    }
    // An absent entry reads as 0 and lands here too: 0 and 50 become 300, while 72 and 600 stay.
    if (queue->dpi < 72)
        queue->dpi = 300;
    s.endGroup();

    s.beginGroup(QStringLiteral("printer"));
    queue->printerName = s.readEntry(QStringLiteral("name"), QString());
    queue->copies = s.readNumEntry(QStringLiteral("copies"), 0, 0, kMostCopies);
    // At least one copy is kept, also when the entry is absent and reads as 0.
    if (queue->copies < 1)
        queue->copies = 1;
    // The last argument replaces a value outside the range: a colour mode of 2 becomes 1, colour,
    // while an orientation of 2 becomes 0, portrait.
    queue->colorMode = bounded(s.readNumEntry(QStringLiteral("colormode"), 0, kLeast, kMost), 0, 1, 1);
    queue->paperSource = bounded(s.readNumEntry(QStringLiteral("papersource"), 0, kLeast, kMost), 0, 12, 6);
    queue->orientation = bounded(s.readNumEntry(QStringLiteral("orientation"), 0, kLeast, kMost), 0, 1, 0);
    queue->pageSize = bounded(s.readNumEntry(QStringLiteral("pagesize"), 0, kLeast, kMost), 0, 117, 30);
    const QList<double> paper = parseNumbers(s.readEntry(QStringLiteral("papersize"), QString()), QStringLiteral("papersize"));
    // Both sides are taken together or not at all, so one stored number cannot be paired with an
    // older one.
    if (paper.size() == 2) {
        queue->paperWidth = paper[0];
        queue->paperHeight = paper[1];
    }
    const QList<double> margins = parseNumbers(s.readEntry(QStringLiteral("margins"), QString()), QStringLiteral("margins"));
    // The order left, top, right, bottom is part of the file format and must match the list
    // written by doSaveQueue.
    if (margins.size() == 4) {
        queue->leftMargin = margins[0];
        queue->topMargin = margins[1];
        queue->rightMargin = margins[2];
        queue->bottomMargin = margins[3];
    }
    queue->printToFile = s.readBoolEntry(QStringLiteral("fileoutput"), false);
    queue->printFileName = s.readEntry(QStringLiteral("filename"), QString());
    if (queue->printToFile) {
        // The output file itself need not exist yet; what counts is a name and an existing folder
        // to write it in.
        const bool usable =
            !queue->printFileName.isEmpty() && QFileInfo(queue->printFileName).absoluteDir().exists();
        if (!usable) {
            const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
            const QString fallback =
                pictures.value(0) + QLatin1Char('/') + tr("PrintOutput") + QStringLiteral(".pdf");
            if (!QFileInfo::exists(fallback))
                queue->printFileName = QFileInfo(fallback).absoluteFilePath();
        }
    }
    s.endGroup();

    // All four formats are read, not just the chosen one, so switching the format finds the
    // others' settings. The "printer" group is closed first, which keeps the formats' groups from
    // being nested in it.
    for (PrintFormat* f : queue->formats)
        f->readConfig(s);
    return true;
}

// Returns true when the settings were written and the finished file has taken the place of the old
// one.
bool PrintQueue::doSaveQueue()
{
    const QString path = storedFilename();
    if (path.isEmpty())
        return false;
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary file lies in the same folder because a rename cannot cross file systems. Its
    // ending also keeps a leftover such as "Proof.queue.new" out of the "*.queue" pattern used by
    // loadAllQueues.
    const QString staging = path + QStringLiteral(".new");
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(staging);
    bool ok;
    {
        // The settings object lives in this inner block, so it is gone before its file is renamed.
        BSettings s;
        s.setFilename(staging);
        s.beginGroup(QStringLiteral("queue"));
        // The position in m_names is the language's index; loadQueue builds the same keys.
        for (int i = 0; i < m_names.size(); ++i)
            s.writeEntry(QStringLiteral("name-") + Language(i).name(), m_names.at(i));
        s.writeEntry(QStringLiteral("hotkey"), hotkey.toString(QKeySequence::PortableText));
        // An index outside the table is written as "custom", so the array is not read past its
        // ends.
        s.writeEntry(QStringLiteral("formattype"),
                     QString::fromLatin1(kFormatNames[formatIndex >= 0 && formatIndex < kFormatCount ? formatIndex : 0]));
        // The reverse of the choice in loadQueue: 1, 2 and 3 have their own words and any other
        // value is written as "current".
        s.writeEntry(QStringLiteral("settings"), settingsMode == 1   ? QStringLiteral("default")
                                                 : settingsMode == 3 ? QStringLiteral("file")
                                                 : settingsMode == 2 ? QStringLiteral("controls")
                                                                     : QStringLiteral("current"));
        s.writeEntry(QStringLiteral("settingsfile"), settingsFile);
        s.writeEntry(QStringLiteral("profilefile"), profileFile);
        s.writeEntry(QStringLiteral("ignorecrop"), ignoreCrop);
        s.writeEntry(QStringLiteral("preserverotation"), preserveRotation);
        s.writeEntry(QStringLiteral("preservecrop"), preserveCrop);
        s.writeEntry(QStringLiteral("continuousprinting"), continuous);
        s.writeEntry(QStringLiteral("dpi"), dpi);
        s.writeEntry(QStringLiteral("presets"), presets);
        s.endGroup();

        s.beginGroup(QStringLiteral("printer"));
        s.writeEntry(QStringLiteral("name"), printerName);
        s.writeEntry(QStringLiteral("copies"), copies);
        s.writeEntry(QStringLiteral("colormode"), colorMode);
        s.writeEntry(QStringLiteral("papersource"), paperSource);
        s.writeEntry(QStringLiteral("orientation"), orientation);
        s.writeEntry(QStringLiteral("pagesize"), pageSize);
        s.writeEntry(QStringLiteral("papersize"), numbers({paperWidth, paperHeight}));
        s.writeEntry(QStringLiteral("margins"), numbers({leftMargin, topMargin, rightMargin, bottomMargin}));
        s.writeEntry(QStringLiteral("fileoutput"), printToFile);
        s.writeEntry(QStringLiteral("filename"), printFileName);
        s.endGroup();

        // Writes the formats that are not selected as well: the file is built from scratch, so
        // whatever is left out here would be lost.
        for (PrintFormat* f : formats)
            f->writeConfig(s);
        // Forces the entries out to disk and learns whether that worked; the old file is replaced
        // only after a success.
        ok = s.sync();
    }
    // rename(2) replaces the old file in one step: a failure before it leaves the old one.
    if (ok)
        ok = std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(staging);
        qDebug().noquote() << QStringLiteral("Could not write print queue file ") + path;
    }
    return ok;
}

// Removes just the file; the queue object and its place in the global list stay as they are.
void PrintQueue::deleteQueue() { QueueServices::removeFile(storedFilename()); }

// Registers a queue for each file of the layouts folder, sorted by file name without regard to
// case, and then the built-in queue, which therefore comes after them.
void PrintQueue::loadAllQueues()
{
    if (!globals)
        return;
    // Created before the folder is looked at, so the list exists for the built-in queue even when
    // there are no layouts yet.
    if (!globals->printQueues)
        globals->printQueues = new QList<PrintQueue*>;
    const QDir folder(QString(globals->userHome) + QStringLiteral("/layouts"));
    if (folder.exists()) {
        const QFileInfoList files =
            folder.entryInfoList(QStringList{QStringLiteral("*.queue")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& file : files)
            globals->addPrintQueue(loadQueue(file.absoluteFilePath()));
    }
    if (FilePrintBatch* builtIn = FilePrintBatch::instance())
        globals->addPrintQueue(builtIn);
}
