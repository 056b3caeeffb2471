// A metadata list in XMP: its own packet (the catalogue's cache of a file's camera and image values)
// and the standard properties written into sidecars and output files.
#include "Metadata/ExifList.h"

#include "Metadata/BModulator.h"
#include "Metadata/MetadataServices.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>

namespace {

// Written in this order; pairs share one property, so a rational text written after its number wins.
const char* const kStandardOrder[] = {
    "TIFFTAG_MODEL", "TIFFTAG_MAKE", "TIFFTAG_SOFTWARE", "EL_FILETYPE", "TIFFTAG_IMAGEWIDTH",
    "TIFFTAG_IMAGELENGTH", "TIFFTAG_EXPOSUREPROGRAM", "TIFFTAG_METERINGMODE", "TIFFTAG_LIGHT", "TIFFTAG_FOCALUNIT",
    "TIFFTAG_EXPMODE", "TIFFTAG_WBMODE", "TIFFTAG_FL35", "TIFFTAG_CAPT", "TIFFTAG_CONT", "TIFFTAG_SAT",
    "TIFFTAG_SHARP", "TIFFTAG_DIST", "TIFFTAG_ISO", "TIFFTAG_FLASH", "TIFFTAG_ORIENTATION", "TIFFTAG_BITSPERSAMPLE",
    "TIFFTAG_APERTURE", "TIFFTAG_MAXAPERTURERAT", "TIFFTAG_APERTURERAT", "TIFFTAG_SHUTTERRAT",
    "TIFFTAG_BRIGHTNESSRAT", "TIFFTAG_EXPOSEURETIMERAT", "TIFFTAG_FNUMBERRAT", "TIFFTAG_EXPOSUREBIASRAT",
    "TIFFTAG_FOCALLENGTHRAT", "TIFFTAG_XRESOLUTIONRAT", "TIFFTAG_YRESOLUTIONRAT", "TIFFTAG_RESOLUTIONUNIT"};

// decodeXMP reads these as text. A name added to kStandardOrder comes back from the packet under
// its own name only if it also stands in one of the four tables that decodeXMP walks: this one,
// kOwnShorts, kRationals or kRationalTexts.
const char* const kOwnTexts[] = {"TIFFTAG_MODEL", "TIFFTAG_MAKE", "TIFFTAG_SOFTWARE", "EL_FILETYPE"};

const char* const kOwnShorts[] = {
    "TIFFTAG_IMAGEWIDTH", "TIFFTAG_IMAGELENGTH", "TIFFTAG_EXPOSUREPROGRAM", "TIFFTAG_METERINGMODE", "TIFFTAG_LIGHT",
    "TIFFTAG_FOCALUNIT", "TIFFTAG_EXPMODE", "TIFFTAG_WBMODE", "TIFFTAG_FL35", "TIFFTAG_CAPT", "TIFFTAG_CONT",
    "TIFFTAG_SAT", "TIFFTAG_SHARP", "TIFFTAG_DIST", "TIFFTAG_ISO", "TIFFTAG_FLASH", "TIFFTAG_RESOLUTIONUNIT",
    "TIFFTAG_ORIENTATION", "TIFFTAG_BITSPERSAMPLE"};

// Each number here has its text partner, the name ending in RAT, at the same place in
// kRationalTexts. No code pairs the two tables by index, but keeping them in step shows that
// neither half of a pair is left out.
const char* const kRationals[] = {
    "TIFFTAG_FOCALX", "TIFFTAG_FOCALY", "TIFFTAG_MAXAPERTURE", "TIFFTAG_APERTURE", "TIFFTAG_SHUTTER",
    "TIFFTAG_BRIGHTNESS", "TIFFTAG_EXPOSEURETIME", "TIFFTAG_FNUMBER", "TIFFTAG_EXPOSUREBIAS",
    "TIFFTAG_FOCALLENGTH", "TIFFTAG_XRESOLUTION", "TIFFTAG_YRESOLUTION"};

const char* const kRationalTexts[] = {
    "TIFFTAG_FOCALXRAT", "TIFFTAG_FOCALYRAT", "TIFFTAG_MAXAPERTURERAT", "TIFFTAG_APERTURERAT",
    "TIFFTAG_SHUTTERRAT", "TIFFTAG_BRIGHTNESSRAT", "TIFFTAG_EXPOSEURETIMERAT", "TIFFTAG_FNUMBERRAT",
    "TIFFTAG_EXPOSUREBIASRAT", "TIFFTAG_FOCALLENGTHRAT", "TIFFTAG_XRESOLUTIONRAT", "TIFFTAG_YRESOLUTIONRAT"};

const char* const kStandardReads[] = {
    "TIFFTAG_SOFTWARE", "TIFFTAG_IMAGEDESCRIPTION", "TIFFTAG_COPYRIGHT", "TIFFTAG_IMAGEWIDTH",
    "TIFFTAG_IMAGELENGTH", "TIFFTAG_EXPOSUREPROGRAM", "TIFFTAG_METERINGMODE", "TIFFTAG_LIGHT", "TIFFTAG_FOCALUNIT",
    "TIFFTAG_EXPMODE", "TIFFTAG_WBMODE", "TIFFTAG_FL35", "TIFFTAG_CAPT", "TIFFTAG_CONT", "TIFFTAG_SAT",
    "TIFFTAG_SHARP", "TIFFTAG_DIST", "TIFFTAG_ISO", "TIFFTAG_FLASH", "TIFFTAG_RESOLUTIONUNIT",
    "TIFFTAG_ORIENTATION", "TIFFTAG_FOCALX", "TIFFTAG_FOCALY", "TIFFTAG_MAXAPERTURE", "TIFFTAG_APERTURE",
    "TIFFTAG_SHUTTER", "TIFFTAG_BRIGHTNESS", "TIFFTAG_EXPOSEURETIME", "TIFFTAG_FNUMBER", "TIFFTAG_EXPOSUREBIAS",
    "TIFFTAG_FOCALLENGTH", "TIFFTAG_XRESOLUTION", "TIFFTAG_YRESOLUTION"};

// Returns the bytes by value, so a caller must hold them in a named variable for as long as it
// uses a pointer from constData().
QByteArray utf8(const XQString& text)
{
    return text.value().toUtf8();
}

} // namespace

// Catches nothing: an XMP_Error thrown while writing passes to the caller, as encodeXMP expects.
// The namespaces must be registered on the way in, which encodeXMP does just before the call.
void ExifList::encodeStandardXMP(TXMPMeta<XQString>& meta, bool forOutput)
{
    for (const char* name : kStandardOrder) {
        // Output files carry the orientation in their own directory, already applied to the pixels.
        if (forOutput && qstrcmp(name, "TIFFTAG_ORIENTATION") == 0)
            continue;
        writeStdXmpTag(meta, name, nullptr);
    }
    // The returned text is dropped and only the flag counts. The three pattern properties are
    // written together or not at all, so rows and columns do not appear without their values.
    bool found = false;
    getString(QStringLiteral("CFAPatternValues"), 0, found);
    if (found) {
        writeStdXmpTag(meta, "CFAPatternValues", nullptr);
        writeStdXmpTag(meta, "CFAPatternRows", nullptr);
        writeStdXmpTag(meta, "CFAPatternColumns", nullptr);
    }
}

// Returns true with the serialized text, or false with an empty packet; no exception reaches the
// caller.
bool ExifList::encodeXMP(XQString& packet)
{
    packet.erase();
    try {
        TXMPMeta<XQString> meta;
        registerXMP(meta);
        encodeStandardXMP(meta, false);
        // The text carries no xpacket header or trailer and no padding, and uses the compact RDF
        // form.
        meta.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
        return true;
    } catch (const XMP_Error& error) {
        qDebug() << "ExifList::encodeXMP:  XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
    } catch (...) {
        qDebug() << "ExifList::encodeXMP:  Unknown XMP Error.";
    }
    // Both handlers fall through to here. Erasing again drops whatever a failed serialization may
    // have left, so false goes with an empty packet.
    packet.erase();
    return false;
}

// The results of the single reads are ignored, so true means that the packet was parsed and
// walked, not that every property was present. Values read before an exception are not rolled
// back: after false the list may be partly updated.
bool ExifList::decodeXMP(const XQString& packet)
{
    try {
        const QByteArray bytes = utf8(packet);
        // The length is in bytes, not characters: "é" is one QChar but two bytes in UTF-8.
        // Malformed XML throws from this constructor, which is why it stands inside the try.
        TXMPMeta<XQString> meta(bytes.constData(), XMP_StringLen(bytes.size()));
        // The prefixes below resolve through the schema table, which registration fills: the
        // catalogue's packet can be the first XMP a process reads.
        registerXMP(meta);
        for (const char* name : kOwnTexts)
            readXmpStringTag(meta, name, nullptr);
        for (const char* name : kOwnShorts)
            readXmpUShortTag(meta, name, nullptr);
        for (const char* name : kRationals)
            readXmpRationalTag(meta, name, nullptr);
        // The property a pair shares is read twice, for example once as a number for
        // TIFFTAG_FNUMBER and once as text for TIFFTAG_FNUMBERRAT.
        for (const char* name : kRationalTexts)
            readXmpStringTag(meta, name, nullptr);
        readXmpStringTag(meta, "CFAPatternValues", nullptr);
        readXmpUShortTag(meta, "CFAPatternRows", nullptr);
        readXmpUShortTag(meta, "CFAPatternColumns", nullptr);
        return true;
    } catch (const XMP_Error& error) {
        qDebug() << "ExifList::decodeXMP:  XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
    } catch (...) {
        qDebug() << "ExifList::decodeXMP:  Unknown Error.";
    }
    return false;
}

// Reads the standard properties for owner 0, with the same meaning of true and false as decodeXMP,
// including values that stay set after a failure.
bool ExifList::readStandardXMP(const XQString& packet)
{
    try {
        const QByteArray bytes = utf8(packet);
        TXMPMeta<XQString> meta(bytes.constData(), XMP_StringLen(bytes.size()));
        registerXMP(meta);
        readStdXMPTag(meta, "TIFFTAG_MODEL", nullptr, 0);
        readStdXMPTag(meta, "TIFFTAG_MAKE", nullptr, 0);
        // One XMP date fills two tags, so dates cannot go through the plain table loop. A missing
        // date returns false, which is ignored here, and the next one is still read.
        readXMPDateTag(meta, "TIFFTAG_DATETIME", "TIFFTAG_SUBSECTIME", 0);
        readXMPDateTag(meta, "TIFFTAG_ORIGINALDATETIME", "TIFFTAG_SUBSECTIMEORIGINAL", 0);
        readXMPDateTag(meta, "TIFFTAG_DIGITZEDDATETIME", "TIFFTAG_SUBSECTIMEDIGITIZED", 0);
        for (const char* name : kStandardReads)
            readStdXMPTag(meta, name, nullptr, 0);
        for (const char* name : kRationalTexts)
            readXmpStringTag(meta, name, nullptr);
        return true;
    } catch (const XMP_Error& error) {
        qDebug() << "ExifList::readStandardXMP XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
    } catch (...) {
        qDebug() << "ExifList::readStandardXMP Unknown Error.";
    }
    return false;
}

// "2019-07-04T09:05:01.25+02:00" becomes "2019:07:04 09:05:01" in the date tag and "250" in the
// sub-second tag; the offset is not stored. If the property cannot be read, neither tag is
// touched.
bool ExifList::readXMPDateTag(TXMPMeta<XQString>& meta, const char* dateName, const char* subSecondName, int owner)
{
    XQString value;
    if (!readXmpTag(meta, getDescription(QString::fromUtf8(dateName)), value))
        return false;
    // A text that gives no valid date still counts as read: toString() of an invalid QDateTime is
    // empty, so both tags are set to empty texts and the result is true.
    const QDateTime date = metadataConverter().toQDateTime(BString(value.value()));
    setString(idFromName(QString::fromUtf8(dateName), owner), owner, date.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
              false);
    // Three digits with leading zeros are needed because sub-seconds are a decimal fraction: 50 ms
    // must be "050", since "50" would mean half a second.
    setString(idFromName(QString::fromUtf8(subSecondName), owner), owner, date.toString(QStringLiteral("zzz")), false);
    return true;
}

// Keeps only the day: "2010-05-06T12:34:56Z" turns into "2010-05-06 12:34:56" and is stored as
// "2010:05:06". A missing, empty or unreadable value leaves GPSDateStamp alone and still returns
// true.
bool ExifList::readXmpGPSTimeStamp(TXMPMeta<XQString>& meta)
{
    XQString value;
    if (!readXmpTag(meta, QStringLiteral("exif:GPSTimeStamp"), value) || value.value().isEmpty())
        return true;
    const QString sqlDate = metadataConverter().fromISODateToSQLDate(BString(value.value()));
    if (sqlDate.isEmpty())
        return true;
    QString date = sqlDate.section(QLatin1Char(' '), 0, 0);
    date.replace(QLatin1Char('-'), QLatin1Char(':'));
    setString(QStringLiteral("GPSDateStamp"), 0, date);
    return true;
}

// Splits one XMP coordinate into the EXIF triple and its reference letter. A null property means
// the one that getDescription gives for rationalName.
bool ExifList::readXmpLatLongTag(TXMPMeta<XQString>& meta, const char* rationalName, const char* referenceName,
                                 const char* property)
{
    const QString rational = QString::fromUtf8(rationalName);
    const QString reference = QString::fromUtf8(referenceName);
    XQString value;
    readXmpTag(meta, property ? QString::fromUtf8(property) : getDescription(rational), value);
    // No coordinate is a valid answer: both tags are emptied together, so no letter stays behind
    // without its position.
    if (value.value().isEmpty()) {
        setString(rational, 0, QString());
        setString(reference, 0, QString());
        return true;
    }
    QString triple;
    QString letter;
    // Leaves before either tag is set, so a coordinate that cannot be converted keeps the former
    // pair whole.
    if (!makeEXIFLongLatStrings(value.value(), triple, letter))
        return false;
    setString(rational, 0, triple);
    setString(reference, 0, letter);
    return true;
}
