// The metadata tag table: one row per TIFF, EXIF, GPS and IPTC value, shared by every metadata list.
#include "Metadata/ExifList.h"

#include "Metadata/MetadataServices.h"

#include "Options/OptionArrays.h"


// Names of table rows, ended by a null pointer so that a reader can walk the array without a
// count; new names go before it. A name has to be spelled as in buildFactoryDefaults, odd
// spellings such as TIFFTAG_EXPOSEURETIME included. The visibility attribute exports the symbol
// even from a library built with hidden symbols.
const char* const ExifList::metadataNames[] __attribute__((visibility("default"))) = {
    "TIFFTAG_MAKE", "TIFFTAG_MODEL", "EL_FILETYPE", "TIFFTAG_IMAGEWIDTH", "TIFFTAG_IMAGELENGTH",
    "TIFFTAG_EXPOSUREPROGRAM", "TIFFTAG_METERINGMODE", "TIFFTAG_LIGHT", "TIFFTAG_FOCALUNIT", "TIFFTAG_EXPMODE",
    "TIFFTAG_WBMODE", "TIFFTAG_FL35", "TIFFTAG_CAPT", "TIFFTAG_CONT", "TIFFTAG_SAT", "TIFFTAG_SHARP",
    "TIFFTAG_DIST", "TIFFTAG_ISO", "TIFFTAG_FLASH", "TIFFTAG_MAXAPERTURE", "TIFFTAG_APERTURE",
    "TIFFTAG_SHUTTERRAT", "TIFFTAG_BRIGHTNESSRAT", "TIFFTAG_FNUMBER", "TIFFTAG_EXPOSUREBIASRAT",
    "TIFFTAG_FOCALLENGTH", "TIFFTAG_XRESOLUTIONRAT", "TIFFTAG_YRESOLUTIONRAT", "TIFFTAG_RESOLUTIONUNIT",
    "TIFFTAG_ORIENTATION", "TIFFTAG_EXPOSEURETIME", "TIFFTAG_BITSPERSAMPLE", "TIFFTAG_SOFTWARE", nullptr};

// Version, position, altitude, time, satellites, status, measure mode, map datum and date stamp;
// processing method (27) and area information (28) have rows but are not read from the directory.
const QSet<unsigned short> s_gpsTags = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 29};

// The list is handed s_table as it stands at this moment, so buildFactoryDefaults has to run
// before the first ExifList is constructed.
ExifList::ExifList() : BaseOptionList(s_table)
{
    clearAll();
}

ExifList::~ExifList() = default;

int ExifList::exifIdFromName(const QString& name)
{
    // Before the table is built the answer is -1, which cannot be mistaken for a row because the
    // ids start at 0.
    return s_table ? s_table->idFromName(name, 0) : -1;
}

// The option table keeps the attribute bits; the tag number documents the row and is not stored.
bool ExifList::madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                    QString defaultValue, int, int attribute)
{
    // The madd overloads use s_table without a null check, so they may be called only after
    // buildFactoryDefaults has created it. The empty QString fills a text parameter of the option
    // table for which metadata rows have nothing to give.
    return s_table->addString(id, owner, name, displayName, group, xmp, QString(), defaultValue, unsigned(attribute));
}

// The C++ type of the default value picks the overload and with it the type of the row. A literal
// 0 makes an integer row, so a real-valued row has to be written with 0.0.
bool ExifList::madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                    int defaultValue, int, int attribute)
{
    return s_table->addInt(id, owner, name, displayName, group, xmp, QString(), defaultValue, unsigned(attribute));
}

// Chosen by defaults such as 0.0 and 150.0. The rational twin of such a row holds its value as
// "n/d" text and goes through the QString overload.
bool ExifList::madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                    double defaultValue, int, int attribute)
{
    return s_table->addDouble(id, owner, name, displayName, group, xmp, QString(), defaultValue, unsigned(attribute));
}

// For defaults that are already a QVariant: the GPS arrays, and the measure mode, whose default is
// an invalid variant.
bool ExifList::madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                    QVariant defaultValue, int, int attribute)
{
    return s_table->addVariant(id, owner, name, displayName, group, xmp, QString(), defaultValue, unsigned(attribute));
}

// A bare string literal as default would land here, since C++ prefers the built-in conversion from
// pointer to bool over the one to QString. That is why text defaults are written as QString() or
// QStringLiteral.
bool ExifList::madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                    bool defaultValue, int, int attribute)
{
    return s_table->addBool(id, owner, name, displayName, group, xmp, QString(), defaultValue, unsigned(attribute));
}

// Rows in declaration order, which is the table's index order (not id order). Rows of an empty
// group carry a description in place of an XMP property.
void ExifList::buildFactoryDefaults()
{
    if (s_table)
        return; // built once: lists made earlier point at it
    // Assigned before the first row is added, because madd works through s_table.
    s_table = new OptionTable;

    // A default of three float elements, the degrees, minutes and seconds of an EXIF coordinate.
    // The variant carries the array type, so a reader has to ask for float2Array. The altitude row
    // uses the same default.
    float2Array position;
    position.resize(3, 1);
    const QVariant gpsPosition = QVariant::fromValue(position);
    // The version default is an integer array, so the variant's type differs from that of the
    // coordinates above.
    int2Array version;
    version.resize(1, 1);
    const QVariant gpsVersion = QVariant::fromValue(version);

    // The columns are id, owner, name, display name, group, XMP property, default, tag number and
    // attribute. Other code selects rows by id (the switches of BModulator) or by name, so neither
    // may change once in use. Texts passed through translated are fixed when the table is built,
    // and as that happens once, a later change of language does not rebuild them.
    madd(0, 0, QStringLiteral("TIFFTAG_MAKE"), translated("Make"), translated("EXIF"), QStringLiteral("tiff:Make"), QString(), 0, 0);
    madd(1, 0, QStringLiteral("TIFFTAG_MODEL"), translated("Model"), translated("EXIF"), QStringLiteral("tiff:Model"), QString(), 0, 0);
    // Id 152 stands among the low ids because the position of the call, not the id, sets the place
    // in the table: the file type follows make and model.
    madd(152, 0, QStringLiteral("EL_FILETYPE"), translated("File Type"), translated("EXIF"), QStringLiteral("tiff:FileType"), QString(), 0, 0);
    madd(2, 0, QStringLiteral("TIFFTAG_IMAGEWIDTH"), translated("Width"), translated("EXIF"), QStringLiteral("tiff:ImageWidth"), 0, 0, 0);
    madd(3, 0, QStringLiteral("TIFFTAG_IMAGELENGTH"), translated("Height"), translated("EXIF"), QStringLiteral("tiff:ImageLength"), 0, 0, 0);
    // Ids 4, 5 and 6 are text rows. BModulator::fromXmpString converts their ISO dates to SQL form
    // before the row type is looked at, so another date row needs its id in that switch too.
    madd(4, 0, QStringLiteral("TIFFTAG_DATETIME"), translated("Date Time"), translated("EXIF"), QStringLiteral("tiff:DateTime"), QString(), 0, 0);
    madd(5, 0, QStringLiteral("TIFFTAG_ORIGINALDATETIME"), translated("Original Date Time"), QStringLiteral("EXIF"), QStringLiteral("exif:DateTimeOriginal"), QString(), 0, 0);
    madd(6, 0, QStringLiteral("TIFFTAG_DIGITZEDDATETIME"), translated("Digitized Date Time"), translated("EXIF"), QStringLiteral("exif:DateTimeDigitized"), QString(), 0, 0);
    madd(7, 0, QStringLiteral("TIFFTAG_COPYRIGHT"), translated("Copyright"), translated("EXIF"), QStringLiteral("tiff:Copyright"), QString(), 0, 0);
    // dc:description is also the property of row 63 in the IPTC group. A search by property alone
    // can therefore meet either row; the id or the name tells them apart.
    madd(8, 0, QStringLiteral("TIFFTAG_IMAGEDESCRIPTION"), translated("Description"), translated("EXIF"), QStringLiteral("dc:description"), QString(), 0, 0);
    madd(9, 0, QStringLiteral("TIFFTAG_SOFTWARE"), translated("Software"), translated("EXIF"), QStringLiteral("tiff:Software"), QString(), 0, 0);
    // The default 0 is also a real EXIF value: an unset row displays as "Flash did not fire".
    madd(10, 0, QStringLiteral("TIFFTAG_FLASH"), translated("Flash"), translated("EXIF"), QStringLiteral("exif:Flash"), 0, 0, 0);
    // The default 2 means inches and belongs with the default resolution of 150 in the rows below,
    // which then reads as 150 per inch.
    madd(11, 0, QStringLiteral("TIFFTAG_RESOLUTIONUNIT"), translated("Resolution Unit"), translated("EXIF"), QStringLiteral("tiff:ResolutionUnit"), 2, 0, 0);
    // 0 lies outside the EXIF range 1 to 8, so an unset orientation displays as "Unknown" instead
    // of posing as a landscape picture.
    madd(12, 0, QStringLiteral("TIFFTAG_ORIENTATION"), translated("Orientation"), translated("EXIF"), QStringLiteral("tiff:Orientation"), 0, 0, 0);
    // Many real values have two rows, a double for calculation and a text "n/d" that keeps the
    // fraction, here 13 and 136. Both name the same XMP property, and their defaults agree: 150.0
    // and "150/1". A change to one default has to be made in the other.
    madd(13, 0, QStringLiteral("TIFFTAG_XRESOLUTION"), translated("X-Resolution"), translated("EXIF"), QStringLiteral("tiff:XResolution"), 150.0, 0, 0);
    madd(136, 0, QStringLiteral("TIFFTAG_XRESOLUTIONRAT"), translated("X-Resolution"), translated("EXIF"), QStringLiteral("tiff:XResolution"), QStringLiteral("150/1"), 0, 0);
    madd(14, 0, QStringLiteral("TIFFTAG_YRESOLUTION"), translated("Y-Resolution"), translated("EXIF"), QStringLiteral("tiff:YResolution"), 150.0, 0, 0);
    madd(137, 0, QStringLiteral("TIFFTAG_YRESOLUTIONRAT"), translated("Y-Resolution"), translated("EXIF"), QStringLiteral("tiff:YResolution"), QStringLiteral("150/1"), 0, 0);
    // The double is the row with a display rule: 0.004 shows as "1/250 sec". Its twin 138 has no
    // rule and displays as stored, but is among the ids whose fraction xmpString normalises, so an
    // empty text is written as "0/1".
    madd(15, 0, QStringLiteral("TIFFTAG_EXPOSEURETIME"), translated("Shutter Speed"), translated("EXIF"), QStringLiteral("exif:ExposureTime"), 0.0, 0, 0);
    madd(138, 0, QStringLiteral("TIFFTAG_EXPOSEURETIMERAT"), translated("Shutter Speed"), translated("EXIF"), QStringLiteral("exif:ExposureTime"), QString(), 0, 0);
    // This is the APEX shutter value, not a time in seconds. exifText has no case for 16 or 139,
    // so the number is shown as it is.
    madd(16, 0, QStringLiteral("TIFFTAG_SHUTTER"), translated("Shutter Speed Value"), translated("EXIF"), QStringLiteral("exif:ShutterSpeedValue"), 0.0, 0, 0);
    madd(139, 0, QStringLiteral("TIFFTAG_SHUTTERRAT"), translated("Shutter Speed Value"), translated("EXIF"), QStringLiteral("exif:ShutterSpeedValue"), QString(), 0, 0);
    madd(17, 0, QStringLiteral("TIFFTAG_FNUMBER"), translated("Aperture"), translated("EXIF"), QStringLiteral("tiff:FNumber"), 0.0, 0, 0);
    madd(140, 0, QStringLiteral("TIFFTAG_FNUMBERRAT"), translated("Aperture"), translated("EXIF"), QStringLiteral("tiff:FNumber"), QString(), 0, 0);
    madd(18, 0, QStringLiteral("TIFFTAG_APERTURE"), translated("Aperture Value"), translated("EXIF"), QStringLiteral("exif:ApertureValue"), 0.0, 0, 0);
    madd(141, 0, QStringLiteral("TIFFTAG_APERTURERAT"), translated("Aperture Value"), translated("EXIF"), QStringLiteral("exif:ApertureValue"), QString(), 0, 0);
    // Stored as an APEX value and turned into an f-number for display: 3.0 shows as "f/2.8". The
    // rows 17 and 140 hold the f-number itself and are not converted.
    madd(19, 0, QStringLiteral("TIFFTAG_MAXAPERTURE"), translated("Max Aperture"), translated("EXIF"), QStringLiteral("exif:MaxApertureValue"), 0.0, 0, 0);
    madd(142, 0, QStringLiteral("TIFFTAG_MAXAPERTURERAT"), translated("Max Aperture Value"), translated("EXIF"), QStringLiteral("exif:MaxApertureValue"), QString(), 0, 0);
    madd(20, 0, QStringLiteral("TIFFTAG_EXPOSUREBIAS"), translated("Exposure Bias"), translated("EXIF"), QStringLiteral("exif:ExposureBiasValue"), 0.0, 0, 0);
    // Here it is the text row that has the display rule, unlike the other pairs: exposureBias
    // needs numerator and denominator to write thirds. The empty default displays as "0 EV" and
    // goes into XMP as "0/1".
    madd(143, 0, QStringLiteral("TIFFTAG_EXPOSUREBIASRAT"), translated("Exposure Bias"), translated("EXIF"), QStringLiteral("exif:ExposureBiasValue"), QString(), 0, 0);
    madd(21, 0, QStringLiteral("TIFFTAG_FOCALLENGTH"), translated("Focal Length"), translated("EXIF"), QStringLiteral("exif:FocalLength"), 0.0, 0, 0);
    madd(144, 0, QStringLiteral("TIFFTAG_FOCALLENGTHRAT"), translated("Focal Length"), translated("EXIF"), QStringLiteral("exif:FocalLength"), QString(), 0, 0);
    madd(22, 0, QStringLiteral("TIFFTAG_EXPOSUREINDEX"), translated("Exposure Index"), translated("EXIF"), QStringLiteral("exif:ExposureIndex"), 0, 0, 0);
    // The default 0 is listed in the light source table and shows as "Unknown".
    madd(23, 0, QStringLiteral("TIFFTAG_LIGHT"), translated("Light Source"), translated("EXIF"), QStringLiteral("exif:LightSource"), 0, 0, 0);
    madd(24, 0, QStringLiteral("TIFFTAG_BRIGHTNESS"), translated("Brightness Value"), translated("EXIF"), QStringLiteral("exif:BrightnessValue"), 0.0, 0, 0);
    madd(145, 0, QStringLiteral("TIFFTAG_BRIGHTNESSRAT"), translated("Brightness Value"), translated("EXIF"), QStringLiteral("exif:BrightnessValue"), QString(), 0, 0);
    madd(25, 0, QStringLiteral("TIFFTAG_SENSEMETHOD"), translated("Sense Method"), translated("EXIF"), QStringLiteral("exif:SensingMethod"), 0, 0, 0);
    // With the default 0 the display by id says "Other" and the display by name says "Unknown".
    madd(26, 0, QStringLiteral("TIFFTAG_SCENETYPE"), translated("Scene Type"), translated("EXIF"), QStringLiteral("exif:SceneType"), 0, 0, 0);
    // Rows 157 and 30 both name exif:SceneCaptureType, and the display name of 30 repeats that of
    // 26. The id or the internal name is what identifies these rows.
    madd(157, 0, QStringLiteral("TIFFTAG_SCENECAPTURETYPE"), translated("Scene Capture Type"), translated("EXIF"), QStringLiteral("exif:SceneCaptureType"), 0, 0, 0);
    madd(27, 0, QStringLiteral("TIFFTAG_EXPMODE"), translated("Exposure Mode"), translated("EXIF"), QStringLiteral("exif:ExposureMode"), 0, 0, 0);
    madd(28, 0, QStringLiteral("TIFFTAG_WBMODE"), translated("White Balance"), translated("EXIF"), QStringLiteral("exif:WhiteBalance"), 0, 0, 0);
    madd(29, 0, QStringLiteral("TIFFTAG_FL35"), translated("35 mm Focal Length"), translated("EXIF"), QStringLiteral("exif:FocalLengthIn35mmFilm"), 0, 0, 0);
    madd(30, 0, QStringLiteral("TIFFTAG_CAPT"), translated("Scene Type"), translated("EXIF"), QStringLiteral("exif:SceneCaptureType"), 0, 0, 0);
    madd(31, 0, QStringLiteral("TIFFTAG_CONT"), translated("Contrast"), translated("EXIF"), QStringLiteral("exif:Contrast"), 0, 0, 0);
    madd(32, 0, QStringLiteral("TIFFTAG_SAT"), translated("Saturation"), translated("EXIF"), QStringLiteral("exif:Saturation"), 0, 0, 0);
    madd(33, 0, QStringLiteral("TIFFTAG_DIST"), translated("Subject Distance"), translated("EXIF"), QStringLiteral("exif:SubjectDistanceRange"), 0, 0, 0);
    // First of the rows with an empty group. Their display name repeats the internal name, and the
    // readable text stands in the XMP column, so code that takes this column for a property has to
    // look at the group first.
    madd(34, 0, QStringLiteral("TIFFTAG_AFMODE"), QStringLiteral("TIFFTAG_AFMODE"), QString(), translated("AF Mode"), QString(), 0, 0);
    // The display name "Exposure Mode" is shared with row 27, although the two hold different EXIF
    // values: 3 here shows as "Aperture Priority", while 1 in row 27 shows as "Manual Exposure".
    // Display names are therefore no key for a lookup.
    madd(35, 0, QStringLiteral("TIFFTAG_EXPOSUREPROGRAM"), translated("Exposure Mode"), translated("EXIF"), QStringLiteral("exif:ExposureProgram"), 0, 0, 0);
    madd(36, 0, QStringLiteral("TIFFTAG_FLASHMODE"), QStringLiteral("TIFFTAG_FLASHMODE"), QString(), translated("Flash Mode"), QString(), 0, 0);
    madd(37, 0, QStringLiteral("TIFFTAG_MACRO"), QStringLiteral("TIFFTAG_MACRO"), QString(), translated("Macro"), QString(), 0, 0);
    madd(38, 0, QStringLiteral("TIFFTAG_METERINGMODE"), translated("Metering Mode"), translated("EXIF"), QStringLiteral("exif:MeteringMode"), 0, 0, 0);
    madd(39, 0, QStringLiteral("TIFFTAG_NSHARP"), QStringLiteral("TIFFTAG_NSHARP"), QString(), translated("Sharpening"), QString(), 0, 0);
    madd(40, 0, QStringLiteral("TIFFTAG_OCONTRAST"), QStringLiteral("TIFFTAG_OCONTRAST"), QString(), translated("Contrast"), QString(), 0, 0);
    madd(41, 0, QStringLiteral("TIFFTAG_SATURATION"), QStringLiteral("TIFFTAG_SATURATION"), QString(), translated("Saturation"), QString(), 0, 0);
    madd(43, 0, QStringLiteral("TIFFTAG_COLORMODE"), QStringLiteral("TIFFTAG_COLORMODE"), QString(), translated("Color Mode"), QString(), 0, 0);
    madd(45, 0, QStringLiteral("TIFFTAG_FLASHTYPE"), QStringLiteral("TIFFTAG_FLASHTYPE"), QString(), translated("Flash Type"), QString(), 0, 0);
    // The focal length limits are doubles, while the neighbouring rows without a group are texts;
    // the 0.0 makes the difference.
    madd(46, 0, QStringLiteral("TIFFTAG_FOCALMAX"), QStringLiteral("TIFFTAG_FOCALMAX"), QString(), translated("Max Focal Length"), 0.0, 0, 0);
    madd(47, 0, QStringLiteral("TIFFTAG_FOCALMIN"), QStringLiteral("TIFFTAG_FOCALMIN"), QString(), translated("Min Focal Length"), 0.0, 0, 0);
    madd(48, 0, QStringLiteral("TIFFTAG_ISO"), translated("ISO Rating"), translated("EXIF"), QStringLiteral("exif:ISOSpeedRating"), 0, 0, 0);
    madd(49, 0, QStringLiteral("TIFFTAG_LENS"), QStringLiteral("TIFFTAG_LENS"), QString(), translated("Lens"), QString(), 0, 0);
    // Id 154 is placed directly behind the lens name, so that both stay together in the table's
    // order.
    madd(154, 0, QStringLiteral("EL_TIFFTAG_LENSID"), QStringLiteral("EL_TIFFTAG_LENSID"), QString(), translated("Lens ID"), QString(), 0, 0);
    madd(50, 0, QStringLiteral("TIFFTAG_NWBMODE"), QStringLiteral("TIFFTAG_NWBMODE"), QString(), translated("White Balance Mode"), QString(), 0, 0);
    madd(51, 0, QStringLiteral("TIFFTAG_TONE"), QStringLiteral("TIFFTAG_TONE"), QString(), translated("Tone"), QString(), 0, 0);
    madd(52, 0, QStringLiteral("TIFFTAG_SHARP"), translated("Sharpening"), translated("EXIF"), QStringLiteral("exif:Sharpness"), 0, 0, 0);
    madd(93, 0, QStringLiteral("TIFFTAG_FOCALUNIT"), translated("Focal Length Unit"), translated("EXIF"), QStringLiteral("exif:FocalPlaneResolutionUnit"), 0, 0, 0);
    madd(94, 0, QStringLiteral("TIFFTAG_FOCALX"), translated("Focal X Res"), translated("EXIF"), QStringLiteral("exif:FocalPlaneXResolution"), 0.0, 0, 0);
    // Like 147 below, this fraction is among the ids that xmpString normalises, so an empty or
    // unreadable text is written as "0/1". The resolution unit in row 93 applies to both axes.
    madd(146, 0, QStringLiteral("TIFFTAG_FOCALXRAT"), translated("Focal X Res Rational"), translated("EXIF"), QStringLiteral("exif:FocalPlaneXResolution"), QString(), 0, 0);
    madd(95, 0, QStringLiteral("TIFFTAG_FOCALY"), translated("Focal Y Res"), translated("EXIF"), QStringLiteral("exif:FocalPlaneYResolution"), 0.0, 0, 0);
    madd(147, 0, QStringLiteral("TIFFTAG_FOCALYRAT"), translated("Focal Y Res Rational"), translated("EXIF"), QStringLiteral("exif:FocalPlaneYResolution"), QString(), 0, 0);
    madd(96, 0, QStringLiteral("TIFFTAG_JPEGIFOFFSET"), QStringLiteral("TIFFTAG_JPEGIFOFFSET"), QString(), translated("Jpeg Offset"), 0, 0, 0);
    madd(97, 0, QStringLiteral("TIFFTAG_JPEGIFBYTECOUNT"), QStringLiteral("TIFFTAG_JPEGIFBYTECOUNT"), QString(), translated("Jpeg Length"), 0, 0, 0);
    // The default 0 shows as "Not Set"; 14 would show as "14 bits per sample".
    madd(134, 0, QStringLiteral("TIFFTAG_BITSPERSAMPLE"), translated("Bit Depth"), translated("EXIF"), QStringLiteral("exif:BitSPerSample"), 0, 0, 0);
    madd(135, 0, QStringLiteral("TIFFTAG_COMPRESSION"), translated("Compression"), translated("EXIF"), QStringLiteral("exif:Compression"), 0, 0, 0);
    // From here to IntellectualGenre the rows form the IPTC group. They carry the attribute 0x2804
    // (bits 2, 11 and 13), while the rows of the other groups have 0, so a new IPTC row needs it
    // as well. Their display names are plain literals that do not pass through translated. The
    // name "Date" selects the date formatting in displayString.
    madd(53, 0, QStringLiteral("Date"), QStringLiteral("Date Created"), QStringLiteral("IPTC"), QStringLiteral("photoshop:DateCreated"), QString(), 0, 0x2804);
    madd(54, 0, QStringLiteral("Time"), QStringLiteral("Time Created"), QStringLiteral("IPTC"), QStringLiteral("photoshop:TimeCreated"), QString(), 0, 0x2804);
    // Rows 155 and 156 have a group, yet their XMP column holds plain words without a namespace
    // prefix. A group that is not empty is thus no proof that the column names a property.
    madd(155, 0, QStringLiteral("DigitizedDate"), QStringLiteral("Digitized Date"), QStringLiteral("IPTC"), QStringLiteral("Date Digitized"), QString(), 0, 0x2804);
    madd(156, 0, QStringLiteral("DigitizedTime"), QStringLiteral("Digitized Time"), QStringLiteral("IPTC"), QStringLiteral("Time Digitized"), QString(), 0, 0x2804);
    // The names title, rights, description and UsageTerms are compared exactly, case included, in
    // BModulator::displayString, which takes the language tag off their text. Renaming one of
    // these rows would end that treatment.
    madd(55, 0, QStringLiteral("title"), QStringLiteral("Title"), QStringLiteral("IPTC"), QStringLiteral("dc:title"), QString(), 0, 0x2804);
    // The integer row of the IPTC group; the others hold text. Its default is 1 and not 0, so an
    // unset priority already has a value.
    madd(56, 0, QStringLiteral("Priority"), QStringLiteral("Priority"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Urgency"), 1, 0, 0x2804);
    madd(57, 0, QStringLiteral("Category"), QStringLiteral("Category"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Category"), QString(), 0, 0x2804);
    madd(58, 0, QStringLiteral("SupplementalCategory"), QStringLiteral("Supplemental Category"), QStringLiteral("IPTC"), QStringLiteral("photoshop:SupplementalCategory"), QString(), 0, 0x2804);
    madd(59, 0, QStringLiteral("creator"), QStringLiteral("Creator"), QStringLiteral("IPTC"), QStringLiteral("dc:creator"), QString(), 0, 0x2804);
    madd(60, 0, QStringLiteral("AuthorsPosition"), QStringLiteral("Authors Position"), QStringLiteral("IPTC"), QStringLiteral("photoshop:AuthorsPosition"), QString(), 0, 0x2804);
    madd(61, 0, QStringLiteral("rights"), QStringLiteral("Rights"), QStringLiteral("IPTC"), QStringLiteral("dc:rights"), QString(), 0, 0x2804);
    madd(62, 0, QStringLiteral("Credit"), QStringLiteral("Credit"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Credit"), QString(), 0, 0x2804);
    // Shares dc:description with row 8 of the EXIF group, but has its own id, name and attribute.
    madd(63, 0, QStringLiteral("description"), QStringLiteral("Description"), QStringLiteral("IPTC"), QStringLiteral("dc:description"), QString(), 0, 0x2804);
    madd(64, 0, QStringLiteral("CaptionWriter"), QStringLiteral("Caption Writer"), QStringLiteral("IPTC"), QStringLiteral("photoshop:CaptionWriter"), QString(), 0, 0x2804);
    madd(65, 0, QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("IPTC"), QStringLiteral("photoshop:City"), QString(), 0, 0x2804);
    madd(66, 0, QStringLiteral("State"), QStringLiteral("State"), QStringLiteral("IPTC"), QStringLiteral("photoshop:State"), QString(), 0, 0x2804);
    madd(67, 0, QStringLiteral("Country"), QStringLiteral("Country"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Country"), QString(), 0, 0x2804);
    madd(68, 0, QStringLiteral("CountryCode"), QStringLiteral("Country Code"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CountryCode"), QString(), 0, 0x2804);
    madd(69, 0, QStringLiteral("Headline"), QStringLiteral("Headline"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Headline"), QString(), 0, 0x2804);
    madd(70, 0, QStringLiteral("Instructions"), QStringLiteral("Instructions"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Instructions"), QString(), 0, 0x2804);
    madd(71, 0, QStringLiteral("TransmissionReference"), QStringLiteral("Transmission Reference"), QStringLiteral("IPTC"), QStringLiteral("photoshop:TransmissionReference"), QString(), 0, 0x2804);
    madd(72, 0, QStringLiteral("Source"), QStringLiteral("Source"), QStringLiteral("IPTC"), QStringLiteral("photoshop:Source"), QString(), 0, 0x2804);
    madd(73, 0, QStringLiteral("subject"), QStringLiteral("Subject"), QStringLiteral("IPTC"), QStringLiteral("dc:subject"), QString(), 0, 0x2804);
    // The CiAdr, CiEmail, CiTel and CiUrl rows describe the photographer, not the picture. The
    // place shown in the picture is in City, State, Country and Location, so the two cities, 65
    // and 76, must not be mixed up.
    madd(76, 0, QStringLiteral("CiAdrCity"), QStringLiteral("Photographer's Address: City"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiAdrCity"), QString(), 0, 0x2804);
    madd(77, 0, QStringLiteral("CiAdrCtry"), QStringLiteral("Photographer's Address: Country"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiAdrCtry"), QString(), 0, 0x2804);
    madd(78, 0, QStringLiteral("CiAdrExtadr"), QStringLiteral("Photographer's Address: Address 2"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiAdrExtadr"), QString(), 0, 0x2804);
    madd(79, 0, QStringLiteral("CiAdrPcode"), QStringLiteral("Photographer's Address: Address"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiAdrPcode"), QString(), 0, 0x2804);
    madd(80, 0, QStringLiteral("CiAdrRegion"), QStringLiteral("Photographer's Address: Region"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiAdrRegion"), QString(), 0, 0x2804);
    madd(81, 0, QStringLiteral("CiEmailWork"), QStringLiteral("Photographer's Contact: Email"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiEmailWork"), QString(), 0, 0x2804);
    madd(82, 0, QStringLiteral("CiTelWork"), QStringLiteral("Photographer's Contact: Phone"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiTelWork"), QString(), 0, 0x2804);
    madd(83, 0, QStringLiteral("CiUrlWork"), QStringLiteral("Photographer's Contact: Website"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:CiUrlWork"), QString(), 0, 0x2804);
    madd(84, 0, QStringLiteral("UsageTerms"), QStringLiteral("Usage Terms"), QStringLiteral("IPTC"), QStringLiteral("xmpRights:UsageTerms"), QString(), 0, 0x2804);
    madd(85, 0, QStringLiteral("Location"), QStringLiteral("Location"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:Location"), QString(), 0, 0x2804);
    madd(86, 0, QStringLiteral("SubjectCode"), QStringLiteral("Subject Code"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:SubjectCode"), QString(), 0, 0x2804);
    madd(87, 0, QStringLiteral("Scene"), QStringLiteral("Scene"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:Scene"), QString(), 0, 0x2804);
    madd(75, 0, QStringLiteral("IntellectualGenre"), QStringLiteral("Intellectual Genre"), QStringLiteral("IPTC"), QStringLiteral("Iptc4xmpCore:IntellectualGenre"), QString(), 0, 0x2804);
    // Columns and rows are integers, while the pattern itself is text in two rows: 90 for the
    // TIFF/EP form and 91 for the EXIF form.
    madd(88, 0, QStringLiteral("CFAPatternColumns"), QStringLiteral("CFA Pattern Columns Dimension"), QStringLiteral("EXIF"), QStringLiteral("exif:CFAPatternColumns"), 0, 0, 0);
    madd(89, 0, QStringLiteral("CFAPatternRows"), QStringLiteral("CFA Pattern Rows Dimension"), QStringLiteral("EXIF"), QStringLiteral("exif:CFAPatternRows"), 0, 0, 0);
    madd(90, 0, QStringLiteral("CFAPatternValues"), QStringLiteral("CFA Pattern Values (tiff/ep)"), QStringLiteral("EXIF"), QStringLiteral("exif:CFAPatternValues"), QString(), 0, 0);
    madd(91, 0, QStringLiteral("CFAPattern"), QStringLiteral("CFA Pattern (exif)"), QStringLiteral("EXIF"), QStringLiteral("exif:CFAPattern"), QString(), 0, 0);
    // Milliseconds kept as text, so that leading zeros survive: "050" as an integer would become
    // 50. fromXmpString returns an invalid variant for a zero fraction, which leaves it to the
    // caller whether this "000" stays. Rows 98, 99 and 131 follow the same rule.
    madd(98, 0, QStringLiteral("TIFFTAG_SUBSECTIME"), translated("Sub Second Time"), QStringLiteral("EXIF"), QStringLiteral("exif:SubSecTime"), QStringLiteral("000"), 0, 0);
    madd(99, 0, QStringLiteral("TIFFTAG_SUBSECTIMEORIGINAL"), translated("Sub Second Time Original"), QStringLiteral("EXIF"), QStringLiteral("exif:SubSecTimeOriginal"), QStringLiteral("000"), 0, 0);
    madd(131, 0, QStringLiteral("TIFFTAG_SUBSECTIMEDIGITIZED"), translated("Sub Second Time Digitized"), QStringLiteral("EXIF"), QStringLiteral("exif:SubSecTimeDigitized"), QStringLiteral("000"), 0, 0);
    // The size noted in the EXIF data, kept apart from TIFFTAG_IMAGEWIDTH and TIFFTAG_IMAGELENGTH
    // in rows 2 and 3, so the two pairs can differ.
    madd(132, 0, QStringLiteral("TIFFTAG_EWIDTH"), QStringLiteral("TIFFTAG_EWIDTH"), QString(), translated("EXIF Width"), 0, 0, 0);
    madd(133, 0, QStringLiteral("TIFFTAG_EHEIGHT"), QStringLiteral("TIFFTAG_EHEIGHT"), QString(), translated("EXIF Height"), 0, 0, 0);
    // In the GPS group the id is 100 plus the EXIF GPS tag number: version 0 is row 100, altitude
    // 6 is row 106, map datum 18 is row 118 and date stamp 29 is row 129. The text twins 148, 149
    // and 150 stand outside this scheme. A new GPS row should keep to it.
    madd(100, 0, QStringLiteral("GPSVersionID"), translated("GPS Version"), QStringLiteral("GPS"), QStringLiteral("exif:GPSVersionID"), gpsVersion, 0, 0);
    // The default of the reference and status rows is one space, not an empty text, so a test with
    // isEmpty does not recognise an unset reference.
    madd(101, 0, QStringLiteral("GPSLatitudeRef"), translated("GPS Latitude Ref"), QStringLiteral("GPS"), QStringLiteral("exif:GPSLatitudeRef"), QStringLiteral(" "), 0, 0);
    // Holds the coordinate as numbers, with row 148 as its text twin for the same property. The
    // display by the name GPSLatitude works on text in XMP notation such as "51,30.5N", not on
    // this array.
    madd(102, 0, QStringLiteral("GPSLatitude"), translated("GPS Latitude"), QStringLiteral("GPS"), QStringLiteral("exif:GPSLatitude"), gpsPosition, 0, 0);
    madd(148, 0, QStringLiteral("GPSLatitudeRAT"), translated("GPS Latitude"), QStringLiteral("GPS"), QStringLiteral("exif:GPSLatitude"), QString(), 0, 0);
    madd(103, 0, QStringLiteral("GPSLongitudeRef"), translated("GPS Longitude Ref"), QStringLiteral("GPS"), QStringLiteral("exif:GPSLongitudeRef"), QStringLiteral(" "), 0, 0);
    madd(104, 0, QStringLiteral("GPSLongitude"), translated("GPS Longitude"), QStringLiteral("GPS"), QStringLiteral("exif:GPSLongitude"), gpsPosition, 0, 0);
    madd(149, 0, QStringLiteral("GPSLongitudeRAT"), translated("GPS Longitude"), QStringLiteral("GPS"), QStringLiteral("exif:GPSLongitude"), QString(), 0, 0);
    // In EXIF 0 means above sea level, so the default makes an altitude without a reference a
    // height above the sea.
    madd(105, 0, QStringLiteral("GPSAltitudeRef"), translated("GPS Altitude Ref"), QStringLiteral("GPS"), QStringLiteral("exif:GPSAltitudeRef"), 0, 0, 0);
    // The default has three elements like the coordinates, although an altitude is a single
    // number. The display by name expects "n/d" text instead: "1234/10" shows as "123.40 m".
    madd(106, 0, QStringLiteral("GPSAltitude"), translated("GPS Altitude"), QStringLiteral("GPS"), QStringLiteral("exif:GPSAltitude"), gpsPosition, 0, 0);
    madd(150, 0, QStringLiteral("GPSAltitudeRAT"), translated("GPS Altitude"), QStringLiteral("GPS"), QStringLiteral("exif:GPSAltitude"), QString(), 0, 0);
    // The XMP column holds a description here, as it does for GPSDateStamp, although the group is
    // not empty. EXIF keeps the time and the date of a position in separate tags, hence two rows.
    madd(107, 0, QStringLiteral("GPSTimeStamp"), translated("GPS Time"), QStringLiteral("GPS"), translated("GPS Timestamp from EXIF"), QString(), 0, 0);
    madd(108, 0, QStringLiteral("GPSSatellites"), translated("GPS Satellites"), QStringLiteral("GPS"), QStringLiteral("exif:GPSSatellites"), QString(), 0, 0);
    madd(109, 0, QStringLiteral("GPSStatus"), translated("GPS Status"), QStringLiteral("GPS"), QStringLiteral("exif:GPSStatus"), QStringLiteral(" "), 0, 0);
    // An invalid variant as default, so an unset measure mode can be told from a stored one. It
    // also keeps the row from being declared as integer or text.
    madd(110, 0, QStringLiteral("GPSMeasureMode"), translated("GPS Measure Mode"), QStringLiteral("GPS"), QStringLiteral("exif:GPSMeasureMode"), QVariant(), 0, 0);
    madd(129, 0, QStringLiteral("GPSDateStamp"), translated("GPS Date"), QStringLiteral("GPS"), translated("GPS Date"), QString(), 0, 0);
    madd(118, 0, QStringLiteral("GPSMapDatum"), translated("GPS Geodetic Survey Data"), QStringLiteral("GPS"), QStringLiteral("exif:GPSMapDatum"), QString(), 0, 0);
    // Tags 28 and 27 are missing from s_gpsTags, so these two rows keep their defaults when the
    // GPS directory is read. Reading them would need an entry in that set as well as the row.
    madd(128, 0, QStringLiteral("GPSAreaInformation"), translated("Name of the GPS Area"), QStringLiteral("GPS"), QStringLiteral("exif:GPSAreaInformation"), QString(), 0, 0);
    madd(127, 0, QStringLiteral("GPSProcessingMethod"), translated("Name of the method used for detecting location"), QStringLiteral("GPS"), QStringLiteral("exif:GPSProcessingMethod"), QString(), 0, 0);

    // Comes after the last row, so a new madd call belongs above this line.
    s_table->finalize();
}
