#pragma once
// One level of a keyword hierarchy. The tree owns its nodes through the children lists, never
// through QObject parenthood; a node's place is written as a path of ";"-joined levels below the
// unnamed root (";Animals;Dogs").

#include "Keywords/ITreeObject.h"

#include <QKeySequence>
#include <QList>
#include <QMultiMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class CKeywordAction;
class CKeywordSet;

class CKeyword : public ITreeObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(bool isPrivate READ isPrivate WRITE setPrivate)
    Q_PROPERTY(QString path READ path WRITE setInternalPath)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded)
    Q_PROPERTY(QKeySequence hotkey READ hotkey WRITE setHotkey)
public:
    // The parent is only recorded: the keyword is not added to its children.
    CKeyword(QString name, CKeyword* parent, bool isPrivate);
    // A deep copy without parent, action or set list.
    explicit CKeyword(CKeyword* other);
    // Deletes the subtree and the action; callers take the keyword out of its parent first.
    ~CKeyword() override;

    static CKeyword* createKeyword();
    // Meant for a keyword without children: the copied children are appended.
    void copy(CKeyword* other);

    int childCount() const override { return m_children.size(); }
    ITreeObject* child(int index) const override;
    void addChild(ITreeObject* child, int index) override;
    int row() const override;
    ITreeObject* parent() const override { return m_parent; }

    CKeyword* parentKeyword() const { return m_parent; }
    void setParent(CKeyword* parent) { m_parent = parent; }
    CKeyword* childKeyword(int index) const { return static_cast<CKeyword*>(child(index)); }
    const QList<CKeyword*>& children() const { return m_children; }

    void addChildren(QList<CKeyword*> list, int index);
    void addChildren(QList<QObject*> list, int index);
    CKeyword* takeChild(CKeyword* child);
    void removeChild(CKeyword* child);
    void updateChildName(CKeyword* child, QString newName);
    QList<CKeyword*> findChild(QString name) const;
    // Resolves split levels below this keyword; `segments` loses its first element.
    CKeyword* find(QStringList& segments) const;
    bool isAncestorOf(const CKeyword* keyword) const;

    QString path() const;
    static void resetInternalPath(CKeyword* keyword);

    QString name() const { return m_name; }
    void setName(QString name);
    bool isPrivate() const { return m_isPrivate; }
    void setPrivate(bool on) { m_isPrivate = on; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool on) { m_isExpanded = on; }
    QKeySequence hotkey() const { return m_hotkey; }
    void setHotkey(QKeySequence hotkey) { m_hotkey = hotkey; }
    // Null until a file, a drop, a command or resetInternalPath records one.
    QString internalPath() const { return m_internalPath; }
    void setInternalPath(QString path) { m_internalPath = path; }

    // The set that holds this keyword as an entry; null in the tree.
    CKeywordSet* owningSet() const { return m_owningSet; }
    void setOwningSet(CKeywordSet* set) { m_owningSet = set; }
    // The sets that hold an entry for this tree keyword, each once.
    const QList<CKeywordSet*>& sets() const { return m_sets; }
    void addSet(CKeywordSet* set);
    void removeSet(CKeywordSet* set);

    CKeywordAction* action() const { return m_action; }
    // Takes the action over; the previous one is deleted.
    void setAction(CKeywordAction* action);

private:
    QString m_name;
    bool m_isPrivate = false;
    bool m_isExpanded = false;
    QKeySequence m_hotkey;
    QList<CKeyword*> m_children;
    QList<CKeywordSet*> m_sets;
    QString m_internalPath;
    // Guarded: a set entry refers to a tree keyword's parent without being its child.
    QPointer<CKeyword> m_parent;
    CKeywordSet* m_owningSet = nullptr;
    CKeywordAction* m_action = nullptr;
    QMultiMap<QString, CKeyword*> m_nameIndex;
};
