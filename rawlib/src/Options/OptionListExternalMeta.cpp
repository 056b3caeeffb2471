// Metadata that other software wrote into XMP, read into a processing option list: each metadata
// option from the property its description names, then the keyword and category merges.
#include "Metadata/BModulator.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Options/XmpNamespaces.h"
#include "lmv/BoundedSetting.h"

#include <QRegularExpression>
#include <QSet>

#include <set>

namespace {

// Null, empty and whitespace-only texts all count as blank, because simplified() strips the ends
// and collapses inner whitespace before the test. The importer uses this so that a property
// holding only spaces or line breaks does not replace a stored value.
bool isBlank(const QString& text)
{
    return text.simplified().isEmpty();
}

// The direct children of an array property, as texts.
QStringList childItems(TXMPMeta<XQString>& meta, const QByteArray& ns, const char* property)
{
    QStringList items;
    // kXMP_IterJustChildren keeps the iterator on the direct items of the array, so qualifiers and
    // deeper nodes do not turn up as values. A property that is absent yields no steps and the
    // result is an empty list.
    TXMPIterator<XQString> iterator(meta, ns.constData(), property, kXMP_IterJustChildren);
    XQString value;
    // Only the value is wanted; the null arguments tell the toolkit not to return the namespace,
    // path and options of each node.
    while (iterator.Next(nullptr, nullptr, &value, nullptr))
        items << value.value();
    return items;
}

// Earlier entries of a list option, when they are to be kept.
QStringList earlierEntries(const OptionList& list, int id, bool mergeLists)
{
    QStringList entries;
    // An empty result means either that merging is off or that the option is not in the list. The
    // callers treat both alike: nothing earlier to compare with or to append.
    if (!mergeLists || !list.contains(id, BaseOptionList::kspOptionOwner))
        return entries;
    bool found = false;
    const QString text = list.getString(id, BaseOptionList::kspOptionOwner, found);
    // Empty parts are dropped and the rest trimmed, so "sea, sky,,sun" gives "sea", "sky" and
    // "sun", and the later contains() tests compare bare words.
    for (const QString& entry : text.simplified().split(QLatin1Char(','), Qt::SkipEmptyParts))
        entries << entry.trimmed();
    return entries;
}

// The position in the table plus one is the stored label number, so the order of the names must
// not change: "Green" in any letter case gives 3. Text that matches none of the five gives 0.
int labelIndex(const QString& text)
{
    static const char* const names[] = {"red", "yellow", "green", "blue", "purple"};
    for (int i = 0; i < 5; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

} // namespace

// Runs in a fixed order: first every name in metadataNames, then the corrections that need several
// options already read (altitude sign, second source), then the two list merges, and last the GPS
// fields. With overwrite off, a single-valued option already in the list is kept; mergeLists
// matters only for keywords and supplemental categories.
bool OptionList::importExternalMeta(TXMPMeta<XQString>& meta, bool overwrite, bool mergeLists)
{
    // Asked again just before each store, so the test sees options that earlier steps of this same
    // call have set. That is what lets the first source read take precedence over the second one
    // further down.
    auto allowed = [&](int id) { return overwrite || !contains(id, kspOptionOwner); };
    try {
        const QByteArray language = optionUiLanguage().toUtf8();
        // metadataNames ends with a null pointer, which stops the loop.
        for (int i = 0; metadataNames[i]; ++i) {
            const QString name = QString::fromLatin1(metadataNames[i]);
            const QString description = getDescription(name);
            const int id = idFromName(name, kspOptionOwner);
            // The description is a path such as "Iptc4xmpCore:CreatorContactInfo:CiAdrCity". The
            // part before the first colon gives the prefix Iptc4xmpCore, the part after the last
            // colon gives the property CiAdrCity, and the structure name between them is handled
            // in its own branch below.
            const int colon = description.indexOf(QLatin1Char(':'));
            const QString prefix = colon < 0 ? description : description.left(colon);
            // Without a colon lastIndexOf() returns -1, so mid(0) takes the whole description as
            // the property, just as the prefix does.
            const QString property = description.mid(description.lastIndexOf(QLatin1Char(':')) + 1);
            // An option without a description, or with a prefix that g_schemas does not know, has
            // no namespace to look in and is passed over.
            if (prefix.isEmpty() || property.isEmpty() || !g_schemas.contains(BString(prefix)))
                continue;
            // ns and prop are named variables because the toolkit calls below take constData()
            // pointers, which stay valid only while these byte arrays live.
            const QByteArray ns = QString(g_schemas.value(BString(prefix))).toUtf8();
            const QByteArray prop = property.toUtf8();

            // These four properties are language alternatives, so a plain GetProperty() would not
            // pick the text of one language.
            if (property == QLatin1String("title") || property == QLatin1String("rights")
                || property == QLatin1String("description") || property == QLatin1String("UsageTerms")) {
                XQString actual, text;
                // The toolkit looks for the user interface language and falls back to "x-default"
                // or another entry; actual receives the language of the entry it chose. Both are
                // stored, joined by a bar, for example "x-default|Harbour at dusk".
                if (meta.GetLocalizedText(ns.constData(), prop.constData(), language.constData(), "x-default",
                                          &actual, &text, nullptr)
                    && !isBlank(text.value()) && allowed(id))
                    setString(id, kspOptionOwner, actual.value() + QLatin1Char('|') + text.value(), false);
            } else if (property == QLatin1String("creator") || property == QLatin1String("Scene")
                       || property == QLatin1String("SubjectCode")) {
                QStringList items;
                const XMP_Index count = meta.CountArrayItems(ns.constData(), prop.constData());
                // XMP array items are numbered from 1, so the loop includes count itself. An
                // absent array has a count of 0 and leaves items empty, which keeps the stored
                // option.
                for (XMP_Index item = 1; item <= count; ++item) {
                    XQString value;
                    if (meta.GetArrayItem(ns.constData(), prop.constData(), item, &value, nullptr))
                        items << value.value();
                }
                if (!items.isEmpty() && allowed(id))
                    setString(id, kspOptionOwner, items.join(QLatin1Char(',')), false);
            } else if (property.startsWith(QLatin1String("Ci"))
                       && description.startsWith(QLatin1String("Iptc4xmpCore:CreatorContactInfo:"))) {
                XQString path, value;
                // Builds the path of the member within the structure; GetProperty() then reads it
                // like a simple property.
                TXMPUtils<XQString>::ComposeStructFieldPath(ns.constData(), "CreatorContactInfo", ns.constData(),
                                                            prop.constData(), &path);
                if (meta.GetProperty(ns.constData(), path.c_str(), &value, nullptr) && !isBlank(value.value())
                    && allowed(id))
                    setString(id, kspOptionOwner, value.value(), false);
            } else {
                XQString value;
                // The continue moves on to the next metadata name, so an absent property leaves
                // its option as it was.
                if (!meta.GetProperty(ns.constData(), prop.constData(), &value, nullptr))
                    continue;
                const QString text = value.value().trimmed();
                if (isBlank(text) || !allowed(id))
                    continue;
                if (property == QLatin1String("Rating")) {
                    // A whole number only (anything else is 0), held to the five stars or -1, the
                    // mark of a rejected photograph.
                    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
                    const int rating = whole.match(text).hasMatch()
                                           ? lmv::wholeFrom(text, QStringLiteral("xmp:Rating"), 0, -1, 5)
                                           : 0;
                    setInt(id, kspOptionOwner, rating, false);
                } else if (property == QLatin1String("Label")) {
                    // Text that is no known colour name is stored as 0, so it still replaces an
                    // earlier label when overwriting is allowed.
                    setInt(id, kspOptionOwner, labelIndex(text), false);
                } else if (id == 126 || id == 127) {
                    // These two ids hold dates, and the list keeps dates in its own SQL-like form
                    // rather than the ISO 8601 form of the packet.
                    setString(id, kspOptionOwner, optionValueConverter().fromISODateToSQLDate(BString(text)), false);
                } else if (getType(name) == OptionTable::StringType) {
                    setString(id, kspOptionOwner, text, false);
                }
            }
        }

        bool found = false;
        // Altitude below sea level carries its sign in the option's text.
        if (contains(OptionId::kGPSAltitude, kspOptionOwner) && contains(OptionId::kGPSAltitudeRef, kspOptionOwner)
            && getInt(OptionId::kGPSAltitudeRef, kspOptionOwner, found) != 0) {
            QString altitude = getString(OptionId::kGPSAltitude, kspOptionOwner, found);
            if (!altitude.startsWith(QLatin1Char('-')))
                setString(OptionId::kGPSAltitude, kspOptionOwner, QLatin1Char('-') + altitude, false);
        }

        // photoshop:Source, read above, wins over dc:source unless values are overwritten.
        const QByteArray dc = QString(g_schemas.value(BString("dc"))).toUtf8();
        if (allowed(145)) {
            XQString source;
            if (meta.GetProperty(dc.constData(), "source", &source, nullptr))
                setString(OptionId::kSource, kspOptionOwner, source.value(), false);
        }

        // With both flags off, a list is read only when the option is absent. With either flag on
        // it is read even if the option exists.
        const bool listsRun = overwrite || mergeLists;
        if (listsRun || !contains(OptionId::kKeywordlist, kspOptionOwner)) {
            QStringList earlier = earlierEntries(*this, 170, mergeLists);
            std::set<QString> entries;
            // Collects every level name found in the hierarchical entries. The flat subjects are
            // checked against it afterwards, so the hierarchical pass must come first.
            std::set<QString> levelsSeen;
            const QByteArray lr = QString(g_schemas.value(BString("lr"))).toUtf8();
            // The property occurs in two spellings and XMP names are case-sensitive, so both are
            // read and joined.
            QStringList hierarchical = childItems(meta, lr, "hierarchicalSubject");
            hierarchical += childItems(meta, lr, "HierarchicalSubject");
            for (QString item : hierarchical) {
                item = item.simplified().trimmed();
                // Bars become semicolons, the separator the option uses between levels:
                // "Animals|Birds|Owl" turns into "Animals;Birds;Owl".
                item.replace(QLatin1Char('|'), QLatin1Char(';'));
                item.replace(QStringLiteral("; "), QStringLiteral(";"));
                QStringList levels;
                for (const QString& level : item.simplified().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    levels << level.trimmed();
                // A new path replaces the earlier flat keywords it covers: adding "Animals;Owl"
                // removes a separate earlier "Owl". Removal happens only together with an
                // insertion, so entries is not empty whenever earlier has shrunk and the shortened
                // list does get stored.
                if (!earlier.contains(item)) {
                    entries.insert(item);
                    for (const QString& level : levels)
                        earlier.removeAll(level);
                }
                // Done for known paths too, so that their levels do not come back as flat keywords
                // from dc:subject.
                for (const QString& level : levels)
                    levelsSeen.insert(level);
            }
            for (QString subject : childItems(meta, dc, "subject")) {
                subject = subject.simplified().trimmed();
                // A subject is skipped when it is a level of some path or is already among the
                // earlier keywords. With the path "Animals;Owl" read, the subjects "Owl" and
                // "Night" add only "Night".
                if (levelsSeen.count(subject) || earlier.contains(subject))
                    continue;
                levelsSeen.insert(subject);
                entries.insert(subject);
            }
            // When the packet brings nothing new, the stored keyword text is not touched.
            if (!entries.empty()) {
                // The set has removed duplicates and put the new entries in QString order; earlier
                // keywords follow them in their own order.
                QStringList sorted(entries.begin(), entries.end());
                QString text = sorted.join(QLatin1Char(','));
                // No empty entry when nothing earlier remains.
                if (!overwrite && contains(OptionId::kKeywordlist, kspOptionOwner) && !earlier.isEmpty())
                    text += QLatin1Char(',') + earlier.join(QLatin1Char(','));
                setString(OptionId::kKeywordlist, kspOptionOwner, text, false);
            }
        }

        if (listsRun || !contains(OptionId::kSupplementalCategory, kspOptionOwner)) {
            const QStringList earlier = earlierEntries(*this, 131, mergeLists);
            const QByteArray photoshop = QString(g_schemas.value(BString("photoshop"))).toUtf8();
            QStringList added;
            // Unlike the keywords, categories have no levels, so an exact comparison with the
            // earlier entries is enough and the order of the packet is kept.
            for (QString category : childItems(meta, photoshop, "SupplementalCategories")) {
                category = category.simplified().trimmed();
                if (!earlier.contains(category))
                    added << category;
            }
            if (!added.isEmpty()) {
                QString text = added.join(QLatin1Char(','));
                if (!overwrite && contains(OptionId::kSupplementalCategory, kspOptionOwner) && !earlier.isEmpty())
                    text += QLatin1Char(',') + earlier.join(QLatin1Char(','));
                setString(OptionId::kSupplementalCategory, kspOptionOwner, text, false);
            }
        }

        // Its XMP errors are caught inside, so a failure there does not change the result of this
        // method. It may apply the altitude sign again, which does no harm because it first looks
        // for a leading minus.
        readGPSFromXMP(meta, false);
    } catch (const XMP_Error& error) {
        // Options stored before the error stay in the list; false means that reading stopped part
        // of the way.
        qDebug() << "OptionList::importExternalMeta() XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
        return false;
    }
    return true;
}
