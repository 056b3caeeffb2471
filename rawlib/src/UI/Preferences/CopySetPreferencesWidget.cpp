/*
 * Edits a private list of copy sets and hands fresh copies to the CopySetDataController on save.
 * The constructor fills m_sets with copies, points the controller at that list and shows it
 * through a model and a sorting proxy; the slots then change m_sets and tell the model. Because
 * the controller and the model hold pointers to m_sets or its elements, the destructor has to
 * detach them before the sets are deleted.
 */
#include "UI/Preferences/CopySetPreferencesWidget.h"

#include "UI/Kit/AlternateRows.h"
#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "Commands/Commander.h"
#include "Commands/CopySetData.h"
#include "Commands/CopySetDataController.h"
#include "Commands/CopySetDataModel.h"
#include "Globals/Globals.h"
#include "Settings/Settings.h"
#include "UI/Preferences/ShortcutSettingsDelegate.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>

namespace {
int runDialog(CSettingsTreeDialog* dialog)
{
    return dialog->exec();
}

// Null when globals or its controller is missing; callers check this, and the page then starts
// with an empty list.
CopySetDataController* manager()
{
    return globals ? globals->copySetDataController : nullptr;
}

} // namespace

int (*CopySetPreferencesWidget::s_runDialog)(CSettingsTreeDialog*) = &runDialog;

CopySetPreferencesWidget::CopySetPreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
    CopySetDataController* sets = manager();
    if (sets) {
        for (CopySetData* set : sets->copySets) {
            auto* copy = new CopySetData;
            // Copies into the argument, so `copy` receives the contents of `set`. The page can
            // then change or delete its sets without touching the controller's.
            set->copy(copy);
            m_sets << copy;
        }
        // The controller gets the address of a member, valid just as long as this page lives; the
        // destructor takes it back.
        sets->editList = &m_sets;
        sets->editing = true;
    }
    m_model = new CopySetDataModel(sets);
    m_model->addList(&m_sets);
    // The proxy sorts the view alone. m_sets keeps its own order, so a view row is not an index
    // into m_sets until it is mapped back.
    m_proxy = new QSortFilterProxyModel;
    m_proxy->setSourceModel(m_model);
    copySetSettingsView->setModel(m_proxy);
    darkenAlternateRows(copySetSettingsView);
    copySetSettingsView->setSortingEnabled(true);
    copySetSettingsView->sortByColumn(0, Qt::AscendingOrder);
    copySetSettingsView->header()->setSectionsClickable(true);
    copySetSettingsView->header()->setSectionsMovable(false);
    m_delegate = new ShortcutSettingsDelegate(parent);
    copySetSettingsView->setItemDelegate(m_delegate);
    for (CopySetData* set : m_sets)
        m_model->dataChanged(set, set);
    connect(copySetSettingsView, &QTreeView::doubleClicked, this, &CopySetPreferencesWidget::doubleClickedItem);
    connect(copySetSettingsView, &QTreeView::clicked, this, &CopySetPreferencesWidget::enableButtons);
    copySetSettingsView->resizeColumnToContents(0);
}

CopySetPreferencesWidget::~CopySetPreferencesWidget()
{
    // Must come before m_sets goes away, or the controller would keep pointing at a dead list.
    if (CopySetDataController* sets = manager()) {
        sets->editing = false;
        sets->editList = nullptr;
    }
    // The view lets go of model and delegate first, as it owns neither. Then each object is
    // deleted before the one it refers to: proxy, model, and last the sets.
    copySetSettingsView->setModel(nullptr);
    copySetSettingsView->setItemDelegate(nullptr);
    delete m_delegate;
    delete m_proxy;
    delete m_model;
    qDeleteAll(m_sets);
    m_sets.clear();
}

// The list was already filled by the constructor, so just the button states are left to set.
void CopySetPreferencesWidget::loadSettings()
{
    enableButtons();
}

// Maps the view's current row to a row of m_sets. If sorting shows source row 2 at the top, view
// row 0 maps back to 2 and m_sets[2] is returned. Gives null without a current row or when the row
// is out of range.
CopySetData* CopySetPreferencesWidget::selectedSet() const
{
    const QModelIndex current = copySetSettingsView->currentIndex();
    if (!current.isValid())
        return nullptr;
    const QModelIndex source = m_proxy->mapToSource(current);
    return m_sets.value(source.row(), nullptr);
}

void CopySetPreferencesWidget::enableButtons()
{
    addButton->setEnabled(true);
    editButton->setEnabled(true);
    removeButton->setEnabled(true);
    const bool selected = copySetSettingsView->selectionModel() &&
                          !copySetSettingsView->selectionModel()->selectedRows().isEmpty();
    if (!selected || m_sets.isEmpty()) {
        editButton->setEnabled(false);
        removeButton->setEnabled(false);
    }
}

void CopySetPreferencesWidget::on_addButton_clicked()
{
    auto* set = new CopySetData;
    Settings* settings = Commander::instance()->copySettingsFromClipboard();
    // Settings from the clipboard seed the new set, with a new Settings object when there are
    // none. Either way the set now holds them, and both branches below delete them.
    set->settings = settings ? settings : new Settings(true);
    {
        CSettingsTreeDialog dialog(globals ? globals->getTopWindow() : nullptr, true);
        dialog.setModal(true);
        dialog.filename(tr("Copy Set"));
        dialog.copySetMode(set->settings, CopySetData::NoLayer);
        if (s_runDialog(&dialog) != QDialog::Accepted) {
            delete set->settings;
            // Cleared so that deleting the set can't reach the settings just freed.
            set->settings = nullptr;
            delete set;
        } else {
            // Taken before the old settings are deleted, because the dialog was set up with those.
            Settings* chosen = dialog.copyEnabledSettings();
            delete set->settings;
            set->settings = chosen;
            set->name = set->displayName = dialog.filename();
            uniqueNameCheck(set);
            // The new row goes at the end: with 3 sets it is row 3. The model must hear of it
            // before m_sets grows and again afterwards, so that the proxy and the view stay in
            // step.
            const int row = m_sets.size();
            m_model->beginInsert(nullptr, row, row);
            m_sets << set;
            m_model->endInsert();
            m_model->dataChanged(set, set);
            set->modified = true;
        }
    }
    enableButtons();
}

// Changes the selected set in place, so its row and address stay the same. Cancelling returns
// before anything is touched.
void CopySetPreferencesWidget::on_editButton_clicked()
{
    CopySetData* set = selectedSet();
    if (!set)
        return;
    CSettingsTreeDialog dialog(globals ? globals->getTopWindow() : nullptr, true);
    dialog.setModal(true);
    dialog.filename(set->name);
    dialog.copySetMode(set->settings, set->copyLayersMode);
    if (s_runDialog(&dialog) != QDialog::Accepted)
        return;
    Settings* chosen = dialog.copyEnabledSettings();
    delete set->settings;
    set->settings = chosen;
    set->modified = true;
    set->name = set->displayName = dialog.filename();
    uniqueNameCheck(set);
    set->copyLayers(dialog.copySetSelectedLayer());
    m_model->dataChanged(set, set);
}

void CopySetPreferencesWidget::on_removeButton_clicked()
{
    CopySetData* set = selectedSet();
    if (set) {
        // The model is given the set while it is still in the list; the object is deleted after
        // the removal has ended, when no row refers to it.
        m_model->beginRemove(set);
        m_sets.removeAll(set);
        m_model->endRemove();
        delete set;
    }
    enableButtons();
}

void CopySetPreferencesWidget::doubleClickedItem(const QModelIndex&)
{
    on_editButton_clicked();
}

// Makes the name unique by adding a number to the entered name. With "A" and "A_1" taken, an
// entered "A" becomes "A_1", then "A_2". The scan starts over after each new candidate, as a set
// already passed may bear that name. The set itself is skipped, so keeping its name is no clash.
void CopySetPreferencesWidget::uniqueNameCheck(CopySetData* set)
{
    const QString entered = set->name;
    QString candidate = entered;
    int counter = 1;
    for (int i = 0; i < m_sets.size(); ++i) {
        CopySetData* other = m_sets.at(i);
        if (other == set)
            continue;
        if (other->name == candidate) {
            candidate = QStringLiteral("%1_%2").arg(entered, QString::number(counter++));
            i = -1;
        }
    }
    if (candidate != entered)
        set->name = set->displayName = candidate;
}

void CopySetPreferencesWidget::saveSettings()
{
    CopySetDataController* sets = manager();
    if (!sets)
        return;
    // Editing mode is off while the controller takes the new list and comes back on afterwards,
    // since the page may stay open after an apply.
    sets->editing = false;
    auto* copies = new QList<CopySetData*>;
    for (CopySetData* set : m_sets) {
        auto* copy = new CopySetData;
        set->copy(copy);
        *copies << copy;
    }
    sets->addList(copies);
    // Frees the list object alone; the copied sets it points to are not deleted with it.
    delete copies;
    sets->editing = true;
}
