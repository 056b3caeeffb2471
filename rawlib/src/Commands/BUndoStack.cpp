/*
 * Keeps one list of commands split by an index: those below it are done, those from it upwards are
 * undone. A pushed command runs before the list is touched, then merges into its predecessor,
 * joins the open macro or goes on the list. Apart from clear() and the trimming to the limit, the
 * index moves through the private setIndex(), whose signals keep the undo and redo actions up to
 * date. An open macro is already on the list but not yet counted in the index, and undo, redo and
 * clean marking are refused until endMacro().
 */
#include "Commands/BUndoStack.h"

#include "Commands/Commander.h"

#include <QCoreApplication>
#include <QKeySequence>

class BUndoCommandPrivate
{
public:
    // Owned, and kept in run order. The stack appends to a macro's list directly.
    QList<BUndoCommand*> children;
    QString text;
};

// ---------------------------------------------------------------- BUndoCommand

BUndoCommand::BUndoCommand(BUndoCommand* parent) : d(new BUndoCommandPrivate)
{
    // The parent takes ownership and nothing removes a child from its list again, so a child must
    // not also be deleted by itself.
    if (parent)
        parent->d->children.append(this);
}

BUndoCommand::BUndoCommand(const QString& text, BUndoCommand* parent) : BUndoCommand(parent)
{
    setText(text);
}

BUndoCommand::~BUndoCommand()
{
    qDeleteAll(d->children);
    delete d;
}

bool BUndoCommand::undo()
{
    bool ok = true;
    // The call stands left of && so that an earlier failure cannot short-circuit it; with the
    // operands swapped, the children after a failed one would not be undone.
    for (int i = d->children.size() - 1; i >= 0; --i)
        ok = d->children.at(i)->undo() && ok;
    return ok;
}

bool BUndoCommand::redo()
{
    bool ok = true;
    for (BUndoCommand* c : qAsConst(d->children))
        ok = c->redo() && ok;
    return ok;
}

int BUndoCommand::id() const
{
    return -1;
}

bool BUndoCommand::mergeWith(const BUndoCommand*)
{
    return false;
}

QString BUndoCommand::text() const
{
    return d->text;
}

void BUndoCommand::setText(const QString& text)
{
    d->text = text;
}

int BUndoCommand::childCount() const
{
    return d->children.size();
}

const BUndoCommand* BUndoCommand::child(int index) const
{
    return index >= 0 && index < d->children.size() ? d->children.at(index) : nullptr;
}

// ---------------------------------------------------------------- BUndoAction

BUndoAction::BUndoAction(const QString& prefix, QObject* parent) : QAction(parent), m_prefix(prefix) {}

void BUndoAction::setPrefixedText(const QString& text)
{
    QString s = m_prefix;
    // The space needs text on both sides: Undo and Crop give "Undo Crop", while an empty text
    // leaves plain "Undo" without a trailing blank.
    if (!m_prefix.isEmpty() && !text.isEmpty())
        s += QLatin1Char(' ');
    s += text;
    setText(s);
}

// ---------------------------------------------------------------- BUndoStack

class BUndoStackPrivate
{
public:
    explicit BUndoStackPrivate(BUndoStack* owner) : owner(owner) {}

    // Moves the index and, with clean true, puts the clean mark on it. The clean state is compared
    // before and after, so cleanChanged goes out just when it flips; setClean() passes the current
    // index and so moves the mark without the index signals.
    void setIndex(int idx, bool clean)
    {
        const bool wasClean = index == cleanIndex;
        if (idx != index) {
            // Stored first, because the flags and texts sent below are worked out from it.
            index = idx;
            emit owner->indexChanged(index);
            emit owner->canUndoChanged(owner->canUndo());
            emit owner->undoTextChanged(owner->undoText());
            emit owner->canRedoChanged(owner->canRedo());
            emit owner->redoTextChanged(owner->redoText());
        }
        if (clean)
            cleanIndex = index;
        const bool isClean = index == cleanIndex;
        if (isClean != wasClean)
            emit owner->cleanChanged(isClean);
    }

    // Deletes the oldest commands beyond the limit; 0 or less means no limit. Callers run it after
    // appending and before advancing the index: with limit 3, index 3 and a fourth command just
    // added, n is 1, the index drops to 2 and the caller's step brings it back to 3.
    void checkUndoLimit()
    {
        if (undoLimit <= 0 || !macroStack.isEmpty() || undoLimit >= commands.size())
            return;
        const int n = commands.size() - undoLimit;
        for (int i = 0; i < n; ++i)
            delete commands.takeFirst();
        index -= n;
        // A mark on a state that can no longer be reached becomes -1. With n 1, mark 0 is lost and
        // mark 3 becomes 2.
        if (cleanIndex != -1)
            cleanIndex = cleanIndex < n ? -1 : cleanIndex - n;
    }

    // Drops the undone commands above the index.
    void dropUndone()
    {
        while (commands.size() > index)
            delete commands.takeLast();
        // The clean state lay among the commands just dropped, so no index stands for it any more.
        if (cleanIndex > index)
            cleanIndex = -1;
    }

    QList<BUndoCommand*> commands;
    QList<BUndoCommand*> macroStack;
    int index = 0;
    int cleanIndex = 0;
    int undoLimit = 0;
    BUndoStack* owner;
};

BUndoStack::BUndoStack(QObject* parent) : QObject(parent), d(new BUndoStackPrivate(this)) {}

BUndoStack::~BUndoStack()
{
    // Must come before d is deleted: clear() works on it, and slots on its signals may ask the
    // stack for its state.
    clear();
    delete d;
}

bool BUndoStack::push(BUndoCommand* cmd)
{
    // Running before dropUndone() means that a command that fails leaves the undone commands
    // available for redo.
    if (!cmd->redo()) {
        delete cmd;
        return false;
    }
    const bool inMacro = !d->macroStack.isEmpty();
    BUndoCommand* current = nullptr;
    if (!inMacro) {
        if (d->index > 0)
            current = d->commands.at(d->index - 1);
        d->dropUndone();
    } else {
        BUndoCommand* macro = d->macroStack.last();
        // The first command of a macro has no predecessor inside the group, and one from before
        // the macro must not absorb it.
        if (macro->d->children.isEmpty()) {
            macro->d->children.append(cmd);
            return true;
        }
        current = macro->d->children.last();
    }

    // Outside a macro nothing is merged into the command at the clean mark: the index would stay
    // where it is and the stack would still report clean although the state had changed.
    if (current && current->id() != -1 && current->id() == cmd->id() && (inMacro || d->index != d->cleanIndex) &&
        current->mergeWith(cmd)) {
        delete cmd;
        // The index has not moved, so setIndex() would stay silent, yet the merged command may
        // have a new text and undone commands may have been dropped.
        if (!inMacro) {
            emit indexChanged(d->index);
            emit canUndoChanged(canUndo());
            emit undoTextChanged(undoText());
            emit canRedoChanged(canRedo());
            emit redoTextChanged(redoText());
        }
        return true;
    }

    if (!inMacro) {
        d->commands.append(cmd);
        d->checkUndoLimit();
        d->setIndex(d->index + 1, false);
    } else {
        d->macroStack.last()->d->children.append(cmd);
    }
    return true;
}

void BUndoStack::clear()
{
    if (d->commands.isEmpty())
        return;
    const bool wasClean = isClean();
    // These pointers are owned by the command list or by an enclosing macro, so they are forgotten
    // here and not deleted.
    d->macroStack.clear();
    qDeleteAll(d->commands);
    d->commands.clear();
    d->index = 0;
    d->cleanIndex = 0;
    emit indexChanged(0);
    emit canUndoChanged(false);
    emit undoTextChanged(QString());
    emit canRedoChanged(false);
    emit redoTextChanged(QString());
    if (!wasClean)
        emit cleanChanged(true);
}

bool BUndoStack::canUndo() const
{
    return d->macroStack.isEmpty() && d->index > 0;
}

bool BUndoStack::canRedo() const
{
    return d->macroStack.isEmpty() && d->index < d->commands.size();
}

QString BUndoStack::undoText() const
{
    return canUndo() ? d->commands.at(d->index - 1)->text() : QString();
}

QString BUndoStack::redoText() const
{
    return canRedo() ? d->commands.at(d->index)->text() : QString();
}

int BUndoStack::count() const
{
    return d->commands.size();
}

int BUndoStack::index() const
{
    return d->index;
}

int BUndoStack::cleanIndex() const
{
    return d->cleanIndex;
}

bool BUndoStack::isClean() const
{
    // Inside a macro commands have already run without the index showing it, so the stack does not
    // count as clean.
    return d->macroStack.isEmpty() && d->cleanIndex == d->index;
}

const BUndoCommand* BUndoStack::command(int index) const
{
    return index >= 0 && index < d->commands.size() ? d->commands.at(index) : nullptr;
}

QString BUndoStack::text(int index) const
{
    return index >= 0 && index < d->commands.size() ? d->commands.at(index)->text() : QString();
}

// Opens a group that later pushes fill. The outermost macro goes on the list at once, with the
// index left below it; a nested one becomes a child of the macro around it and sends no signals.
void BUndoStack::beginMacro(const QString& text)
{
    BUndoCommand* macro = new BUndoCommand(text);
    if (d->macroStack.isEmpty()) {
        d->dropUndone();
        d->commands.append(macro);
    } else {
        d->macroStack.last()->d->children.append(macro);
    }
    d->macroStack.append(macro);
    if (d->macroStack.size() == 1) {
        emit canUndoChanged(false);
        emit undoTextChanged(QString());
        emit canRedoChanged(false);
        emit redoTextChanged(QString());
    }
}

void BUndoStack::endMacro()
{
    if (d->macroStack.isEmpty()) {
        qWarning("BUndoStack::endMacro(): no matching beginMacro()");
        return;
    }
    d->macroStack.removeLast();
    // Closing a nested macro changes nothing outside; the outermost one becomes a single undo
    // step, even if it has no children.
    if (d->macroStack.isEmpty()) {
        d->checkUndoLimit();
        d->setIndex(d->index + 1, false);
    }
}

void BUndoStack::setUndoLimit(int limit)
{
    if (!d->commands.isEmpty()) {
        qWarning("BUndoStack::setUndoLimit(): an undo limit can only be set when the stack is empty");
        return;
    }
    if (limit != d->undoLimit)
        d->undoLimit = limit;
}

int BUndoStack::undoLimit() const
{
    return d->undoLimit;
}

// The connections are made by signature text that Qt checks at run time, so a renamed signal or
// slot would still compile but no longer connect.
QAction* BUndoStack::createUndoAction(QObject* parent, const QString& prefix) const
{
    const QString p = prefix.isEmpty() ? tr("Undo") : prefix;
    BUndoAction* action = new BUndoAction(p, parent);
    action->setEnabled(false);
    action->setPrefixedText(undoText());
    action->setShortcut(QKeySequence(QObject::tr("Ctrl+Z")));
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(this, SIGNAL(canUndoChanged(bool)), action, SLOT(setEnabled(bool)));
    connect(this, SIGNAL(undoTextChanged(QString)), action, SLOT(setPrefixedText(QString)));
    connect(action, SIGNAL(triggered()), this, SLOT(undo()));
    return action;
}

QAction* BUndoStack::createRedoAction(QObject* parent, const QString& prefix) const
{
    const QString p = prefix.isEmpty() ? tr("Redo") : prefix;
    BUndoAction* action = new BUndoAction(p, parent);
    action->setEnabled(false);
    action->setPrefixedText(redoText());
    action->setShortcut(QKeySequence(QObject::tr("Ctrl+Y")));
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(this, SIGNAL(canRedoChanged(bool)), action, SLOT(setEnabled(bool)));
    connect(this, SIGNAL(redoTextChanged(QString)), action, SLOT(setPrefixedText(QString)));
    connect(action, SIGNAL(triggered()), this, SLOT(redo()));
    return action;
}

void BUndoStack::setClean()
{
    if (!d->macroStack.isEmpty()) {
        qWarning("BUndoStack::setClean(): cannot set clean in the middle of a macro");
        return;
    }
    d->setIndex(d->index, true);
}

void BUndoStack::setIndex(int idx)
{
    if (!d->macroStack.isEmpty()) {
        qWarning("BUndoStack::setIndex(): cannot set index in the middle of a macro");
        return;
    }
    // Targets out of range are clamped: with 4 commands, 9 becomes 4 and -2 becomes 0.
    const int target = qBound(0, idx, d->commands.size());
    int i = d->index;
    bool ok = true;
    while (i < target && ok)
        ok = d->commands.at(i++)->redo();
    while (i > target && ok)
        ok = d->commands.at(--i)->undo();
    d->setIndex(i, false);
}

void BUndoStack::undo()
{
    if (d->index == 0)
        return;
    if (!d->macroStack.isEmpty()) {
        qWarning("BUndoStack::undo(): cannot undo in the middle of a macro");
        return;
    }
    // Read before the index moves, after which undoText() would name the command below.
    QString message = tr("Undo: ") + undoText();
    BUndoCommand* cmd = d->commands.at(d->index - 1);
    if (cmd->undo()) {
        d->setIndex(d->index - 1, false);
    } else {
        message += tr(" Failed");
        emit undoFailed(cmd);
    }
    Commander::instance()->showMessage(message, 1.0, false);
}

void BUndoStack::redo()
{
    if (d->index == d->commands.size())
        return;
    if (!d->macroStack.isEmpty()) {
        qWarning("BUndoStack::redo(): cannot redo in the middle of a macro");
        return;
    }
    // Read before the index moves, after which redoText() would name the following command.
    QString message = redoText();
    BUndoCommand* cmd = d->commands.at(d->index);
    if (cmd->redo()) {
        d->setIndex(d->index + 1, false);
    } else {
        message += tr(" Failed");
        emit redoFailed(cmd);
    }
    Commander::instance()->showMessage(message, 1.0, false);
}

void BUndoStack::setActive(bool)
{
}
