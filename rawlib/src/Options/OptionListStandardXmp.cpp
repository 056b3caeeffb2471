// A version's metadata under the published schemas (Dublin Core, Photoshop, IPTC Core, XMP
// Rights, XMP basic, Lightroom, EXIF) for sidecars and output files.
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/XmpNamespaces.h"

namespace {

// Gives the namespace of a prefix as bytes. Callers keep the result in a named variable, since the
// pointer from constData() is valid only as long as the array exists.
QByteArray schema(const char* prefix)
{
    return QString(g_schemas.value(BString(prefix))).toUtf8();
}

void logError(const char* text, const XMP_Error& error)
{
    qDebug() << text << error.GetID() << ", " << error.GetErrMsg();
}

} // namespace

bool OptionList::writeXmpCreatorInfo(TXMPMeta<XQString>& meta)
{
    bool written = false;
    // These fields are members of one XMP structure, so they go through writeXmpStructTag() and
    // not through the writer for simple properties.
    for (const char* name : {"CiAdrCity", "CiAdrCtry", "CiAdrExtadr", "CiAdrPcode", "CiAdrRegion", "CiEmailWork",
                             "CiTelWork", "CiUrlWork"})
        written = writeXmpStructTag(meta, name);
    return written;
}

// Three separate try blocks keep the parts independent: an XMP error while writing the IPTC fields
// is logged, and the keywords and categories are still written. The result is true even after a
// logged error, so it does not tell whether everything was written.
bool OptionList::encodeStandardXMP(TXMPMeta<XQString>& meta)
{
    try {
        writeXMPDateTag(meta, "Date", kspOptionOwner);
        // These four are language alternatives, read back by importExternalMeta() through
        // GetLocalizedText().
        for (const char* name : {"title", "rights", "description", "UsageTerms"})
            writeXmpAltLangTag(meta, QString::fromLatin1(name));
        writeStdXmpTag(meta, "Priority", nullptr);
        writeStdXmpTag(meta, "Category", nullptr);
        // Creators are an ordered array because their sequence has meaning; subject codes and
        // scenes below are unordered.
        writeXmpOrderedStringArray(meta, QStringLiteral("creator"));
        for (const char* name : {"AuthorsPosition", "Credit", "CaptionWriter", "City", "State", "Country",
                                 "CountryCode", "Headline", "Instructions", "TransmissionReference", "Source"})
            writeStdXmpTag(meta, name, nullptr);
        // The same option goes out a second time under dc:source, which importExternalMeta() also
        // reads.
        writeStdXmpTag(meta, "Source", "dc:source");
        writeStdXmpTag(meta, "Location", nullptr);
        writeXmpUnorderedStringArray(meta, QStringLiteral("SubjectCode"));
        writeXmpUnorderedStringArray(meta, QStringLiteral("Scene"));
        writeStdXmpTag(meta, "IntellectualGenre", nullptr);
        writeXmpCreatorInfo(meta);
        writeStdXmpTag(meta, "rating", nullptr);
        writeStdXmpTag(meta, "label", nullptr);
    } catch (const XMP_Error& error) {
        logError("encodeStandardXMP -  XMP Error writing IPTC ", error);
    }

    try {
        bool found = false;
        const QString keywords = getString(OptionId::kKeywordlist, kspOptionOwner, found);
        // Without keywords this step leaves both arrays of the packet as they are.
        if (!keywords.isEmpty()) {
            const QByteArray lr = schema("lr");
            const QByteArray dc = schema("dc");
            // The arrays are built by appending, so the old ones have to go first; otherwise their
            // items would remain and repeat with each write.
            if (meta.DoesPropertyExist(lr.constData(), "hierarchicalSubject"))
                meta.DeleteProperty(lr.constData(), "hierarchicalSubject");
            if (meta.DoesPropertyExist(dc.constData(), "subject"))
                meta.DeleteProperty(dc.constData(), "subject");
            // The levels written to dc:subject so far. Paths often share their upper levels, and
            // each name should appear there once.
            QStringList subjects;
            for (QString keyword : keywords.simplified().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (keyword.trimmed().isEmpty())
                    continue; // a blank between commas is no keyword
                // Undoes the change made on import: the option separates levels with semicolons,
                // Lightroom's property with bars.
                keyword.replace(QLatin1Char(';'), QLatin1Char('|'));
                // The first append creates the array, with the form given in the third argument.
                meta.AppendArrayItem(lr.constData(), "hierarchicalSubject", kXMP_PropArrayIsUnordered,
                                     XQString(keyword), 0);
                // The full path goes to Lightroom's property and its levels, one by one, to
                // dc:subject. "Animals;Owl,Animals;Fox" gives the two paths "Animals|Owl" and
                // "Animals|Fox", but the subjects Animals, Owl and Fox.
                for (const QString& level : keyword.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
                    if (subjects.contains(level))
                        continue;
                    subjects << level;
                    meta.AppendArrayItem(dc.constData(), "subject", kXMP_PropArrayIsUnordered, XQString(level), 0);
                }
            }
        }
    } catch (const XMP_Error& error) {
        logError("encodeStandardXMP -  XMP Error writing lr:HierarchicalSubject: ", error);
    }

    try {
        // Here the presence of the option is enough, not its content: an option with empty text
        // removes the packet's categories and adds none.
        if (contains(OptionId::kSupplementalCategory, kspOptionOwner)) {
            const QByteArray photoshop = schema("photoshop");
            if (meta.DoesPropertyExist(photoshop.constData(), "SupplementalCategories"))
                meta.DeleteProperty(photoshop.constData(), "SupplementalCategories");
            bool found = false;
            const QString categories = getString(OptionId::kSupplementalCategory, kspOptionOwner, found);
            // Categories are written in the order of the option's text, into an ordered array.
            for (const QString& category : categories.split(QLatin1Char(','), Qt::SkipEmptyParts))
                meta.AppendArrayItem(photoshop.constData(), "SupplementalCategories", kXMP_PropArrayIsOrdered,
                                     XQString(category), 0);
        }
    } catch (const XMP_Error& error) {
        logError("encodeStandardXMP -  XMP Error writing photoshop:SupplementalCategory: ", error);
    }

    writeGPSToXMP(meta);
    return true;
}
