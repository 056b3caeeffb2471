#pragma once
// Undoable commands and the stack that runs them: a pushed command runs at once and is kept
// for undo and redo; consecutive commands of one kind merge, macros group commands, old
// commands fall off an undo limit, and a clean mark follows the saved state. Commands report
// failure: a failed first run throws the command away, a failed undo or redo leaves the stack
// where it was.

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>

class BUndoCommandPrivate;
class BUndoStackPrivate;

class BUndoCommand
{
public:
    explicit BUndoCommand(BUndoCommand* parent = nullptr);
    explicit BUndoCommand(const QString& text, BUndoCommand* parent = nullptr);
    virtual ~BUndoCommand();
    BUndoCommand(const BUndoCommand&) = delete;
    BUndoCommand& operator=(const BUndoCommand&) = delete;

    // Children last to first (undo) or first to last (redo); every child runs even after one
    // failed, and the answer is the AND of theirs.
    virtual bool undo();
    virtual bool redo();
    // -1: never merged.
    virtual int id() const;
    // Asked of the older command with the newer one, after the newer one ran; true when the
    // older one now stands for both and the newer one may go.
    virtual bool mergeWith(const BUndoCommand* other);

    QString text() const;
    void setText(const QString& text);
    int childCount() const;
    const BUndoCommand* child(int index) const;

private:
    friend class BUndoStack;
    friend class BUndoStackPrivate;
    BUndoCommandPrivate* d;
};

// The base of the library's concrete commands: a top-level command with an empty text.
class BCommand : public BUndoCommand
{
public:
    BCommand() : BUndoCommand() {}
};

// An action whose text is a fixed prefix followed by the stack's undo or redo text.
class BUndoAction : public QAction
{
    Q_OBJECT
public:
    BUndoAction(const QString& prefix, QObject* parent = nullptr);

public Q_SLOTS:
    void setPrefixedText(const QString& text);

private:
    QString m_prefix;
};

class BUndoStack : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive)
    Q_PROPERTY(int undoLimit READ undoLimit WRITE setUndoLimit)
public:
    explicit BUndoStack(QObject* parent = nullptr);
    ~BUndoStack() override;

    // Takes the command; false (and the command deleted) when its first run failed.
    bool push(BUndoCommand* cmd);
    void clear();

    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    int count() const;
    int index() const;
    int cleanIndex() const;
    bool isClean() const;
    const BUndoCommand* command(int index) const;
    QString text(int index) const;

    void beginMacro(const QString& text);
    void endMacro();

    void setUndoLimit(int limit);
    int undoLimit() const;

    QAction* createUndoAction(QObject* parent, const QString& prefix = QString()) const;
    QAction* createRedoAction(QObject* parent, const QString& prefix = QString()) const;

    // There are no groups of stacks: always active.
    bool isActive() const { return true; }

public Q_SLOTS:
    void setClean();
    void setIndex(int idx);
    void undo();
    void redo();
    void setActive(bool active = true);

Q_SIGNALS:
    void indexChanged(int idx);
    void cleanChanged(bool clean);
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoTextChanged(QString undoText);
    void redoTextChanged(QString redoText);
    void redoFailed(const BUndoCommand* cmd);
    void undoFailed(const BUndoCommand* cmd);

private:
    friend class BUndoStackPrivate;
    BUndoStackPrivate* d;
};
