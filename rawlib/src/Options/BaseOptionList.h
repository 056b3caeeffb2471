#pragma once
// Values of the options of one option table. A list holds its own value of some options (present)
// and answers every other known option with the table's default. Values sit at fixed offsets in a
// static block; texts and variants are records in a growing variable area.

#include "Options/OptionArrays.h"
#include "Options/OptionTable.h"

#include "Utilities/BString.h"
#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class PluginOptionListImpl;
struct NewSettingsItem;
struct BrowseTableItem;
struct MetaChildItem;
struct MetaVersionList;

class BaseOptionList {
public:
    static const int kspOptionOwner = 0;

    BaseOptionList();
    explicit BaseOptionList(OptionTable* table);
    BaseOptionList(const BaseOptionList& other);
    BaseOptionList& operator=(const BaseOptionList& other);
    virtual ~BaseOptionList();
    // The plug-in view of this list, made and deleted with it.
    PluginOptionListImpl* proxy() const { return m_proxy; }
    virtual OptionTable* table() const { return m_table; }
    virtual OptionTable* constTable() const { return m_table; }

    void init(OptionTable* table);
    void init(const BaseOptionList& other);
    void deleteArrays();

    // Typed access by key. A setter of another type than the option's, or for an unknown key,
    // writes nothing and returns false.
    bool setInt(int id, int owner, int value, bool markAbsent);
    bool setDouble(int id, int owner, double value, bool markAbsent);
    bool setBool(int id, int owner, bool value, bool markAbsent);
    bool setString(int id, int owner, QString value, bool markAbsent);
    bool setVariant(int id, int owner, QVariant value, bool markAbsent);
    int getInt(int id, int owner, bool& found) const;
    double getDouble(int id, int owner, bool& found) const;
    bool getBool(int id, int owner, bool& found) const;
    BString getString(int id, int owner, bool& found) const;
    QVariant getVariant(int id, int owner, bool& found) const;
    bool setVariableBytes(int index, const char* bytes, int length, bool markAbsent);

    // Presence.
    bool contains(int id, int owner) const;
    bool contains(int index) const;
    bool add(int id, int owner);
    bool add(int index);
    bool clear(int id, int owner);
    bool clearMaskCore(int index);
    void clearAll();
    int count() const;
    bool setAutoCompact(bool on);

    // Merging.
    void update(BaseOptionList* other, bool merge);
    void removeUpdate(BaseOptionList* other);
    void copyOption(const BaseOptionList* source, int id, int owner);

    // Questions about options.
    int getType(int id, int owner, bool& found) const;
    QString getName(int id, int owner) const;
    QString getDisplayName(int id, int owner) const;
    QString getDisplayName(const QString& name, int owner) const;
    QString getGroup(int id, int owner) const;
    QString getDescription(int id, int owner, bool& found) const;
    bool layered(int id, int owner) const;
    bool global(int id, int owner) const;
    bool isVariableSize(int id, int owner);
    void flagsPresent(unsigned int& any, unsigned int& none) const;
    bool groupPresent(QString group, int owner) const;
    QStringList filtersPresent() const;
    QStringList properties();

    // Access by name.
    int idFromName(const QString& name, int owner) const;
    bool setInt(const QString& name, int owner, int value);
    bool setDouble(const QString& name, int owner, double value);
    bool setBool(const QString& name, int owner, bool value);
    bool setString(const QString& name, int owner, QString value);
    bool setVariant(const QString& name, int owner, QVariant value);
    bool clear(const QString& name, int owner);
    bool contains(const QString& name, int owner) const;
    int getInt(const QString& name, int owner, bool& found) const;
    double getDouble(const QString& name, int owner, bool& found) const;
    bool getBool(const QString& name, int owner, bool& found) const;
    BString getString(const QString& name, int owner, bool& found) const;
    QVariant getVariant(const QString& name, int owner, bool& found) const;
    int getType(const QString& name, int owner, bool& found) const;
    QString getDescription(const QString& name, int owner, bool& found) const;
    int getInt(const QString& name) const;
    double getDouble(const QString& name) const;
    bool getBool(const QString& name) const;
    BString getString(const QString& name) const;
    QVariant getVariant(const QString& name) const;
    int getType(const QString& name) const;
    QString getDescription(const QString& name) const;
    QString groupName(const QString& name, int owner) const;

    // Dumps.
    void printOptions();
    static QString myVarToString(const QVariant& value);
    friend QDebug operator<<(QDebug stream, BaseOptionList& list);

    // Single values from and to standard XMP properties.
    static bool readXmpTag(TXMPMeta<XQString>& meta, QString tag, XQString& value);
    bool readXmpRationalTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    bool readXmpUShortTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    bool readXmpStringTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    static bool writeXmpTag(TXMPMeta<XQString>& meta, QString tag, const XQString& value);
    bool writeXmpUShortTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    bool writeXmpAltLangTag(TXMPMeta<XQString>& meta, QString name);
    bool writeXmpOrderedStringArray(TXMPMeta<XQString>& meta, QString name);
    bool writeXmpUnorderedStringArray(TXMPMeta<XQString>& meta, QString name);
    bool writeXmpStructTag(TXMPMeta<XQString>& meta, const char* name);
    bool readStdXMPTag(TXMPMeta<XQString>& meta, const char* name, const char* tag, int owner);
    bool writeXmpUShortTagModulate(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    bool writeXmpStringTag(TXMPMeta<XQString>& meta, const char* name, const char* tag, bool force);
    bool writeStdXmpTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);

    // GPS coordinates between the XMP text form ("51,30.25N") and EXIF rationals.
    static bool makeEXIFLongLatStrings(QString xmpText, QString& rationals, QString& reference);
    QString makeXMPLongLatString(QString valueName, QString referenceName);
    bool writeXmpLongLatTag(TXMPMeta<XQString>& meta, const char* valueName, const char* referenceName,
                            const char* xmpPath, bool force);

    // Option values filed into the catalogue's metadata browse index.
    QString getMetaName(int id, int owner) const;
    QString getMetaName(const QString& name, int owner) const;
    QString getMetaType(int id, int owner) const;
    MetaChildItem getMetaItem(int id, int owner) const;
    bool appendMetaString(int id, int owner, QHash<QString, MetaVersionList>& index, QList<BrowseTableItem> entries,
                          BString prefix, BString label);
    bool appendMetaDate(int id, int owner, QHash<QString, MetaVersionList>& index, QList<BrowseTableItem> entries,
                        BString prefix);
    bool appendMetaInteger(int id, int owner, QHash<QString, MetaVersionList>& index,
                           QList<BrowseTableItem> entries, BString prefix);
    bool appendMetaRational(int id, int owner, QHash<QString, MetaVersionList>& index,
                            QList<BrowseTableItem> entries, BString prefix);

    // Option names that the EXIF list and the processing list share (null-terminated).
    static const char* const iptcnames[];
    static const char* const gpsnames[];

    // Arrays in XMP and metadata text.
    bool readXmpIntArrayTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    bool writeXmpIntArrayTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    bool writeXmpFloatArrayTag(TXMPMeta<XQString>& meta, const char* name, const char* tag);
    static QString makeIntArrayString(int2Array& array, const char* separator);
    static QVariant makeFloatArrayFromString(QString text, const char* separator);
    bool convertStringToFloatArray(char* source, char* target);

    // The option-list form of settings packets and catalogue settings rows.
    bool importXMP(TXMPMeta<XQString>& meta, QString path, QString nameSpace, int settingsVersion, bool merge,
                   bool preserve);
    bool exportXMP(TXMPMeta<XQString>& meta, QString path, QString nameSpace, bool preserve);
    bool setOption(QString name, QString value);
    bool fromSettingsItems(const QList<NewSettingsItem>& items, bool flag, bool useNewValue);

    // Fields of plug-in groups that no loaded plug-in provides, kept by the last preserving import
    // for the next export.
    static QStringList s_ListBackupName;
    static QStringList s_ListBackupVal;

private:
    bool isDefaultList() const;
    bool present(int index) const;
    void setPresent(int index, bool on);
    int slotOf(int index) const;
    void setSlot(int index, int offset);
    // The record of a present text or variant option, or false when it lies outside the used area.
    bool record(int index, const char*& bytes, int& length) const;
    // Parses a value text by the definition's type and stores it present.
    void storeParsed(int index, const QString& value);
    void releaseStorage();
    // Splits "group.name" and finds the owner of the group (0 without group, -1 for an unknown one).
    static void splitGroup(QString& name, int& owner);
    // Index of a known definition of the given type, or -1.
    int typedIndex(int id, int owner, int type) const;

    unsigned char* m_mask = nullptr;
    int m_maskSize = 0;
    char* m_static = nullptr;
    int m_staticSize = 0;
    char* m_variable = nullptr;
    OptionTable* m_table = nullptr;
    PluginOptionListImpl* m_proxy;
    bool m_autoCompact = false;
    int32_t m_variableCapacity = 4096;
    int32_t m_variableUsed = 0;
};

QDebug operator<<(QDebug stream, BaseOptionList& list);
