#pragma once
// A named, ordered list of keywords from the keyword tree, applied to the images with one click
// or with the set's hotkey. Each entry is a keyword copy that stands for a tree keyword by its
// path (";Places;Europe;Paris") and knows the set that holds it.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QAction>
#include <QPointer>
#include <QString>
#include <QStringList>

class CKeyword;
class CKeywordSetAction;

class CKeywordSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QStringList keywordList READ keywordList WRITE setKeywordList)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded)
    Q_PROPERTY(QKeySequence hotkey READ hotkey WRITE setHotkey)
public:
    explicit CKeywordSet(QString name);
    // Name, expansion, hotkey and copies of the entries; no action.
    explicit CKeywordSet(const CKeywordSet* other);
    ~CKeywordSet() override;

    static CKeywordSet* createKeywordSet();
    void copy(const CKeywordSet* other);

    QString name() const { return m_name; }
    void setName(QString name) { m_name = name; }
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool on) { m_isExpanded = on; }
    QKeySequence hotkey() const { return m_hotkey; }
    void setHotkey(QKeySequence hotkey) { m_hotkey = hotkey; }

    const QList<CKeyword*>& keywords() const { return m_keywords; }
    int keywordCount() const { return m_keywords.size(); }
    CKeyword* keyword(int index) const { return m_keywords.value(index); }
    int indexOf(const CKeyword* entry) const { return m_keywords.indexOf(const_cast<CKeyword*>(entry)); }

    void addKeyword(CKeyword* keyword);
    // The keyword objects themselves become entries; other objects are skipped.
    void addKeywords(QList<QObject*> objects, int row);
    CKeyword* findKeyword(QString path) const;
    // Every occurrence is taken out and destroyed; false when none was held.
    bool removeKeyword(CKeyword* keyword);
    bool removeKeyword(QString path);
    void removeKeywords(QList<CKeyword*>& keywords);

    QStringList keywordList() const;
    void setKeywordList(QStringList paths);

    CKeywordSetAction* action() const { return m_action; }
    // Takes the action over; the previous one is destroyed.
    void setAction(CKeywordSetAction* action);

private:
    QString m_name;
    bool m_isExpanded = false;
    QKeySequence m_hotkey;
    QList<CKeyword*> m_keywords;
    // Also destroyed with the sets widget, its parent object.
    QPointer<CKeywordSetAction> m_action;
};

// The hotkey of a set: a window action of the main window that brings the set into the keyword
// sets widget. The widget is its parent object and is asked through its slot
// activateSet(const CKeywordSet*).
class CKeywordSetAction : public QObject {
    Q_OBJECT
public:
    CKeywordSetAction(CKeywordSet* set, QObject* setsWidget);
    ~CKeywordSetAction() override;

    QAction* action() const { return m_action; }

public Q_SLOTS:
    virtual void trigger();

private:
    CKeywordSet* m_set;
    QPointer<QObject> m_widget;
    QPointer<QAction> m_action;
};
