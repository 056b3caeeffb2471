#pragma once
// The library's table of displayable metadata fields, named by key: the metadata options of the
// option catalogue, a choice of EXIF tags and the two file-name fields. For each key it gives the
// field's name and group, the kind of property cell that edits it, its value for a version as
// display text or raw text, how an edited value goes back into an option list, and the earlier
// values a catalogue offers as suggestions.

#include "Asset/Asset.h"
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class VersionAsset;

struct IptcDataMiscMetadata {
    QString name;
    QString displayName;
};

class IptcDataDisplay {
public:
    enum ControlType { Label = 0, SingleLine, MultiLine, DateTime, Combo, Rating, LabelControl, TagControl, Keyword };

    IptcDataDisplay();

    void addMiscMetadata();
    // The option keys, then the EXIF keys, then the file-name keys.
    QStringList properties() const;
    QString getDisplayName(QString key) const;
    QString getGroupName(QString key) const;
    // False (with Label, read-only) for a key of no list.
    bool getControlType(QString key, ControlType& type, bool& readOnly) const;

    // These wait for the version's settings or the master's EXIF data.
    QString getDisplayValue(QString key, const AssetPtr<VersionAsset>& version);
    QString getUnModulatedDisplayValue(QString key, const AssetPtr<VersionAsset>& version);

    static QVariant variantValue(BaseOptionList* list, QString& key);
    static void setOptionListValue(OptionList* list, QString& key, QVariant& value);
    // Earlier values of the field in catalogue `dbIndex`, as display texts, most used first.
    QStringList autoCompleteList(QString key, unsigned long long dbIndex);

private:
    enum Source { None, Option, Exif, Misc };
    Source sourceOf(const QString& key) const;
    // The value of an option or EXIF key for the version; invalid when it holds none.
    QVariant listValue(Source source, QString key, const AssetPtr<VersionAsset>& version);

    QStringList m_optionKeys;
    QStringList m_exifKeys;
    ExifList m_exifList;
    OptionList m_optionList{false};
    QMap<QString, IptcDataMiscMetadata> m_miscKeys;
};
