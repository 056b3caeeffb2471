/*
 * Turns the options of one import job into XMP text and back. toString and fromString each build
 * an XMPHelper, register the namespace and catch XMP errors, while exportXMP and importXMP move
 * the fields by key. The two must agree on key names, because importXMP stops at the first key it
 * cannot read. List fields pass through joinList on the way out and splitList on the way in, so
 * those two must stay exact counterparts as well.
 */
#include "Catalogue/ImportSettings.h"

#include "Utilities/LegacyFiles.h"
#include "Options/XMPPropertyScribe.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>

namespace {
const char* const kTrue = "true";
const char* const kFalse = "false";
} // namespace

ImportSettings& ImportSettings::operator=(const ImportSettings& other)
{
    if (this == &other)
        return *this;
    moveCopy = other.moveCopy;
    importPath = other.importPath;
    libraryLoc = other.libraryLoc;
    libraryID = other.libraryID;
    libraryUuid = other.libraryUuid;
    organize = other.organize;
    folderTemplate = other.folderTemplate;
    recurse = other.recurse;
    renameOn = other.renameOn;
    fileTemplate = other.fileTemplate;
    // The defaulted copy constructor takes the list unchanged; assignment normalises it, as
    // exportXMP and importXMP do.
    keywordList = trimKeywordList(other.keywordList);
    folderFilter = other.folderFilter;
    jobName = other.jobName;
    queueType = other.queueType;
    queueName = other.queueName;
    presetList = other.presetList;
    queueOnlyNewFiles = other.queueOnlyNewFiles;
    return *this;
}

// An XMP error is logged and gives an empty string.
QString ImportSettings::toString() const
{
    XMPHelper xmp;
    // exportXMP passes bare property names, so the namespace has to be set on the helper before it
    // runs.
    xmp.schemaNS = kXmpNsDorrinPrivate;
    try {
        registerXMP(xmp);
        exportXMP(xmp);
        XQString text;
        xmp.SerializeToBuffer(&text, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        return text.value();
    } catch (const XMP_Error& e) {
        qDebug() << "ImportSettings::toString() XMP Error " << e.GetID() << "," << e.GetErrMsg();
    }
    return QString();
}

// A parse error is thrown before importXMP starts, so no field changes. The result of importXMP is
// dropped: when a key fails, the fields read before it keep their new values and the later ones
// their former values.
void ImportSettings::fromString(const QString& text)
{
    try {
        XMPHelper xmp;
        registerXMP(xmp);
        xmp.schemaNS = kXmpNsDorrinPrivate;
        const QByteArray bytes = text.toUtf8();
        // The length counts UTF-8 bytes, which can exceed the number of characters in the text.
        xmp.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        importXMP(xmp);
    } catch (const XMP_Error& e) {
        qDebug() << "ImportSettings::fromString() XMP Error " << e.GetID() << "," << e.GetErrMsg();
    }
}

void ImportSettings::exportXMP(XMPHelper& xmp) const
{
    auto flag = [](bool b) { return QString::fromLatin1(b ? kTrue : kFalse); };
    xmp.write(QStringLiteral("MoveCopy"), QString::number(moveCopy));
    xmp.write(QStringLiteral("LibraryLoc"), libraryLoc);
    xmp.write(QStringLiteral("LibraryID"), QString::number(libraryID));
    xmp.write(QStringLiteral("LibraryUuid"), libraryUuid);
    xmp.write(QStringLiteral("Organize"), QString::number(organize));
    xmp.write(QStringLiteral("FolderTemplate"), folderTemplate);
    xmp.write(QStringLiteral("Recurse"), flag(recurse));
    xmp.write(QStringLiteral("RenameOn"), flag(renameOn));
    xmp.write(QStringLiteral("FileTemplate"), fileTemplate);
    xmp.write(QStringLiteral("ImportPath"), importPath);
    xmp.write(QStringLiteral("KeywordList"), trimKeywordList(keywordList));
    xmp.write(QStringLiteral("FolderFilter"), joinList(folderFilter));
    xmp.write(QStringLiteral("QueueName"), queueName);
    xmp.write(QStringLiteral("QueueType"), QString::number(queueType));
    xmp.write(QStringLiteral("QueueOnlyNewFiles"), flag(queueOnlyNewFiles));
    xmp.write(QStringLiteral("JobName"), jobName);
    xmp.write(QStringLiteral("PresetList"), joinList(presetList));
}

// Reading goes field by field into the live object, and a failure does not undo the fields already
// set.
bool ImportSettings::importXMP(XMPHelper& xmp)
{
    if (!xmp.read(QStringLiteral("MoveCopy"), moveCopy) || !xmp.read(QStringLiteral("LibraryLoc"), libraryLoc) ||
        !xmp.read(QStringLiteral("LibraryID"), libraryID) || !xmp.read(QStringLiteral("LibraryUuid"), libraryUuid) ||
        !xmp.read(QStringLiteral("Organize"), organize) ||
        !xmp.read(QStringLiteral("FolderTemplate"), folderTemplate) ||
        !xmp.read(QStringLiteral("Recurse"), recurse) || !xmp.read(QStringLiteral("RenameOn"), renameOn) ||
        !xmp.read(QStringLiteral("FileTemplate"), fileTemplate) ||
        !xmp.read(QStringLiteral("ImportPath"), importPath))
        return false;
    // The result is held back so that the keyword list is normalised even when its key is missing.
    const bool keywords = xmp.read(QStringLiteral("KeywordList"), keywordList);
    keywordList = trimKeywordList(keywordList);
    if (!keywords)
        return false;
    QString list;
    if (!xmp.read(QStringLiteral("FolderFilter"), list))
        return false;
    folderFilter = splitList(list);
    if (!xmp.read(QStringLiteral("QueueOnlyNewFiles"), queueOnlyNewFiles) ||
        !xmp.read(QStringLiteral("QueueName"), queueName))
        return false;
    // Read into a local first, so a value out of range, such as 4, leaves queueType as it was.
    int type = 0;
    if (!xmp.read(QStringLiteral("QueueType"), type) || type < 0 || type > 3)
        return false;
    queueType = type;
    if (!xmp.read(QStringLiteral("JobName"), jobName) || !xmp.read(QStringLiteral("PresetList"), list))
        return false;
    presetList = splitList(list);
    return true;
}

// "a[1].jpg" becomes "a[[]1].jpg". The "]" needs no brackets, since it has no special meaning
// without an opening "[".
QString ImportSettings::literalFilterItem(const QString& fileName)
{
    QString item;
    // Each bracketed character adds two, so 8 leaves room for four of them; with more the string
    // simply grows.
    item.reserve(fileName.size() + 8);
    for (const QChar c : fileName) {
        if (c == QLatin1Char('[') || c == QLatin1Char('*') || c == QLatin1Char('?')) {
            item += QLatin1Char('[');
            item += c;
            item += QLatin1Char(']');
        } else {
            item += c;
        }
    }
    return item;
}

QString ImportSettings::joinList(const QStringList& items)
{
    QStringList escaped;
    for (QString item : items) {
        // Backslashes go first. In the other order "a,b" would become "a\,b" and then "a\\,b",
        // which splitList reads as the two items "a\" and "b".
        item.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        item.replace(QLatin1Char(','), QLatin1String("\\,"));
        escaped << item;
    }
    return escaped.join(QLatin1Char(','));
}

// Empty items are dropped: "a,,b" gives "a" and "b", so an empty string in a list does not survive
// the round trip.
QStringList ImportSettings::splitList(const QString& text)
{
    QStringList items;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The character after a backslash is taken literally, whatever it is. A backslash at the
        // very end has nothing to escape and is kept as text.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == QLatin1Char(',')) {
            if (!current.isEmpty())
                items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item has no comma after it to push it into the list.
    if (!current.isEmpty())
        items << current;
    return items;
}
