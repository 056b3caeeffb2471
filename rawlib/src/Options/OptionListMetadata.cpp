// Metadata operations of the processing option list: the metadata kept apart from the development
// settings (cleared, merged, copied as the data of one photograph), tool resets and group copies;
// and the change list that carries a set of changed options.
#include "Options/OptionList.h"
#include "Options/OptionIds.h"

namespace {

// The IPTC fields, in the order they are cleared.
const int kIptcIds[] = {OptionId::kDate, OptionId::kDigitizedDateTime, OptionId::kTitle, OptionId::kPriority,
                        OptionId::kCategory, OptionId::kSupplementalCategory, OptionId::kCreator,
                        OptionId::kAuthorsPosition, OptionId::kRights, OptionId::kCredit,
                        OptionId::kDescription, OptionId::kCaptionWriter, OptionId::kCity, OptionId::kState,
                        OptionId::kCountry, OptionId::kCountryCode, OptionId::kHeadline,
                        OptionId::kTransmissionReference, OptionId::kSource, OptionId::kSubject,
                        OptionId::kIntellectualGenre, OptionId::kCiAdrCity, OptionId::kCiAdrCtry,
                        OptionId::kCiAdrExtadr, OptionId::kCiAdrPcode, OptionId::kCiAdrRegion,
                        OptionId::kCiEmailWork, OptionId::kCiTelWork, OptionId::kCiUrlWork,
                        OptionId::kUsageTerms, OptionId::kLocation, OptionId::kSubjectCode, OptionId::kScene,
                        OptionId::kInstructions};
// 1101 and 1103 have no option: the coordinate texts carry their hemisphere.
const int kGpsIds[] = {OptionId::kGPSVersionID, 1101, OptionId::kGPSLatitude, 1103, OptionId::kGPSLongitude,
                       OptionId::kGPSAltitudeRef, OptionId::kGPSAltitude, OptionId::kGPSTimeStamp,
                       OptionId::kGPSSatellites, OptionId::kGPSStatus, OptionId::kGPSMeasureMode,
                       OptionId::kGPSDateStamp, OptionId::kGPSAreaInformation, OptionId::kGPSMapDatum};
// What belongs to the one photograph besides its GPS fields: dates, lens and lens-derived
// corrections, as-shot white balance and rotation.
const int kImageSpecificIds[] = {OptionId::kDate, OptionId::kDigitizedDateTime, OptionId::kWarpfocal,
                                 OptionId::kWarpa, OptionId::kWarpb, OptionId::kWarpc, OptionId::kProfilelens,
                                 OptionId::kProfilemake, OptionId::kProfilemodel, OptionId::kLens,
                                 OptionId::kTint, OptionId::kKelvin, OptionId::kAutorotate};

} // namespace

// Works through the null-terminated table of names, the same one that importExternalMeta() and
// mergeMetaData() use, so a name added there is covered by all three. Development settings outside
// the table are not touched.
void OptionList::clearMetaData()
{
    for (int i = 0; metadataNames[i]; ++i)
        clear(QString::fromLatin1(metadataNames[i]), kspOptionOwner);
}

void OptionList::clearIPTC()
{
    for (int id : kIptcIds)
        clear(id, kspOptionOwner);
}

// Uses the same id table as copyImageSpecificData(), so a GPS field added to it is both cleared
// here and copied there.
void OptionList::clearGPS()
{
    for (int id : kGpsIds)
        clear(id, kspOptionOwner);
}

// Fills gaps only: a value this list already holds wins over the one in the other list, and the
// other list is only read. A null pointer changes nothing.
void OptionList::mergeMetaData(OptionList* other)
{
    if (!other)
        return;
    for (int i = 0; metadataNames[i]; ++i) {
        const QString name = QString::fromLatin1(metadataNames[i]);
        // Skips a name when there is already a value here or when the other list has none to give,
        // so no default is stored in place of a missing value.
        if (contains(name, kspOptionOwner) || !other->contains(name, kspOptionOwner))
            continue;
        bool found = false;
        // The type decides which pair of getter and setter carries the value across; a type
        // outside the four is logged and that option is left unset.
        switch (getType(name, kspOptionOwner, found)) {
        case OptionTable::IntType:
            setInt(name, kspOptionOwner, other->getInt(name));
            break;
        case OptionTable::DoubleType:
            setDouble(name, kspOptionOwner, other->getDouble(name));
            break;
        case OptionTable::BoolType:
            setBool(name, kspOptionOwner, other->getBool(name));
            break;
        case OptionTable::StringType:
            setString(name, kspOptionOwner, other->getString(name));
            break;
        default:
            qDebug() << "Unknown option type for option " << name;
            break;
        }
    }
}

// Copies only what the source holds. A field the source does not have keeps its value in this
// list, so call clearGPS() first if old GPS data must not remain.
void OptionList::copyImageSpecificData(OptionList* source)
{
    if (!source)
        return;
    for (int id : kGpsIds)
        if (source->contains(id, kspOptionOwner))
            copyOption(source, id, kspOptionOwner);
    // Some of these ids are development settings rather than metadata, such as white balance and
    // lens correction, which is why this method does not go by metadataNames.
    for (int id : kImageSpecificIds)
        if (source->contains(id, kspOptionOwner))
            copyOption(source, id, kspOptionOwner);
    // Label, rating and pick tag travel whenever the source holds them: a version's own marks
    // belong to the photograph, whatever their value.
    for (int id : {OptionId::kLabel, OptionId::kRating, OptionId::kTag}) {
        bool found = false;
        // Called only for the found flag; the number itself is not used, so a rating or label of 0
        // is copied as well.
        source->getInt(id, kspOptionOwner, found);
        if (found)
            copyOption(source, id, kspOptionOwner);
    }
}

// Returns a new list that the caller owns and must delete. This list is not changed.
OptionList* OptionList::mergedWithDefault()
{
    OptionList* merged = new OptionList(true);
    // The defaults go in first so that the values copied afterwards replace them. Without a
    // default list the result holds just what this list adds to a new one.
    if (s_table && s_table->defaultList())
        merged->init(*s_table->defaultList());
    const OptionTable* t = constTable();
    // Testing t in the loop condition means that without a table the loop does not run.
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (contains(d->id, d->owner))
            merged->copyOption(this, d->id, d->owner);
    }
    return merged;
}

// The range leaves out last: first 100 and last 103 reset 100, 101 and 102. False means that there
// is no default list and nothing was changed; an empty range returns true.
bool OptionList::resetToDefaults(int first, int last, int owner)
{
    if (!s_table || !s_table->defaultList())
        return false;
    for (int id = first; id < last; ++id)
        copyOption(s_table->defaultList(), id, owner);
    return true;
}

// The same reset for ids that do not follow one another. An empty vector returns true once a
// default list exists.
bool OptionList::resetToDefaults(const std::vector<int>& ids, int owner)
{
    if (!s_table || !s_table->defaultList())
        return false;
    for (int id : ids)
        copyOption(s_table->defaultList(), id, owner);
    return true;
}

// Adds to the target without clearing it, so options it already holds from other groups stay. The
// group name must match exactly, including letter case.
void OptionList::optionsWithGroup(const QString& group, OptionList& target)
{
    const OptionTable* t = constTable();
    for (int i = 0; t && i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (contains(d->id, d->owner) && d->group == group)
            target.copyOption(this, d->id, d->owner);
    }
}

OptionChangeList::OptionChangeList(bool unused) : OptionList(false)
{
    (void)unused;
    // A change list has to start empty, so that whatever it holds later is a change that was put
    // into it.
    clearAll();
}

// A null pointer is answered with false; otherwise the text is compared, not the pointer.
bool OptionChangeList::containsHash(BString* hash) const
{
    return hash && m_hashes.contains(*hash);
}

// Starts a walk that nextHash() continues, and must be called first because it sets the shared
// cursor to 0. The pointer refers to an element inside the list: do not delete it, and do not use
// it after the hashes change.
BString* OptionChangeList::firstHash()
{
    m_cursor = 0;
    return m_hashes.isEmpty() ? nullptr : &m_hashes[0];
}

BString* OptionChangeList::nextHash()
{
    // Once the cursor has reached the end it stays there, so further calls keep returning null.
    // With two hashes, firstHash() gives the first, nextHash() the second, and the next call moves
    // the cursor to 2 and returns null.
    if (m_cursor < 0 || m_cursor >= m_hashes.size())
        return nullptr;
    ++m_cursor;
    return m_cursor < m_hashes.size() ? &m_hashes[m_cursor] : nullptr;
}
