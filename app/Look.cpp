/*
 * Turns a ".cube" file, found in a folder or named in a "look" element, into a Look with display
 * names and a GUID. Both fromXml and fromPath build the text prefix + relative folder + "/" + file
 * name and hand it to identify, which takes the alias of a built-in look or else hashes that text,
 * then reads the declared table size. The GUID thus follows from the path, not from the file's
 * contents. Alias tables are kept in one cache behind a mutex. toXml writes the names, file name
 * and order that fromXml reads back.
 */
#include "Look.h"

#include "Environment.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cctype>

QString calculateGuid(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString lookNameLookup(const QMap<QString, QString>& names, const QString& lang)
{
    // Only a null `lang` means the interface language; an empty but non-null string is looked up
    // as a key of its own and then falls through to "user".
    const QString key = lang.isNull() ? Environment::languageIsoCode() : lang;
    // With names for "de" and "user", asking for "fr" gives the "user" name; with "de" and "en" it
    // gives the "en" name.
    for (const QString& k : {key, QStringLiteral("user"), QStringLiteral("en")}) {
        auto it = names.constFind(k);
        if (it != names.constEnd())
            return it.value();
    }
    return names.isEmpty() ? QString() : names.constBegin().value();
}

QString Look::name(QString lang) const { return lookNameLookup(m_names, lang); }

// ---- table size ----------------------------------------------------------------------------------

int cubeFileSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The size line comes before the table; give up at the first row of numbers.
    for (int lines = 0; lines < 4096 && !file.atEnd(); ++lines) {
        // A line longer than the limit comes back in pieces, and each piece counts as a line of
        // its own, so a file without line breaks cannot fill the memory.
        const QByteArray line = file.readLine(1024).trimmed();
        if (line.startsWith("LUT_3D_SIZE")) {
            bool ok = false;
            // The keyword is 11 characters long, so "LUT_3D_SIZE 16" leaves " 16" and gives 16.
            // Base 0 follows the C prefixes: "0x10" is 16 as well, and "016" is octal 14.
            const int n = line.mid(11).trimmed().toInt(&ok, 0);
            return ok && n > 0 ? n : 0;
        }
        if (!line.isEmpty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-' || line[0] == '.'))
            return 0;
    }
    return 0;
}

// ---- aliases of the built-in looks ------------------------------------------------------------

namespace {

// The cleaned form has no doubled or trailing separators, which the prefix comparison in
// builtInLookAlias relies on.
QString lutFolder() { return QDir::cleanPath(Environment::binDirectory() + QStringLiteral("/lut")); }

// A path that stays inside the lut folder: relative, without "." or ".." components.
bool staysInside(const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')))
        return false;
    // The split keeps empty parts, so "a//b" and "a/" are refused along with "a/../b".
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// path relative to the lut folder -> alias GUID, read once per lut folder.
QHash<QString, QString> aliasesOf(const QString& folder)
{
    static QMutex lock;
    static QHash<QString, QHash<QString, QString>> cache;
    // Held while the file is read too, so two threads asking at once read it once. A file that
    // cannot be opened is cached as an empty table, and later changes to it are not picked up
    // during the run.
    QMutexLocker locker(&lock);
    auto it = cache.constFind(folder);
    if (it != cache.constEnd())
        return it.value();
    QHash<QString, QString> table;
    QFile file(folder + QStringLiteral("/aliases"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // The GUID fills positions 0 to 31, so the first space of a valid line is at 32 and
            // the path starts at 33. A line without a space gives -1 and is skipped.
            const int space = line.indexOf(QLatin1Char(' '));
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || space != 32)
                continue;
            // Lower case gives an alias the same form as the text calculateGuid returns, and lets
            // the check below test "a" to "f" only.
            const QString guid = line.left(32).toLower();
            const QString path = line.mid(33).trimmed();
            bool hex = true;
            for (QChar c : guid)
                hex = hex && (c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
            // When a path is listed twice, the later line wins.
            if (hex && staysInside(path))
                table.insert(path, guid);
        }
    }
    cache.insert(folder, table);
    return table;
}

}  // namespace

QString builtInLookAlias(const QString& hashedText, const QString& fullPath)
{
    // An empty directory would make lutFolder() "/lut", a folder at the root of the file system.
    if (Environment::binDirectory().isEmpty())
        return QString();
    const QString folder = lutFolder();
    const QString file = QDir::cleanPath(QFileInfo(fullPath).absoluteFilePath());
    // With the folder "/opt/app/lut", the file "/opt/app/lut/a/b.cube" leaves "a/b.cube", which
    // must equal the hashed text exactly; a GUID prefix in that text therefore rules the alias
    // out. The added "/" keeps a sibling such as "/opt/app/lut2" from matching.
    if (!file.startsWith(folder + QLatin1Char('/')) || file.mid(folder.size() + 1) != hashedText)
        return QString();
    return aliasesOf(folder).value(hashedText);
}

// ---- building --------------------------------------------------------------------------------

void Look::identify(const QString& hashedText, const QString& fullPath)
{
    const QString alias = builtInLookAlias(hashedText, fullPath);
    m_guid = alias.isEmpty() ? calculateGuid(hashedText) : alias;
    m_lutSize = cubeFileSize(fullPath);
    // A size of 16 passes and 17 gets a reason, which is what makes isUsable() false. A size of 0,
    // from a file that could not be read, leaves the look usable.
    if (m_lutSize > 16) {
        m_unusableReason = QObject::tr("This look's table has %1 points per axis; at most 16 can be applied.")
                               .arg(m_lutSize);
        qWarning() << "Look table too large to apply (" << m_lutSize << "points per axis):" << fullPath;
    }
}

Look* Look::fromXml(QXmlStreamReader& reader, QString baseFolder, QString relativeFolder, QString guidPrefix)
{
    // The caller takes over the new look. It is returned even when elements are absent or the XML
    // breaks off, with defaults for whatever was not read.
    Look* look = new Look;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("names")) {
            look->readNames(reader);
        } else if (name == QLatin1String("filename")) {
            look->m_fileName = reader.readElementText();
            // Without a base folder, or when the file does not exist, the look keeps its file name
            // but has an empty GUID and a table size of 0.
            if (!baseFolder.isEmpty()) {
                const QString relativeFile = relativeFolder + QLatin1Char('/') + look->m_fileName;
                const QString fullPath = baseFolder + QLatin1Char('/') + relativeFile;
                if (QFileInfo::exists(fullPath))
                    look->identify(guidPrefix + relativeFile, fullPath);
                else
                    qDebug() << "Cube file not found" << fullPath;
            }
        } else if (name == QLatin1String("order")) {
            bool ok = false;
            const int order = reader.readElementText().toInt(&ok, 10);
            // Text that is not a decimal number leaves the order as it was, -1 by default.
            if (ok)
                look->m_order = order;
        } else {
            // Consumes the unknown element whole; otherwise the next readNextStartElement would
            // step into its children instead of on to its sibling.
            reader.skipCurrentElement();
        }
    }
    return look;
}

void Look::readNames(QXmlStreamReader& reader)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("name") && reader.attributes().hasAttribute(QLatin1String("lang"))) {
            const QString lang = reader.attributes().value(QLatin1String("lang")).toString();
            // A language given twice keeps the later text.
            m_names.insert(lang, reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
}

Look* Look::fromPath(QString baseFolder, QString relativeFolder, QString fileName, QString guidPrefix)
{
    Look* look = new Look;
    look->m_fileName = fileName;
    const QString relativeFile = relativeFolder + QLatin1Char('/') + fileName;
    look->identify(guidPrefix + relativeFile, baseFolder + QLatin1Char('/') + relativeFile);
    // Stored under "user", which name() tries right after the requested language. The order stays
    // at -1.
    look->m_names.insert(QStringLiteral("user"), QString(fileName).remove(QStringLiteral(".cube")));
    return look;
}

// ---- writing ---------------------------------------------------------------------------------

void Look::toXml(QXmlStreamWriter& writer) const
{
    // GUID, table size, thumbnail and favourite flag are not written; the first two are worked out
    // again from the path on reading.
    writer.writeStartElement(QStringLiteral("look"));
    writeNames(writer);
    writer.writeTextElement(QStringLiteral("filename"), m_fileName);
    writer.writeTextElement(QStringLiteral("order"), QString::number(m_order));
    writer.writeEndElement();
}

void writeNameList(QXmlStreamWriter& writer, const QMap<QString, QString>& names)
{
    writer.writeStartElement(QStringLiteral("names"));
    // The map iterates in key order, so the same names give the same output each time.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        writer.writeStartElement(QStringLiteral("name"));
        writer.writeAttribute(QStringLiteral("lang"), it.key());
        writer.writeCharacters(it.value());
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void Look::writeNames(QXmlStreamWriter& writer) const { writeNameList(writer, m_names); }
