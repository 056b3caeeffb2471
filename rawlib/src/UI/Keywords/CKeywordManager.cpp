/*
 * Builds and tears down the keyword editing window with its two controllers, and holds the window
 * helpers for icons, undo actions, export names, stored size and failure messages. A button click
 * goes from the window to a controller, which works on the keywords or sets. Expansion runs both
 * ways: the flags kept by keywords and sets are put into the trees at construction, and the trees'
 * signals write later changes back. Both keyword files are saved whenever the window loses
 * activation and once more in its destructor, so the window must go while the controllers still
 * exist.
 */
#include "UI/Keywords/CKeywordManager.h"

#include "Keywords/CKeyword.h"
#include "UI/Keywords/CKeywordModel.h"
#include "Keywords/CKeywordSet.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "UI/Keywords/CKeywordSetsWidget.h"
#include "Keywords/CKeywordSetsController.h"
#include "Keywords/CKeywordsController.h"
#include "Keywords/KeywordSupport.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Utilities/Product.h"
#include "UI/Preferences/ShortcutSettingsDelegate.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QSize>

// ---- what both manager windows share ----

namespace KeywordWindows {
QIcon supportIcon(const QString& name)
{
    const QString path = (globals ? QString(globals->systemHome) : QString()) + QLatin1Char('/') + name;
    // A QIcon built from the path of a missing file is still not null, so the file is looked up
    // first.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

void addUndoRedo(QWidget* window, const QString& undoText, const QString& redoText)
{
    // Null without a shortcut model; the window then simply goes without the two actions.
    ShortcutSettingsModel* shortcuts =
        GlobalsServices::currentShortcutModel(globals ? globals->mainWindow : nullptr);
    if (!shortcuts)
        return;
    // Adding an action to a widget does not hand over ownership. The same action object serves
    // both windows, so its shortcut works here too. A name the model does not know is skipped.
    for (const QString& name : {undoText, redoText})
        if (QAction* action = shortcuts->getAction(name))
            window->addAction(action);
}

QString askExportName(QWidget* parent, const QString& caption)
{
    QString filter = QStringLiteral("*.xml");
    QString name = QFileDialog::getSaveFileName(parent, caption, QString(), filter, &filter);
    // Cancelling gives a null name. A refused replacement below gives the same, so callers need to
    // test only isNull().
    if (name.isNull())
        return QString();
    // "trip.XML" stays as it is, "trip" becomes "trip.xml" and "trip.txt" becomes "trip.txt.xml",
    // since the suffix is appended and never swapped.
    if (QFileInfo(name).suffix().toLower() != QLatin1String("xml")) {
        name += QLatin1String(".xml");
        // The dialog confirmed the name without the suffix; the file written is another one.
        if (QFileInfo::exists(name)) {
            // No is the default button, so a hasty Enter keeps the existing file.
            const QMessageBox::StandardButton answer = QMessageBox::question(
                parent, globals ? globals->dialogTitle() : QString(),
                QCoreApplication::translate("KeywordManager", "%1 already exists.\nDo you want to replace it?")
                    .arg(QFileInfo(name).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return QString();
        }
    }
    return name;
}

void readSize(QWidget* window, const QString& group)
{
    if (!globals)
        return;
    globals->settings.beginGroup(group);
    const QSize size = lmv::readSize(globals->settings, QStringLiteral("size"), QSize(0, 0), QSize(0, 0),
                                     lmv::largestWindow());
    // The settings object is shared and groups nest: a group left open would prefix every later
    // key with its name.
    globals->settings.endGroup();
    // A width or height of zero counts as no stored size, and the window keeps the one it has.
    if (size.width() > 0 && size.height() > 0)
        window->resize(size);
}

void writeSize(QWidget* window, const QString& group)
{
    if (!globals)
        return;
    globals->settings.beginGroup(group);
    globals->settings.setValue(QStringLiteral("size"), window->size());
    globals->settings.endGroup();
}

void showFailure(QWidget* window, const QString& text)
{
    // Logged before the window is looked at, so a hidden or absent window still leaves a trace.
    qWarning().noquote() << text;
    if (!window || !window->isVisible())
        return;
    // On the heap because show() returns at once. The box deletes itself when closed, or goes with
    // its parent window if that is destroyed first.
    auto* box = new QMessageBox(QMessageBox::Warning, globals ? globals->dialogTitle() : QString(), text,
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("saveFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
} // namespace KeywordWindows

bool KeywordSaveFailures::report(QWidget* window, const QStringList& unwritten)
{
    // A save that went through arms the message box again. With the window visible, the run fail,
    // fail, success, fail shows a box for the first and the last failure; the second is only
    // logged.
    if (unwritten.isEmpty()) {
        m_shown = false;
        return true;
    }
    const QString text = QCoreApplication::translate("KeywordManager", "The changes could not be saved to:\n%1")
                             .arg(unwritten.join(QLatin1Char('\n')));
    if (m_shown)
        qWarning().noquote() << text;
    else
        KeywordWindows::showFailure(window, text);
    m_shown = true;
    return false;
}

// ---- the manager ----

CKeywordManager::CKeywordManager()
    : m_keywords(new CKeywordsController), m_sets(new CKeywordSetsController(m_keywords)),
      m_view(new CKeywordManagerWidget(nullptr, this))
{
    // The window's constructor reads the root keyword and the sets from the controllers, so they
    // are created first and can be told of the window only now.
    m_keywords->setView(m_view);
    m_sets->setView(m_view);
}

CKeywordManager::~CKeywordManager()
{
    // The window saves through the controllers as it goes, so it goes first.
    delete m_view;
    // Cleared before the controllers are deleted, so that they hold no pointer to the destroyed
    // window. The sets controller was built on the keywords controller and goes before it.
    m_keywords->setView(nullptr);
    m_sets->setView(nullptr);
    delete m_sets;
    delete m_keywords;
}

CKeywordSetsWidget* CKeywordManager::setsWidget() const
{
    // Held through a QPointer: null before a panel registers and again once that panel is
    // destroyed, so callers have to check.
    return m_setsWidget;
}

void CKeywordManager::setSetsWidget(CKeywordSetsWidget* widget)
{
    m_setsWidget = widget;
}

void CKeywordManager::showView()
{
    m_view->show();
}

// ---- the window ----

namespace {
void setUpTree(QTreeView* tree, QAbstractItemModel* model, ShortcutSettingsDelegate* delegate)
{
    // The model comes first: the header has no sections to configure until the model supplies
    // columns.
    tree->setModel(model);
    tree->setAlternatingRowColors(globals && globals->altRowColor);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDropIndicatorShown(true);
    if (delegate) {
        tree->setItemDelegateForColumn(1, delegate);
        // Added to the triggers already set: a click on a row that is selected already also opens
        // the editor.
        tree->setEditTriggers(tree->editTriggers() | QAbstractItemView::SelectedClicked);
    }
    // Column 0 takes all spare width. The last column must not stretch as well, or it would not
    // keep the width set for it.
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setStretchLastSection(false);
}
} // namespace

CKeywordManagerWidget::CKeywordManagerWidget(QWidget* parent, CKeywordManager* manager)
    : QWidget(parent), m_manager(manager), m_keywordModel(new CKeywordModel(manager->keywordsController())),
      m_setModel(new CKeywordSetModel(manager->setsController())), m_keywordDelegate(new ShortcutSettingsDelegate(this)),
      m_setDelegate(new ShortcutSettingsDelegate(this))
{
    // Creates the trees and buttons that everything below uses.
    setupUi(this);
    btnAddKeyword->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/addButton.svg")));
    btnAddSet->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/addButton.svg")));
    btnAddChildKeyword->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/addChildButton.svg")));
    btnRemoveKeyword->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/removeButton.svg")));
    btnRemoveSet->setIcon(KeywordWindows::supportIcon(QStringLiteral("images/removeButton.svg")));

    setUpTree(keywordTreeView, m_keywordModel, m_keywordDelegate);
    setUpTree(setsTreeView, m_setModel, m_setDelegate);
    keywordTreeView->setColumnWidth(1, 85);
    setsTreeView->setColumnWidth(1, 85);
    // The private flag stays in the model and is only kept out of sight in this tree.
    keywordTreeView->setColumnHidden(2, true);
    keywordTreeView->setColumnWidth(3, 60);

    connect(btnAddKeyword, &QPushButton::clicked, this, &CKeywordManagerWidget::addKeyword);
    connect(btnAddChildKeyword, &QPushButton::clicked, this, &CKeywordManagerWidget::addChildKeyword);
    connect(btnRemoveKeyword, &QPushButton::clicked, this, &CKeywordManagerWidget::removeKeyword);
    connect(btnExport, &QPushButton::clicked, this, &CKeywordManagerWidget::exportKeywords);
    connect(btnAddSet, &QPushButton::clicked, this, &CKeywordManagerWidget::addSet);
    connect(btnRemoveSet, &QPushButton::clicked, this, &CKeywordManagerWidget::removeSets);
    connect(keywordTreeView, &QTreeView::expanded, this, &CKeywordManagerWidget::expandedKeyword);
    connect(keywordTreeView, &QTreeView::collapsed, this, &CKeywordManagerWidget::collapsedKeyword);
    connect(setsTreeView, &QTreeView::expanded, this, &CKeywordManagerWidget::expandedSet);
    connect(setsTreeView, &QTreeView::collapsed, this, &CKeywordManagerWidget::collapsedSet);

    // Restoring must not write the state back.
    keywordTreeView->blockSignals(true);
    // expandKeyword does not block the tree's signals itself, so it is done around the call;
    // expandSets does its own blocking.
    expandKeyword(manager->keywordsController()->getRoot());
    keywordTreeView->blockSignals(false);
    expandSets();

    // A virtual call from a constructor runs this class's version, even when a derived object is
    // being built.
    readSettings();
    btnLoad->hide();
}

CKeywordManagerWidget::~CKeywordManagerWidget()
{
    // Makes saveKeywords report without a window; a box parented to this one would be destroyed
    // along with it.
    m_closing = true;
    (void)saveKeywords(); // a failure has gone to standard error: there is no window left to show it

    // The trees outlive this body, since QWidget's destructor deletes them, so they let go of the
    // models before those are deleted. The delegates are also children of this window; deleting
    // them here takes them off its list, so they are not deleted twice.
    keywordTreeView->setModel(nullptr);
    setsTreeView->setModel(nullptr);
    delete m_keywordDelegate;
    delete m_setDelegate;
    delete m_keywordModel;
    delete m_setModel;
}

QModelIndexList CKeywordManagerWidget::selectedKeywordRows() const
{
    // One index per selected row, taken from column 0, so a keyword is not listed once for each of
    // its columns.
    return keywordTreeView->selectionModel() ? keywordTreeView->selectionModel()->selectedRows(0) : QModelIndexList();
}

QModelIndexList CKeywordManagerWidget::selectedSetRows() const
{
    return setsTreeView->selectionModel() ? setsTreeView->selectionModel()->selectedRows(0) : QModelIndexList();
}

void CKeywordManagerWidget::dataChanged(CKeyword* first, CKeyword* last)
{
    // When this ends in a model reset, the tree forgets which rows were open; expandKeyword can
    // restore them from the flags in the keywords.
    m_keywordModel->dataChanged(first, last);
}

void CKeywordManagerWidget::expandSets()
{
    CKeywordSetsController* sets = m_manager->setsController();
    setsTreeView->blockSignals(true);
    for (int row = 0; row < sets->setCount(); ++row) {
        CKeywordSet* set = sets->getSet(row);
        // The null second argument asks for the index of the set itself, not of a keyword in it.
        setsTreeView->setExpanded(m_setModel->createModelIndex(set, nullptr), set->isExpanded());
    }
    setsTreeView->blockSignals(false);
}

void CKeywordManagerWidget::expandKeyword(CKeyword* keyword)
{
    if (!keyword)
        return;
    // The root has no row of its own and is passed over, but its children are still visited. For
    // root, Places, Rome the calls set Places first and then Rome.
    if (keyword->parentKeyword())
        keywordTreeView->setExpanded(m_keywordModel->createModelIndex(keyword), keyword->isExpanded());
    for (CKeyword* child : keyword->children())
        expandKeyword(child);
}

void CKeywordManagerWidget::addKeyword()
{
    m_manager->keywordsController()->addKeyword();
}

void CKeywordManagerWidget::addChildKeyword()
{
    m_manager->keywordsController()->addChildKeyword();
}

void CKeywordManagerWidget::removeKeyword()
{
    m_manager->keywordsController()->removeKeyword();
}

bool CKeywordManagerWidget::saveKeywords()
{
    QStringList unwritten;
    // A null name stands for the keyword file itself, while an export passes the chosen name to
    // the same method. The two saves are tested separately, so a failure of the first does not
    // keep the second from being tried.
    if (!m_manager->keywordsController()->saveKeywords(QString()))
        unwritten << QDir::toNativeSeparators(KeywordSupport::path(QString::fromLatin1(CKeywordsController::fileName())));
    if (!m_manager->setsController()->saveSets())
        unwritten << QDir::toNativeSeparators(
            KeywordSupport::path(QString::fromLatin1(CKeywordSetsController::fileName())));
    return m_saveFailures.report(m_closing ? nullptr : this, unwritten);
}

void CKeywordManagerWidget::exportKeywords()
{
    const QString caption = tr("Save %1 Keywords").arg(Product::applicationNameShortWithVersion());
    const QString name = KeywordWindows::askExportName(this, caption);
    // A null name is a cancelled export and no failure. Export failures bypass m_saveFailures:
    // each one is shown, and none silences a later message about a save.
    if (!name.isNull() && !m_manager->keywordsController()->saveKeywords(name))
        KeywordWindows::showFailure(
            this, tr("The keywords could not be exported to %1.").arg(QDir::toNativeSeparators(name)));
}

void CKeywordManagerWidget::addSet()
{
    m_manager->setsController()->addSet();
}

void CKeywordManagerWidget::removeSets()
{
    m_manager->setsController()->removeSets();
}

void CKeywordManagerWidget::expandedKeyword(const QModelIndex& index)
{
    // The model stores a CKeyword pointer in its indexes; this cast from void* is right only as
    // long as it stores exactly that type.
    if (auto* keyword = static_cast<CKeyword*>(index.internalPointer()))
        keyword->setExpanded(true);
}

void CKeywordManagerWidget::collapsedKeyword(const QModelIndex& index)
{
    if (auto* keyword = static_cast<CKeyword*>(index.internalPointer()))
        keyword->setExpanded(false);
}

void CKeywordManagerWidget::expandedSet(const QModelIndex& index)
{
    // The pointer is read back as a QObject and then tested, so a row that is not a set is
    // ignored.
    if (auto* set = qobject_cast<CKeywordSet*>(static_cast<QObject*>(index.internalPointer())))
        set->setExpanded(true);
}

void CKeywordManagerWidget::collapsedSet(const QModelIndex& index)
{
    if (auto* set = qobject_cast<CKeywordSet*>(static_cast<QObject*>(index.internalPointer())))
        set->setExpanded(false);
}

void CKeywordManagerWidget::readSettings()
{
    KeywordWindows::readSize(this, QString::fromLatin1(settingsGroup()));
}

void CKeywordManagerWidget::writeSettings()
{
    KeywordWindows::writeSize(this, QString::fromLatin1(settingsGroup()));
}

bool CKeywordManagerWidget::event(QEvent* event)
{
    // Leaving the window is what writes the edits to disk. The event goes on to QWidget whether or
    // not the save worked.
    if (event->type() == QEvent::WindowDeactivate)
        (void)saveKeywords(); // the window has shown a failure
    return QWidget::event(event);
}

void CKeywordManagerWidget::showEvent(QShowEvent* event)
{
    // A window can be shown many times, but the actions are looked up and added just once.
    if (m_firstShow) {
        m_firstShow = false;
        KeywordWindows::addUndoRedo(this, QCoreApplication::translate("KeywordManager", "Undo"),
                                    QCoreApplication::translate("KeywordManager", "Redo"));
    }
    QWidget::showEvent(event);
}

void CKeywordManagerWidget::hideEvent(QHideEvent* event)
{
    // The size is stored at each hiding, under the group that the next window's constructor reads.
    writeSettings();
    QWidget::hideEvent(event);
}
