/*
 * Owns the list of metadata sets, changes it through undoable commands and keeps it in step with
 * the field tree, the set model and a file. Requests such as addSet() push a command on the
 * Commander; the do... methods carry the change out, bracketing it with model calls and emitting
 * signals. synchronizeSet() ties members to the nodes of the field tree by path. loadSets() runs
 * in the constructor, and the members it reads have no parent or label until they are
 * synchronized.
 */
#include "Keywords/CIptcDataSetController.h"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetCommands.h"
#include "Commands/Commander.h"
#include "Keywords/KeywordServices.h"
#include "Keywords/KeywordSupport.h"
#include "Options/XMLPropertyScribe.h"

#include <QDebug>

namespace {
QObject* createSet()
{
    return CIptcDataSet::createIptcDataSet();
}

int insertionRow(int row, int count)
{
    // A row outside 0 to count means the end: with 3 sets, both -1 and 7 become 3, while 3 itself
    // is already the end.
    return row < 0 || row > count ? count : row;
}
} // namespace

CIptcDataSetController::CIptcDataSetController(CIptcDataController* data) : m_data(data)
{
    // No view can have been set yet, and the field tree is not consulted here;
    // synchronizeIptcData() has to follow once that tree is filled.
    loadSets();
}

CIptcDataSetController::~CIptcDataSetController()
{
    qDeleteAll(m_sets);
}

void CIptcDataSetController::setView(CIptcDataManagerWidget* view)
{
    m_view = view;
}

CIptcDataManagerWidget* CIptcDataSetController::managerView()
{
    return m_view;
}

int CIptcDataSetController::row(const CIptcDataSet* set) const
{
    return m_sets.indexOf(const_cast<CIptcDataSet*>(set));
}

CIptcDataSet* CIptcDataSetController::getSet(int row) const
{
    // A row out of range gives null.
    return m_sets.value(row, nullptr);
}

int CIptcDataSetController::setCount()
{
    return m_sets.size();
}

bool CIptcDataSetController::containsSet(QString name)
{
    return findSet(name) != nullptr;
}

CIptcDataSet* CIptcDataSetController::findSet(QString name)
{
    // With equal names the first set in list order wins, which matters to callers that identify a
    // set by name alone.
    for (CIptcDataSet* set : m_sets)
        if (set->name() == name)
            return set;
    return nullptr;
}

QList<CIptcData*> CIptcDataSetController::findIptcData(QString path)
{
    QList<CIptcData*> members;
    // Contributes at most one member per set, the first with that path.
    for (CIptcDataSet* set : m_sets)
        if (CIptcData* member = set->findIptcData(path))
            members.append(member);
    return members;
}

// ---- requests ----

void CIptcDataSetController::addSet()
{
    if (!m_view)
        return;
    auto* command = new CIptcDataSetAddCmd(this);
    // An invalid command is never pushed, so it is deleted here and leaves no undo step.
    if (!command->isValid()) {
        delete command;
        return;
    }
    Commander::instance()->push(command);
}

void CIptcDataSetController::removeSets()
{
    // The selection of the manager window's sets tree; without the window there is none.
    if (!m_view)
        return;
    const QModelIndexList rows = KeywordServices::selectedIptcSetRows(m_view);
    if (rows.isEmpty())
        return;
    QList<CIptcDataSet*> sets;
    QList<CIptcData*> members;
    for (const QModelIndex& index : rows) {
        // The pointer is read back as QObject*, so the model must store exactly that address in
        // its indexes. qobject_cast then tells set rows from member rows.
        auto* object = static_cast<QObject*>(index.internalPointer());
        if (auto* set = qobject_cast<CIptcDataSet*>(object))
            sets.append(set);
        else if (auto* member = qobject_cast<CIptcData*>(object))
            members.append(member);
    }
    // Sets and single members go into one command, so one undo covers the whole selection.
    Commander::instance()->push(new CIptcDataSetRemoveCmd(this, sets, members));
}

bool CIptcDataSetController::addIptcData(const QList<QObject*>& objects, CIptcDataSet* set, int row)
{
    auto* command = new CIptcDataSetAddIptcDataCmd(this, set, objects, row);
    if (!command->isValid()) {
        delete command;
        return false;
    }
    Commander::instance()->push(command);
    return true;
}

bool CIptcDataSetController::addSets(const QList<QObject*>& objects, int row)
{
    auto* command = new CIptcDataSetAddCmd(this, objects, row);
    if (!command->isValid()) {
        delete command;
        return false;
    }
    Commander::instance()->push(command);
    return true;
}

bool CIptcDataSetController::moveSets(const QList<QObject*>& objects, int row)
{
    Commander::instance()->push(new CIptcDataSetMoveCmd(this, objects, row));
    return true;
}

bool CIptcDataSetController::moveIptcData(const QList<QObject*>&, CIptcDataSet*, int)
{
    return false;
}

bool CIptcDataSetController::removeIptcData(const QList<QObject*>&)
{
    return false;
}

void CIptcDataSetController::setName(CIptcDataSet* set, QString name)
{
    // An unchanged name pushes nothing and so leaves no empty undo step.
    if (!set || set->name() == name)
        return;
    Commander::instance()->push(new CIptcDataSetNameCmd(this, set, name));
}

void CIptcDataSetController::beginEdit(CIptcDataSet* set)
{
    if (!set || !m_view)
        return;
    KeywordServices::editIptcSet(m_view, set);
}

void CIptcDataSetController::preferencesChanged()
{
    emit preferenceChanged();
}

// ---- carrying out ----

void CIptcDataSetController::doAddSet(CIptcDataSet* set, int row)
{
    if (!set)
        return;
    // The row is settled before the announcement, so that the model hears the position really
    // used. From here on the set belongs to the list.
    const int r = insertionRow(row, m_sets.size());
    modelBeginInsert(nullptr, r, r);
    m_sets.insert(r, set);
    modelEndInsert();
    // Runs once the set is in the list, as it may report changed or removed members of this set to
    // the model.
    synchronizeSet(set);
    emit setCountChanged(m_sets.size());
}

bool CIptcDataSetController::doRemoveSet(CIptcDataSet* set)
{
    if (!set || !m_sets.contains(set))
        return false;
    // The set itself is announced, not a row, so this comes while row() can still find it.
    modelBeginRemove(set);
    m_sets.removeAll(set);
    modelEndRemove();
    // Deleted only after the model has finished the removal; the caller's pointer is invalid from
    // here on.
    delete set;
    emit setCountChanged(m_sets.size());
    return true;
}

bool CIptcDataSetController::doMoveSet(CIptcDataSet* set, int row)
{
    if (!set || !m_sets.contains(set))
        return false;
    modelBeginRemove(set);
    m_sets.removeAll(set);
    modelEndRemove();
    // The row counts in the list without the moved set: moving A of A, B, C to row 2 leaves B, C
    // and then gives B, C, A. The set is not deleted and the count signal is not sent.
    const int r = insertionRow(row, m_sets.size());
    modelBeginInsert(nullptr, r, r);
    m_sets.insert(r, set);
    modelEndInsert();
    return true;
}

bool CIptcDataSetController::doMoveSets(const QList<CIptcDataSet*>& sets, int row)
{
    for (int i = 0; i < sets.size(); ++i)
        if (!doMoveSet(sets.at(i), row > 0 ? row + i : row))
            return false;
    return true;
}

bool CIptcDataSetController::doAddIptcData(const QList<QObject*>& objects, CIptcDataSet* set, int row)
{
    if (!set || objects.isEmpty())
        return false;
    int count = 0;
    // Counts just the objects the set will accept, because addIptcData() skips the others and the
    // announced range must fit the rows inserted.
    for (QObject* object : objects)
        count += qobject_cast<CIptcData*>(object) ? 1 : 0;
    // Where the set puts them: at `row` inside the list, else at the end.
    const int first = row >= 0 && row < set->memberCount() ? row : set->memberCount();
    if (count > 0)
        modelBeginInsert(set, first, first + count - 1);
    set->addIptcData(objects, row);
    if (count > 0)
        modelEndInsert();
    emit setDataChanged(set);
    modelSetChanged(set);
    // Gives the new members their parent and label. A member whose path the field tree lacks is
    // deleted again here, so the passed pointers need not survive the call.
    synchronizeSet(set);
    return true;
}

bool CIptcDataSetController::doRemoveIptcData(QString setName, QString path)
{
    CIptcDataSet* set = findSet(setName);
    CIptcData* member = set ? set->findIptcData(path) : nullptr;
    if (!member)
        return false;
    // Must come before the removal, which deletes the member.
    modelBeginRemove(member);
    const bool removed = set->removeIptcData(member);
    modelEndRemove();
    emit setDataChanged(set);
    return removed;
}

void CIptcDataSetController::setItemName(CIptcDataSet* set, QString name)
{
    if (!set)
        return;
    // The old name is read first because setNameChanged carries it to listeners that still know
    // the set by it.
    const QString old = set->name();
    set->setName(name);
    modelSetChanged(set);
    emit setNameChanged(set, old);
}

// ---- in step with the field tree ----

void CIptcDataSetController::synchronizeIptcData()
{
    // Call this only after the field tree is filled: members whose path is not found there are
    // deleted from their sets.
    for (CIptcDataSet* set : m_sets)
        synchronizeSet(set);
}

void CIptcDataSetController::synchronizeSet(CIptcDataSet* set)
{
    if (!set || !m_data)
        return;
    // Members to drop are collected first, since removing them inside the loop would change the
    // very list it walks.
    QList<CIptcData*> gone;
    for (CIptcData* member : set->members()) {
        CIptcData* node = m_data->findIptcData(member->internalPath());
        if (!node) {
            gone.append(member);
            continue;
        }
        // The member takes the node's parent without becoming its child, so its path() gives the
        // same result as the node's while the set remains its owner.
        member->setParent(node->parentData());
        // Labels come with the field tree, which is filled after the sets are shown.
        if (member->displayLabel() != node->displayLabel()) {
            member->setDisplayLabel(node->displayLabel());
            modelMemberChanged(member);
        }
    }
    // No listener hears of it; the model only so that it holds no row of a deleted member.
    for (CIptcData* member : gone) {
        modelBeginRemove(member);
        set->removeIptcData(member);
        modelEndRemove();
    }
}

void CIptcDataSetController::updateIptcDataName(const CIptcData* pIptcData, QString sOldName)
{
    if (!pIptcData)
        return;
    // Expects the node to carry its new name already. The old path is rebuilt by swapping the last
    // part: with path ";Headline" and old name "Title", members stored under ";Title" are looked
    // up.
    QStringList parts = pIptcData->path().split(QLatin1Char(';'), Qt::KeepEmptyParts);
    parts.removeLast();
    parts.append(sOldName);
    for (CIptcData* member : findIptcData(parts.join(QLatin1Char(';')))) {
        member->setName(pIptcData->name());
        member->setInternalPath(pIptcData->path());
        modelMemberChanged(member);
    }
}

void CIptcDataSetController::updateIptcDataPath(const CIptcData* pIptcData, QString sOldPath)
{
    if (!pIptcData)
        return;
    // Only members with exactly this old path are changed; a path further below it needs a call of
    // its own. The member's name stays as it is.
    for (CIptcData* member : findIptcData(sOldPath)) {
        member->setInternalPath(pIptcData->path());
        modelMemberChanged(member);
    }
}

void CIptcDataSetController::IptcDataDeleted(QString sPath)
{
    // Takes the member out of each set that holds the path. The model is told, but unlike in
    // doRemoveIptcData() setDataChanged is not emitted.
    for (CIptcDataSet* set : m_sets) {
        CIptcData* member = set->findIptcData(sPath);
        if (!member)
            continue;
        modelBeginRemove(member);
        set->removeIptcData(member);
        modelEndRemove();
    }
}

// ---- the file ----

bool CIptcDataSetController::loadSets()
{
    CXMLPropertyScribe scribe;
    const QString path = KeywordSupport::path(QString::fromLatin1(fileName()));
    const bool loaded = scribe.loadDocument(path);
    // The present sets go even when reading failed, so after a false result the list is empty.
    qDeleteAll(m_sets);
    m_sets.clear();
    QList<QObject*> read;
    const bool imported = loaded && scribe.importXML(read, createSet);
    // The outcome is recorded before the early return, because saveSets() asks the same object
    // whether it may write this path.
    m_unreadFile.loaded(path, loaded && imported);
    if (!loaded || !imported) {
        qDebug() << "CIptcDataSetController::loadSets - Error loading sets";
        // Objects read before the import failed are in no set list yet and would otherwise leak.
        qDeleteAll(read);
        return false;
    }
    for (QObject* object : read)
        m_sets.append(static_cast<CIptcDataSet*>(object));
    return true;
}

bool CIptcDataSetController::saveSets()
{
    CXMLPropertyScribe scribe;
    QList<QObject*> sets;
    for (CIptcDataSet* set : m_sets)
        sets.append(set);
    const bool exported = scribe.exportXML(sets);
    const QString path = KeywordSupport::path(QString::fromLatin1(fileName()));
    // The order counts: the folder is made first, then m_unreadFile is asked, and saveDocument()
    // is reached only if both agree. A refusal leaves the file untouched and gives false.
    const bool saved = KeywordSupport::makeFolder() && m_unreadFile.mayWrite(path) && scribe.saveDocument(path);
    if (!exported || !saved) {
        qDebug() << "CIptcDataSetController::saveSets - Error saving sets";
        return false;
    }
    return true;
}

// ---- the set model, reached through the manager window ----

void CIptcDataSetController::modelBeginInsert(CIptcDataSet* parent, int first, int last)
{
    // A null parent stands for the top level, where the sets are; otherwise the rows are members
    // of the given set. Without a window the call is skipped, and the list changes alone.
    if (m_view)
        KeywordServices::iptcSetsBeginInsert(m_view, parent, first, last);
}

void CIptcDataSetController::modelEndInsert()
{
    if (m_view)
        KeywordServices::iptcSetsEndInsert(m_view);
}

void CIptcDataSetController::modelBeginRemove(CIptcDataSet* set)
{
    if (m_view)
        KeywordServices::iptcSetsBeginRemove(m_view, set);
}

void CIptcDataSetController::modelBeginRemove(CIptcData* member)
{
    if (m_view)
        KeywordServices::iptcSetsBeginRemove(m_view, member);
}

void CIptcDataSetController::modelEndRemove()
{
    if (m_view)
        KeywordServices::iptcSetsEndRemove(m_view);
}

void CIptcDataSetController::modelSetChanged(CIptcDataSet* set)
{
    if (m_view)
        KeywordServices::iptcSetChanged(m_view, set);
}

void CIptcDataSetController::modelMemberChanged(CIptcData* member)
{
    if (m_view)
        KeywordServices::iptcSetMemberChanged(m_view, member);
}
