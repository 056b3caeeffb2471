/*
 * Holds the keyword sets and changes them in two stages: a request such as setName pushes a
 * command on the Commander, and the command calls back into a do... or setItem... method that
 * makes the change. Those methods announce the change to the model through the model... helpers
 * and then emit a signal where there is one. Entries refer to tree keywords by path, so the slots
 * connected to CKeywordsController rewrite or remove entries when the tree changes. In the other
 * direction tree keywords keep pointers to the sets that hold them, and these must be dropped
 * before a set is deleted.
 */
#include "Keywords/CKeywordSetsController.h"

#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordSet.h"
#include "Keywords/CKeywordSetCommands.h"
#include "Keywords/CKeywordsController.h"
#include "Commands/Commander.h"
#include "Keywords/KeywordServices.h"
#include "Keywords/KeywordSupport.h"
#include "Options/OptionServices.h"
#include "Options/XMLPropertyScribe.h"

#include <QDebug>

namespace {
QObject* createSet()
{
    return CKeywordSet::createKeywordSet();
}

// A row outside 0 to count means the end: with 3 sets, -1 and 7 both give 3, and 3 itself is valid
// as the place after the last one.
int insertionRow(int row, int count)
{
    return row < 0 || row > count ? count : row;
}

// The path with its last level replaced by `name`.
QString withLastLevel(const QString& path, const QString& name)
{
    // KeepEmptyParts preserves the empty part before the leading separator, so
    // ";Places;Europe;Paris" with "Rome" becomes ";Places;Europe;Rome" and keeps its first ";". It
    // also guarantees at least one part, so removeLast has something to remove.
    QStringList parts = path.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    parts.removeLast();
    parts.append(name);
    return parts.join(QLatin1Char(';'));
}

// Appends the whole subtree, each parent before its children, but not the keyword itself. Callers
// that need it too, such as forgetSet with the root, handle it separately.
void descendants(const CKeyword* keyword, QList<const CKeyword*>& out)
{
    for (const CKeyword* child : keyword->children()) {
        out.append(child);
        descendants(child, out);
    }
}
} // namespace

CKeywordSetsController::CKeywordSetsController(CKeywordsController* keywords) : m_keywords(keywords)
{
    // The sets are read first and then matched with the tree, which drops entries whose keyword is
    // gone. No view is set yet, so nothing is announced to a model. Without a keywords controller
    // the entries stay as they were read.
    loadSets();
    synchronizeKeywords();
    if (m_keywords) {
        connect(m_keywords, &CKeywordsController::keywordNameChanged, this, &CKeywordSetsController::updateKeywordName);
        connect(m_keywords, &CKeywordsController::keywordHotkeyChanged, this,
                &CKeywordSetsController::updateKeywordHotkey);
        connect(m_keywords, &CKeywordsController::keywordPathChanged, this, &CKeywordSetsController::updateKeywordPath);
        connect(m_keywords, &CKeywordsController::keywordDeleted, this, &CKeywordSetsController::keywordDeleted);
    }
}

CKeywordSetsController::~CKeywordSetsController()
{
    // The member list is emptied before the sets are destroyed, so it never holds a pointer to a
    // deleted set.
    const QList<CKeywordSet*> sets = m_sets;
    m_sets.clear();
    for (CKeywordSet* set : sets)
        destroySet(set);
}

void CKeywordSetsController::setView(CKeywordManagerWidget* view)
{
    m_view = view;
}

CKeywordManagerWidget* CKeywordSetsController::managerView()
{
    return m_view;
}

// Gives -1 for a set that is not in the list.
int CKeywordSetsController::row(const CKeywordSet* set) const
{
    return m_sets.indexOf(const_cast<CKeywordSet*>(set));
}

CKeywordSet* CKeywordSetsController::getSet(int row) const
{
    return m_sets.value(row, nullptr);
}

int CKeywordSetsController::setCount()
{
    return m_sets.size();
}

bool CKeywordSetsController::containsSet(QString name)
{
    return findSet(name) != nullptr;
}

CKeywordSet* CKeywordSetsController::findSet(QString name)
{
    for (CKeywordSet* set : m_sets)
        if (set->name() == name)
            return set;
    return nullptr;
}

// A set that holds the path twice contributes only its first entry.
QList<CKeyword*> CKeywordSetsController::findKeywords(QString path)
{
    QList<CKeyword*> entries;
    for (CKeywordSet* set : m_sets)
        if (CKeyword* entry = set->findKeyword(path))
            entries.append(entry);
    return entries;
}

// ---- requests ----

void CKeywordSetsController::addSet()
{
    if (!m_view)
        return;
    Commander::instance()->push(new CKWSetAddCmd(this));
}

void CKeywordSetsController::removeSets()
{
    // The selected rows of the manager window's sets tree; without the window there are none.
    if (!m_view)
        return;
    const QModelIndexList rows = KeywordServices::selectedKeywordSetRows(m_view);
    if (rows.isEmpty())
        return;
    QList<CKeywordSet*> sets;
    QList<CKeyword*> entries;
    for (const QModelIndex& index : rows) {
        // The model's internal pointer is taken as a QObject, and qobject_cast then tells set rows
        // from entry rows, so a mixed selection is removed by one command and undone in one step.
        auto* object = static_cast<QObject*>(index.internalPointer());
        if (auto* set = qobject_cast<CKeywordSet*>(object))
            sets.append(set);
        else if (auto* entry = qobject_cast<CKeyword*>(object))
            entries.append(entry);
    }
    Commander::instance()->push(new CKWSetRemoveCmd(this, sets, entries));
}

bool CKeywordSetsController::addSets(const QList<QObject*>& objects, int row)
{
    auto* command = new CKWSetAddCmd(this, objects, row);
    // A refused command never reaches the Commander, so it has to be deleted here.
    if (!command->isValid()) {
        delete command;
        return false;
    }
    Commander::instance()->push(command);
    return true;
}

bool CKeywordSetsController::moveSets(const QList<QObject*>& objects, int row)
{
    Commander::instance()->push(new CKWSetMoveCmd(this, objects, row));
    return true;
}

bool CKeywordSetsController::addKeywords(const QList<QObject*>& objects, CKeywordSet* set, int row)
{
    auto* command = new CKWSetAddKeywordCmd(this, set, objects, row);
    if (!command->isValid()) {
        delete command;
        return false;
    }
    Commander::instance()->push(command);
    return true;
}

bool CKeywordSetsController::moveKeywords(const QList<QObject*>&, CKeywordSet*, int)
{
    return false;
}

bool CKeywordSetsController::removeKeywords(const QList<QObject*>&)
{
    return false;
}

void CKeywordSetsController::setName(CKeywordSet* set, QString name)
{
    // An unchanged name pushes nothing, which keeps steps without effect out of the undo history.
    if (!set || set->name() == name)
        return;
    Commander::instance()->push(new CKWSetNameCmd(this, set, name));
}

void CKeywordSetsController::setHotkey(CKeywordSet* set, QKeySequence hotkey)
{
    if (!set || set->hotkey() == hotkey)
        return;
    Commander::instance()->push(new CKWSetHotkeyCmd(this, set, hotkey));
}

void CKeywordSetsController::beginEdit(CKeywordSet* set)
{
    if (!set || !m_view)
        return;
    KeywordServices::editKeywordSet(m_view, set);
}

// ---- carrying out ----

void CKeywordSetsController::doAddSet(CKeywordSet* set, int row)
{
    if (!set)
        return;
    const int r = insertionRow(row, m_sets.size());
    modelBeginInsert(nullptr, r, r);
    m_sets.insert(r, set);
    modelEndInsert();
    // Only after modelEndInsert: synchronizing may remove entries, and each removal is announced
    // as a change of its own, which must not fall inside the open insertion.
    synchronizeSet(set);
    emit setCountChanged(m_sets.size());
}

bool CKeywordSetsController::doRemoveSet(CKeywordSet* set)
{
    if (!set || !m_sets.contains(set))
        return false;
    modelBeginRemove(set);
    m_sets.removeAll(set);
    modelEndRemove();
    // Destroyed only once the removal is complete, because the model may still use the set's
    // pointer until then. The pointer is invalid for the caller as well after a true result.
    destroySet(set);
    emit setCountChanged(m_sets.size());
    return true;
}

bool CKeywordSetsController::doMoveSet(CKeywordSet* set, int row)
{
    if (!set || !m_sets.contains(set))
        return false;
    modelBeginRemove(set);
    m_sets.removeAll(set);
    modelEndRemove();
    // The row counts in the list without the moved set. With A, B, C, moving A to row 2 leaves B,
    // C, and A is inserted at 2, giving B, C, A.
    const int r = insertionRow(row, m_sets.size());
    modelBeginInsert(nullptr, r, r);
    m_sets.insert(r, set);
    modelEndInsert();
    return true;
}

bool CKeywordSetsController::doMoveSets(const QList<CKeywordSet*>& sets, int row)
{
    // Stops at the first set that is not in the list; the sets moved before it keep their new
    // places. A negative row is passed on unchanged, so each set in turn goes to the end and their
    // order is kept.
    for (int i = 0; i < sets.size(); ++i)
        if (!doMoveSet(sets.at(i), row > 0 ? row + i : row))
            return false;
    return true;
}

bool CKeywordSetsController::doAddKeywords(const QList<QObject*>& objects, CKeywordSet* set, int row)
{
    if (!set || objects.isEmpty())
        return false;
    // Counts just the keyword objects, since the set skips the others: the announced rows must
    // match the rows that really appear. With 4 entries, two keywords and row -1, rows 4 to 5 are
    // announced.
    int count = 0;
    for (QObject* object : objects)
        count += qobject_cast<CKeyword*>(object) ? 1 : 0;
    // Where the set puts them: at `row` inside the list, else at the end.
    const int first = row >= 0 && row < set->keywordCount() ? row : set->keywordCount();
    if (count > 0)
        modelBeginInsert(set, first, first + count - 1);
    set->addKeywords(objects, row);
    if (count > 0)
        modelEndInsert();
    modelSetChanged(set);
    // New entries take hotkey, privacy and parent from their tree keywords here, and an entry
    // whose path is not in the tree is removed again. The call follows modelEndInsert because such
    // a removal is announced separately.
    synchronizeSet(set);
    return true;
}

bool CKeywordSetsController::doRemoveKeyword(QString setName, QString path)
{
    CKeywordSet* set = findSet(setName);
    CKeyword* entry = set ? set->findKeyword(path) : nullptr;
    if (!entry)
        return false;
    modelBeginRemove(entry);
    const bool removed = set->removeKeyword(entry);
    modelEndRemove();
    // The entry is already destroyed at this point, so the path is used to find the tree keyword.
    unlinkEntry(set, path);
    return removed;
}

void CKeywordSetsController::setItemName(CKeywordSet* set, QString name)
{
    if (!set)
        return;
    set->setName(name);
    modelSetChanged(set);
    emit setNameChanged(set, name);
}

void CKeywordSetsController::setItemHotkey(CKeywordSet* set, QKeySequence hotkey)
{
    // Setting the same hotkey again neither rebuilds the action nor emits a signal.
    if (!set || set->hotkey() == hotkey)
        return;
    set->setHotkey(hotkey);
    // An empty hotkey drops the action. Without a sets widget the hotkey is only stored, and
    // registerActions creates the action once a widget registers.
    if (hotkey.isEmpty())
        set->setAction(nullptr);
    else if (m_setsWidget)
        set->setAction(new CKeywordSetAction(set, m_setsWidget));
    modelSetChanged(set);
    emit hotkeyChanged(set);
}

// ---- in step with the keyword tree ----

void CKeywordSetsController::synchronizeKeywords()
{
    for (CKeywordSet* set : m_sets)
        synchronizeSet(set);
}

void CKeywordSetsController::synchronizeSet(CKeywordSet* set)
{
    if (!set || !m_keywords)
        return;
    // Entries without a tree keyword are collected first and removed afterwards, because removing
    // them inside the loop would change the list being walked.
    QList<CKeyword*> gone;
    for (CKeyword* entry : set->keywords()) {
        CKeyword* keyword = m_keywords->findKeyword(entry->internalPath());
        if (!keyword) {
            gone.append(entry);
            continue;
        }
        entry->setHotkey(keyword->hotkey());
        entry->setPrivate(keyword->isPrivate());
        entry->setParent(keyword->parentKeyword());
        keyword->addSet(set);
    }
    // Rows the model may already show are announced before their entries go.
    for (CKeyword* entry : gone) {
        modelBeginRemove(entry);
        set->removeKeyword(entry);
        modelEndRemove();
    }
}

void CKeywordSetsController::updateKeywordName(const CKeyword* pKeyword, QString sOldName)
{
    if (!pKeyword)
        return;
    const QString newPath = pKeyword->path();
    // The keyword already bears its new name, so the old path is rebuilt from the new one. If
    // Paris became Lutetia, ";Places;Europe;Lutetia" gives ";Places;Europe;Paris", which is what
    // the entries still hold.
    const QString oldPath = withLastLevel(newPath, sOldName);
    for (CKeyword* entry : findKeywords(oldPath)) {
        entry->setName(pKeyword->name());
        entry->setInternalPath(newPath);
        modelEntryChanged(entry);
    }
    // Entries of the renamed keyword's subtree follow it rather than being lost at the next start.
    QList<const CKeyword*> below;
    descendants(pKeyword, below);
    for (const CKeyword* keyword : below) {
        const QString path = keyword->path();
        // The part below the renamed keyword is the same in both paths:
        // ";Places;Europe;Lutetia;Louvre" leaves ";Louvre", which is appended to the old path to
        // find the entry.
        for (CKeyword* entry : findKeywords(oldPath + path.mid(newPath.size()))) {
            entry->setInternalPath(path);
            modelEntryChanged(entry);
        }
    }
}

void CKeywordSetsController::updateKeywordHotkey(const CKeyword* pKeyword)
{
    if (!pKeyword)
        return;
    for (CKeyword* entry : findKeywords(pKeyword->path())) {
        entry->setHotkey(pKeyword->hotkey());
        modelEntryChanged(entry);
    }
}

void CKeywordSetsController::updateKeywordPath(const CKeyword* pKeyword, QString sOldPath)
{
    if (!pKeyword)
        return;
    // Handles one keyword only. CKeywordsController emits the signal separately for the keywords
    // below a moved one, so no walk through the subtree is needed here.
    for (CKeyword* entry : findKeywords(sOldPath)) {
        entry->setInternalPath(pKeyword->path());
        entry->setParent(pKeyword->parentKeyword());
        modelEntryChanged(entry);
    }
}

void CKeywordSetsController::keywordDeleted(QString sPath)
{
    for (CKeywordSet* set : m_sets) {
        CKeyword* entry = set->findKeyword(sPath);
        if (!entry)
            continue;
        // CKeywordsController emits the signal while the keyword is still in the tree, so
        // unlinkEntry can still find it by its path.
        modelBeginRemove(entry);
        set->removeKeyword(entry);
        modelEndRemove();
        unlinkEntry(set, sPath);
    }
}

void CKeywordSetsController::unlinkEntry(CKeywordSet* set, const QString& path)
{
    // The link stays as long as another entry of the set has the same path, since a tree keyword
    // records a set once, not once per entry.
    if (!m_keywords || set->findKeyword(path))
        return;
    if (CKeyword* keyword = m_keywords->findKeyword(path))
        keyword->removeSet(set);
}

// Visits the whole tree instead of the set's entries, so a link is dropped even if no entry leads
// to its keyword any more.
void CKeywordSetsController::forgetSet(CKeywordSet* set)
{
    if (!m_keywords || !m_keywords->getRoot())
        return;
    QList<const CKeyword*> all;
    descendants(m_keywords->getRoot(), all);
    for (const CKeyword* keyword : all)
        const_cast<CKeyword*>(keyword)->removeSet(set);
    m_keywords->getRoot()->removeSet(set);
}

void CKeywordSetsController::destroySet(CKeywordSet* set)
{
    // The links go first: tree keywords would otherwise keep a pointer to a deleted set.
    forgetSet(set);
    delete set;
}

// ---- the file ----

bool CKeywordSetsController::loadSets()
{
    CXMLPropertyScribe scribe;
    const QString path = KeywordSupport::path(QString::fromLatin1(fileName()));
    const bool loaded = scribe.loadDocument(path);
    // The present sets are given up whether or not the file can be read, so a failed load leaves
    // the list empty.
    const QList<CKeywordSet*> old = m_sets;
    m_sets.clear();
    for (CKeywordSet* set : old)
        destroySet(set);
    QList<QObject*> read;
    const bool imported = loaded && scribe.importXML(read, createSet);
    // A document that opens but cannot be imported counts as unread too. saveSets asks the same
    // object before it writes.
    m_unreadFile.loaded(path, loaded && imported);
    if (!loaded || !imported) {
        qDebug() << "CKeywordSetsController::loadSets - Error loading sets";
        qDeleteAll(read);
        return false;
    }
    // The cast needs no check because importXML is given createSet, which makes nothing but
    // keyword sets.
    for (QObject* object : read)
        m_sets.append(static_cast<CKeywordSet*>(object));
    return true;
}

bool CKeywordSetsController::saveSets()
{
    CXMLPropertyScribe scribe;
    QList<QObject*> sets;
    for (CKeywordSet* set : m_sets)
        sets.append(set);
    const bool exported = scribe.exportXML(sets);
    const QString path = KeywordSupport::path(QString::fromLatin1(fileName()));
    // The order matters: the folder has to exist and the unread file check has to agree before
    // saveDocument touches the file.
    const bool saved = KeywordSupport::makeFolder() && m_unreadFile.mayWrite(path) && scribe.saveDocument(path);
    if (!exported || !saved) {
        qDebug() << "CKeywordSetsController::saveSets - Error saving sets";
        return false;
    }
    return true;
}

// ---- hotkeys and applying ----

void CKeywordSetsController::registerActions(QObject* setsWidget)
{
    // Remembered so that setItemHotkey can create actions for hotkeys assigned later.
    m_setsWidget = setsWidget;
    for (CKeywordSet* set : m_sets)
        if (!set->hotkey().isEmpty())
            set->setAction(new CKeywordSetAction(set, setsWidget));
}

void CKeywordSetsController::postKeywords(QString text)
{
    // The paths come joined by ", ": blanks around the separators would become part of the
    // keywords, so the list is normalised as typed keyword lists are.
    if (!KeywordSupport::pushAddKeywords(trimKeywordList(text.simplified()), tr("Add Keywords"))) {
        qDebug() << "CKeywordSetsController::postKeywords - Error adding keywords: " << text;
        return;
    }
    qDebug() << "Sets Added Keywords: " << text;
}

// ---- the keyword set model, reached through the manager window ----

void CKeywordSetsController::modelBeginInsert(CKeywordSet* parent, int first, int last)
{
    if (m_view)
        KeywordServices::keywordSetsBeginInsert(m_view, parent, first, last);
}

// Closes the insertion opened by modelBeginInsert; the list itself is changed between the two
// calls, as Qt's models require. Without a manager window both do nothing.
void CKeywordSetsController::modelEndInsert()
{
    if (m_view)
        KeywordServices::keywordSetsEndInsert(m_view);
}

void CKeywordSetsController::modelBeginRemove(CKeywordSet* set)
{
    if (m_view)
        KeywordServices::keywordSetsBeginRemove(m_view, set);
}

void CKeywordSetsController::modelBeginRemove(CKeyword* entry)
{
    if (m_view)
        KeywordServices::keywordSetsBeginRemove(m_view, entry);
}

// Ends a removal begun with either overload of modelBeginRemove, for a set or for an entry.
void CKeywordSetsController::modelEndRemove()
{
    if (m_view)
        KeywordServices::keywordSetsEndRemove(m_view);
}

void CKeywordSetsController::modelSetChanged(CKeywordSet* set)
{
    if (m_view)
        KeywordServices::keywordSetChanged(m_view, set);
}

void CKeywordSetsController::modelEntryChanged(CKeyword* entry)
{
    if (m_view)
        KeywordServices::keywordSetEntryChanged(m_view, entry);
}
