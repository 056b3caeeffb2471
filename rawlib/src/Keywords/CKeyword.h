#pragma once
// One level of a keyword hierarchy; the tree owns its nodes through the children lists.

#include "ITreeObject.h"

#include <QList>
#include <QMultiMap>
#include <QString>

class CKeyword : public ITreeObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(bool isPrivate READ isPrivate WRITE setPrivate)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded)
public:
    // The parent is only recorded: the keyword is not added to its children.
    CKeyword(QString name, CKeyword* parent, bool isPrivate);
    ~CKeyword() override;

    int childCount() const override { return m_children.size(); }
    ITreeObject* child(int index) const override;
    void addChild(ITreeObject* child, int index) override;
    int row() const override;
    ITreeObject* parent() const override { return m_parent; }

    QString name() const { return m_name; }
    void setName(QString name) { m_name = name; }
    bool isPrivate() const { return m_isPrivate; }
    void setPrivate(bool on) { m_isPrivate = on; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool on) { m_isExpanded = on; }

private:
    QString m_name;
    bool m_isPrivate = false;
    bool m_isExpanded = false;
    QList<CKeyword*> m_children;
    CKeyword* m_parent = nullptr;
    QMultiMap<QString, CKeyword*> m_nameIndex;
};
