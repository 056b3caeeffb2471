#pragma once
// The processing option list: a BaseOptionList over the one process-wide processing option table,
// which holds a version's development settings and its metadata. A twin table with the same
// definitions holds the neutral values.

#include "Options/BaseOptionList.h"

#include <QList>
#include <vector>

class ExifList;

class OptionList : public BaseOptionList {
public:
    // bare: every option reads its default; otherwise the list starts as a copy of the default
    // list, every option present at its factory default.
    explicit OptionList(bool bare);
    // A copy of the factory defaults in which exactly the options of the group are present.
    explicit OptionList(const QString& group);
    // Without this, a group given as a literal would choose the bool constructor.
    explicit OptionList(const char* group) : OptionList(QString::fromUtf8(group)) {}
    OptionList(const OptionList& other) = default;
    ~OptionList() override = default;
    OptionTable* table() const override { return s_table; }
    OptionTable* constTable() const override { return s_table; }

    OptionList& operator=(const BaseOptionList& other);
    OptionList& operator=(const OptionList& other);

    // Declares one option into both tables: default into s_table, zeroValue into s_ZeroTable.
    static bool madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                     const QString& description, int defaultValue, int zeroValue, unsigned int flags,
                     const QString& filter);
    static bool madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                     const QString& description, const QString& defaultValue, const QString& zeroValue,
                     unsigned int flags, const QString& filter);
    static bool madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                     const QString& description, double defaultValue, double zeroValue, unsigned int flags,
                     const QString& filter);
    static bool madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                     const QString& description, bool defaultValue, bool zeroValue, unsigned int flags,
                     const QString& filter);
    static bool madd(int id, int owner, const QString& name, const QString& displayName, const QString& group,
                     const QString& description, const QVariant& defaultValue, const QVariant& zeroValue,
                     unsigned int flags, const QString& filter);

    // Builds and freezes both tables; once per process, at library start-up.
    static void buildFactoryDefaults();

    bool similar(OptionList* other);
    bool identical(const OptionList& other) const;

    // Metadata operations.
    void clearMetaData();
    void clearIPTC();
    void clearGPS();
    void mergeMetaData(OptionList* other);
    void copyImageSpecificData(OptionList* source);
    OptionList* mergedWithDefault();
    bool resetToDefaults(int first, int last, int owner);
    bool resetToDefaults(const std::vector<int>& ids, int owner);
    void optionsWithGroup(const QString& group, OptionList& target);

    // GPS block and dates in XMP.
    bool writeXmpGPSAltitudeTag(TXMPMeta<XQString>& meta);
    bool writeXMPDateTag(TXMPMeta<XQString>& meta, const char* name, int owner);
    bool readXMPDateTag(TXMPMeta<XQString>& meta, const char* name, int owner);
    void writeGPSToXMP(TXMPMeta<XQString>& meta);
    void readGPSFromXMP(TXMPMeta<XQString>& meta, bool unused);

    // Metadata under the published schemas, out and in.
    bool encodeStandardXMP(TXMPMeta<XQString>& meta);
    bool writeXmpCreatorInfo(TXMPMeta<XQString>& meta);
    bool importExternalMeta(TXMPMeta<XQString>& meta, bool overwrite, bool mergeLists);

    // An image's own EXIF, IPTC and GPS fields, copied where this list holds nothing yet.
    void copyMetaData(ExifList* exif);

    static inline OptionTable* s_table = nullptr;
    static inline OptionTable* s_ZeroTable = nullptr;
    // The 52 metadata option names, null-terminated.
    static const char* const metadataNames[];
};

// An option list that describes a change: the present options and their new values, addressed to
// the top-level windows named by their hashes (none: every window).
class OptionChangeList : public OptionList {
public:
    explicit OptionChangeList(bool unused);
    ~OptionChangeList() override = default;

    bool containsHash(BString* hash) const;
    BString* firstHash();
    BString* nextHash();
    int countHash() const { return m_hashes.size(); }

private:
    QList<BString> m_hashes;
    int m_cursor = -1;
};
