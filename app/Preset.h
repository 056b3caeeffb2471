// A named, storable correction: a four-block parameter stack with names and descriptions per
// language ("user" for what the user typed, otherwise a language code), a uid, flags, a format
// version (2, 3 or 4) and icons. Members are public: the code that uses presets reads and
// writes them directly. The XML form is read and written by PresetXml.cpp.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "LMVRecords.h"

class PresetGroup;
class QLMVParams;
class QXmlStreamReader;
class QXmlStreamWriter;

struct IconRepresentation {
    QString format;  // "svg" (data: SVG text) or "builtIn" (data: a ":/Style/preset_icons/" path)
    QByteArray data;
};
bool operator==(const IconRepresentation& a, const IconRepresentation& b);

class Preset : public QObject {
    Q_OBJECT
public:
    // The graduated-filter preset every new preset starts with (switched off).
    static QString DEFAULT_PRESET;
    // Built-in icon paths are read only from below this resource folder.
    static const char* const BUILT_IN_ICON_FOLDER;

    Preset();
    ~Preset() override;

    void setName(const QString& name, QString lang = QString());
    QString name(QString lang = QString()) const;
    QString description(QString lang = QString()) const;
    QString descriptionHTML(QString lang = QString()) const;

    void copyValues(QSharedPointer<Preset> other);
    void copyParams(QSharedPointer<Preset> other);

    LMVParams* params(int i = 0);
    const LMVParams* params(int i = 0) const;
    QLMVParams* paramsStack() { return m_params; }
    const QLMVParams* paramsStack() const { return m_params; }

    void setAutoGenerateIcon(bool on) { m_autoGenerateIcon = on; }
    bool autoGenerateIcon() const { return m_autoGenerateIcon; }
    QIcon generateIcon(QString highlightColor = QString()) const;
    QIcon icon();
    void clearIcon() { cachedIcon = QIcon(); }
    IconRepresentation representationFor(const QString& format) const;

    bool isPersistent() const { return !group.isNull(); }
    void setRevertState(QSharedPointer<Preset> state) { revertState = state; }
    bool isRevertable() const { return !revertState.isNull(); }
    void revert();

    // XML form (PresetXml.cpp). fromXml is called on the start tag of a "profile" and returns
    // the preset also after an XML error: the caller checks the reader.
    static QSharedPointer<Preset> fromXml(QXmlStreamReader& reader, bool builtIn, float icons = 1);
    void toXml(QXmlStreamWriter& writer, bool clearReadOnly = false) const;
    void writeVersion3Plus(QXmlStreamWriter& writer, bool clearReadOnly, int version) const;
    void writeVersion2(QXmlStreamWriter& writer, bool clearReadOnly) const;
    void writeNames(QXmlStreamWriter& writer) const;
    void writeDescriptions(QXmlStreamWriter& writer) const;
    void writeIcons(QXmlStreamWriter& writer) const;
    void writeCorrection(QXmlStreamWriter& writer) const;
    void writeCorrectionVersion2(QXmlStreamWriter& writer) const;
    void writeCorrectionLayer(QXmlStreamWriter& writer, int n) const;
    static QMap<QString, QString> readNames(QXmlStreamReader& reader);
    static QMap<QString, QString> readDescriptions(QXmlStreamReader& reader);
    void readIcons(QXmlStreamReader& reader, bool load);
    void readCorrection(QXmlStreamReader& reader);
    void readCorrectionLayer(QXmlStreamReader& reader, int n);

    QMap<QString, QString> names;
    QMap<QString, QString> descriptions;
    int uid = 0;
    int version = 4;
    bool current = false;
    bool readOnly = false;
    bool readOnly4 = false;
    // Guarded: a preset kept by an image or a dialog outlives the group that a reload replaced.
    QPointer<PresetGroup> group;
    bool builtIn = false;
    bool pristine = false;
    QList<IconRepresentation> iconFiles;
    QIcon cachedIcon;
    QSharedPointer<Preset> revertState;

signals:
    void changed();

private:
    QLMVParams* m_params;
    bool m_autoGenerateIcon = true;
};

bool operator==(const Preset& a, const Preset& b);
inline bool operator!=(const Preset& a, const Preset& b) { return !(a == b); }

// Name lookup shared by presets and groups: the language asked (the interface language for a
// null one), then "user", then "en", then the first key.
QString lookupByLanguage(const QMap<QString, QString>& map, const QString& lang);
// A "names" or "descriptions" list: one child per key, in key order, with the key as "lang".
void writeLanguageMap(QXmlStreamWriter& writer, const QMap<QString, QString>& map, const QString& list,
                      const QString& child);
