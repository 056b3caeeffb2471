/*
 * Keeps a named list of keyword entries and the shortcut that activates it. The entries are
 * separate keywords, owned and deleted by the set; they stand for tree keywords through their
 * internal paths, which lookups, removal by path and the path list go by. The set's action
 * registers the shortcut with the main window, and its trigger hands the set to the sets widget.
 */
#include "Keywords/CKeywordSet.h"

#include "Keywords/CKeyword.h"
#include "Keywords/CKeywordAction.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

#include <QAction>
#include <QWidget>

CKeywordSet::CKeywordSet(QString name) : m_name(name) {}

CKeywordSet::CKeywordSet(const CKeywordSet* other)
{
    copy(other);
}

CKeywordSet::~CKeywordSet()
{
    qDeleteAll(m_keywords);
    delete m_action.data();
}

CKeywordSet* CKeywordSet::createKeywordSet()
{
    return new CKeywordSet(QString());
}

void CKeywordSet::copy(const CKeywordSet* other)
{
    if (!other)
        return;
    m_name = other->m_name;
    m_isExpanded = other->m_isExpanded;
    // The key sequence is copied but not the action, so the copy has no working shortcut until it
    // gets its own.
    m_hotkey = other->m_hotkey;
    for (CKeyword* entry : other->m_keywords)
        addKeyword(new CKeyword(entry));
}

// Takes the keyword over without looking for an entry of the same path. A node of the tree must
// not be passed, as the tree would delete it too.
void CKeywordSet::addKeyword(CKeyword* keyword)
{
    if (!keyword)
        return;
    keyword->setOwningSet(this);
    m_keywords.append(keyword);
}

void CKeywordSet::addKeywords(QList<QObject*> objects, int row)
{
    QList<CKeyword*> keywords;
    for (QObject* object : objects)
        if (auto* keyword = qobject_cast<CKeyword*>(object))
            keywords.append(keyword);
    if (row >= 0 && row < m_keywords.size()) {
        // Back to front at one row keeps the order: E, F put at 0 before G gives F, G and then E,
        // F, G.
        for (int i = keywords.size() - 1; i >= 0; --i) {
            keywords.at(i)->setOwningSet(this);
            m_keywords.insert(row, keywords.at(i));
        }
    } else {
        for (CKeyword* keyword : keywords)
            addKeyword(keyword);
    }
}

CKeyword* CKeywordSet::findKeyword(QString path) const
{
    for (CKeyword* entry : m_keywords)
        if (entry->internalPath() == path)
            return entry;
    return nullptr;
}

bool CKeywordSet::removeKeyword(CKeyword* keyword)
{
    // A keyword that is not an entry of this set is refused and not deleted.
    if (!keyword || m_keywords.removeAll(keyword) == 0)
        return false;
    delete keyword;
    return true;
}

bool CKeywordSet::removeKeyword(QString path)
{
    return removeKeyword(findKeyword(path));
}

// The caller's list keeps its pointers, which dangle for the entries deleted here.
void CKeywordSet::removeKeywords(QList<CKeyword*>& keywords)
{
    for (CKeyword* keyword : keywords)
        removeKeyword(keyword);
}

QStringList CKeywordSet::keywordList() const
{
    QStringList paths;
    for (CKeyword* entry : m_keywords)
        paths.append(entry->internalPath());
    return paths;
}

void CKeywordSet::setKeywordList(QStringList paths)
{
    // The entries are rebuilt from the paths alone: ";Animals;Dogs" becomes an entry named "Dogs"
    // that is not private and has no hotkey or children, whatever the earlier entry held.
    qDeleteAll(m_keywords);
    m_keywords.clear();
    for (const QString& path : paths) {
        auto* entry = new CKeyword(path.split(QLatin1Char(';'), Qt::KeepEmptyParts).last(), nullptr, false);
        entry->setInternalPath(path);
        addKeyword(entry);
    }
}

void CKeywordSet::setAction(CKeywordSetAction* action)
{
    if (action == m_action)
        return;
    delete m_action.data();
    m_action = action;
}

// ---- the hotkey action ----

namespace {
QWidget* mainWindow()
{
    return globals && globals->mainWindow ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
}
} // namespace

CKeywordSetAction::CKeywordSetAction(CKeywordSet* set, QObject* setsWidget)
    : QObject(setsWidget), m_set(set), m_widget(setsWidget)
{
    m_action = new QAction(QStringLiteral("KWSet: ") + (set ? set->name() : QString()), mainWindow());
    if (set)
        m_action->setShortcut(set->hotkey());
    m_action->setShortcutContext(Qt::WindowShortcut);
    if (globals && globals->mainWindow)
        GlobalsServices::addMainWindowAction(globals->mainWindow, m_action, CKeywordAction::kWindowActionId);
    connect(m_action.data(), &QAction::triggered, this, &CKeywordSetAction::trigger);
}

CKeywordSetAction::~CKeywordSetAction()
{
    if (!m_action)
        return;
    if (QWidget* window = mainWindow())
        window->removeAction(m_action);
    delete m_action.data();
}

void CKeywordSetAction::trigger()
{
    // The method is looked up at run time by name and argument type, so activateSet has to stay a
    // slot or Q_INVOKABLE taking const CKeywordSet*; renaming it would still compile, but the
    // shortcut would do nothing.
    if (m_widget && m_set)
        QMetaObject::invokeMethod(m_widget, "activateSet", Qt::DirectConnection,
                                  Q_ARG(const CKeywordSet*, m_set));
}
