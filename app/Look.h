// One look: a 3D lookup table in a ".cube" file, with its display names per language, the GUID
// that parameter blocks carry to name it, its order value and the preview state the views show.
// A plain value held by pointer in groups and item data; copies (the favourites) keep every field.
#pragma once

#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QString>

class LookGroup;
class QXmlStreamReader;
class QXmlStreamWriter;

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString calculateGuid(const QString& text);

class Look {
public:
    Look() = default;
    Look(const Look&) = default;
    Look& operator=(const Look&) = default;

    // The name in `lang` (null: the interface language), else "user", else "en", else the
    // first by key, else a null string.
    QString name(QString lang = QString()) const;
    QMap<QString, QString> names() const { return m_names; }
    QString fileName() const { return m_fileName; }
    QString guid() const { return m_guid; }
    int order() const { return m_order; }

    LookGroup* group() const { return m_group; }
    void setGroup(LookGroup* group) { m_group = group; }
    QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage& image) { m_thumbnail = image; }
    bool loadingIndicator() const { return m_loadingIndicator; }
    void setLoadingIndicator(bool on) { m_loadingIndicator = on; }
    bool isFavorite() const { return m_favorite; }
    void setFavorite(bool on) { m_favorite = on; }

    // Points per axis of the table as its file declares it (0: not read). The platform's
    // engine holds at most 16 a side; a larger table would be chosen but apply nothing, so
    // such a look is shown disabled with this reason.
    int lutSize() const { return m_lutSize; }
    bool isUsable() const { return m_unusableReason.isEmpty(); }
    QString unusableReason() const { return m_unusableReason; }

    // A "look" element; the folders and prefix as for LookGroup::fromXml.
    static Look* fromXml(QXmlStreamReader& reader, QString baseFolder, QString relativeFolder, QString guidPrefix);
    void readNames(QXmlStreamReader& reader);
    // One ".cube" file found in base folder + "/" + relative folder.
    static Look* fromPath(QString baseFolder, QString relativeFolder, QString fileName, QString guidPrefix);

    void toXml(QXmlStreamWriter& writer) const;
    void writeNames(QXmlStreamWriter& writer) const;

private:
    // GUID of the file at `fullPath`, hashed as `hashedText`; checks the table's size.
    void identify(const QString& hashedText, const QString& fullPath);

    int m_order = -1;
    QString m_fileName;
    QMap<QString, QString> m_names;
    QString m_guid;
    LookGroup* m_group = nullptr;
    QImage m_thumbnail;
    bool m_loadingIndicator = false;
    bool m_favorite = false;
    int m_lutSize = 0;
    QString m_unusableReason;
};

// Shared by Look::name and LookGroup::name.
QString lookNameLookup(const QMap<QString, QString>& names, const QString& lang);

// A "names" element with one "name" per key, in key order.
void writeNameList(QXmlStreamWriter& writer, const QMap<QString, QString>& names);

// The points per axis a ".cube" file declares (LUT_3D_SIZE), 0 when it cannot be read.
int cubeFileSize(const QString& path);

// The built-in looks' alias table ("<lut folder>/aliases": GUID text and a path relative to
// the lut folder, one pair a line): the alias of `hashedText` when the file at `fullPath`
// lies in the built-in lut folder and the table lists it, else an empty string.
QString builtInLookAlias(const QString& hashedText, const QString& fullPath);

Q_DECLARE_METATYPE(Look*)
