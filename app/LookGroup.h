// A named, ordered group of looks shown as one collapsible section, and one look description
// file ("localize.xml", root "looks") with its groups. Groups made here have no parent and live
// for the run; a group never deletes its looks except the one removeLook takes out.
#pragma once

#include "ExpandableGroup.h"
#include "Look.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

class LookGroup : public ExpandableGroup {
    Q_OBJECT
public:
    explicit LookGroup(QObject* parent = nullptr);
    // A group named `name` under the key "user" (the favourites group).
    LookGroup(QString name, QObject* parent);

    QString name(QString lang = QString()) const override;
    QMap<QString, QString> names() const { return m_names; }
    QList<Look*> looks() const { return m_looks; }

    void appendLook(Look* look);
    // Removes and deletes the look that `index` carries (role Qt::UserRole + 1); nothing when
    // this group does not hold it.
    void removeLook(QModelIndex index);

    // A "group" element: names and looks. The base folder is absolute, the relative folder is
    // the description file's folder relative to it, the prefix goes before the hashed path.
    static LookGroup* fromXml(QXmlStreamReader& reader, QString baseFolder, QString relativeFolder,
                              QString guidPrefix);
    void readNames(QXmlStreamReader& reader);
    // The ".cube" files directly in base folder + "/" + relative folder, any letter case.
    static LookGroup* fromPath(QString baseFolder, QString relativeFolder, QString guidPrefix);

    void toXml(QXmlStreamWriter& writer) const;
    void writeNames(QXmlStreamWriter& writer) const;

signals:
    void lookAdded(Look* look);
    void lookRemoved(QModelIndex index);

private:
    QMap<QString, QString> m_names;
    QList<Look*> m_looks;
};

Q_DECLARE_METATYPE(LookGroup*)

class LookFile {
public:
    // Never null; without groups when the file cannot be opened, with the groups read before
    // the first XML error otherwise.
    static LookFile* fromFile(QString filePath, QString baseFolder, QString guidPrefix);
    // Writes the groups as a description file; false when it could not be written whole (the
    // file at `path` is then left as it was).
    bool save(QString path) const;

    QList<LookGroup*> groups() const { return m_groups; }
    QString filePath() const { return m_filePath; }

private:
    QList<LookGroup*> m_groups;
    QString m_filePath;
};
