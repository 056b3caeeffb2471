#pragma once
// A named, ordered list of metadata fields chosen from the field tree. Each member is named by
// the field key and stands for its tree node by the path ";" + key.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CIptcData;

class CIptcDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QStringList iptcDataList READ iptcDataList WRITE setIptcDataList)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded)
public:
    explicit CIptcDataSet(QString name);
    explicit CIptcDataSet(const CIptcDataSet* other);
    ~CIptcDataSet() override;

    static CIptcDataSet* createIptcDataSet();

    QString name() const { return m_name; }
    void setName(QString name) { m_name = name; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool on) { m_isExpanded = on; }

    const QList<CIptcData*>& members() const { return m_members; }
    int memberCount() const { return m_members.size(); }
    int indexOf(const CIptcData* member) const { return m_members.indexOf(const_cast<CIptcData*>(member)); }

    QStringList iptcDataList() const;
    void setIptcDataList(QStringList paths);
    // The objects become members (owned); others are skipped.
    void addIptcData(QList<QObject*> objects, int row);
    CIptcData* findIptcData(QString path) const;
    bool removeIptcData(CIptcData* member);
    void removeIptcData(QList<CIptcData*>& members);

private:
    QString m_name;
    bool m_isExpanded = false;
    QList<CIptcData*> m_members;
};
