// The processing option list: its constructors, the row declaration into both tables, and the
// comparisons of two lists.
#include "Options/OptionList.h"

// Without s_table or its default list, init is skipped and even a non-bare list stays as the base
// constructor left it, with no error raised.
OptionList::OptionList(bool bare) : BaseOptionList(s_table)
{
    if (!bare && s_table && s_table->defaultList())
        init(*s_table->defaultList());
}

// Starts from the full default copy, then visits every row of the table and keeps or clears its
// option, so nothing outside the group survives.
OptionList::OptionList(const QString& group) : BaseOptionList(s_table)
{
    if (!s_table || !s_table->defaultList())
        return;
    init(*s_table->defaultList());
    for (int i = 0; i < s_table->count(); ++i) {
        const OptionDefinition* d = s_table->definition(i);
        // Names compare exactly, case included; a group that no row carries therefore clears every
        // option.
        if (d->group == group)
            add(d->id, d->owner);
        else
            clear(d->id, d->owner);
    }
}

OptionList& OptionList::operator=(const BaseOptionList& other)
{
    // OptionList has only static members of its own, so the base assignment is enough. An instance
    // field added to this class would have to be copied in both operators.
    BaseOptionList::operator=(other);
    return *this;
}

OptionList& OptionList::operator=(const OptionList& other)
{
    BaseOptionList::operator=(other);
    return *this;
}

// Both tables always hear of the row, so that a refusal by one leaves the other as complete as it
// can be; the result says whether both took it.
#define OPTION_MADD(Add, defaultValue, zeroValue)                                                         \
    bool first = s_table && s_table->Add(id, owner, name, displayName, group, description, filter,       \
                                         defaultValue, flags);                                           \
    bool second = s_ZeroTable && s_ZeroTable->Add(id, owner, name, displayName, group, description,      \
                                                  filter, zeroValue, flags);                             \
    return first && second;

bool OptionList::madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                      const QString& description, int defaultValue, int zeroValue, unsigned int flags,
                      const QString& filter)
{
    // The macro picks up the parameters by name, so every overload must keep the same ones. A null
    // table counts as a refusal and gives false.
    OPTION_MADD(addInt, defaultValue, zeroValue)
}

// Both values must arrive as QString. Two plain literals would select the bool overload, because
// pointer to bool is a standard conversion and outranks the constructor of QString.
bool OptionList::madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                      const QString& description, const QString& defaultValue, const QString& zeroValue,
                      unsigned int flags, const QString& filter)
{
    OPTION_MADD(addString, defaultValue, zeroValue)
}

bool OptionList::madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                      const QString& description, double defaultValue, double zeroValue, unsigned int flags,
                      const QString& filter)
{
    OPTION_MADD(addDouble, defaultValue, zeroValue)
}

bool OptionList::madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                      const QString& description, bool defaultValue, bool zeroValue, unsigned int flags,
                      const QString& filter)
{
    OPTION_MADD(addBool, defaultValue, zeroValue)
}

bool OptionList::madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                      const QString& description, const QVariant& defaultValue, const QVariant& zeroValue,
                      unsigned int flags, const QString& filter)
{
    OPTION_MADD(addVariant, QVariant(defaultValue), QVariant(zeroValue))
}

#undef OPTION_MADD

// Compares only which options are present: two lists holding the same option at 1 and at 2 are
// similar. A null list or a missing table gives false.
bool OptionList::similar(OptionList* other)
{
    const OptionTable* t = constTable();
    if (!t || !other)
        return false;
    for (int i = 0; i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        if (contains(d->id, d->owner) != other->contains(d->id, d->owner))
            return false;
    }
    return true;
}

template <typename T>
static bool sameArray(const Option2Array<T>& a, const Option2Array<T>& b)
{
    // A 2 by 3 and a 3 by 2 array have six elements each yet differ. This test also comes first
    // because the loop below indexes b by the size of a.
    if (a.rows() != b.rows() || a.columns() != b.columns())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.data()[i] != b.data()[i])
            return false;
    return true;
}

// The value of one option in both lists, compared by the option's type; arrays by their
// dimensions and every element.
static bool sameValue(const BaseOptionList& a, const BaseOptionList& b, const OptionDefinition& d)
{
    // The getters require this flag, but its result is not used; identical has compared presence
    // beforehand.
    bool found = false;
    switch (d.type) {
    case OptionTable::IntType:
        return a.getInt(d.id, d.owner, found) == b.getInt(d.id, d.owner, found);
    case OptionTable::DoubleType:
        // Exact comparison without tolerance: 0.1 + 0.2 differs from 0.3, and NaN differs even
        // from itself.
        return a.getDouble(d.id, d.owner, found) == b.getDouble(d.id, d.owner, found);
    case OptionTable::BoolType:
        return a.getBool(d.id, d.owner, found) == b.getBool(d.id, d.owner, found);
    case OptionTable::StringType:
        return QString(a.getString(d.id, d.owner, found)) == QString(b.getString(d.id, d.owner, found));
    case OptionTable::VariantType: {
        QVariant x = a.getVariant(d.id, d.owner, found);
        QVariant y = b.getVariant(d.id, d.owner, found);
        // QVariant can convert between numeric types when comparing, so int 1 would equal double
        // 1.0; different types are ruled out here first.
        if (x.userType() != y.userType())
            return false;
        // An invalid variant has user type 0. The non-zero test keeps it from being taken for an
        // array while s_vtype is still 0.
        if (int2Array::s_vtype && x.userType() == int2Array::s_vtype)
            return sameArray(x.value<int2Array>(), y.value<int2Array>());
        if (float2Array::s_vtype && x.userType() == float2Array::s_vtype)
            return sameArray(x.value<float2Array>(), y.value<float2Array>());
        return x == y;
    }
    default:
        // A type without a case counts as equal, so a new option type needs its own case for
        // identical to notice differences.
        return true;
    }
}

bool OptionList::identical(const OptionList& other) const
{
    const OptionTable* t = constTable();
    if (!t)
        return false;
    for (int i = 0; i < t->count(); ++i) {
        const OptionDefinition* d = t->definition(i);
        // Presence counts by itself: an option set explicitly to its default is not identical to
        // one that is absent and merely reads that default.
        if (contains(d->id, d->owner) != other.contains(d->id, d->owner))
            return false;
        bool found = false;
        if (getType(d->id, d->owner, found) != other.getType(d->id, d->owner, found))
            return false;
        if (!sameValue(*this, other, *d))
            return false;
    }
    return true;
}

// The header declares this array without a size, so other sources must walk it up to nullptr; new
// names go before that entry.
const char* const OptionList::metadataNames[] = {
    "Date", "DigitizedDateTime", "title", "Priority", "Category", "SupplementalCategory", "creator",
    "AuthorsPosition", "rights", "Credit", "description", "CaptionWriter", "City", "State", "Country",
    "CountryCode", "Headline", "Instructions", "TransmissionReference", "Source", "subject",
    "IntellectualGenre", "CiAdrCity", "CiAdrCtry", "CiAdrExtadr", "CiAdrPcode", "CiAdrRegion", "CiEmailWork",
    "CiTelWork", "CiUrlWork", "UsageTerms", "Location", "SubjectCode", "Scene", "keywordlist", "rating",
    "label", "tag", "lens", "GPSVersionID", "GPSLatitude", "GPSLongitude", "GPSAltitudeRef", "GPSAltitude",
    "GPSTimeStamp", "GPSSatellites", "GPSStatus", "GPSMeasureMode", "GPSDateStamp", "GPSMapDatum",
    "GPSAreaInformation", "GPSProcessingMethod", nullptr};
