/*
 * Carries out and reverts the edits of the keyword tree through the controller. The constructors
 * record paths, rows and old values while the tree is still unchanged; redo() and undo() look the
 * keywords up again and, apart from the redo of a removal, return false when one they need is
 * gone. Commands that insert keep their own templates or snapshots, so they can run repeatedly.
 * The two commands for dropped objects check their input in the constructor; isValid() has to be
 * asked before they run, since redo() does not look at the result.
 */
#include "Keywords/CKeywordCommands.h"

#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordsController.h"

#include <QObject>
#include <QStringList>

namespace {
// The copies belong to the caller until the tree takes them, which is why redo() deletes them when
// the parent is gone.
QList<CKeyword*> freshCopies(const QList<CKeyword*>& keywords)
{
    QList<CKeyword*> copies;
    for (CKeyword* keyword : keywords)
        copies.append(new CKeyword(keyword));
    return copies;
}

// The path with its last level dropped (";Animals;Dogs" gives ";Animals", ";Animals" gives "").
QString parentPathOf(const QString& path)
{
    // KeepEmptyParts preserves the empty part before the leading ";"; without it the result would
    // be "Animals" instead of ";Animals". It also leaves at least one part for removeLast(), even
    // for an empty path.
    QStringList parts = path.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    parts.removeLast();
    return parts.join(QLatin1Char(';'));
}

bool nameTaken(const CKeyword* parent, const QString& name)
{
    return parent && !parent->findChild(name).isEmpty();
}
} // namespace

// ---- adding ----

CKeywordAddCmd::CKeywordAddCmd(CKeywordsController* controller, CKeyword* parent)
    : m_controller(controller), m_beginEdit(true)
{
    setText(QObject::tr("add keyword"));
    if (parent)
        m_parentPath = parent->path();
    const QString base = QObject::tr("New Keyword");
    QString name = base;
    // Counting starts at 2: with "New Keyword" and "New Keyword 2" already there, the loop stops
    // at "New Keyword 3".
    for (int n = 2; nameTaken(parent, name); ++n)
        name = base + QLatin1Char(' ') + QString::number(n);
    m_templates.append(new CKeyword(name, nullptr, false));
}

CKeywordAddCmd::CKeywordAddCmd(CKeywordsController* controller, CKeyword* parent, const QList<QObject*>& objects,
                               int row)
    : m_controller(controller), m_row(row)
{
    setText(objects.size() > 1 ? QObject::tr("add keywords") : QObject::tr("add keyword"));
    if (parent)
        m_parentPath = parent->path();
    m_valid = parent && !objects.isEmpty();
    // The loop goes on after a refusal, since the remaining keywords are taken over too and the
    // destructor has to delete them.
    for (QObject* object : objects) {
        auto* keyword = qobject_cast<CKeyword*>(object);
        if (!keyword) {
            // Not a keyword: not taken over, and nothing to add in its place.
            m_valid = false;
            continue;
        }
        m_templates.append(keyword);
        // A name already present under the parent is refused: undo() removes by path and could not
        // tell the two apart.
        if (nameTaken(parent, keyword->name()))
            m_valid = false;
    }
}

CKeywordAddCmd::~CKeywordAddCmd()
{
    qDeleteAll(m_templates);
}

bool CKeywordAddCmd::redo()
{
    QList<CKeyword*> copies = freshCopies(m_templates);
    CKeyword* parent = m_controller->findKeyword(m_parentPath);
    if (!parent) {
        qDeleteAll(copies);
        return false;
    }
    m_controller->doAddKeywords(parent, copies, m_row);
    // The pointer is used after the hand-over, so doAddKeywords has to keep the very objects it
    // was given.
    if (m_beginEdit && !copies.isEmpty())
        m_controller->beginEdit(copies.first());
    return true;
}

bool CKeywordAddCmd::undo()
{
    if (!m_controller->findKeyword(m_parentPath))
        return false;
    QStringList paths;
    // The inserted copies bear the names of the templates, so "Dogs" under ";Animals" is removed
    // as ";Animals;Dogs".
    for (CKeyword* keyword : m_templates)
        paths.append(m_parentPath + QLatin1Char(';') + keyword->name());
    m_controller->doRemoveKeywords(paths);
    return true;
}

// ---- moving ----

CKeywordMoveCmd::CKeywordMoveCmd(CKeywordsController* controller, CKeyword* parent, const QList<QObject*>& objects,
                                 int row)
    : m_controller(controller), m_row(row)
{
    setText(objects.size() > 1 ? QObject::tr("move keywords") : QObject::tr("move keyword"));
    if (parent)
        m_parentPath = parent->path();
    m_valid = parent && !objects.isEmpty();
    for (QObject* object : objects) {
        auto* copy = qobject_cast<CKeyword*>(object);
        if (!copy) {
            m_valid = false;
            continue;
        }
        m_copies.append(copy);
        // A keyword dropped onto its present parent finds its own name there, which makes the
        // command invalid as well.
        if (nameTaken(parent, copy->name()))
            m_valid = false;
        CKeyword* keyword = controller->findKeyword(copy->internalPath());
        // A keyword moved under itself or its own subtree would be lost with it.
        if (keyword && parent && (keyword == parent || keyword->isAncestorOf(parent)))
            m_valid = false;
        // Read before anything moves, and kept index for index with m_copies. A copy whose path
        // finds nothing gets -1 and does not make the command invalid; redo() then returns false.
        m_oldRows.append(keyword ? keyword->row() : -1);
    }
}

CKeywordMoveCmd::~CKeywordMoveCmd()
{
    qDeleteAll(m_copies);
}

bool CKeywordMoveCmd::redo()
{
    // All keywords are looked up before the first one moves: a missing one ends the run with the
    // tree untouched, and no move can change a path still to be resolved.
    QList<CKeyword*> keywords;
    for (CKeyword* copy : m_copies) {
        CKeyword* keyword = m_controller->findKeyword(copy->internalPath());
        if (!keyword)
            return false;
        keywords.append(keyword);
    }
    CKeyword* parent = m_controller->findKeyword(m_parentPath);
    if (!parent)
        return false;
    return m_controller->doMoveKeywords(parent, keywords, m_row);
}

bool CKeywordMoveCmd::undo()
{
    CKeyword* parent = m_controller->findKeyword(m_parentPath);
    if (!parent)
        return false;
    for (int i = 0; i < m_copies.size(); ++i) {
        // After the move the recorded path no longer leads to the keyword, so it is found by its
        // name under the new parent, where the constructor made sure that name was free.
        const QList<CKeyword*> placed = parent->findChild(m_copies.at(i)->name());
        if (placed.isEmpty())
            return false;
        // The copy's internal path still tells the old place: the keyword from ";Animals;Dogs"
        // goes back under ";Animals".
        CKeyword* oldParent = m_controller->findKeyword(parentPathOf(m_copies.at(i)->internalPath()));
        if (!oldParent || !m_controller->doMoveKeyword(oldParent, placed.first(), m_oldRows.at(i)))
            return false;
    }
    return true;
}

// ---- renaming, private flag, hotkey ----

CKeywordNameCmd::CKeywordNameCmd(CKeywordsController* controller, const CKeyword* keyword, QString name)
    : m_controller(controller), m_oldPath(keyword ? keyword->path() : QString()), m_newName(name)
{
    setText(QObject::tr("rename keyword"));
}

bool CKeywordNameCmd::redo()
{
    CKeyword* keyword = m_controller->findKeyword(m_oldPath);
    if (!keyword)
        return false;
    m_controller->setItemName(keyword, m_newName);
    return true;
}

bool CKeywordNameCmd::undo()
{
    // The keyword bears the new name by now: after ";Animals;Dogs" was renamed to "Cats",
    // ";Animals;Cats" is looked up and set back to "Dogs".
    QStringList parts = m_oldPath.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    const QString oldName = parts.takeLast();
    parts.append(m_newName);
    CKeyword* keyword = m_controller->findKeyword(parts.join(QLatin1Char(';')));
    if (!keyword)
        return false;
    m_controller->setItemName(keyword, oldName);
    return true;
}

CKeywordPrivateCmd::CKeywordPrivateCmd(CKeywordsController* controller, QString path, bool isPrivate)
    : m_controller(controller), m_path(path), m_isPrivate(isPrivate)
{
    setText(QObject::tr("keyword private state"));
}

bool CKeywordPrivateCmd::redo()
{
    CKeyword* keyword = m_controller->findKeyword(m_path);
    if (keyword)
        m_controller->setItemPrivate(keyword, m_isPrivate);
    return keyword != nullptr;
}

bool CKeywordPrivateCmd::undo()
{
    CKeyword* keyword = m_controller->findKeyword(m_path);
    // No old value is recorded; the opposite flag is the old one provided the command was made for
    // a real change.
    if (keyword)
        m_controller->setItemPrivate(keyword, !m_isPrivate);
    return keyword != nullptr;
}

CKeywordHotkeyCmd::CKeywordHotkeyCmd(CKeywordsController* controller, QString path, QKeySequence hotkey)
    : m_controller(controller), m_path(path), m_hotkey(hotkey)
{
    setText(QObject::tr("keyword shortcut"));
    // Has to be read before the first redo() overwrites it; it stays empty when the path finds
    // nothing.
    if (CKeyword* keyword = controller->findKeyword(path))
        m_oldHotkey = keyword->hotkey();
}

bool CKeywordHotkeyCmd::redo()
{
    CKeyword* keyword = m_controller->findKeyword(m_path);
    if (keyword)
        m_controller->setItemHotkey(keyword, m_hotkey);
    return keyword != nullptr;
}

bool CKeywordHotkeyCmd::undo()
{
    CKeyword* keyword = m_controller->findKeyword(m_path);
    if (keyword)
        m_controller->setItemHotkey(keyword, m_oldHotkey);
    return keyword != nullptr;
}

// ---- removing ----

CKeywordRemoveCmd::CKeywordRemoveCmd(CKeywordsController* controller, const QList<CKeyword*>& keywords)
    : m_controller(controller)
{
    setText(keywords.size() > 1 ? QObject::tr("remove keywords") : QObject::tr("remove keyword"));
    for (CKeyword* keyword : pruneKeywords(keywords)) {
        auto* snapshot = new CKeyword(keyword);
        // The path copied from the keyword may be null or older than its present place, and redo()
        // removes by this one.
        snapshot->setInternalPath(keyword->path());
        m_snapshots.append(snapshot);
        m_parentPaths.append(keyword->parentKeyword() ? keyword->parentKeyword()->path() : QString());
        m_rows.append(keyword->row());
    }
}

CKeywordRemoveCmd::~CKeywordRemoveCmd()
{
    qDeleteAll(m_snapshots);
}

QList<CKeyword*> CKeywordRemoveCmd::pruneKeywords(const QList<CKeyword*>& keywords)
{
    QList<CKeyword*> kept;
    for (CKeyword* keyword : keywords) {
        if (!keyword)
            continue;
        bool inside = false;
        // A removed keyword takes its subtree along, and its snapshot already holds the
        // descendants. Of ";Animals" and ";Animals;Dogs" just the first is kept; otherwise undo()
        // would add "Dogs" twice.
        for (CKeyword* other : keywords)
            if (other && other->isAncestorOf(keyword))
                inside = true;
        if (!inside)
            kept.append(keyword);
    }
    return kept;
}

bool CKeywordRemoveCmd::redo()
{
    QStringList paths;
    for (CKeyword* snapshot : m_snapshots)
        paths.append(snapshot->internalPath());
    m_controller->doRemoveKeywords(paths);
    return true;
}

bool CKeywordRemoveCmd::undo()
{
    // The rows are those from before the removal, so the order of insertion matters: with B and C
    // taken from A, B, C, D, row 1 puts B back after A, then row 2 puts C after B.
    for (int i = 0; i < m_snapshots.size(); ++i) {
        CKeyword* parent = m_controller->findKeyword(m_parentPaths.at(i));
        if (!parent)
            return false;
        // A copy goes in and the snapshot stays here, so a later redo() can delete the restored
        // keyword and another undo() still has its source.
        QList<CKeyword*> restored{new CKeyword(m_snapshots.at(i))};
        m_controller->doAddKeywords(parent, restored, m_rows.at(i));
    }
    return true;
}
