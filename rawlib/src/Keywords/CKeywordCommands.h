#pragma once
// The undoable changes of the keyword tree. A command never keeps a pointer to a tree keyword:
// it records paths and finds the keywords again at every run, and every run that inserts
// keywords inserts fresh copies of the command's own ones.

#include "Commands/BUndoStack.h"

#include <QKeySequence>
#include <QList>
#include <QString>

class CKeyword;
class CKeywordsController;
class QObject;

class CKeywordAddCmd : public BCommand {
public:
    // A new keyword named "New Keyword" (or the first free "New Keyword n") under `parent`.
    CKeywordAddCmd(CKeywordsController* controller, CKeyword* parent);
    // Dropped keywords (taken over) under `parent` at `row` (-1: at the end).
    CKeywordAddCmd(CKeywordsController* controller, CKeyword* parent, const QList<QObject*>& objects, int row);
    ~CKeywordAddCmd() override;

    bool undo() override;
    bool redo() override;
    virtual bool isValid() const { return m_valid; }

private:
    CKeywordsController* m_controller;
    QString m_parentPath;
    QList<CKeyword*> m_templates;
    int m_row = -1;
    bool m_beginEdit = false;
    bool m_valid = true;
};

class CKeywordMoveCmd : public BCommand {
public:
    // `objects` (taken over) are copies standing for tree keywords through their internal paths.
    CKeywordMoveCmd(CKeywordsController* controller, CKeyword* parent, const QList<QObject*>& objects, int row);
    ~CKeywordMoveCmd() override;

    bool undo() override;
    bool redo() override;
    virtual bool isValid() const { return m_valid; }

private:
    CKeywordsController* m_controller;
    QString m_parentPath;
    QList<CKeyword*> m_copies;
    QList<int> m_oldRows;
    int m_row = -1;
    bool m_valid = true;
};

class CKeywordNameCmd : public BCommand {
public:
    CKeywordNameCmd(CKeywordsController* controller, const CKeyword* keyword, QString name);
    bool undo() override;
    bool redo() override;

private:
    CKeywordsController* m_controller;
    QString m_oldPath;
    QString m_newName;
};

class CKeywordPrivateCmd : public BCommand {
public:
    CKeywordPrivateCmd(CKeywordsController* controller, QString path, bool isPrivate);
    bool undo() override;
    bool redo() override;

private:
    CKeywordsController* m_controller;
    QString m_path;
    bool m_isPrivate;
};

class CKeywordHotkeyCmd : public BCommand {
public:
    CKeywordHotkeyCmd(CKeywordsController* controller, QString path, QKeySequence hotkey);
    bool undo() override;
    bool redo() override;

private:
    CKeywordsController* m_controller;
    QString m_path;
    QKeySequence m_hotkey;
    QKeySequence m_oldHotkey;
};

class CKeywordRemoveCmd : public BCommand {
public:
    CKeywordRemoveCmd(CKeywordsController* controller, const QList<CKeyword*>& keywords);
    ~CKeywordRemoveCmd() override;

    bool undo() override;
    bool redo() override;
    // The keywords none of whose ancestors is in the list, in order.
    static QList<CKeyword*> pruneKeywords(const QList<CKeyword*>& keywords);

private:
    CKeywordsController* m_controller;
    QList<CKeyword*> m_snapshots;
    QStringList m_parentPaths;
    QList<int> m_rows;
};
