#pragma once
// One metadata field of the field tree (a node under the unnamed root, named by its field key
// and shown with a label such as "IPTC:Headline"), or a member of a metadata set that stands for
// such a node by its path (";Headline").

#include "Keywords/ITreeObject.h"

#include <QList>
#include <QMultiMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class CIptcDataSet;

class CIptcData : public ITreeObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString path READ path WRITE setInternalPath)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded)
public:
    // The parent is only recorded; the flag is the keyword's private flag and is not used here.
    CIptcData(QString name, CIptcData* parent, bool unused = false);
    // A deep copy without parent and without display label.
    explicit CIptcData(CIptcData* other);
    ~CIptcData() override;

    static CIptcData* createIptcData();

    int childCount() const override { return m_children.size(); }
    ITreeObject* child(int index) const override;
    void addChild(ITreeObject* child, int index) override;
    int row() const override;
    ITreeObject* parent() const override { return m_parent; }

    CIptcData* parentData() const { return m_parent; }
    void setParent(CIptcData* parent) { m_parent = parent; }
    CIptcData* childData(int index) const { return static_cast<CIptcData*>(child(index)); }
    void addChildren(QList<CIptcData*> list, int row);
    // Every child, deleted with its subtree.
    void clearChildren();
    QList<CIptcData*> findChild(QString name) const;
    // Resolves split levels below this node; `names` loses its first element.
    CIptcData* find(QStringList& names) const;

    QString name() const { return m_name; }
    void setName(QString name);
    QString displayLabel() const { return m_displayLabel; }
    void setDisplayLabel(QString label) { m_displayLabel = label; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool on) { m_isExpanded = on; }
    QString path() const;
    QString internalPath() const { return m_internalPath; }
    void setInternalPath(QString path) { m_internalPath = path; }
    CIptcDataSet* owningSet() const { return m_owningSet; }
    void setOwningSet(CIptcDataSet* set) { m_owningSet = set; }

private:
    QString m_name;
    QString m_displayLabel;
    bool m_isExpanded = false;
    QList<CIptcData*> m_children;
    QString m_internalPath;
    // Guarded: a set member refers to its tree node's parent without being its child.
    QPointer<CIptcData> m_parent;
    CIptcDataSet* m_owningSet = nullptr;
    QMultiMap<QString, CIptcData*> m_nameIndex;
};
