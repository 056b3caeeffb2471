/*
 * Owns the keyword tree under m_root and changes it in two stages: requests push commands on the
 * Commander, and these come back through the setItem... and do... methods. The latter tell the
 * model about the change and emit the signals by which others, such as the keyword sets, follow
 * names, hotkeys, paths and deletions. The order of these steps matters, because receivers look
 * keywords up by path while the signal is being delivered. The file also reads and writes the
 * tree, sends keywords to the images and supplies a completer that works on keyword paths.
 */
#include "Keywords/CKeywordsController.h"

#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordAction.h"
#include "Keywords/CKeywordCommands.h"
#include "Commands/Commander.h"
#include "Keywords/KeywordServices.h"
#include "Keywords/KeywordSupport.h"
#include "Options/OptionServices.h"
#include "Options/XMLPropertyScribe.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace {
// "Animals;Dogs" and ";Animals;Dogs" alike: empty levels kept, a leading separator dropped.
QStringList splitKeywordPath(const QString& path)
{
    // ";Animals;Dogs" splits into an empty part, "Animals" and "Dogs", and the empty part is
    // dropped below. An empty path still yields one empty level, which is why findKeyword handles
    // it beforehand.
    QStringList parts = path.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (path.startsWith(QLatin1Char(';')))
        parts.removeFirst();
    return parts;
}

// Levels of keywords below the root that the keywords file holds and reads back: the reader
// refuses a document nested deeper, and the document element and the root take a level each.
constexpr int kMaxLevels = CXMLPropertyScribe::kMaxDepth - 1;

// The root is level 0, a keyword directly below it 1. For ";Animals;Dogs" the loop takes two steps
// up and returns 2.
int levelOf(const CKeyword* keyword)
{
    int level = 0;
    for (; keyword && keyword->parentKeyword(); keyword = keyword->parentKeyword())
        ++level;
    return level;
}

// Levels of the keyword and its subtree (1 for a keyword without children); walked without
// recursion, whatever the depth.
int heightOf(const CKeyword* keyword)
{
    int height = 0;
    // Each waiting keyword carries its own level, counted from 1 at the start. Animals with the
    // child Dogs and its child Poodle puts 1, 2 and 3 through the list and returns 3. The starting
    // keyword must not be null.
    QList<QPair<const CKeyword*, int>> pending{{keyword, 1}};
    while (!pending.isEmpty()) {
        const auto next = pending.takeLast();
        height = std::max(height, next.second);
        for (const CKeyword* child : next.first->children())
            pending.append({child, next.second + 1});
    }
    return height;
}

// The largest height counts, not the sum, because the objects become siblings under one parent.
// Objects that are no keywords are passed over, and a list without keywords gives 0.
int heightOf(const QList<QObject*>& objects)
{
    int height = 0;
    for (const QObject* object : objects)
        if (const auto* keyword = qobject_cast<const CKeyword*>(object))
            height = std::max(height, heightOf(keyword));
    return height;
}

// Whether `height` levels of keywords placed under `parent` stay within the levels the file can
// keep; says why not in the status line otherwise.
bool fitsUnder(const CKeyword* parent, int height, const QString& refused)
{
    // A subtree of height 3 placed under a parent on level 2 ends on level 5, and that sum is
    // compared with the limit. A null parent is let through here; it is not this function's task
    // to refuse it.
    if (!parent || levelOf(parent) + height <= kMaxLevels)
        return true;
    Commander::instance()->showMessage(
        refused + QCoreApplication::translate("CKeywordsController", ": no more than %1 levels of keywords can be kept.")
                      .arg(kMaxLevels),
        5, true);
    return false;
}

// The row a keyword lands on: `row` within 0 to count, else the end.
int landingRow(const CKeyword* parent, int row)
{
    // Must agree with where the parent really puts the keyword, since the rows announced to the
    // model come from here. With 3 children, row 3 and row -1 both give 3.
    return row >= 0 && row <= parent->childCount() ? row : parent->childCount();
}
} // namespace

CKeywordsController::CKeywordsController()
{
    if (!loadKeywords()) {
        // A failed import can leave a partly filled tree behind, so it is replaced by an empty
        // root. From here on m_root is not null, which the lookups rely on.
        delete m_root;
        m_root = new CKeyword(QString(), nullptr, true);
    }
    // Loading creates no actions itself, so the hotkeys read from the file get theirs here.
    registerActions(m_root);
}

CKeywordsController::~CKeywordsController()
{
    delete m_root;
}

CKeyword* CKeywordsController::getRoot()
{
    return m_root;
}

void CKeywordsController::setView(CKeywordManagerWidget* view)
{
    m_view = view;
}

CKeywordManagerWidget* CKeywordsController::view()
{
    return m_view;
}

// ---- requests ----

void CKeywordsController::setKeywordName(const CKeyword* keyword, QString name)
{
    if (!keyword || name == keyword->name())
        return;
    Commander::instance()->push(new CKeywordNameCmd(this, keyword, trimKeywordList(name)));
}

void CKeywordsController::setKeywordPrivate(QString path, bool isPrivate)
{
    Commander::instance()->push(new CKeywordPrivateCmd(this, path, isPrivate));
}

void CKeywordsController::setKeywordHotkey(QString path, QKeySequence hotkey)
{
    Commander::instance()->push(new CKeywordHotkeyCmd(this, path, hotkey));
}

void CKeywordsController::addKeyword()
{
    if (!m_view)
        return;
    const QList<CKeyword*> selected = selectedKeywords();
    CKeyword* parent = m_root;
    if (!selected.isEmpty()) {
        // A null entry stands for a selected row without a keyword and is treated as the root. The
        // new keyword becomes a sibling of the first selected one: with ";Animals;Dogs" selected
        // its parent is Animals, whereas addChildKeyword would put it under Dogs. The root has no
        // parent, so it takes the new keyword itself.
        CKeyword* first = selected.first() ? selected.first() : m_root;
        parent = first->parentKeyword() ? first->parentKeyword() : first;
    }
    pushAddKeyword(parent);
}

void CKeywordsController::addChildKeyword()
{
    if (!m_view)
        return;
    const QList<CKeyword*> selected = selectedKeywords();
    CKeyword* parent = selected.isEmpty() || !selected.first() ? m_root : selected.first();
    pushAddKeyword(parent);
}

void CKeywordsController::removeKeyword()
{
    if (!m_view)
        return;
    const QList<CKeyword*> selected = selectedKeywords();
    QList<CKeyword*> keywords;
    for (CKeyword* keyword : selected) {
        if (!keyword || !keyword->parentKeyword())
            break;
        keywords.append(keyword);
    }
    if (!selected.isEmpty())
        pushRemoveKeywords(keywords);
}

void CKeywordsController::pushAddKeyword(CKeyword* parent)
{
    // A single new keyword has height 1. The check comes before the command is built, so a refusal
    // leaves nothing to delete.
    if (!fitsUnder(parent, 1, tr("No keyword was added")))
        return;
    auto* command = new CKeywordAddCmd(this, parent);
    if (!command->isValid()) {
        delete command;
        return;
    }
    Commander::instance()->push(command);
}

void CKeywordsController::pushRemoveKeywords(QList<CKeyword*> keywords)
{
    Commander::instance()->push(new CKeywordRemoveCmd(this, keywords));
}

bool CKeywordsController::addKeywords(const QList<QObject*>& objects, CKeyword* parent, int row)
{
    auto* command = new CKeywordAddCmd(this, parent, objects, row);
    // Validity is tested first, so the message about too many levels appears only for a command
    // that could otherwise be pushed.
    if (!command->isValid() || !fitsUnder(parent, heightOf(objects), tr("The keywords were not added"))) {
        delete command;
        return false;
    }
    Commander::instance()->push(command);
    return true;
}

bool CKeywordsController::moveKeywords(const QList<QObject*>& objects, CKeyword* parent, int row)
{
    auto* command = new CKeywordMoveCmd(this, parent, objects, row);
    if (!command->isValid() || !fitsUnder(parent, heightOf(objects), tr("The keywords were not moved"))) {
        delete command;
        return false;
    }
    // Passes on the result of the push, so the caller learns whether the move was carried out and
    // not merely whether it was accepted.
    return Commander::instance()->push(command);
}

bool CKeywordsController::removeKeywords(const QList<QObject*>& objects)
{
    for (QObject* object : objects) {
        auto* keyword = qobject_cast<CKeyword*>(object);
        if (!keyword)
            continue;
        QStringList parts = keyword->internalPath().split(QLatin1Char(';'), Qt::KeepEmptyParts);
        qDebug() << "remove path: " << parts;
        parts.removeFirst();
        // The objects passed in only say what to remove: the keyword found under their internal
        // path is the one taken out, and it may be a different object. The change goes straight to
        // the tree without a command.
        CKeyword* found = m_root->find(parts);
        if (!found || !found->parentKeyword())
            continue;
        CKeyword* parent = found->parentKeyword();
        modelBeginRemove(found);
        parent->removeChild(found);
        modelEndRemove();
        modelChanged(parent);
    }
    return true;
}

// ---- carrying out ----

void CKeywordsController::setItemName(CKeyword* keyword, QString name)
{
    if (!keyword || keyword->name() == name)
        return;
    // Kept before the change because the signal carries it: CKeywordSetsController rebuilds the
    // old path from it to find its entries.
    const QString old = keyword->name();
    keyword->setName(name);
    modelChanged(keyword);
    emit keywordNameChanged(keyword, old);
}

void CKeywordsController::setItemPrivate(CKeyword* keyword, bool isPrivate)
{
    if (!keyword)
        return;
    keyword->setPrivate(isPrivate);
    modelChanged(keyword);
}

void CKeywordsController::setItemHotkey(CKeyword* keyword, QKeySequence hotkey)
{
    if (!keyword || keyword->hotkey() == hotkey)
        return;
    keyword->setHotkey(hotkey);
    // An empty hotkey removes the action. The early return above keeps an unchanged hotkey from
    // replacing it.
    keyword->setAction(hotkey.isEmpty() ? nullptr : new CKeywordAction(keyword, this));
    modelChanged(keyword);
    emit keywordHotkeyChanged(keyword);
}

void CKeywordsController::doAddKeywords(CKeyword* parent, QList<CKeyword*>& keywords, int row)
{
    if (!parent || keywords.isEmpty())
        return;
    // The rows are worked out before the insertion, while childCount is still the old value. Two
    // keywords added with row -1 to a parent of 3 children are announced as rows 3 to 4.
    const int first = landingRow(parent, row);
    modelBeginInsert(parent, first, first + keywords.size() - 1);
    parent->addChildren(keywords, row);
    modelEndInsert();
    modelChanged(parent);
}

void CKeywordsController::doRemoveKeywords(QStringList& paths)
{
    for (const QString& path : paths) {
        // Each path is looked up just before its removal, so a keyword that has already gone along
        // with its parent is skipped. An empty path leads to the root, which has no parent and is
        // therefore never removed.
        CKeyword* keyword = findKeyword(path);
        if (!keyword || !keyword->parentKeyword())
            continue;
        CKeyword* parent = keyword->parentKeyword();
        // Sent while the keyword is still in the tree: its path depends on its parents, and the
        // keyword sets look it up to remove their links.
        postKeywordDeleted(keyword);
        modelBeginRemove(keyword);
        parent->removeChild(keyword);
        modelEndRemove();
        modelChanged(parent);
    }
}

bool CKeywordsController::doMoveKeyword(CKeyword* newParent, CKeyword* keyword, int row)
{
    if (!keyword || !keyword->parentKeyword() || !newParent)
        return false;
    // Under itself or its own subtree the moved keywords would leave the tree for good.
    if (newParent == keyword || keyword->isAncestorOf(newParent))
        return false;
    // Puts the present path on record before the move. postKeywordPathChanged reads internalPath()
    // as the old path afterwards, so leaving this out could report an outdated one.
    CKeyword::resetInternalPath(keyword);
    modelBeginRemove(keyword);
    keyword->parentKeyword()->takeChild(keyword);
    modelEndRemove();
    // Computed after the keyword is taken out, so the row counts without it. Moving A to row 2
    // among A, B, C leaves B, C and puts A after C.
    const int target = landingRow(newParent, row);
    modelBeginInsert(newParent, target, target);
    newParent->addChild(keyword, target);
    modelEndInsert();
    postKeywordPathChanged(keyword, newParent);
    // Only now may the recorded path follow the new position; done earlier, the signals above
    // would carry the new path as the old one.
    CKeyword::resetInternalPath(keyword);
    return true;
}

bool CKeywordsController::doMoveKeywords(CKeyword* newParent, QList<CKeyword*>& keywords, int row)
{
    // Stops at the first keyword that cannot be moved. Those already moved stay where they are.
    for (CKeyword* keyword : keywords)
        if (!doMoveKeyword(newParent, keyword, row))
            return false;
    return true;
}

void CKeywordsController::postKeywordPathChanged(CKeyword* keyword, CKeyword* newParent)
{
    if (!keyword || !newParent)
        return;
    const QString oldPath = keyword->internalPath();
    // Looks for the keyword under its new parent by name; if it is not there, no signal is sent
    // for it or its subtree.
    const QList<CKeyword*> placed = newParent->findChild(keyword->name());
    if (placed.isEmpty())
        return;
    CKeyword* moved = placed.first();
    // Parents are reported before their children. When Dogs moves from Animals to Pets, receivers
    // get ";Animals;Dogs" first and then ";Animals;Dogs;Poodle", each with the keyword in its new
    // place.
    emit keywordPathChanged(moved, oldPath);
    for (CKeyword* child : keyword->children())
        postKeywordPathChanged(child, moved);
}

void CKeywordsController::postKeywordDeleted(CKeyword* keyword)
{
    if (!keyword)
        return;
    // One signal for each keyword of the subtree, because the keyword sets compare whole paths and
    // would not recognise a child from its parent's path.
    emit keywordDeleted(keyword->path());
    for (CKeyword* child : keyword->children())
        postKeywordDeleted(child);
}

// ---- applying ----

void CKeywordsController::applyKeyword(CKeyword* keyword)
{
    if (!keyword)
        return;
    QString path = keyword->internalPath();
    // A keyword that has no internal path recorded is applied by its position in the tree.
    if (path.isNull())
        path = keyword->path();
    const int separator = path.indexOf(QLatin1Char(';'));
    // Drops the leading separator: ";Places;Europe;Paris" is applied as "Places;Europe;Paris".
    applyKeywords(separator < 0 ? path : path.mid(separator + 1));
}

void CKeywordsController::applyKeywords(QString text)
{
    if (KeywordSupport::pushAddKeywords(trimKeywordList(text), tr("Add Keywords")))
        qDebug() << "Added Keywords: " << text;
    else
        qDebug() << "CKeywordsController::applyKeywords - Error adding keywords: " << text;
}

// ---- lookup ----

CKeyword* CKeywordsController::findKeyword(QString path)
{
    // An empty path means the root itself, not a failed search.
    if (path.isEmpty())
        return m_root;
    QStringList parts = splitKeywordPath(path);
    return m_root->find(parts);
}

CKeywordCompleter* CKeywordsController::createCompleter(QObject* parent)
{
    auto* completer = new CKeywordCompleter(parent);
    // The completer gets the manager window's keyword model, so one created while there is no
    // window has no model from here.
    if (m_view)
        completer->setModel(KeywordServices::keywordModel(m_view));
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    return completer;
}

void CKeywordsController::beginEdit(CKeyword* keyword)
{
    if (!keyword || !m_view)
        return;
    KeywordServices::editKeyword(m_view, keyword);
}

// ---- the file ----

bool CKeywordsController::loadKeywords()
{
    CXMLPropertyScribe scribe;
    const QString path = KeywordSupport::path(QString::fromLatin1(fileName()));
    const bool loaded = scribe.loadDocument(path);
    // Recorded twice: here for a document that cannot be opened, and again below, because one that
    // opens may still fail to import. saveKeywords relies on the last result before it overwrites
    // the file.
    m_unreadFile.loaded(path, loaded);
    if (!loaded)
        return false;
    delete m_root;
    m_root = new CKeyword(QString(), nullptr, false);
    const bool imported = scribe.importXML(m_root);
    m_unreadFile.loaded(path, imported);
    // Set after the import, which fills this same object, so the root ends up private whatever was
    // read.
    m_root->setPrivate(true);
    if (!imported) {
        qDebug() << "CKeywordsController::loadKeywords - Error loading keywords";
        return false;
    }
    return true;
}

bool CKeywordsController::saveKeywords(QString path)
{
    CXMLPropertyScribe scribe;
    const bool exported = scribe.exportXML(m_root);
    bool mayWrite = true;
    // A null path selects the controller's own file, and only that one passes the folder and
    // unread file checks. A path given by the caller is written to directly, and an empty one that
    // is not null fails.
    if (path.isNull()) {
        path = KeywordSupport::path(QString::fromLatin1(fileName()));
        mayWrite = KeywordSupport::makeFolder() && m_unreadFile.mayWrite(path);
    }
    const bool saved = mayWrite && !path.isEmpty() && scribe.saveDocument(path);
    if (!exported || !saved) {
        qDebug() << "CKeywordsController::saveKeywords - Error saving keywords";
        return false;
    }
    return true;
}

void CKeywordsController::registerActions(CKeyword* keyword)
{
    if (!keyword)
        return;
    if (!keyword->hotkey().isEmpty())
        keyword->setAction(new CKeywordAction(keyword, this));
    // Goes through the whole subtree, since a keyword without a hotkey may have children with one.
    for (CKeyword* child : keyword->children())
        registerActions(child);
}

// ---- the keyword model, reached through the manager window ----

void CKeywordsController::modelChanged(CKeyword* keyword)
{
    if (m_view)
        KeywordServices::keywordChanged(m_view, keyword);
}

void CKeywordsController::modelBeginInsert(CKeyword* parent, int first, int last)
{
    if (m_view)
        KeywordServices::keywordsBeginInsert(m_view, parent, first, last);
}

// Has to follow every modelBeginInsert, with the tree changed in between. Without a manager window
// neither has an effect.
void CKeywordsController::modelEndInsert()
{
    if (m_view)
        KeywordServices::keywordsEndInsert(m_view);
}

void CKeywordsController::modelBeginRemove(CKeyword* keyword)
{
    if (m_view)
        KeywordServices::keywordsBeginRemove(m_view, keyword);
}

void CKeywordsController::modelEndRemove()
{
    if (m_view)
        KeywordServices::keywordsEndRemove(m_view);
}

QList<CKeyword*> CKeywordsController::selectedKeywords()
{
    QList<CKeyword*> keywords;
    if (!m_view)
        return keywords;
    // A row with an invalid index is kept as a null entry instead of being dropped, so callers
    // must test each element.
    for (const QModelIndex& index : KeywordServices::selectedKeywordRows(m_view))
        keywords.append(index.isValid() ? static_cast<CKeyword*>(index.internalPointer()) : nullptr);
    return keywords;
}

// ---- completer ----

QString CKeywordCompleter::pathFromIndex(const QModelIndex& index) const
{
    auto* object = static_cast<QObject*>(index.internalPointer());
    // An index that does not lead to a keyword gives an empty string.
    if (auto* keyword = qobject_cast<CKeyword*>(object))
        return keyword->path();
    return QString();
}

QStringList CKeywordCompleter::splitPath(const QString& path) const
{
    // QCompleter uses these parts to descend the model one level at a time. The leading separator
    // is dropped, so a path offered by pathFromIndex splits back into its own levels.
    return splitKeywordPath(path);
}
