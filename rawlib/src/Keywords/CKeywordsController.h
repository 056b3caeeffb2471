#pragma once
// The owner of the library's one keyword tree and the only place where it changes. It reads the
// tree from the keywords file of the interface language and writes it back on request, turns
// edits into undoable commands and carries them out when they run, keeps one shortcut action per
// keyword with a hotkey, puts keywords on the target images, and tells the keyword sets about
// renamed, moved, deleted and re-keyed keywords.

#include "Keywords/KeywordSupport.h"

#include <QCompleter>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CKeyword;
class CKeywordCompleter;
class CKeywordManagerWidget;

class CKeywordsController : public QObject {
    Q_OBJECT
public:
    static const char* fileName() { return "keywords.xml"; }

    CKeywordsController();
    ~CKeywordsController() override;

    virtual CKeyword* getRoot();
    virtual void setView(CKeywordManagerWidget* view);
    virtual CKeywordManagerWidget* view();

    // Requests: each pushes an undoable command.
    virtual void setKeywordName(const CKeyword* keyword, QString name);
    virtual void setKeywordPrivate(QString path, bool isPrivate);
    virtual void setKeywordHotkey(QString path, QKeySequence hotkey);
    // Both take over the keyword objects, refused or not (false); any other object stays with the caller.
    virtual bool addKeywords(const QList<QObject*>& objects, CKeyword* parent, int row);
    virtual bool moveKeywords(const QList<QObject*>& objects, CKeyword* parent, int row);
    // Not undoable; keywords found by their internal paths.
    virtual bool removeKeywords(const QList<QObject*>& objects);

    virtual void applyKeyword(CKeyword* keyword);
    virtual void applyKeywords(QString text);

    // "" gives the root; ";Animals;Dogs" and "Animals;Dogs" name the same keyword.
    virtual CKeyword* findKeyword(QString path);
    virtual CKeywordCompleter* createCompleter(QObject* parent);
    virtual void beginEdit(CKeyword* keyword);

public Q_SLOTS:
    virtual void addKeyword();
    virtual void addChildKeyword();
    virtual void removeKeyword();
    // A null path is the keywords file of the interface language.
    virtual bool saveKeywords(QString path);
    bool saveKeywords() { return saveKeywords(QString()); }

public:
    virtual void pushAddKeyword(CKeyword* parent);
    virtual void pushRemoveKeywords(QList<CKeyword*> keywords);

    // Carried out by the commands: they tell the model and the keyword sets, and push nothing.
    virtual void doAddKeywords(CKeyword* parent, QList<CKeyword*>& keywords, int row);
    virtual void doRemoveKeywords(QStringList& paths);
    virtual bool doMoveKeyword(CKeyword* newParent, CKeyword* keyword, int row);
    virtual bool doMoveKeywords(CKeyword* newParent, QList<CKeyword*>& keywords, int row);
    virtual void setItemName(CKeyword* keyword, QString name);
    virtual void setItemPrivate(CKeyword* keyword, bool isPrivate);
    virtual void setItemHotkey(CKeyword* keyword, QKeySequence hotkey);

    virtual bool loadKeywords();
    virtual void registerActions(CKeyword* keyword);
    virtual void postKeywordPathChanged(CKeyword* keyword, CKeyword* newParent);
    virtual void postKeywordDeleted(CKeyword* keyword);

Q_SIGNALS:
    void keywordNameChanged(const CKeyword* pKeyword, QString sOldName);
    void keywordHotkeyChanged(const CKeyword* pKeyword);
    void keywordPathChanged(const CKeyword* pKeyword, QString sOldPath);
    void keywordDeleted(QString sPath);

private:
    // The keyword model and the manager window's tree are told here once a view is set; the
    // view comes with the keyword manager, and until then there is no one to tell.
    void modelChanged(CKeyword* keyword);
    void modelBeginInsert(CKeyword* parent, int first, int last);
    void modelEndInsert();
    void modelBeginRemove(CKeyword* keyword);
    void modelEndRemove();
    QList<CKeyword*> selectedKeywords();

    CKeyword* m_root = nullptr;
    CKeywordManagerWidget* m_view = nullptr;
    // The file as it was when it did not load, kept from being written over.
    KeywordSupport::UnreadFile m_unreadFile;
};

// Offers keyword paths while the user types; levels are separated by ";".
class CKeywordCompleter : public QCompleter {
    Q_OBJECT
public:
    explicit CKeywordCompleter(QObject* parent = nullptr) : QCompleter(parent) {}
    QString pathFromIndex(const QModelIndex& index) const override;
    QStringList splitPath(const QString& path) const override;
};
