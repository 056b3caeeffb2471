#pragma once
// The metadata option list of an image: its TIFF, EXIF, GPS and IPTC values as options over one
// shared table of metadata tags (id, internal name, label, group, XMP property, type, default).

#include "Metadata/ExifIds.h"
#include "Options/BaseOptionList.h"
#include "Options/OptionIds.h"
#include "Utilities/BString.h"
#include "TIFF/Tiffer/ITiffer.h"

#include <QByteArray>
#include <QSet>

class OptionList;
struct tiff;
class QTextCodec;

// The five header bytes of one IPTC-IIM data set; the value follows them.
struct idataset {
    unsigned char tagMarker;   // 0x1C
    unsigned char recordNumber;
    unsigned char datasetNumber;
    unsigned char lengthHigh;  // big-endian value length
    unsigned char lengthLow;
};

class ExifList : public BaseOptionList {
public:
    // An empty list over the metadata tag table (a list made before the table exists holds nothing).
    ExifList();
    ~ExifList() override;
    OptionTable* table() const override { return BaseOptionList::table(); }
    OptionTable* constTable() const override { return BaseOptionList::constTable(); }
    // The display text of the entry of that internal name; empty for an unknown or array entry.
    virtual QString getDisplayValue(const QString& name);

    // Access by the tag table's named ids. The processing catalogue's named ids do not compile
    // here: the same numbers mean other values in that table (48 is ISO here, highlight recovery
    // there).
    using BaseOptionList::contains;
    using BaseOptionList::getBool;
    using BaseOptionList::getDouble;
    using BaseOptionList::getInt;
    using BaseOptionList::getString;
    using BaseOptionList::getVariant;
    using BaseOptionList::setBool;
    using BaseOptionList::setDouble;
    using BaseOptionList::setInt;
    using BaseOptionList::setString;
    using BaseOptionList::setVariant;
    bool setInt(ExifId id, int owner, int value, bool markAbsent) { return setInt(int(id), owner, value, markAbsent); }
    bool setBool(ExifId id, int owner, bool value, bool markAbsent) { return setBool(int(id), owner, value, markAbsent); }
    bool setDouble(ExifId id, int owner, double value, bool markAbsent) { return setDouble(int(id), owner, value, markAbsent); }
    bool setString(ExifId id, int owner, QString value, bool markAbsent) { return setString(int(id), owner, value, markAbsent); }
    bool setVariant(ExifId id, int owner, QVariant value, bool markAbsent) { return setVariant(int(id), owner, value, markAbsent); }
    int getInt(ExifId id, int owner, bool& found) const { return getInt(int(id), owner, found); }
    double getDouble(ExifId id, int owner, bool& found) const { return getDouble(int(id), owner, found); }
    bool getBool(ExifId id, int owner, bool& found) const { return getBool(int(id), owner, found); }
    BString getString(ExifId id, int owner, bool& found) const { return getString(int(id), owner, found); }
    QVariant getVariant(ExifId id, int owner, bool& found) const { return getVariant(int(id), owner, found); }
    bool contains(ExifId id, int owner) const { return contains(int(id), owner); }
    bool setInt(OptionId::Id, int, int, bool) = delete;
    bool setBool(OptionId::Id, int, bool, bool) = delete;
    bool setDouble(OptionId::Id, int, double, bool) = delete;
    bool setString(OptionId::Id, int, QString, bool) = delete;
    bool setVariant(OptionId::Id, int, QVariant, bool) = delete;
    int getInt(OptionId::Id, int, bool&) const = delete;
    double getDouble(OptionId::Id, int, bool&) const = delete;
    bool getBool(OptionId::Id, int, bool&) const = delete;
    BString getString(OptionId::Id, int, bool&) const = delete;
    QVariant getVariant(OptionId::Id, int, bool&) const = delete;
    bool contains(OptionId::Id, int) const = delete;

    // Builds and freezes the tag table; run once while the library initialises.
    static void buildFactoryDefaults();
    // The id of a row by its exact internal name (owner 0); -1 before the table exists or when unknown.
    static int exifIdFromName(const QString& name);
    // One row of the tag table: id, owner, internal name, display name, group, XMP property, default,
    // tag number (not kept) and attribute bits. True when the table took the row.
    static bool madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                     QString defaultValue, int tag, int attribute);
    static bool madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                     int defaultValue, int tag, int attribute);
    static bool madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                     double defaultValue, int tag, int attribute);
    static bool madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                     QVariant defaultValue, int tag, int attribute);
    static bool madd(int id, int owner, QString name, QString displayName, QString group, QString xmp,
                     bool defaultValue, int tag, int attribute);

    // The list's own XMP packet (the catalogue's cache of a file's metadata) and standard XMP.
    bool encodeXMP(XQString& packet);
    bool decodeXMP(const XQString& packet);
    void encodeStandardXMP(TXMPMeta<XQString>& meta, bool forOutput);
    bool readStandardXMP(const XQString& packet);
    bool readXMPDateTag(TXMPMeta<XQString>& meta, const char* dateName, const char* subSecondName, int owner);
    bool readXmpGPSTimeStamp(TXMPMeta<XQString>& meta);
    bool readXmpLatLongTag(TXMPMeta<XQString>& meta, const char* rationalName, const char* referenceName,
                           const char* property);

    // A version's edited captions, IPTC fields, keywords, dates and GPS position laid over the list.
    void copyMetaData(OptionList* options);
    // "2.2.0.0" with separator "." as an int2Array of one column.
    static QVariant makeIntArrayFromString(QString text, const char* separator);

    // IPTC-IIM data sets in, and the "Photoshop 3.0" / "8BIM" resource block out.
    bool parseIPTC(const char* data, int length);
    void addIPTCString(idataset* header, const char* dataset, const char* name, QTextCodec* codec);
    void addIPTCStringList(idataset* header, const char* dataset, int id, QTextCodec* codec);
    bool iptcAddString(unsigned char datasetNumber, const char* name, int limit, QByteArray& out,
                       QString* text = nullptr);
    QByteArray encodeIPTC();

    // TIFF, EXIF, GPS and IPTC values of a file read with the library's own directory reader.
    void loadExif(ITiffer& tiffer);
    void loadExif(ITiffer::IIfdBase& ifd);
    void loadExifGPS(ITiffer::IIfdBase& ifd);
    void parseExifCfaPattern(ITiffer::IIfdBase& ifd);
    void parseTiffCfaPattern(ITiffer::IIfdBase& ifd);
    // "num/den" without reduction; lists join with ",".
    static QString ratString(unsigned int numerator, unsigned int denominator);
    static QString ratString(int numerator, int denominator);
    static QString ratString(unsigned int* values, int n);
    static QString ratString(int* values, int n);

    // TIFF, EXIF and GPS values, IPTC and thumbnail pointers of a file read through the TIFF codec.
    // loadExif: 1 when the file cannot be opened as TIFF, else loadExifCommon's result.
    int loadExif(BString& path);
    // Reads the handle's current directory, its EXIF directory, the second directory's
    // thumbnail pointers and the GPS directory, then closes the handle. -1 for a null handle;
    // kExifDamaged, nothing read and exifDamage() saying why, when those directories are
    // damaged as stored; 0 otherwise (an empty handle is neither read nor closed).
    int loadExifCommon(tiff* tif);
    static constexpr int kExifDamaged = 2;
    // Why the EXIF data last loaded were refused as damaged, one line for the user ("its EXIF
    // data are damaged: ..."); empty when they were not.
    const QString& exifDamage() const { return m_exifDamage; }
    void setExifDamage(const QString& why) { m_exifDamage = why; }
    // The GPS directory that the current directory points to; the handle ends where it began.
    int loadExifGPS(tiff* tif);
    // Make and model of the first directory only; true when the file opened as TIFF.
    bool loadMakerAndModel(const BString& path);
    bool isEmptyTIFF(tiff* tif) const;

    // Rational texts from the exact pairs a TIFF handle kept for the directory it read last:
    // the first pair, or the first n joined by ","; empty when the handle has none for the tag.
    static QString fromTifRat(tiff* tif, int tag);
    static QString fromTifRatS(tiff* tif, int tag);
    static QString fromTifRat(tiff* tif, int tag, int count);
    static QString fromTifRatS(tiff* tif, int tag, int count);

    // EXIF and GPS directories of an output TIFF, each built in memory in the output's byte
    // order and appended, with the pointer entries set in the output's current directory.
    bool outputExifIFD(tiff* tif) const;
    bool writeTiffUShortTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    bool writeTiffShortTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    bool writeTiffUCharTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    bool writeTiffStringTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    bool writeTiffRationalTag(tiff* tif, int tag, const char* name, const BaseOptionList& list,
                              const char* exactName) const;
    bool writeTiffUCharArrayTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    bool writeTiffRationalArrayTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    bool writeExifGPSTimeStamp(tiff* tif, int tag, const char* name, const BaseOptionList& list) const;
    // Adds `distance` to every value offset of the directory at offset 8 of an in-memory TIFF.
    void tiffFixOffsets(unsigned char* bytes, int length, int distance) const;
    // Sets the value of the first directory's 34665 entry of a TIFF already in its file.
    bool tiffFixExif(tiff* tif, int offset) const;

    // The tag table; built once at start-up and shared by every list.
    static inline OptionTable* s_table = nullptr;
    // The EXIF values that the metadata display lists, ended by a null pointer.
    static const char* const metadataNames[];

private:
    bool storeIptcText(const char* name, int id, const QString& text);

    QString m_exifDamage;
};

// GPS tag numbers that the GPS directory loaders read.
extern const QSet<unsigned short> s_gpsTags;
