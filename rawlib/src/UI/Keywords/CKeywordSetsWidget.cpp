/*
 * Shows the keywords of one set, picked in a combo box, and posts the rows the user selects to the
 * sets controller. Most of the wiring waits for the first show at which a keyword manager exists.
 * Combo rows are filled in controller order, so a combo index serves directly as a set row. A
 * changed set name or count rebuilds the combo through updateMenu, which then shows the set
 * itself.
 */
#include "UI/Keywords/CKeywordSetsWidget.h"

#include "Keywords/CKeyword.h"
#include "UI/Keywords/CKeywordManager.h"
#include "Keywords/CKeywordSet.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "Keywords/CKeywordSetsController.h"
#include "Commands/Commander.h"
#include "UI/Panels/DWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QPalette>

namespace {
// Null while there are no globals or no keyword manager, so each caller tests the result before
// using it.
CKeywordManager* manager()
{
    return globals ? globals->keywordManager : nullptr;
}
} // namespace

// The chooser starts without a parent because it is meant for a panel's title bar, not for this
// widget's layout.
CKeywordSetsWidget::CKeywordSetsWidget(QWidget* parent) : QWidget(parent), m_chooser(new QComboBox)
{
    setupUi(this);
    if (globals && globals->style)
        globals->style->applyTo(m_chooser);
    m_chooser->setMinimumContentsLength(11);
    m_chooser->setMinimumWidth(50);
    if (globals)
        m_chooser->setView(globals->getComboListView(m_chooser));
    m_chooser->setMaxVisibleItems(11);

    treeView->setAlternatingRowColors(globals && globals->altRowColor);
    QPalette palette = treeView->palette();
    palette.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(QColor(QStringLiteral("#424242"))));
    treeView->setPalette(palette);

    connect(btnManage, &QPushButton::clicked, this, &CKeywordSetsWidget::showManager);
    connect(m_chooser.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CKeywordSetsWidget::comboSelectionChanged);
}

// The guarded pointer is already null if a panel took the chooser and deleted it first, so it is
// not deleted twice.
CKeywordSetsWidget::~CKeywordSetsWidget()
{
    // Never given to a panel: still ours.
    if (m_chooser && !m_chooser->parent())
        delete m_chooser;
}

void CKeywordSetsWidget::showEvent(QShowEvent* event)
{
    CKeywordManager* keywords = manager();
    // The flag is cleared only after a show that found the manager, so the setup is tried again
    // until then and the signals are connected once.
    if (m_firstShow && keywords) {
        CKeywordSetsController* sets = keywords->setsController();
        keywords->setSetsWidget(this);
        sets->registerActions(this);
        treeView->setModel(keywords->view()->keywordSetModel());
        treeView->header()->hide();
        treeView->setIndentation(5);
        treeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        showSet(0);
        treeView->header()->setDefaultSectionSize(45);
        treeView->header()->setStretchLastSection(false);
        // The name column takes the width that the shortcut column leaves. The header has sections
        // only once the model is set, so this has to follow setModel.
        treeView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        connect(Commander::instance(), &Commander::hotnessChanged, this, &CKeywordSetsWidget::deselect);
        // Setting a model gives the view a new selection model, so connecting before setModel
        // would listen to the wrong one.
        connect(treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CKeywordSetsWidget::treeSelectionChanged);
        connect(sets, &CKeywordSetsController::setNameChanged, this, &CKeywordSetsWidget::updateMenu);
        connect(sets, &CKeywordSetsController::setCountChanged, this, &CKeywordSetsWidget::updateMenu);
        // The nearest enclosing panel gets the chooser. If there is none, the chooser stays
        // without a parent and the destructor deletes it.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* panel = qobject_cast<DWidget*>(up)) {
                panel->setTitleWidget(m_chooser);
                break;
            }
        updateMenu();
        m_firstShow = false;
    }
    QWidget::showEvent(event);
}

// Makes the set the root of the tree, so its keywords appear as top-level rows. With no set for
// the row, the root is the model's own top level.
void CKeywordSetsWidget::showSet(int row)
{
    CKeywordManager* keywords = manager();
    if (!keywords)
        return;
    CKeywordSet* set = keywords->setsController()->getSet(row);
    treeView->setRootIndex(set ? keywords->view()->keywordSetModel()->createModelIndex(set, nullptr) : QModelIndex());
}

void CKeywordSetsWidget::updateMenu()
{
    int row = m_chooser->currentIndex();
    CKeywordManager* keywords = manager();
    if (!keywords)
        return;
    CKeywordSetsController* sets = keywords->setsController();
    // Clearing and refilling move the current index, and each move would call
    // comboSelectionChanged on a half-filled list. With signals blocked, showSet has to be called
    // by hand below.
    m_chooser->blockSignals(true);
    m_chooser->clear();
    for (int i = 0; i < sets->setCount(); ++i)
        m_chooser->addItem(sets->getSet(i)->name());
    if (row < 0)
        row = 0;
    // After removals the remembered row may lie past the end: the last set is shown instead.
    if (row >= m_chooser->count())
        row = m_chooser->count() - 1;
    // With row 4 remembered and three sets left, row 2 becomes current. With no sets left the row
    // is -1 and nothing is chosen.
    if (row >= 0)
        m_chooser->setCurrentIndex(row);
    showSet(row);
    m_chooser->blockSignals(false);
}

void CKeywordSetsWidget::comboSelectionChanged(int nIdx)
{
    if (manager())
        showSet(nIdx);
}

// Finds the set by its name, so the first of several equal names wins and an unlisted name changes
// nothing. Changing the index makes comboSelectionChanged show the set.
void CKeywordSetsWidget::activateSet(const CKeywordSet* pSet)
{
    if (!pSet)
        return;
    const int row = m_chooser->findText(pSet->name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        m_chooser->setCurrentIndex(row);
}

void CKeywordSetsWidget::showManager()
{
    if (CKeywordManager* keywords = manager())
        keywords->showView();
}

// Clearing lets the same keyword be picked again, since a click on a row that is already selected
// reports no change. The flag keeps the clearing itself from being taken for a pick.
void CKeywordSetsWidget::deselect()
{
    m_deselecting = true;
    treeView->clearSelection();
    m_deselecting = false;
}

void CKeywordSetsWidget::treeSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    if (m_deselecting)
        return;
    const QModelIndexList indexes = selected.indexes();
    CKeywordManager* keywords = manager();
    if (indexes.isEmpty() || !keywords)
        return;
    const bool remove = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    QStringList picked;
    for (const QModelIndex& index : indexes) {
        // A selected row also reports its shortcut cell, which would post the keyword twice.
        if (index.column() != 0)
            continue;
        auto* entry = qobject_cast<CKeyword*>(static_cast<QObject*>(index.internalPointer()));
        if (!entry || !entry->owningSet())
            continue;
        const QString path = entry->parentKeyword() ? entry->path() : entry->internalPath();
        // The path starts with a separator, so the first part is empty and is dropped:
        // ";Animals;Birds" becomes "Animals;Birds", or "-Animals;Birds" with Control held.
        // Splitting must keep empty parts, or the first real level would be lost.
        QStringList parts = path.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        parts.removeFirst();
        picked << (remove ? QStringLiteral("-") : QString()) + parts.join(QLatin1Char(';'));
    }
    keywords->setsController()->postKeywords(picked.join(QStringLiteral(", ")));
}
