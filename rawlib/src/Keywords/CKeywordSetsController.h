#pragma once
// The owner of all keyword sets: it keeps them in step with the keyword tree, stores them in the
// per-language "keywordSets.xml", carries out the set commands and puts a set's keywords on the
// target images.

#include "Keywords/KeywordSupport.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CKeyword;
class CKeywordManagerWidget;
class CKeywordSet;
class CKeywordsController;

class CKeywordSetsController : public QObject {
    Q_OBJECT
public:
    static const char* fileName() { return "keywordSets.xml"; }

    explicit CKeywordSetsController(CKeywordsController* keywords);
    ~CKeywordSetsController() override;

    virtual void setView(CKeywordManagerWidget* view);
    virtual CKeywordManagerWidget* managerView();
    virtual int row(const CKeywordSet* set) const;
    virtual CKeywordSet* getSet(int row) const;
    virtual int setCount();
    virtual bool containsSet(QString name);
    virtual CKeywordSet* findSet(QString name);

    // Requests: each pushes an undoable command. The adds take over the objects of their own
    // class, refused or not; any other object stays with the caller.
    virtual bool addKeywords(const QList<QObject*>& objects, CKeywordSet* set, int row);
    // Entries are neither moved nor removed by dragging: false. These and moveSets take nothing over.
    virtual bool moveKeywords(const QList<QObject*>& objects, CKeywordSet* set, int row);
    virtual bool removeKeywords(const QList<QObject*>& objects);
    virtual bool addSets(const QList<QObject*>& objects, int row);
    virtual bool moveSets(const QList<QObject*>& objects, int row);
    virtual void setName(CKeywordSet* set, QString name);
    virtual void setHotkey(CKeywordSet* set, QKeySequence hotkey);
    virtual void beginEdit(CKeywordSet* set);

public Q_SLOTS:
    virtual void addSet();
    virtual void removeSets();
    virtual bool saveSets();
    virtual void updateKeywordName(const CKeyword* pKeyword, QString sOldName);
    virtual void updateKeywordHotkey(const CKeyword* pKeyword);
    virtual void updateKeywordPath(const CKeyword* pKeyword, QString sOldPath);
    virtual void keywordDeleted(QString sPath);

public:
    // Carried out by the commands; not recorded for undo.
    virtual void doAddSet(CKeywordSet* set, int row);
    virtual bool doRemoveSet(CKeywordSet* set);
    virtual bool doMoveSet(CKeywordSet* set, int row);
    virtual bool doMoveSets(const QList<CKeywordSet*>& sets, int row);
    virtual bool doAddKeywords(const QList<QObject*>& objects, CKeywordSet* set, int row);
    virtual bool doRemoveKeyword(QString setName, QString path);
    virtual void setItemName(CKeywordSet* set, QString name);
    virtual void setItemHotkey(CKeywordSet* set, QKeySequence hotkey);

    virtual bool loadSets();
    virtual void synchronizeKeywords();
    virtual void synchronizeSet(CKeywordSet* set);

    // In set order, the first entry of each set with that path.
    QList<CKeyword*> findKeywords(QString path);
    // The sets widget (a QObject with the slot activateSet(const CKeywordSet*)) gets the hotkeys.
    void registerActions(QObject* setsWidget);
    // Keyword paths without their leading ";", separated by ", "; "-" asks for a removal.
    void postKeywords(QString text);

Q_SIGNALS:
    void setCountChanged(int n);
    void setNameChanged(CKeywordSet* pSet, QString sName);
    void hotkeyChanged(CKeywordSet* pSet);

private:
    // The tree keywords' lists of the sets that hold them: one record per set, gone with the
    // last entry of that path in the set, and with the set.
    void unlinkEntry(CKeywordSet* set, const QString& path);
    void forgetSet(CKeywordSet* set);
    void destroySet(CKeywordSet* set);

    // The keyword set model, reached through the manager window once there is one.
    void modelBeginInsert(CKeywordSet* parent, int first, int last);
    void modelEndInsert();
    void modelBeginRemove(CKeywordSet* set);
    void modelBeginRemove(CKeyword* entry);
    void modelEndRemove();
    void modelSetChanged(CKeywordSet* set);
    void modelEntryChanged(CKeyword* entry);

    CKeywordManagerWidget* m_view = nullptr;
    CKeywordsController* m_keywords;
    QList<CKeywordSet*> m_sets;
    // The widget that last registered the hotkey actions.
    QPointer<QObject> m_setsWidget;
    // The file as it was when it did not load, kept from being written over.
    KeywordSupport::UnreadFile m_unreadFile;
};
