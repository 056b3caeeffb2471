// Old settings sidecars, XMP settings files, old work queues and keyword list texts.

#include "Utilities/LegacyFiles.h"


#include <QDebug>
#include <QFile>
#include <QMap>
#include <QTextCodec>
#include <QTextStream>

namespace {
// Turns several older text and XMP formats into calls on an option list, a settings object or
// plain output parameters. For a sidecar, readSections first gathers the whole text into a map of
// sections, and loadDorFile then picks known keys from it, so the order of lines in the file does
// not decide the order of the setter calls. Keyword values pass through trimKeywordList on the
// way. Each loader reports failure by returning false, and XMP exceptions are caught here.
typedef QMap<QString, QMap<QString, QString>> Sections;

Sections readSections(QTextStream& in)
{
    Sections sections;
    QString current;
    // Kept apart from the name because "[]" is a valid header with an empty name; lines before the
    // first header are dropped.
    bool haveCurrent = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // A header with no closing bracket is ignored, so the keys after it still go to the
            // previous section.
            if (close < 0)
                continue;
            current = line.mid(1, close - 1).trimmed();
            haveCurrent = true;
            // A repeated header continues the earlier section instead of emptying it.
            if (!sections.contains(current))
                sections.insert(current, QMap<QString, QString>());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". Blanks around
        // the '=' stay in both halves.
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key.isEmpty() || value.isEmpty() || !haveCurrent)
            continue;
        // When a key is repeated within a section, the last value wins.
        sections[current].insert(key, value);
    }
    return sections;
}

struct IptcField {
    const char* key;
    int option;
    bool languageAlternative;
};

// Keys are matched case-sensitively, and the options are set in the order of this table.
const IptcField kIptcFields[] = {
    {"BYLINE", 132, false},      {"BYLINETITLE", 133, false},  {"CAPTION", 136, true},   {"CAPTIONWRIT", 137, false},
    {"CATAGORY", 130, false},    {"CITY", 138, false},         {"COPYRIGHT", 134, true}, {"COUNTRY", 140, false},
    {"COUNTRYCODE", 141, false}, {"CREDIT", 135, false},       {"HEADLINE", 142, false}, {"IMAGENAME", 128, true},
    {"INSTRUCTIONS", 143, false}, {"KEYWORDS", 170, false},    {"PRIORITY", 129, false}, {"REFERENCE", 144, false},
    {"SOURCE", 145, false},      {"STATE", 139, false},        {"SUPCAT", 131, false},
};
} // namespace

bool dorrin::loadDorFile(QString path, OptionList* list)
{
    if (!list) {
        qDebug("No optionlist passed into loadDorFile");
        return false;
    }
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec(QTextCodec::codecForLocale());
    // A UTF-16 or UTF-32 byte order mark in the file overrides the locale codec set above.
    in.setAutoDetectUnicode(true);
    const Sections sections = readSections(in);
    file.close();

    auto nogroup = sections.constFind(QStringLiteral("nogroup"));
    if (nogroup != sections.constEnd()) {
        const QString rating = nogroup->value(QStringLiteral("Rating"));
        bool ok = false;
        const int value = rating.toInt(&ok, 10);
        // A missing rating reads as an empty string, which fails the conversion, so the list keeps
        // what it had. "5" is applied; "6" and "-1" are ignored.
        if (ok && value >= 0 && value <= 5)
            LegacyFilesServices::setRating(list, value);
        const QString tag = nogroup->value(QStringLiteral("tag")).toLower();
        if (tag == QLatin1String("false"))
            LegacyFilesServices::setTag(list, 0);
        else if (tag == QLatin1String("true"))
            LegacyFilesServices::setTag(list, 1);
    }
    auto iptc = sections.constFind(QStringLiteral("iptc"));
    if (iptc != sections.constEnd()) {
        for (const IptcField& field : kIptcFields) {
            auto it = iptc->constFind(QLatin1String(field.key));
            // The value compared here is two characters, a backslash and a zero, and it is treated
            // like an absent key.
            if (it == iptc->constEnd() || it.value() == QLatin1String("\\0"))
                continue;
            QString value = it.value();
            // trimKeywordList separates entries only at commas, so semicolons are turned into
            // commas first: "cat; dog" ends as "cat,dog".
            if (LegacyFilesServices::isKeywordList(field.option))
                value = trimKeywordList(value.replace(QLatin1Char(';'), QLatin1Char(',')));
            else if (field.languageAlternative)
                value = QStringLiteral("x-default|") + value;
            LegacyFilesServices::setText(list, field.option, value);
        }
    }
    return true;
}

bool dorrin::loadSettings(QString path, Settings* settings)
{
    if (!settings) {
        qDebug("No settings passed into loadSettings");
        return false;
    }
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "File does not exist or could not be opened: " << path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty()) {
        qDebug() << "Error reading Settings file: " << path;
        return false;
    }
    try {
        // The constructor parses the buffer and throws on malformed XMP, so it has to stay inside
        // the try block.
        TXMPMeta<XQString> packet(bytes.constData(), XMP_StringLen(bytes.size()));
        const char* const uri = LegacyFilesServices::settingsNamespace();
        XQString prefix;
        if (!TXMPMeta<XQString>::GetNamespacePrefix(uri, &prefix))
            return false;
        if (!packet.DoesPropertyExist(uri, "settings"))
            return false;
        // The toolkit returns the prefix with its colon, so a prefix "ns:" gives the path
        // "ns:settings/".
        const QString propertyPath = prefix.value() + QLatin1String("settings/");
        return LegacyFilesServices::importSettingsXMP(settings, packet, propertyPath, uri, false);
    } catch (const XMP_Error& e) {
        qDebug() << "XMP Error: " << e.GetID() << ", " << e.GetErrMsg() << path;
        return false;
    } catch (...) {
        qDebug() << "Unknown XMP Error." << path;
        return false;
    }
}

// Commas separate entries and semicolons separate parts within one entry. Blanks around both are
// removed: "cat ; dog , red  bird" becomes "cat;dog,red bird".
QString trimKeywordList(QString text)
{
    QString simplified = text.simplified();
    simplified.replace(QStringLiteral("; "), QStringLiteral(";"));
    // Only entries of no characters at all are dropped; one of blanks becomes an empty entry.
    const QStringList entries = simplified.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Text that is empty or only commas comes back simplified but otherwise as it was.
    if (entries.isEmpty())
        return simplified;
    QString result;
    for (QString entry : entries) {
        entry = entry.simplified();
        QStringList parts;
        for (const QString& part : entry.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            parts << part.simplified();
        // An entry of semicolons alone has no parts and is kept unchanged.
        if (!parts.isEmpty())
            entry = parts.join(QLatin1Char(';'));
        // The comma depends on text already written, so blank entries at the front leave no trace,
        // while "a, ,b" gives "a,,b".
        if (!result.isEmpty())
            result += QLatin1Char(',');
        result += entry;
    }
    result.replace(QStringLiteral("; "), QStringLiteral(";"));
    return result;
}

// The first line is the name, the second the hot key, and each later line a file, blank ones
// included. Files are appended to what the caller's list holds, and name and hotKey keep their old
// values if the file is too short to supply them.
bool readD4WorkQueue(QString path, QStringList& files, QString& name, QKeySequence& hotKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "readD4WorkQueue couldn't open file " << path;
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    in.setAutoDetectUnicode(true);
    int line = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        if (line == 0)
            name = text;
        else if (line == 1)
            hotKey = QKeySequence(text, QKeySequence::NativeText);
        else
            files << text;
        ++line;
    }
    return true;
}
