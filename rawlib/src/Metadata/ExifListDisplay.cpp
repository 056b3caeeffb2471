// The display text of one entry of a metadata list, by internal tag name.
#include "Metadata/ExifList.h"

#include "Metadata/BModulator.h"
#include "Metadata/MetadataServices.h"

namespace {

// Entries shown through their table type whether or not the list holds them.
const char* const kDoubles[] = {"TIFFTAG_EXPOSEURETIME", "TIFFTAG_FNUMBER", "TIFFTAG_FOCALLENGTH",
                                "TIFFTAG_APERTURE", "TIFFTAG_XRESOLUTION", "TIFFTAG_YRESOLUTION",
                                "TIFFTAG_MAXAPERTURE", "TIFFTAG_BRIGHTNESS", "TIFFTAG_FOCALMAX",
                                "TIFFTAG_FOCALMIN", "TIFFTAG_SHUTTER"};
// A name listed here is read as an integer even if the tag table gives it another type.
const char* const kInts[] = {
    "TIFFTAG_FL35", "TIFFTAG_ISO", "TIFFTAG_FLASH", "TIFFTAG_RESOLUTIONUNIT", "TIFFTAG_ORIENTATION",
    "TIFFTAG_EXPOSUREINDEX", "TIFFTAG_LIGHT", "TIFFTAG_SENSEMETHOD", "TIFFTAG_SCENETYPE",
    "TIFFTAG_SCENECAPTURETYPE", "TIFFTAG_EXPMODE", "TIFFTAG_WBMODE", "TIFFTAG_CAPT", "TIFFTAG_CONT",
    "TIFFTAG_SAT", "TIFFTAG_DIST", "TIFFTAG_EXPOSUREPROGRAM", "TIFFTAG_METERINGMODE", "TIFFTAG_SHARP",
    "TIFFTAG_IMAGEWIDTH", "TIFFTAG_IMAGELENGTH", "TIFFTAG_COMPRESSION", "TIFFTAG_BITSPERSAMPLE"};
const char* const kStrings[] = {"TIFFTAG_AFMODE", "TIFFTAG_FLASHMODE", "TIFFTAG_MACRO", "TIFFTAG_NSHARP",
                                "TIFFTAG_OCONTRAST", "TIFFTAG_SATURATION", "TIFFTAG_COLORMODE",
                                "TIFFTAG_FLASHTYPE", "TIFFTAG_NWBMODE", "TIFFTAG_TONE"};

// The array size is deduced from the argument, so these tables need no terminating null, unlike
// the name lists walked in copyMetaData.
template <size_t N>
bool among(const QString& name, const char* const (&names)[N])
{
    for (const char* candidate : names)
        if (name == QLatin1String(candidate))
            return true;
    return false;
}

} // namespace

// Settles on a type first, reads the entry with the getter for that type, then leaves the wording
// to the metadata converter.
QString ExifList::getDisplayValue(const QString& name)
{
    const int id = idFromName(name, 0);
    bool found = false;
    int type = getType(id, 0, found);
    // The three lists are tried before the lookup result, so a listed name overrides the table's
    // type and goes on even when getType found nothing. Only an unlisted name depends on found,
    // and without it the text is empty.
    if (among(name, kDoubles))
        type = OptionTable::DoubleType;
    else if (among(name, kInts))
        type = OptionTable::IntType;
    else if (among(name, kStrings))
        type = OptionTable::StringType;
    else if (!found)
        return QString(QLatin1String(""));
    QVariant value;
    switch (type) {
    case OptionTable::IntType:
        value = getInt(name);
        break;
    case OptionTable::DoubleType:
        value = getDouble(name);
        break;
    case OptionTable::StringType:
        // The explicit conversion makes the variant hold a plain QString rather than the BString
        // that getString returns.
        value = QString(getString(name));
        break;
    case OptionTable::BoolType:
        value = getBool(name);
        break;
    // Types without a single displayable value, such as arrays, end here with an empty text and
    // never reach the converter.
    default:
        return QString(QLatin1String(""));
    }
    // The name goes along with the value because the number alone does not tell which tag it
    // belongs to: a bare 1 could be an orientation or a metering mode.
    return metadataConverter().displayString(value, name);
}
